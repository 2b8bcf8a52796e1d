/*
 * Each edit of the conclusion refreshes its own completion preview and the whole statement
 * preview, because the conclusion id is part of the statement's description.
 */
#include "client/client_state.h"
#include "client/mainwindow.h"
#include "client/statement_editor_routines.h"
#include "protocol/sovel_project.h"
#include "toolkit/WS.h"

void statement_editor_conclusion_input_change(WSCbase*) {
    update_competition_preview(&sovel_project, statement_editor_conclusion_input,
                               statement_editor_conclusion_preview);
    update_statement_editor_preview_update();
}

static WSCfunctionRegister op("statement_editor_conclusion_input_change",
                              statement_editor_conclusion_input_change);
