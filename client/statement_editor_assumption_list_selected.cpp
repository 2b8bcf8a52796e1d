/*
 * Delete is sensitive only while the selected position is an existing row; the bounds check also
 * covers an empty list or no selection.
 */
#include "client/mainwindow.h"
#include "toolkit/WS.h"

void statement_editor_assumption_list_selected(WSCbase*) {
    const long row = statement_editor_assumption_list->getSelectedPos();
    statement_editor_delete_button->setProperty(
        WSNdet, row >= 0 && row < statement_editor_assumption_list->getNum());
}

static WSCfunctionRegister op("statement_editor_assumption_list_selected",
                              statement_editor_assumption_list_selected);
