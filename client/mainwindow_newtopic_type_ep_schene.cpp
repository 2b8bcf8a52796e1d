#include "client/client_state.h"
#include "client/mainwindow.h"
#include "client/newtopic_panel.h"
#include "toolkit/WS.h"

// Item procedure of Scheme: the panel's inputs rest and the scheme editor opens empty for a new
// scheme. Its temperature option keeps the value it had.
void mainwindow_newtopic_type_ep_schene(WSCbase*) {
    enable_or_disable_mainwindow_newtopic_widgits();
    mainwindow_newtopic_name_input->setProperty(WSNdet, false);
    mainwindow_newtopic_competition_input->setProperty(WSNdet, false);
    mainwindow_newtopic_temperture_option->setProperty(WSNdet, false);

    scheme_editor_list->delAll();
    scheme_editor_list->updateList();
    scheme_editor_topic = 0;
    scheme_editor->setVisible(true);
}

static WSCfunctionRegister op("mainwindow_newtopic_type_ep_schene",
                              mainwindow_newtopic_type_ep_schene);
