/*
 * Turns the proposition editor's widgets into a plan, factor or union and sends it when OK is
 * pressed. construct_proposition_from_proposition_editor reads the type, temperature, name and
 * competition id, then hands off to construct_union or construct_atomic by type. Either helper
 * returns null when the fields make no proposition, and so does the whole routine for any other
 * type. A union's members come from the selected rows of proposition_editor_listbox mapped through
 * proposition_editor_list_cache, so that list and cache must be filled together. The preview
 * refresh calls the same routine, so preview and OK agree on what the fields make.
 */
#include <memory>
#include <string>
#include <vector>

#include "client/client_request.h"
#include "client/client_state.h"
#include "client/editor_dialog.h"
#include "client/mainwindow.h"
#include "client/proposition_editor_routines.h"
#include "client/typed_id.h"
#include "protocol/protocol.h"
#include "protocol/sovel_project.h"
#include "protocol/sovel_proposition.h"
#include "toolkit/WS.h"

namespace {

// Null unless the name is non-empty and the competition id is at least 1 and names a competition
// of sovel_project: a union cannot go without one.
std::unique_ptr<SovelUnion> construct_union(const std::string& name, int competition) {
    if (name.empty() || competition < 1 || !names_a_competition(sovel_project, competition)) {
        return nullptr;
    }
    auto built = std::make_unique<SovelUnion>();
    built->name = name;
    built->competition = competition;
    // Walks the selection from the first selected row through getSelectedNextPos until a negative
    // row comes back; with nothing selected the union has no members.
    for (long row = proposition_editor_listbox->getSelectedPos(); row >= 0;
         row = proposition_editor_listbox->getSelectedNextPos(row)) {
        // A selected row past the cache's end is skipped rather than read.
        if (static_cast<size_t>(row) < proposition_editor_list_cache.size()) {
            built->members.insert(proposition_editor_list_cache[static_cast<size_t>(row)]);
        }
    }
    return built;
}

std::unique_ptr<SovelAtomicProposition> construct_atomic(long type, const std::string& name,
                                                         int competition) {
    if (name.empty()) {
        return nullptr;
    }
    // An id below 1 counts as none and is stored as 0; for example, an input without a leading
    // number reads as 0 and gives a plan or factor without a competition. An id of 1 or more must
    // name a competition.
    if (competition < 1) {
        competition = 0;
    } else if (!names_a_competition(sovel_project, competition)) {
        return nullptr;
    }
    std::unique_ptr<SovelAtomicProposition> built;
    // Any type other than plan becomes a factor; the caller passes only plan or factor.
    if (type == SovelTopic::type_plan) {
        built = std::make_unique<SovelPlan>();
    } else {
        built = std::make_unique<SovelFactor>();
    }
    built->name = name;
    built->competition = competition;
    return built;
}

}  // namespace

std::unique_ptr<SovelProposition> construct_proposition_from_proposition_editor() {
    const long type = proposition_editor_type_option->getValue();
    const long temperature = proposition_editor_temperture_option->getValue();
    const std::string name = proposition_editor_name_input->getString().str();
    int competition = 0;
    // A competition text that fails to read makes no proposition of any type.
    if (!read_typed_id_or_zero(proposition_editor_competition_input->getString().str(),
                               competition)) {
        return nullptr;
    }

    std::unique_ptr<SovelProposition> proposition;
    // The editor's type items carry the type codes of the topics they make.
    if (type == SovelTopic::type_union) {
        proposition = construct_union(name, competition);
    } else if (type == SovelTopic::type_plan || type == SovelTopic::type_factor) {
        proposition = construct_atomic(type, name, competition);
    }
    if (proposition != nullptr) {
        proposition->project = &sovel_project;
        // The option's value is cast straight to the temperature enum, so its item values are
        // taken as the enum's codes.
        proposition->temperture_value = static_cast<SovelTopic::temperture>(temperature);
    }
    return proposition;
}

// OK sends the proposition under the edited id (or as a new topic) and closes the editor, also
// after a network error; OK with fields that make no proposition does nothing. Cancel needs
// nothing here: the toolkit hides the dialog.
void proposition_editor_activate(WSCbase* dialog) {
    if (!ok_pressed(dialog)) {
        return;
    }
    const std::unique_ptr<SovelProposition> proposition =
        construct_proposition_from_proposition_editor();
    if (proposition == nullptr) {
        return;
    }
    send_topic_text(proposition->encode(), proposition_editor_topic);
    proposition_editor->setVisible(false);
}

static WSCfunctionRegister op("proposition_editor_activate", proposition_editor_activate);
