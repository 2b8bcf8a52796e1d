#include "client/client_state.h"
#include "client/mainwindow.h"
#include "toolkit/WS.h"

// Runs on every change of the rename input's text, typed or set by the viewer: Rename is
// sensitive while there is a name to send, and the text counts as the user's.
void mainwindow_rename_input_change(WSCbase*) {
    mainwindow_rename_button->setProperty(WSNdet,
                                          mainwindow_rename_input->getString().getChars() > 0);
    rename_input_protected = true;
}

static WSCfunctionRegister op("mainwindow_rename_input_change", mainwindow_rename_input_change);
