#include "client/client_state.h"

#include <cstdlib>
#include <string>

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
    label->setProperty(WSNlabelString, WSCvariant(""));
    const std::string text = input->getString().str();
    const char* start = text.c_str();
    char* end = nullptr;
    const long number = std::strtol(start, &end, 10);
    if (end == start) {
        return;
    }
    const auto found = project->topics.find(static_cast<int>(number));
    if (found != project->topics.end()) {
        const int id = found->first;
        label->setProperty(WSNlabelString, WSCvariant(found->second->abstract(id).c_str()));
    }
}
