/*
 * Checks the topic model: what each kind reports about itself, the validity rules of each kind
 * against a small project, the ordering of assumptions, and the neighbour sets. small_neighbor
 * gives the ids a topic refers to directly. neighbor adds, for plans, factors and unions, the
 * unions, statements and schemes that refer back to them. Fixtures are rebuilt for every test, and
 * rows that reuse an id replace the previous topic under it. The expected sets show which
 * references are filtered by the kind of their target and which are reported raw.
 */
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "protocol/sovel_project.h"
#include "protocol/sovel_proposition.h"
#include "tests/protocol/topic_builders.h"

namespace {

using namespace topic_builders;
using Ids = std::set<int>;

// Type codes run 0 to 5 in the order plan, factor, union, competition, statement, scheme. Only
// competitions and propositions have a name, and only plans, factors and unions count as
// propositions.
TEST(TopicModelTest, FreshTopicsAnswerTheirKind) {
    struct Case {
        std::unique_ptr<SovelTopic> topic;
        int type;
        const char* word;
        bool named;
        bool proposition;
    };
    std::vector<Case> cases;
    cases.push_back({std::make_unique<SovelPlan>(), 0, "Plan", true, true});
    cases.push_back({std::make_unique<SovelFactor>(), 1, "Factor", true, true});
    cases.push_back({std::make_unique<SovelUnion>(), 2, "Union", true, true});
    cases.push_back({std::make_unique<SovelCompetition>(), 3, "Competition", true, false});
    cases.push_back({std::make_unique<SovelStatement>(), 4, "Statement", false, false});
    cases.push_back({std::make_unique<SovelScheme>(), 5, "Scheme", false, false});
    for (const Case& row : cases) {
        SCOPED_TRACE(row.word);
        EXPECT_EQ(row.topic->get_type(), row.type);
        EXPECT_EQ(row.topic->format_type(), row.word);
        EXPECT_EQ(row.topic->has_a_name(), row.named);
        EXPECT_EQ(row.topic->is_a_proposition(), row.proposition);
    }
    EXPECT_EQ(SovelPlan().get_type_indicator(), 'P');
    EXPECT_EQ(SovelFactor().get_type_indicator(), 'F');
}

class ValidityTest : public ::testing::Test {
  protected:
    // One topic of each kind: plan 2 under competition 1, statement 4 concluding plan 2, scheme 5
    // listing plan 2, and an unnamed union 6 over plan 2 and factor 3.
    void SetUp() override {
        add_competition(project, 1, "Budget", SovelTopic::hot);
        add_plan(project, 2, "Build", 1, SovelTopic::warm);
        add_factor(project, 3, "Rain", 0, SovelTopic::cold);
        add_statement(project, 4, SovelTopic::warm, "Pole", "Yes", 2, {});
        add_scheme(project, 5, SovelTopic::cold, {2});
        add_union(project, 6, "", 0, SovelTopic::hot, {2, 3});
    }
    SovelProject project;
};

// A plan or factor is valid only with a non-empty name and a competition that is 0 or names a
// stored competition; a plan, a statement, an absent id and a negative id all fail.
TEST_F(ValidityTest, Propositions) {
    struct Case {
        const char* label;
        std::string name;
        int competition;
        bool valid;
    };
    const std::vector<Case> cases = {
        {"no competition", "x", 0, true},
        {"under a competition", "x", 1, true},
        {"empty name", "", 0, false},
        {"competition names a statement", "x", 4, false},
        {"competition names a plan", "x", 2, false},
        {"competition absent", "x", 99, false},
        {"negative competition", "x", -1, false},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.label);
        // Each row is checked on both a plan (id 10) and a factor (id 11), since both share the
        // atomic-proposition rules.
        for (auto* topic : {static_cast<SovelAtomicProposition*>(
                                &add_plan(project, 10, row.name, row.competition, SovelTopic::hot)),
                            static_cast<SovelAtomicProposition*>(&add_factor(
                                project, 11, row.name, row.competition, SovelTopic::hot))}) {
            EXPECT_EQ(topic->valid(), row.valid) << topic->format_type();
        }
    }
}

