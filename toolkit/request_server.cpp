#include "toolkit/request_server.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <optional>
#include <stdexcept>
#include <utility>

#include <netinet/in.h>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include "toolkit/block_buffer.h"
#include "toolkit/core/ports.h"
#include "toolkit/core/procedures.h"

#include <QMetaObject>
#include <QObject>
#include <QSocketNotifier>
#include <QTimer>

namespace wsi {
namespace {

// The system cuts the listen queue to its own maximum (net.core.somaxconn).
constexpr int listen_backlog = 4096;
constexpr std::size_t receive_block = 64 * 1024;
// Bytes one connection may take per wake-up, so that a fast peer cannot starve the others; the
// notifier wakes it again for the rest.
constexpr std::size_t receive_budget = 256 * 1024;
constexpr int accept_batch = 256;
// Ready connections handled per wake-up; the notifier wakes again for the rest.
constexpr int event_batch = 64;
// How long accepting rests when the process has no descriptor left and no reader to drop.
constexpr std::chrono::milliseconds descriptor_rest{100};
// Descriptors wanted for the limits' connections in every stage, with room to spare.
constexpr rlim_t wanted_descriptors = 8192;
constexpr std::chrono::seconds drop_report_interval{1};

// A soft descriptor limit of 1024 (a common default) would end accepting long before the
// limits on connections do.
void raise_descriptor_limit() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return;
    rlim_t wanted = limit.rlim_max == RLIM_INFINITY ? wanted_descriptors
                                                    : std::min(limit.rlim_max, wanted_descriptors);
    if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < wanted) {
        limit.rlim_cur = wanted;
        ::setrlimit(RLIMIT_NOFILE, &limit);
    }
}

// A listening socket on every local address: IPv6 taking IPv4 too, or IPv4 alone where the
// system has no IPv6. -1 with `error` set when it cannot listen.
int open_listener(int port, std::string& error) {
    int fd = ::socket(AF_INET6, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_storage address{};
    socklen_t size = 0;
    if (fd >= 0) {
        int off = 0;
        ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &off, sizeof off);
        auto* v6 = reinterpret_cast<sockaddr_in6*>(&address);
        v6->sin6_family = AF_INET6;
        v6->sin6_addr = in6addr_any;
        v6->sin6_port = htons(static_cast<uint16_t>(port));
        size = sizeof *v6;
    } else {
        fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        auto* v4 = reinterpret_cast<sockaddr_in*>(&address);
        v4->sin_family = AF_INET;
        v4->sin_addr.s_addr = htonl(INADDR_ANY);
        v4->sin_port = htons(static_cast<uint16_t>(port));
        size = sizeof *v4;
    }
    if (fd < 0) {
        error = std::strerror(errno);
        return -1;
    }
    // A restarted server takes its port back at once, beside connections still closing.
    int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        ::listen(fd, listen_backlog) != 0) {
        error = std::strerror(errno);
        ::close(fd);
        return -1;
    }
    return fd;
}

bool out_of_descriptors(int failure) {
    return failure == EMFILE || failure == ENFILE || failure == ENOBUFS || failure == ENOMEM;
}

bool would_block(int failure) {
    return failure == EAGAIN || failure == EWOULDBLOCK;
}

}  // namespace

struct RequestServer::Connection {
    enum class Stage { reading, waiting, serving, replying, closed };
    int fd = -1;
    std::uint64_t serial = 0;  // the order of accept
    Stage stage = Stage::reading;
    Clock::time_point deadline{};
    // Watched for reading while reading, for writing while replying; not at all in between.
    std::uint32_t watched = 0;
    BlockBuffer request;
    std::vector<unsigned char> reply;
    std::size_t sent = 0;  // reply bytes handed to the system
    std::size_t held = 0;  // the memory of the request, or of the reply, counted against the limits
    bool failed = false;   // a receive failed: nothing can be sent
    std::list<Connection*>::iterator place;  // in readers_ or replying_
};

