/*
 * Open shows the neighbour chosen in the neighbour list: a position outside neighbor_list_cache,
 * including no selection, does nothing; otherwise the viewer switches to page 0 and the jump input
 * is set to the neighbour's id.
 */
#include "client/browsing.h"
#include "client/client_state.h"
#include "client/mainwindow.h"
#include "toolkit/WS.h"

// Open: the chosen neighbour is shown on the "Description" page.
void mainwindow_neighbor_open_button_activate(WSCbase*) {
    const long position = mainwindow_neighbor_list->getSelectedPos();
    if (position < 0 || position >= static_cast<long>(neighbor_list_cache.size()))
        return;
    mainwindow_topic_viewer_index_form->setProperty(WSNvalue, 0);
    selected_topic = neighbor_list_cache[static_cast<std::size_t>(position)];
    update_jump_input();
}

static WSCfunctionRegister op("mainwindow_neighbor_open_button_activate",
                              mainwindow_neighbor_open_button_activate);
