#include "client/client_state.h"
#include "client/mainwindow.h"
#include "client/newtopic_panel.h"
#include "client/statement_editor_routines.h"
#include "toolkit/WS.h"

// Item procedure of Statement: the panel's inputs rest and the statement editor opens empty for
// a new statement, with the mode Pole / Yes and the temperature Hot.
void mainwindow_newtopic_type_option_ep_statement(WSCbase*) {
    enable_or_disable_mainwindow_newtopic_widgits();
    mainwindow_newtopic_name_input->setProperty(WSNdet, false);
    mainwindow_newtopic_competition_input->setProperty(WSNdet, false);
    mainwindow_newtopic_temperture_option->setProperty(WSNdet, false);

    statement_editor_assumption_list->delAll();
    statement_editor_assumption_list->updateList();
    statement_editor_conclusion_input->setProperty(WSNlabelString, "");
    select_vote_item(statement_editor_mode_tree, "Pole", "Yes");
    statement_editor_temperture_option->setProperty(WSNvalue, 0);
    statement_editor_topic = 0;
    statement_editor->setVisible(true);
}

static WSCfunctionRegister op("mainwindow_newtopic_type_option_ep_statement",
                              mainwindow_newtopic_type_option_ep_statement);
