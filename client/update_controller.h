#pragma once

#include <memory>
#include <vector>

// The topic viewer's pages are rebuilt lazily: each page that shows data of the selected topic
// has an item with a stale flag. A refresh marks every item stale and rebuilds only the page on
// screen; a stale page is rebuilt when the user turns to it.

class UpdateControllerItem {
  public:
    bool need_update = true;  // the page is stale

    virtual ~UpdateControllerItem() = default;
    // Rebuilds the item's page from sovel_project and selected_topic.
    virtual void update() const = 0;
};

// The "Description" page: the description text, the rename input, the temperature option and
// the sensitivity of Edit, the rename input, the temperature option (and of bookmark Add when
// the topic does not exist).
class UpdateControllerItemDescription final : public UpdateControllerItem {
  public:
    void update() const override;
};

// The "Neibourgh" page: the neighbour list with neighbor_list_cache; Open turns insensitive.
class UpdateControllerItemNeighbor final : public UpdateControllerItem {
  public:
    void update() const override;
};

// One slot per page of mainwindow_topic_viewer_index_form, indexed by the page value:
// Description, Vote (none), Neibourgh, Discussion (none). Both items start stale.
extern std::vector<std::unique_ptr<UpdateControllerItem>> update_controller_topic_viewer;

// Marks every item stale, then rebuilds the page on screen if it has an item.
void refresh_topic_viewer();

// Rebuilds the item of `page` if there is one and it is stale; otherwise does nothing.
void update_topic_viewer_page(unsigned long page);
