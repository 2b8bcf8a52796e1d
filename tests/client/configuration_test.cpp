// The settings file ".sovel_client": its location, reader, writer and the start-up fill of the
// connection fields.

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "client/configuration.h"
#include "client/mainwindow.h"
#include "tests/client/client_fixture.h"
#include "toolkit/WS.h"

namespace {

using bookmarks_by_hash = std::map<uint32_t, std::set<int32_t>>;

// Flattens the record's project entries into hash → bookmark set, so one EXPECT_EQ compares every
// project's bookmarks at once. Other fields of an entry are left out of the comparison.
bookmarks_by_hash bookmarks_of(const class configuration& record) {
    bookmarks_by_hash result;
    for (const auto& [hash, entry] : record.project_configurations) {
        result[hash] = entry.bookmarks;
    }
    return result;
}

// Lists only the entries directly inside `folder`, without recursing, in whatever order the
// directory iterator yields them. Callers therefore compare against a one-name vector or turn both
// sides into sets. A folder that does not exist makes std::filesystem::directory_iterator throw.
std::vector<std::string> files_in(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    return names;
}

// What is printed on standard error while the object lives, caught through a pipe (no file: the
// size limit of a test below applies to files). Holds up to a pipe's buffer, plenty for a line.
class StandardErrorCapture {
  public:
    // Flushes stderr first so text still buffered from before lands on the real stream, not in the
    // pipe. `saved_` keeps a duplicate of the real descriptor 2 so text() can put it back.
    StandardErrorCapture() {
        std::fflush(stderr);
        saved_ = ::dup(STDERR_FILENO);
        // The pipe's write end is duplicated onto descriptor 2 and then closed, which leaves
        // descriptor 2 as the only writer. Once text() restores descriptor 2, the reader therefore
        // sees end of file. If pipe() fails, descriptor 2 is left as it was.
        if (::pipe(pipe_) == 0) {
            ::dup2(pipe_[1], STDERR_FILENO);
            ::close(pipe_[1]);
        }
    }
    // Restores stderr even when a failed expectation ends the test before text() is called.
    ~StandardErrorCapture() { text(); }
    StandardErrorCapture(const StandardErrorCapture&) = delete;
    StandardErrorCapture& operator=(const StandardErrorCapture&) = delete;
    // Ends the capture and gives what was printed.
    std::string text() {
        // After the first call `saved_` is -1, so later calls skip the descriptor work and return
        // the text already gathered.
        if (saved_ >= 0) {
            std::fflush(stderr);
            ::dup2(saved_, STDERR_FILENO);  // closes the pipe's last writing end
            ::close(saved_);
            saved_ = -1;
            char block[4096];
            // Reads until end of file, which arrives only because descriptor 2 was pointed back at
            // `saved_` and the pipe has no writer left.
            for (ssize_t n; (n = ::read(pipe_[0], block, sizeof block)) > 0;) {
                printed_.append(block, static_cast<std::size_t>(n));
            }
            ::close(pipe_[0]);
        }
        return printed_;
    }

