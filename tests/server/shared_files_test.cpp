// Servers that reach one project file through symbolic links, or one server's link into another's
// storage folder: a change that one server has under way keeps all it has made while another
// server starts and tidies up, and a server starts while another one tidies in its folder.
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <signal.h>

#include "tests/server/frames.h"
#include "tests/support/support.h"

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

const std::string old_backup = "0.\n7.\nzero\n\n\n";
const std::string old_file = "1.\n7.\none\n\n\n";

// Kills a spawned server when the test ends, held or not.
struct SpawnedServer {
    int pid;
    ~SpawnedServer() { support::kill_server(pid); }
};

// A server held in the middle of a change of project "p", reached through its storage folder's
// link: while it is held, another server starts on its own storage folder, which holds a link to
// the same file or the file itself. The other server touches nothing of the change, and once
// continued the held server stores it as if alone.
TEST(SharedFilesTest, AChangeHeldAtAnyStepKeepsAllItMadeWhileAnotherServerStarts) {
    enum class Layout {
        shared,        // both storage folders link to a file in a third folder
        into_storage,  // the held server's link names a file in the other's storage folder
    };
    enum class Before { no_file, file, file_and_backup, backup_link };
    struct Case {
        const char* name;
        Before before;
        const char* call;  // the held server stops just before this call of its change
        long number;
    };
    const Case cases[] = {
        {"held at its backup step", Before::file_and_backup, "renameat2", 1},
        {"held before its last rename", Before::file_and_backup, "rename", 1},
        {"held before it removes the old backup", Before::file_and_backup, "unlink", 1},
        {"no backup before, held before its last rename", Before::file, "rename", 2},
        {"the backup a link, held before its last rename", Before::backup_link, "rename", 1},
        {"a first change, held before the rename that makes the file", Before::no_file, "rename",
         1},
    };
    for (Layout layout : {Layout::shared, Layout::into_storage}) {
        for (const Case& row : cases) {
            SCOPED_TRACE(std::string(layout == Layout::shared ? "a shared file, "
                                                              : "into the other's storage, ") +
                         row.name);
            support::TempDir root;
            support::TempDir logs;
            const std::string one = root.path() + "/one";
            const std::string two = root.path() + "/two";
            const std::string shared = root.path() + "/shared";
            for (const std::string& folder : {one, two, shared})
                fs::create_directory(folder);
            const std::string file = (layout == Layout::shared ? shared : two) + "/p.sovel";
            fs::create_symlink(layout == Layout::shared ? "../shared/p.sovel" : "../two/p.sovel",
                               one + "/p.sovel");
            if (layout == Layout::shared)
                fs::create_symlink("../shared/p.sovel", two + "/p.sovel");
            if (row.before != Before::no_file)
                support::write_file(file, old_file);
            if (row.before == Before::file_and_backup)
                support::write_file(file + ".bak", old_backup);
            const std::string elsewhere = fs::path(file).parent_path().string() + "/elsewhere";
            if (row.before == Before::backup_link) {
                support::write_file(elsewhere, old_backup);
                fs::create_symlink("elsewhere", file + ".bak");
            }

            support::ServerOptions held_options;
            held_options.environment =
                support::shim_environment(SOVEL_KILL_SHIM, row.call, row.number, "p.sovel", true);
            held_options.stderr_path = logs.path() + "/held.log";
            support::ServerProcess held(one, held_options);
            std::thread change([&] {
                support::exchange(held.port(), frames::request(2, {}, {"p", "alice", "two"}));
            });
            const bool stopped = support::await_stopped(held.pid());
            if (!stopped) {
                ADD_FAILURE() << "the server was not held at that step";
                held.stop();
                change.join();
                continue;
            }
            const std::set<std::string> before = support::snapshot(root.path());

            support::ServerOptions other_options;
            other_options.stderr_path = logs.path() + "/other.log";
            support::ServerProcess other(two, other_options);
            EXPECT_EQ(support::snapshot(root.path()), before);

            ::kill(held.pid(), SIGCONT);
            change.join();
            EXPECT_TRUE(frames::send(held.port(), 1, {}, {"p"}).answered);
            const frames::ProjectText stored = frames::split_project(support::read_file(file));
            EXPECT_EQ(stored.revision, row.before == Before::no_file ? 1u : 2u);
            EXPECT_EQ(stored.rest, "two\n\n\n");
            if (row.before == Before::no_file) {
                EXPECT_FALSE(support::file_exists(file + ".bak"));
            } else {
                EXPECT_EQ(support::read_file(file + ".bak"), old_file);
                EXPECT_FALSE(fs::is_symlink(file + ".bak"));
            }
            if (row.before == Before::backup_link) {
                EXPECT_EQ(support::read_file(elsewhere), old_backup);
            }
            EXPECT_EQ(support::temporary_files_below(root.path()), std::set<std::string>{});
            EXPECT_EQ(support::server_lines(support::read_file(logs.path() + "/held.log")),
                      std::vector<std::string>{});
        }
    }
}

