#include "client/client_state.h"
#include "client/mainwindow.h"
#include "protocol/sovel_project.h"
#include "toolkit/WS.h"

// Reset: drops the user's edit and shows the note of the last project reply. Fetches nothing.
void mainwindow_refresh_button_activate(WSCbase*) {
    mainwindow_project_note_protect = false;
    mainwindow_send_button->setProperty(WSNdet, false);
    mainwindow_refresh_button->setProperty(WSNdet, false);
    mainwindow_project_note->setProperty(WSNlabelString, sovel_project.note);
}

static WSCfunctionRegister op("mainwindow_refresh_button_activate",
                              mainwindow_refresh_button_activate);
