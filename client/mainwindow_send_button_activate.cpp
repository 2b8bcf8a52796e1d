#include <string>

#include "client/client_request.h"
#include "client/client_state.h"
#include "client/mainwindow.h"
#include "protocol/protocol.h"
#include "toolkit/WS.h"

// Send: the note field's text becomes the project's note. The flag is cleared first, so the
// get that follows (and every later reply) shows the note as the server stored it. A note that
// could not be delivered stays the user's unsent edit, so no later reply overwrites it.
void mainwindow_send_button_activate(WSCbase*) {
    mainwindow_project_note_protect = false;
    mainwindow_send_button->setProperty(WSNdet, false);
    mainwindow_refresh_button->setProperty(WSNdet, false);
    const std::string note = mainwindow_project_note->getString().str();
    if (!send_change_request(message_note, {}, &note)) {
        mainwindow_project_note_protect = true;
        mainwindow_send_button->setProperty(WSNdet, true);
        mainwindow_refresh_button->setProperty(WSNdet, true);
    }
}

static WSCfunctionRegister op("mainwindow_send_button_activate", mainwindow_send_button_activate);
