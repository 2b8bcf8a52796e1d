/*
 * Checks how propositions render their names, one-line abstracts and multi-line descriptions
 * against a small project built with the topic_builders helpers. A proposition whose competition
 * id resolves to a competition shows that competition's name in angle brackets and its own name in
 * braces. In every other case its own name is in square brackets. The "as a child" forms drop the
 * competition part. Descriptions extend the abstract with a parent line and, for unions, a member
 * list closed by "end union". Every expectation is an exact string, so spacing and newlines are
 * part of the format under test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "protocol/sovel_project.h"
#include "protocol/sovel_proposition.h"
#include "tests/protocol/topic_builders.h"

namespace {

using namespace topic_builders;

class PropositionRenderingTest : public ::testing::Test {
  protected:
    // Competition 1 heads plan 2, factor 4 and union 5. Factor 3 and union 7 have no competition,
    // plan 6 names plan 2 as its competition, and union 5 lists id 8, which is never stored.
    void SetUp() override {
        add_competition(project, 1, "Budget", SovelTopic::hot);
        add_plan(project, 2, "Build a bridge", 1, SovelTopic::warm);
        add_factor(project, 3, "Rain", 0, SovelTopic::cold);
        add_factor(project, 4, "Cost", 1, SovelTopic::hot);
        add_union(project, 5, "Bridge and cost", 1, SovelTopic::cold, {2, 3, 4, 8});
        add_plan(project, 6, "Ferry", 2, SovelTopic::warm);
        add_union(project, 7, "Loose ends", 0, SovelTopic::warm, {3, 4});
    }
    // topics.at throws for an absent id, and the reference dynamic_cast throws std::bad_cast if
    // the topic is no proposition, so a wrong id fails the test loudly.
    const SovelProposition& at(int id) {
        return dynamic_cast<const SovelProposition&>(*project.topics.at(id));
    }
    SovelProject project;
};

TEST_F(PropositionRenderingTest, WorkedExampleNamesAndAbstracts) {
    // Plan 6 points at plan 2 rather than a competition, so it gets the same square-bracket form
    // as factor 3, which has no competition at all.
    EXPECT_EQ(at(2).format_name(), "<Budget> {Build a bridge}");
    EXPECT_EQ(at(2).format_name_as_a_child(), "{Build a bridge}");
    EXPECT_EQ(at(3).format_name(), "[Rain]");
    EXPECT_EQ(at(3).format_name_as_a_child(), "[Rain]");
    EXPECT_EQ(at(6).format_name(), "[Ferry]");
    EXPECT_EQ(at(6).format_name_as_a_child(), "[Ferry]");
    // An abstract is "#id", the kind word, the name form and the temperature word, joined by
    // single spaces; the id printed is the argument, not looked up.
    EXPECT_EQ(at(2).abstract(2), "#2 Plan <Budget> {Build a bridge} Warm");
    EXPECT_EQ(at(2).abstract_as_a_child(2), "#2 Plan {Build a bridge} Warm");
    EXPECT_EQ(at(3).abstract(3), "#3 Factor [Rain] Cold");
    EXPECT_EQ(at(4).abstract_as_a_child(4), "#4 Factor {Cost} Hot");
    EXPECT_EQ(at(5).abstract(5), "#5 Union <Budget> {Bridge and cost} Cold");
    EXPECT_EQ(at(6).abstract(6), "#6 Plan [Ferry] Warm");
    EXPECT_EQ(project.topics.size(), 7u);  // looking competitions up adds nothing
}

TEST_F(PropositionRenderingTest, WorkedExampleDescriptions) {
    // A parent line is four spaces, "parent: " and the parent's full abstract, and it ends with a
    // newline; a topic without one (factor 3) gets its abstract with no trailing newline.
    EXPECT_EQ(at(2).description(2),
              "#2 Plan <Budget> {Build a bridge} Warm\n"
              "    parent: #1 Competition <Budget> Hot\n");
    EXPECT_EQ(at(3).description(3), "#3 Factor [Rain] Cold");
    EXPECT_EQ(at(6).description(6),
              "#6 Plan [Ferry] Warm\n"
              "    parent: #2 Plan <Budget> {Build a bridge} Warm\n");
    // Only members that share the union's competition are listed, each in its child form: factor 3
    // (competition 0) and absent id 8 are left out of union 5, and factor 4 (competition 1) is
    // dropped from union 7.
    EXPECT_EQ(at(5).description(5),
              "#5 Union <Budget> {Bridge and cost} Cold\n"
              "    parent: #1 Competition <Budget> Hot\n"
              "    #2 Plan {Build a bridge} Warm\n"
              "    #4 Factor {Cost} Hot\n"
              "end union");
    EXPECT_EQ(at(7).description(7),
              "#7 Union [Loose ends] Warm\n"
              "    #3 Factor [Rain] Cold\n"
              "end union");
}

TEST_F(PropositionRenderingTest, CompetitionsThatGiveTheBracketForm) {
    // Statement 9 concludes factor 3, and its abstract embeds that factor's abstract after the
    // bracketed modes.
    add_statement(project, 9, SovelTopic::hot, "Pole", "Yes", 3, {});
    struct Case {
        const char* label;
        int competition;
        std::string abstract;
        std::string description;
    };
    // Only a real competition gives the brace form; every other value keeps the bracket name. Any
    // existing topic, whatever its kind, still yields a parent line, while 0, negative and absent
    // ids yield none.
    const std::vector<Case> cases = {
        {"none", 0, "#10 Plan [x] Hot", "#10 Plan [x] Hot"},
        {"negative", -3, "#10 Plan [x] Hot", "#10 Plan [x] Hot"},
        {"absent", 77, "#10 Plan [x] Hot", "#10 Plan [x] Hot"},
        {"a factor", 3, "#10 Plan [x] Hot",
         "#10 Plan [x] Hot\n    parent: #3 Factor [Rain] Cold\n"},
        {"a union", 7, "#10 Plan [x] Hot",
         "#10 Plan [x] Hot\n    parent: #7 Union [Loose ends] Warm\n"},
        {"a statement", 9, "#10 Plan [x] Hot",
         "#10 Plan [x] Hot\n    parent: #9 Statement Hot [Pole: Yes] #3 Factor [Rain] Cold\n"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.label);
        // Each row stores a fresh plan under id 10, replacing the previous row's plan, so only the
        // reference from this iteration is used.
        auto& plan = add_plan(project, 10, "x", row.competition, SovelTopic::hot);
        EXPECT_EQ(plan.abstract(10), row.abstract);
        EXPECT_EQ(plan.abstract_as_a_child(10), row.abstract);
        EXPECT_EQ(plan.description(10), row.description);
    }
}

TEST_F(PropositionRenderingTest, NamesAreCopiedAsTheyAre) {
    // An empty name still renders its brackets, "{}" or "[]".
    auto& empty = add_union(project, 10, "", 1, SovelTopic::hot, {});
    EXPECT_EQ(empty.abstract(10), "#10 Union <Budget> {} Hot");
    EXPECT_EQ(empty.abstract_as_a_child(10), "#10 Union {} Hot");
    auto& loose = add_union(project, 11, "", 0, SovelTopic::hot, {});
    EXPECT_EQ(loose.abstract(11), "#11 Union [] Hot");
    // Brackets, "#" and digits inside a name are not escaped, so the rendered text can look like
    // nested topic syntax.
    auto& odd = add_factor(project, 12, "#1 <a> [b] {c}", 0, SovelTopic::warm);
    EXPECT_EQ(odd.abstract(12), "#12 Factor [#1 <a> [b] {c}] Warm");
}

TEST_F(PropositionRenderingTest, IdZeroForATopicBeingEdited) {
    // The plan is not stored in the project; only its project pointer is set, which is enough for
    // the competition lookup, and the id comes solely from the argument.
    SovelPlan plan;
    plan.project = &project;
    plan.name = "new";
    plan.competition = 1;
    plan.temperture_value = SovelTopic::cold;
    EXPECT_EQ(plan.abstract(0), "#0 Plan <Budget> {new} Cold");
    EXPECT_EQ(plan.description(0),
              "#0 Plan <Budget> {new} Cold\n    parent: #1 Competition <Budget> Hot\n");
}

TEST_F(PropositionRenderingTest, UnionMembers) {
    add_statement(project, 9, SovelTopic::hot, "Pole", "Yes", 3, {});
    add_scheme(project, 13, SovelTopic::hot, {});

    auto& bare = add_union(project, 10, "bare", 0, SovelTopic::hot, {});
    // A union with no members still closes with "end union", right after the abstract line,
    // because it has no parent line either.
    EXPECT_EQ(bare.description(10), "#10 Union [bare] Hot\nend union");

    // Itself, other kinds and absent ids; members listed in ascending order.
    auto& mixed = add_union(project, 11, "mixed", 1, SovelTopic::warm, {99, 11, 9, 4, 1, 13, 2});
    // Member 11 is the union itself and is listed because it shares competition 1; 9 is a
    // statement, 1 a competition, 13 a scheme and 99 absent, so all four are skipped.
    EXPECT_EQ(mixed.description(11),
              "#11 Union <Budget> {mixed} Warm\n"
              "    parent: #1 Competition <Budget> Hot\n"
              "    #2 Plan {Build a bridge} Warm\n"
              "    #4 Factor {Cost} Hot\n"
              "    #11 Union {mixed} Warm\n"
              "end union");

    // Under a plan: the bracket name form, the plan's abstract as parent, members under the plan.
    auto& under_plan = add_union(project, 12, "ferries", 2, SovelTopic::hot, {3, 6});
    // Factor 3 has competition 0, not 2, so of the two members only plan 6 appears.
    EXPECT_EQ(under_plan.description(12),
              "#12 Union [ferries] Hot\n"
              "    parent: #2 Plan <Budget> {Build a bridge} Warm\n"
              "    #6 Plan [Ferry] Warm\n"
              "end union");
}

}  // namespace
