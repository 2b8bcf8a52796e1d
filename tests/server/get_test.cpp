// Gets: answered with "unchanged" only when the number equals the stored revision, else with the
// project text; never creating a file; every reply whole 1024-byte blocks.
#include <string>

#include "tests/server/server_fixture.h"

namespace {

const std::string stored_project =
    "7.\n20934.\nSpring planning\nsecond line\n\n\n"
    "#1.CHBudget\n#2.PW1.Build a bridge\n#3.FC0.Rain\n#4.UH1.2.3.:Bridge and weather\n"
    "#5.SWPossibility\nPossible\n2.0.3.1.4.\n#6.XC2.3.4.\n";

class GetTest : public ServerTest {};

TEST_F(GetTest, UnchangedIsOneBlockHoldingCodeFour) {
    store("get_unchanged", stored_project);
    frames::Bytes reply = send_raw(frames::request(1, {7}, {"get_unchanged"}));
    frames::Bytes expected = {'(', '4', ')', 0};
    expected.resize(1024, 0);
    EXPECT_EQ(reply, expected);
}

TEST_F(GetTest, OtherRevisionOrNoneGetsTheProjectText) {
    store("get_changed", stored_project);
    struct Case {
        std::vector<uint32_t> numbers;
    };
    for (const Case& row : std::vector<Case>{{{}}, {{6}}, {{8}}, {{0}}, {{4294967295u}}}) {
        SCOPED_TRACE(row.numbers.empty() ? "no number" : std::to_string(row.numbers[0]));
        frames::Reply reply = send(1, row.numbers, {"get_changed"});
        EXPECT_TRUE(reply.well_formed);
        EXPECT_EQ(reply.code, 3);
        EXPECT_EQ(reply.text, stored_project);
    }
    EXPECT_EQ(stored("get_changed"), stored_project);
    EXPECT_FALSE(support::file_exists(project_path("get_changed") + ".bak"));
}

TEST_F(GetTest, ReplyIsTheProjectAsReadNotTheFileBytes) {
    // A topic with an unknown letter is skipped; the reply is the project written again.
    store("get_reencoded", "3.\n9.\nnote\n\n\n#1.Z#2.CWKept\n#3.QQ\n");
    frames::Reply reply = send(1, {}, {"get_reencoded"});
    EXPECT_EQ(reply.code, 3);
    EXPECT_EQ(reply.text, "3.\n9.\nnote\n\n\n#2.CWKept\n");
}

TEST_F(GetTest, ProjectWithoutFile) {
    frames::Reply unchanged = send(1, {0}, {"get_missing"});
    EXPECT_TRUE(unchanged.well_formed);
    EXPECT_EQ(unchanged.code, 4);
    EXPECT_FALSE(unchanged.has_text);

    frames::Reply first = send(1, {3}, {"get_missing"});
    frames::Reply second = send(1, {}, {"get_missing"});
    for (const frames::Reply& reply : {first, second}) {
        EXPECT_EQ(reply.code, 3);
        frames::ProjectText text = frames::split_project(reply.text);
        EXPECT_TRUE(text.ok) << reply.text;
        EXPECT_EQ(text.revision, 0u);
        EXPECT_EQ(text.rest, "\n\n\n");  // empty note, no topics
    }
    // Each get of a project without a file draws its own hash.
    EXPECT_NE(frames::split_project(first.text).hash, frames::split_project(second.text).hash);
    EXPECT_FALSE(support::file_exists(project_path("get_missing")));
}

TEST_F(GetTest, RepliesFillWholeBlocks) {
    // The message is the text plus 6 bytes: "(3)", 0x02, 0x03 and 0x00.
    for (size_t message_size :
         {size_t{1023}, size_t{1024}, size_t{1025}, size_t{2048}, size_t{2049}}) {
        SCOPED_TRACE(message_size);
        std::string head = "1.\n5.\n";
        std::string note(message_size - 6 - head.size() - 3, 'n');
        std::string name = "get_blocks_" + std::to_string(message_size);
        store(name, head + note + "\n\n\n");
        frames::Bytes bytes = send_raw(frames::request(1, {}, {name}));
        EXPECT_EQ(bytes.size(), (message_size + 1023) / 1024 * 1024);
        frames::Reply reply = frames::read_reply(bytes);
        EXPECT_TRUE(reply.well_formed);
        EXPECT_EQ(reply.text, head + note + "\n\n\n");
    }
}

// A get with a number is first answered from the start of the file; the replies are those of the
// whole project read, also for revision lines that are odd, cut or far longer than usual.
TEST_F(GetTest, UnchangedIsToldFromTheRevisionAsAWholeReadingGivesIt) {
    const std::string topics = "#1.CHBudget\n#2.PW1.Build a bridge\n";
    struct Case {
        const char* what;
        std::string file;
        uint32_t unchanged;  // the number answered with "unchanged"
        std::string text;    // the reply to any other number
    };
    const std::vector<Case> rows = {
        {"a plain project", "7.\n9.\nnote\n\n\n" + topics, 7, "7.\n9.\nnote\n\n\n" + topics},
        {"a revision of 5000 digits", std::string(4998, '0') + "12.\n9.\n\n\n\n" + topics, 12,
         "12.\n9.\n\n\n\n" + topics},
        {"a revision beyond 32 bits", "99999999999.\n9.\n\n\n\n", 4294967295u,
         "4294967295.\n9.\n\n\n\n"},
        {"only a revision", "7", 7, ""},
        {"no digits", "x.\n9.\n\n\n\n", 0, ""},
        {"an empty file", "", 0, ""},
        {"a zero byte in the revision", std::string("7") + '\0' + "5.\n9.\n", 7, ""},
        {"a large project", "3.\n9.\n" + std::string(300000, 'n') + "\n\n\n" + topics, 3,
         "3.\n9.\n" + std::string(300000, 'n') + "\n\n\n" + topics},
        {"a project cut in its topics", "5.\n9.\nnote\n\n\n#1.CHBud", 5,
         "5.\n9.\nnote\n\n\n#1.CHBud\n"},
    };
    for (size_t index = 0; index < rows.size(); ++index) {
        const Case& row = rows[index];
        SCOPED_TRACE(row.what);
        const std::string name = "get_start_" + std::to_string(index);
        store(name, row.file);
        frames::Bytes expected = {'(', '4', ')', 0};
        expected.resize(1024, 0);
        EXPECT_EQ(send_raw(frames::request(1, {row.unchanged}, {name})), expected);
        frames::Reply reply = send(1, {row.unchanged + 1}, {name});
        EXPECT_EQ(reply.code, 3);
        if (!row.text.empty()) {
            EXPECT_EQ(reply.text, row.text);
        } else {  // a hash drawn for the request
            EXPECT_EQ(frames::split_project(reply.text).revision, row.unchanged);
        }
        EXPECT_EQ(stored(name), row.file);
    }
}

TEST_F(GetTest, UnusableRequestsGetNoReply) {
    store("get_unusable", stored_project);
    struct Case {
        const char* what;
        frames::Bytes bytes;
    };
    std::vector<Case> rows = {
        {"get without strings", frames::request(1, {7}, {})},
        {"code 0", frames::request(0, {}, {"get_unusable"})},
        {"code 3", frames::request(3, {}, {"get_unusable"})},
        {"code 4", frames::request(4, {}, {"get_unusable"})},
        {"code 8", frames::request(8, {}, {"get_unusable"})},
        {"negative code", frames::request(-1, {}, {"get_unusable"})},
        {"framing error", {'(', '1', ')', ' ', 0x02, 'g', 0x03, 0}},
        {"empty number field", {'(', '1', ')', '(', ')', 0x02, 'g', 0x03, 0}},
    };
    for (const Case& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_TRUE(send_raw(row.bytes).empty());
    }
    EXPECT_EQ(stored("get_unusable"), stored_project);
    // The server still serves after all of them.
    EXPECT_EQ(send(1, {7}, {"get_unusable"}).code, 4);
}

}  // namespace
