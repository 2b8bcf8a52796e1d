#include <cstdio>

#include "client/browsing.h"
#include "client/client_state.h"
#include "client/mainwindow.h"
#include "client/typed_id.h"
#include "client/update_controller.h"
#include "protocol/sovel_project.h"
#include "toolkit/WS.h"

void update_jump_input() {
    char text[16];
    std::snprintf(text, sizeof text, "%d", selected_topic);
    mainwindow_jump_input->setProperty(WSNlabelString, text);
}

// Every route that chooses a topic ends here: a typed id that names a topic of the project
// becomes the shown topic, and the viewer is refreshed. Anything else is ignored.
void mainwindow_jump_input_change(WSCbase*) {
    int id = 0;
    if (!read_typed_id(mainwindow_jump_input->getString().str(), id))
        return;
    if (sovel_project.topics.find(id) == sovel_project.topics.end())
        return;
    selected_topic = id;
    refresh_topic_viewer();
    mainwindow_bookmark_add_button->setProperty(WSNdet,
                                                bookmark_list_cache.count(selected_topic) == 0);
}

static WSCfunctionRegister op("mainwindow_jump_input_change", mainwindow_jump_input_change);
