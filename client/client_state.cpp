/*
 * Defines the globals that the client's event procedures share, with their starting values. It
 * also defines a helper that previews, in a label, the topic whose id is typed in an input field.
 */
#include "client/client_state.h"

#include "client/typed_id.h"
#include "protocol/protocol.h"
#include "protocol/sovel_project.h"
#include "toolkit/WS.h"

SovelProject sovel_project;
Message message_send;
ClientProtocol* client_protocol = nullptr;
bool send_protocol_processing = false;
int selected_topic = 0;
std::vector<int> index_list_cache;
std::vector<int> small_neighbor_list_cache;
std::vector<int> neighbor_list_cache;
std::vector<int> bookmark_list_private_cache;
std::vector<int> proposition_editor_list_cache;
std::set<int> bookmark_list_cache;
bool rename_input_protected = false;
bool mainwindow_project_note_protect = false;
int proposition_editor_topic = 0;
int statement_editor_topic = 0;
int scheme_editor_topic = 0;
const char* const negation_symbol = "\xC2\xAC";

void update_competition_preview(SovelProject* project, WSCvifield* input, WSCvkslabel* label) {
    // The label is emptied first, so an unreadable id or an unknown topic leaves no stale preview.
    label->setProperty(WSNlabelString, WSCvariant(""));
    int id = 0;
    // The project is searched only when read_typed_id turns the input's text into an id.
    if (!read_typed_id(input->getString().str(), id)) {
        return;
    }
    const auto found = project->topics.find(id);
    if (found != project->topics.end()) {
        // abstract is given the id as well as the topic. For example, typing 12 shows the abstract
        // of topic 12.
        label->setProperty(WSNlabelString, WSCvariant(found->second->abstract(id)));
    }
}
