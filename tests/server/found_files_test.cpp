// What real storage folders hold: files edited on other systems, fifos, device links, linked
// project files, group-shared files, a backup left as a second link by a crash, files beyond the
// size bound, and a second server on the folder. None of them may cost a topic, hold the server
// or exhaust its memory.
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/server/frames.h"
#include "tests/server/server_fixture.h"
#include "tests/support/support.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The bound on a project file's size that the README states.
constexpr size_t size_limit = size_t{8} << 20;

// Every line feed of `text` written as `line_end`.
std::string with_line_ends(const std::string& text, const std::string& line_end) {
    std::string converted;
    for (char byte : text) {
        if (byte == '\n')
            converted += line_end;
        else
            converted += byte;
    }
    return converted;
}

TEST(FoundFiles, FilesWithCrLfOrCrLineEndsLoseNoTopic) {
    const LoggingServer server;
    const std::string project = "3.\n7.\nnote line\nsecond line\n\n\n#1.CHBudget\n#2.PW1.Bridge\n";
    const std::string topics = "#1.CHBudget\n#2.PW1.Bridge\n";
    struct Case {
        const char* name;
        std::string file;
        std::string read;  // the project text that a get answers with
    };
    const std::vector<Case> cases = {
        {"CR LF", with_line_ends(project, "\r\n"), project},
        {"CR", with_line_ends(project, "\r"), project},
        // A file whose number lines end in line feeds is read as it is, CRs in its note included.
        {"line feeds, CRs in the note", "3.\n7.\na\r\nb\r\n\n\n" + topics,
         "3.\n7.\na\r\nb\r\n\n\n" + topics},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        const std::string name = std::string("ends_") + std::to_string(&row - cases.data());
        support::write_file(server.path(name), row.file);

        frames::Reply reply = server.send(1, {}, {name});
        EXPECT_EQ(reply.code, 3);
        EXPECT_EQ(reply.text, row.read);
        EXPECT_EQ(server.send(1, {3}, {name}).code, 4);

        server.send(2, {}, {name, "alice", "new note"});
        EXPECT_EQ(support::read_file(server.path(name)), "4.\n7.\nnew note\n\n\n" + topics);
        EXPECT_EQ(support::read_file(server.path(name) + ".bak"), row.file);

        server.send(5, {}, {name, "alice", "CWThird"});
        EXPECT_EQ(support::read_file(server.path(name)),
                  "5.\n7.\nnew note\n\n\n" + topics + "#3.CWThird\n");
    }
    EXPECT_EQ(server.lines(), std::vector<std::string>{});
}

// Binds a socket file at `path`, as a program that serves on it leaves one.
void make_socket_file(const std::string& path) {
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    path.copy(address.sun_path, sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0) << path;
    ::close(fd);
}

// A fifo, a device or a socket under a project's name is a file that cannot be read: every request
// on it is dropped with one line, nothing waits on it or reads it without end, and the other
// projects are served as ever.
TEST(FoundFiles, FifosDevicesAndSocketsHoldNobody) {
    const LoggingServer server;
    support::write_file(server.path("other"), "2.\n5.\nother\n\n\n#1.CHOther\n");
    struct Case {
        const char* name;
        std::function<void(const std::string& path)> arrange;
    };
    const std::vector<Case> cases = {
        {"a fifo", [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0); }},
        {"a link to an endless device",
         [](const std::string& path) { fs::create_symlink("/dev/zero", path); }},
        {"a link to a device that blocks",
         [](const std::string& path) { fs::create_symlink("/dev/tty", path); }},
        {"a socket", make_socket_file},
    };
    size_t requests = 0;
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        const std::string name = std::string("special_") + std::to_string(&row - cases.data());
        row.arrange(server.path(name));
        const std::set<std::string> before = support::snapshot(server.storage);

        const auto asked = Clock::now();
        EXPECT_FALSE(server.send(1, {}, {name}).answered);
        EXPECT_FALSE(server.send(1, {0}, {name}).answered);
        server.send(2, {}, {name, "alice", "overwritten"});
        server.send(5, {}, {name, "alice", "CHNew"});
        requests += 4;
        frames::Reply other = server.send(1, {}, {"other"});
        EXPECT_EQ(other.code, 3);
        EXPECT_EQ(other.text, "2.\n5.\nother\n\n\n#1.CHOther\n");
        EXPECT_LT(std::chrono::duration<double>(Clock::now() - asked).count(), 10.0);
        EXPECT_EQ(support::snapshot(server.storage), before);
    }
    const std::vector<std::string> lines = server.lines();
    ASSERT_EQ(lines.size(), requests);
    for (const std::string& line : lines)
        EXPECT_NE(line.find("it is not a regular file"), std::string::npos) << line;
}

