/*
 * Holds the topic viewer's page items with their stale flags, and fills the Description and
 * Neighbour pages from sovel_project and selected_topic. refresh_topic_viewer marks every item
 * stale and rebuilds only the page that mainwindow_topic_viewer_index_form shows.
 * update_topic_viewer_page rebuilds a page at most once per refresh.
 */
#include "client/update_controller.h"

#include "client/client_state.h"
#include "client/mainwindow.h"
#include "protocol/sovel_project.h"
#include "toolkit/WS.h"

namespace {

std::vector<std::unique_ptr<UpdateControllerItem>> make_topic_viewer_items() {
    std::vector<std::unique_ptr<UpdateControllerItem>> items;
    items.push_back(std::make_unique<UpdateControllerItemDescription>());
    // The null slots keep each item at the index of its page value; pages 1 and 3 have no item, so
    // update_topic_viewer_page skips them.
    items.push_back(nullptr);
    items.push_back(std::make_unique<UpdateControllerItemNeighbor>());
    items.push_back(nullptr);
    return items;
}

}  // namespace

std::vector<std::unique_ptr<UpdateControllerItem>> update_controller_topic_viewer =
    make_topic_viewer_items();

void refresh_topic_viewer() {
    for (auto& item : update_controller_topic_viewer) {
        if (item)
            item->need_update = true;
    }
    update_topic_viewer_page(mainwindow_topic_viewer_index_form->getProperty(WSNvalue));
}

void update_topic_viewer_page(unsigned long page) {
    // A page value past the last slot, such as 4 with four slots, is ignored.
    if (page >= update_controller_topic_viewer.size())
        return;
    UpdateControllerItem* item = update_controller_topic_viewer[page].get();
    if (item == nullptr || !item->need_update)
        return;
    item->update();
    item->need_update = false;
}

void UpdateControllerItemDescription::update() const {
    auto found = sovel_project.topics.find(selected_topic);
    // When selected_topic is not in the project, the page's texts stay as they were and only its
    // controls turn insensitive.
    if (found == sovel_project.topics.end()) {
        mainwindow_edit_button->setProperty(WSNdet, false);
        mainwindow_rename_input->setProperty(WSNdet, false);
        mainwindow_temperture_option->setProperty(WSNdet, false);
        mainwindow_bookmark_add_button->setProperty(WSNdet, false);
        return;
    }
    const SovelTopic& topic = *found->second;
    mainwindow_description_textbox->setProperty(WSNlabelString, topic.description(selected_topic));

    // While a reply rebuilds the index, a name the user is typing stays in the input.
    if (topic.has_a_name() && (!send_protocol_processing || !rename_input_protected)) {
        rename_input_protected = false;
        // Runs mainwindow_rename_input_change, which sets rename_input_protected again.
        mainwindow_rename_input->setProperty(WSNlabelString,
                                             static_cast<const SovelNamedTopic&>(topic).name);
        mainwindow_rename_button->setProperty(WSNdet, false);
    }
    mainwindow_temperture_option->setProperty(WSNvalue, static_cast<long>(topic.temperture_value));

    // The Disconnect button's sensitivity stands for a live connection; without it nothing on this
    // page is editable.
    const bool connected = mainwindow_disconnect_button->getProperty(WSNdet);
    const int type = topic.get_type();
    // Edit opens only for propositions, statements and schemes; every other topic type keeps it
    // insensitive.
    mainwindow_edit_button->setProperty(
        WSNdet, connected && (topic.is_a_proposition() || type == SovelTopic::type_statement ||
                              type == SovelTopic::type_scheme));
    mainwindow_rename_input->setProperty(WSNdet, topic.has_a_name() && connected);
    mainwindow_temperture_option->setProperty(WSNdet, connected);
}

void UpdateControllerItemNeighbor::update() const {
    // The list and neighbor_list_cache are cleared together and filled in the same order, so row n
    // of the list shows the id at cache index n.
    mainwindow_neighbor_list->delAll();
    neighbor_list_cache.clear();
    auto found = sovel_project.topics.find(selected_topic);
    if (found != sovel_project.topics.end()) {
        for (int id : found->second->neighbor(selected_topic)) {
            auto neighbour = sovel_project.topics.find(id);
            // Neighbour ids that the project does not hold are skipped in both the list and the
            // cache, which keeps the two aligned.
            if (neighbour == sovel_project.topics.end())
                continue;
            mainwindow_neighbor_list->addItem(neighbour->second->abstract(id), -1);
            neighbor_list_cache.push_back(id);
        }
    }
    // Any earlier selection went with the old rows, so Open waits for a new selection.
    mainwindow_neighbor_open_button->setProperty(WSNdet, false);
}
