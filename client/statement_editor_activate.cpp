#include <memory>
#include <string>
#include <vector>

#include "client/client_request.h"
#include "client/client_state.h"
#include "client/editor_dialog.h"
#include "client/mainwindow.h"
#include "client/statement_editor_routines.h"
#include "protocol/protocol.h"
#include "protocol/sovel_project.h"
#include "toolkit/WS.h"

// OK sends a valid statement under the edited id (or as a new topic) and closes the editor once
// it reached the server; an invalid statement, or a network error, keeps the editor open with its
// contents. Cancel needs nothing here: the toolkit hides the dialog.
void statement_editor_activate(WSCbase* dialog) {
    if (!ok_pressed(dialog)) {
        return;
    }
    const std::unique_ptr<SovelStatement> statement = get_statament_form_statement_editor();
    if (statement == nullptr || !statement->valid()) {
        return;
    }
    if (send_topic_text(statement->encode(), statement_editor_topic)) {
        statement_editor->setVisible(false);
    }
}

static WSCfunctionRegister op("statement_editor_activate", statement_editor_activate);
