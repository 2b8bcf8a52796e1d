#include "toolkit/core/textfile.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/support.h"
#include "toolkit/core/temporary_names.h"

namespace fs = std::filesystem;

namespace {
// While not 0, link() fails with this error, as on a file system without hard links (EPERM) or a
// failing one.
std::atomic<int> link_failure{0};
// While not 0, linkat() fails with this error: ENOENT as without /proc, through which an unnamed
// file is named.
std::atomic<int> linkat_failure{0};
// While not empty, rename() to this path fails with EIO.
std::string rename_failure_to;
// While not 0, renameat2() fails with this error: EINVAL as on a file system that cannot swap two
// names.
std::atomic<int> renameat2_failure{0};
// While above 0, counts down at each rename(); the process is killed when it reaches 0, before
// that rename is made.
std::atomic<int> renames_before_kill{0};
// While above 0, counts down at each rename() and renameat2(); the process stops itself (SIGSTOP)
// when it reaches 0, before that call is made, and goes on with it once it is continued.
std::atomic<int> renames_before_stop{0};

void stop_when_counted_down() {
    if (renames_before_stop > 0 && --renames_before_stop == 0)
        ::raise(SIGSTOP);
}
}  // namespace

// Stands in for the C library's link() in this test program.
extern "C" int link(const char* from, const char* to) noexcept {
    if (int error = link_failure.load()) {
        errno = error;
        return -1;
    }
    using Link = int (*)(const char*, const char*);
    static const Link real = reinterpret_cast<Link>(::dlsym(RTLD_NEXT, "link"));
    return real(from, to);
}

extern "C" int linkat(int from_directory, const char* from, int to_directory, const char* to,
                      int flags) noexcept {
    if (int error = linkat_failure.load()) {
        errno = error;
        return -1;
    }
    using Linkat = int (*)(int, const char*, int, const char*, int);
    static const Linkat real = reinterpret_cast<Linkat>(::dlsym(RTLD_NEXT, "linkat"));
    return real(from_directory, from, to_directory, to, flags);
}

extern "C" int rename(const char* from, const char* to) noexcept {
    if (renames_before_kill > 0 && --renames_before_kill == 0)
        ::kill(::getpid(), SIGKILL);
    stop_when_counted_down();
    if (!rename_failure_to.empty() && rename_failure_to == to) {
        errno = EIO;
        return -1;
    }
    using Rename = int (*)(const char*, const char*);
    static const Rename real = reinterpret_cast<Rename>(::dlsym(RTLD_NEXT, "rename"));
    return real(from, to);
}

extern "C" int renameat2(int from_directory, const char* from, int to_directory, const char* to,
                         unsigned int flags) noexcept {
    stop_when_counted_down();
    if (int error = renameat2_failure.load()) {
        errno = error;
        return -1;
    }
    using Renameat2 = int (*)(int, const char*, int, const char*, unsigned int);
    static const Renameat2 real = reinterpret_cast<Renameat2>(::dlsym(RTLD_NEXT, "renameat2"));
    return real(from_directory, from, to_directory, to, flags);
}

namespace {

// The files of a project store: names ending in ".sovel".
bool sovel_file(const std::string& name) {
    return name.size() > 6 && name.compare(name.size() - 6, 6, ".sovel") == 0;
}

bool every_name(const std::string&) {
    return true;
}

class TextFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "textfile_test.XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        directory = pattern;
        path = directory + "/sandbox.sovel";
        backup = path + ".bak";
    }
    void TearDown() override {
        std::error_code ignored;
        fs::permissions(directory, fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::remove_all(directory, ignored);
    }

    static void put(const std::string& file, const std::string& bytes) {
        std::ofstream(file, std::ios::binary) << bytes;
    }
    static std::string get(const std::string& file) {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    static ino_t inode(const std::string& file) {
        struct stat status {};
        return ::stat(file.c_str(), &status) == 0 ? status.st_ino : 0;
    }
    // The names in the directory, so that leftover temporary files show up.
    std::set<std::string> names() const {
        std::set<std::string> found;
        for (const auto& entry : fs::directory_iterator(directory))
            found.insert(entry.path().filename().string());
        return found;
    }
    static long replace(const std::string& file, const std::string& text) {
        return WSGFreplaceTextFile(file.c_str(), text.c_str(), 0);
    }

    std::string directory;
    std::string path;
    std::string backup;
};

TEST_F(TextFileTest, ReadGivesTheBytesUpToTheFirstZeroOrNullWhenUnreadable) {
    struct Case {
        const char* name;
        std::string bytes;  // written to the file; the directory itself where `as_directory`
        bool as_directory;
        bool expect_null;
        std::string expected;
    };
    const Case cases[] = {
        {"plain", "a\r\nb\xff\xfe\tc\n", false, false, "a\r\nb\xff\xfe\tc\n"},
        {"zero byte ends the text", std::string("head\0tail", 9), false, false, "head"},
        {"empty file", "", false, false, ""},
        {"directory", "", true, true, ""},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        std::string file = directory + "/read";
        fs::remove_all(file);
        if (row.as_directory)
            fs::create_directory(file);
        else
            put(file, row.bytes);
        std::unique_ptr<WSCstring> text(WSGFreadTextFile(file.c_str(), -2));
        if (row.expect_null) {
            EXPECT_EQ(text, nullptr);
            continue;
        }
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(std::string(*text), row.expected);
        // The reader that tells how it ended says whether the text stopped at a zero byte.
        std::string content;
        EXPECT_EQ(
            WSGFreadTextFileInto(file.c_str(), content),
            row.expected.size() == row.bytes.size() ? WSTextFileRead::read : WSTextFileRead::cut);
        EXPECT_EQ(content, row.expected);
    }
    EXPECT_EQ(WSGFreadTextFile((directory + "/missing").c_str(), -2), nullptr);
}

// A caller must be able to tell "nothing there" (an empty text is right) from "there but
// unreadable" (an empty text would be taken for the content).
TEST_F(TextFileTest, ReadIntoTellsAMissingFileFromAnUnreadableOne) {
    struct Case {
        const char* name;
        std::string file;               // the path read
        std::function<void()> arrange;  // what is put there first
        WSTextFileRead expected;
        int error;  // errno after an unreadable one
    };
    std::vector<Case> cases = {
        {"no file", path, [] {}, WSTextFileRead::missing, 0},
        {"no folder on the way", directory + "/missing/sandbox.sovel", [] {},
         WSTextFileRead::missing, 0},
        {"a file on the way", path + "/sandbox.sovel", [&] { put(path, "x"); },
         WSTextFileRead::missing, 0},
        // No file can have a name of more than 255 bytes.
        {"a name too long", directory + "/" + std::string(256, 'n'), [] {}, WSTextFileRead::missing,
         0},
        {"a folder", path, [&] { fs::create_directory(path); }, WSTextFileRead::unreadable, EISDIR},
        // Reading a process's own memory from address 0 fails with an I/O error.
        {"an I/O error", path, [&] { fs::create_symlink("/proc/self/mem", path); },
         WSTextFileRead::unreadable, EIO},
        // Neither waits for a writer nor reads without end.
        {"a fifo", path, [&] { ::mkfifo(path.c_str(), 0600); }, WSTextFileRead::not_regular, 0},
        {"a link to a device", path, [&] { fs::create_symlink("/dev/zero", path); },
         WSTextFileRead::not_regular, 0},
        {"a socket", path,
         [&] {
             const std::string bound = path;
             int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
             sockaddr_un address{};
             address.sun_family = AF_UNIX;
             bound.copy(address.sun_path, sizeof address.sun_path - 1);
             ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
             ::close(fd);
         },
         WSTextFileRead::not_regular, 0},
    };
    // The superuser reads any file whatever its permissions.
    if (::geteuid() != 0) {
        cases.push_back({"no permission", path,
                         [&] {
                             put(path, "secret");
                             fs::permissions(path, fs::perms::none);
                         },
                         WSTextFileRead::unreadable, EACCES});
    }
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        fs::remove_all(path);
        row.arrange();
        std::string content = "previous content";
        errno = 0;
        EXPECT_EQ(WSGFreadTextFileInto(row.file.c_str(), content), row.expected);
        if (row.expected == WSTextFileRead::unreadable) {
            EXPECT_EQ(errno, row.error);
        }
        EXPECT_EQ(content, "previous content");
        EXPECT_EQ(std::unique_ptr<WSCstring>(WSGFreadTextFile(row.file.c_str(), -2)), nullptr);
    }
}

