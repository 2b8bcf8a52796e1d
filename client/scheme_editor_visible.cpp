#include "client/mainwindow.h"
#include "client/scheme_editor_routines.h"
#include "toolkit/WS.h"

// Each showing and hiding resets the entry and rewrites the preview; the rows and the
// temperature stay.
void scheme_editor_visible(WSCbase*) {
    scheme_editor_delete_button->setProperty(WSNdet, false);
    scheme_editor_input->setProperty(WSNlabelString, "");
    scheme_editor_add_button->setProperty(WSNdet, false);
    update_scheme_editor_description_preview();
}

static WSCfunctionRegister op("scheme_editor_visible", scheme_editor_visible);
