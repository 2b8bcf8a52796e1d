/*
 * A name edit only rebuilds the preview; an empty name makes no proposition.
 */
#include "client/proposition_editor_routines.h"
#include "toolkit/WS.h"

void proposition_editor_name_input_change(WSCbase*) {
    refresh_proposition_editor_preview();
}

static WSCfunctionRegister op("proposition_editor_name_input_change",
                              proposition_editor_name_input_change);