// A project file that is a link to a file elsewhere stays one project: each change replaces the
// file that the link names, the backup lies beside that file, and the link stays.
TEST(FoundFiles, LinkedProjectFileStaysOneProject) {
    const LoggingServer server;
    const std::string real = server.root.path() + "/real";
    fs::create_directory(real);
    support::write_file(real + "/p.sovel", "1.\n9.\nfirst\n\n\n#1.CHKept\n");
    fs::create_symlink("../real/p.sovel", server.path("p"));

    server.send(2, {}, {"p", "alice", "second"});
    server.send(2, {}, {"p", "alice", "third"});
    EXPECT_EQ(support::read_file(real + "/p.sovel"), "3.\n9.\nthird\n\n\n#1.CHKept\n");
    EXPECT_EQ(support::read_file(real + "/p.sovel.bak"), "2.\n9.\nsecond\n\n\n#1.CHKept\n");
    EXPECT_EQ(support::snapshot(server.storage),
              std::set<std::string>{server.path("p") + "->../real/p.sovel"});
    EXPECT_EQ(server.send(1, {}, {"p"}).text, "3.\n9.\nthird\n\n\n#1.CHKept\n");
}

// A group-shared project stays shared: its permissions, group and owner stay through a change.
TEST(FoundFiles, ModeGroupAndOwnerAreKept) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "only the superuser can give a file another owner and any group";
    const LoggingServer server;
    const std::string path = server.path("shared");
    support::write_file(path, "1.\n9.\nshared\n\n\n");
    ASSERT_EQ(::chown(path.c_str(), 2, 1), 0);
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);

    server.send(2, {}, {"shared", "alice", "changed"});
    struct stat status {};
    ASSERT_EQ(::stat(path.c_str(), &status), 0);
    EXPECT_EQ(support::read_file(path), "2.\n9.\nchanged\n\n\n");
    EXPECT_EQ(status.st_mode & 07777, 0640u);
    EXPECT_EQ(status.st_gid, 1u);
    EXPECT_EQ(status.st_uid, 2u);
}

// What a server killed between its backup link and its rename leaves: the file and its backup
// are one file. The next change stores the new text, keeps the old one as the backup and leaves
// nothing else in the folder.
TEST(FoundFiles, BackupThatIsTheProjectFileItself) {
    const LoggingServer server;
    const std::string path = server.path("linked");
    support::write_file(path, "1.\n9.\nold\n\n\n");
    ASSERT_EQ(::link(path.c_str(), (path + ".bak").c_str()), 0);

    server.send(2, {}, {"linked", "alice", "new"});
    EXPECT_EQ(
        support::snapshot(server.storage),
        (std::set<std::string>{path + "=2.\n9.\nnew\n\n\n", path + ".bak=1.\n9.\nold\n\n\n"}));
}

