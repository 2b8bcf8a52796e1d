#include <string>

#include "client/client_request.h"
#include "client/client_state.h"
#include "client/mainwindow.h"
#include "protocol/protocol.h"
#include "toolkit/WS.h"

// Rename: sends the rename input's text as the new name of the shown topic. The server renames
// only topics that have a name, and only to a non-empty name.
void mainwindow_rename_button_activate(WSCbase* button) {
    if (selected_topic > 0) {
        const std::string name = mainwindow_rename_input->getString().str();
        send_change_request(message_rename, {static_cast<uint32_t>(selected_topic)}, &name);
    }
    rename_input_protected = false;
    button->setProperty(WSNdet, false);
}

static WSCfunctionRegister op("mainwindow_rename_button_activate",
                              mainwindow_rename_button_activate);
