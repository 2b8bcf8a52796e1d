#pragma once

#include <memory>
#include <string>

class SovelStatement;
class WSCtreeList;

// Routines of the statement editor and its mode tree. The tree's rows are fixed: the categories
// "Pole" (row 0), "Possibility" (4), "Tense" (8) and "Consistency" (11), each followed by its
// values.

// Writes the mode of the tree's selected row: for a value row, its category and value; for a
// category row, no row or any other row, `value` := "" and `category` is left as it was.
void get_mode_from_tree(WSCtreeList* tree, std::string& category, std::string& value);

// Closes every category, then opens the category named `mode_category` and selects (notifying)
// its value row named `mode`. An unknown category leaves every category closed; an unknown
// value leaves the category open. In both cases the tree's selection stays as it was.
void select_vote_item(WSCtreeList* tree, const std::string& mode_category, const std::string& mode);

// The statement that the editor's widgets describe, with `project` = &sovel_project: one
// assumption per distinct row (a row beginning with negation_symbol is "if not"), the mode of the
// tree's selected row, the conclusion input's id (0 when it has none) and the temperature. Null
// when a row or the conclusion holds a number that does not fit an int (it names no topic).
std::unique_ptr<SovelStatement> get_statament_form_statement_editor();

// Shows in statement_editor_preview the description of the statement that the editor
// describes, rendered with statement_editor_topic as its id, or nothing when there is none.
void update_statement_editor_preview_update();
