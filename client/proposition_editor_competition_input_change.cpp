/*
 * Keeps the proposition editor in step with its competition input. Each edit rewrites the
 * competition preview, refills the member list, then rebuilds the proposition preview. The list
 * holds rows only for a union whose input names a competition.
 */
#include <string>

#include "client/client_state.h"
#include "client/mainwindow.h"
#include "client/proposition_editor_routines.h"
#include "client/typed_id.h"
#include "protocol/sovel_project.h"
#include "protocol/sovel_proposition.h"
#include "toolkit/WS.h"

// Clearing the listbox and its cache together keeps row i of the list naming topic
// proposition_editor_list_cache[i], which construct_union relies on.
void refresh_proposition_editor_list() {
    proposition_editor_listbox->delAll();
    proposition_editor_list_cache.clear();
    int competition = 0;
    if (proposition_editor_type_option->getValue() == SovelTopic::type_union &&
        read_typed_id(proposition_editor_competition_input->getString().str(), competition) &&
        names_a_competition(sovel_project, competition)) {
        // names_a_competition has just held, so the topic at that id is read as a
        // SovelCompetition.
        const auto& parent =
            static_cast<const SovelCompetition&>(*sovel_project.topics.at(competition));
        for (const int child : parent.get_children(competition)) {
            proposition_editor_listbox->addItem(sovel_project.topics.at(child)->abstract(child),
                                                -1);
            proposition_editor_list_cache.push_back(child);
        }
    }
    proposition_editor_listbox->updateList();
}

// The list is refilled before the proposition preview, so a union's preview is built from the
// fresh list, with no rows selected.
void proposition_editor_competition_input_change(WSCbase*) {
    update_competition_preview(&sovel_project, proposition_editor_competition_input,
                               proposition_editor_competition_preview);
    refresh_proposition_editor_list();
    refresh_proposition_editor_preview();
}

static WSCfunctionRegister op("proposition_editor_competition_input_change",
                              proposition_editor_competition_input_change);
