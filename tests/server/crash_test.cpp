// A server killed at any moment of a change leaves every project file whole: either the version
// before the change or the one after it, never a missing or cut file; the next server to start on
// the folder removes the temporary files that the killed one left.
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/server/frames.h"
#include "tests/support/support.h"
#include "toolkit/core/temporary_names.h"

#include <gtest/gtest.h>

namespace {

// Large enough that writing it takes a while, so the kills land inside writes too.
constexpr size_t note_size = 256 * 1024;

std::string note_of(char letter) {
    return std::string(note_size, letter);
}

// The project text holds one of the notes that were sent, whole, and the expected hash.
void expect_whole(const std::string& text, uint32_t hash) {
    frames::ProjectText project = frames::split_project(text);
    ASSERT_TRUE(project.ok) << "not a project text: " << text.substr(0, 40);
    EXPECT_EQ(project.hash, hash);
    ASSERT_EQ(project.rest.size(), note_size + 3);
    EXPECT_EQ(project.rest, note_of(project.rest[0]) + "\n\n\n");
}

TEST(CrashTest, KilledServerNeverLeavesAProjectFileMissingOrCut) {
    support::TempDir storage;
    const std::string path = storage.path() + "/crash.sovel";
    support::write_file(path, "1.\n99.\n" + note_of('a') + "\n\n\n");

    std::mt19937 random(12345);
    uint32_t last_revision = 1;
    for (int round = 0; round < 25; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        support::ServerProcess server(storage.path());
        std::atomic<bool> running{true};
        std::thread writer([&] {
            for (int i = 0; running; ++i) {
                char letter = static_cast<char>('b' + (round * 7 + i) % 24);
                support::exchange(server.port(),
                                  frames::request(2, {}, {"crash", "alice", note_of(letter)}));
            }
        });
        if (round == 0) {
            // However slow the machine, the first round stores a change before its kill, so that
            // the rounds are known to kill a server that is storing changes.
            auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            while (frames::split_project(support::read_file(path)).revision <= last_revision &&
                   std::chrono::steady_clock::now() < deadline) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        }
        std::this_thread::sleep_for(
            std::chrono::milliseconds(std::uniform_int_distribution<int>(5, 120)(random)));
        server.stop();
        running = false;
        writer.join();

        std::string text = support::read_file(path);
        expect_whole(text, 99);
        uint32_t revision = frames::split_project(text).revision;
        EXPECT_GE(revision, last_revision);
        last_revision = revision;
        if (support::file_exists(path + ".bak"))
            expect_whole(support::read_file(path + ".bak"), 99);
    }
    // The rounds did store changes.
    EXPECT_GT(last_revision, 1u);

    // A server starting on the folder removes the temporary files that the killed ones left.
    support::ServerProcess server(storage.path());
    EXPECT_EQ(support::temporary_files_below(storage.path()), std::set<std::string>{});
    expect_whole(support::read_file(path), 99);
}

// A server starting on a storage folder removes the temporary files that a killed server left
// there of projects and their backups, and nothing else: not projects, not backups, not another
// file's ".bak" or temporary files, nor anything else that lies there. A temporary file that no
// change holds is a leftover whatever process id it carries (one of a process that runs, in
// another process namespace say).
TEST(CrashTest, TemporaryFilesOfAKilledServerAreRemovedAtTheNextStart) {
    support::TempDir storage;
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0)
        ::_exit(0);
    ASSERT_TRUE(support::reap(child));
    const std::string dead = std::to_string(child);
    const std::string running = std::to_string(::getpid());

