#include "client/mainwindow.h"
#include "toolkit/WS.h"

// Resets the panel to an empty Competition and hides the proposition and statement editors. The
// scheme editor stays as it is, and no editor's topic id or contents change.
void mainwindow_newtopic_cancel_button_activate(WSCbase*) {
    mainwindow_newtopic_name_input->setProperty(WSNlabelString, "");
    mainwindow_newtopic_competition_input->setProperty(WSNlabelString, "");
    mainwindow_newtopic_temperture_option->setProperty(WSNvalue, 0);
    proposition_editor->setVisible(false);
    statement_editor->setVisible(false);
    mainwindow_newtopic_type_option->setProperty(WSNvalue, 1);
    mainwindow_newtopic_type_option->execProcedure("ep_competition");
}

static WSCfunctionRegister op("mainwindow_newtopic_cancel_button_activate",
                              mainwindow_newtopic_cancel_button_activate);
