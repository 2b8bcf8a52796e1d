#pragma once
// The server socket's engine (internal to the toolkit): listens on a TCP port, reads the requests
// of every open connection ahead as their bytes arrive, hands complete requests to one procedure
// strictly one at a time, the connection taken first first, and sends what is left of each reply
// in the background. Everything runs on the thread of the Qt event loop that owns it, through
// one epoll instance that a socket notifier watches, and one timer; no peer can hold it, and what
// it keeps for its peers is bounded.
//
// A request is complete when its last byte received so far is 0x00 and no more bytes are waiting
// to be read, when the peer ends its sending side (closes or half-closes), on a receive error, or
// when its time from accept runs out. A complete request is served with whatever it holds.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class QObject;
class QSocketNotifier;
class QTimer;
class WSCbase;

namespace wsi {

// How long a connection has from its accept to deliver its whole request.
inline constexpr std::chrono::seconds request_deadline{10};
// How long a reply has to leave once the procedure that wrote it has returned.
inline constexpr std::chrono::seconds reply_deadline{30};

// What one server holds for its peers at most.
struct RequestLimits {
    std::chrono::milliseconds request_time = request_deadline;
    std::chrono::milliseconds reply_time = reply_deadline;
    // One request; a longer one is dropped at once, with one line on standard error. Drops made
    // for the limits below are reported at most once a second.
    std::size_t request_bytes = std::size_t{16} << 20;
    // All requests held, being read or waiting to be served; beyond it the oldest connection still
    // being read is dropped.
    std::size_t held_request_bytes = std::size_t{128} << 20;
    // Connections being read at once; a new one beyond it drops the oldest one being read.
    std::size_t reading_connections = 1024;
    // Complete requests waiting to be served; while it is reached no new connection is taken
    // (they wait in the system's listen queue).
    std::size_t waiting_requests = 1024;
    // All replies still leaving, and their connections; beyond either, the connection whose reply
    // has been leaving longest is dropped. A single reply is never refused for its size.
    std::size_t held_reply_bytes = std::size_t{128} << 20;
    std::size_t replying_connections = 1024;
};

class RequestServer {
  public:
    // `serve` runs once for each complete request; read() and write() serve that request while
    // it runs. It must not run an event loop. Dropped connections are reported on standard error
    // in lines that begin with `log_name`.
    RequestServer(std::string log_name, std::function<void()> serve);
    ~RequestServer();  // ends every connection at once
    RequestServer(const RequestServer&) = delete;
    RequestServer& operator=(const RequestServer&) = delete;

    // Applies to connections accepted afterwards.
    void setLimits(const RequestLimits& limits);
    const RequestLimits& limits() const { return limits_; }

    // Listens on `port` (1 to 65535) on every local address, IPv6 and IPv4, stopping an earlier
    // listener first. False, with the reason in `error`, when it cannot.
    bool listen(long port, std::string& error);
    // Takes no new connection; those already open are read and served to their end.
    void stopListening();
    bool listening() const { return listen_fd_ >= 0; }

    // Only while `serve` runs; -1 elsewhere or for invalid arguments.
    // Gives the request's next bytes, at most `count`; 0 once all have been given.
    long read(unsigned char* buffer, long count);
    // Appends all `count` bytes to the reply, or nothing (-1) when the peer's connection has
    // already failed or no room can be had. The reply starts to leave when `serve` returns, unless
    // a procedure inside it ended by an exception: then none is sent.
    long write(const unsigned char* bytes, long count);

  private:
    struct Connection;
    using Clock = std::chrono::steady_clock;

    void acceptConnections();
    void receive(Connection* connection);
    void complete(Connection* connection);
    void serveNext();
    // Handles one batch of ready events; returns the bytes received on connections taken before
    // the one numbered `older_than` (0: none counted).
    std::size_t handleEvents(std::uint64_t older_than = 0);
    void watch(Connection* connection, std::uint32_t events);
    void watchListener(bool on);
    void startReply(Connection* connection);
    void sendReply(Connection* connection);
    void startReplying(Connection* connection);
    void expireDeadlines();
    // Ends a connection in any stage. `graceful` first reads away what the peer sent beyond its
    // request, so that the close does not turn into a reset that could cost the peer its reply.
    void close(Connection* connection, bool graceful);
    void dropOversized(Connection* connection);
    void drop(Connection* connection, const std::string& reason);
    void dropOldReaders();
    void dropOldReplies(const Connection* keep);
    void armDeadline(Clock::time_point deadline);
    void schedule();
    void pauseAccepting(std::chrono::milliseconds pause);
    void resumeAccepting();
    bool append(Connection* connection, const unsigned char* bytes, std::size_t count);

    std::string log_name_;
    std::function<void()> serve_;
    RequestLimits limits_;
    // One epoll instance watches the listener and every connection; the event loop watches it
    // alone, so its cost does not grow with the number of connections.
    int epoll_fd_ = -1;
    std::unique_ptr<QSocketNotifier> events_notifier_;
    int listen_fd_ = -1;
    bool accepting_paused_ = false;

    std::unordered_map<Connection*, std::unique_ptr<Connection>> connections_;
    std::list<Connection*> readers_;  // being read, oldest first (so earliest deadline first)
    std::map<std::uint64_t, Connection*> waiting_;  // complete, by the order of accept
    std::list<Connection*> replying_;               // replies leaving, oldest first
    // Freed from the event loop, never while a batch of events may still name them.
    std::vector<std::unique_ptr<Connection>> closed_;
    std::uint64_t accepted_ = 0;
    std::size_t unreported_drops_ = 0;
    Clock::time_point last_drop_report_{};
    std::size_t held_request_bytes_ = 0;
    std::size_t held_reply_bytes_ = 0;

    Connection* serving_ = nullptr;
    std::size_t read_offset_ = 0;
    std::vector<unsigned char> reply_;
    std::vector<unsigned char> scratch_;  // receive block

    bool scheduled_ = false;
    std::unique_ptr<QTimer> deadline_timer_;
    Clock::time_point armed_for_{};
    // Receiver of every connection made here; destroyed first, so that nothing runs afterwards.
    std::unique_ptr<QObject> anchor_;
};

// The engine of a WSCvssocket, for the toolkit's tests; null before initialize().
RequestServer* request_server(WSCbase* server_socket);

}  // namespace wsi
