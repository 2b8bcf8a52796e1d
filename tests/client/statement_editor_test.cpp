// The statement editor and its mode tree: assumption rows with the NOT SIGN, the mode, the
// conclusion, the preview, and what OK sends.

#include <memory>
#include <string>
#include <vector>

#include "client/statement_editor_routines.h"
#include "tests/client/editors_fixture.h"

using editors::enter_text;
using editors::rows_of;
using editors::sensitive;
using editors::shown;
using editors::text_of;

namespace {

// Prefix the assumption list puts before a row added with the NOT toggle on; rows written by hand
// below start with it to stand for a negated assumption.
const std::string not_sign = "\xC2\xAC";

// Choosing item 4 of the new-topic type option brings up the statement editor for an unsaved
// statement, as the first test asserts right after.
void open_for_new_statement() {
    wstest::choose_item(mainwindow_newtopic_type_option, 4);
}

// Add clears the entry and turns the toggle off again, so the toggle is pressed for each row that
// should be negated.
void add_assumption(const std::string& typed, bool negated) {
    enter_text(statement_editor_assumption_input, typed);
    if (negated) {
        wstest::click(statement_editor_not_toggle);
    }
    wstest::click(statement_editor_add_button);
}

// Rows 0, 4, 8 and 11 are the mode tree's category rows, and a value of 1 in column 0 marks one as
// open. The result lists the open rows in row order.
std::vector<long> open_categories() {
    std::vector<long> open;
    for (const long row : {0L, 4L, 8L, 11L}) {
        if (statement_editor_mode_tree->getItemValue(row, 0) == 1) {
            open.push_back(row);
        }
    }
    return open;
}

}  // namespace

TEST_F(EditorsTest, StatementWithAnIfNotAssumptionAndAModeReachesTheServer) {
    open_for_new_statement();
    ASSERT_TRUE(shown(statement_editor));

    enter_text(statement_editor_assumption_input, "3");
    EXPECT_EQ(text_of(statement_editor_assumption_preview), "#3 Factor [Rain] Hot");
    EXPECT_TRUE(sensitive(statement_editor_add_button));
    wstest::click(statement_editor_not_toggle);
    wstest::click(statement_editor_add_button);
    // The entry is ready for the next assumption.
    EXPECT_EQ(text_of(statement_editor_assumption_input), "");
    EXPECT_EQ(text_of(statement_editor_assumption_preview), "");
    EXPECT_FALSE(sensitive(statement_editor_add_button));
    EXPECT_FALSE(statement_editor_not_toggle->getStatus());
    // The leading space stays in the row text, yet the row still reads as id 2 in the stored
    // assumptions below.
    add_assumption(" 2", false);
    EXPECT_EQ(rows_of(statement_editor_assumption_list),
              (std::vector<std::string>{not_sign + "3", " 2"}));

    // Clicking a category row opens it, and row 6 is then its Impossible value. Only a value row
    // sets the mode.
    wstest::click_row(statement_editor_mode_tree, 4);  // the category Possibility opens
    wstest::click_row(statement_editor_mode_tree, 6);  // Impossible
    enter_text(statement_editor_conclusion_input, "4");
    EXPECT_EQ(text_of(statement_editor_conclusion_preview), "#4 Plan <Budget> {Raise taxes} Hot");
    wstest::choose_item(statement_editor_temperture_option, 1);

    // The unsaved statement renders with id 0. The plain assumption on 2 precedes the negated one
    // on 3 although it was added later, because assumptions are ordered by id.
    EXPECT_EQ(text_of(statement_editor_preview),
              "#0 Statement Warm\n"
              "    if #2 Plan <Budget> {Build a bridge} Warm\n"
              "    if not #3 Factor [Rain] Hot\n"
              "    Possibility: Impossible\n"
              "    #4 Plan <Budget> {Raise taxes} Hot\n"
              "end statement\n");

    wstest::press_ok(statement_editor);

    EXPECT_FALSE(shown(statement_editor));
    const auto project = stored();
    const auto* created = topic_as<SovelStatement>(*project, editors::first_new_id);
    ASSERT_NE(created, nullptr);
    // The second member is true for a plain assumption and false for a negated one.
    EXPECT_EQ(created->assumptions, (std::set<SovelAssumption>{{2, true}, {3, false}}));
    EXPECT_EQ(created->conclusion, 4);
    EXPECT_EQ(created->mode_category, "Possibility");
    EXPECT_EQ(created->mode, "Impossible");
    EXPECT_EQ(created->temperture_value, SovelTopic::warm);
    EXPECT_TRUE(
        index_shows("#9 Statement Warm [Possibility: Impossible] #4 Plan <Budget> {Raise taxes} "
                    "Hot"));
}

