#include <memory>
#include <string>
#include <vector>

#include "client/client_request.h"
#include "client/client_state.h"
#include "client/editor_dialog.h"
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
    if (!ok_pressed(dialog)) {
        return;
    }
    const std::unique_ptr<SovelScheme> scheme = get_scheme_from_scheme_editor();
    if (scheme == nullptr || !scheme->valid()) {
        return;
    }
    if (send_topic_text(scheme->encode(), scheme_editor_topic)) {
        scheme_editor->setVisible(false);
    }
}

static WSCfunctionRegister op("scheme_editor_activate", scheme_editor_activate);
