// Project files: backups, names that must not reach outside the storage folder, an empty storage
// field, and storage failures.
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <unistd.h>

#include "tests/server/server_fixture.h"

namespace {

namespace fs = std::filesystem;

class StorageTest : public ServerTest {};

TEST_F(StorageTest, BackupHoldsThePreviousVersion) {
    send(2, {}, {"storage_backup", "alice", "A"});
    send(2, {}, {"storage_backup", "alice", "B"});
    std::string version_b = stored("storage_backup");
    send(2, {}, {"storage_backup", "alice", "C"});
    EXPECT_EQ(frames::split_project(stored("storage_backup")).rest, "C\n\n\n");
    EXPECT_EQ(support::read_file(project_path("storage_backup") + ".bak"), version_b);
    // A change that does not apply leaves both alone.
    std::string version_c = stored("storage_backup");
    send(6, {1}, {"storage_backup", "alice", "x"});
    EXPECT_EQ(stored("storage_backup"), version_c);
    EXPECT_EQ(support::read_file(project_path("storage_backup") + ".bak"), version_b);
}

TEST_F(StorageTest, NamesWithPathSeparatorsAreDropped) {
    const std::string project = "1.\n2.\nsecret\n\n\n#1.CHTopic\n";
    fs::create_directory(storage_ + "/sub");
    support::write_file(storage_ + "/sub/x.sovel", project);
    support::write_file(root_->path() + "/escape.sovel", project);
    std::set<std::string> before = support::snapshot(root_->path());

    for (std::string name :
         {"../escape", "..\\escape", "sub/x", "sub\\x", "./sub/x", "/x", "x\\"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(send(1, {}, {name}).answered);
        EXPECT_FALSE(send(1, {1}, {name}).answered);
        send(2, {}, {name, "alice", "overwritten"});
        send(5, {}, {name, "alice", "CHNew"});
        send(6, {1}, {name, "alice", "Renamed"});
        send(7, {1, 2}, {name, "alice"});
    }
    EXPECT_EQ(support::snapshot(root_->path()), before);
    // Names of any other bytes are used as they are.
    EXPECT_EQ(send(1, {}, {"..escape"}).code, 3);
}

TEST(StorageFolder, EmptyStorageFieldMeansTheWorkingDirectory) {
    support::TempDir root;
    std::string work = root.path() + "/work";
    fs::create_directory(work);
    support::ServerProcess server("", {work, ""});
    const std::string name = "sovel_test_empty_storage_" + std::to_string(server.port());
    support::exchange(server.port(), frames::request(2, {}, {name, "alice", "here"}));
    EXPECT_EQ(frames::split_project(support::read_file(work + "/" + name + ".sovel")).rest,
              "here\n\n\n");
    EXPECT_FALSE(support::file_exists("/" + name + ".sovel"));
    fs::remove("/" + name + ".sovel");
}

TEST(StorageFolder, StorageFailureIsOneLineOnStandardErrorAndTheServerGoesOn) {
    support::TempDir root;
    std::string errors = root.path() + "/stderr.txt";
    // The storage folder goes away once the server listens on it.
    fs::create_directory(root.path() + "/missing");
    support::ServerProcess server(root.path() + "/missing", {"", errors});
    fs::remove_all(root.path() + "/missing");

    support::exchange(server.port(), frames::request(2, {}, {"lost", "alice", "note"}));
    support::exchange(server.port(), frames::request(5, {}, {"lost", "alice", "CHTopic"}));
    // Still serving: the project reads as empty.
    frames::Reply reply = frames::send(server.port(), 1, {}, {"lost"});
    EXPECT_EQ(reply.code, 3);
    EXPECT_EQ(frames::split_project(reply.text).revision, 0u);

    std::string text = support::read_file(errors);
    std::vector<std::string> lines = support::server_lines(text);
    ASSERT_EQ(lines.size(), 2u) << text;
    EXPECT_NE(lines[0].find("\"lost\""), std::string::npos) << lines[0];
    EXPECT_FALSE(support::file_exists(root.path() + "/missing"));
}

// A project file that is there but cannot be read must never pass for an empty project: a change
// stored on one would replace the user's file with an almost empty project.
TEST(StorageFolder, ProjectFileThatCannotBeReadDropsEveryRequest) {
    support::TempDir root;
    const std::string storage = root.path() + "/storage";
    fs::create_directory(storage);
    const std::string errors = root.path() + "/stderr.txt";
    support::ServerProcess server(storage, {"", errors});
    const std::string project = "1.\n2.\nkeep\n\n\n#1.CHTopic\n";

    struct Case {
        const char* name;
        std::function<void(const std::string& path)> arrange;  // puts the unreadable file there
    };
    std::vector<Case> cases = {
        {"a folder",
         [&](const std::string& path) {
             fs::create_directory(path);
             support::write_file(path + "/inside", project);
         }},
        // The server reading its own memory from address 0 meets an I/O error.
        {"an I/O error",
         [](const std::string& path) { fs::create_symlink("/proc/self/mem", path); }},
    };
    // The superuser reads any file whatever its permissions.
    if (::geteuid() != 0) {
        cases.push_back({"no permission", [&](const std::string& path) {
                             support::write_file(path, project);
                             fs::permissions(path, fs::perms::none);
                         }});
    }

    size_t requests = 0;
    for (size_t row = 0; row < cases.size(); ++row) {
        SCOPED_TRACE(cases[row].name);
        const std::string name = "unreadable" + std::to_string(row);
        cases[row].arrange(storage + "/" + name + ".sovel");
        const std::set<std::string> before = support::snapshot(storage);

        auto send = [&](int code, const std::vector<uint32_t>& numbers,
                        const std::vector<std::string>& strings) {
            ++requests;
            return frames::send(server.port(), code, numbers, strings);
        };
        EXPECT_FALSE(send(1, {}, {name}).answered);
        EXPECT_FALSE(send(1, {0}, {name}).answered);
        send(2, {}, {name, "alice", "overwritten"});
        send(5, {}, {name, "alice", "CHNew"});
        send(6, {1}, {name, "alice", "Renamed"});
        send(7, {1, 0}, {name, "alice"});
        EXPECT_EQ(support::snapshot(storage), before);
        EXPECT_FALSE(support::file_exists(storage + "/" + name + ".sovel.bak"));
    }

    // Still serving, a project without a file still reads as empty, and each dropped request left
    // one line naming its project.
    EXPECT_EQ(frames::send(server.port(), 1, {}, {"readable"}).code, 3);
    std::string text = support::read_file(errors);
    std::vector<std::string> lines = support::server_lines(text);
    ASSERT_EQ(lines.size(), requests) << text;
    for (const std::string& line : lines)
        EXPECT_NE(line.find("\"unreadable"), std::string::npos) << line;
}

}  // namespace
