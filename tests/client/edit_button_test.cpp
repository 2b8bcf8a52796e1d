// Edit: the shown topic opens in the editor of its kind, bound to its id, so that OK replaces it
// on the server under the same id.

#include <memory>
#include <string>
#include <vector>

#include "client/statement_editor_routines.h"
#include "tests/client/editors_fixture.h"

using editors::enter_text;
using editors::rows_of;
using editors::selected_rows_of;
using editors::sensitive;
using editors::shown;
using editors::text_of;

namespace {

// Prefix of a negated row in the statement editor's assumption list: the assumption {3, false}
// shows as not_sign + "3".
const std::string not_sign = "\xC2\xAC";

// Puts a topic into the client's copy of the project only, for states the server never holds.
void add_local_topic(int id, std::unique_ptr<SovelTopic> topic) {
    // The topic lives only in sovel_project, so the server's file never gets it; the ids used here
    // (20, 21) lie outside the start project's 1 to 8.
    topic->project = &sovel_project;
    sovel_project.topics[id] = std::move(topic);
}

void press_edit_on(int id) {
    // Unlike edit_topic, this fires Edit's procedure directly without asserting that Edit is
    // sensitive, so it also reaches the competition, absent ids and 0.
    selected_topic = id;
    mainwindow_edit_button->execProcedure(WSEV_ACTIVATE);
}

}  // namespace

TEST_F(EditorsTest, EditedPlanIsReplacedUnderItsId) {
    edit_topic(2);

    ASSERT_TRUE(shown(proposition_editor));
    EXPECT_EQ(proposition_editor_topic, 2);
    EXPECT_TRUE(sensitive(proposition_editor_type_option));
    // Item 0 of the type option is Plan, and item 1 of the temperature option matches the stored
    // warm.
    EXPECT_EQ(proposition_editor_type_option->getValue(), 0);
    EXPECT_EQ(proposition_editor_temperture_option->getValue(), 1);
    EXPECT_EQ(text_of(proposition_editor_name_input), "Build a bridge");
    EXPECT_EQ(text_of(proposition_editor_competition_input), "1");
    // A plan lists no candidate members; the listbox fills only for a union.
    EXPECT_EQ(proposition_editor_listbox->getNum(), 0);
    EXPECT_EQ(text_of(proposition_editor_preview),
              "#2 Plan <Budget> {Build a bridge} Warm\n    parent: #1 Competition <Budget> Hot\n");

    enter_text(proposition_editor_name_input, "Build a tunnel");
    wstest::press_ok(proposition_editor);

    EXPECT_FALSE(shown(proposition_editor));
    const auto project = stored();
    // One OK makes one revision, 5 to 6.
    EXPECT_EQ(project->revision, editors::start_revision + 1);
    // Still 8 topics: the plan replaced id 2 instead of being added as 9.
    EXPECT_EQ(project->topics.size(), 8u);
    const auto* plan = topic_as<SovelPlan>(*project, 2);
    ASSERT_NE(plan, nullptr);
    EXPECT_EQ(plan->name, "Build a tunnel");
    EXPECT_EQ(plan->competition, 1);
    EXPECT_EQ(plan->temperture_value, SovelTopic::warm);
    EXPECT_TRUE(index_shows("#2 Plan <Budget> {Build a tunnel} Warm"));
}

TEST_F(EditorsTest, EditedFactorWithoutCompetitionCanBecomeAPlan) {
    edit_topic(3);

    // Type item 1 is Factor; a factor without a competition shows an empty competition input.
    EXPECT_EQ(proposition_editor_type_option->getValue(), 1);
    EXPECT_EQ(text_of(proposition_editor_competition_input), "");
    EXPECT_EQ(text_of(proposition_editor_preview), "#3 Factor [Rain] Hot");
    wstest::choose_item(proposition_editor_type_option, 0);
    wstest::press_ok(proposition_editor);

    const auto project = stored();
    EXPECT_EQ(project->topics.size(), 8u);
    const auto* plan = topic_as<SovelPlan>(*project, 3);
    ASSERT_NE(plan, nullptr);
    EXPECT_EQ(plan->name, "Rain");
    // The empty competition input is sent as competition 0.
    EXPECT_EQ(plan->competition, 0);
}