// The start of a file is what a whole reading gives, cut to the limit, and says whether it is all.
TEST_F(TextFileTest, ReadStartGivesTheStartOfAWholeReading) {
    const std::string zero_after_limit = std::string("12345678") + '\0' + "tail";
    const std::string zero_at_limit = std::string("1234") + '\0' + "tail";
    struct Case {
        const char* name;
        std::string bytes;
        size_t limit;
    };
    const Case cases[] = {
        {"empty", "", 4},
        {"shorter", "7.\n", 4},
        {"exactly the limit", "7.\n9", 4},
        {"one byte more", "7.\n9.", 4},
        {"much longer", std::string(100000, '1') + ".\n", 4096},
        {"a zero before the limit", std::string("7.") + '\0' + "more text", 8},
        {"a zero right after the limit", zero_at_limit, 4},
        {"a zero beyond the limit", zero_after_limit, 4},
        {"limit 0", "7.\n", 0},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        put(path, row.bytes);
        std::string whole_text;
        const bool holds_zero = row.bytes.find('\0') != std::string::npos;
        ASSERT_EQ(WSGFreadTextFileInto(path.c_str(), whole_text),
                  holds_zero ? WSTextFileRead::cut : WSTextFileRead::read);
        std::string start = "previous";
        bool whole = false;
        ASSERT_EQ(WSGFreadTextFileStart(path.c_str(), row.limit, start, whole),
                  WSTextFileRead::read);
        EXPECT_EQ(start, whole_text.substr(0, row.limit));
        EXPECT_EQ(whole, whole_text.size() <= row.limit);
    }

    struct Failure {
        const char* name;
        std::function<void()> arrange;
        WSTextFileRead expected;
        int error;
    };
    const std::vector<Failure> failures = {
        {"no file", [] {}, WSTextFileRead::missing, 0},
        {"a folder", [&] { fs::create_directory(path); }, WSTextFileRead::unreadable, EISDIR},
        {"an I/O error", [&] { fs::create_symlink("/proc/self/mem", path); },
         WSTextFileRead::unreadable, EIO},
    };
    for (const Failure& row : failures) {
        SCOPED_TRACE(row.name);
        fs::remove_all(path);
        row.arrange();
        std::string start = "previous";
        bool whole = false;
        errno = 0;
        EXPECT_EQ(WSGFreadTextFileStart(path.c_str(), 16, start, whole), row.expected);
        if (row.expected == WSTextFileRead::unreadable) {
            EXPECT_EQ(errno, row.error);
        }
        EXPECT_EQ(start, "previous");
        EXPECT_FALSE(whole);
    }
}

TEST_F(TextFileTest, ReadIntoReplacesTheContentWithTheWholeFile) {
    std::string content = "previous content";
    const std::string large = std::string(200001, 'x') + "end";
    put(path, large);
    ASSERT_EQ(WSGFreadTextFileInto(path.c_str(), content), WSTextFileRead::read);
    EXPECT_EQ(content, large);

    // The system's files report no size; they are read whole all the same.
    std::ifstream version("/proc/version", std::ios::binary);
    const std::string expected{std::istreambuf_iterator<char>(version), {}};
    ASSERT_FALSE(expected.empty());
    ASSERT_EQ(WSGFreadTextFileInto("/proc/version", content), WSTextFileRead::read);
    EXPECT_EQ(content, expected);
}

// A file above the caller's bound is refused, whole or by its start, and its content is not
// taken.
TEST_F(TextFileTest, FilesAboveTheBoundAreTooLarge) {
    put(path, "0123456789");
    struct Case {
        size_t most;
        WSTextFileRead expected;
    };
    for (const Case& row : {Case{9, WSTextFileRead::too_large}, Case{10, WSTextFileRead::read},
                            Case{0, WSTextFileRead::too_large}}) {
        SCOPED_TRACE(row.most);
        std::string content = "previous";
        EXPECT_EQ(WSGFreadTextFileInto(path.c_str(), content, row.most), row.expected);
        EXPECT_EQ(content, row.expected == WSTextFileRead::read ? "0123456789" : "previous");
        std::string start = "previous";
        bool whole = false;
        EXPECT_EQ(WSGFreadTextFileStart(path.c_str(), 4, start, whole, row.most), row.expected);
        EXPECT_EQ(start, row.expected == WSTextFileRead::read ? "0123" : "previous");
    }
}

