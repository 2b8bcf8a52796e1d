/*
 * Fixes the text form of a SovelProject. It has a revision line and a hash line, each ending in a
 * full stop and a line feed, then a note closed by three line feeds. After that comes one entry
 * per topic: '#', the id, a full stop, a class letter, a temperature letter and the class's
 * fields. The worked example is checked in both directions, down to each field. Further tables pin
 * down how the reader handles short headers, note line feeds, cut, unknown and repeated entries,
 * how the writer keeps notes and names from breaking lines, and that a project owns and destroys
 * its topics.
 */
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

#include "protocol/sovel_project.h"
#include "protocol/sovel_proposition.h"
#include "tests/protocol/topic_builders.h"
#include "tests/protocol/topic_compare.h"

namespace {

using namespace topic_builders;

// After the id, the first letter marks the class and the second the temperature, as the field
// checks below confirm: C, P, F, U, S and X for the classes, H, W and C for hot, warm and cold. A
// union lists its members before the colon and the name. A statement's third line holds the
// conclusion, then flag and id pairs, so 2.0.3.1.4. means conclusion 2, assumption 3 false and
// assumption 4 true.
const std::string worked_example_text =
    "12.\n"
    "20934.\n"
    "Spring planning\n"
    "second line\n"
    "\n"
    "\n"
    "#1.CHBudget\n"
    "#2.PW1.Build a bridge\n"
    "#3.FC0.Rain\n"
    "#4.UH1.2.3.:Bridge and weather\n"
    "#5.SWPossibility\n"
    "Possible\n"
    "2.0.3.1.4.\n"
    "#6.XC2.3.4.\n";

void fill_worked_example(SovelProject& project) {
    project.revision = 12;
    project.hash = 20934;
    project.note = "Spring planning\nsecond line";
    add_competition(project, 1, "Budget", SovelTopic::hot);
    add_plan(project, 2, "Build a bridge", 1, SovelTopic::warm);
    add_factor(project, 3, "Rain", 0, SovelTopic::cold);
    add_union(project, 4, "Bridge and weather", 1, SovelTopic::hot, {2, 3});
    add_statement(project, 5, SovelTopic::warm, "Possibility", "Possible", 2,
                  {{3, false}, {4, true}});
    add_scheme(project, 6, SovelTopic::cold, {2, 3, 4});
}

template <class Topic>
const Topic& topic_at(const SovelProject& project, int id) {
    auto found = project.topics.find(id);
    EXPECT_NE(found, project.topics.end()) << "no topic " << id;
    auto topic = dynamic_cast<const Topic*>(found->second.get());
    EXPECT_NE(topic, nullptr) << "topic " << id << " of another class";
    return *topic;
}

TEST(ProjectTextTest, WritesTheWorkedExample) {
    SovelProject project;
    fill_worked_example(project);
    EXPECT_EQ(project.encode(), worked_example_text);
    EXPECT_EQ(project.encode_revision(), "12.\n");
    EXPECT_EQ(project.encode_hash(), "20934.\n");
    // The note writer appends the three closing line feeds after the note.
    EXPECT_EQ(project.encode_note(), "Spring planning\nsecond line\n\n\n");
}

TEST(ProjectTextTest, ReadsTheWorkedExample) {
    SovelProject project;
    // A stale topic and note, to show that decode replaces the whole project rather than adding to
    // it.
    add_competition(project, 9, "stale", SovelTopic::hot);
    project.note = "stale";
    project.decode(worked_example_text);

    EXPECT_EQ(project.revision, 12u);
    EXPECT_EQ(project.hash, 20934u);
    EXPECT_EQ(project.note, "Spring planning\nsecond line");
    ASSERT_EQ(project.topics.size(), 6u);
    for (const auto& [id, topic] : project.topics) {
        // Every topic read points back at the project that read it.
        EXPECT_EQ(topic->project, &project) << id;
    }

    const auto& budget = topic_at<SovelCompetition>(project, 1);
    EXPECT_EQ(budget.name, "Budget");
    EXPECT_EQ(budget.temperture_value, SovelTopic::hot);

    const auto& plan = topic_at<SovelPlan>(project, 2);
    EXPECT_EQ(plan.name, "Build a bridge");
    EXPECT_EQ(plan.competition, 1);
    EXPECT_EQ(plan.temperture_value, SovelTopic::warm);

    const auto& factor = topic_at<SovelFactor>(project, 3);
    EXPECT_EQ(factor.name, "Rain");
    EXPECT_EQ(factor.competition, 0);
    EXPECT_EQ(factor.temperture_value, SovelTopic::cold);

    const auto& topic_union = topic_at<SovelUnion>(project, 4);
    EXPECT_EQ(topic_union.name, "Bridge and weather");
    EXPECT_EQ(topic_union.competition, 1);
    EXPECT_EQ(topic_union.members, (std::set<int>{2, 3}));
    EXPECT_EQ(topic_union.temperture_value, SovelTopic::hot);

    const auto& statement = topic_at<SovelStatement>(project, 5);
    EXPECT_EQ(statement.temperture_value, SovelTopic::warm);
    EXPECT_EQ(statement.mode_category, "Possibility");
    EXPECT_EQ(statement.mode, "Possible");
    EXPECT_EQ(statement.conclusion, 2);
    EXPECT_EQ(statement.assumptions, (std::set<SovelAssumption>{{3, false}, {4, true}}));

    const auto& scheme = topic_at<SovelScheme>(project, 6);
    EXPECT_EQ(scheme.temperture_value, SovelTopic::cold);
    EXPECT_EQ(scheme.propositions, (std::set<int>{2, 3, 4}));

    // Writing what was read reproduces the text byte for byte.
    EXPECT_EQ(project.encode(), worked_example_text);
}

TEST(ProjectTextTest, ShortTextsKeepRevisionAndHash) {
    struct Case {
        const char* label;
        std::string text;
        uint32_t revision;
        uint32_t hash;
        std::string note;
    };
    // Fields the text does not reach keep 55 and 66, yet every case here replaces the note. With
    // "3\n7.\n" the hash is 0, not 7: the byte after the revision's digits is taken as its full
    // stop and the 7 as its line feed, so the hash field finds no digits.
    const std::vector<Case> cases = {
        {"empty text", "", 55, 66, ""},
        {"revision line only", "3.\n", 3, 66, ""},
        {"revision without full stop skips a byte", "3\n7.\n", 3, 0, ""},
        {"hash without line feed", "3.\n9.", 3, 9, ""},
        {"note without its closing line feeds", "1.\n2.\nsome\nnote\n\n", 1, 2, "some\nnote"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.label);
        SovelProject project;
        project.revision = 55;
        project.hash = 66;
        project.note = "old";
        // Each of them is read to its end.
        EXPECT_TRUE(project.decode(row.text));
        EXPECT_EQ(project.revision, row.revision);
        EXPECT_EQ(project.hash, row.hash);
        EXPECT_EQ(project.note, row.note);
        EXPECT_TRUE(project.topics.empty());
    }
}

TEST(ProjectTextTest, NoteReader) {
    struct Case {
        const char* label;
        std::string text;
        std::string note;
        uint32_t end;
    };
    // The note ends at the third line feed in a row, and the position stops just past it. Shorter
    // runs that are followed by text stay in the note, and a run still open at the end of input is
    // dropped. In "a\n\n\n\n#" the end is 4, so the fourth line feed is left unread.
    const std::vector<Case> cases = {
        {"one line feed inside", "a\nb\n\n\n#", "a\nb", 6},
        {"two line feeds inside", "a\n\nb\n\n\n#", "a\n\nb", 7},
        {"fourth line feed stays", "a\n\n\n\n#", "a", 4},
        {"empty note", "\n\n\n", "", 3},
        {"pending line feeds at the end are dropped", "a\n\n", "a", 3},
        {"no line feed", "abc", "abc", 3},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.label);
        SovelProject project;
        project.note = "old";
        uint32_t position = 0;
        project.decode_note(row.text, position);
        EXPECT_EQ(project.note, row.note);
        EXPECT_EQ(position, row.end);
    }
}