  private:
    // A duplicate of the real stderr while capturing; -1 once capture has ended.
    int saved_ = -1;
    // [0] is the read end, kept until text() drains it; [1] is the write end, closed right after
    // being moved onto descriptor 2.
    int pipe_[2] = {-1, -1};
    std::string printed_;
};

// Returns the permission bits, including setuid, setgid and sticky, with the file-type bits masked
// off. stat() follows symbolic links, so for a link this is the target's mode. If stat fails, the
// zero-filled struct makes the result 0.
mode_t mode_of(const std::string& path) {
    struct stat status {};
    ::stat(path.c_str(), &status);
    return status.st_mode & 07777;
}

using ConfigurationTest = ClientTest;

TEST_F(ConfigurationTest, ReaderTakesWhatTheFileHoldsAndKeepsTheDefaultsForTheRest) {
    // One row per file content: the text to write and the host, port, project, user, colour and
    // bookmarks expected after read(). The defaults seen in the first rows are localhost, 6120,
    // sandbox, anonymous and 1.
    struct read_case {
        const char* name;
        const char* content;  // null: no file
        const char* host;
        uint32_t port;
        const char* project;
        const char* user;
        int32_t color;
        bookmarks_by_hash bookmarks;
    };
    // The rows pin down the reader's rules. A line counts only with its line feed, so
    // "h\n1\np\nu\n0" keeps colour 1. An empty line ends the data. Leading digits are taken and
    // the rest of the line ignored. A later "P" line for the same hash replaces its bookmarks only
    // when it has a "B". A byte where a bookmark should start is expected to give 0, so "Bx3."
    // yields {0, 3}.
    const read_case cases[] = {
        {"missing file", nullptr, "localhost", 6120, "sandbox", "anonymous", 1, {}},
        {"empty file", "", "localhost", 6120, "sandbox", "anonymous", 1, {}},
        {"complete",
         "example.org\n7000\nplans\nalice\n0\nP12345.B3.17.\nP67890.B\n",
         "example.org",
         7000,
         "plans",
         "alice",
         0,
         {{12345, {3, 17}}, {67890, {}}}},
        {"short", "example.org\n7000\n", "example.org", 7000, "sandbox", "anonymous", 1, {}},
        {"empty second line ends the data",
         "example.org\n\n7000\nplans\nalice\n0\nP5.B1.\n",
         "example.org",
         6120,
         "sandbox",
         "anonymous",
         1,
         {}},
        {"last line without line feed", "h\n1\np\nu\n0", "h", 1, "p", "u", 1, {}},
        {"project line without line feed", "h\n1\np\nu\n0\nP5.B1.", "h", 1, "p", "u", 0, {}},
        {"digits then other bytes", "h\n7000abc\np\nu\n0xyz\n", "h", 7000, "p", "u", 0, {}},
        {"numbers without digits", "h\nport\np\nu\nPink\n", "h", 6120, "p", "u", 1, {}},
        {"negative colour", "h\n1\np\nu\n-3\n", "h", 1, "p", "u", -3, {}},
        {"blanks before the numbers", "h\n  8000\np\nu\n 0\n", "h", 8000, "p", "u", 0, {}},
        {"texts kept as bytes",
         "h\xC3\xA9 st\n1\n\xE3\x81\x82 p\nu u \n1\n",
         "h\xC3\xA9 st",
         1,
         "\xE3\x81\x82 p",
         "u u ",
         1,
         {}},
        {"project without B", "h\n1\np\nu\n1\nP5.\n", "h", 1, "p", "u", 1, {{5, {}}}},
        {"project with empty B", "h\n1\np\nu\n1\nP5.B\n", "h", 1, "p", "u", 1, {{5, {}}}},
        {"repeated bookmark", "h\n1\np\nu\n1\nP5.B3.3.9.\n", "h", 1, "p", "u", 1, {{5, {3, 9}}}},
        {"later line with B replaces",
         "h\n1\np\nu\n1\nP5.B1.2.\nP5.B7.\n",
         "h",
         1,
         "p",
         "u",
         1,
         {{5, {7}}}},
        {"later line without B keeps",
         "h\n1\np\nu\n1\nP5.B1.2.\nP5.\n",
         "h",
         1,
         "p",
         "u",
         1,
         {{5, {1, 2}}}},
        {"byte where a bookmark should begin",
         "h\n1\np\nu\n1\nP5.Bx3.\n",
         "h",
         1,
         "p",
         "u",
         1,
         {{5, {0, 3}}}},
        {"other lines skipped",
         "h\n1\np\nu\n1\nX9.B1.\nP6.B2.\n#\nP7.B\n",
         "h",
         1,
         "p",
         "u",
         1,
         {{6, {2}}, {7, {}}}},
        {"data ends at an empty line",
         "h\n1\np\nu\n1\nP5.B1.\n\nP6.B2.\n",
         "h",
         1,
         "p",
         "u",
         1,
         {{5, {1}}}},
        {"hash without digits", "h\n1\np\nu\n1\nPB4.\n", "h", 1, "p", "u", 1, {{0, {}}}},
    };
    // The file is removed before every row so the "missing file" row, and any row that writes
    // nothing, cannot see a previous row's file.
    for (const read_case& file : cases) {
        SCOPED_TRACE(file.name);
        std::remove(configuration_path().c_str());
        if (file.content != nullptr) {
            support::write_file(configuration_path(), file.content);
        }
        // The elaborated `class` keyword is needed because the program also has a global object
        // named `configuration`, which hides the type's plain name.
        class configuration record {};
        record.read();
        EXPECT_EQ(record.host, file.host);
        EXPECT_EQ(record.port, file.port);
        EXPECT_EQ(record.project_name, file.project);
        EXPECT_EQ(record.user_name, file.user);
        EXPECT_EQ(record.color, file.color);
        EXPECT_EQ(bookmarks_of(record), file.bookmarks);
    }
}

TEST_F(ConfigurationTest, WriterWritesTheFixedLinesThenOneLinePerProjectInHashOrder) {
    class configuration record {};
    // Starts from the defaults, so the fixed lines are localhost, 6120, sandbox, anonymous and 1.
    record.get_default();
    record.project_configurations[67890] = project_configuration{};
    // Entry 12345 is added after 67890 and its bookmarks are assigned as 17, 3. The expected text
    // still lists 12345 first and gives "B3.17.", so the writer emits projects by ascending hash
    // and bookmarks in ascending order. An entry without bookmarks is written as "P67890.B".
    record.project_configurations[12345].bookmarks = {17, 3};
    record.write();
    EXPECT_EQ(support::read_file(configuration_path()),
              "localhost\n6120\nsandbox\nanonymous\n1\nP12345.B3.17.\nP67890.B\n");

    // A fresh record reads the file back and must match every field written, closing the round
    // trip.
    class configuration read_back {};
    read_back.read();
    EXPECT_EQ(read_back.host, record.host);
    EXPECT_EQ(read_back.port, record.port);
    EXPECT_EQ(read_back.project_name, record.project_name);
    EXPECT_EQ(read_back.user_name, record.user_name);
    EXPECT_EQ(read_back.color, record.color);
    EXPECT_EQ(bookmarks_of(read_back), bookmarks_of(record));
}

TEST_F(ConfigurationTest, WriterReplacesTheWholeFileAndLeavesNoOtherFileBehind) {
    // The old file has four project lines and the new record has one, so leftover lines would show
    // if the file were only overwritten in place.
    support::write_file(configuration_path(),
                        "old.example\n1\nold\nold\n0\nP1.B1.2.3.\nP2.B\nP3.B\nP4.B\n");
    class configuration record {};
    record.host = "h";
    // Extreme values: the largest 32-bit port and hash, and colour -1. Bookmark -1 is expected
    // back as 4294967295, so bookmarks are written as unsigned 32-bit numbers, while the colour
    // keeps its sign.
    record.port = 4294967295u;
    record.project_name = "p";
    record.user_name = "u";
    record.color = -1;
    record.project_configurations[4294967295u].bookmarks = {-1, 0};
    record.write();
    EXPECT_EQ(support::read_file(configuration_path()),
              "h\n4294967295\np\nu\n-1\nP4294967295.B4294967295.0.\n");
    // Exactly one name in the home folder: no temporary or backup file remains after the write.
    EXPECT_EQ(files_in(home()), std::vector<std::string>{".sovel_client"});
}

TEST_F(ConfigurationTest, WriterThatCannotReplaceTheFileLeavesEverythingAsItWas) {
    // A folder in the file's place cannot be replaced by a file.
    std::filesystem::create_directory(configuration_path());
    class configuration record {};
    record.get_default();
    {
        StandardErrorCapture errors;
        // The folder standing in for the file makes the write fail. The expected output is one
        // line beginning "sovel_client: ".
        record.write();
        const std::string printed = errors.text();
        // rfind(prefix, 0) == 0 is a starts-with test.
        EXPECT_EQ(printed.rfind("sovel_client: ", 0), 0u) << printed;
        // The first line feed must be the last byte, so the message is exactly one line.
        EXPECT_EQ(printed.find('\n'), printed.size() - 1) << printed;
    }
    EXPECT_TRUE(std::filesystem::is_directory(configuration_path()));
    EXPECT_EQ(files_in(home()), std::vector<std::string>{".sovel_client"});

    // A home folder that does not exist: nothing is written anywhere.
    const std::string missing = home() + "/missing";
    // Points the settings file into a folder that does not exist. The error must name that folder,
    // and the writer must not create it.
    setenv("HOME", missing.c_str(), 1);
    {
        StandardErrorCapture errors;
        record.write();
        EXPECT_NE(errors.text().find(missing), std::string::npos);
    }
    EXPECT_FALSE(std::filesystem::exists(missing));
}

TEST_F(ConfigurationTest, WriterKeepsTheModeOfTheFileAndWritesThroughALink) {
    const std::string written = "localhost\n6120\nsandbox\nanonymous\n1\n";
    struct Case {
        const char* what;
        std::function<void(const std::string& home)> prepare;
        const char* file;  // where the content ends up, inside the home folder
        // Expected permission bits of `file` after the write.
        mode_t mode;
    };
    // The link cases check that the writer follows the link and writes to its target. In the chain
    // case, the absolute link leads to dotfiles/link, whose relative target "settings" resolves
    // inside dotfiles. The write must therefore create dotfiles/settings, with 0600 since no file
    // existed.
    const Case cases[] = {
        {"a new file", [](const std::string&) {}, ".sovel_client", 0600},
        {"a file the user made 0600",
         [](const std::string& home) {
             support::write_file(home + "/.sovel_client", "old\n");
             ::chmod((home + "/.sovel_client").c_str(), 0600);
         },
         ".sovel_client", 0600},
        {"a file of mode 0640",
         [](const std::string& home) {
             support::write_file(home + "/.sovel_client", "old\n");
             ::chmod((home + "/.sovel_client").c_str(), 0640);
         },
         ".sovel_client", 0640},
        {"a relative link to a file in another folder",
         [](const std::string& home) {
             std::filesystem::create_directory(home + "/dotfiles");
             support::write_file(home + "/dotfiles/sovel", "old\n");
             ::chmod((home + "/dotfiles/sovel").c_str(), 0604);
             std::filesystem::create_symlink("dotfiles/sovel", home + "/.sovel_client");
         },
         "dotfiles/sovel", 0604},
        {"a chain of links, the last naming no file yet",
         [](const std::string& home) {
             std::filesystem::create_directory(home + "/dotfiles");
             std::filesystem::create_symlink(home + "/dotfiles/link", home + "/.sovel_client");
             std::filesystem::create_symlink("settings", home + "/dotfiles/link");
         },
         "dotfiles/settings", 0600},
    };
    // With umask 022, a new file created with default permissions would come out 0644. The
    // expected 0600 for a new file therefore has to be set by the writer itself. The old mask is
    // restored after the loop.
    const mode_t saved_mask = ::umask(022);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each row gets its own empty home folder, so files from one row never reach the next.
        const support::TempDir home;
        setenv("HOME", home.path().c_str(), 1);
        c.prepare(home.path());
        // Names before the write, compared with the names after it to show that no temporary file
        // remains.
        const std::vector<std::string> before = files_in(home.path());
        class configuration record {};
        record.get_default();
        StandardErrorCapture errors;
        record.write();
        EXPECT_EQ(errors.text(), "");
        // Content and mode are checked at the real target; reading ".sovel_client" afterwards goes
        // through any link to the same bytes.
        EXPECT_EQ(support::read_file(home.path() + "/" + c.file), written);
        EXPECT_EQ(mode_of(home.path() + "/" + c.file), c.mode);
        EXPECT_EQ(support::read_file(home.path() + "/.sovel_client"), written);
        // No temporary file is left, and every link is still a link.
        std::vector<std::string> after = files_in(home.path());
        // Only the "new file" row starts from an empty folder. The others compare as sets because
        // directory order is unspecified.
        if (before.empty()) {
            EXPECT_EQ(after, std::vector<std::string>{".sovel_client"});
        } else {
            EXPECT_EQ(std::set<std::string>(after.begin(), after.end()),
                      std::set<std::string>(before.begin(), before.end()));
        }
        // In link rows the home entry must still be a link. dotfiles must hold only the target,
        // plus the inner link in the chain row, so nothing extra was created beside the target.
        if (std::string(c.file) != ".sovel_client") {
            EXPECT_TRUE(std::filesystem::is_symlink(home.path() + "/.sovel_client"));
            EXPECT_EQ(files_in(home.path() + "/dotfiles").size(),
                      std::string(c.what).find("chain") != std::string::npos ? 2u : 1u);
        }
    }
    ::umask(saved_mask);
}