TEST_F(TextFileTest, FirstWriteCreatesTheFileWithoutBackup) {
    EXPECT_EQ(replace(path, "A\n"), 0);
    EXPECT_EQ(get(path), "A\n");
    EXPECT_EQ(names(), std::set<std::string>{"sandbox.sovel"});
}

TEST_F(TextFileTest, SameTextWritesNothingAndMakesNoBackup) {
    put(path, "same\n");
    ino_t before = inode(path);
    EXPECT_EQ(replace(path, "same\n"), 0);
    EXPECT_EQ(inode(path), before) << "the file was rewritten";
    EXPECT_EQ(names(), std::set<std::string>{"sandbox.sovel"});
}

// The file is rewritten exactly when its content differs from the text, wherever the first
// difference lies.
TEST_F(TextFileTest, ReplaceRewritesExactlyWhenTheContentDiffers) {
    struct Case {
        const char* name;
        std::string stored;
        std::string text;
        bool rewritten;
    };
    const std::string block(65536, 'b');
    const Case cases[] = {
        {"same", "same\n", "same\n", false},
        {"both empty", "", "", false},
        {"same over several blocks", block + block + "tail", block + block + "tail", false},
        {"same size, first byte differs", "abc", "xbc", true},
        {"same size, last byte differs", "abc", "abx", true},
        {"same size, differs in a later block", block + "tail", block + "tale", true},
        {"text is a start of the file", "abcdef", "abc", true},
        {"file is a start of the text", "abc", "abcdef", true},
        {"file holds a zero byte after the text", std::string("abc\0", 4), "abc", true},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        fs::remove_all(backup);
        put(path, row.stored);
        ino_t before = inode(path);
        ASSERT_EQ(replace(path, row.text), 0);
        EXPECT_EQ(get(path), row.text);
        EXPECT_EQ(inode(path) != before, row.rewritten);
        EXPECT_EQ(fs::exists(backup), row.rewritten);
        if (row.rewritten) {
            EXPECT_EQ(get(backup), row.stored);
        }
    }
}

TEST_F(TextFileTest, EachReplaceKeepsThePreviousVersionAsBackup) {
    ASSERT_EQ(replace(path, "A"), 0);
    ASSERT_EQ(replace(path, "B"), 0);
    ino_t file_with_b = inode(path);
    ASSERT_EQ(replace(path, "C"), 0);
    EXPECT_EQ(get(path), "C");
    EXPECT_EQ(get(backup), "B");
    // The backup is the previous file itself, not a copy of it.
    EXPECT_EQ(inode(backup), file_with_b);
    EXPECT_EQ(names(), (std::set<std::string>{"sandbox.sovel", "sandbox.sovel.bak"}));
}

TEST_F(TextFileTest, ShorterTextLeavesNothingOfTheLongerOne) {
    ASSERT_EQ(replace(path, "a long first version\n"), 0);
    ASSERT_EQ(replace(path, "short"), 0);
    EXPECT_EQ(get(path), "short");
}

TEST_F(TextFileTest, FileNameWithoutDirectoryIsWrittenInTheWorkingDirectory) {
    fs::path previous = fs::current_path();
    fs::current_path(directory);
    long result = replace("plain.txt", "x");
    fs::current_path(previous);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(get(directory + "/plain.txt"), "x");
}

TEST_F(TextFileTest, PermissionsOfAnExistingFileAreKeptAndANewFileFollowsTheUmask) {
    put(path, "old");
    ::chmod(path.c_str(), 0640);
    ASSERT_EQ(replace(path, "new"), 0);
    EXPECT_EQ(fs::status(path).permissions(), static_cast<fs::perms>(0640));

    mode_t previous = ::umask(022);
    std::string fresh = directory + "/fresh";
    long result = replace(fresh, "new");
    ::umask(previous);
    ASSERT_EQ(result, 0);
    EXPECT_EQ(fs::status(fresh).permissions(), static_cast<fs::perms>(0644));
}

// A link is followed: the file it names is replaced in its own folder, with its backup beside it,
// and the link stays; relative links are taken from the link's own folder.
TEST_F(TextFileTest, ReplaceFollowsALinkAndKeepsTheBackupBesideTheFileItNames) {
    fs::create_directory(directory + "/real");
    fs::create_directory(directory + "/storage");
    const std::string real = directory + "/real/p.sovel";
    const std::string link = directory + "/storage/p.sovel";
    put(real, "A");
    fs::create_symlink("../real/p.sovel", link);
    ASSERT_EQ(replace(link, "B"), 0);
    ASSERT_EQ(replace(link, "C"), 0);
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(get(real), "C");
    EXPECT_EQ(get(real + ".bak"), "B");
    EXPECT_EQ(get(link), "C");
    std::set<std::string> in_storage;
    for (const auto& entry : fs::directory_iterator(directory + "/storage"))
        in_storage.insert(entry.path().filename().string());
    EXPECT_EQ(in_storage, std::set<std::string>{"p.sovel"});
}

// A group-shared file stays shared: its group, its permissions and its owner stay, also in a
// folder that passes its own group on to new files.
TEST_F(TextFileTest, ReplaceKeepsTheGroupModeAndOwnerOfTheFile) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "only the superuser can give a file another owner and any group";
    struct Case {
        const char* name;
        uid_t owner;
        gid_t group;
        gid_t folder_group;  // the folder passes it on to new files when not 0
    };
    const Case cases[] = {
        {"another owner and group", 2, 1, 0},
        {"the process's own, in a folder of another group", 0, 0, 1},
        {"another group, in a folder of a third", 0, 2, 1},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        fs::remove_all(backup);
        ASSERT_EQ(::chown(directory.c_str(), 0, row.folder_group), 0);
        ASSERT_EQ(::chmod(directory.c_str(), row.folder_group != 0 ? 02700 : 0700), 0);
        put(path, "old");
        ASSERT_EQ(::chown(path.c_str(), row.owner, row.group), 0);
        ASSERT_EQ(::chmod(path.c_str(), 02640), 0);
        ASSERT_EQ(replace(path, "new"), 0);
        struct stat status {};
        ASSERT_EQ(::stat(path.c_str(), &status), 0);
        EXPECT_EQ(get(path), "new");
        EXPECT_EQ(status.st_mode & 07777, 02640u);
        EXPECT_EQ(status.st_gid, row.group);
        EXPECT_EQ(status.st_uid, row.owner);
    }
}

