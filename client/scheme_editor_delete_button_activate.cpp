/*
 * Delete removes the selected row of scheme_editor_list and refreshes the description preview.
 */
#include "client/mainwindow.h"
#include "client/scheme_editor_routines.h"
#include "toolkit/WS.h"

void scheme_editor_delete_button_activate(WSCbase*) {
    const long row = scheme_editor_list->getSelectedPos();
    // With no row selected, or a position past the end, nothing is removed, but Delete still turns
    // insensitive and the preview is still rewritten.
    if (row >= 0 && row < scheme_editor_list->getNum()) {
        scheme_editor_list->delPos(row);
        scheme_editor_list->updateList();
    }
    scheme_editor_delete_button->setProperty(WSNdet, false);
    update_scheme_editor_description_preview();
}

static WSCfunctionRegister op("scheme_editor_delete_button_activate",
                              scheme_editor_delete_button_activate);
