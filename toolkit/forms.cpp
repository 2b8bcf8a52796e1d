/*
 * Lays out the container widgets: a plain form, a titled group form, a split form built on a
 * QSplitter and a tabbed index form. The least-extent functions work out, from stored properties
 * alone, how small a child or pane can get, recursing through nested children. SplitPeer uses
 * those sizes as pane minimums and places panes from the stored bar positions. IndexFormPeer keeps
 * one container widget per tab and moves each child into the container its WSNuserValue names.
 * User tab clicks come back through WSCindexForm::chooseTab, which stores the new value and runs
 * the value-change procedure.
 */
#include "toolkit/forms.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>

#include <QFrame>
#include <QGroupBox>
#include <QSplitter>
#include <QTabBar>

#include "toolkit/peers.h"

namespace {

using wsi::contains;
using wsi::split;

// A frameless container that fills its background, so the palette's background colour shows behind
// the children.
class FormWidget : public QFrame {
  public:
    FormWidget() {
        setAutoFillBackground(true);
        setFrameStyle(QFrame::NoFrame);
    }
};

class TitleFormWidget : public QGroupBox {
  public:
    TitleFormWidget() { setAutoFillBackground(true); }
};

// The fallback applies when the property was never stored, so an unset size counts as 100 pixels
// across or 30 down, and an unset anchor as off.
long stored_long(const WSCbase* object, std::string_view name, long fallback) {
    return WSCbaseAccess::hasStoredProperty(object, name)
               ? WSCbaseAccess::storedProperty(object, name).getLong()
               : fallback;
}

bool is_split_form(const WSCbase* object) {
    return std::string_view(object->getClassName()) == "WSCsform";
}

// Orientation 0 means panes stack top to bottom, which matches WSCsform::propertyChanged mapping 0
// to Qt::Vertical. The default of 1 places panes side by side.
bool stacks_vertically(const WSCbase* split_form) {
    return stored_long(split_form, WSNorientation, 1) == 0;
}

// The least width (or height, when `vertical`) at which every child of `object` keeps its place
// and a usable size: a child anchored on one side only (or none) keeps its design size at its
// distance from that side; a child anchored on both sides keeps its distances and the least extent
// of its own children, and at least its design size up to a floor (100 pixels across, 30 down), so
// that a field stretched between both sides still shows some text. A split form's panes add up
// along its bars. Windows among the children (dialogs) are left out.
int least_extent(const WSCbase* object, bool vertical, int handle);

// The least extent of `object` where it stretches with its parent (or fills a pane).
int least_stretched_extent(const WSCbase* object, bool vertical, int handle) {
    // Example: a stretched child with a stored width of 250 gets a floor of min(250, 100) = 100.
    // If its own children need 140, the result is 140; with a stored width of 60 and children
    // needing 40, it is 60.
    const long size = stored_long(object, vertical ? WSNheight : WSNwidth, vertical ? 30 : 100);
    const int floor = static_cast<int>(std::min(size, vertical ? 30L : 100L));
    return std::max(floor, least_extent(object, vertical, handle));
}

int least_extent_of_child(const WSCbase* child, bool vertical, int handle) {
    const QWidget* widget = child->peer() != nullptr ? child->peer()->widget() : nullptr;
    // Windows such as dialogs have their own place on screen, so they add nothing to the parent's
    // least size.
    if (widget != nullptr && widget->isWindow()) {
        return 0;
    }
    const long position = stored_long(child, vertical ? WSNy : WSNx, 0);
    const long size = stored_long(child, vertical ? WSNheight : WSNwidth, vertical ? 30 : 100);
    const bool low = stored_long(child, vertical ? WSNanchorTopFlag : WSNanchorLeftFlag, 0) != 0;
    const bool high =
        stored_long(child, vertical ? WSNanchorBottomFlag : WSNanchorRightFlag, 0) != 0;
    // Anchored on both sides: the two gaps plus the child's own least stretched size. Example:
    // left gap 10, right gap 20 and a stretched least of 100 give 130. An unset low gap falls back
    // to the child's position.
    if (low && high) {
        const long low_gap = stored_long(child, vertical ? WSNanchorTop : WSNanchorLeft, position);
        const long high_gap = stored_long(child, vertical ? WSNanchorBottom : WSNanchorRight, 0);
        return static_cast<int>(low_gap + high_gap +
                                least_stretched_extent(child, vertical, handle));
    }
    // Anchored on the far side only: the distance from that side plus the design size. Example:
    // right gap 15 and width 80 give 95.
    if (high) {
        return static_cast<int>(stored_long(child, vertical ? WSNanchorBottom : WSNanchorRight, 0) +
                                size);
    }
    // Otherwise the child keeps its place from the near side. Example: x 40 and width 100 give
    // 140.
    return static_cast<int>(position + size);
}

int least_extent(const WSCbase* object, bool vertical, int handle) {
    int least = 0;
    // Along a split form's stacking axis, pane sizes add up with one handle between each pair.
    // Example: panes of 100, 120 and 150 with handle 4 give 104 + 124 + 154 - 4 = 378. The max
    // with 0 keeps an empty split form from going to -handle.
    if (is_split_form(object) && stacks_vertically(object) == vertical) {
        for (const WSCbase* pane : object->children()) {
            least += least_stretched_extent(pane, vertical, handle) + handle;
        }
        return std::max(0, least - handle);
    }
    // Across the axis, or for any other form, the widest need among the children decides.
    for (const WSCbase* child : object->children()) {
        least = std::max(least, least_extent_of_child(child, vertical, handle));
    }
    return least;
}

// Each layer child becomes the next pane. WSNbarValue gives the bars' places (the left or top edge
// of each bar, from the form's edge); the last pane takes what is left, so a larger form widens the
// last pane and the others come back to their widths when it shrinks again. A bar the user moves
// is kept at its new place in the same way. No pane becomes smaller than its children need.
class SplitPeer : public wsi::WidgetPeer {
  public:
    // Panes cannot collapse to zero. When the user drags a bar, the new bars are recorded;
    // applying_ keeps applyBars' own setSizes from rewriting bars while it runs.
    explicit SplitPeer(WSCbase* owner) : wsi::WidgetPeer(owner, new QSplitter()) {
        splitter()->setChildrenCollapsible(false);
        splitter()->setHandleWidth(4);
        splitter()->setAutoFillBackground(true);
        QObject::connect(splitter(), &QSplitter::splitterMoved, context(), [this](int, int) {
            if (!applying_) {
                keepMovedBars();
            }
            syncPanes();
        });
    }
    QSplitter* splitter() const { return static_cast<QSplitter*>(widget()); }

