#include "toolkit/lists.h"

#include <QItemSelectionModel>
#include <QListWidget>
#include <QMouseEvent>
#include <QStyledItemDelegate>

#include "toolkit/peers.h"

namespace {

using wsi::contains;

constexpr int level_role = Qt::UserRole + 1;

class ListWidget : public QListWidget {
  public:
    // Counts selection changes, so that a press that changed nothing can be told apart.
    int selection_serial = 0;
    std::function<void()> pressed_without_change;

  protected:
    // Re-clicking the selected row changes no selection and emits no selection signal; it is a
    // choice all the same.
    void mousePressEvent(QMouseEvent* event) override {
        int before = selection_serial;
        QListWidget::mousePressEvent(event);
        if (selection_serial == before && itemAt(event->position().toPoint()) != nullptr &&
            pressed_without_change) {
            pressed_without_change();
        }
    }
};

// Indents a tree row by its level; the row's text stays plain.
class IndentDelegate : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyleOptionViewItem indented(option);
        indented.rect.adjust(16 * index.data(level_role).toInt(), 0, 0, 0);
        QStyledItemDelegate::paint(painter, indented, index);
    }
};

class ListPeer : public wsi::WidgetPeer {
  public:
    explicit ListPeer(WSClist* owner) : wsi::WidgetPeer(owner, new ListWidget()) {
        list()->setSelectionMode(QAbstractItemView::SingleSelection);
        list()->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);  // until WSNhbarVisible 1
        QObject::connect(list(), &QListWidget::itemSelectionChanged, context(), [this, owner] {
            ++list()->selection_serial;
            if (!guard) {
                owner->execProcedure(WSEV_ITEM_SELECTED);  // clicks, keys, toggles
            }
        });
        list()->pressed_without_change = [owner] { owner->execProcedure(WSEV_ITEM_SELECTED); };
    }
    ~ListPeer() override { list()->pressed_without_change = nullptr; }
    ListWidget* list() const { return static_cast<ListWidget*>(widget()); }
    bool inRange(long row) const { return row >= 0 && row < static_cast<long>(rows.size()); }

    // Guards the layer's own changes: Qt reports most of them as selection changes.
    bool guard = false;
    std::vector<std::string> rows;
};

struct Guard {
    explicit Guard(ListPeer* peer) : peer_(peer), previous_(peer->guard) { peer->guard = true; }
    ~Guard() { peer_->guard = previous_; }
    ListPeer* peer_;
    bool previous_;
};

constexpr std::string_view list_properties[] = {WSNreverseSelect, WSNhbarVisible,
                                                WSNmultipleSelect};
constexpr std::string_view tree_properties[] = {WSNiconVisible};

ListPeer* list_peer(const WSClist* list) {
    return static_cast<ListPeer*>(list->peer());
}

}  // namespace

// ---- WSClist ----

WSClist::WSClist(WSCbase* parent, const char* instance_name) : WSCbase(parent, instance_name) {}

std::unique_ptr<wsi::Peer> WSClist::createPeer() {
    return std::make_unique<ListPeer>(this);
}

bool WSClist::acceptsProperty(std::string_view name) const {
    return contains(list_properties, name) || WSCbase::acceptsProperty(name);
}

void WSClist::propertyChanged(std::string_view name, const WSCvariant& value) {
    ListPeer* peer = list_peer(this);
    if (name == WSNmultipleSelect) {
        Guard guard(peer);
        peer->list()->setSelectionMode(value.getLong() != 0 ? QAbstractItemView::MultiSelection
                                                            : QAbstractItemView::SingleSelection);
    } else if (name == WSNhbarVisible) {
        peer->list()->setHorizontalScrollBarPolicy(value.getLong() != 0 ? Qt::ScrollBarAsNeeded
                                                                        : Qt::ScrollBarAlwaysOff);
    } else if (name == WSNreverseSelect) {
        // Accepted; selections always show in the palette's highlight.
    } else {
        WSCbase::propertyChanged(name, value);
    }
}

bool WSClist::isKindOf(std::string_view name) const {
    return name == "WSClist" || WSCbase::isKindOf(name);
}

void WSClist::addItem(const WSCstring& text, long position) {
    ListPeer* peer = list_peer(this);
    Guard guard(peer);
    long count = static_cast<long>(peer->rows.size());
    if (position < 0 || position > count) {
        position = count;
    }
    auto* item = new QListWidgetItem(wsi::to_qstring(text.str()));
    peer->list()->insertItem(static_cast<int>(position), item);
    peer->rows.insert(peer->rows.begin() + position, text.str());
    item_values_.insert(item_values_.begin() + position, std::vector<long>{1, 0});
    applyRowState();
}

void WSClist::delAll() {
    ListPeer* peer = list_peer(this);
    Guard guard(peer);
    peer->list()->clear();
    peer->rows.clear();
    item_values_.clear();
}