// A writer killed between its two renames leaves the backup as a second link to the file. The next
// replace keeps that as the backup, stores the new text and leaves no temporary file.
TEST_F(TextFileTest, BackupThatIsTheFileItselfIsKeptAsTheBackup) {
    put(path, "A");
    ASSERT_EQ(::link(path.c_str(), backup.c_str()), 0);
    ASSERT_EQ(replace(path, "B"), 0);
    EXPECT_EQ(get(path), "B");
    EXPECT_EQ(get(backup), "A");
    EXPECT_EQ(names(), (std::set<std::string>{"sandbox.sovel", "sandbox.sovel.bak"}));
    ASSERT_EQ(replace(path, "C"), 0);
    EXPECT_EQ(get(backup), "B");
    EXPECT_EQ(names(), (std::set<std::string>{"sandbox.sovel", "sandbox.sovel.bak"}));
}

// When the very last step fails, the backup is put back as it was: the one before, or none. Only a
// file system that can neither swap two names nor link files leaves the backup holding the file's
// current content.
TEST_F(TextFileTest, FailureOfTheLastRenamePutsTheBackupBack) {
    struct Case {
        const char* name;
        bool had_backup;
        int swap_failure;          // renameat2's error
        int link_failure;          // link's error
        const char* backup_after;  // null: no backup
    };
    const Case cases[] = {
        {"a backup before", true, 0, 0, "A"},
        {"no backup before", false, 0, 0, nullptr},
        {"no name swapping", true, EINVAL, 0, "A"},
        {"no name swapping, no links", true, EINVAL, EPERM, "B"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        fs::remove_all(backup);
        if (row.had_backup)
            put(backup, "A");
        put(path, "B");
        const std::set<std::string> before = names();
        rename_failure_to = path;
        renameat2_failure = row.swap_failure;
        link_failure = row.link_failure;
        errno = 0;
        long result = replace(path, "C");
        int error = errno;
        rename_failure_to.clear();
        renameat2_failure = 0;
        link_failure = 0;
        EXPECT_EQ(result, -1);
        EXPECT_EQ(error, EIO);
        EXPECT_EQ(get(path), "B");
        if (row.backup_after != nullptr)
            EXPECT_EQ(get(backup), row.backup_after);
        else
            EXPECT_FALSE(fs::exists(backup));
        EXPECT_EQ(names(), before) << "a temporary file was left behind";
    }
}

// What is not a regular file is refused before anything is written, and nothing waits.
TEST_F(TextFileTest, ReplaceRefusesWhatIsNotARegularFile) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
        const char* reason_part;
    };
    const std::vector<Case> cases = {
        {"a fifo", [&] { ::mkfifo(path.c_str(), 0600); }, "not a regular file"},
        {"a link to a device", [&] { fs::create_symlink("/dev/null", path); },
         "not a regular file"},
        {"a folder", [&] { fs::create_directory(path); }, "Is a directory"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        fs::remove_all(path);
        row.arrange();
        const std::set<std::string> before = names();
        std::string reason;
        EXPECT_EQ(WSGFreplaceTextFile(path.c_str(), "x", 0, &reason), -1);
        EXPECT_NE(reason.find(row.reason_part), std::string::npos) << reason;
        EXPECT_EQ(names(), before);
    }
}

TEST_F(TextFileTest, FailuresLeaveFileAndBackupAsTheyWere) {
    struct Case {
        const char* name;
        std::string target;
        std::function<void()> arrange;  // makes the write fail
        std::function<void()> undo;
    };
    std::string missing_directory = directory + "/missing/sandbox.sovel";
    struct rlimit saved {};
    ::getrlimit(RLIMIT_FSIZE, &saved);
    const std::string large(100000, 'L');
    const Case cases[] = {
        // A file size limit fails the write the way a full disk does.
        {"full disk", path,
         [&] {
             std::signal(SIGXFSZ, SIG_IGN);
             struct rlimit small = saved;
             small.rlim_cur = 4096;
             ::setrlimit(RLIMIT_FSIZE, &small);
         },
         [&] {
             ::setrlimit(RLIMIT_FSIZE, &saved);
             std::signal(SIGXFSZ, SIG_DFL);
         }},
        // A backup name taken by a non-empty directory cannot be replaced.
        {"backup cannot be replaced", path,
         [&] {
             fs::remove(backup);
             fs::create_directory(backup);
             put(backup + "/keep", "kept");
         },
         [] {}},
        {"backup link fails", path, [] { link_failure = EIO; }, [] { link_failure = 0; }},
        {"the written file cannot be named", path, [] { linkat_failure = EIO; },
         [] { linkat_failure = 0; }},
        {"target is a directory", directory + "/folder",
         [&] { fs::create_directory(directory + "/folder"); }, [] {}},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        fs::remove_all(backup);
        put(backup, "A");
        put(path, "B");
        row.arrange();
        std::set<std::string> before = names();
        long result = replace(row.target, large);
        row.undo();
        EXPECT_EQ(result, -1);
        EXPECT_EQ(get(path), "B");
        if (fs::is_directory(backup))
            EXPECT_EQ(get(backup + "/keep"), "kept");
        else
            EXPECT_EQ(get(backup), "A");
        EXPECT_EQ(names(), before) << "a temporary file was left behind";
        fs::remove_all(directory + "/folder");
    }

    EXPECT_EQ(replace(missing_directory, "x"), -1);
    EXPECT_FALSE(fs::exists(directory + "/missing"));
}

