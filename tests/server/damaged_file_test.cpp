// A project file that does not read to its end: a get answers with what was read, and a change
// is dropped with one line on standard error, leaving the file, byte for byte, and its backup as
// they were. Writing back only the part read would lose the rest of the file for good.
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/server/frames.h"
#include "tests/support/support.h"

namespace {

TEST(DamagedFile, ChangesAreDroppedAndTheFileStaysAsItIs) {
    support::TempDir root;
    const std::string storage = root.path() + "/storage";
    const std::string errors = root.path() + "/stderr.txt";
    std::filesystem::create_directory(storage);
    support::ServerProcess server(storage, {"", errors});

    const std::string head = "3.\n7.\nnote\n\n\n#1.CHBudget\n#2.PW1.Bridge\n";
    const std::string tail = "#3.FC0.Rain\n#4.CHLater\n";
    struct Case {
        const char* name;
        std::string file;
        std::string read;  // the project text a get answers with
    };
    const std::vector<Case> cases = {
        {"a zero byte between entries", head + std::string(1, '\0') + tail, head},
        {"a zero byte in the note", std::string("3.\n7.\nno\0te\n\n\n", 14) + tail,
         "3.\n7.\nno\n\n\n"},
        {"a junk line", head + "junk line\n" + tail, head},
        {"an unknown type letter, then more", head + "#9.Zq\n" + tail, head},
        {"an unknown type letter, then an entry", head + "#9.Z" + tail, head + tail},
    };
    size_t expected_lines = 0;
    for (size_t row = 0; row < cases.size(); ++row) {
        SCOPED_TRACE(cases[row].name);
        const std::string name = "damaged" + std::to_string(row);
        const std::string path = storage + "/" + name + ".sovel";
        support::write_file(path, "older version\n");
        support::write_file(path + ".bak", "oldest version\n");
        support::write_file(path, cases[row].file);
        const std::set<std::string> before = support::snapshot(storage);

        auto send = [&](int code, const std::vector<uint32_t>& numbers,
                        const std::vector<std::string>& strings) {
            return frames::send(server.port(), code, numbers, strings);
        };
        frames::Reply reply = send(1, {}, {name});
        EXPECT_EQ(reply.code, 3);
        EXPECT_EQ(reply.text, cases[row].read);
        EXPECT_EQ(send(1, {3}, {name}).code, 4);

        // Each of these would apply to the part read.
        send(2, {}, {name, "alice", "a new note"});
        send(5, {}, {name, "alice", "CHNew"});
        send(5, {4}, {name, "alice", "CHReplaced"});
        send(7, {1, 1}, {name, "alice"});
        send(6, {1}, {name, "alice", "Renamed"});
        expected_lines += 5;
        EXPECT_EQ(support::snapshot(storage), before);
        EXPECT_EQ(support::read_file(path), cases[row].file);
    }

    std::vector<std::string> lines = support::server_lines(support::read_file(errors));
    ASSERT_EQ(lines.size(), expected_lines);
    for (size_t line = 0; line < lines.size(); ++line) {
        EXPECT_NE(lines[line].find("project \"damaged" + std::to_string(line / 5) + "\""),
                  std::string::npos)
            << lines[line];
    }

    // A file that reads to its end still takes its changes.
    support::write_file(storage + "/whole.sovel", head + tail);
    frames::send(server.port(), 2, {}, {"whole", "alice", "a new note"});
    EXPECT_EQ(frames::split_project(support::read_file(storage + "/whole.sovel")).revision, 4u);
}

}  // namespace
