// Locks that other processes hold on a server's files: a process that may only read a project, its
// backup or the storage folder holds no change up and keeps no server from starting; one that may
// write a project and holds its lock costs the server one short wait, not one per change.
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "tests/server/frames.h"
#include "tests/server/peer.h"
#include "tests/server/server_fixture.h"
#include "tests/support/support.h"

#include <gtest/gtest.h>

namespace {

using Clock = std::chrono::steady_clock;
using support::HeldLock;

constexpr char project[] = "p";
const std::string first_version = "1.\n5.\none\n\n\n";

std::vector<std::string> store_failures(const LoggingServer& server) {
    std::vector<std::string> failures;
    for (const std::string& line : server.lines()) {
        if (line.find("could not store project") != std::string::npos)
            failures.push_back(line);
    }
    return failures;
}

// A reader of a project and its backup holds every lock it can take on them: each change is
// stored as usual, with the version before as the backup, and no line.
TEST(ForeignLocks, AReadersLocksOnAProjectHoldNoChangeUp) {
    const LoggingServer server;
    const std::string file = server.path(project);
    support::write_file(file, first_version);
    support::write_file(file + ".bak", "0.\n5.\nzero\n\n\n");
    support::LockHolder reader({file, file + ".bak"}, {HeldLock::flock_exclusive,
                                                       HeldLock::ofd_read, HeldLock::record_read});
    ASSERT_TRUE(reader.holding());

    std::string before = first_version;
    for (int change = 2; change <= 4; ++change) {
        const std::string note = "note " + std::to_string(change);
        const auto sent = Clock::now();
        server.send(2, {}, {project, "alice", note});
        // The build before waited 10 seconds for the reader's lock.
        EXPECT_LT(Clock::now() - sent, std::chrono::seconds(5));
        const std::string stored = support::read_file(file);
        EXPECT_EQ(stored, std::to_string(change) + ".\n5.\n" + note + "\n\n\n");
        EXPECT_EQ(support::read_file(file + ".bak"), before);
        before = stored;
    }
    EXPECT_EQ(server.lines(), std::vector<std::string>{});
}

// A process that may write a project holds a lock on it while ten changes of it are queued,
// followed by a get of another project. The get is answered within 5 seconds; each change is
// stored, or refused with a line of its own, and the project still reads whole. Once the lock is
// gone, a change is stored again.
TEST(ForeignLocks, AWritersLockCostsOneShortWaitNotOnePerChange) {
    struct Case {
        const char* name;
        HeldLock lock;
        bool keeps_changes_out;  // only a write lock keeps out the server's own locks
    };
    const Case cases[] = {
        {"flock", HeldLock::flock_exclusive, false},
        {"an open file description's write lock", HeldLock::ofd_write, true},
        {"a classic write lock", HeldLock::record_write, true},
    };
    constexpr int changes = 10;
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        const LoggingServer server;
        const std::string file = server.path(project);
        support::write_file(file, first_version);
        support::write_file(server.path("other"), "3.\n4.\nother\n\n\n");
        support::LockHolder writer({file}, {row.lock});
        ASSERT_TRUE(writer.holding());

        std::vector<std::unique_ptr<Peer>> queued;
        for (int change = 0; change < changes; ++change) {
            queued.push_back(std::make_unique<Peer>(server.server->port()));
            ASSERT_TRUE(queued.back()->connected());
            ASSERT_TRUE(queued.back()->send(
                frames::request(2, {}, {project, "alice", "note " + std::to_string(change)})));
        }
        const auto asked = Clock::now();
        const frames::Reply other = server.send(1, {}, {"other"});
        const auto answered_after = Clock::now() - asked;
        EXPECT_TRUE(other.answered);
        EXPECT_EQ(other.text, "3.\n4.\nother\n\n\n");
        EXPECT_LT(answered_after, std::chrono::seconds(5));
        // Each one served: its connection ended by the server.
        for (const auto& peer : queued) {
            peer->receive_until_ended(std::chrono::seconds(30));
            EXPECT_TRUE(peer->ended_by_server());
        }

        const std::vector<std::string> failures = store_failures(server);
        const frames::ProjectText stored = frames::split_project(support::read_file(file));
        ASSERT_TRUE(stored.ok);
        // Every change is either in the revision or in a line of its own.
        EXPECT_EQ(stored.revision - 1 + failures.size(), static_cast<size_t>(changes));
        if (row.keeps_changes_out) {
            EXPECT_EQ(failures.size(), static_cast<size_t>(changes));
        } else {
            EXPECT_EQ(failures, std::vector<std::string>{});
            EXPECT_EQ(stored.rest, "note " + std::to_string(changes - 1) + "\n\n\n");
        }
        const frames::Reply whole = server.send(1, {}, {project});
        EXPECT_EQ(whole.text, support::read_file(file));

        writer.release();
        const std::string before = support::read_file(file);
        server.send(2, {}, {project, "alice", "after"});
        EXPECT_EQ(frames::split_project(support::read_file(file)).rest, "after\n\n\n");
        EXPECT_EQ(support::read_file(file + ".bak"), before);
    }
}

// A reader of the storage folder holds every lock it can take on the folder: a server starts on
// it and listens all the same. The folder's lock is a file there that only the server's own user
// may open, also when it was there before with wider permissions.
TEST(ForeignLocks, AReaderOfTheStorageFolderKeepsNoServerFromStarting) {
    for (const bool lock_file_before : {false, true}) {
        SCOPED_TRACE(lock_file_before ? "a lock file there before, readable by all"
                                      : "no lock file before");
        const support::TempDir storage;
        const std::string lock_file = storage.path() + "/" + support::server_lock_file;
        if (lock_file_before) {
            support::write_file(lock_file, "");
            ASSERT_EQ(::chmod(lock_file.c_str(), 0644), 0);
        }
        support::LockHolder reader({storage.path()}, {HeldLock::flock_exclusive, HeldLock::ofd_read,
                                                      HeldLock::record_read});
        ASSERT_TRUE(reader.holding());
        const auto started = Clock::now();
        const support::ServerProcess server(storage.path());
        EXPECT_LT(Clock::now() - started, std::chrono::seconds(9));
        EXPECT_EQ(frames::send(server.port(), 1, {}, {"p"}).code, 3);

        struct stat status {};
        ASSERT_EQ(::lstat(lock_file.c_str(), &status), 0);
        EXPECT_TRUE(S_ISREG(status.st_mode));
        EXPECT_EQ(status.st_mode & 07777, 0600u);
        EXPECT_EQ(status.st_uid, ::geteuid());
    }
}

}  // namespace
