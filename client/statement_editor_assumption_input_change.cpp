#include "client/client_state.h"
#include "client/mainwindow.h"
#include "client/typed_id.h"
#include "protocol/sovel_project.h"
#include "toolkit/WS.h"

// Add is sensitive exactly while the input begins with the id of a proposition.
void statement_editor_assumption_input_change(WSCbase*) {
    update_competition_preview(&sovel_project, statement_editor_assumption_input,
                               statement_editor_assumption_preview);
    int id = 0;
    bool names_a_proposition = false;
    if (read_typed_id_or_zero(statement_editor_assumption_input->getString().str(), id)) {
        const auto found = sovel_project.topics.find(id);
        names_a_proposition =
            found != sovel_project.topics.end() && found->second->is_a_proposition();
    }
    statement_editor_add_button->setProperty(WSNdet, names_a_proposition);
}

static WSCfunctionRegister op("statement_editor_assumption_input_change",
                              statement_editor_assumption_input_change);
