/*
 * A change of the new-topic name checks OK again, which needs a non-empty name.
 */
#include "client/newtopic_panel.h"
#include "toolkit/WS.h"

void mainwindow_newtopic_name_input_change(WSCbase*) {
    enable_or_disable_mainwindow_newtopic_widgits();
}

static WSCfunctionRegister op("mainwindow_newtopic_name_input_change",
                              mainwindow_newtopic_name_input_change);
