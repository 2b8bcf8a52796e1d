/*
 * Binds WSCvssocket to a wsi::RequestServer held by its peer. createPeer makes a ServerPeer whose
 * engine calls back into the object's activate procedures for each request, and the object's read,
 * write and property hooks forward to that engine. Setting WSNtimeout rewrites the engine's
 * request and reply limits. Setting WSNrunning starts or stops listening, keeping any failure text
 * in the peer for getErrorString. Every entry point finds the engine through the peer and falls
 * back to -1, an empty string or the base class when there is none, as after detach.
 */
#include "toolkit/sockets.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>

#include "toolkit/application.h"
#include "toolkit/core/textfile.h"
#include "toolkit/peers.h"
#include "toolkit/request_server.h"

namespace {

// Where the server's own lines on standard error come from: the program, when it has a name.
std::string log_name() {
    const char* name = WSGIappDev()->getInstanceName();
    return name != nullptr && *name != '\0' ? name : "WSCvssocket";
}

class ServerPeer : public wsi::Peer {
  public:
    explicit ServerPeer(WSCbase* owner)
        : Peer(owner), engine(std::make_unique<wsi::RequestServer>(log_name(), [owner] {
              owner->execProcedure(WSEV_ACTIVATE);
          })) {}

    // Nothing is served for an object that is being destroyed.
    void detach() override {
        // After this, engine_of yields null and every entry point takes its fallback, so no
        // request reaches the procedures of an object being torn down.
        engine.reset();
        Peer::detach();
    }

    std::unique_ptr<wsi::RequestServer> engine;
    std::string error;
};

ServerPeer* server_peer(const WSCbase* object) {
    // The cast assumes the peer is the ServerPeer made by createPeer; the peer itself may be null,
    // which callers check.
    return static_cast<ServerPeer*>(object->peer());
}

wsi::RequestServer* engine_of(const WSCbase* object) {
    ServerPeer* peer = server_peer(object);
    return peer != nullptr ? peer->engine.get() : nullptr;
}

}  // namespace

namespace wsi {
RequestServer* request_server(WSCbase* server_socket) {
    return engine_of(server_socket);
}
}  // namespace wsi

WSCvssocket::WSCvssocket(WSCbase* parent, const char* instance_name)
    : WSCbase(parent, instance_name) {}

std::unique_ptr<wsi::Peer> WSCvssocket::createPeer() {
    return std::make_unique<ServerPeer>(this);
}

bool WSCvssocket::acceptsProperty(std::string_view name) const {
    return name == WSNrunning || name == WSNport || name == WSNtimeout ||
           WSCbase::acceptsProperty(name);
}

void WSCvssocket::initializeDefaults() {
    storeProperty(WSNport, 0L);
    storeProperty(WSNtimeout, 0L);
    storeProperty(WSNrunning, 0L);
}

void WSCvssocket::propertyChanged(std::string_view name, const WSCvariant& value) {
    wsi::RequestServer* engine = engine_of(this);
    // Only WSNrunning and WSNtimeout act on the engine; other names, and any change made while
    // there is no engine, go to the base class.
    if (engine == nullptr || (name != WSNrunning && name != WSNtimeout)) {
        WSCbase::propertyChanged(name, value);
        return;
    }
    if (name == WSNtimeout) {
        wsi::RequestLimits limits = engine->limits();
        long seconds = value;
        // For example, 90 gives both the request and the reply limit 90 seconds.
        if (seconds > 0) {
            // Past a day a deadline means none that matters, and a far larger one would overflow
            // the clocks and timers that keep it.
            auto deadline = std::min(std::chrono::seconds(seconds), wsi::longest_deadline);
            limits.request_time = deadline;
            limits.reply_time = deadline;
        } else {
            // Zero or a negative value restores the engine's default deadlines for both.
            limits.request_time = wsi::request_deadline;
            limits.reply_time = wsi::reply_deadline;
        }
        engine->setLimits(limits);
        return;
    }
    ServerPeer* peer = server_peer(this);
    // A false value stops listening and clears the error, so getErrorString reads empty after a
    // stop.
    if (!value) {
        engine->stopListening();
        peer->error.clear();
        return;
    }
    // The port is read only when listening starts; changing WSNport later does not move a running
    // listener.
    long port = getProperty(WSNport);
    if (!engine->listen(port, peer->error))
        WSGFtrace("WSCvssocket: cannot listen on port %ld: %s\n", port, peer->error.c_str());
}

bool WSCvssocket::currentProperty(std::string_view name, WSCvariant& value) const {
    wsi::RequestServer* engine = engine_of(this);
    if (name == WSNrunning && engine != nullptr) {
        // Read live from the engine, so a failed listen reads back 0 although 1 was set.
        value = WSCvariant(engine->listening());
        return true;
    }
    return WSCbase::currentProperty(name, value);
}

bool WSCvssocket::isKindOf(std::string_view name) const {
    return name == "WSCvssocket" || WSCbase::isKindOf(name);
}

long WSCvssocket::read(unsigned char* buffer, long count) {
    wsi::RequestServer* engine = engine_of(this);
    return engine != nullptr ? engine->read(buffer, count) : -1;
}

long WSCvssocket::write(const unsigned char* bytes, long count) {
    wsi::RequestServer* engine = engine_of(this);
    return engine != nullptr ? engine->write(bytes, count) : -1;
}

const char* WSCvssocket::getErrorString() const {
    ServerPeer* peer = server_peer(this);
    return peer != nullptr ? peer->error.c_str() : "";
}