TEST_F(ConfigurationTest, WriterThatFailsKeepsTheOldSettingsWholeAndSaysWhyInOneLine) {
    // The old settings are a valid file the failing write must leave byte for byte, including its
    // 0600 mode.
    const std::string old_settings = "example.org\n7000\nplans\nalice\n0\nP5.B1.2.\n";
    support::write_file(configuration_path(), old_settings);
    ::chmod(configuration_path().c_str(), 0600);
    class configuration record {};
    record.get_default();
    // 4096 bytes of user name guarantee the new content passes the 64-byte limit set below.
    record.user_name = std::string(4096, 'u');  // longer than the file may grow

    // The system refuses to let this process write files beyond 64 bytes.
    std::signal(SIGXFSZ, SIG_IGN);
    // The process's file-size limit is lowered to 64 bytes. SIGXFSZ is ignored so that exceeding
    // the limit makes the write fail with an error instead of ending the process; "File too large"
    // is the text expected for that error.
    rlimit saved{};
    ::getrlimit(RLIMIT_FSIZE, &saved);
    rlimit small = saved;
    small.rlim_cur = 64;
    ::setrlimit(RLIMIT_FSIZE, &small);
    std::string printed;
    {
        StandardErrorCapture errors;
        // The limit is put back right after the write and before anything else writes files. The
        // signal is reset to its default once capture ends.
        record.write();
        ::setrlimit(RLIMIT_FSIZE, &saved);
        printed = errors.text();
    }
    std::signal(SIGXFSZ, SIG_DFL);

    EXPECT_EQ(support::read_file(configuration_path()), old_settings);
    EXPECT_EQ(mode_of(configuration_path()), 0600u);
    EXPECT_EQ(files_in(home()), std::vector<std::string>{".sovel_client"});
    // ASSERT rather than EXPECT, because the remaining checks search the printed text.
    ASSERT_FALSE(printed.empty());
    EXPECT_EQ(printed.rfind("sovel_client: ", 0), 0u) << printed;
    EXPECT_EQ(printed.find('\n'), printed.size() - 1) << printed;
    EXPECT_NE(printed.find("File too large"), std::string::npos) << printed;
}

