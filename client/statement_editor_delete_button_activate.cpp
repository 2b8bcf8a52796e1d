/*
 * Removes the selected assumption row and refreshes the preview; a stale or missing selection
 * removes nothing. Delete turns insensitive in every case, until
 * statement_editor_assumption_list_selected sees a new selection.
 */
#include "client/mainwindow.h"
#include "client/statement_editor_routines.h"
#include "toolkit/WS.h"

void statement_editor_delete_button_activate(WSCbase*) {
    const long row = statement_editor_assumption_list->getSelectedPos();
    if (row >= 0 && row < statement_editor_assumption_list->getNum()) {
        statement_editor_assumption_list->delPos(row);
        statement_editor_assumption_list->updateList();
        update_statement_editor_preview_update();
    }
    statement_editor_delete_button->setProperty(WSNdet, false);
}

static WSCfunctionRegister op("statement_editor_delete_button_activate",
                              statement_editor_delete_button_activate);