RequestServer::RequestServer(std::string log_name, std::function<void()> serve)
    : log_name_(std::move(log_name)),
      serve_(std::move(serve)),
      scratch_(receive_block),
      deadline_timer_(std::make_unique<QTimer>()),
      anchor_(std::make_unique<QObject>()) {
    epoll_fd_ = ::epoll_create1(EPOLL_CLOEXEC);
    if (epoll_fd_ >= 0) {
        events_notifier_ = std::make_unique<QSocketNotifier>(epoll_fd_, QSocketNotifier::Read);
        QObject::connect(events_notifier_.get(), &QSocketNotifier::activated, anchor_.get(),
                         [this] { handleEvents(); });
    }
    deadline_timer_->setSingleShot(true);
    deadline_timer_->setTimerType(Qt::PreciseTimer);
    QObject::connect(deadline_timer_.get(), &QTimer::timeout, anchor_.get(),
                     [this] { expireDeadlines(); });
}

RequestServer::~RequestServer() {
    anchor_.reset();
    deadline_timer_.reset();
    events_notifier_.reset();
    stopListening();
    for (auto& entry : connections_) {
        if (entry.second->fd >= 0)
            ::close(entry.second->fd);
    }
    if (epoll_fd_ >= 0)
        ::close(epoll_fd_);
}

void RequestServer::setLimits(const RequestLimits& limits) {
    limits_ = limits;
}

bool RequestServer::listen(long port, std::string& error) {
    stopListening();
    if (!valid_port(port)) {
        error = "port " + std::to_string(port) + " is outside 1 to 65535";
        return false;
    }
    if (epoll_fd_ < 0) {
        error = "cannot watch connections: no epoll instance";
        return false;
    }
    raise_descriptor_limit();
    int fd = open_listener(static_cast<int>(port), error);
    if (fd < 0)
        return false;
    epoll_event watch{};
    watch.events = EPOLLIN;
    watch.data.ptr = &listen_fd_;
    if (::epoll_ctl(epoll_fd_, EPOLL_CTL_ADD, fd, &watch) != 0) {
        error = std::strerror(errno);
        ::close(fd);
        return false;
    }
    listen_fd_ = fd;
    error.clear();
    return true;
}

void RequestServer::stopListening() {
    if (listen_fd_ >= 0) {
        ::epoll_ctl(epoll_fd_, EPOLL_CTL_DEL, listen_fd_, nullptr);
        ::close(listen_fd_);
    }
    listen_fd_ = -1;
    accepting_paused_ = false;
}

void RequestServer::watchListener(bool on) {
    epoll_event watch{};
    watch.events = on ? std::uint32_t{EPOLLIN} : 0;
    watch.data.ptr = &listen_fd_;
    ::epoll_ctl(epoll_fd_, EPOLL_CTL_MOD, listen_fd_, &watch);
}

void RequestServer::pauseAccepting(std::chrono::milliseconds rest) {
    if (listen_fd_ < 0)
        return;
    accepting_paused_ = true;
    watchListener(false);
    if (rest.count() > 0)
        QTimer::singleShot(rest, anchor_.get(), [this] { resumeAccepting(); });
}

void RequestServer::resumeAccepting() {
    if (!accepting_paused_ || listen_fd_ < 0)
        return;
    accepting_paused_ = false;
    watchListener(true);
}

void RequestServer::watch(Connection* connection, std::uint32_t events) {
    if (events == connection->watched)
        return;
    epoll_event watch{};
    watch.events = events;
    watch.data.ptr = connection;
    int operation = connection->watched == 0 ? EPOLL_CTL_ADD
                    : events == 0            ? EPOLL_CTL_DEL
                                             : EPOLL_CTL_MOD;
    ::epoll_ctl(epoll_fd_, operation, connection->fd, &watch);
    connection->watched = events;
}

