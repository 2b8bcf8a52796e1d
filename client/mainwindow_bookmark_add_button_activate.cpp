#include "client/browsing.h"
#include "client/client_state.h"
#include "client/configuration.h"
#include "client/mainwindow.h"
#include "protocol/sovel_project.h"
#include "toolkit/WS.h"

// Add: bookmarks the shown topic and stores the project's whole bookmark set under the hash the
// project has now.
void mainwindow_bookmark_add_button_activate(WSCbase*) {
    if (sovel_project.topics.find(selected_topic) == sovel_project.topics.end())
        return;
    if (!bookmark_list_cache.insert(selected_topic).second)
        return;
    update_bookmark_list();
    mainwindow_bookmark_add_button->setProperty(WSNdet, false);
    configuration.project_configurations[sovel_project.hash].bookmarks = bookmark_list_cache;
    configuration.write();
}

static WSCfunctionRegister op("mainwindow_bookmark_add_button_activate",
                              mainwindow_bookmark_add_button_activate);
