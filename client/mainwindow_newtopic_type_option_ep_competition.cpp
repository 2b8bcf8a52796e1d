#include "client/mainwindow.h"
#include "client/newtopic_panel.h"
#include "toolkit/WS.h"

// Item procedure of Competition: a name and a temperature, no competition id.
void mainwindow_newtopic_type_option_ep_competition(WSCbase*) {
    enable_or_disable_mainwindow_newtopic_widgits();
    mainwindow_newtopic_name_input->setProperty(WSNdet, true);
    mainwindow_newtopic_competition_input->setProperty(WSNdet, false);
    mainwindow_newtopic_temperture_option->setProperty(WSNdet, true);
}

static WSCfunctionRegister op("mainwindow_newtopic_type_option_ep_competition",
                              mainwindow_newtopic_type_option_ep_competition);
