/*
 * Handles Disconnect: the update timer stops, the host, port and project inputs and Connect become
 * sensitive while Disconnect, Send and Refresh do not, the project note stops taking input, and
 * the new-topic panel is cancelled and made insensitive.
 */
#include "client/mainwindow.h"
#include "toolkit/WS.h"

// Stops the refresh and returns the window to its unconnected state. Nothing is
// sent or cleared: the last project stays browsable.
void mainwindow_disconnect_button_activate(WSCbase*) {
    update_timer->setProperty(WSNrunning, false);

    mainwindow_host_input->setProperty(WSNdet, true);
    mainwindow_port_input->setProperty(WSNdet, true);
    mainwindow_project_input->setProperty(WSNdet, true);
    mainwindow_connect_button->setProperty(WSNdet, true);

    mainwindow_disconnect_button->setProperty(WSNdet, false);
    mainwindow_send_button->setProperty(WSNdet, false);
    mainwindow_refresh_button->setProperty(WSNdet, false);

    mainwindow_project_note->setProperty(WSNenableInput, false);

    // Runs the Cancel button's activate procedure, which empties the panel and hides the
    // proposition and statement editors, before the panel's widgets go insensitive.
    mainwindow_newtopic_cancel_button->execProcedure(WSEV_ACTIVATE);
    mainwindow_newtopic_cancel_button->setProperty(WSNdet, false);
    mainwindow_newtopic_type_option->setProperty(WSNdet, false);
    mainwindow_newtopic_temperture_option->setProperty(WSNdet, false);
    mainwindow_newtopic_name_input->setProperty(WSNdet, false);
    mainwindow_newtopic_competition_input->setProperty(WSNdet, false);
}

static WSCfunctionRegister op("mainwindow_disconnect_button_activate",
                              mainwindow_disconnect_button_activate);