// A file beyond the size bound is refused without being read whole; a change whose result would
// pass the bound is dropped; both with one line, the file kept as it is.
TEST(FoundFiles, ProjectsAreBoundInSize) {
    const LoggingServer server;
    const std::string header = "1.\n9.\n";
    const std::string at_bound =
        header + std::string(size_limit - header.size() - 3, 'n') + "\n\n\n";
    ASSERT_EQ(at_bound.size(), size_limit);
    support::write_file(server.path("at_bound"), at_bound);
    support::write_file(server.path("beyond"), at_bound + "#1.CHOne too many\n");
    support::write_file(server.path("small"), "1.\n9.\nsmall\n\n\n");

    // At the bound a file is served, unchanged or whole.
    EXPECT_EQ(server.send(1, {1}, {"at_bound"}).code, 4);
    frames::Reply whole = server.send(1, {}, {"at_bound"});
    EXPECT_EQ(whole.code, 3);
    EXPECT_EQ(whole.text.size(), size_limit);

    const std::set<std::string> before = support::snapshot(server.storage);
    EXPECT_FALSE(server.send(1, {}, {"beyond"}).answered);
    EXPECT_FALSE(server.send(1, {1}, {"beyond"}).answered);
    server.send(2, {}, {"beyond", "alice", "short"});
    // One more topic takes the file beyond the bound; a note of the bound's size takes the small
    // one there.
    server.send(5, {}, {"at_bound", "alice", "CHOne too many"});
    server.send(2, {}, {"small", "alice", std::string(size_limit, 'x')});
    EXPECT_EQ(support::snapshot(server.storage), before);

    const std::vector<std::string> lines = server.lines();
    ASSERT_EQ(lines.size(), 5u);
    for (size_t line = 0; line < 3; ++line) {
        EXPECT_NE(lines[line].find("project \"beyond\""), std::string::npos) << lines[line];
        EXPECT_NE(lines[line].find("larger than " + std::to_string(size_limit) + " bytes"),
                  std::string::npos)
            << lines[line];
    }
    EXPECT_NE(lines[3].find("dropped a change to project \"at_bound\""), std::string::npos);
    EXPECT_NE(lines[4].find("dropped a change to project \"small\""), std::string::npos);

    // A change that keeps within the bound is stored.
    server.send(2, {}, {"small", "alice", std::string(size_limit - 100, 'x')});
    EXPECT_EQ(frames::split_project(support::read_file(server.path("small"))).revision, 2u);
}

// One server per storage folder: a second one on the same folder does not listen, says so in one
// line naming the folder, and keeps its window; it removes nothing from the folder, so the first
// server's temporary files in flight stay. Once the first has ended, a server starts there and
// removes the leftovers. A folder that cannot be locked, a missing one, is not listened on either.
TEST(FoundFiles, OneServerPerStorageFolder) {
    support::TempDir root;
    const std::string storage = root.path() + "/stor\"age";
    fs::create_directory(storage);
    auto first = std::make_unique<support::ServerProcess>(storage);
    const std::string in_flight = storage + "/.p.sovel.999999-1.wstmp";
    support::write_file(in_flight, "being written");

    struct Case {
        const char* name;
        std::string folder;
        std::string said;
    };
    const std::vector<Case> cases = {
        {"in use", storage,
         "the storage folder \"" + root.path() + "/stor\\\"age\" is in use by another server"},
        {"missing", root.path() + "/missing",
         "cannot lock the storage folder \"" + root.path() +
             "/missing\": No such file or directory"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        const std::string errors = root.path() + "/stderr.txt";
        const int port = support::free_port();
        const int second = support::spawn_server({row.folder, std::to_string(port)}, {"", errors});
        const std::string line = support::first_server_line(errors);
        const bool running = support::server_running(second);
        const bool accepts = support::listener_on(port, second) == support::Listener::process;
        support::kill_server(second);
        EXPECT_NE(line.find(row.said), std::string::npos) << line;
        EXPECT_NE(line.find("not listening"), std::string::npos) << line;
        EXPECT_TRUE(running);
        EXPECT_FALSE(accepts);
        EXPECT_EQ(support::read_file(in_flight), "being written");
    }
    EXPECT_EQ(frames::send(first->port(), 1, {}, {"p"}).code, 3);

    first.reset();
    const support::ServerProcess next(storage);
    EXPECT_FALSE(support::file_exists(in_flight));
}

}  // namespace