// Each case puts one fault into an otherwise complete form. Rows are written straight into the
// list, skipping the check Add makes, so a statement or an absent id can get in. Mode row 1 is the
// leaf Pole: Yes, and row 8 is the Tense category row.
TEST_F(EditorsTest, InvalidStatementKeepsTheEditorOpenAndSendsNothing) {
    struct Case {
        std::string what;
        std::vector<std::string> rows;
        long mode_row;
        std::string conclusion;
    };
    const std::vector<Case> cases = {
        {"no conclusion", {"2"}, 1, ""},
        {"a competition as conclusion", {"2"}, 1, "1"},
        {"a category row as mode", {"2"}, 8, "4"},
        {"an absent assumption", {"99"}, 1, "4"},
        {"a statement as assumption", {not_sign + "6"}, 1, "4"},
    };
    open_for_new_statement();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        statement_editor_assumption_list->delAll();
        for (const std::string& row : c.rows) {
            statement_editor_assumption_list->addItem(row, -1);
        }
        statement_editor_mode_tree->setSelectPos(c.mode_row, 1);
        enter_text(statement_editor_conclusion_input, c.conclusion);
        EXPECT_FALSE(get_statament_form_statement_editor()->valid());

        wstest::press_ok(statement_editor);
        EXPECT_TRUE(shown(statement_editor));
        // A code left at message_get is how these tests read that no request went out. The
        // revision check after the loop confirms the project never changed.
        EXPECT_EQ(message_send.code, message_get);
    }
    EXPECT_EQ(stored()->revision, editors::start_revision);
}

// Clicking a category row only opens it: the mode stays empty, the preview is unchanged, and the
// statement read from the form is not valid.
TEST_F(EditorsTest, ChoosingACategoryOpensItWithoutChangingThePreview) {
    open_for_new_statement();
    enter_text(statement_editor_conclusion_input, "4");
    const std::string preview = text_of(statement_editor_preview);

    wstest::click_row(statement_editor_mode_tree, 8);

    EXPECT_EQ(statement_editor_mode_tree->getItemValue(8, 0), 1);
    EXPECT_EQ(text_of(statement_editor_preview), preview);
    const auto statement = get_statament_form_statement_editor();
    EXPECT_EQ(statement->mode_category, "");
    EXPECT_EQ(statement->mode, "");
    EXPECT_FALSE(statement->valid());
}

// Before each case every category is opened and row 12 (Consistency: Consistent) is selected.
// select_vote_item leaves only the matching category open, and it selects a value row only when
// both texts match exactly.
TEST_F(EditorsTest, SelectVoteItemOpensTheCategoryAndSelectsItsValue) {
    struct Case {
        std::string category;
        std::string mode;
        std::vector<long> open;
        long selected;
    };
    const std::vector<Case> cases = {
        {"Tense", "Calm down", {8}, 10},
        {"Pole", "Neutral", {0}, 3},
        {"Consistency", "Inconsistent", {11}, 13},
        {"Possibility", "Maybe", {4}, 12},  // no such value: the earlier selection stays
        {"Nowhere", "Yes", {}, 12},         // no such category: everything closed
        {"pole", "Yes", {}, 12},            // texts must match exactly
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.category + " / " + c.mode);
        for (const long row : {0L, 4L, 8L, 11L}) {
            statement_editor_mode_tree->setItemValue(row, 0, 1);
        }
        statement_editor_mode_tree->setSelectPos(12, 0);
        select_vote_item(statement_editor_mode_tree, c.category, c.mode);
        EXPECT_EQ(open_categories(), c.open);
        EXPECT_EQ(statement_editor_mode_tree->getSelectedPos(), c.selected);
    }
}

// Value rows set both outputs, so row 10 gives Tense and Calm down. Category rows set the value to
// empty and leave the category as passed in: row 0 keeps its Pole preset, and rows 4, 8 and 11
// keep their empty start.
TEST_F(EditorsTest, ModeTreeRowsGiveTheirCategoryAndValue) {
    const std::vector<std::pair<std::string, std::string>> modes = {
        {"Pole", ""},
        {"Pole", "Yes"},
        {"Pole", "No"},
        {"Pole", "Neutral"},
        {"", ""},
        {"Possibility", "Possible"},
        {"Possibility", "Impossible"},
        {"Possibility", "Uncertain"},
        {"", ""},
        {"Tense", "Hurry up"},
        {"Tense", "Calm down"},
        {"", ""},
        {"Consistency", "Consistent"},
        {"Consistency", "Inconsistent"},
    };
    for (long row = 0; row < 14; ++row) {
        statement_editor_mode_tree->setSelectPos(row, 0);
        std::string category = row == 0 ? "Pole" : "";  // a category row leaves it as it was
        std::string value = "stale";
        get_mode_from_tree(statement_editor_mode_tree, category, value);
        EXPECT_EQ(category, modes[static_cast<std::size_t>(row)].first) << row;
        EXPECT_EQ(value, modes[static_cast<std::size_t>(row)].second) << row;
    }
}