TEST_F(ConfigurationTest, FileNameComesFromUserProfileThenHome) {
    struct name_case {
        const char* user_profile;  // null: unset
        const char* home;
        std::string expected;
    };
    // USERPROFILE wins over HOME and is joined with a backslash; HOME alone is joined with "/".
    // With neither variable set, the expected name is empty.
    const name_case cases[] = {
        {"C:\\Users\\alice", "/home/alice", "C:\\Users\\alice\\.sovel_client"},
        {nullptr, "/home/alice", "/home/alice/.sovel_client"},
        {nullptr, nullptr, ""},
    };
    for (const name_case& environment : cases) {
        SCOPED_TRACE(environment.expected);
        if (environment.user_profile != nullptr) {
            setenv("USERPROFILE", environment.user_profile, 1);
        } else {
            unsetenv("USERPROFILE");
        }
        if (environment.home != nullptr) {
            setenv("HOME", environment.home, 1);
        } else {
            unsetenv("HOME");
        }
        EXPECT_EQ(configuration_file_name(), environment.expected);
    }
    // Without a file name nothing is read or written.
    class configuration record {};
    record.read();
    EXPECT_EQ(record.host, "localhost");
    record.write();
    setenv("HOME", home().c_str(), 1);
    EXPECT_FALSE(std::filesystem::exists(configuration_path()));
}

