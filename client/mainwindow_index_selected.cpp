#include "client/client_protocol.h"
#include "client/client_state.h"
#include "client/mainwindow.h"
#include "protocol/sovel_project.h"
#include "toolkit/WS.h"

// A row of the index was chosen: the small neighbour list shows that topic in row 0 and, below
// it, the topics it refers to that pass the temperature filter; row 0 is then selected.
void mainwindow_index_selected(WSCbase*) {
    const long position = mainwindow_index_list->getSelectedPos();
    if (position < 0 || position >= static_cast<long>(index_list_cache.size()))
        return;
    const int id = index_list_cache[static_cast<std::size_t>(position)];
    auto chosen = sovel_project.topics.find(id);
    if (chosen == sovel_project.topics.end())
        return;

    mainwindow_small_neighbor_list->delAll();
    small_neighbor_list_cache.clear();
    mainwindow_small_neighbor_list->addItem(chosen->second->abstract(id), -1);
    small_neighbor_list_cache.push_back(id);

    bool hot = false, warm = false, cold = false;
    get_temperture_filter_values(hot, warm, cold);
    for (int neighbour_id : chosen->second->small_neighbor(id)) {
        auto neighbour = sovel_project.topics.find(neighbour_id);
        if (neighbour == sovel_project.topics.end())
            continue;
        if (!passes_temperture_filter(*neighbour->second, hot, warm, cold))
            continue;
        mainwindow_small_neighbor_list->addItem(neighbour->second->abstract(neighbour_id), -1);
        small_neighbor_list_cache.push_back(neighbour_id);
    }

    mainwindow_small_neighbor_list->setSelectPos(0, 1);
    mainwindow_small_neighbor_list->updateList();
}

static WSCfunctionRegister op("mainwindow_index_selected", mainwindow_index_selected);