    struct Entry {
        std::string name;
        bool removed;
    };
    const std::string long_project = std::string(150, 'l') + ".sovel";
    const std::vector<Entry> files = {
        {".p.sovel." + dead + "-1.wstmp", true},
        {".p.sovel.bak." + dead + "-2.wstmp", true},
        {"..sovel." + dead + "-4.wstmp", true},
        {".p.sovel." + running + "-1.wstmp", true},
        // A project that is not there (any more): its first change was killed, say.
        {".q.sovel." + dead + "-1.wstmp", true},
        {"." + wsi::temporary_stem(long_project) + "." + dead + "-1.wstmp", true},
        {"." + wsi::temporary_stem(long_project + ".bak") + "." + dead + "-2.wstmp", true},
        // Not a project's.
        {"." + std::string(100, 'l') + "." + dead + "-3.wstmp", false},
        {".notes.txt." + dead + "-1.wstmp", false},
        {".notes.txt.bak." + dead + "-2.wstmp", false},
        {".q.sovelx." + dead + "-1.wstmp", false},
        {"." + wsi::temporary_stem(std::string(150, 'l') + ".txt") + "." + dead + "-1.wstmp",
         false},
        {"p.sovel", false},
        {"p.sovel.bak", false},
        {"notes.txt", false},
        {".p.sovel." + dead + "-1.tmp", false},
        {"p.sovel." + dead + "-1.wstmp", false},
        {".p.sovel." + dead + ".wstmp", false},
        {".p.sovel." + dead + "-.wstmp", false},
        {".p.sovel.x" + dead + "-1.wstmp", false},
        {"." + dead + "-1.wstmp", false},
        {".p.sovel.0-1.wstmp", false},
    };
    for (const Entry& file : files)
        support::write_file(storage.path() + "/" + file.name, "content of " + file.name);
    // Another file's backup, a second link to it, is none of the server's.
    const std::string notes = storage.path() + "/notes.txt";
    ASSERT_EQ(::link(notes.c_str(), (notes + ".bak").c_str()), 0);
    // A folder and a link named as temporary files are not files of that kind; a link named as a
    // temporary file of a backup is a backup that was a link, displaced by a change that ended.
    const std::string folder = storage.path() + "/.d.sovel." + dead + "-5.wstmp";
    std::filesystem::create_directory(folder);
    support::write_file(folder + "/inside", "inside");
    const std::string link = storage.path() + "/.s.sovel." + dead + "-6.wstmp";
    std::filesystem::create_symlink("p.sovel", link);
    const std::string backup_link = storage.path() + "/.p.sovel.bak." + dead + "-7.wstmp";
    std::filesystem::create_symlink("notes.txt", backup_link);

    support::ServerProcess server(storage.path());
    for (const Entry& file : files) {
        SCOPED_TRACE(file.name);
        const std::string path = storage.path() + "/" + file.name;
        EXPECT_EQ(support::file_exists(path), !file.removed);
        if (!file.removed) {
            EXPECT_EQ(support::read_file(path), "content of " + file.name);
        }
    }
    EXPECT_EQ(support::read_file(folder + "/inside"), "inside");
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_FALSE(std::filesystem::is_symlink(backup_link));
    EXPECT_EQ(support::read_file(notes + ".bak"), "content of notes.txt");
    EXPECT_EQ(std::filesystem::hard_link_count(notes), 2u);
}

// True once the process `pid` (not reaped) has ended by SIGKILL; false when it runs on for
// `limit` or ended otherwise.
bool killed_within(int pid, std::chrono::seconds limit) {
    int signal = 0;
    return support::await_end_or_stop(pid, limit, signal) == CLD_KILLED && signal == SIGKILL;
}

