/*
 * Add appends the typed text as a scheme row and refreshes the description preview. The other
 * scheme editor procedures call the same preview routine after their own changes.
 */
#include <memory>

#include "client/client_state.h"
#include "client/mainwindow.h"
#include "client/scheme_editor_routines.h"
#include "protocol/sovel_project.h"
#include "toolkit/WS.h"

void update_scheme_editor_description_preview() {
    const std::unique_ptr<SovelScheme> scheme = get_scheme_from_scheme_editor();
    // Rebuilt from every row and the temperature on each call, so the result never depends on
    // which change came before.
    scheme_editor_description_preview->setProperty(
        WSNlabelString, scheme ? scheme->description(scheme_editor_topic) : "");
}

// Appends the typed text as a row and empties the input.
void scheme_editor_add_button_activate(WSCbase*) {
    scheme_editor_list->addItem(scheme_editor_input->getString(), -1);
    scheme_editor_list->updateList();
    update_scheme_editor_description_preview();
    // Add turns insensitive; scheme_editor_input_change makes it sensitive again only once the
    // input begins with a proposition's id.
    scheme_editor_add_button->setProperty(WSNdet, false);
    scheme_editor_input->setProperty(WSNlabelString, "");
}

static WSCfunctionRegister op("scheme_editor_add_button_activate",
                              scheme_editor_add_button_activate);