// One batch per call: while more are ready the notifier wakes again, after the other events of
// the loop. Connections closed earlier in the batch are still there, marked closed, so that their
// events are recognised and skipped.
std::size_t RequestServer::handleEvents(std::uint64_t older_than) {
    std::size_t older_bytes = 0;
    epoll_event events[event_batch];
    int count = ::epoll_wait(epoll_fd_, events, event_batch, 0);
    for (int i = 0; i < count; ++i) {
        if (events[i].data.ptr == &listen_fd_) {
            acceptConnections();
            continue;
        }
        auto* connection = static_cast<Connection*>(events[i].data.ptr);
        if (connection->stage == Connection::Stage::reading) {
            const std::size_t before = connection->request.size();
            receive(connection);
            if (connection->serial < older_than) {
                // A connection that completed or was dropped still counts, so that reading goes
                // on while older requests are arriving.
                const std::size_t after = connection->stage == Connection::Stage::reading
                                              ? connection->request.size()
                                              : before + 1;
                older_bytes += after > before ? after - before : 0;
            }
        } else if (connection->stage == Connection::Stage::replying) {
            sendReply(connection);
        }
    }
    return older_bytes;
}

void RequestServer::acceptConnections() {
    for (int taken = 0; taken < accept_batch; ++taken) {
        if (listen_fd_ < 0 || accepting_paused_)
            return;
        // Served requests make room again; until then new peers wait in the listen queue.
        if (waiting_.size() >= limits_.waiting_requests) {
            pauseAccepting(std::chrono::milliseconds{0});
            return;
        }
        int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            int failure = errno;
            if (would_block(failure))
                return;
            if (out_of_descriptors(failure)) {
                if (readers_.empty()) {
                    pauseAccepting(descriptor_rest);
                    return;
                }
                drop(readers_.front(), "no descriptor is left for a new connection");
            }
            // Anything else (a peer that reset before it was taken, an interrupted call) ends
            // that one connection, never the listener.
            continue;
        }
        if (readers_.size() >= limits_.reading_connections && !readers_.empty())
            drop(readers_.front(), "more than " + std::to_string(limits_.reading_connections) +
                                       " connections are being read");
        auto owned = std::make_unique<Connection>();
        Connection* connection = owned.get();
        connection->fd = fd;
        connection->serial = ++accepted_;
        connection->deadline = Clock::now() + limits_.request_time;
        connection->place = readers_.insert(readers_.end(), connection);
        connections_.emplace(connection, std::move(owned));
        armDeadline(connection->deadline);
        // The request has often arrived with the connection.
        receive(connection);
        if (connection->stage == Connection::Stage::reading)
            watch(connection, EPOLLIN);
    }
}

void RequestServer::receive(Connection* connection) {
    if (connection->stage != Connection::Stage::reading)
        return;
    std::size_t budget = receive_budget;
    for (;;) {
        if (budget == 0)
            return;
        ssize_t got = ::recv(connection->fd, scratch_.data(), std::min(scratch_.size(), budget), 0);
        if (got > 0) {
            budget -= static_cast<std::size_t>(got);
            if (!append(connection, scratch_.data(), static_cast<std::size_t>(got)))
                return;
            continue;
        }
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 && would_block(errno))
            break;
        // The peer ended its sending side, or the connection failed: what came is the request.
        connection->failed = got < 0;
        complete(connection);
        return;
    }
    if (!connection->request.empty() && connection->request.back() == 0)
        complete(connection);
}

bool RequestServer::append(Connection* connection, const unsigned char* bytes, std::size_t count) {
    BlockBuffer& request = connection->request;
    if (request.size() + count > limits_.request_bytes) {
        dropOversized(connection);
        return false;
    }
    bool appended = true;
    try {
        request.append(bytes, count);
    } catch (const std::bad_alloc&) {
        appended = false;
    }
    held_request_bytes_ += request.capacity() - connection->held;
    connection->held = request.capacity();
    if (!appended) {
        drop(connection, "no memory is left for its request");
        return false;
    }
    if (held_request_bytes_ > limits_.held_request_bytes) {
        dropOldReaders();
        return connection->stage == Connection::Stage::reading;
    }
    return true;
}

void RequestServer::dropOldReaders() {
    while (held_request_bytes_ > limits_.held_request_bytes && !readers_.empty())
        drop(readers_.front(), "the requests in progress hold more than " +
                                   std::to_string(limits_.held_request_bytes) + " bytes");
}

void RequestServer::complete(Connection* connection) {
    readers_.erase(connection->place);
    connection->stage = Connection::Stage::waiting;
    watch(connection, 0);
    waiting_.emplace(connection->serial, connection);
    schedule();
}

