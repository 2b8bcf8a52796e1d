#include "client/browsing.h"
#include "client/client_state.h"
#include "client/configuration.h"
#include "client/mainwindow.h"
#include "protocol/sovel_project.h"
#include "toolkit/WS.h"

// Remove: takes the chosen bookmark row off and stores the project's whole bookmark set under
// the hash the project has now.
void mainwindow_bookmark_remove_button_activate(WSCbase*) {
    const long position = mainwindow_bookmark_list->getSelectedPos();
    if (position < 0 || position >= static_cast<long>(bookmark_list_private_cache.size()))
        return;
    const int id = bookmark_list_private_cache[static_cast<std::size_t>(position)];
    if (bookmark_list_cache.erase(id) == 0)
        return;
    update_bookmark_list();
    mainwindow_bookmark_remove_button->setProperty(WSNdet, false);
    configuration.project_configurations[sovel_project.hash].bookmarks = bookmark_list_cache;
    configuration.write();
}

static WSCfunctionRegister op("mainwindow_bookmark_remove_button_activate",
                              mainwindow_bookmark_remove_button_activate);
