/*
 * Reads the statement editor's widgets into a SovelStatement and keeps the preview label in step
 * with them. get_mode_from_tree turns the mode tree's selected row into a category and a value.
 * get_statament_form_statement_editor builds the statement from the temperature, the assumption
 * rows, that mode and the conclusion, and update_statement_editor_preview_update renders it. The
 * Add handler appends a row and then refreshes the preview through that same path.
 */
#include <cstring>
#include <memory>
#include <string>

#include "client/client_state.h"
#include "client/mainwindow.h"
#include "client/statement_editor_routines.h"
#include "client/typed_id.h"
#include "protocol/sovel_project.h"
#include "toolkit/WS.h"

void get_mode_from_tree(WSCtreeList* tree, std::string& category, std::string& value) {
    struct ModeRow {
        long row;
        const char* category;
        const char* value;
    };
    // Row numbers match the tree built by statement_editor_mode_tree_initialize; the category rows
    // 0, 4, 8 and 11 are absent on purpose, so selecting one falls through to the clearing below.
    static constexpr ModeRow value_rows[] = {
        {1, "Pole", "Yes"},
        {2, "Pole", "No"},
        {3, "Pole", "Neutral"},
        {5, "Possibility", "Possible"},
        {6, "Possibility", "Impossible"},
        {7, "Possibility", "Uncertain"},
        {9, "Tense", "Hurry up"},
        {10, "Tense", "Calm down"},
        {12, "Consistency", "Consistent"},
        {13, "Consistency", "Inconsistent"},
    };
    const long selected = tree->getSelectedPos();
    for (const ModeRow& mode : value_rows) {
        if (mode.row == selected) {
            category = mode.category;
            value = mode.value;
            return;
        }
    }
    value.clear();
}

std::unique_ptr<SovelStatement> get_statament_form_statement_editor() {
    auto statement = std::make_unique<SovelStatement>();
    statement->project = &sovel_project;
    statement->temperture_value =
        static_cast<SovelTopic::temperture>(statement_editor_temperture_option->getValue());

    // A row that begins with negation_symbol is a negated assumption, and the prefix is cut off
    // before the id is read; a row "12" is proposition 12, and the same text behind
    // negation_symbol is "if not" 12.
    const std::size_t prefix_length = std::strlen(negation_symbol);
    const long rows = statement_editor_assumption_list->getNum();
    for (long row = 0; row < rows; ++row) {
        const std::string text = statement_editor_assumption_list->getItem(row).str();
        SovelAssumption assumption;
        assumption.positive = text.compare(0, prefix_length, negation_symbol) != 0;
        const std::string id_text = assumption.positive ? text : text.substr(prefix_length);
        // A row without a leading number becomes proposition 0; only a number too large for an int
        // rejects the whole statement.
        if (!read_typed_id_or_zero(id_text, assumption.proposition)) {
            return nullptr;
        }
        statement->assumptions.insert(assumption);
    }

    std::string category;
    std::string value;
    get_mode_from_tree(statement_editor_mode_tree, category, value);
    statement->mode_category = category;
    statement->mode = value;
    int conclusion = 0;
    // An empty conclusion input still gives a statement, with conclusion 0; only an overflowing
    // number returns null.
    if (!read_typed_id_or_zero(statement_editor_conclusion_input->getString().str(), conclusion)) {
        return nullptr;
    }
    statement->conclusion = conclusion;
    return statement;
}

void update_statement_editor_preview_update() {
    const std::unique_ptr<SovelStatement> statement = get_statament_form_statement_editor();
    // A null statement blanks the preview instead of leaving the previous description on show.
    statement_editor_preview->setProperty(
        WSNlabelString, statement ? statement->description(statement_editor_topic) : "");
}

// Appends the typed assumption as a row, behind the NOT SIGN when Not is on, then resets the
// assumption entry.
void statement_editor_add_button_activate(WSCbase*) {
    std::string row = statement_editor_assumption_input->getString().str();
    if (statement_editor_not_toggle->getStatus()) {
        row = negation_symbol + row;
    }
    statement_editor_assumption_list->addItem(row, -1);
    statement_editor_assumption_list->updateList();
    update_statement_editor_preview_update();
    // Add stays insensitive until statement_editor_assumption_input_change finds a proposition id
    // in the entry again.
    statement_editor_add_button->setProperty(WSNdet, false);
    statement_editor_not_toggle->setStatus(false);
    statement_editor_assumption_input->setProperty(WSNlabelString, "");
}

static WSCfunctionRegister op("statement_editor_add_button_activate",
                              statement_editor_add_button_activate);
