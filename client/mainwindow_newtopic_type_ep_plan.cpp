/*
 * Decides whether the new-topic panel's OK button is sensitive and prepares the panel for a plan
 * or a factor. A competition needs only a name; a plan or factor needs a name plus a competition
 * text that is empty or the id of a competition of the project; any other type keeps OK
 * insensitive.
 */
#include <string>

#include "client/client_state.h"
#include "client/mainwindow.h"
#include "client/newtopic_panel.h"
#include "client/typed_id.h"
#include "protocol/sovel_project.h"
#include "toolkit/WS.h"

namespace {

// Values of the panel's type option, matching the type codes from which the OK handler builds
// topics.
constexpr long type_competition = 1;
constexpr long type_plan = 2;
constexpr long type_factor = 3;

// Empty, or the id of a competition of the project.
bool competition_text_acceptable(const WSCstring& text) {
    if (text.getChars() == 0) {
        return true;
    }
    int id = 0;
    // Text that is not a readable id, or an id that names no competition, is refused.
    return read_typed_id(text.str(), id) && names_a_competition(sovel_project, id);
}

}  // namespace

void enable_or_disable_mainwindow_newtopic_widgits() {
    const long type = mainwindow_newtopic_type_option->getValue();
    const bool has_name = mainwindow_newtopic_name_input->getString().getChars() > 0;
    bool acceptable = false;
    if (type == type_competition) {
        acceptable = has_name;
    } else if (type == type_plan || type == type_factor) {
        acceptable = has_name && competition_text_acceptable(
                                     mainwindow_newtopic_competition_input->getString());
    }
    mainwindow_newtopic_ok_button->setProperty(WSNdet, acceptable);
}

// Item procedure of Plan and Factor: the panel composes the topic itself.
void mainwindow_newtopic_type_ep_plan(WSCbase*) {
    enable_or_disable_mainwindow_newtopic_widgits();
    mainwindow_newtopic_name_input->setProperty(WSNdet, true);
    mainwindow_newtopic_competition_input->setProperty(WSNdet, true);
    mainwindow_newtopic_temperture_option->setProperty(WSNdet, true);
}

static WSCfunctionRegister op("mainwindow_newtopic_type_ep_plan", mainwindow_newtopic_type_ep_plan);
