/*
 * A temperature change rewrites the scheme's description preview, rebuilt with the new
 * temperature.
 */
#include "client/scheme_editor_routines.h"
#include "toolkit/WS.h"

void scheme_editor_temperture_option_change(WSCbase*) {
    update_scheme_editor_description_preview();
}

static WSCfunctionRegister op("scheme_editor_temperture_option_change",
                              scheme_editor_temperture_option_change);
