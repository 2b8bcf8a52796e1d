#include "client/proposition_editor_routines.h"
#include "toolkit/WS.h"

// The preview first, then the list: right after a switch to Union the preview shows the union
// without members.
void proposition_editor_type_option_change(WSCbase*) {
    refresh_proposition_editor_preview();
    refresh_proposition_editor_list();
}

static WSCfunctionRegister op("proposition_editor_type_option_change",
                              proposition_editor_type_option_change);
