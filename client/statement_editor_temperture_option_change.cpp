/*
 * A new temperature changes the statement's description, so the preview is rebuilt from all of the
 * editor's widgets.
 */
#include "client/statement_editor_routines.h"
#include "toolkit/WS.h"

void statement_editor_temperture_option_change(WSCbase*) {
    update_statement_editor_preview_update();
}

static WSCfunctionRegister op("statement_editor_temperture_option_change",
                              statement_editor_temperture_option_change);