// A file is not made when its backup could not be: every later replace would fail.
TEST_F(TextFileTest, NamesThatLeaveNoRoomForTheBackupAreRefusedBeforeAnythingIsWritten) {
    struct Case {
        size_t length;  // of the file's name; the backup's is four bytes more
        long result;
    };
    const Case cases[] = {{251, 0}, {252, -1}, {255, -1}, {256, -1}, {5000, -1}};
    for (const Case& row : cases) {
        SCOPED_TRACE(row.length);
        const std::string file = directory + "/" + std::string(row.length, 'f');
        errno = 0;
        EXPECT_EQ(replace(file, "first"), row.result);
        if (row.result != 0) {
            EXPECT_EQ(errno, ENAMETOOLONG);
            EXPECT_EQ(names(), std::set<std::string>{});
            continue;
        }
        EXPECT_EQ(replace(file, "second"), 0);
        EXPECT_EQ(get(file + ".bak"), "first");
        fs::remove(file);
        fs::remove(file + ".bak");
    }
    // A file of such a name made by other means keeps its content.
    const std::string file = directory + "/" + std::string(253, 'g');
    put(file, "kept");
    EXPECT_EQ(replace(file, "new"), -1);
    EXPECT_EQ(errno, ENAMETOOLONG);
    EXPECT_EQ(get(file), "kept");
    EXPECT_EQ(names(), std::set<std::string>{std::string(253, 'g')});
}

// The temporary files of the files that the caller owns and of their backups are removed,
// whatever process id they carry (none is held by a replace), also those of a long name and
// those that earlier versions named; nothing else: not the owned files, not their backups, not
// another file's ".bak" (a second link to it here), nor another file's temporary files.
TEST_F(TextFileTest, TidyingRemovesTheTemporaryFilesOfOwnedNamesAndNothingElse) {
    const std::string self = std::to_string(::getpid());
    const std::string parent = std::to_string(::getppid());
    const std::string long_project = std::string(120, 'p') + ".sovel";
    const std::string long_other = std::string(120, 'n') + ".txt";
    const std::string long_stem = wsi::temporary_stem(long_project);
    const std::string long_backup_stem = wsi::temporary_stem(long_project + ".bak");
    // The ending of a long name shows in its temporary files' names.
    ASSERT_EQ(long_stem.substr(long_stem.size() - 6), ".sovel");
    ASSERT_EQ(long_backup_stem.substr(long_backup_stem.size() - 10), ".sovel.bak");
    const std::set<std::string> removed = {
        ".a.sovel.999999999-1.wstmp",
        ".a.sovel." + self + "-7.wstmp",
        ".a.sovel." + parent + "-1.wstmp",
        ".a.sovel.bak." + self + "-2.wstmp",
        // A first replace of a file that is not there yet.
        ".gone.sovel." + self + "-3.wstmp",
        ".gone.sovel.bak." + self + "-4.wstmp",
        "." + long_stem + "." + self + "-5.wstmp",
        "." + long_backup_stem + "." + self + "-6.wstmp",
        "." + wsi::earlier_temporary_stem(long_project) + ".12-1.wstmp",
    };
    const std::set<std::string> kept = {
        "a.sovel",
        "a.sovel.bak",
        long_project,
        ".a.sovel." + self + "-1.tmp",
        "a.sovel." + self + "-1.wstmp",
        ".a.sovel.0-1.wstmp",
        ".a.sovel." + self + "-.wstmp",
        "notes.txt",
        ".notes.txt." + self + "-1.wstmp",
        ".notes.txt.bak." + self + "-2.wstmp",
        "." + std::string(100, 'l') + "." + self + "-3.wstmp",
        "." + wsi::temporary_stem(long_other) + "." + self + "-4.wstmp",
        // Only a file that is there tells whose the earlier form of a long name is.
        "." + wsi::earlier_temporary_stem(std::string(120, 'q') + ".sovel") + ".12-1.wstmp",
    };
    for (const std::string& name : removed)
        put(directory + "/" + name, "x");
    for (const std::string& name : kept)
        put(directory + "/" + name, "x");
    ASSERT_EQ(::link((directory + "/notes.txt").c_str(), (directory + "/notes.txt.bak").c_str()),
              0);
    std::set<std::string> expected = kept;
    expected.insert("notes.txt.bak");

    EXPECT_EQ(WSGFremoveTemporaryFiles(directory.c_str(), sovel_file),
              static_cast<long>(removed.size()));
    EXPECT_EQ(names(), expected);
    EXPECT_EQ(inode(directory + "/notes.txt.bak"), inode(directory + "/notes.txt"));
}

// A replace killed just before its last rename leaves the backup a second link to the file and the
// backup before it under a temporary name (or none, when there was none). Tidying makes them the
// pair they were, also for names so long that their temporary files' names are cut, and for
// two such names that begin alike.
TEST_F(TextFileTest, TidyingPutsBackTheBackupThatAKilledReplaceLeftUnderATemporaryName) {
    struct Case {
        const char* name;
        std::vector<std::string> files;  // each replaced by a writer killed before its last rename
        bool had_backup;
    };
    const std::string stem(150, 'n');
    const std::vector<Case> cases = {
        {"a short name", {"sandbox.sovel"}, true},
        {"a short name without a backup", {"sandbox.sovel"}, false},
        {"the backup's name just too long to be kept whole", {std::string(97, 'n')}, true},
        {"the name just too long to be kept whole", {std::string(101, 'n')}, true},
        {"the longest name", {std::string(251, 'n')}, true},
        {"long names that begin alike", {stem + "a", stem + "b", stem + "c"}, true},
        {"long names that begin alike, without a backup", {stem + "a", stem + "b"}, false},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        std::set<std::string> expected;
        for (const std::string& name : row.files) {
            const std::string file = directory + "/" + name;
            put(file, "old " + name);
            expected.insert(name);
            if (row.had_backup) {
                put(file + ".bak", "older " + name);
                expected.insert(name + ".bak");
            }
            pid_t child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                // With a backup the names are swapped in one step; without one, the file's second
                // link is renamed to the backup's name first.
                renames_before_kill = row.had_backup ? 1 : 2;
                replace(file, "new " + name);
                ::_exit(0);
            }
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << name;
            ASSERT_EQ(inode(file + ".bak"), inode(file)) << name;
        }
        WSGFremoveTemporaryFiles(directory.c_str(), every_name);
        for (const std::string& name : row.files) {
            const std::string file = directory + "/" + name;
            EXPECT_EQ(get(file), "old " + name);
            if (row.had_backup) {
                EXPECT_EQ(get(file + ".bak"), "older " + name);
            }
        }
        EXPECT_EQ(names(), expected) << "a temporary file or a second link was left";
        for (const std::string& name : names())
            fs::remove(directory + "/" + name);
    }
}