// Rows become a set of (id, plain) pairs. The two plain rows on 2 collapse into one, "2 again"
// still reads as id 2, and the negated form sorts before the plain one.
TEST_F(EditorsTest, RepeatedRowsGiveOneAssumptionAndNegationComesFirst) {
    open_for_new_statement();
    add_assumption("2", false);
    add_assumption("2", false);
    add_assumption("2 again", true);
    EXPECT_EQ(rows_of(statement_editor_assumption_list),
              (std::vector<std::string>{"2", "2", not_sign + "2 again"}));

    const auto statement = get_statament_form_statement_editor();
    EXPECT_EQ(
        std::vector<SovelAssumption>(statement->assumptions.begin(), statement->assumptions.end()),
        (std::vector<SovelAssumption>{{2, false}, {2, true}}));
}

// Delete removes only the row chosen in the list and then goes insensitive. Activating it with no
// row chosen removes nothing, and removing the negated row on 3 drops the "if not" line from the
// preview.
TEST_F(EditorsTest, DeleteRemovesTheChosenRowOnly) {
    open_for_new_statement();
    add_assumption("2", false);
    add_assumption("3", true);
    add_assumption("4", false);

    // Without a chosen row Delete only becomes insensitive.
    statement_editor_delete_button->execProcedure(WSEV_ACTIVATE);
    EXPECT_EQ(statement_editor_assumption_list->getNum(), 3);
    EXPECT_FALSE(sensitive(statement_editor_delete_button));

    wstest::click_row(statement_editor_assumption_list, 1);
    EXPECT_TRUE(sensitive(statement_editor_delete_button));
    wstest::click(statement_editor_delete_button);

    EXPECT_EQ(rows_of(statement_editor_assumption_list), (std::vector<std::string>{"2", "4"}));
    EXPECT_FALSE(sensitive(statement_editor_delete_button));
    EXPECT_EQ(text_of(statement_editor_preview).find("if not"), std::string::npos);
}

// Add turns sensitive only for 2 and 5. A competition (1), a statement (6), topic 7, an absent id
// and text with no leading number are refused, while both previews render whatever topic an id
// names.
TEST_F(EditorsTest, AddAcceptsOnlyPropositionsWhilePreviewsShowAnyTopic) {
    open_for_new_statement();
    const std::vector<std::pair<std::string, bool>> cases = {
        {"1", false}, {"2", true},   {"5", true},  {"6", false},
        {"7", false}, {"99", false}, {"x", false},
    };
    for (const auto& [typed, addable] : cases) {
        enter_text(statement_editor_assumption_input, typed);
        EXPECT_EQ(sensitive(statement_editor_add_button), addable) << typed;
    }
    enter_text(statement_editor_assumption_input, "1");
    EXPECT_EQ(text_of(statement_editor_assumption_preview), "#1 Competition <Budget> Hot");
    enter_text(statement_editor_conclusion_input, "1");
    EXPECT_EQ(text_of(statement_editor_conclusion_preview), "#1 Competition <Budget> Hot");
}

// lose_server makes OK fail with the network error while the editor stays open with its fields
// intact. After find_server_again, a second OK stores the statement, closes the editor and appends
// the new id to the index list cache.
TEST_F(EditorsTest, StatementSendFailureKeepsTheEditorOpenUntilTheServerIsBack) {
    open_for_new_statement();
    add_assumption("2", false);
    enter_text(statement_editor_conclusion_input, "4");
    lose_server();
    wstest::press_ok(statement_editor);

    EXPECT_EQ(wstest::message_box_texts(), (std::vector<std::string>{"Network error when exec."}));
    EXPECT_TRUE(shown(statement_editor));
    EXPECT_EQ(text_of(statement_editor_conclusion_input), "4");

    find_server_again();
    wstest::press_ok(statement_editor);
    EXPECT_FALSE(shown(statement_editor));
    EXPECT_NE(topic_as<SovelStatement>(*stored(), editors::first_new_id), nullptr);
    EXPECT_EQ(index_list_cache.back(), editors::first_new_id);
}

// Cancel hides the editor and clears the entry, the toggle and the conclusion. The assumption
// rows, the mode selection (row 1, never changed here) and temperature item 2 survive.
TEST_F(EditorsTest, ShowingOrHidingResetsTheEntryButKeepsRowsModeAndTemperature) {
    open_for_new_statement();
    add_assumption("2", false);
    enter_text(statement_editor_assumption_input, "3");
    wstest::click(statement_editor_not_toggle);
    enter_text(statement_editor_conclusion_input, "4");
    wstest::choose_item(statement_editor_temperture_option, 2);

    wstest::press_cancel(statement_editor);

    EXPECT_FALSE(shown(statement_editor));
    EXPECT_EQ(text_of(statement_editor_assumption_input), "");
    EXPECT_FALSE(statement_editor_not_toggle->getStatus());
    EXPECT_FALSE(sensitive(statement_editor_add_button));
    EXPECT_EQ(text_of(statement_editor_conclusion_input), "");
    EXPECT_EQ(text_of(statement_editor_conclusion_preview), "");
    EXPECT_EQ(rows_of(statement_editor_assumption_list), (std::vector<std::string>{"2"}));
    EXPECT_EQ(statement_editor_mode_tree->getSelectedPos(), 1);
    EXPECT_EQ(statement_editor_temperture_option->getValue(), 2);
}
