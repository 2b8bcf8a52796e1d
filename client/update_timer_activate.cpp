#include <string>

#include "client/client_protocol.h"
#include "client/client_state.h"
#include "client/colors.h"
#include "client/expose_message.h"
#include "client/mainwindow.h"
#include "client/shown_project.h"
#include "protocol/protocol.h"
#include "protocol/sovel_project.h"
#include "toolkit/WS.h"

namespace {

// The box runs a nested event loop in which refresh ticks keep arriving; this
// keeps those ticks from opening boxes inside boxes while the server stays
// unreachable.
bool message_box_open = false;

}  // namespace

bool message_box_is_open() {
    return message_box_open;
}

void expose_message(const char* text) {
    if (message_box_open)
        return;
    WSCmessageDialog* dialog = WSGIappMessageDialog();
    change_colors(dialog);
    dialog->setProperty(WSNdefaultPosition, 1);
    dialog->setProperty(WSNok, 1);
    dialog->setProperty(WSNno, 0);
    dialog->setProperty(WSNcancel, 0);
    dialog->setProperty(WSNlabelString, text);
    message_box_open = true;
    dialog->popup();
    message_box_open = false;
}

void update_timer_activate(WSCbase*) {
    // A tick inside an open box skips its get: the next tick after the box is
    // closed fetches.
    if (message_box_open)
        return;

    message_send.code = 0;
    message_send.numbers.clear();
    message_send.strings.clear();
    message_send.code = message_get;
    const ProjectAddress address = request_address();
    message_send.strings.push_back(address.project_name);
    // A revision only names a version of the project it came from: asked of another project
    // that happens to have the same revision, the server would answer "unchanged" and leave
    // the earlier topics on screen under the other name. Revision 0 matches only a project
    // that the server has never stored, which reads as empty.
    message_send.numbers.push_back(address == sovel_project_source ? sovel_project.revision : 0);

    ClientProtocolGet reader;
    reader.project = &sovel_project;
    reader.source = address;
    client_protocol = &reader;
    // A reply cut short fails the request as an unreachable server does: the screen keeps what
    // it showed, and the user is told.
    if (client_socket->exec() != 0 || reader.cut)
        expose_message("Network error when exec.");
    client_protocol = nullptr;
}

static WSCfunctionRegister op("update_timer_activate", update_timer_activate);