// Of several backups that killed replaces left under temporary names, the one written last is the
// previous version; a second link of the file itself that a replace killed earlier left is not.
TEST_F(TextFileTest, TidyingPutsBackTheLatestWrittenOfSeveralDisplacedBackups) {
    put(path, "current");
    ASSERT_EQ(::link(path.c_str(), backup.c_str()), 0);
    struct Temporary {
        std::string name;
        std::string content;
        int age;  // seconds before now that it was written
    };
    const Temporary temporaries[] = {
        {".sandbox.sovel.bak.11-2.wstmp", "oldest", 300},
        {".sandbox.sovel.bak.12-2.wstmp", "previous", 100},
        {".sandbox.sovel.bak.13-2.wstmp", "older", 200},
        // A new text is no backup, however new.
        {".sandbox.sovel.14-1.wstmp", "next", 0},
    };
    const auto now = std::chrono::system_clock::now();
    for (const Temporary& temporary : temporaries) {
        const std::string file = directory + "/" + temporary.name;
        put(file, temporary.content);
        const timespec written{std::chrono::system_clock::to_time_t(now) - temporary.age, 0};
        const timespec times[2] = {written, written};
        ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
    }
    ASSERT_EQ(::link(path.c_str(), (directory + "/.sandbox.sovel.bak.15-2.wstmp").c_str()), 0);

    EXPECT_EQ(WSGFremoveTemporaryFiles(directory.c_str(), sovel_file), 4);
    EXPECT_EQ(get(path), "current");
    EXPECT_EQ(get(backup), "previous");
    EXPECT_EQ(names(), (std::set<std::string>{"sandbox.sovel", "sandbox.sovel.bak"}));
}

// The exit status of the child `pid` once it ends, within 30 seconds on a steady clock; -1 when it
// did not, or ended otherwise.
int exit_status(pid_t pid) {
    int status = -1;
    if (!support::reap(pid, std::chrono::seconds(30), &status)) {
        ::kill(pid, SIGKILL);
        support::reap(pid);
        return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A replace that another process holds at any step, however it stands, keeps all that it made
// while this one tidies the folder (which finds nothing to do), and then ends as if alone: the
// new text in place, the file before it as the backup, and nothing else left.
TEST_F(TextFileTest, TidyingLeavesAReplaceInProgressOfAnotherProcessAsItIs) {
    enum class Backup { none, file, link };
    struct Case {
        const char* name;
        bool exists;    // the file is there before the replace
        Backup backup;  // what its backup is before it
        bool no_swap;   // the file system cannot swap two names
        int stop_at;    // the rename() or renameat2() that the replace stops before
    };
    const Case cases[] = {
        {"before the backup step", true, Backup::file, false, 1},
        {"before the last rename", true, Backup::file, false, 2},
        {"before the last rename, without swapping", true, Backup::file, true, 3},
        {"before the last rename, no backup before", true, Backup::none, false, 2},
        {"before the last rename, the backup a link", true, Backup::link, false, 2},
        {"before the last rename, the backup a link, without swapping", true, Backup::link, true,
         3},
        {"before the rename that makes the file", false, Backup::none, false, 1},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        fs::remove_all(directory);
        fs::create_directory(directory);
        if (row.exists)
            put(path, "old");
        if (row.backup == Backup::file)
            put(backup, "older");
        if (row.backup == Backup::link) {
            put(directory + "/elsewhere", "elsewhere");
            fs::create_symlink("elsewhere", backup);
        }
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            renames_before_stop = row.stop_at;
            if (row.no_swap)
                renameat2_failure = EINVAL;
            ::_exit(replace(path, "new") == 0 ? 0 : 1);
        }
        ASSERT_TRUE(support::await_stopped(child)) << "the replace did not stop at that step";
        const std::set<std::string> before = support::snapshot(directory);

        EXPECT_EQ(WSGFremoveTemporaryFiles(directory.c_str(), sovel_file), 0);
        EXPECT_EQ(support::snapshot(directory), before);

        ::kill(child, SIGCONT);
        EXPECT_EQ(exit_status(child), 0);
        EXPECT_EQ(get(path), "new");
        std::set<std::string> expected = {"sandbox.sovel"};
        if (row.exists) {
            EXPECT_EQ(get(backup), "old");
            EXPECT_FALSE(fs::is_symlink(backup));
            expected.insert("sandbox.sovel.bak");
        }
        if (row.backup == Backup::link)
            expected.insert("elsewhere");
        EXPECT_EQ(names(), expected);
    }
}

// Whatever locks a process that may only read the file and its backup holds on them (flock, an
// open file description's or a classic read lock), replaces go on as usual, without a wait: each
// one is stored, and the backup is the version before.
TEST_F(TextFileTest, AReadersLocksNeverHoldAReplaceUp) {
    using support::HeldLock;
    struct Case {
        const char* name;
        std::vector<HeldLock> locks;
    };
    const Case cases[] = {
        {"flock", {HeldLock::flock_exclusive}},
        {"an open file description's read lock", {HeldLock::ofd_read}},
        {"a classic read lock", {HeldLock::record_read}},
        {"all of them", {HeldLock::flock_exclusive, HeldLock::ofd_read, HeldLock::record_read}},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        put(path, "v0");
        put(backup, "older");
        support::LockHolder reader({path, backup}, row.locks);
        ASSERT_TRUE(reader.holding());
        for (int version = 1; version <= 3; ++version) {
            const auto start = std::chrono::steady_clock::now();
            std::string reason;
            EXPECT_EQ(WSGFreplaceTextFile(path.c_str(), ("v" + std::to_string(version)).c_str(), 0,
                                          &reason),
                      0)
                << reason;
            // Never the wait for a lock that keeps it out.
            EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(900));
            EXPECT_EQ(get(path), "v" + std::to_string(version));
            EXPECT_EQ(get(backup), "v" + std::to_string(version - 1));
        }
        EXPECT_EQ(names(), (std::set<std::string>{"sandbox.sovel", "sandbox.sovel.bak"}));
    }
}

