/*
 * Any selection in the scheme list makes Delete sensitive.
 */
#include "client/mainwindow.h"
#include "toolkit/WS.h"

void scheme_editor_list_selected(WSCbase*) {
    scheme_editor_delete_button->setProperty(WSNdet, true);
}

static WSCfunctionRegister op("scheme_editor_list_selected", scheme_editor_list_selected);
