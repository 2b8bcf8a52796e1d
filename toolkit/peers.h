#pragma once
// Qt-side peers of the toolkit objects and the toolkit's internal services. Internal: included
// only by the toolkit's own sources and its tests, never by the programs.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include "toolkit/base.h"

namespace wsi {

// Whether `name` is one of `names` (a class's table of property names).
template <std::size_t N>
bool contains(const std::string_view (&names)[N], std::string_view name) {
    for (std::string_view candidate : names) {
        if (candidate == name) {
            return true;
        }
    }
    return false;
}

// The parts of `text` between the separators; no part for an empty text.
inline std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    if (text.empty()) {
        return parts;
    }
    std::size_t start = 0;
    for (;;) {
        std::size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end - start));
        if (end == std::string::npos) {
            break;
        }
        start = end + 1;
    }
    return parts;
}

// The Qt object behind one WSCbase. A widget class's peer holds its QWidget (WidgetPeer); a
// non-visual class (timer, sockets) derives its own peer holding its QObject and reports no
// widget. Connect Qt signals with context() as the receiver: the connections end when the owner
// starts being destroyed, so no procedure runs for a half-destroyed object.
class Peer {
  public:
    explicit Peer(WSCbase* owner);
    virtual ~Peer();
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;

    WSCbase* owner() const { return owner_; }
    // Receiver for signal connections; null once detach() has run.
    QObject* context() const { return context_.get(); }
    // Ends every connection made with context(). Called when the owner starts being destroyed.
    virtual void detach() { context_.reset(); }

    // The widget that shows the object; null for a non-visual object.
    virtual QWidget* widget() const { return nullptr; }
    // The widget into which `child`'s widget is placed (a page form uses one per page).
    virtual QWidget* containerFor(WSCbase* child) const {
        (void)child;
        return widget();
    }
    // Puts a new child's widget into this object's widget.
    virtual void adoptChild(WSCbase* child, QWidget* child_widget);
    // True when Qt places the children itself (split form panes).
    virtual bool placesChildren() const { return false; }
    // The object now has this size: place the peer's own inner widgets.
    virtual void resized(int width, int height) {
        (void)width;
        (void)height;
    }

  private:
    WSCbase* owner_;
    std::unique_ptr<QObject> context_;
};

// A peer that owns one widget and follows its size.
class WidgetPeer : public Peer {
  public:
    WidgetPeer(WSCbase* owner, QWidget* widget);
    ~WidgetPeer() override;
    QWidget* widget() const override { return widget_; }

  private:
    QPointer<QWidget> widget_;
};

// The widget of `object`'s peer as a W, or null.
template <typename W>
W* widget_of(const WSCbase* object) {
    if (object == nullptr || object->peer() == nullptr) {
        return nullptr;
    }
    return dynamic_cast<W*>(object->peer()->widget());
}

// Prints "toolkit: <message>" to stderr and aborts: a programming error in a caller.
[[noreturn]] void fatal(const std::string& message);

// Every live toolkit object, in creation order.
const std::vector<WSCbase*>& objects();
bool is_live(const WSCbase* object);

// Texts cross into Qt only for display; the bytes stay with the layer.
inline QString to_qstring(std::string_view bytes) {
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}
std::string to_bytes(const QString& text);

// Colours: "#rrggbb", or "DEFn" resolved against the palette captured at start-up.
void capture_palette();
bool resolve_color(std::string_view text, QColor& color);

// Start-up and teardown (steps shared by _win_main and wstest::start).
int start(int argc, char** argv);
int run_event_loop();
void teardown();
bool started();
// A window whose WSNexit is 1 was hidden or closed: end the event loop with 0.
void request_exit();

// Answers for modal boxes, a pause in a client socket's connect and a stand-in for its name
// look-ups, set by the test support.
struct TestHooks {
    bool answer_message_boxes = false;
    std::vector<std::string> message_box_texts;
    bool file_select_pending = false;
    int file_select_status = 0;
    std::string file_select_name;
    int exit_requests = 0;
    // Runs in WSCvcsocket::exec() once its connect has been issued on `descriptor`, before its
    // outcome is waited for and taken.
    std::function<void(int descriptor)> connect_pending;
    // Stands in for the system's resolver when WSCvcsocket::exec() looks up a host name: runs on
    // the look-up's own thread, may block, and gives the name's addresses as numeric texts
    // ("127.0.0.1", "::1"). A look-up left behind keeps its own copy until it ends.
    std::function<std::vector<std::string>(const std::string& name)> resolve_name;
    // How many look-ups of host names WSCvcsocket::exec() has started, by either resolver; a
    // request that waits for a look-up of its name already running starts none.
    int name_lookups = 0;
};
TestHooks& test_hooks();

}  // namespace wsi

// Internal access to WSCbase (declared a friend there).
struct WSCbaseAccess {
    // The peer widget got a new size or place from Qt (user resize, splitter).
    static void widgetGeometryChanged(WSCbase* object);
    static void placeChildren(WSCbase* object) { object->placeChildren(); }
    static void storeProperty(WSCbase* object, std::string_view name, const WSCvariant& value) {
        object->storeProperty(name, value);
    }
    static WSCvariant storedProperty(const WSCbase* object, std::string_view name) {
        return object->storedProperty(name);
    }
    static bool hasStoredProperty(const WSCbase* object, std::string_view name) {
        return object->hasStoredProperty(name);
    }
    static bool destroying(const WSCbase* object) { return object->destroying_; }
    static bool visibleFlag(const WSCbase* object) { return object->visible_; }
    // The object's bindings in binding order.
    static const auto& bindings(const WSCbase* object) { return object->bindings_; }
};
