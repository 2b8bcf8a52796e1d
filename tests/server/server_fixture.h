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
