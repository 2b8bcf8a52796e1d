#include "client/client_state.h"
#include "client/mainwindow.h"
#include "client/typed_id.h"
#include "protocol/sovel_project.h"
#include "toolkit/WS.h"

// Add is sensitive exactly while the input begins with the id of a proposition.
void scheme_editor_input_change(WSCbase*) {
    update_competition_preview(&sovel_project, scheme_editor_input,
                               scheme_editor_proposition_preview);
    int id = 0;
    scheme_editor_add_button->setProperty(
        WSNdet, read_typed_id_or_zero(scheme_editor_input->getString().str(), id) &&
                    names_a_proposition(sovel_project, id));
}

static WSCfunctionRegister op("scheme_editor_input_change", scheme_editor_input_change);
