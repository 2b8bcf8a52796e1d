#include "client/client_state.h"
#include "client/mainwindow.h"
#include "client/newtopic_panel.h"
#include "client/proposition_editor_routines.h"
#include "toolkit/WS.h"

// Item procedure of Union: the panel's inputs rest and the proposition editor opens for a new
// union, fixed to that type, with the panel's name, competition and temperature.
void mainwindow_newtopic_type_ep_union(WSCbase*) {
    enable_or_disable_mainwindow_newtopic_widgits();
    mainwindow_newtopic_name_input->setProperty(WSNdet, false);
    mainwindow_newtopic_competition_input->setProperty(WSNdet, false);
    mainwindow_newtopic_temperture_option->setProperty(WSNdet, false);

    proposition_editor_topic = 0;
    proposition_editor_type_option->setProperty(WSNvalue, 2);
    proposition_editor_type_option->setProperty(WSNdet, false);
    proposition_editor_name_input->setProperty(WSNlabelString,
                                               mainwindow_newtopic_name_input->getString());
    proposition_editor_competition_input->setProperty(
        WSNlabelString, mainwindow_newtopic_competition_input->getString());
    proposition_editor_temperture_option->setProperty(
        WSNvalue, mainwindow_newtopic_temperture_option->getProperty(WSNvalue));
    refresh_proposition_editor_list();
    refresh_proposition_editor_preview();
    proposition_editor->setVisible(true);
}

static WSCfunctionRegister op("mainwindow_newtopic_type_ep_union",
                              mainwindow_newtopic_type_ep_union);
