#include <string>

#include "client/client_state.h"
#include "client/mainwindow.h"
#include "protocol/sovel_project.h"
#include "toolkit/WS.h"

// A change of the note field that makes it differ from the project's note is the user's unsent
// edit: project replies leave the field alone until Send, Reset or Connect. Editing back to the
// stored note keeps the flag and the buttons as they are.
void mainwindow_project_note_change(WSCbase*) {
    const std::string text = mainwindow_project_note->getString().str();
    if (text == sovel_project.note)
        return;
    mainwindow_project_note_protect = true;
    mainwindow_send_button->setProperty(WSNdet, true);
    mainwindow_refresh_button->setProperty(WSNdet, true);
}

static WSCfunctionRegister op("mainwindow_project_note_change", mainwindow_project_note_change);
