// Project names as file names: a name whose file, or whose file's backup, no file can have here
// (a file name holds at most 255 bytes), and names from the network on standard error.
#include <algorithm>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/server/frames.h"
#include "tests/server/server_fixture.h"
#include "tests/support/support.h"

namespace {

namespace fs = std::filesystem;

// How a name longer than the lines show it appears in them.
std::string shown_cut(char letter, size_t length) {
    return "\"" + std::string(80, letter) + "...\" (" + std::to_string(length) + " bytes)";
}

// Names from 246 bytes up: the backup "<name>.sovel.bak" is longer than 255 bytes, and from 250
// bytes up the file "<name>.sovel" is too. Such a name reads as a project without a file; every
// change to it is dropped with one line and leaves the folder as it was, so no file is ever made
// that later changes could not replace.
TEST(ProjectNames, NamesThatNoFileOrBackupCanHaveReadAsProjectsWithoutAFile) {
    LoggingServer server;
    const std::set<std::string> empty = support::snapshot(server.storage);
    size_t expected_lines = 0;
    for (size_t length : {246, 249, 250, 255, 1000, 100000}) {
        SCOPED_TRACE("name of " + std::to_string(length) + " bytes");
        const std::string name(length, 'n');

        frames::Reply reply = server.send(1, {}, {name});
        ASSERT_EQ(reply.code, 3);
        frames::ProjectText project = frames::split_project(reply.text);
        EXPECT_TRUE(project.ok);
        EXPECT_EQ(project.revision, 0u);
        EXPECT_EQ(project.rest, "\n\n\n");
        EXPECT_EQ(server.send(1, {0}, {name}).code, 4);

        // Two changes that apply, each dropped with a line; two that do not apply here.
        server.send_changes(name);
        expected_lines += 2;
        EXPECT_EQ(support::snapshot(server.storage), empty);
    }
    std::vector<std::string> lines = server.lines();
    ASSERT_EQ(lines.size(), expected_lines);
    for (const std::string& line : lines) {
        EXPECT_NE(line.find("could not store project \"nnnn"), std::string::npos) << line;
        EXPECT_LT(line.size(), 300u) << line;
    }
    EXPECT_NE(lines.back().find(shown_cut('n', 100000)), std::string::npos) << lines.back();
}

// A file of such a name put there by other means is read, and never replaced.
TEST(ProjectNames, AFileWhoseBackupNoFileCanHaveIsReadAndKeptAsItIs) {
    LoggingServer server;
    const std::string text = "4.\n5.\nkept\n\n\n#1.CHTopic\n";
    size_t expected_lines = 0;
    for (size_t length : {246, 249}) {
        SCOPED_TRACE("name of " + std::to_string(length) + " bytes");
        const std::string name(length, 'k');
        support::write_file(server.storage + "/" + name + ".sovel", text);
        const std::set<std::string> before = support::snapshot(server.storage);

        frames::Reply reply = server.send(1, {}, {name});
        EXPECT_EQ(reply.code, 3);
        EXPECT_EQ(reply.text, text);
        EXPECT_EQ(server.send(1, {4}, {name}).code, 4);
        server.send_changes(name);
        expected_lines += 4;
        EXPECT_EQ(support::snapshot(server.storage), before);
    }
    EXPECT_EQ(server.lines().size(), expected_lines);
}

// Every line that carries a name from the network shows it in quotes, cut to 80 bytes, with the
// bytes that could act on a terminal escaped: nothing a peer sends reaches the terminal as it is.
TEST(ProjectNames, NamesOnStandardErrorAreEscapedAndCut) {
    // The storage folder is gone, so every change ends in a line naming its project.
    LoggingServer server(false);
    struct Case {
        std::string name;
        std::string shown;
    };
    const std::vector<Case> cases = {
        {"plain name", "\"plain name\""},
        {"\x1b[2J\x1b]0;title\x07red", "\"\\x1b[2J\\x1b]0;title\\x07red\""},
        {"tab\tcr\rdel\x7f", "\"tab\\x09cr\\x0ddel\\x7f\""},
        // (A name with a backslash is refused before anything is read or said.)
        {"a \"quoted\" word", "\"a \\\"quoted\\\" word\""},
        {"\xe6\x97\xa5\xe6\x9c\xac caf\xc3\xa9", "\"\xe6\x97\xa5\xe6\x9c\xac caf\xc3\xa9\""},
        // A C1 control (CSI) in its UTF-8 form, a byte that is no UTF-8, an overlong form.
        {"\xc2\x9b"
         "31m \xff \xc0\xaf",
         "\"\\xc2\\x9b31m \\xff \\xc0\\xaf\""},
        {std::string(81, 'x'), shown_cut('x', 81)},
        {std::string(100000, 'y'), shown_cut('y', 100000)},
        // The cut never splits a character: 79 bytes and a character of three.
        {std::string(79, 'z') + "\xe6\x97\xa5" + "tail",
         "\"" + std::string(79, 'z') + "...\" (86 bytes)"},
        {std::string(80, 'w'), "\"" + std::string(80, 'w') + "\""},
    };
    for (const Case& row : cases)
        server.send(2, {}, {row.name, "alice", "note"});
    // Still serving.
    EXPECT_EQ(server.send(1, {}, {"after"}).code, 3);

    std::string text = support::read_file(server.errors);
    std::vector<std::string> lines = support::server_lines(text);
    ASSERT_EQ(lines.size(), cases.size()) << text;
    for (size_t row = 0; row < cases.size(); ++row) {
        SCOPED_TRACE(cases[row].shown);
        EXPECT_NE(lines[row].find("could not store project " + cases[row].shown + " in "),
                  std::string::npos)
            << lines[row];
    }
    EXPECT_TRUE(std::none_of(text.begin(), text.end(), [](char byte) {
        auto value = static_cast<unsigned char>(byte);
        return (value < 0x20 && value != '\n') || value == 0x7f;
    }));
}

}  // namespace