// A union is valid when every member is a stored proposition, another union included; a single
// absent id, competition, statement or scheme makes it invalid.
TEST_F(ValidityTest, Unions) {
    struct Case {
        const char* label;
        std::set<int> members;
        bool valid;
    };
    const std::vector<Case> cases = {
        {"no members, no name", {}, true},     {"propositions and another union", {2, 3, 6}, true},
        {"absent member", {2, 42}, false},     {"member is a competition", {1}, false},
        {"member is a statement", {4}, false}, {"member is a scheme", {5}, false},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.label);
        // Neither the name nor the competition is tested.
        EXPECT_EQ(add_union(project, 10, "", 99, SovelTopic::hot, row.members).valid(), row.valid);
    }
}

// A statement needs a conclusion that is a stored proposition, non-empty category and mode, and
// assumptions that each name a stored proposition; conclusion 0 fails.
TEST_F(ValidityTest, Statements) {
    struct Case {
        const char* label;
        std::set<SovelAssumption> assumptions;
        int conclusion;
        std::string category;
        std::string mode;
        bool valid;
    };
    const std::vector<Case> cases = {
        {"complete", {{3, false}, {6, true}}, 2, "Possibility", "Possible", true},
        {"no assumptions", {}, 3, "Tense", "Past", true},
        {"conclusion 0", {}, 0, "Pole", "Yes", false},
        {"conclusion a competition", {}, 1, "Pole", "Yes", false},
        {"empty mode", {}, 2, "Pole", "", false},
        {"empty category", {}, 2, "", "Yes", false},
        {"assumption on a competition", {{1, true}}, 2, "Pole", "Yes", false},
        {"assumption absent", {{77, false}}, 2, "Pole", "Yes", false},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.label);
        auto& statement = add_statement(project, 10, SovelTopic::hot, row.category, row.mode,
                                        row.conclusion, row.assumptions);
        EXPECT_EQ(statement.valid(), row.valid);
    }
}

// A scheme fails on any entry that is absent or not a proposition, such as scheme 5. A competition
// is valid whenever its name is non-empty.
TEST_F(ValidityTest, SchemesAndCompetitions) {
    EXPECT_TRUE(add_scheme(project, 10, SovelTopic::hot, {}).valid());
    EXPECT_TRUE(add_scheme(project, 10, SovelTopic::hot, {2, 3, 6}).valid());
    EXPECT_FALSE(add_scheme(project, 10, SovelTopic::hot, {2, 5}).valid());
    EXPECT_FALSE(add_scheme(project, 10, SovelTopic::hot, {2, 50}).valid());
    EXPECT_TRUE(add_competition(project, 10, "x", SovelTopic::hot).valid());
    EXPECT_FALSE(add_competition(project, 10, "", SovelTopic::hot).valid());
}

// The assumption check is independent of its positive flag, and with no project it fails even for
// an id that would otherwise pass.
TEST_F(ValidityTest, AssumptionValidity) {
    EXPECT_TRUE((SovelAssumption{2, true}.valid(&project)));
    EXPECT_TRUE((SovelAssumption{6, false}.valid(&project)));
    EXPECT_FALSE((SovelAssumption{1, true}.valid(&project)));
    EXPECT_FALSE((SovelAssumption{0, true}.valid(&project)));
    EXPECT_FALSE((SovelAssumption{2, true}.valid(nullptr)));
}

// Assumptions order by proposition id, and for one id the negative one comes first; inserting an
// equal pair again leaves the set unchanged.
TEST(TopicModelTest, AssumptionOrder) {
    std::set<SovelAssumption> set;
    set.insert({4, true});
    set.insert({4, false});
    set.insert({2, true});
    const std::vector<SovelAssumption> expected = {{2, true}, {4, false}, {4, true}};
    EXPECT_EQ(std::vector<SovelAssumption>(set.begin(), set.end()), expected);
    set.insert({4, true});
    EXPECT_EQ(set.size(), 3u);
}