    // Each adopted child is appended as the next pane, and the bars are reapplied so the new pane
    // gets its minimum and its share.
    void adoptChild(WSCbase* child, QWidget* child_widget) override {
        (void)child;
        splitter()->addWidget(child_widget);
        applyBars();
    }
    bool placesChildren() const override { return true; }
    // Reapplying on each resize is what gives the last pane the leftover space while the other
    // panes keep their bar positions.
    void resized(int width, int height) override {
        (void)width;
        (void)height;
        applyBars();
    }

    void applyBars() {
        int count = splitter()->count();
        if (count == 0) {
            return;
        }
        const bool vertical = splitter()->orientation() == Qt::Vertical;
        const int handle = splitter()->handleWidth();
        const std::vector<WSCbase*>& panes = owner()->children();
        // Each pane's minimum is at least 1. The loop stops at whichever is shorter, the
        // splitter's widgets or the owner's children.
        for (int i = 0; i < count && i < static_cast<int>(panes.size()); ++i) {
            const int least = std::max(
                1, least_stretched_extent(panes[static_cast<std::size_t>(i)], vertical, handle));
            QWidget* pane = splitter()->widget(i);
            if (vertical) {
                pane->setMinimumHeight(least);
            } else {
                pane->setMinimumWidth(least);
            }
        }
        int total = vertical ? owner()->getProperty(WSNheight).getLong()
                             : owner()->getProperty(WSNwidth).getLong();
        QList<int> sizes;
        int start = 0;
        // Example: total 500, bars {120, 300}, handle 4 and three panes give 120, then 300 - 124 =
        // 176, then 500 - 304 = 196. A missing bar gives end = start + 1, and a bar at or before
        // start is clamped to size 1; the splitter then raises such panes to their minimums.
        for (int i = 0; i < count; ++i) {
            int end = total;
            if (i < count - 1) {
                end = i < static_cast<int>(bars.size()) ? bars[static_cast<std::size_t>(i)]
                                                        : start + 1;
            }
            sizes.append(std::max(1, end - start));
            start = end + handle;
        }
        applying_ = true;
        splitter()->setSizes(sizes);
        applying_ = false;
        // The panes' positions have changed, so the children's geometry is reported again.
        syncPanes();
    }
    // The panes' places come from the splitter, also while it is hidden.
    void syncPanes() {
        for (WSCbase* child : owner()->children()) {
            WSCbaseAccess::widgetGeometryChanged(child);
        }
    }

    std::vector<int> bars;

  private:
    // The bars where the user left them.
    void keepMovedBars() {
        // The inverse of applyBars: each bar is the sum of the earlier pane sizes plus handles.
        // Sizes {120, 176, 196} with handle 4 give bars 120 and 300.
        const QList<int> sizes = splitter()->sizes();
        bars.clear();
        int position = 0;
        for (int i = 0; i + 1 < sizes.size(); ++i) {
            position += sizes[i];
            bars.push_back(position);
            position += splitter()->handleWidth();
        }
    }

