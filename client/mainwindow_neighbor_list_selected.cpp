#include "client/mainwindow.h"
#include "toolkit/WS.h"

// A neighbour row was chosen: Open can show it.
void mainwindow_neighbor_list_selected(WSCbase*) {
    mainwindow_neighbor_open_button->setProperty(WSNdet, true);
}

static WSCfunctionRegister op("mainwindow_neighbor_list_selected",
                              mainwindow_neighbor_list_selected);
