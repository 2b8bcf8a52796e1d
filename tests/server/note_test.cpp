// Notes: stored cleaned (runs of line feeds cut to two, trailing line feeds removed), each one
// raising the revision by one, with the previous version kept as the backup.
#include <string>

#include "tests/server/server_fixture.h"

namespace {

class NoteTest : public ServerTest {};

TEST_F(NoteTest, NoteIsStoredInItsCleanForm) {
    struct Case {
        const char* name;
        std::string sent;
        std::string stored;
    };
    std::vector<Case> rows = {
        {"note_plain", "Spring planning\nsecond line", "Spring planning\nsecond line"},
        {"note_four_feeds", "a\n\n\n\nb\n", "a\n\nb"},
        {"note_leading_three", "\n\n\nx", "\n\nx"},
        {"note_leading_two", "\n\nx", "\n\nx"},
        {"note_trailing", "a\nb\n\n", "a\nb"},
        {"note_carriage_return", "a\r\n", "a\r"},
        {"note_return_splits_run", "a\n\r\n\n\nb", "a\n\r\n\nb"},
        {"note_only_feeds", "\n\n\n\n", ""},
        {"note_empty", "", ""},
        {"note_utf8", "Café ☕\n\n\n\nnaïve", "Café ☕\n\nnaïve"},
    };
    for (const Case& row : rows) {
        SCOPED_TRACE(row.name);
        store(row.name, "4.\n77.\nold note\n\n\n#1.CHBudget\n");
        EXPECT_FALSE(send(2, {}, {row.name, "alice", row.sent}).answered);
        EXPECT_EQ(stored(row.name), "5.\n77.\n" + row.stored + "\n\n\n#1.CHBudget\n");
    }
}

TEST_F(NoteTest, FirstNoteCreatesTheFileAndEveryNoteRaisesTheRevision) {
    send(2, {}, {"note_new", "alice", "hello"});
    frames::ProjectText first = frames::split_project(stored("note_new"));
    ASSERT_TRUE(first.ok);
    EXPECT_EQ(first.revision, 1u);
    EXPECT_EQ(first.rest, "hello\n\n\n");
    EXPECT_FALSE(support::file_exists(project_path("note_new") + ".bak"));

    // The same note again still applies: revision 2, the same hash, revision 1 in the backup.
    std::string version_one = stored("note_new");
    send(2, {}, {"note_new", "bob", "hello"});
    frames::ProjectText second = frames::split_project(stored("note_new"));
    EXPECT_EQ(second.revision, 2u);
    EXPECT_EQ(second.hash, first.hash);
    EXPECT_EQ(second.rest, "hello\n\n\n");
    EXPECT_EQ(support::read_file(project_path("note_new") + ".bak"), version_one);

    // A get with the new revision is answered "unchanged".
    EXPECT_EQ(send(1, {2}, {"note_new"}).code, 4);
}

TEST_F(NoteTest, RevisionWrapsAround) {
    store("note_wrap", "4294967295.\n5.\n\n\n\n");
    send(2, {}, {"note_wrap", "alice", "x"});
    EXPECT_EQ(stored("note_wrap"), "0.\n5.\nx\n\n\n");
}

TEST_F(NoteTest, TooFewStringsChangeNothing) {
    store("note_short", "4.\n77.\nold\n\n\n");
    EXPECT_FALSE(send(2, {}, {"note_short", "alice"}).answered);
    EXPECT_EQ(stored("note_short"), "4.\n77.\nold\n\n\n");
    send(2, {}, {"note_short_missing", "alice"});
    EXPECT_FALSE(support::file_exists(project_path("note_short_missing")));
}

}  // namespace