class NeighbourTest : public ::testing::Test {
  protected:
    // Union 5 lists a competition (3), an absent id (99) and itself, plan 6 names plan 2 as its
    // competition, scheme 9 lists absent 42, and statement 10 assumes competition 3.
    void SetUp() override {
        add_competition(project, 1, "Budget", SovelTopic::hot);
        add_plan(project, 2, "Build", 1, SovelTopic::warm);
        add_competition(project, 3, "Empty", SovelTopic::hot);
        add_factor(project, 4, "Rain", 0, SovelTopic::cold);
        add_union(project, 5, "u", 1, SovelTopic::hot, {2, 4, 3, 99, 5});
        add_plan(project, 6, "Under a plan", 2, SovelTopic::hot);
        add_statement(project, 7, SovelTopic::warm, "Pole", "Yes", 4, {{2, true}});
        add_union(project, 8, "child of 1", 1, SovelTopic::hot, {});
        add_scheme(project, 9, SovelTopic::cold, {2, 42});
        add_statement(project, 10, SovelTopic::warm, "Pole", "No", 6, {{3, true}, {4, false}});
    }
    // Both helpers look the topic up with at, so an unknown id throws instead of creating an
    // entry.
    Ids small(int id) { return project.topics.at(id)->small_neighbor(id); }
    Ids all(int id) { return project.topics.at(id)->neighbor(id); }
    SovelProject project;
};

// A competition's small set is the propositions that name it; a plan or factor gives its
// competition only when that id is a competition; a union adds its proposition members to its
// competition. Statements and schemes report their ids raw.
TEST_F(NeighbourTest, SmallNeighbours) {
    EXPECT_EQ(small(1), (Ids{2, 5, 8}));     // children: propositions of 1
    EXPECT_EQ(small(3), Ids{});              // no children
    EXPECT_EQ(small(2), Ids{1});             // its competition
    EXPECT_EQ(small(4), Ids{});              // none
    EXPECT_EQ(small(6), Ids{});              // competition names a plan
    EXPECT_EQ(small(5), (Ids{1, 2, 4, 5}));  // 3 and 99 are no propositions
    EXPECT_EQ(small(7), (Ids{2, 4}));
    EXPECT_EQ(small(9), (Ids{2, 42}));  // whether or not they exist
    EXPECT_EQ(small(10), (Ids{3, 4, 6}));
    EXPECT_EQ(add_scheme(project, 11, SovelTopic::hot, {}).small_neighbor(11), Ids{});
    // Even conclusion 0 and empty modes appear unfiltered: the statement's set is just its
    // assumption ids plus its conclusion.
    EXPECT_EQ(add_statement(project, 12, SovelTopic::hot, "", "", 0, {{3, true}, {4, true}})
                  .small_neighbor(12),
              (Ids{0, 3, 4}));
}

// Plan 2's set gains union 5, statement 7 and scheme 9, which refer to it, but not plan 6. That
// plan names 2 as its competition, and such a link is not followed back.
TEST_F(NeighbourTest, Neighbours) {
    EXPECT_EQ(all(2), (Ids{1, 5, 7, 9}));  // competition, union, statement, scheme
    EXPECT_EQ(all(4), (Ids{5, 7, 10}));
    EXPECT_EQ(all(5), (Ids{1, 2, 4, 5}));  // lists itself among its members
    EXPECT_EQ(all(6), (Ids{10}));
    EXPECT_EQ(all(1), small(1));  // competitions, statements, schemes: the small set
    EXPECT_EQ(all(7), small(7));
    EXPECT_EQ(all(9), small(9));
}

// The argument, not the competition the call is made on, selects the children: 2 gives the plan
// under plan 2, and 0 gives the propositions without a competition.
TEST_F(NeighbourTest, ChildrenOfACompetition) {
    auto& competition = dynamic_cast<SovelCompetition&>(*project.topics.at(1));
    EXPECT_EQ(competition.get_children(1), (Ids{2, 5, 8}));
    EXPECT_EQ(competition.get_children(2), Ids{6});
    EXPECT_EQ(competition.get_children(0), Ids{4});
}

// Assumption 3 appears twice, once per sign, but its id counts once; the conclusion is merged into
// the same set.
TEST(TopicModelTest, RelatedPropositions) {
    SovelStatement statement;
    statement.assumptions = {{3, true}, {4, false}, {3, false}};
    statement.conclusion = 6;
    EXPECT_EQ(statement.related_propositions(), (Ids{3, 4, 6}));
}

// With no project, competition 1 cannot be checked, so the plan is invalid, has no neighbours and
// renders the bracket form; a fresh topic's temperature is hot.
TEST(TopicModelTest, TopicWithoutProjectAnswersSafely) {
    SovelPlan plan;
    plan.name = "x";
    plan.competition = 1;
    EXPECT_FALSE(plan.valid());
    EXPECT_EQ(plan.neighbor(3), Ids{});
    EXPECT_EQ(plan.abstract(3), "#3 Plan [x] Hot");
}

}  // namespace