TEST_F(EditorsTest, EditedUnionShowsItsListedMembersSelected) {
    edit_topic(5);

    EXPECT_EQ(proposition_editor_type_option->getValue(), 2);
    // The candidates are the topics under competition 1 (2, 4 and the union 5 itself); factor 3
    // has none.
    EXPECT_EQ(proposition_editor_list_cache, (std::vector<int>{2, 4, 5}));
    // Member 3 has no competition, so it is not listed and OK sends the union without it.
    EXPECT_EQ(selected_rows_of(proposition_editor_listbox), (std::vector<long>{0}));
    EXPECT_EQ(text_of(proposition_editor_preview),
              "#5 Union <Budget> {Bridge and rain} Hot\n"
              "    parent: #1 Competition <Budget> Hot\n"
              "    #2 Plan {Build a bridge} Warm\n"
              "end union");

    // Row 1 is topic 4; clicking adds it to the selection, so members become {2, 4}.
    wstest::click_row(proposition_editor_listbox, 1);
    wstest::press_ok(proposition_editor);

    const auto project = stored();
    const auto* edited = topic_as<SovelUnion>(*project, 5);
    ASSERT_NE(edited, nullptr);
    EXPECT_EQ(edited->members, (std::set<int>{2, 4}));
    EXPECT_EQ(edited->name, "Bridge and rain");
}

TEST_F(EditorsTest, EditedStatementIsReplacedUnderItsId) {
    // Text typed in advance, so the check below shows that opening the editor clears the input.
    statement_editor_assumption_input->setProperty(WSNlabelString, "3");
    edit_topic(6);

    ASSERT_TRUE(shown(statement_editor));
    EXPECT_EQ(statement_editor_topic, 6);
    EXPECT_EQ(rows_of(statement_editor_assumption_list),
              (std::vector<std::string>{"2", not_sign + "3"}));
    EXPECT_EQ(text_of(statement_editor_assumption_input), "");  // reset by the showing
    EXPECT_EQ(text_of(statement_editor_conclusion_input), "4");
    // For Possibility: Possible the tree marks row 4 and selects row 5.
    EXPECT_EQ(statement_editor_mode_tree->getItemValue(4, 0), 1);
    EXPECT_EQ(statement_editor_mode_tree->getSelectedPos(), 5);
    EXPECT_EQ(statement_editor_temperture_option->getValue(), 1);
    EXPECT_EQ(text_of(statement_editor_preview),
              "#6 Statement Warm\n"
              "    if #2 Plan <Budget> {Build a bridge} Warm\n"
              "    if not #3 Factor [Rain] Hot\n"
              "    Possibility: Possible\n"
              "    #4 Plan <Budget> {Raise taxes} Hot\n"
              "end statement\n");

    enter_text(statement_editor_conclusion_input, "5");
    // Item 0 is hot, which is what the stored statement gets below.
    wstest::choose_item(statement_editor_temperture_option, 0);
    wstest::press_ok(statement_editor);

    EXPECT_FALSE(shown(statement_editor));
    const auto project = stored();
    EXPECT_EQ(project->topics.size(), 8u);
    const auto* edited = topic_as<SovelStatement>(*project, 6);
    ASSERT_NE(edited, nullptr);
    // Each assumption pairs a topic id with whether it is assumed as such (true) or negated
    // (false).
    EXPECT_EQ(edited->assumptions, (std::set<SovelAssumption>{{2, true}, {3, false}}));
    EXPECT_EQ(edited->conclusion, 5);
    EXPECT_EQ(edited->mode, "Possible");
    EXPECT_EQ(edited->temperture_value, SovelTopic::hot);
}

TEST_F(EditorsTest, StatementAssumingBothFormsOpensWithTheNegatedRowFirst) {
    edit_topic(8);

    EXPECT_EQ(rows_of(statement_editor_assumption_list),
              (std::vector<std::string>{not_sign + "3", "3"}));
    // Item 0 of the temperature option matches topic 8's hot.
    EXPECT_EQ(statement_editor_mode_tree->getSelectedPos(), 9);  // Tense: Hurry up
    EXPECT_EQ(text_of(statement_editor_conclusion_input), "2");
    EXPECT_EQ(statement_editor_temperture_option->getValue(), 0);
}

TEST_F(EditorsTest, StatementWithAnUnknownModeKeepsTheTreesSelection) {
    auto odd = std::make_unique<SovelStatement>();
    odd->conclusion = 2;
    odd->mode_category = "Weather";
    odd->mode = "Sunny";
    add_local_topic(20, std::move(odd));
    // Row 13 is selected before Edit, so the test can show that an unknown mode leaves it alone.
    statement_editor_mode_tree->setSelectPos(13, 0);

    press_edit_on(20);

    // None of these rows is marked, since no category matches Weather.
    for (const long row : {0L, 4L, 8L, 11L}) {
        EXPECT_EQ(statement_editor_mode_tree->getItemValue(row, 0), 0) << row;
    }
    EXPECT_EQ(statement_editor_mode_tree->getSelectedPos(), 13);
    // Reading the form back gives the mode of the kept row 13, not the topic's Sunny.
    const auto statement = get_statament_form_statement_editor();
    EXPECT_EQ(statement->mode_category, "Consistency");
    EXPECT_EQ(statement->mode, "Inconsistent");
}

