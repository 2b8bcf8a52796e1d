/*
 * When the new-topic panel's competition text changes, OK's sensitivity is checked again and the
 * preview is updated for the competition that the text names in the current project.
 */
#include "client/client_state.h"
#include "client/mainwindow.h"
#include "client/newtopic_panel.h"
#include "toolkit/WS.h"

void mainwindow_newtopic_competition_input_change(WSCbase*) {
    enable_or_disable_mainwindow_newtopic_widgits();
    update_competition_preview(&sovel_project, mainwindow_newtopic_competition_input,
                               mainwindow_newtopic_competition_preview);
}

static WSCfunctionRegister op("mainwindow_newtopic_competition_input_change",
                              mainwindow_newtopic_competition_input_change);