    bool applying_ = false;
};

class IndexFormPeer : public wsi::WidgetPeer {
  public:
    // A plain widget holding a tab bar over the page containers. Clicking the tab that is already
    // current still calls chooseTab, because currentChanged does not fire for it. setting_ keeps
    // tab changes made by the program from calling chooseTab.
    explicit IndexFormPeer(WSCindexForm* owner) : wsi::WidgetPeer(owner, new QWidget()) {
        tab_bar_ = new QTabBar(widget());
        tab_bar_->setExpanding(false);
        tab_bar_->setDrawBase(true);
        QObject::connect(tab_bar_, &QTabBar::tabBarClicked, context(), [this, owner](int index) {
            if (index >= 0 && index == tab_bar_->currentIndex()) {
                owner->chooseTab(index);
            }
        });
        QObject::connect(tab_bar_, &QTabBar::currentChanged, context(), [this, owner](int index) {
            if (!setting_ && index >= 0) {
                owner->chooseTab(index);
            }
        });
    }
    QTabBar* tabBar() const { return tab_bar_; }

    // WSNuserValue is a 1-based page number. A value of 0, a negative value or one past the last
    // page puts the child on the form itself, above all pages.
    QWidget* containerFor(WSCbase* child) const override {
        long page = WSCbaseAccess::storedProperty(child, WSNuserValue).getLong();
        if (page < 1 || page > static_cast<long>(pages_.size())) {
            return widget();
        }
        return pages_[static_cast<std::size_t>(page - 1)];
    }
    // The tab bar takes a 30-pixel strip at the top. Each page covers the whole form, including
    // the area under the bar, and raise keeps the bar above the pages.
    void resized(int width, int height) override {
        tab_bar_->setGeometry(0, 0, width, 30);
        for (QWidget* page : pages_) {
            page->setGeometry(0, 0, width, height);
        }
        tab_bar_->raise();
    }

    // Removing from the end while setting_ is on stops the rebuild from calling chooseTab. Pages
    // are added for new titles but never removed.
    void setTitles(const std::vector<std::string>& titles) {
        setting_ = true;
        while (tab_bar_->count() > 0) {
            tab_bar_->removeTab(tab_bar_->count() - 1);
        }
        for (const std::string& title : titles) {
            tab_bar_->addTab(wsi::to_qstring(title));
        }
        setting_ = false;
        ensurePages(static_cast<long>(titles.size()));
    }
    // New pages take the form's current size. A count no greater than the number of pages,
    // including zero or a negative count, adds nothing.
    void ensurePages(long count) {
        while (static_cast<long>(pages_.size()) < count) {
            auto* page = new QWidget(widget());
            page->setGeometry(0, 0, widget()->width(), widget()->height());
            pages_.push_back(page);
        }
        tab_bar_->raise();
    }
    // Shows one page's container; the children keep their own visibility.
    void showPage(long page) {
        setting_ = true;
        if (page >= 0 && page < tab_bar_->count()) {
            tab_bar_->setCurrentIndex(static_cast<int>(page));
        }
        setting_ = false;
        for (std::size_t i = 0; i < pages_.size(); ++i) {
            pages_[i]->setVisible(static_cast<long>(i) == page);
        }
        tab_bar_->raise();
    }
    // Creates pages up to the child's page number, then moves the child there at the same
    // geometry. Children without a widget, and windows, stay where they are.
    void movePage(WSCbase* child) {
        QWidget* child_widget = child->peer() != nullptr ? child->peer()->widget() : nullptr;
        if (child_widget == nullptr || child_widget->isWindow()) {
            return;
        }
        long page = WSCbaseAccess::storedProperty(child, WSNuserValue).getLong();
        ensurePages(page);
        QWidget* container = containerFor(child);
        if (child_widget->parentWidget() != container) {
            QRect place = child_widget->geometry();
            child_widget->setParent(container);
            child_widget->setGeometry(place);
            // setParent hides a widget; its own flag decides.
            child_widget->setVisible(WSCbaseAccess::visibleFlag(child));
        }
        // After the move, only the currently chosen page is visible.
        showPage(owner()->getProperty(WSNvalue).getLong());
    }

  private:
    QTabBar* tab_bar_;
    std::vector<QWidget*> pages_;
    bool setting_ = false;
};

// The property names each form class accepts beyond its base class; acceptsProperty checks these
// first.
constexpr std::string_view form_properties[] = {WSNtitleString};
constexpr std::string_view split_properties[] = {WSNbarValue, WSNorientation, WSNbarWidth,
                                                 WSNmargin};
constexpr std::string_view index_properties[] = {WSNvalue, WSNmenuItems};

}  // namespace

// ---- WSCform ----

