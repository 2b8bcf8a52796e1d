// Reading a project text into a project that already holds topics: the reader reuses the topics
// it can, and the result must be exactly what a new project reads from the same text.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "protocol/sovel_project.h"
#include "protocol/sovel_proposition.h"
#include "tests/protocol/topic_builders.h"
#include "tests/protocol/topic_compare.h"

namespace {

using namespace topic_builders;
using topic_compare::same_projects;

// Revision 3, hash 77 and the note "note" closed by its three line feeds; each case appends its
// entries after this.
const std::string head = "3.\n77.\nnote\n\n\n";

// One of each class under ids 1 to 6, with sets of several ids.
void fill_every_class(SovelProject& project) {
    add_competition(project, 1, "Budget", SovelTopic::hot);
    add_plan(project, 2, "Build a bridge over the river", 1, SovelTopic::warm);
    add_factor(project, 3, "Rain", 0, SovelTopic::cold);
    // Id 9 never holds a topic, so these sets name an id with nothing stored under it.
    add_union(project, 4, "Bridge and weather", 1, SovelTopic::hot, {2, 3, 9});
    add_statement(project, 5, SovelTopic::warm, "Possibility", "Possible", 2,
                  {{3, false}, {4, true}, {9, true}});
    add_scheme(project, 6, SovelTopic::cold, {2, 3, 4});
}

// A subclass of a model class, counting its live instances: the reader must not take it for the
// class it derives from.
class CountedPlan : public SovelPlan {
  public:
    // static inline gives a single counter with no definition outside the class.
    static inline int alive = 0;
    CountedPlan() { ++alive; }
    ~CountedPlan() override { --alive; }
};

struct RereadCase {
    const char* label;
    // Fills the held project before it reads the text.
    std::function<void(SovelProject&)> earlier;
    std::string text;  // the entries after `head`
};

TEST(ProjectRereadTest, ReadingIntoHeldTopicsGivesWhatANewProjectReads) {
    // The entries vary every field, the class stored under an id, the contents and order of sets,
    // cut and repeated entries, unknown letters, and odd ids. Some cases also start from held
    // values that no text would produce.
    const std::vector<RereadCase> cases = {
        {"every field of every class changes", fill_every_class,
         "#1.CWBudget 2026\n#2.PC0.Bridge\n#3.FH1.Rain and snow\n#4.UW0.3.:\n"
         "#5.SCPole\nYes\n3.0.2.0.9.\n#6.XH9.\n"},
        {"same topics read again", fill_every_class,
         "#1.CHBudget\n#2.PW1.Build a bridge over the river\n#3.FC0.Rain\n"
         "#4.UH1.2.3.9.:Bridge and weather\n#5.SWPossibility\nPossible\n2.0.3.1.4.1.9.\n"
         "#6.XC2.3.4.\n"},
        {"sets keep a prefix, then differ", fill_every_class,
         "#4.UH1.2.3.7.:u\n#5.SWm\nn\n2.0.3.0.4.\n#6.XC2.4.\n"},
        {"sets grow and shrink", fill_every_class,
         "#4.UH1.2.3.9.11.12.:u\n#5.SWm\nn\n2.0.3.\n#6.XC\n"},
        {"sets read unordered and repeated", fill_every_class,
         "#4.UH1.9.3.3.2.:u\n#5.SWm\nn\n2.1.9.0.3.1.9.1.4.\n#6.XC4.4.2.3.\n"},
        {"a lone last number of a statement", fill_every_class, "#5.SWm\nn\n2.0.3.1.\n"},
        {"every class changes under its id", fill_every_class,
         "#1.UH0.2.:was a competition\n#2.FW1.was a plan\n#3.PW1.was a factor\n"
         "#4.CHwas a union\n#5.XC2.3.\n#6.SWm\nn\n2.1.3.\n"},
        {"topics gone, new ids between", fill_every_class,
         "#2.PW1.b\n#3.CHnew between\n#5.SWm\nn\n2.\n#8.CHafter\n"},
        {"no topics", fill_every_class, ""},
        {"topics cut short keep no earlier field", fill_every_class, "#1.CH\n#2.PH0.\n#4.UW#5.SW"},
        {"cut in the middle of a statement", fill_every_class, "#5.SWcategory"},
        {"a repeated id replaces the topic read just before", fill_every_class,
         "#2.PWfirst\n#3.CHc\n#2.FHsecond\n#4.UH0.3.:u\n#4.UH0.2.:v\n"},
        {"ids out of order and unknown letters", fill_every_class,
         "#5.CHa\n#2.Z#3.PW0.b\n#1.XH2.\n#9.FC0.c\n#4.Zx"},
        {"negative and zero ids", fill_every_class,
         "#4294967295.CHminus one\n#.PH0.zero\n#2.PH0.b\n"},
        {"held temperatures out of range are read again",
         [](SovelProject& project) {
             // The values 7 and -1 lie outside the named temperatures. Reading must overwrite them
             // like any other field.
             add_competition(project, 1, "a", static_cast<SovelTopic::temperture>(7));
             add_scheme(project, 2, static_cast<SovelTopic::temperture>(-1), {1});
         },
         "#1.CCa\n#2.XC1.\n"},
        {"held names with line feeds are replaced",
         [](SovelProject& project) {
             add_plan(project, 1, "two\nlines", 0, SovelTopic::hot);
             add_statement(project, 2, SovelTopic::hot, "a\nb", "c\n", 1, {});
         },
         "#1.PH0.one line\n#2.SHa\nc\n1.\n"},
        {"held topics of another project are taken over",
         [](SovelProject& project) {
             // static keeps the other project alive after the lambda returns, so the pointer
             // stored in topic 1 stays valid.
             static SovelProject other;
             // The builders return the topic, so one is pointed at another project and one at
             // none. Reading must make both point at the reading project.
             add_plan(project, 1, "p", 0, SovelTopic::hot).project = &other;
             add_union(project, 2, "u", 0, SovelTopic::hot, {1}).project = nullptr;
         },
         "#1.PH0.p\n#2.UH0.1.:u\n"},
        {"a held subclass is replaced by the class read",
         [](SovelProject& project) {
             // A subclass object stored in slot 2 with its project set, as a caller might do.
             project.topics[2] = std::make_unique<CountedPlan>();
             project.topics[2]->project = &project;
         },
         "#2.PW0.plan\n"},
    };
    for (const RereadCase& row : cases) {
        SCOPED_TRACE(row.label);
        SovelProject fresh;
        // fresh is the reference: a project that held nothing before it read.
        fresh.decode(head + row.text);

        SovelProject held;
        row.earlier(held);
        held.decode(head + row.text);
        EXPECT_TRUE(same_projects(fresh, held));

        // Once more, now from what the first reading left.
        held.decode(head + row.text);
        EXPECT_TRUE(same_projects(fresh, held));
    }
    // Every CountedPlan is destroyed once the held projects are gone, so none outlives the loop.
    EXPECT_EQ(CountedPlan::alive, 0);
}

TEST(ProjectRereadTest, ReadingBackAndForthBetweenTwoProjects) {
    // The client switches between projects and reads each reply into the same project.
    SovelProject first_source;
    fill_every_class(first_source);
    first_source.revision = 1;
    SovelProject second_source;
    add_statement(second_source, 1, SovelTopic::hot, "Tense", "Future", 4, {{2, true}});
    add_union(second_source, 2, "u", 0, SovelTopic::warm, {5, 6});
    add_competition(second_source, 4, "c", SovelTopic::cold);
    add_scheme(second_source, 7, SovelTopic::hot, {2, 4});
    second_source.revision = 2;
    // Each source's own text; the held project reads the two in turn.
    const std::string texts[] = {first_source.encode(), second_source.encode()};

    SovelProject held;
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        const std::string& text = texts[round % 2];
        held.decode(text);
        SovelProject fresh;
        fresh.decode(text);
        EXPECT_TRUE(same_projects(fresh, held));
        // Re-encoding gives back exactly the text read, for both sources.
        EXPECT_EQ(held.encode(), text);
    }
}

TEST(ProjectRereadTest, DecodeOfATopicAddsToItsSets) {
    // A topic's own decode reads into the fields it is given; its sets keep what they held.
    SovelScheme scheme;
    scheme.propositions = {1, 9};
    uint32_t position = 0;
    // The text starts at the temperature letter. The ids 3 and 1 are added to the held {1, 9},
    // giving {1, 3, 9} instead of replacing the set.
    scheme.decode("H3.1.\n", position);
    EXPECT_EQ(scheme.temperture_value, SovelTopic::hot);
    EXPECT_EQ(scheme.propositions, (std::set<int>{1, 3, 9}));
}

}  // namespace
