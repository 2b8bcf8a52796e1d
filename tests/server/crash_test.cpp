// A server killed at any moment of a change leaves every project file whole: either the version
// before the change or the one after it, never a missing or cut file.
#include <atomic>
#include <chrono>
#include <random>
#include <string>
#include <thread>

#include "tests/server/frames.h"
#include "tests/support/support.h"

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
}

}  // namespace
