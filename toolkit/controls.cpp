// Labels, buttons, toggles, option menus, radio and check groups.

#include "toolkit/controls.h"

#include <cstdlib>

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

#include "toolkit/peers.h"

namespace {

using wsi::contains;
using wsi::split;

// One entry of WSNmenuItems, written "label:value:procedure". The value is the item's position
// from 0 when its field is missing or empty. An empty procedure_instance_name runs only the
// option's value-change procedures.
struct OptionItem {
    std::string label;
    long value;
    std::string procedure_instance_name;
};

// Keeps the parsed items in step with the combo box, so items[i] is the entry at combo index i.
class OptionPeer : public wsi::WidgetPeer {
  public:
    explicit OptionPeer(WSCoption* owner) : wsi::WidgetPeer(owner, new QComboBox()) {
        // Only `activated` is a user's choice; a program's setCurrentIndex does not emit it.
        QObject::connect(combo(), &QComboBox::activated, context(),
                         [owner](int index) { owner->chooseItem(index); });
    }
    QComboBox* combo() const { return static_cast<QComboBox*>(widget()); }

    // Shows the item with `value`; keeps the label shown when no item has it.
    void showValue(long value) {
        // Takes the first match, so when items share a value the earliest one is shown.
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (items[i].value == value) {
                combo()->setCurrentIndex(static_cast<int>(i));
                return;
            }
        }
    }

    std::vector<OptionItem> items;
};

// The names each class adds; acceptsProperty checks them and then chains to the base class's list.
constexpr std::string_view label_properties[] = {WSNlabelString};
constexpr std::string_view value_properties[] = {WSNvalue};
constexpr std::string_view option_properties[] = {WSNvalue, WSNmenuItems};
constexpr std::string_view group_properties[] = {WSNvalue, WSNmenuItems, WSNtitleString};

}  // namespace

// ---- WSCvlabel ----

WSCvlabel::WSCvlabel(WSCbase* parent, const char* instance_name) : WSCbase(parent, instance_name) {}

std::unique_ptr<wsi::Peer> WSCvlabel::createPeer() {
    auto* label = new QLabel();
    label->setTextFormat(Qt::PlainText);  // texts are shown as they are, never as markup
    return std::make_unique<wsi::WidgetPeer>(this, label);
}

bool WSCvlabel::acceptsProperty(std::string_view name) const {
    return contains(label_properties, name) || WSCbase::acceptsProperty(name);
}

void WSCvlabel::propertyChanged(std::string_view name, const WSCvariant& value) {
    // A label's widget is a QLabel, and buttons and toggles have a button widget, so both kinds
    // are tried in turn.
    if (name == WSNlabelString) {
        QString text = wsi::to_qstring(value.getText());
        if (auto* label = wsi::widget_of<QLabel>(this)) {
            label->setText(text);
        } else if (auto* button = wsi::widget_of<QAbstractButton>(this)) {
            button->setText(text);
        }
        // An option shows its items' labels; the text is stored only.
    } else {
        WSCbase::propertyChanged(name, value);
    }
}

bool WSCvlabel::isKindOf(std::string_view name) const {
    return name == "WSCvlabel" || WSCbase::isKindOf(name);
}

// ---- WSCvbtn ----

WSCvbtn::WSCvbtn(WSCbase* parent, const char* instance_name) : WSCvlabel(parent, instance_name) {}

std::unique_ptr<wsi::Peer> WSCvbtn::createPeer() {
    auto* button = new QPushButton();
    // Inside a dialog, Return would otherwise click the first auto-default button.
    button->setAutoDefault(false);
    auto peer = std::make_unique<wsi::WidgetPeer>(this, button);
    // Each click runs the WSEV_ACTIVATE procedures synchronously, in binding order.
    QObject::connect(button, &QPushButton::clicked, peer->context(),
                     [this] { execProcedure(WSEV_ACTIVATE); });
    return peer;
}

bool WSCvbtn::isKindOf(std::string_view name) const {
    return name == "WSCvbtn" || WSCvlabel::isKindOf(name);
}

// ---- WSCvtoggle ----

WSCvtoggle::WSCvtoggle(WSCbase* parent, const char* instance_name)
    : WSCvlabel(parent, instance_name) {}

std::unique_ptr<wsi::Peer> WSCvtoggle::createPeer() {
    auto* box = new QCheckBox();
    auto peer = std::make_unique<wsi::WidgetPeer>(this, box);
    // `toggled` also fires on program sets; only `clicked` is the user's.
    QObject::connect(box, &QCheckBox::clicked, peer->context(),
                     [this] { execProcedure(WSEV_VALUE_CH); });
    return peer;
}

bool WSCvtoggle::acceptsProperty(std::string_view name) const {
    return contains(value_properties, name) || WSCvlabel::acceptsProperty(name);
}

