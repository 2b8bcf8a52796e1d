/*
 * Rebuilds the bookmark list widget from the set of bookmarked topic ids and handles the choice of
 * a row. update_bookmark_list lists only ids the current project still has, and it keeps them in
 * bookmark_list_private_cache in row order. Both selection handlers map a row position back to its
 * topic id through that cache. The Add button is made sensitive exactly when the shown topic is
 * not yet bookmarked.
 */
#include "client/browsing.h"
#include "client/client_state.h"
#include "client/mainwindow.h"
#include "protocol/sovel_project.h"
#include "toolkit/WS.h"

void update_bookmark_list() {
    bookmark_list_private_cache.clear();
    mainwindow_bookmark_list->delAll();
    for (int id : bookmark_list_cache) {
        auto found = sovel_project.topics.find(id);
        if (found == sovel_project.topics.end())
            continue;
        bookmark_list_private_cache.push_back(id);
        mainwindow_bookmark_list->addItem(found->second->abstract(id), -1);
    }
    mainwindow_bookmark_list->updateList();
    mainwindow_bookmark_add_button->setProperty(WSNdet,
                                                bookmark_list_cache.count(selected_topic) == 0);
}

// A bookmark row was chosen: its topic is shown (not while a project reply is applied) and
// Remove can take it off.
void mainwindow_bookmark_list_selected(WSCbase*) {
    const long position = mainwindow_bookmark_list->getSelectedPos();
    // Rows and cache entries match one to one, so a negative or past-the-end position returns
    // without changing anything.
    if (position < 0 || position >= static_cast<long>(bookmark_list_private_cache.size()))
        return;
    if (!send_protocol_processing) {
        selected_topic = bookmark_list_private_cache[static_cast<std::size_t>(position)];
    }
    update_jump_input();
    mainwindow_bookmark_remove_button->setProperty(WSNdet, true);
}

static WSCfunctionRegister op("mainwindow_bookmark_list_selected",
                              mainwindow_bookmark_list_selected);