TEST_F(ConfigurationTest, LinesAreSplitUpToTheFirstEmptyLine) {
    struct split_case {
        std::string content;
        std::vector<std::string> lines;
    };
    // The rows fix the splitting rules. An unterminated last line is dropped ("a" gives nothing).
    // Splitting stops at the first empty line, so "\na\n" gives nothing. "\r" stays part of a
    // line, and an embedded 0x00 is kept, so lines are handled as raw bytes.
    const split_case cases[] = {
        {"", {}},           {"a", {}},
        {"a\nb", {"a"}},    {"a\nb\n", {"a", "b"}},
        {"\na\n", {}},      {"a\n\nb\n", {"a"}},
        {"a\r\n", {"a\r"}}, {std::string("a\0b\n", 4), {std::string("a\0b", 3)}},
    };
    for (const split_case& file : cases) {
        SCOPED_TRACE(file.content);
        support::write_file(configuration_path(), file.content);
        // Opened in binary mode so the bytes reach the splitter unchanged.
        FILE* stream = std::fopen(configuration_path().c_str(), "rb");
        ASSERT_NE(stream, nullptr);
        EXPECT_EQ(split_by_line_break(stream), file.lines);
        std::fclose(stream);
    }
}

TEST_F(ConfigurationTest, ProjectLinesEncodeAndDecode) {
    project_configuration entry;
    // An entry without bookmarks still gets an empty "B" field. Bookmarks follow in ascending
    // order, each ended by ".", and the line ends with a line feed.
    EXPECT_EQ(entry.encode(67890), "P67890.B\n");
    entry.bookmarks = {17, 3};
    EXPECT_EQ(entry.encode(12345), "P12345.B3.17.\n");

    // Lines not starting with "P", and "P" lines without a "B", leave the current set alone.
    // "P1.B" empties it. A "B" list replaces the set rather than adding to it, which is why 3 and
    // 17 are gone after "P1.B8.2.".
    entry.decode("Q1.B5.");  // not a project line
    EXPECT_EQ(entry.bookmarks, (std::set<int32_t>{3, 17}));
    entry.decode("P1.");  // no "B"
    EXPECT_EQ(entry.bookmarks, (std::set<int32_t>{3, 17}));
    entry.decode("P1.B");
    EXPECT_TRUE(entry.bookmarks.empty());
    entry.decode("P1.B8.2.");
    EXPECT_EQ(entry.bookmarks, (std::set<int32_t>{2, 8}));
}