// A write lock of another process keeps a replace out (a clean-up putting the backup back holds
// one, and a process that may write the file can): a lock held for a moment is waited out; one
// held on fails the replace after a short wait, with the file, its backup and the folder as they
// were, and the replaces after it fail at once instead of waiting again, until the lock is gone.
TEST_F(TextFileTest, AWriteLockIsWaitedForBrieflyAndOnceWhileItIsHeldOn) {
    using support::HeldLock;
    using Clock = std::chrono::steady_clock;
    for (HeldLock lock : {HeldLock::ofd_write, HeldLock::record_write}) {
        SCOPED_TRACE(lock == HeldLock::ofd_write ? "an open file description's write lock"
                                                 : "a classic write lock");
        put(path, "old");
        put(backup, "older");
        {
            auto holder = std::make_unique<support::LockHolder>(std::vector<std::string>{path},
                                                                std::vector<HeldLock>{lock});
            ASSERT_TRUE(holder->holding());
            std::thread release([&holder] {
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                holder->release();
            });
            const auto start = Clock::now();
            EXPECT_EQ(replace(path, "new"), 0);
            EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(250));
            release.join();
        }
        EXPECT_EQ(get(path), "new");
        EXPECT_EQ(get(backup), "old");

        auto keeper = std::make_unique<support::LockHolder>(std::vector<std::string>{path},
                                                            std::vector<HeldLock>{lock});
        ASSERT_TRUE(keeper->holding());
        const std::set<std::string> before = names();
        std::string reason;
        auto start = Clock::now();
        EXPECT_EQ(WSGFreplaceTextFile(path.c_str(), "newer", 0, &reason), -1);
        EXPECT_EQ(errno, EWOULDBLOCK);
        const auto waited = Clock::now() - start;
        EXPECT_GE(waited, std::chrono::milliseconds(900));
        EXPECT_LT(waited, std::chrono::seconds(30));
        EXPECT_NE(reason.find("cannot lock"), std::string::npos) << reason;
        // Held on: the next replaces do not wait for it again.
        for (int again = 0; again < 5; ++again) {
            start = Clock::now();
            EXPECT_EQ(replace(path, "newer"), -1);
            EXPECT_EQ(errno, EWOULDBLOCK);
            EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(500));
        }
        EXPECT_EQ(get(path), "new");
        EXPECT_EQ(get(backup), "old");
        EXPECT_EQ(names(), before);

        keeper->release();
        EXPECT_EQ(replace(path, "newest"), 0);
        EXPECT_EQ(get(path), "newest");
        EXPECT_EQ(get(backup), "new");
    }
}

// A backup that is a symbolic link is that link again after a replace killed before its last
// rename, whether the file system swaps the two names or not.
TEST_F(TextFileTest, TidyingPutsBackABackupThatWasALink) {
    for (bool no_swap : {false, true}) {
        SCOPED_TRACE(no_swap ? "without swapping" : "swapping");
        fs::remove_all(directory);
        fs::create_directory(directory);
        put(path, "old");
        put(directory + "/elsewhere", "elsewhere");
        fs::create_symlink("elsewhere", backup);
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Without swapping, the file's second link takes the backup's name by a rename first.
            renames_before_kill = no_swap ? 2 : 1;
            if (no_swap)
                renameat2_failure = EINVAL;
            replace(path, "new");
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
        ASSERT_EQ(inode(backup), inode(path));

        WSGFremoveTemporaryFiles(directory.c_str(), sovel_file);
        EXPECT_EQ(get(path), "old");
        ASSERT_TRUE(fs::is_symlink(backup));
        EXPECT_EQ(fs::read_symlink(backup), "elsewhere");
        EXPECT_EQ(names(),
                  (std::set<std::string>{"sandbox.sovel", "sandbox.sovel.bak", "elsewhere"}));
    }
}

