#include "client/mainwindow.h"
#include "toolkit/WS.h"

// Each showing and hiding resets the assumption entry and empties the conclusion. The rows, the
// mode tree and the temperature stay.
void statement_editor_vidible(WSCbase*) {
    statement_editor_delete_button->setProperty(WSNdet, false);
    statement_editor_assumption_input->setProperty(WSNlabelString, "");
    statement_editor_not_toggle->setStatus(false);
    statement_editor_add_button->setProperty(WSNdet, false);
    statement_editor_conclusion_input->setProperty(WSNlabelString, "");
}

static WSCfunctionRegister op("statement_editor_vidible", statement_editor_vidible);
