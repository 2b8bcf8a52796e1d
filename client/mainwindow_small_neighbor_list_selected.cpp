#include "client/browsing.h"
#include "client/client_state.h"
#include "client/mainwindow.h"
#include "toolkit/WS.h"

// A row of the small neighbour list was chosen. While a project reply is applied the shown topic
// stays (the row may now hold another topic); the viewer is refreshed in either case.
void mainwindow_small_neighbor_list_selected(WSCbase*) {
    const long position = mainwindow_small_neighbor_list->getSelectedPos();
    if (position < 0 || position >= static_cast<long>(small_neighbor_list_cache.size()))
        return;
    if (!send_protocol_processing) {
        selected_topic = small_neighbor_list_cache[static_cast<std::size_t>(position)];
    }
    update_jump_input();
}

static WSCfunctionRegister op("mainwindow_small_neighbor_list_selected",
                              mainwindow_small_neighbor_list_selected);