void RequestServer::schedule() {
    if (scheduled_ || anchor_ == nullptr)
        return;
    scheduled_ = true;
    QMetaObject::invokeMethod(
        anchor_.get(),
        [this] {
            scheduled_ = false;
            serveNext();
        },
        Qt::QueuedConnection);
}

// One request per turn of the event loop, so that reading and accepting go on between requests.
void RequestServer::serveNext() {
    closed_.clear();
    // A procedure that ran an event loop of its own must not see a second request inside it.
    if (serving_ != nullptr || waiting_.empty())
        return;
    // A peer that sent a change and then asks for the project on a new connection must see its
    // change: bytes that have arrived are read before a request is chosen, and the one whose
    // connection was taken first goes first. A change larger than one receive can still be
    // arriving when the get is complete, so reading goes on while older connections bring bytes,
    // bounded by one request's size in all: peers that stream without end hold nothing back.
    std::size_t budget = limits_.request_bytes;
    for (;;) {
        const std::uint64_t first_waiting = waiting_.empty() ? 0 : waiting_.begin()->first;
        const std::size_t older_bytes = handleEvents(first_waiting);
        if (older_bytes == 0 || waiting_.empty() || older_bytes >= budget)
            break;
        budget -= older_bytes;
    }
    if (waiting_.empty())
        return;
    Connection* connection = waiting_.begin()->second;
    waiting_.erase(waiting_.begin());
    if (!waiting_.empty())
        schedule();
    if (accepting_paused_ && waiting_.size() < limits_.waiting_requests)
        resumeAccepting();

    connection->stage = Connection::Stage::serving;
    serving_ = connection;
    read_offset_ = 0;
    reply_.clear();
    unsigned long exceptions = procedure_exceptions();
    try {
        serve_();
    } catch (...) {
        serving_ = nullptr;
        reply_ = {};
        close(connection, false);
        throw;
    }
    serving_ = nullptr;
    // A procedure that ended by an exception leaves its request without reply.
    if (procedure_exceptions() != exceptions)
        reply_.clear();
    held_request_bytes_ -= connection->held;
    connection->held = 0;
    connection->request = BlockBuffer();
    connection->reply = std::exchange(reply_, {});
    startReply(connection);
}

long RequestServer::read(unsigned char* buffer, long count) {
    if (serving_ == nullptr || count < 0 || (count > 0 && buffer == nullptr))
        return -1;
    std::size_t given =
        serving_->request.copy(read_offset_, buffer, static_cast<std::size_t>(count));
    read_offset_ += given;
    return static_cast<long>(given);
}

long RequestServer::write(const unsigned char* bytes, long count) {
    if (serving_ == nullptr || count < 0 || (count > 0 && bytes == nullptr))
        return -1;
    if (serving_->failed)
        return -1;
    try {
        reply_.insert(reply_.end(), bytes, bytes + count);
    } catch (const std::bad_alloc&) {
        return -1;
    } catch (const std::length_error&) {
        return -1;
    }
    return count;
}

void RequestServer::startReply(Connection* connection) {
    if (connection->reply.empty() || connection->failed) {
        close(connection, true);
        return;
    }
    connection->sent = 0;
    sendReply(connection);
}

void RequestServer::sendReply(Connection* connection) {
    std::vector<unsigned char>& reply = connection->reply;
    while (connection->sent < reply.size()) {
        ssize_t sent = ::send(connection->fd, reply.data() + connection->sent,
                              reply.size() - connection->sent, MSG_NOSIGNAL);
        if (sent > 0) {
            connection->sent += static_cast<std::size_t>(sent);
            continue;
        }
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent < 0 && would_block(errno)) {
            if (connection->stage != Connection::Stage::replying)
                startReplying(connection);
            return;
        }
        close(connection, false);  // the peer is gone
        return;
    }
    // The system sends what it holds after the close.
    close(connection, true);
}