// Tidying follows the links whose names it is given to the files they name, and tidies beside
// each of them for that file alone: its backup is put back and its own and its backup's temporary
// files go; nothing else in that folder, nor in the folders the links pass through. A file whose
// lock another process holds is being replaced and stays as it is; a folder's lock keeps nothing
// out.
TEST_F(TextFileTest, TidyingFollowsLinksToTheFilesTheyNameAndTouchesNothingElseThere) {
    for (const char* folder :
         {"storage", "foreign", "hops", "deep", "new", "tree", "other", "locked", "served"})
        fs::create_directory(directory + "/" + folder);
    const std::string storage = directory + "/storage";
    auto link = [&](const std::string& target, const std::string& name) {
        fs::create_symlink(target, storage + "/" + name);
    };
    // A project whose last replace was killed before its last rename.
    link("../foreign/real.sovel", "p.sovel");
    put(directory + "/foreign/real.sovel", "current");
    ASSERT_EQ(::link((directory + "/foreign/real.sovel").c_str(),
                     (directory + "/foreign/real.sovel.bak").c_str()),
              0);
    put(directory + "/foreign/.real.sovel.bak.5-2.wstmp", "previous");
    put(directory + "/foreign/.real.sovel.5-1.wstmp", "next");
    // A chain of links, the last one absolute.
    link("../hops/hop.sovel", "chain.sovel");
    fs::create_symlink(directory + "/deep/end.sovel", directory + "/hops/hop.sovel");
    put(directory + "/deep/end.sovel", "end");
    put(directory + "/deep/.end.sovel.6-1.wstmp", "next");
    // A link naming no file yet: a first replace through it was killed.
    link("../new/first.sovel", "first.sovel");
    put(directory + "/new/.first.sovel.7-1.wstmp", "first");
    // Passed over: a folder, a name not accepted, a loop, a file that another process holds.
    link("../tree", "tree.sovel");
    put(directory + "/.tree.8-1.wstmp", "beside the folder");
    link("../other/notes.txt", "notes.txt");
    put(directory + "/other/.notes.txt.9-1.wstmp", "not a project's");
    link("loop.sovel", "loop.sovel");
    link("../locked/held.sovel", "held.sovel");
    put(directory + "/locked/held.sovel", "held");
    put(directory + "/locked/.held.sovel.10-1.wstmp", "being written");
    // Tidied: a file in a folder that another process holds.
    link("../served/busy.sovel", "busy.sovel");
    put(directory + "/served/busy.sovel", "busy");
    put(directory + "/served/.busy.sovel.11-1.wstmp", "left");
    // Beside the files: what belongs to other files stays.
    const std::vector<std::string> others = {"foreign/.other.sovel.5-1.wstmp",
                                             "foreign/.real.sovelx.5-1.wstmp",
                                             "foreign/.real.sovel.bak.bak.5-1.wstmp",
                                             "foreign/.real.sov.5-1.wstmp",
                                             "hops/.hop.sovel.6-1.wstmp",
                                             "deep/.end.sovel.bak.x.wstmp",
                                             "new/.second.sovel.7-1.wstmp"};
    for (const std::string& other : others)
        put(directory + "/" + other, "another's");
    // A read lock, as a replace holds, or as any reader of the file may.
    support::LockHolder held({directory + "/locked/held.sovel"}, {support::HeldLock::ofd_read});
    ASSERT_TRUE(held.holding());
    const int served = ::open((directory + "/served").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(served, 0);
    ASSERT_EQ(::flock(served, LOCK_EX | LOCK_NB), 0);

    const long removed = WSGFremoveTemporaryFiles(storage.c_str(), sovel_file);
    held.release();
    ::close(served);

    EXPECT_EQ(removed, 4);
    EXPECT_EQ(get(directory + "/foreign/real.sovel"), "current");
    EXPECT_EQ(get(directory + "/foreign/real.sovel.bak"), "previous");
    EXPECT_NE(inode(directory + "/foreign/real.sovel.bak"),
              inode(directory + "/foreign/real.sovel"));
    for (const char* gone : {"foreign/.real.sovel.5-1.wstmp", "deep/.end.sovel.6-1.wstmp",
                             "new/.first.sovel.7-1.wstmp", "served/.busy.sovel.11-1.wstmp"})
        EXPECT_FALSE(fs::exists(directory + "/" + gone)) << gone;
    for (const std::string& other : others)
        EXPECT_EQ(get(directory + "/" + other), "another's") << other;
    EXPECT_EQ(get(directory + "/.tree.8-1.wstmp"), "beside the folder");
    EXPECT_EQ(get(directory + "/other/.notes.txt.9-1.wstmp"), "not a project's");
    EXPECT_EQ(get(directory + "/locked/.held.sovel.10-1.wstmp"), "being written");
    EXPECT_EQ(get(directory + "/deep/end.sovel"), "end");
    EXPECT_TRUE(fs::is_symlink(directory + "/hops/hop.sovel"));
}

// Without /proc an unnamed file cannot be named; the text is then written under its temporary
// name from the start.
TEST_F(TextFileTest, ReplaceWorksWhereAnUnnamedFileCannotBeNamed) {
    ASSERT_EQ(replace(path, "A"), 0);
    linkat_failure = ENOENT;
    long second = replace(path, "B");
    long third = replace(path, "C");
    linkat_failure = 0;
    EXPECT_EQ(second, 0);
    EXPECT_EQ(third, 0);
    EXPECT_EQ(get(path), "C");
    EXPECT_EQ(get(backup), "B");
    EXPECT_EQ(names(), (std::set<std::string>{"sandbox.sovel", "sandbox.sovel.bak"}));
}

TEST_F(TextFileTest, BackupIsACopyWhereTheFileSystemHasNoLinks) {
    ASSERT_EQ(replace(path, "A"), 0);
    ASSERT_EQ(replace(path, "B"), 0);
    link_failure = EPERM;
    long result = replace(path, "C");
    link_failure = 0;
    EXPECT_EQ(result, 0);
    EXPECT_EQ(get(path), "C");
    EXPECT_EQ(get(backup), "B");
    EXPECT_EQ(names(), (std::set<std::string>{"sandbox.sovel", "sandbox.sovel.bak"}));
}

// A writer killed at random moments must leave one whole version under the file's name, and the
// backup under its own.
TEST_F(TextFileTest, KilledWriterLeavesTheOldOrTheNewVersionNeverACutOne) {
    const std::string first(1 << 20, 'a');
    const std::string second((1 << 20) + 7, 'b');
    ASSERT_EQ(replace(path, second), 0);
    ASSERT_EQ(replace(path, first), 0);
    std::mt19937 random(7);
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE(round);
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            for (;;) {
                replace(path, second);
                replace(path, first);
            }
        }
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 30000));
        ::kill(child, SIGKILL);
        ASSERT_TRUE(support::reap(child));
        std::string content = get(path);
        EXPECT_TRUE(content == first || content == second) << "size " << content.size();
        // There was a backup before, so there is one whatever moment the kill came.
        std::string kept = get(backup);
        EXPECT_TRUE(kept == first || kept == second) << "backup size " << kept.size();
        // Once tidied, file and backup are a pair that was: one version each.
        WSGFremoveTemporaryFiles(directory.c_str(), sovel_file);
        EXPECT_EQ(get(path), content);
        EXPECT_NE(get(backup), content);
        // What the killed writer left beside the file is found by the names it gave it.
        EXPECT_EQ(names(), (std::set<std::string>{"sandbox.sovel", "sandbox.sovel.bak"}));
    }
}

TEST(TextFileTrace, PrintsOnlyWhenTheTraceVariableIsSet) {
    struct Case {
        const char* setting;  // null: unset
        std::string expected;
    };
    const Case cases[] = {{nullptr, ""}, {"", ""}, {"1", "trace 42 here\n"}};
    const char* saved = std::getenv(WS_TRACE_VARIABLE);
    std::string saved_value = saved ? saved : "";
    for (const Case& row : cases) {
        SCOPED_TRACE(row.setting ? row.setting : "(unset)");
        if (row.setting)
            ::setenv(WS_TRACE_VARIABLE, row.setting, 1);
        else
            ::unsetenv(WS_TRACE_VARIABLE);
        ::testing::internal::CaptureStderr();
        WSGFtrace("trace %d %s\n", 42, "here");
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), row.expected);
    }
    if (saved)
        ::setenv(WS_TRACE_VARIABLE, saved_value.c_str(), 1);
    else
        ::unsetenv(WS_TRACE_VARIABLE);
}

}  // namespace
