/*
 * Checks how topics render as text: ids and temperatures alone, then each topic's one-line
 * abstract and multi-line description, built from the project the topic points at. The fixture
 * builds a small project with the builders, and the helpers read renderings through the topic
 * stored under an id, passing that id in because the topic prints it. Rows whose id names no topic
 * are left out. A chain of statements concluding one another is cut where it meets a statement
 * already shown, or after statement_chain_depth whole statements, and the next one is then named
 * by id alone.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "protocol/sovel_project.h"
#include "protocol/sovel_proposition.h"
#include "tests/protocol/topic_builders.h"

namespace {

using namespace topic_builders;

class RenderingTest : public ::testing::Test {
  protected:
    // Plans 2 and 4 belong to competition 1 and factor 3 has parent 0. Statement 5 concludes plan
    // 4 from a plain 2 and a negated 3, and scheme 6 lists 2 and 3; every expected string below
    // follows from these.
    void SetUp() override {
        add_competition(project, 1, "Budget", SovelTopic::hot);
        add_plan(project, 2, "Build a bridge", 1, SovelTopic::warm);
        add_factor(project, 3, "Rain", 0, SovelTopic::cold);
        add_plan(project, 4, "Raise taxes", 1, SovelTopic::hot);
        add_statement(project, 5, SovelTopic::warm, "Possibility", "Possible", 4,
                      {{2, true}, {3, false}});
        add_scheme(project, 6, SovelTopic::cold, {2, 3});
    }
    // at() throws for an id with no topic, so these helpers are only called on ids added
    // beforehand.
    std::string abstract(int id) { return project.topics.at(id)->abstract(id); }
    std::string description(int id) { return project.topics.at(id)->description(id); }
    SovelProject project;
};

TEST(FormatTest, FormatId) {
    EXPECT_EQ(SovelTopic::format_id(0), "0");
    EXPECT_EQ(SovelTopic::format_id(42), "42");
    EXPECT_EQ(SovelTopic::format_id(2147483647), "2147483647");
    EXPECT_EQ(SovelTopic::format_id(-1), "-1");
    // INT_MIN is written as -2147483647 - 1 because the literal 2147483648 alone does not fit an
    // int.
    EXPECT_EQ(SovelTopic::format_id(-2147483647 - 1), "-2147483648");
}

TEST(FormatTest, FormatTemperture) {
    SovelScheme scheme;
    // Values 0, 1 and 2 name Hot, Warm and Cold, and any other value, above or below, also reads
    // Cold.
    const std::vector<std::pair<int, std::string>> cases = {
        {0, "Hot"}, {1, "Warm"}, {2, "Cold"}, {3, "Cold"}, {-1, "Cold"}};
    for (const auto& [value, name] : cases) {
        scheme.temperture_value = static_cast<SovelTopic::temperture>(value);
        EXPECT_EQ(scheme.format_temperture(), name) << value;
    }
}

TEST_F(RenderingTest, WorkedExampleAbstracts) {
    EXPECT_EQ(abstract(1), "#1 Competition <Budget> Hot");
    // A statement's abstract puts its mode in brackets and then gives the whole abstract of its
    // conclusion.
    EXPECT_EQ(abstract(5),
              "#5 Statement Warm [Possibility: Possible] #4 Plan <Budget> {Raise taxes} Hot");
    EXPECT_EQ(abstract(6), "#6 Scheme 2 propositions Cold");
}

TEST_F(RenderingTest, WorkedExampleDescriptions) {
    // Rows under a competition drop the competition name that a plan's own abstract carries. A
    // competition description also ends without a newline, unlike statement and scheme
    // descriptions.
    EXPECT_EQ(description(1),
              "#1 Competition <Budget> Hot\n"
              "    #2 Plan {Build a bridge} Warm\n"
              "    #4 Plan {Raise taxes} Hot\n"
              "end competition");
    EXPECT_EQ(description(5),
              "#5 Statement Warm\n"
              "    if #2 Plan <Budget> {Build a bridge} Warm\n"
              "    if not #3 Factor [Rain] Cold\n"
              "    Possibility: Possible\n"
              "    #4 Plan <Budget> {Raise taxes} Hot\n"
              "end statement\n");
    EXPECT_EQ(description(6),
              "#6 Scheme Cold\n"
              "     #2 Plan <Budget> {Build a bridge} Warm\n"
              "     #3 Factor [Rain] Cold\n"
              "end scheme\n");
}

TEST_F(RenderingTest, Competitions) {
    add_competition(project, 7, "", SovelTopic::warm);
    EXPECT_EQ(abstract(7), "#7 Competition <> Warm");
    EXPECT_EQ(description(7), "#7 Competition <> Warm\nend competition");

    // A union that only holds a child as a member, and a proposition of another competition,
    // are not children.
    add_union(project, 8, "holder", 0, SovelTopic::hot, {2});
    add_plan(project, 9, "other", 7, SovelTopic::hot);
    add_union(project, 10, "joined", 1, SovelTopic::cold, {});
    EXPECT_EQ(description(1),
              "#1 Competition <Budget> Hot\n"
              "    #2 Plan {Build a bridge} Warm\n"
              "    #4 Plan {Raise taxes} Hot\n"
              "    #10 Union {joined} Cold\n"
              "end competition");
}

TEST_F(RenderingTest, Schemes) {
    add_scheme(project, 7, SovelTopic::hot, {});
    EXPECT_EQ(abstract(7), "#7 Scheme 0 propositions Hot");
    EXPECT_EQ(description(7), "#7 Scheme Hot\nend scheme\n");

    add_scheme(project, 8, SovelTopic::warm, {3});
    EXPECT_EQ(abstract(8), "#8 Scheme 1 propositions Warm");

    // The abstract counts all three listed ids, including the absent 99 and the competition 1. The
    // description shows only the ids that exist, in ascending order.
    add_scheme(project, 9, SovelTopic::cold, {3, 99, 1});
    EXPECT_EQ(abstract(9), "#9 Scheme 3 propositions Cold");
    EXPECT_EQ(description(9),
              "#9 Scheme Cold\n"
              "     #1 Competition <Budget> Hot\n"
              "     #3 Factor [Rain] Cold\n"
              "end scheme\n");
}

// Topic 7 is replaced by each row's statement. An empty mode still prints its colon, and a
// conclusion naming no topic (0 and 70 here) drops the conclusion line, leaving the abstract
// ending in the space after the bracket. The negated form of an id comes first, and an absent
// assumption is dropped while one on a competition is shown.
TEST_F(RenderingTest, Statements) {
    struct Case {
        const char* label;
        std::set<SovelAssumption> assumptions;
        int conclusion;
        std::string category;
        std::string mode;
        std::string abstract;
        std::string description;
    };
    const std::vector<Case> cases = {
        {"no assumptions",
         {},
         3,
         "Pole",
         "Yes",
         "#7 Statement Hot [Pole: Yes] #3 Factor [Rain] Cold",
         "#7 Statement Hot\n    Pole: Yes\n    #3 Factor [Rain] Cold\nend statement\n"},
        {"empty mode",
         {},
         3,
         "",
         "",
         "#7 Statement Hot [: ] #3 Factor [Rain] Cold",
         "#7 Statement Hot\n    : \n    #3 Factor [Rain] Cold\nend statement\n"},
        {"conclusion 0",
         {},
         0,
         "Pole",
         "No",
         "#7 Statement Hot [Pole: No] ",
         "#7 Statement Hot\n    Pole: No\nend statement\n"},
        {"absent conclusion",
         {},
         70,
         "Pole",
         "No",
         "#7 Statement Hot [Pole: No] ",
         "#7 Statement Hot\n    Pole: No\nend statement\n"},
        {"both forms on one id",
         {{4, true}, {4, false}},
         2,
         "Tense",
         "Past",
         "#7 Statement Hot [Tense: Past] #2 Plan <Budget> {Build a bridge} Warm",
         "#7 Statement Hot\n"
         "    if not #4 Plan <Budget> {Raise taxes} Hot\n"
         "    if #4 Plan <Budget> {Raise taxes} Hot\n"
         "    Tense: Past\n"
         "    #2 Plan <Budget> {Build a bridge} Warm\n"
         "end statement\n"},
        {"absent assumption and one on a competition",
         {{1, true}, {50, false}},
         0,
         "P",
         "Q",
         "#7 Statement Hot [P: Q] ",
         "#7 Statement Hot\n    if #1 Competition <Budget> Hot\n    P: Q\nend statement\n"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.label);
        add_statement(project, 7, SovelTopic::hot, row.category, row.mode, row.conclusion,
                      row.assumptions);
        EXPECT_EQ(abstract(7), row.abstract);
        EXPECT_EQ(description(7), row.description);
    }
}

// A statement held outside the project's map still renders from project, here with id 0, an empty
// mode and no assumption rows.
TEST_F(RenderingTest, NewStatementRendersWithIdZero) {
    SovelStatement statement;
    statement.project = &project;
    statement.temperture_value = SovelTopic::warm;
    statement.conclusion = 2;
    EXPECT_EQ(
        statement.description(0),
        "#0 Statement Warm\n    : \n    #2 Plan <Budget> {Build a bridge} Warm\nend statement\n");
}

TEST_F(RenderingTest, TemperatureFollowsTheField) {
    // The temperature is read at each rendering, so a changed field shows at once.
    project.topics.at(1)->temperture_value = SovelTopic::cold;
    EXPECT_EQ(abstract(1), "#1 Competition <Budget> Cold");
}

TEST_F(RenderingTest, ConclusionThatIsAStatement) {
    add_statement(project, 7, SovelTopic::hot, "Pole", "Yes", 5, {});
    EXPECT_EQ(abstract(7),
              "#7 Statement Hot [Pole: Yes] "
              "#5 Statement Warm [Possibility: Possible] #4 Plan <Budget> {Raise taxes} Hot");
}

// Statements 7, 8 and 9 form a ring and 10 concludes itself. Each abstract shows every statement
// once and ends with the bare id of the one it meets again: 7, 8, 9, then "#7".
TEST_F(RenderingTest, ChainOfConclusionsIsCutWhereItMeetsItself) {
    add_statement(project, 7, SovelTopic::hot, "A", "a", 8, {});
    add_statement(project, 8, SovelTopic::warm, "B", "b", 9, {});
    add_statement(project, 9, SovelTopic::cold, "C", "c", 7, {});
    add_statement(project, 10, SovelTopic::hot, "D", "d", 10, {{7, true}});
    EXPECT_EQ(abstract(7),
              "#7 Statement Hot [A: a] #8 Statement Warm [B: b] "
              "#9 Statement Cold [C: c] #7");
    EXPECT_EQ(abstract(9),
              "#9 Statement Cold [C: c] #7 Statement Hot [A: a] "
              "#8 Statement Warm [B: b] #9");
    EXPECT_EQ(abstract(10), "#10 Statement Hot [D: d] #10");
    EXPECT_EQ(
        description(10),
        "#10 Statement Hot\n"
        "    if #7 Statement Hot [A: a] #8 Statement Warm [B: b] #9 Statement Cold [C: c] #7\n"
        "    D: d\n"
        "    #10 Statement Hot [D: d] #10\n"
        "end statement\n");

    // Other renderings that show these statements end as well.
    add_scheme(project, 11, SovelTopic::hot, {7, 10});
    EXPECT_EQ(description(11),
              "#11 Scheme Hot\n"
              "     #7 Statement Hot [A: a] #8 Statement Warm [B: b] #9 Statement Cold [C: c] #7\n"
              "     #10 Statement Hot [D: d] #10\n"
              "end scheme\n");
    add_plan(project, 12, "under a statement", 9, SovelTopic::hot);
    EXPECT_EQ(description(12),
              "#12 Plan [under a statement] Hot\n"
              "    parent: #9 Statement Cold [C: c] #7 Statement Hot [A: a] "
              "#8 Statement Warm [B: b] #9\n");
}

// With depth d, statement 7's chain holds d + 1 statements before plan 4, so its abstract shows d
// of them whole and names 7 + d by id. From 8, the d statements 8 to 7 + d all fit whole, and plan
// 4 follows.
TEST_F(RenderingTest, ChainCutAfterItsDepthNamesTheNextStatementById) {
    // 7 -> 8 -> ... -> 7 + depth + 1 -> plan 4.
    const int last = 7 + static_cast<int>(statement_chain_depth);
    for (int id = 7; id <= last; ++id)
        add_statement(project, id, SovelTopic::hot, "M", "m", id < last ? id + 1 : 4, {});
    std::string expected;
    for (int id = 7; id < last; ++id)
        expected += "#" + std::to_string(id) + " Statement Hot [M: m] ";
    EXPECT_EQ(abstract(7), expected + "#" + std::to_string(last));
    // One statement less down the chain shows it whole, with the plan it concludes.
    EXPECT_EQ(abstract(8), expected.substr(expected.find("#8 ")) + "#" + std::to_string(last) +
                               " Statement Hot [M: m] #4 Plan <Budget> {Raise taxes} Hot");
}

// Chains of 20,000 statements of several shapes: every abstract and description stays short, so
// rendering the whole project takes time and memory in proportion to its size.
TEST(ChainRenderingTest, EveryRenderingStaysShortWhateverTheChain) {
    // With the plan at 20,001 and the competition at 20,002, "the one before" sends statement 1 to
    // the absent id 0. The half shape sends statements 1 to 10,000 into 10,001 + id % 100, that is
    // 10,001 to 10,100.
    const int count = 20000;
    struct Shape {
        const char* label;
        // The conclusion of statement `id` (ids 1 to count); the plan is count + 1.
        std::function<int(int id)> conclusion;
    };
    const std::vector<Shape> shapes = {
        {"a straight chain into the plan", [](int id) { return id + 1; }},
        {"a ring through every statement", [](int id) { return id < count ? id + 1 : 1; }},
        {"a chain into a ring of two", [](int id) { return id < count ? id + 1 : count - 1; }},
        {"half of them conclude into one long chain",
         [](int id) { return id <= count / 2 ? count / 2 + 1 + id % 100 : id + 1; }},
        {"every statement concludes the one before", [](int id) { return id - 1; }},
        {"a statement concluding itself", [](int id) { return id; }},
    };
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.label);
        SovelProject project;
        add_competition(project, count + 2, "Budget", SovelTopic::hot);
        add_plan(project, count + 1, "Build", count + 2, SovelTopic::warm);
        for (int id = 1; id <= count; ++id)
            add_statement(project, id, SovelTopic::hot, "Possibility", "Possible",
                          shape.conclusion(id), {{count + 1, true}, {id % 7 + 1, false}});
        add_scheme(project, count + 3, SovelTopic::cold, {1, count / 2, count});
        // A row of the longest kind: depth statements shown whole, then the plan.
        const std::size_t longest = (statement_chain_depth + 1) * 60;
        std::size_t total = 0;
        for (const auto& [id, topic] : project.topics) {
            const std::string abstract = topic->abstract(id);
            const std::string description = topic->description(id);
            // ASSERT stops a shape at the first topic over its bound and names it, rather than
            // reporting thousands of failures.
            ASSERT_LE(abstract.size(), longest) << "abstract of " << id;
            ASSERT_LE(description.size(), 4 * longest + 100) << "description of " << id;
            total += abstract.size() + description.size();
        }
        // Summed over all 20,003 topics, the text stays within 5 × longest per statement, that is,
        // linear in count.
        EXPECT_LE(total, static_cast<std::size_t>(count) * 5 * longest);
        // A statement far from the chain's end shows depth statements and names the next by id.
        const std::string first = project.topics.at(count / 2 + 1)->abstract(count / 2 + 1);
        // rfind from position 0 only checks that the abstract begins with statement 10,001's own
        // header.
        EXPECT_EQ(first.rfind("#" + std::to_string(count / 2 + 1) + " Statement Hot ", 0), 0u);
    }
}

}  // namespace