WSCform::WSCform(WSCbase* parent, const char* instance_name) : WSCbase(parent, instance_name) {}

std::unique_ptr<wsi::Peer> WSCform::createPeer() {
    return std::make_unique<wsi::WidgetPeer>(this, new FormWidget());
}

bool WSCform::isKindOf(std::string_view name) const {
    return name == "WSCform" || WSCbase::isKindOf(name);
}

// ---- WSCtform ----

WSCtform::WSCtform(WSCbase* parent, const char* instance_name) : WSCbase(parent, instance_name) {}

std::unique_ptr<wsi::Peer> WSCtform::createPeer() {
    return std::make_unique<wsi::WidgetPeer>(this, new TitleFormWidget());
}

bool WSCtform::acceptsProperty(std::string_view name) const {
    return contains(form_properties, name) || WSCbase::acceptsProperty(name);
}

void WSCtform::propertyChanged(std::string_view name, const WSCvariant& value) {
    if (name == WSNtitleString) {
        wsi::widget_of<QGroupBox>(this)->setTitle(wsi::to_qstring(value.getText()));
    } else {
        WSCbase::propertyChanged(name, value);
    }
}

bool WSCtform::isKindOf(std::string_view name) const {
    return name == "WSCtform" || WSCbase::isKindOf(name);
}

// ---- WSCsform ----

WSCsform::WSCsform(WSCbase* parent, const char* instance_name) : WSCbase(parent, instance_name) {}

std::unique_ptr<wsi::Peer> WSCsform::createPeer() {
    return std::make_unique<SplitPeer>(this);
}

bool WSCsform::acceptsProperty(std::string_view name) const {
    return contains(split_properties, name) || WSCbase::acceptsProperty(name);
}

void WSCsform::propertyChanged(std::string_view name, const WSCvariant& value) {
    auto* peer = static_cast<SplitPeer*>(this->peer());
    if (name == WSNbarValue) {
        peer->bars.clear();
        // WSNbarValue is a comma-separated list such as "120,300". atoi turns a non-numeric entry
        // into a bar at 0.
        for (const std::string& bar : split(value.getText(), ',')) {
            peer->bars.push_back(std::atoi(bar.c_str()));
        }
        peer->applyBars();
    } else if (name == WSNorientation) {
        peer->splitter()->setOrientation(value.getLong() == 0 ? Qt::Vertical : Qt::Horizontal);
        peer->applyBars();
    } else if (name == WSNbarWidth) {
        // A new handle width changes every offset after the first pane, so the bars are applied
        // again.
        peer->splitter()->setHandleWidth(static_cast<int>(value.getLong()));
        peer->applyBars();
    } else if (name == WSNmargin) {
        // Panes always start at the form's edge.
    } else {
        WSCbase::propertyChanged(name, value);
    }
}

bool WSCsform::isKindOf(std::string_view name) const {
    return name == "WSCsform" || WSCbase::isKindOf(name);
}

// ---- WSCindexForm ----

WSCindexForm::WSCindexForm(WSCbase* parent, const char* instance_name)
    : WSCbase(parent, instance_name) {}

std::unique_ptr<wsi::Peer> WSCindexForm::createPeer() {
    return std::make_unique<IndexFormPeer>(this);
}

bool WSCindexForm::acceptsProperty(std::string_view name) const {
    return contains(index_properties, name) || WSCbase::acceptsProperty(name);
}

void WSCindexForm::propertyChanged(std::string_view name, const WSCvariant& value) {
    auto* peer = static_cast<IndexFormPeer*>(this->peer());
    // After the tabs are rebuilt, the stored page is shown again and the tab bar and pages are
    // resized to the form.
    if (name == WSNmenuItems) {
        peer->setTitles(split(value.getText(), ','));
        peer->showPage(storedProperty(WSNvalue).getLong());
        peer->resized(getProperty(WSNwidth), getProperty(WSNheight));
    } else if (name == WSNvalue) {
        peer->showPage(value.getLong());  // a program set runs nothing
    } else {
        WSCbase::propertyChanged(name, value);
    }
}

// Only a change of a child's WSNuserValue moves it to another page; other child properties are
// ignored here.
void WSCindexForm::childPropertyChanged(WSCbase* child, std::string_view name) {
    if (name == WSNuserValue) {
        static_cast<IndexFormPeer*>(peer())->movePage(child);
    }
}

// The value is stored before the page is shown and the procedure runs, so a procedure that reads
// WSNvalue sees the new tab.
void WSCindexForm::chooseTab(long page) {
    storeProperty(WSNvalue, page);
    static_cast<IndexFormPeer*>(peer())->showPage(page);
    execProcedure(WSEV_VALUE_CH);
}

bool WSCindexForm::isKindOf(std::string_view name) const {
    return name == "WSCindexForm" || WSCbase::isKindOf(name);
}