void RequestServer::startReplying(Connection* connection) {
    connection->stage = Connection::Stage::replying;
    connection->deadline = Clock::now() + limits_.reply_time;
    connection->place = replying_.insert(replying_.end(), connection);
    connection->held = connection->reply.capacity();
    held_reply_bytes_ += connection->held;
    watch(connection, EPOLLOUT);
    armDeadline(connection->deadline);
    dropOldReplies(connection);
}

void RequestServer::dropOldReplies(const Connection* keep) {
    while ((held_reply_bytes_ > limits_.held_reply_bytes ||
            replying_.size() > limits_.replying_connections) &&
           replying_.front() != keep) {
        drop(replying_.front(), "the replies still leaving exceed " +
                                    std::to_string(limits_.held_reply_bytes) + " bytes or " +
                                    std::to_string(limits_.replying_connections) + " connections");
    }
}

void RequestServer::armDeadline(Clock::time_point deadline) {
    if (deadline_timer_ == nullptr)
        return;
    if (deadline_timer_->isActive() && armed_for_ <= deadline)
        return;
    armed_for_ = deadline;
    auto wait = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    deadline_timer_->start(std::max(wait, std::chrono::milliseconds{0}));
}

void RequestServer::expireDeadlines() {
    Clock::time_point now = Clock::now();
    // A request whose time ran out is served with what arrived; a reply that did not leave in
    // time is given up.
    for (auto it = readers_.begin(); it != readers_.end();) {
        Connection* connection = *it++;
        if (connection->deadline <= now)
            complete(connection);
    }
    for (auto it = replying_.begin(); it != replying_.end();) {
        Connection* connection = *it++;
        if (connection->deadline <= now)
            close(connection, false);
    }
    std::optional<Clock::time_point> earliest;
    for (const std::list<Connection*>* stage : {&readers_, &replying_}) {
        for (const Connection* connection : *stage) {
            if (!earliest || connection->deadline < *earliest)
                earliest = connection->deadline;
        }
    }
    if (earliest)
        armDeadline(*earliest);
}

void RequestServer::dropOversized(Connection* connection) {
    std::fprintf(stderr, "%s: dropped a request longer than %zu bytes\n", log_name_.c_str(),
                 limits_.request_bytes);
    close(connection, false);
}

// A flood of peers would turn one line per drop into a flood of lines: at most one a second,
// counting the drops since the last one.
void RequestServer::drop(Connection* connection, const std::string& reason) {
    ++unreported_drops_;
    Clock::time_point now = Clock::now();
    if (now - last_drop_report_ >= drop_report_interval) {
        std::fprintf(
            stderr,
            "%s: dropped %zu connection(s) to stay within its limits, the last because %s\n",
            log_name_.c_str(), unreported_drops_, reason.c_str());
        unreported_drops_ = 0;
        last_drop_report_ = now;
    }
    close(connection, false);
}

void RequestServer::close(Connection* connection, bool graceful) {
    switch (connection->stage) {
        case Connection::Stage::reading:
            readers_.erase(connection->place);
            held_request_bytes_ -= connection->held;
            break;
        case Connection::Stage::waiting:
            waiting_.erase(connection->serial);
            held_request_bytes_ -= connection->held;
            break;
        case Connection::Stage::serving:
            held_request_bytes_ -= connection->held;
            break;
        case Connection::Stage::replying:
            replying_.erase(connection->place);
            held_reply_bytes_ -= connection->held;
            break;
        case Connection::Stage::closed:
            return;
    }
    connection->stage = Connection::Stage::closed;
    connection->held = 0;
    watch(connection, 0);
    // Bytes left unread would make the system answer the close with a reset, which can destroy
    // a reply the peer has not read yet.
    if (graceful) {
        for (std::size_t budget = receive_budget; budget > 0;) {
            ssize_t got = ::recv(connection->fd, scratch_.data(), scratch_.size(), 0);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                break;
            budget -= std::min(budget, static_cast<std::size_t>(got));
        }
    }
    ::close(connection->fd);
    connection->fd = -1;
    connection->request = BlockBuffer();
    connection->reply = {};
    auto found = connections_.find(connection);
    closed_.push_back(std::move(found->second));
    connections_.erase(found);
    schedule();
}

}  // namespace wsi
