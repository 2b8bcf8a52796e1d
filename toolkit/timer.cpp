/*
 * Backs WSCvtimer with a QTimer kept in its peer. Property writes reach propertyChanged, which
 * sets the timer's interval, its single-shot mode or its running state, and each timeout runs the
 * owner's activate procedures. Reads of WSNrunning ask the live timer rather than the stored
 * value.
 */
#include "toolkit/timer.h"

#include <algorithm>
#include <climits>

#include <QTimer>

#include "toolkit/peers.h"

namespace {

class TimerPeer : public wsi::Peer {
  public:
    explicit TimerPeer(WSCbase* owner) : Peer(owner) {
        // A tick runs the procedures in the event loop's stack, never inside another procedure.
        QObject::connect(&timer, &QTimer::timeout, context(),
                         [owner] { owner->execProcedure(WSEV_ACTIVATE); });
    }
    QTimer timer;
};

// Assumes the peer was made by WSCvtimer::createPeer, so it is a TimerPeer.
QTimer& timer_of(const WSCbase* object) {
    return static_cast<TimerPeer*>(object->peer())->timer;
}

}  // namespace

WSCvtimer::WSCvtimer(WSCbase* parent, const char* instance_name) : WSCbase(parent, instance_name) {}

std::unique_ptr<wsi::Peer> WSCvtimer::createPeer() {
    return std::make_unique<TimerPeer>(this);
}

bool WSCvtimer::acceptsProperty(std::string_view name) const {
    return name == WSNinterval || name == WSNcont || name == WSNrunning ||
           WSCbase::acceptsProperty(name);
}

void WSCvtimer::initializeDefaults() {
    storeProperty(WSNinterval, 1000L);
    storeProperty(WSNcont, 1L);
    storeProperty(WSNrunning, 0L);
    timer_of(this).setInterval(1000);
    timer_of(this).setSingleShot(false);
}

void WSCvtimer::propertyChanged(std::string_view name, const WSCvariant& value) {
    QTimer& timer = timer_of(this);
    if (name == WSNinterval) {
        // Clamps to the int range QTimer takes: -5 becomes 0, and 5000000000 becomes INT_MAX
        // rather than wrapping.
        timer.setInterval(static_cast<int>(std::clamp(value.getLong(), 0L, long{INT_MAX})));
    } else if (name == WSNcont) {
        // WSNcont 1 repeats; 0 makes the timer single-shot, so it stops itself after one tick.
        timer.setSingleShot(!static_cast<bool>(value));
    } else if (name == WSNrunning) {
        if (value)
            timer.start();
        else
            timer.stop();
    } else {
        WSCbase::propertyChanged(name, value);
    }
}

bool WSCvtimer::currentProperty(std::string_view name, WSCvariant& value) const {
    // Before the peer exists the stored value answers; after that the QTimer's own state does,
    // which turns false after a single-shot tick.
    if (name == WSNrunning && peer() != nullptr) {
        value = WSCvariant(timer_of(this).isActive());
        return true;
    }
    return WSCbase::currentProperty(name, value);
}

bool WSCvtimer::isKindOf(std::string_view name) const {
    return name == "WSCvtimer" || WSCbase::isKindOf(name);
}
