#pragma once
// Qt-side peers of the toolkit objects. Internal: included only by the toolkit's own sources and
// its tests, never by the programs.

#include <memory>

#include "toolkit/base.h"

class QObject;
class QWidget;

namespace wsi {

// The Qt object behind one WSCbase. A widget class's peer holds its QWidget; a non-visual class
// (timer, sockets) derives its own peer holding its QObject and reports no widget.
class Peer {
  public:
    explicit Peer(WSCbase* owner) : owner_(owner) {}
    virtual ~Peer() = default;
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;

    WSCbase* owner() const { return owner_; }
    // The widget that shows the object; null for a non-visual object.
    virtual QWidget* widget() const { return nullptr; }
    // The widget into which `child`'s widget is placed (a page form uses one per page).
    virtual QWidget* containerFor(WSCbase* child) const {
        (void)child;
        return widget();
    }

  private:
    WSCbase* owner_;
};

}  // namespace wsi