// A server whose start-up tidies beside its link into another server's storage folder, held
// there, keeps nothing from that server: started meanwhile, it listens on its folder; and the
// held one listens too once it goes on.
TEST(SharedFilesTest, AServerStartsWhileAnotherTidiesInItsFolder) {
    support::TempDir root;
    const std::string one = root.path() + "/one";
    const std::string two = root.path() + "/two";
    fs::create_directory(one);
    fs::create_directory(two);
    fs::create_symlink("../two/p.sovel", one + "/p.sovel");
    support::write_file(two + "/p.sovel", old_file);
    const std::string leftover = two + "/.p.sovel.999999999-1.wstmp";
    support::write_file(leftover, "left by a killed change");

    support::ServerOptions options;
    options.environment =
        support::shim_environment(SOVEL_KILL_SHIM, "unlinkat", 1, ".p.sovel.", true);
    const int port = support::free_port();
    const SpawnedServer tidying{support::spawn_server({one, std::to_string(port)}, options)};
    ASSERT_TRUE(support::await_stopped(tidying.pid)) << "the server was not held in its tidy";

    support::ServerProcess other(two);
    EXPECT_EQ(support::read_file(two + "/p.sovel"), old_file);

    ::kill(tidying.pid, SIGCONT);
    EXPECT_TRUE(support::await_listening(port, tidying.pid));
    EXPECT_FALSE(support::file_exists(leftover));
    EXPECT_EQ(support::read_file(two + "/p.sovel"), old_file);
}

// A server started on a folder while another server's start-up tidies there waits for it: it
// listens once the other gives up listening (its port is taken), and is refused as soon as the
// other listens.
TEST(SharedFilesTest, AServerStartingBesideAnotherStartOnItsFolderWaitsForIt) {
    for (bool first_listens : {false, true}) {
        SCOPED_TRACE(first_listens ? "the first listens" : "the first cannot listen");
        support::TempDir root;
        support::TempDir logs;
        support::write_file(root.path() + "/p.sovel", old_file);
        const std::string leftover = root.path() + "/.p.sovel.999999999-1.wstmp";
        support::write_file(leftover, "left by a killed change");

        const support::TakenPort taken;
        const int first_port = first_listens ? support::free_port() : taken.port();
        support::ServerOptions held_options;
        held_options.environment =
            support::shim_environment(SOVEL_KILL_SHIM, "unlinkat", 1, ".p.sovel.", true);
        held_options.stderr_path = logs.path() + "/first.log";
        const SpawnedServer first{
            support::spawn_server({root.path(), std::to_string(first_port)}, held_options)};
        ASSERT_TRUE(support::await_stopped(first.pid)) << "the first was not held in its tidy";

        const int second_port = support::free_port();
        const std::string second_log = logs.path() + "/second.log";
        const SpawnedServer second{
            support::spawn_server({root.path(), std::to_string(second_port)}, {"", second_log})};
        // It waits: no word yet, and not listening.
        EXPECT_EQ(support::first_server_line(second_log, std::chrono::milliseconds(300)), "");
        EXPECT_EQ(support::listener_on(second_port, second.pid), support::Listener::nobody);

        ::kill(first.pid, SIGCONT);
        if (first_listens) {
            EXPECT_TRUE(support::await_listening(first_port, first.pid));
            const std::string line = support::first_server_line(second_log);
            EXPECT_NE(line.find("is in use by another server"), std::string::npos) << line;
            EXPECT_NE(support::listener_on(second_port, second.pid), support::Listener::process);
        } else {
            EXPECT_TRUE(support::await_listening(second_port, second.pid));
            const std::string line = support::first_server_line(logs.path() + "/first.log");
            EXPECT_NE(line.find("cannot listen"), std::string::npos) << line;
        }
        EXPECT_FALSE(support::file_exists(leftover));
        EXPECT_EQ(support::read_file(root.path() + "/p.sovel"), old_file);
    }
}

}  // namespace
