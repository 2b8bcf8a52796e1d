#include <memory>
#include <string>
#include <vector>

#include "client/client_request.h"
#include "client/client_state.h"
#include "client/mainwindow.h"
#include "client/scheme_editor_routines.h"
#include "client/typed_id.h"
#include "protocol/protocol.h"
#include "protocol/sovel_project.h"
#include "toolkit/WS.h"

std::unique_ptr<SovelScheme> get_scheme_from_scheme_editor() {
    auto scheme = std::make_unique<SovelScheme>();
    scheme->project = &sovel_project;
    const long rows = scheme_editor_list->getNum();
    for (long row = 0; row < rows; ++row) {
        int id = 0;
        if (!read_typed_id_or_zero(scheme_editor_list->getItem(row).str(), id)) {
            return nullptr;
        }
        scheme->propositions.insert(id);
    }
    scheme->temperture_value =
        static_cast<SovelTopic::temperture>(scheme_editor_temperture_option->getValue());
    return scheme;
}

// OK sends a valid scheme under the edited id (or as a new topic) and closes the editor once it
// reached the server; an invalid scheme, or a network error, keeps the editor open with its rows.
// Cancel needs nothing here: the toolkit hides the dialog.
void scheme_editor_activate(WSCbase* dialog) {
    auto* editor = static_cast<WSCbaseDialog*>(dialog->cast("WSCbaseDialog"));
    if (editor == nullptr || editor->getStatus() != 1) {
        return;
    }
    const std::unique_ptr<SovelScheme> scheme = get_scheme_from_scheme_editor();
    if (scheme == nullptr || !scheme->valid()) {
        return;
    }
    const std::string text = scheme->encode();
    std::vector<uint32_t> numbers;
    if (scheme_editor_topic > 0) {
        numbers.push_back(static_cast<uint32_t>(scheme_editor_topic));
    }
    if (send_change_request(message_replace, numbers, &text)) {
        scheme_editor->setVisible(false);
    }
}

static WSCfunctionRegister op("scheme_editor_activate", scheme_editor_activate);
