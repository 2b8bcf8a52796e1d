/*
 * Rebuilds the proposition preview from the editor's fields. Picking rows in the member list
 * changes a union's members, so it refreshes the preview too.
 */
#include <memory>

#include "client/client_state.h"
#include "client/mainwindow.h"
#include "client/proposition_editor_routines.h"
#include "protocol/sovel_proposition.h"
#include "toolkit/WS.h"

void refresh_proposition_editor_preview() {
    const std::unique_ptr<SovelProposition> proposition =
        construct_proposition_from_proposition_editor();
    // No proposition leaves an empty label rather than the previous description.
    if (proposition == nullptr) {
        proposition_editor_preview->setProperty(WSNlabelString, "");
        return;
    }
    proposition_editor_preview->setProperty(WSNlabelString,
                                            proposition->description(proposition_editor_topic));
}

void proposition_editor_list_selected(WSCbase*) {
    refresh_proposition_editor_preview();
}

static WSCfunctionRegister op("proposition_editor_list_selected", proposition_editor_list_selected);