TEST(ProjectTextTest, EntryReadingRules) {
    struct Case {
        const char* label;
        std::string entries;
        std::string expected;  // the project re-written after reading, from the first entry
        bool whole;            // the text was read to its end, passing over no entry
    };
    // An unknown class letter makes decode return false, but reading goes on when another '#'
    // entry follows it. Any other byte after the letter, or any byte other than '#' where an entry
    // should start, ends reading. An id or class letter at the very end stores nothing, yet still
    // counts as read to the end.
    const std::vector<Case> cases = {
        {"later entry with the same id wins", "#3.CHa\n#3.CWb\n", "#3.CWb\n", true},
        {"unknown letter before another entry", "#7.Z#8.CWx\n", "#8.CWx\n", false},
        {"unknown letter before another byte ends reading", "#7.Zq#8.CWx\n", "", false},
        {"unknown letter at the end", "#1.CHa\n#7.Z", "#1.CHa\n", false},
        {"id at the very end", "#1.CHa\n#9.", "#1.CHa\n", true},
        {"topic cut after its temperature", "#9.PH", "#9.PH0.\n", true},
        {"id without digits", "#.CHa\n", "#0.CHa\n", true},
        {"non-entry byte ends reading", "#1.CHa\nx#2.CHb\n", "#1.CHa\n", false},
        {"zero byte ends reading", std::string("#1.CHa\n\0#2.CHb\n", 15), "#1.CHa\n", false},
        {"line after the note's end", "\n#1.CHa\n", "", false},
        {"entries out of order", "#5.CHe\n#2.CHb\n", "#2.CHb\n#5.CHe\n", true},
        {"id above the signed range", "#4294967295.CHa\n", "#4294967295.CHa\n", true},
        {"type letter at the end", "#4.", "", true},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.label);
        // Read into a new project, and again into one that holds topics of the same ids.
        SovelProject project;
        EXPECT_EQ(project.decode("1.\n2.\n\n\n\n" + row.entries), row.whole);
        EXPECT_EQ(project.encode(), "1.\n2.\n\n\n\n" + row.expected);
        SovelProject held;
        // Holds topics under every id the cases use, so reuse of each held topic is compared with
        // a new project.
        held.decode("1.\n2.\n\n\n\n#1.CHo\n#2.CHo\n#3.CHo\n#5.CHo\n#7.CHo\n#8.CHo\n");
        EXPECT_EQ(held.decode("1.\n2.\n\n\n\n" + row.entries), row.whole);
        EXPECT_EQ(held.encode(), "1.\n2.\n\n\n\n" + row.expected);
    }
}