TEST_F(EditorsTest, EditedSchemeKeepsItsTemperatureAndIsReplacedUnderItsId) {
    // Preset to 2 so that the value 1 below can only come from the topic's warm.
    scheme_editor_temperture_option->setProperty(WSNvalue, 2);
    edit_topic(7);

    ASSERT_TRUE(shown(scheme_editor));
    EXPECT_EQ(scheme_editor_topic, 7);
    EXPECT_EQ(rows_of(scheme_editor_list), (std::vector<std::string>{"2", "3"}));
    EXPECT_EQ(scheme_editor_temperture_option->getValue(), 1);
    EXPECT_EQ(text_of(scheme_editor_description_preview),
              "#7 Scheme Warm\n"
              "     #2 Plan <Budget> {Build a bridge} Warm\n"
              "     #3 Factor [Rain] Hot\n"
              "end scheme\n");

    enter_text(scheme_editor_input, "4");
    // Topic 4 joins the list through the input and Add before OK.
    wstest::click(scheme_editor_add_button);
    wstest::press_ok(scheme_editor);

    EXPECT_FALSE(shown(scheme_editor));
    const auto project = stored();
    EXPECT_EQ(project->topics.size(), 8u);
    const auto* edited = topic_as<SovelScheme>(*project, 7);
    ASSERT_NE(edited, nullptr);
    EXPECT_EQ(edited->propositions, (std::set<int>{2, 3, 4}));
    EXPECT_EQ(edited->temperture_value, SovelTopic::warm);
    // The index row of a scheme counts its propositions, here 3.
    EXPECT_TRUE(index_shows("#7 Scheme 3 propositions Warm"));
}

TEST_F(EditorsTest, EditOnAnOpenSchemeEditorRebindsItAndRewritesThePreview) {
    // Item 5 of the new-topic type option is Scheme, which opens the scheme editor for a new
    // topic.
    wstest::choose_item(mainwindow_newtopic_type_option, 5);
    ASSERT_TRUE(shown(scheme_editor));

    press_edit_on(7);

    EXPECT_EQ(scheme_editor_topic, 7);
    // rfind from position 0 checks only that the preview starts with topic 7's header.
    EXPECT_EQ(text_of(scheme_editor_description_preview).rfind("#7 Scheme Warm\n", 0), 0u);
}

TEST_F(EditorsTest, EditDoesNothingForACompetitionOrAnAbsentTopic) {
    // 1 is the competition, 99 names no topic and 0 means no topic chosen.
    for (const int id : {1, 99, 0}) {
        press_edit_on(id);
        EXPECT_FALSE(shown(proposition_editor)) << id;
        EXPECT_FALSE(shown(statement_editor)) << id;
        EXPECT_FALSE(shown(scheme_editor)) << id;
    }
    EXPECT_EQ(proposition_editor_topic, 0);
    EXPECT_EQ(statement_editor_topic, 0);
    EXPECT_EQ(scheme_editor_topic, 0);
    // The last request code stays message_get, so no change request was sent.
    EXPECT_EQ(message_send.code, message_get);
}

TEST_F(EditorsTest, UnionUnderALostCompetitionCannotBeSentUntilOneIsGiven) {
    auto loose = std::make_unique<SovelUnion>();
    loose->name = "Loose";
    // Id 2 is a plan, so the union's competition names no competition.
    loose->competition = 2;  // a plan now
    loose->members = {2};
    add_local_topic(21, std::move(loose));

    press_edit_on(21);

    ASSERT_TRUE(shown(proposition_editor));
    // With no competition under which to list candidates, the listbox stays empty and the preview
    // is blank.
    EXPECT_EQ(proposition_editor_listbox->getNum(), 0);
    EXPECT_EQ(text_of(proposition_editor_preview), "");
    wstest::press_ok(proposition_editor);
    // OK is refused: the editor stays open and nothing is sent.
    EXPECT_TRUE(shown(proposition_editor));
    EXPECT_EQ(message_send.code, message_get);
}
