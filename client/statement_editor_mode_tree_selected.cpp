/*
 * An empty value from get_mode_from_tree separates a category row, or no valid row, from a value
 * row. On a category row, item value 1 (the level) is 0, and setting item value 0 to 1 opens that
 * category.
 */
#include <string>

#include "client/mainwindow.h"
#include "client/statement_editor_routines.h"
#include "toolkit/WS.h"

// A value row gives the statement its mode; a category row only opens.
void statement_editor_mode_tree_selected(WSCbase*) {
    std::string category;
    std::string value;
    get_mode_from_tree(statement_editor_mode_tree, category, value);
    if (!value.empty()) {
        update_statement_editor_preview_update();
        return;
    }
    const long row = statement_editor_mode_tree->getSelectedPos();
    if (row >= 0 && statement_editor_mode_tree->getItemValue(row, 1) == 0) {
        statement_editor_mode_tree->setItemValue(row, 0, 1);
    }
}

static WSCfunctionRegister op("statement_editor_mode_tree_selected",
                              statement_editor_mode_tree_selected);
