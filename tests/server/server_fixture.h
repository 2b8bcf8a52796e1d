#pragma once
// A sovel_server shared by the tests of one suite, on a fresh storage folder. Each test works on
// projects of its own names, so the tests do not see one another's files.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/server/frames.h"
#include "tests/support/support.h"

class ServerTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        root_ = std::make_unique<support::TempDir>();
        storage_ = root_->path() + "/storage";
        std::filesystem::create_directory(storage_);
        server_ = std::make_unique<support::ServerProcess>(storage_);
    }
    static void TearDownTestSuite() {
        server_.reset();
        root_.reset();
    }

    static frames::Reply send(int code, const std::vector<uint32_t>& numbers,
                              const std::vector<std::string>& strings) {
        return frames::send(server_->port(), code, numbers, strings);
    }
    static frames::Bytes send_raw(const frames::Bytes& bytes) {
        return support::exchange(server_->port(), bytes);
    }

    static std::string project_path(const std::string& name) {
        return storage_ + "/" + name + ".sovel";
    }
    static std::string stored(const std::string& name) {
        return support::read_file(project_path(name));
    }
    static void store(const std::string& name, const std::string& text) {
        support::write_file(project_path(name), text);
    }

    inline static std::unique_ptr<support::TempDir> root_;  // holds the storage folder
    inline static std::string storage_;
    inline static std::unique_ptr<support::ServerProcess> server_;
};

// A server on a fresh storage folder, or on one that is removed once the server listens, whose
// standard error goes to a file.
struct LoggingServer {
    explicit LoggingServer(bool storage_exists = true)
        : storage(root.path() + "/storage"), errors(root.path() + "/stderr.txt") {
        std::filesystem::create_directory(storage);
        server =
            std::make_unique<support::ServerProcess>(storage, support::ServerOptions{"", errors});
        if (!storage_exists)
            std::filesystem::remove_all(storage);
    }

    frames::Reply send(int code, const std::vector<uint32_t>& numbers,
                       const std::vector<std::string>& strings) const {
        return frames::send(server->port(), code, numbers, strings);
    }
    // A note, a new topic, and a rename and a temperature change of topic 1, to project `name`.
    void send_changes(const std::string& name) const {
        send(2, {}, {name, "alice", "note"});
        send(5, {}, {name, "alice", "CHNew"});
        send(6, {1}, {name, "alice", "Renamed"});
        send(7, {1, 0}, {name, "alice"});
    }
    std::string path(const std::string& name) const { return storage + "/" + name + ".sovel"; }
    std::vector<std::string> lines() const {
        return support::server_lines(support::read_file(errors));
    }

    support::TempDir root;
    std::string storage;
    std::string errors;
    std::unique_ptr<support::ServerProcess> server;
};