// A server killed at any one step of a change, and started again on its folder, leaves the
// project and its backup as a pair that existed: the old file with the old backup (none when
// there was none), or the new file with the old file as backup; and no temporary file, beside a
// project in the storage folder or beside the file that a project's link there names. The kill
// comes from a library preloaded into the server, just before the chosen call of the change.
TEST(CrashTest, KillAtEachStepOfAChangeLeavesAPairThatExisted) {
    struct Step {
        const char* call;          // the call that the server is killed at, before it is made
        long number;               // which one of those calls that name the project's file
        bool had_backup;           // the project has a backup before the change
        bool no_exchange;          // the file system cannot swap two names
        bool stored;               // the change is stored by then
        bool backup_link = false;  // the backup before is a symbolic link to another file
    };
    const Step steps[] = {
        // The new text gets its name (linkat), the file a second link (link), which swaps names
        // with the backup (renameat2); the new text takes the file's name (rename), and the old
        // backup goes (unlink).
        {"linkat", 1, true, false, false},
        {"link", 1, true, false, false},
        {"renameat2", 1, true, false, false},
        {"rename", 1, true, false, false},
        {"unlink", 1, true, false, true},
        // Without swapping: the old backup gets a second link too (link 2) before the file's
        // link takes the backup's name (rename 1).
        {"link", 1, true, true, false},
        {"link", 2, true, true, false},
        {"rename", 1, true, true, false},
        {"rename", 2, true, true, false},
        {"unlink", 1, true, true, true},
        // No backup yet: the file's link takes the backup's name (rename 1), then the new text the
        // file's (rename 2).
        {"linkat", 1, false, false, false},
        {"link", 1, false, false, false},
        {"rename", 1, false, false, false},
        {"rename", 2, false, false, false},
        // A backup that is a symbolic link is displaced as a link, and is that link again.
        {"rename", 1, true, false, false, true},
        {"link", 2, true, true, false, true},
        {"rename", 2, true, true, false, true},
        {"unlink", 1, true, false, true, true},
    };
    const std::string old_backup = "0.\n7.\nzero\n\n\n";
    const std::string old_file = "1.\n7.\none\n\n\n";
    for (bool linked : {false, true}) {
        for (const Step& step : steps) {
            SCOPED_TRACE(std::string(linked ? "linked" : "plain") + ", before " + step.call + " " +
                         std::to_string(step.number) +
                         (step.had_backup ? ", a backup before" : ", no backup before") +
                         (step.no_exchange ? ", no swapping" : "") +
                         (step.backup_link ? ", the backup a link" : ""));
            support::TempDir root;
            const std::string storage = root.path() + "/storage";
            const std::string foreign = root.path() + "/foreign";
            std::filesystem::create_directory(storage);
            std::filesystem::create_directory(foreign);
            const std::string project = linked ? "linked" : "killed";
            const std::string file = linked ? foreign + "/target.sovel" : storage + "/killed.sovel";
            if (linked)
                std::filesystem::create_symlink("../foreign/target.sovel",
                                                storage + "/linked.sovel");
            support::write_file(file, old_file);
            const std::string elsewhere =
                std::filesystem::path(file).parent_path().string() + "/elsewhere.txt";
            if (step.backup_link) {
                support::write_file(elsewhere, old_backup);
                std::filesystem::create_symlink("elsewhere.txt", file + ".bak");
            } else if (step.had_backup) {
                support::write_file(file + ".bak", old_backup);
            }
            // A temporary file of another file in the foreign folder is none of the server's.
            const std::string other = foreign + "/.other.sovel.1-1.wstmp";
            support::write_file(other, "other");

            support::ServerOptions options;
            options.environment =
                support::shim_environment(SOVEL_KILL_SHIM, step.call, step.number,
                                          std::filesystem::path(file).filename().string(), false);
            if (step.no_exchange)
                options.environment.push_back("SOVEL_NO_EXCHANGE=1");
            {
                support::ServerProcess server(storage, options);
                support::exchange(server.port(), frames::request(2, {}, {project, "alice", "two"}));
                // A server that lives on answers a get at once.
                if (frames::send(server.port(), 1, {}, {project}).answered ||
                    !killed_within(server.pid(), std::chrono::seconds(20))) {
                    ADD_FAILURE() << "the server was not killed at that step";
                    continue;
                }
            }

            support::ServerProcess restarted(storage);
            const std::string text = support::read_file(file);
            if (step.stored) {
                const frames::ProjectText stored = frames::split_project(text);
                EXPECT_EQ(stored.revision, 2u) << text;
                EXPECT_EQ(stored.rest, "two\n\n\n");
                EXPECT_EQ(support::read_file(file + ".bak"), old_file);
            } else {
                EXPECT_EQ(text, old_file);
                if (step.had_backup)
                    EXPECT_EQ(support::read_file(file + ".bak"), old_backup);
                else
                    EXPECT_FALSE(support::file_exists(file + ".bak"));
                if (step.backup_link) {
                    EXPECT_TRUE(std::filesystem::is_symlink(file + ".bak"));
                }
            }
            if (step.backup_link) {
                EXPECT_EQ(support::read_file(elsewhere), old_backup);
            }
            EXPECT_EQ(support::temporary_files_below(root.path()), std::set<std::string>{other});
            EXPECT_EQ(support::read_file(other), "other");
        }
    }
}

}  // namespace