TEST(ProjectTextTest, CutTopicIsStoredWithDefaults) {
    SovelProject project;
    project.decode("1.\n2.\n\n\n\n#9.PH");
    const auto& plan = topic_at<SovelPlan>(project, 9);
    // A plan cut after its temperature keeps its defaults, competition 0 and an empty name, and is
    // written back as #9.PH0.
    EXPECT_EQ(plan.temperture_value, SovelTopic::hot);
    EXPECT_EQ(plan.competition, 0);
    EXPECT_EQ(plan.name, "");
}

TEST(ProjectTextTest, IdAboveSignedRangeBecomesNegativeKey) {
    SovelProject project;
    project.decode("1.\n2.\n\n\n\n#4294967295.CHa\n");
    // 4294967295 is stored under the int key -1, while the table above shows it still written as
    // 4294967295.
    EXPECT_EQ(project.topics.count(-1), 1u);
}

TEST(ProjectTextTest, WriterKeepsTheNoteReadable) {
    struct Case {
        const char* label;
        std::string note;
        std::string written;
    };
    // The writer drops trailing line feeds and shortens any inner run of three or more to two,
    // since three would end the note early; then it adds the three closing ones. So
    // "a\n\n\n\n\n\nb\nc" is written as "a\n\nb\nc" followed by the closing three.
    const std::vector<Case> cases = {
        {"trailing line feed", "a\n", "a\n\n\n"},
        {"trailing line feeds", "a\n\n\n\n", "a\n\n\n"},
        {"run of three inside", "a\n\n\nb", "a\n\nb\n\n\n"},
        {"long run inside", "a\n\n\n\n\n\nb\nc", "a\n\nb\nc\n\n\n"},
        {"only line feeds", "\n\n\n\n", "\n\n\n"},
        {"leading line feed kept", "\na", "\na\n\n\n"},
        {"clean note unchanged", "x\n\ny\nz", "x\n\ny\nz\n\n\n"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.label);
        SovelProject project;
        project.note = row.note;
        // A topic after the note shows that the closing line feeds are neither too many nor too
        // few.
        add_competition(project, 1, "after", SovelTopic::warm);
        EXPECT_EQ(project.encode_note(), row.written);

        SovelProject read;
        read.decode(project.encode());
        EXPECT_EQ(read.encode(), project.encode());
        EXPECT_EQ(read.topics.size(), 1u);  // the topic after the note is not lost
    }
}