void WSClist::delPos(long position) {
    ListPeer* peer = list_peer(this);
    if (!peer->inRange(position)) {
        return;
    }
    Guard guard(peer);
    delete peer->list()->takeItem(static_cast<int>(position));
    peer->rows.erase(peer->rows.begin() + position);
    item_values_.erase(item_values_.begin() + position);
    // Removing the selected row would move the selection to the next row.
    peer->list()->clearSelection();
    applyRowState();
}

WSCstring WSClist::getItem(long position) const {
    ListPeer* peer = list_peer(this);
    return peer->inRange(position) ? WSCstring(peer->rows[static_cast<std::size_t>(position)])
                                   : WSCstring();
}

long WSClist::getNum() const {
    return static_cast<long>(list_peer(this)->rows.size());
}

void WSClist::updateList() {
    list_peer(this)->list()->viewport()->update();
}

void WSClist::setSelectPos(long position, long notify) {
    ListPeer* peer = list_peer(this);
    if (!peer->inRange(position)) {
        return;
    }
    {
        Guard guard(peer);
        QListWidget* list = peer->list();
        if (list->selectionMode() != QAbstractItemView::MultiSelection) {
            list->clearSelection();
        }
        QListWidgetItem* item = list->item(static_cast<int>(position));
        item->setSelected(true);
        // Moves the keyboard position only; setCurrentRow would change a multiple selection.
        list->selectionModel()->setCurrentIndex(list->indexFromItem(item),
                                                QItemSelectionModel::NoUpdate);
        list->scrollToItem(item);
    }
    if (notify == 1) {
        execProcedure(WSEV_ITEM_SELECTED);
    }
}

long WSClist::getSelectedPos() const {
    return getSelectedNextPos(-1);
}

long WSClist::getSelectedNextPos(long position) const {
    ListPeer* peer = list_peer(this);
    for (long row = position + 1; row < static_cast<long>(peer->rows.size()); ++row) {
        if (peer->list()->item(static_cast<int>(row))->isSelected()) {
            return row;
        }
    }
    return -1;
}

void WSClist::setItemValue(long position, long item, long value) {
    if (position < 0 || position >= static_cast<long>(item_values_.size()) || item < 0) {
        return;
    }
    std::vector<long>& values = item_values_[static_cast<std::size_t>(position)];
    if (static_cast<long>(values.size()) <= item) {
        values.resize(static_cast<std::size_t>(item) + 1, 0);
    }
    values[static_cast<std::size_t>(item)] = value;
    applyRowState();
}

long WSClist::getItemValue(long position, long item) const {
    if (position < 0 || position >= static_cast<long>(item_values_.size()) || item < 0) {
        return 0;
    }
    const std::vector<long>& values = item_values_[static_cast<std::size_t>(position)];
    return item < static_cast<long>(values.size()) ? values[static_cast<std::size_t>(item)] : 0;
}

WSCbool WSClist::isRowShown(long position) const {
    ListPeer* peer = list_peer(this);
    return peer->inRange(position) && !peer->list()->isRowHidden(static_cast<int>(position));
}

// The selection a press on the row makes, as QAbstractItemView makes it: the row alone in a
// single-selection list, the row toggled in a multiple-selection list.
void WSClist::clickRow(long position) {
    ListPeer* peer = list_peer(this);
    if (!peer->inRange(position) || !peer->list()->isEnabled()) {
        return;
    }
    QListWidget* list = peer->list();
    int before = peer->list()->selection_serial;
    QModelIndex index = list->model()->index(static_cast<int>(position), 0);
    bool multiple = list->selectionMode() == QAbstractItemView::MultiSelection;
    list->selectionModel()->setCurrentIndex(
        index, multiple ? QItemSelectionModel::Toggle : QItemSelectionModel::ClearAndSelect);
    if (peer->list()->selection_serial == before) {
        execProcedure(WSEV_ITEM_SELECTED);
    }
}

// ---- WSCtreeList ----

WSCtreeList::WSCtreeList(WSCbase* parent, const char* instance_name)
    : WSClist(parent, instance_name) {}

std::unique_ptr<wsi::Peer> WSCtreeList::createPeer() {
    auto peer = std::make_unique<ListPeer>(this);
    peer->list()->setItemDelegate(new IndentDelegate(peer->list()));
    return peer;
}

bool WSCtreeList::acceptsProperty(std::string_view name) const {
    return contains(tree_properties, name) || WSClist::acceptsProperty(name);
}

bool WSCtreeList::isKindOf(std::string_view name) const {
    return name == "WSCtreeList" || WSClist::isKindOf(name);
}

// A level-1 row shows only while the nearest level-0 row above it is open.
void WSCtreeList::applyRowState() {
    ListPeer* peer = list_peer(this);
    bool category_open = true;
    for (long row = 0; row < getNum(); ++row) {
        long level = getItemValue(row, 1);
        QListWidgetItem* item = peer->list()->item(static_cast<int>(row));
        item->setData(level_role, static_cast<int>(level));
        if (level == 0) {
            category_open = getItemValue(row, 0) != 0;
            peer->list()->setRowHidden(static_cast<int>(row), false);
        } else {
            peer->list()->setRowHidden(static_cast<int>(row), !category_open);
        }
    }
}