void WSCvtoggle::propertyChanged(std::string_view name, const WSCvariant& value) {
    if (name == WSNvalue) {
        // Any nonzero value checks the box. setChecked does not emit clicked, so a program set
        // runs no procedure.
        setStatus(value.getLong() != 0);
    } else {
        WSCvlabel::propertyChanged(name, value);
    }
}

// Reports the box's live state, because a user's click changes it without storing WSNvalue.
bool WSCvtoggle::currentProperty(std::string_view name, WSCvariant& value) const {
    if (name == WSNvalue) {
        value = getStatus();
        return true;
    }
    return WSCvlabel::currentProperty(name, value);
}

bool WSCvtoggle::isKindOf(std::string_view name) const {
    return name == "WSCvtoggle" || WSCvlabel::isKindOf(name);
}

// Reports false while there is no check box, for example before initialize().
WSCbool WSCvtoggle::getStatus() const {
    auto* box = wsi::widget_of<QCheckBox>(this);
    return box != nullptr && box->isChecked();
}

void WSCvtoggle::setStatus(WSCbool on) {
    if (auto* box = wsi::widget_of<QCheckBox>(this)) {
        box->setChecked(on);
    }
}

// ---- WSCoption ----

WSCoption::WSCoption(WSCbase* parent, const char* instance_name)
    : WSCvlabel(parent, instance_name) {}

std::unique_ptr<wsi::Peer> WSCoption::createPeer() {
    return std::make_unique<OptionPeer>(this);
}

bool WSCoption::acceptsProperty(std::string_view name) const {
    return contains(option_properties, name) || WSCvlabel::acceptsProperty(name);
}

// Stored without propertyChanged because the combo has no items yet. It gives WSNmenuItems and
// chooseItem a value to compare against.
void WSCoption::initializeDefaults() {
    storeProperty(WSNvalue, 0);
}

void WSCoption::propertyChanged(std::string_view name, const WSCvariant& value) {
    auto* peer = static_cast<OptionPeer*>(this->peer());
    // Rebuilds the items and combo entries together. Example: "A:5,B,C::pick" gives A value 5, B
    // value 1 and C value 2 with procedure "pick".
    if (name == WSNmenuItems) {
        peer->items.clear();
        peer->combo()->clear();
        long position = 0;
        for (const std::string& entry : split(value.getText(), ',')) {
            std::vector<std::string> fields = split(entry, ':');
            OptionItem item{fields.empty() ? "" : fields[0], position,
                            fields.size() > 2 ? fields[2] : ""};
            if (fields.size() > 1 && !fields[1].empty()) {
                item.value = std::strtol(fields[1].c_str(), nullptr, 10);
            }
            peer->items.push_back(item);
            peer->combo()->addItem(wsi::to_qstring(item.label));
            ++position;
        }
        // Cleared first so the test below can tell whether the stored value matched an item. When
        // none matches, the first item is shown but the stored WSNvalue stays as it was.
        peer->combo()->setCurrentIndex(-1);
        peer->showValue(storedProperty(WSNvalue).getLong());
        if (peer->combo()->currentIndex() < 0 && !peer->items.empty()) {
            peer->combo()->setCurrentIndex(0);
        }
    } else if (name == WSNvalue) {
        peer->showValue(value.getLong());  // a program set runs nothing
    } else {
        WSCvlabel::propertyChanged(name, value);
    }
}

// Nothing live is reported; getProperty returns the stored WSNvalue, which chooseItem updates on
// each user choice.
bool WSCoption::currentProperty(std::string_view name, WSCvariant& value) const {
    return WSCvlabel::currentProperty(name, value);
}

bool WSCoption::isKindOf(std::string_view name) const {
    return name == "WSCoption" || WSCvlabel::isKindOf(name);
}

// Runs for the user's choices only. Out-of-range indices are ignored, and so is any item whose
// value equals the stored one, even when it is a different item.
void WSCoption::chooseItem(long index) {
    auto* peer = static_cast<OptionPeer*>(this->peer());
    if (index < 0 || index >= static_cast<long>(peer->items.size())) {
        return;
    }
    // Copied, not referenced, because the procedures run below may set WSNmenuItems and clear
    // peer->items.
    const OptionItem item = peer->items[static_cast<std::size_t>(index)];
    if (item.value == storedProperty(WSNvalue).getLong()) {
        return;  // the current item: nothing happens
    }
    // Stored before the procedures run, so they read the new value.
    storeProperty(WSNvalue, item.value);
    peer->combo()->setCurrentIndex(static_cast<int>(index));
    // The option's value-change procedures run first, then the item's own procedure, looked up by
    // instance name whatever its trigger.
    execProcedure(WSEV_VALUE_CH);
    if (!item.procedure_instance_name.empty()) {
        execProcedure(item.procedure_instance_name.c_str());
    }
}

