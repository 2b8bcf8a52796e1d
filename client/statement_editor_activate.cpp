#include <memory>
#include <string>
#include <vector>

#include "client/client_request.h"
#include "client/client_state.h"
#include "client/mainwindow.h"
#include "client/statement_editor_routines.h"
#include "protocol/protocol.h"
#include "protocol/sovel_project.h"
#include "toolkit/WS.h"

// OK sends a valid statement under the edited id (or as a new topic) and closes the editor once
// it reached the server; an invalid statement, or a network error, keeps the editor open with its
// contents. Cancel needs nothing here: the toolkit hides the dialog.
void statement_editor_activate(WSCbase* dialog) {
    auto* editor = static_cast<WSCbaseDialog*>(dialog->cast("WSCbaseDialog"));
    if (editor == nullptr || editor->getStatus() != 1) {
        return;
    }
    const std::unique_ptr<SovelStatement> statement = get_statament_form_statement_editor();
    if (statement == nullptr || !statement->valid()) {
        return;
    }
    const std::string text = statement->encode();
    std::vector<uint32_t> numbers;
    if (statement_editor_topic > 0) {
        numbers.push_back(static_cast<uint32_t>(statement_editor_topic));
    }
    if (send_change_request(message_replace, numbers, &text)) {
        statement_editor->setVisible(false);
    }
}

static WSCfunctionRegister op("statement_editor_activate", statement_editor_activate);