TEST(ProjectTextTest, WriterKeepsNamesOnTheirLine) {
    SovelProject project;
    // Line feeds in names, categories and modes are written as blanks, so the text after them
    // cannot start an entry of its own. One example is the #9.CHinjected in plan 2.
    add_competition(project, 1, "two\nlines", SovelTopic::hot);
    add_plan(project, 2, "plan\n#9.CHinjected", 1, SovelTopic::warm);
    add_union(project, 3, "u\n", 1, SovelTopic::cold, {2});
    add_statement(project, 4, SovelTopic::hot, "Pos\nsibility", "Poss\nible", 2, {{2, true}});
    add_plan(project, 5, "last", 0, SovelTopic::hot);
    const std::string text = project.encode();
    // A new project has revision 0, while the hash is taken from the project because this test
    // does not set it.
    EXPECT_EQ(text,
              "0."
              "\n" +
                  std::to_string(project.hash) +
                  ".\n\n\n\n"
                  "#1.CHtwo lines\n"
                  "#2.PW1.plan #9.CHinjected\n"
                  "#3.UC1.2.:u \n"
                  "#4.SHPos sibility\nPoss ible\n2.1.2.\n"
                  "#5.PH0.last\n");

    SovelProject read;
    read.decode(text);
    ASSERT_EQ(read.topics.size(), 5u);
    EXPECT_EQ(topic_at<SovelPlan>(read, 2).name, "plan #9.CHinjected");
    EXPECT_EQ(topic_at<SovelStatement>(read, 4).mode, "Poss ible");
    EXPECT_EQ(topic_at<SovelPlan>(read, 5).name, "last");
}

TEST(ProjectTextTest, WriterGrowsPastItsFirstGuess) {
    // Topics far larger than the writer's first guess of their size, among small ones.
    SovelProject project;
    project.revision = 5;
    project.note = std::string(3000, 'n');
    add_competition(project, 1, "c", SovelTopic::hot);
    add_plan(project, 2, std::string(40000, 'p'), 1, SovelTopic::warm);
    std::set<int> many;
    // 20000 ids, each a multiple of 7 up to 140000, go into both the scheme and the union.
    for (int id = 1; id <= 20000; ++id) {
        many.insert(id * 7);
    }
    add_scheme(project, 3, SovelTopic::cold, many);
    add_union(project, 4, std::string(70000, 'u'), 1, SovelTopic::hot, many);
    add_factor(project, 5, "f", 0, SovelTopic::cold);

    const std::string text = project.encode();
    SovelProject read;
    read.decode(text);
    // Content and exact re-encoding must both survive the large topics.
    EXPECT_TRUE(topic_compare::same_content(project, read));
    EXPECT_EQ(read.encode(), text);
}

// A class derived from a model class, as a caller may store one.
class TaggedScheme : public SovelScheme {
  public:
    // An extra field that the writer must leave out.
    std::string tag = "not written";
};

TEST(ProjectTextTest, WriterWritesDerivedClassesAsTheirBase) {
    SovelProject project;
    add_plan(project, 1, "p", 0, SovelTopic::hot);
    auto derived = std::make_unique<TaggedScheme>();
    derived->project = &project;
    derived->temperture_value = SovelTopic::warm;
    derived->propositions = {1, 4};
    // The map holds any SovelTopic subclass through its unique_ptr.
    project.topics[2] = std::move(derived);
    add_factor(project, 3, "f", 1, SovelTopic::cold);
    // Scheme 2 is written with the letter X and only its base fields.
    EXPECT_EQ(project.encode(),
              "0.\n" + std::to_string(project.hash) + ".\n\n\n\n#1.PH0.p\n#2.XW1.4.\n#3.FC1.f\n");
}

TEST(ProjectTextTest, ReadingIntoTheSameProjectAgain) {
    SovelProject project;
    project.decode(worked_example_text);
    // Id 2 held a plan and now holds a competition; every other earlier topic is gone.
    project.decode("13.\n20934.\nnew\n\n\n#2.CWonly\n");
    EXPECT_EQ(project.revision, 13u);
    EXPECT_EQ(project.note, "new");
    ASSERT_EQ(project.topics.size(), 1u);
    EXPECT_EQ(topic_at<SovelCompetition>(project, 2).name, "only");
}