TEST_F(ConfigurationTest, StartFillsTheConnectionFieldsAndTheColourOption) {
    // After the fixture's reset the client is as after a start without a settings file.
    EXPECT_EQ(std::string(mainwindow_host_input->getString()), "localhost");
    EXPECT_EQ(std::string(mainwindow_port_input->getString()), "6120");
    EXPECT_EQ(std::string(mainwindow_project_input->getString()), "sandbox");
    EXPECT_EQ(std::string(mainwindow_user_input->getString()), "anonymous");
    EXPECT_EQ(mainwindow_color_option->getValue(), 1);
    EXPECT_FALSE(std::filesystem::exists(configuration_path()));

    support::write_file(configuration_path(), "example.org\n7000\nplans\nalice\n0\nP5.B1.\n");
    // The global record is emptied before mainwindow_initialize, so the values checked next can
    // only have come from the file just written.
    configuration = {};
    mainwindow_initialize(mainwindow);
    EXPECT_EQ(std::string(mainwindow_host_input->getString()), "example.org");
    EXPECT_EQ(std::string(mainwindow_port_input->getString()), "7000");
    EXPECT_EQ(std::string(mainwindow_project_input->getString()), "plans");
    EXPECT_EQ(std::string(mainwindow_user_input->getString()), "alice");
    EXPECT_EQ(mainwindow_color_option->getValue(), 0);
    EXPECT_EQ(bookmarks_of(configuration), (bookmarks_by_hash{{5, {1}}}));
}

}  // namespace
