/*
 * Opens the shown topic in the editor for its kind and fills that editor from the topic:
 * propositions go to the proposition editor, statements to the statement editor and schemes to the
 * scheme editor, each bound to the topic's id. select_vote_item, which the new-statement path also
 * uses, picks a category and a mode in the statement editor's mode tree, whose category rows sit
 * at fixed positions.
 */
#include <string>

#include "client/client_state.h"
#include "client/mainwindow.h"
#include "client/proposition_editor_routines.h"
#include "client/scheme_editor_routines.h"
#include "client/statement_editor_routines.h"
#include "protocol/sovel_project.h"
#include "protocol/sovel_proposition.h"
#include "toolkit/WS.h"

namespace {

// Rows of the mode tree that hold category headings; the rows between one heading and the next
// hold that category's values.
constexpr long category_rows[] = {0, 4, 8, 11};
// Row count of the mode tree, so the last category's values run up to row 13.
constexpr long mode_tree_rows = 14;

// The row after the last value row of the category at `category_row`.
long end_of_category(long category_row) {
    // Returns the first heading row after category_row: for 4 that is 8, so the values are rows 5
    // to 7; for 11 no heading follows and 14 is returned, giving rows 12 and 13.
    for (const long row : category_rows) {
        if (row > category_row) {
            return row;
        }
    }
    return mode_tree_rows;
}

void open_proposition(int id, const SovelProposition& proposition) {
    // A non-zero editor topic makes OK replace this topic; the type option is made sensitive here,
    // unlike the new-union path that keeps it fixed.
    proposition_editor_topic = id;
    proposition_editor_type_option->setProperty(WSNdet, true);
    proposition_editor_type_option->setProperty(WSNvalue, proposition.get_type());
    proposition_editor_temperture_option->setProperty(
        WSNvalue, static_cast<int>(proposition.temperture_value));
    proposition_editor_name_input->setProperty(WSNlabelString, proposition.name);
    // A competition below 1 is shown as an empty text, not as 0.
    proposition_editor_competition_input->setProperty(
        WSNlabelString,
        proposition.competition >= 1 ? std::to_string(proposition.competition) : std::string());
    // The list is rebuilt before selecting because rows are matched against
    // proposition_editor_list_cache; with members {3, 7} and a cache of [2, 3, 7], rows 1 and 2
    // are selected.
    refresh_proposition_editor_list();
    if (proposition.get_type() == SovelTopic::type_union) {
        const auto& members = static_cast<const SovelUnion&>(proposition).members;
        for (std::size_t row = 0; row < proposition_editor_list_cache.size(); ++row) {
            if (members.count(proposition_editor_list_cache[row]) != 0) {
                proposition_editor_listbox->setSelectPos(static_cast<long>(row), 1);
            }
        }
    }
    proposition_editor->setVisible(true);
}

void open_statement(int id, const SovelStatement& statement) {
    statement_editor_topic = id;
    statement_editor_assumption_list->delAll();
    for (const SovelAssumption& assumption : statement.assumptions) {
        // A negative assumption is listed as negation_symbol followed by its proposition id, a
        // positive one as the bare id.
        const std::string prefix = assumption.positive ? "" : negation_symbol;
        statement_editor_assumption_list->addItem(prefix + std::to_string(assumption.proposition),
                                                  -1);
    }
    statement_editor_assumption_list->updateList();
    select_vote_item(statement_editor_mode_tree, statement.mode_category, statement.mode);
    statement_editor_temperture_option->setProperty(WSNvalue,
                                                    static_cast<int>(statement.temperture_value));
    // Showing a hidden editor empties the conclusion, so it is written afterwards.
    statement_editor->setVisible(true);
    statement_editor_conclusion_input->setProperty(WSNlabelString,
                                                   std::to_string(statement.conclusion));
}

void open_scheme(int id, const SovelScheme& scheme) {
    scheme_editor_topic = id;
    scheme_editor_list->delAll();
    for (const int proposition : scheme.propositions) {
        scheme_editor_list->addItem(std::to_string(proposition), -1);
    }
    scheme_editor_list->updateList();
    // The scheme keeps its own temperature unless the user changes it in the editor.
    scheme_editor_temperture_option->setProperty(WSNvalue,
                                                 static_cast<int>(scheme.temperture_value));
    // Read before setVisible(true), which would make it true.
    const bool was_open = scheme_editor->getVisible();
    scheme_editor->setVisible(true);
    // Showing a hidden editor rewrites its preview; an open one would keep the previous one.
    if (was_open) {
        update_scheme_editor_description_preview();
    }
}

}  // namespace

void select_vote_item(WSCtreeList* tree, const std::string& mode_category,
                      const std::string& mode) {
    for (const long row : category_rows) {
        // Every heading row's value is set to 0 first, so only the matched category ends up with
        // 1.
        tree->setItemValue(row, 0, 0);
    }
    for (const long category_row : category_rows) {
        if (tree->getItem(category_row).str() != mode_category) {
            continue;
        }
        tree->setItemValue(category_row, 0, 1);
        for (long row = category_row + 1; row < end_of_category(category_row); ++row) {
            if (tree->getItem(row).str() == mode) {
                tree->setSelectPos(row, 1);
                return;
            }
        }
        // Stops at the first matching category even when no value row equals mode; if no heading
        // matches, nothing is selected.
        return;
    }
}

// Opens the topic shown in the viewer in the editor of its kind, bound to its id, so that the
// editor's OK replaces it. Competitions have no editor.
void mainwindow_edit_button_activate(WSCbase*) {
    const auto found = sovel_project.topics.find(selected_topic);
    if (found == sovel_project.topics.end()) {
        return;
    }
    const int id = found->first;
    const SovelTopic& topic = *found->second;
    if (topic.is_a_proposition()) {
        open_proposition(id, static_cast<const SovelProposition&>(topic));
    } else if (topic.get_type() == SovelTopic::type_statement) {
        open_statement(id, static_cast<const SovelStatement&>(topic));
    } else if (topic.get_type() == SovelTopic::type_scheme) {
        open_scheme(id, static_cast<const SovelScheme&>(topic));
    }
}

static WSCfunctionRegister op("mainwindow_edit_button_activate", mainwindow_edit_button_activate);