TEST(ProjectTextTest, ReadingAgainGivesWhatANewProjectReads) {
    // Each of the 3 earlier texts is followed by each of the 8 texts, 24 pairs in all, compared
    // through their encoding.
    const std::string head = "1.\n2.\nn\n\n\n";
    const std::vector<std::pair<const char*, std::string>> earlier_texts = {
        {"empty", ""},
        {"ids 1 to 5", "#1.CHa\n#2.PW1.b\n#3.FC0.c\n#4.UH1.2.3.:d\n#5.XC2.\n"},
        {"sparse ids", "#2.CHa\n#7.CWb\n#9.CCc\n#-4.CHd\n"},
    };
    // 4294967292 is 2^32 minus 4, so it wraps the same way 4294967295 becomes -1 and takes the key
    // -4.
    const std::vector<std::pair<const char*, std::string>> texts = {
        {"same ids", "#1.CWx\n#2.FH0.y\n#3.PC1.z\n#4.XH1.\n#5.SHm\nn\n1.\n"},
        {"fewer ids", "#2.CWx\n#4.CWy\n"},
        {"more ids", "#1.CWx\n#3.CWy\n#6.CWz\n#8.CWw\n#10.CWv\n"},
        {"out of order", "#9.CWx\n#1.CWy\n#7.CWz\n#2.CWw\n"},
        {"repeated id", "#2.CWx\n#5.CWy\n#2.CHz\n"},
        {"unknown letter then entry", "#2.Z#3.CWx\n"},
        {"no topics", ""},
        {"negative and zero ids", "#4294967292.CWx\n#.CWy\n#3.CWz\n"},
    };
    for (const auto& [earlier_label, earlier] : earlier_texts) {
        for (const auto& [label, text] : texts) {
            SCOPED_TRACE(std::string(earlier_label) + " then " + label);
            SovelProject fresh;
            fresh.decode(head + text);
            SovelProject again;
            again.decode(head + earlier);
            again.decode(head + text);
            EXPECT_EQ(again.encode(), fresh.encode());
            for (const auto& [id, topic] : again.topics) {
                EXPECT_EQ(topic->project, &again) << id;
            }
        }
    }
}

TEST(ProjectTextTest, NewProjectAndClear) {
    SovelProject project;
    EXPECT_EQ(project.revision, 0u);
    EXPECT_TRUE(project.note.empty());
    EXPECT_TRUE(project.topics.empty());

    fill_worked_example(project);
    // clear empties the note and the topics but leaves revision and hash as they were.
    project.clear();
    EXPECT_TRUE(project.note.empty());
    EXPECT_TRUE(project.topics.empty());
    EXPECT_EQ(project.revision, 12u);
    EXPECT_EQ(project.hash, 20934u);

    SovelProject empty_read;
    // The hash of a new project is read here rather than assumed, and an empty read must leave it
    // unchanged.
    uint32_t fresh_hash = empty_read.hash;
    empty_read.decode("");
    EXPECT_EQ(empty_read.revision, 0u);
    EXPECT_EQ(empty_read.hash, fresh_hash);
}

// Counts live instances, to show that a project destroys the topics it owns.
class CountedPlan : public SovelPlan {
  public:
    // static inline gives one counter, shared by every use in this file.
    static inline int alive = 0;
    CountedPlan() { ++alive; }
    ~CountedPlan() override { --alive; }
};

TEST(ProjectTextTest, ProjectOwnsItsTopics) {
    {
        SovelProject project;
        project.topics[1] = std::make_unique<CountedPlan>();
        project.topics[2] = std::make_unique<CountedPlan>();
        EXPECT_EQ(CountedPlan::alive, 2);

        // Assigning to an occupied slot destroys the plan it held.
        project.topics[1] = std::make_unique<SovelFactor>();  // replace
        EXPECT_EQ(CountedPlan::alive, 1);

        // clear destroys every topic it drops.
        project.clear();
        EXPECT_EQ(CountedPlan::alive, 0);

        project.topics[3] = std::make_unique<CountedPlan>();
        project.decode("1.\n2.\n\n\n\n#3.CHa\n");  // reading clears first
        EXPECT_EQ(CountedPlan::alive, 0);

        // This topic is left for the project's destructor, which the check after the block
        // confirms.
        project.topics[4] = std::make_unique<CountedPlan>();
    }
    EXPECT_EQ(CountedPlan::alive, 0);  // destruction
}

}  // namespace