// ---- WSCradioGroup, WSCcheckGroup ----

WSCradioGroup::WSCradioGroup(WSCbase* parent, const char* instance_name)
    : WSCbase(parent, instance_name) {}

std::unique_ptr<wsi::Peer> WSCradioGroup::createPeer() {
    auto* box = new QGroupBox();
    box->setAutoFillBackground(true);
    return std::make_unique<wsi::WidgetPeer>(this, box);
}

bool WSCradioGroup::acceptsProperty(std::string_view name) const {
    return contains(group_properties, name) || WSCbase::acceptsProperty(name);
}

void WSCradioGroup::propertyChanged(std::string_view name, const WSCvariant& value) {
    // Replaces every toggle. Each label gets a toggle named "<instance>_item<n>", 24 high, 25
    // apart from y 20 (item 2 sits at y 70). Each is anchored 10 from both side edges, so it
    // stretches with the group's width.
    if (name == WSNmenuItems) {
        for (WSCvtoggle* item : items_) {
            delete item;
        }
        items_.clear();
        long index = 0;
        for (const std::string& label : split(value.getText(), ',')) {
            std::string item_name =
                std::string(getInstanceName()) + "_item" + std::to_string(index);
            auto* item = new WSCvtoggle(this, item_name.c_str());
            item->initialize();
            item->setProperty(WSNlabelString, label);
            item->setProperty(WSNx, 10);
            item->setProperty(WSNy, 20 + 25 * index);
            item->setProperty(WSNheight, 24);
            item->setProperty(WSNanchorLeft, 10);
            item->setProperty(WSNanchorRight, 10);
            item->setProperty(WSNanchorLeftFlag, 1);
            item->setProperty(WSNanchorRightFlag, 1);
            // The index is captured by value, so each toggle reports its own position.
            QObject::connect(wsi::widget_of<QCheckBox>(item), &QCheckBox::clicked,
                             peer()->context(), [this, index] { toggleItem(index); });
            items_.push_back(item);
            ++index;
        }
        // Puts the stored bitmask back on the new toggles: bit i checks item i, so 5 checks items
        // 0 and 2.
        long bits = storedProperty(WSNvalue).getLong();
        for (std::size_t i = 0; i < items_.size(); ++i) {
            items_[i]->setStatus((bits >> i) & 1);
        }
    } else if (name == WSNvalue) {
        long bits = value.getLong();
        for (std::size_t i = 0; i < items_.size(); ++i) {
            items_[i]->setStatus((bits >> i) & 1);  // a program set runs nothing
        }
    } else if (name == WSNtitleString) {
        wsi::widget_of<QGroupBox>(this)->setTitle(wsi::to_qstring(value.getText()));
    } else {
        WSCbase::propertyChanged(name, value);
    }
}

bool WSCradioGroup::currentProperty(std::string_view name, WSCvariant& value) const {
    // With toggles present, the bitmask is built from their live states; with none, the stored
    // value is reported.
    if (name == WSNvalue && !items_.empty()) {
        long bits = 0;
        for (std::size_t i = 0; i < items_.size(); ++i) {
            bits |= items_[i]->getStatus() ? (1L << i) : 0;
        }
        value = bits;
        return true;
    }
    return WSCbase::currentProperty(name, value);
}

bool WSCradioGroup::isKindOf(std::string_view name) const {
    return name == "WSCradioGroup" || WSCbase::isKindOf(name);
}

// Returns null for an index outside the items.
WSCvtoggle* WSCradioGroup::getItem(long index) const {
    if (index < 0 || index >= static_cast<long>(items_.size())) {
        return nullptr;
    }
    return items_[static_cast<std::size_t>(index)];
}

// Called after the user's click has already flipped item `index`.
void WSCradioGroup::toggleItem(long index) {
    if (index < 0 || index >= static_cast<long>(items_.size())) {
        return;
    }
    // Only the clicked item stays checked. A click that cleared an already checked item is undone
    // here.
    if (exclusive()) {
        for (std::size_t i = 0; i < items_.size(); ++i) {
            items_[i]->setStatus(static_cast<long>(i) == index);
        }
    }
    // The live bits are stored so that a later WSNmenuItems rebuild restores them.
    WSCvariant bits;
    currentProperty(WSNvalue, bits);
    storeProperty(WSNvalue, bits);
    // Runs on every click, even when an exclusive group's value did not change.
    execProcedure(WSEV_VALUE_CH);
}

WSCcheckGroup::WSCcheckGroup(WSCbase* parent, const char* instance_name)
    : WSCradioGroup(parent, instance_name) {}

// Adds its own class name to the class tests, so a check group also passes as a WSCradioGroup.
bool WSCcheckGroup::isKindOf(std::string_view name) const {
    return name == "WSCcheckGroup" || WSCradioGroup::isKindOf(name);
}
