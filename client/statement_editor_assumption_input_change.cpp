/*
 * Keeps Add's sensitivity and the assumption completion preview in step with the typed text. Text
 * without a leading number reads as id 0, which must still pass names_a_proposition; an
 * overflowing number makes Add insensitive at once.
 */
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
    statement_editor_add_button->setProperty(
        WSNdet, read_typed_id_or_zero(statement_editor_assumption_input->getString().str(), id) &&
                    names_a_proposition(sovel_project, id));
}

static WSCfunctionRegister op("statement_editor_assumption_input_change",
                              statement_editor_assumption_input_change);
