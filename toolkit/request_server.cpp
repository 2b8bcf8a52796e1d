#include "toolkit/request_server.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>
#include <optional>
#include <stdexcept>
#include <utility>

#include <dirent.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/epoll.h>
#include <linux/sockios.h>
#include <sys/ioctl.h>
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
constexpr std::chrono::seconds drop_report_interval{1};
// How often the send queues of lingering connections are looked at: the system tells nothing
// when a queue runs empty, nor about a peer that reads everything and keeps its connection.
constexpr std::chrono::milliseconds linger_check_interval{100};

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

// The descriptors this process has open now; 0 when it cannot tell.
std::size_t open_descriptors() {
    DIR* folder = ::opendir("/proc/self/fd");
    if (folder == nullptr)
        return 0;
    std::size_t count = 0;
    while (const dirent* entry = ::readdir(folder)) {
        if (entry->d_name[0] != '.')
            ++count;
    }
    ::closedir(folder);
    return count > 0 ? count - 1 : 0;  // less the folder's own
}

// As many connections as the descriptor limit in force leaves beside those open and the reserve.
std::size_t connections_within_descriptor_limit() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return std::size_t{1} << 20;
    const std::size_t allowed = limit.rlim_cur;
    const std::size_t kept = open_descriptors() + descriptor_reserve;
    return allowed > kept ? allowed - kept : 1;
}

bool out_of_descriptors(int failure) {
    return failure == EMFILE || failure == ENFILE || failure == ENOBUFS || failure == ENOMEM;
}

bool would_block(int failure) {
    return failure == EAGAIN || failure == EWOULDBLOCK;
}

// Whether the peer holds every byte sent on `fd`, the end of the stream included, or the
// connection is over (reset): then nothing is lost when the descriptor closes.
bool reply_has_left(int fd) {
    tcp_info info{};
    socklen_t size = sizeof info;
    if (::getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &size) != 0 || info.tcpi_state == TCP_CLOSE)
        return true;
    int queued = 0;
    return ::ioctl(fd, SIOCOUTQ, &queued) != 0 || queued == 0;
}

}  // namespace

struct RequestServer::Connection {
    enum class Stage { reading, waiting, serving, replying, lingering, closed };
    int fd = -1;
    std::uint64_t serial = 0;  // the order of accept
    Stage stage = Stage::reading;
    Clock::time_point deadline{};
    std::uint32_t watched = 0;  // the epoll events asked for
    BlockBuffer request;
    std::vector<unsigned char> reply;
    std::size_t sent = 0;  // reply bytes handed to the system
    std::size_t held = 0;  // the memory of the request, or of the reply, counted against the limits
    bool failed = false;   // a receive failed: nothing can be sent
    bool peer_ended = false;                 // lingering: the peer's end of stream has come
    std::list<Connection*>::iterator place;  // in readers_ or leaving_
};

RequestServer::RequestServer(std::string log_name, std::function<void()> serve)
    : log_name_(std::move(log_name)),
      serve_(std::move(serve)),
      scratch_(receive_block),
      deadline_timer_(std::make_unique<QTimer>()),
      linger_timer_(std::make_unique<QTimer>()),
      report_timer_(std::make_unique<QTimer>()),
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
    linger_timer_->setInterval(linger_check_interval);
    QObject::connect(linger_timer_.get(), &QTimer::timeout, anchor_.get(),
                     [this] { checkLingering(); });
    report_timer_->setSingleShot(true);
    QObject::connect(report_timer_.get(), &QTimer::timeout, anchor_.get(),
                     [this] { reportDrops(); });
}

RequestServer::~RequestServer() {
    anchor_.reset();
    report_timer_.reset();
    linger_timer_.reset();
    deadline_timer_.reset();
    events_notifier_.reset();
    stopListening();
    for (auto& entry : connections_) {
        if (entry.second->fd >= 0)
            ::close(entry.second->fd);
    }
    if (epoll_fd_ >= 0)
        ::close(epoll_fd_);
    last_drop_report_ = {};
    reportDrops();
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
    connection_cap_ =
        limits_.connections > 0 ? limits_.connections : connections_within_descriptor_limit();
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

// Without a rest, accepting resumes when a connection closes or a waiting request is served.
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

// Whether a peer waits in the listen queue. accept4 cannot tell: with no descriptor left it
// fails whether or not anyone waits.
bool RequestServer::connectionWaiting() const {
    pollfd listener{listen_fd_, POLLIN, 0};
    return ::poll(&listener, 1, 0) > 0 && (listener.revents & POLLIN) != 0;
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
void RequestServer::handleEvents() {
    epoll_event events[event_batch];
    int count = ::epoll_wait(epoll_fd_, events, event_batch, 0);
    for (int i = 0; i < count; ++i) {
        if (events[i].data.ptr == &listen_fd_) {
            acceptConnections();
            continue;
        }
        auto* connection = static_cast<Connection*>(events[i].data.ptr);
        switch (connection->stage) {
            case Connection::Stage::reading:
                receive(connection);
                break;
            case Connection::Stage::replying:
                sendReply(connection);
                break;
            case Connection::Stage::lingering:
                linger(connection);
                break;
            default:
                break;
        }
    }
}

// Handles one batch of events, and tells how much the connections taken before the one numbered
// `older_than` progressed in it: the bytes they received, and one for each that completed or
// failed on its end of stream.
std::size_t RequestServer::readAhead(std::uint64_t older_than) {
    count_older_than_ = older_than;
    older_progress_ = 0;
    handleEvents();
    count_older_than_ = 0;
    return older_progress_;
}

// reading: a new connection is taken while the limits leave room for it.
void RequestServer::acceptConnections() {
    for (int taken = 0; taken < accept_batch; ++taken) {
        if (listen_fd_ < 0 || accepting_paused_)
            return;
        // Served requests make room again; until then new peers wait in the listen queue.
        if (waiting_.size() >= limits_.waiting_requests) {
            pauseAccepting(std::chrono::milliseconds{0});
            return;
        }
        if (!makeRoomForNewConnection())
            return;
        int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd >= 0) {
            admit(fd);
            continue;
        }
        int failure = errno;
        if (would_block(failure))
            return;
        if (out_of_descriptors(failure)) {
            // Other descriptors of the process took more than the reserve.
            if (readers_.empty() || !connectionWaiting()) {
                pauseAccepting(descriptor_rest);
                return;
            }
            drop(readers_.front(), "no descriptor is left for a new connection");
        }
        // Anything else (a peer that reset before it was taken, an interrupted call) ends that
        // one connection, never the listener.
    }
}

// At a cap on connections, a peer waiting in the listen queue takes the place of the oldest
// connection being read. False when no connection is to be taken now.
bool RequestServer::makeRoomForNewConnection() {
    const bool all_open = connections_.size() >= connection_cap_;
    const bool all_reading = readers_.size() >= limits_.reading_connections;
    if (!all_open && !all_reading)
        return true;
    if (!connectionWaiting())
        return false;
    if (readers_.empty()) {
        pauseAccepting(std::chrono::milliseconds{0});
        return false;
    }
    drop(readers_.front(), all_open
                               ? "all " + std::to_string(connection_cap_) + " connections are open"
                               : "more than " + std::to_string(limits_.reading_connections) +
                                     " connections are being read");
    return true;
}

void RequestServer::admit(int fd) {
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

void RequestServer::receive(Connection* connection) {
    if (connection->stage != Connection::Stage::reading)
        return;
    const bool counted = connection->serial < count_older_than_;
    std::size_t budget = receive_budget;
    for (;;) {
        if (budget == 0)
            return;
        ssize_t got = ::recv(connection->fd, scratch_.data(), std::min(scratch_.size(), budget), 0);
        if (got > 0) {
            budget -= static_cast<std::size_t>(got);
            older_progress_ += counted ? static_cast<std::size_t>(got) : 0;
            if (!append(connection, scratch_.data(), static_cast<std::size_t>(got)))
                return;
            continue;
        }
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 && would_block(errno))
            break;
        // The peer ended its sending side, or the connection failed: what came is the request.
        older_progress_ += counted ? 1 : 0;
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
        std::fprintf(stderr, "%s: dropped a request longer than %zu bytes\n", log_name_.c_str(),
                     limits_.request_bytes);
        close(connection);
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

// reading -> waiting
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

// waiting -> serving -> replying. One request per turn of the event loop, so that reading and
// accepting go on between requests.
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
    for (std::size_t budget = limits_.request_bytes; !waiting_.empty();) {
        const std::size_t progress = readAhead(waiting_.begin()->first);
        if (progress == 0 || progress >= budget)
            break;
        budget -= progress;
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
        close(connection);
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

// serving -> replying: the reply leaves in the background from now on, within the reply deadline.
void RequestServer::startReply(Connection* connection) {
    if (connection->failed) {  // the peer reset its connection: nothing can reach it
        close(connection);
        return;
    }
    connection->stage = Connection::Stage::replying;
    connection->deadline = Clock::now() + limits_.reply_time;
    connection->place = leaving_.insert(leaving_.end(), connection);
    connection->sent = 0;
    connection->held = connection->reply.capacity();
    held_reply_bytes_ += connection->held;
    armDeadline(connection->deadline);
    sendReply(connection);
    if (connection->stage != Connection::Stage::closed)
        dropOldReplies(connection);
}

// replying -> lingering, once the system has taken the last byte.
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
            watch(connection, EPOLLOUT);
            return;
        }
        close(connection);  // the peer is gone
        return;
    }
    startLingering(connection);
}

// A descriptor closed while the system still holds bytes of its reply leaves an orphan, which the
// system resets, dropping those bytes, when it runs short of memory. The sending side is shut
// instead (the peer sees the end of the reply at once), and the descriptor is kept until the
// peer holds everything.
void RequestServer::startLingering(Connection* connection) {
    held_reply_bytes_ -= connection->held;
    connection->held = 0;
    connection->reply = {};
    connection->stage = Connection::Stage::lingering;
    ++lingering_;
    ::shutdown(connection->fd, SHUT_WR);
    watch(connection, EPOLLIN);
    linger(connection);
    if (connection->stage == Connection::Stage::lingering && !linger_timer_->isActive())
        linger_timer_->start();
}

// lingering -> closed, once the reply has left. What the peer still sends is read away: bytes
// left unread would turn the close into a reset.
void RequestServer::linger(Connection* connection) {
    for (std::size_t budget = receive_budget; !connection->peer_ended && budget > 0;) {
        ssize_t got = ::recv(connection->fd, scratch_.data(), std::min(scratch_.size(), budget), 0);
        if (got > 0) {
            budget -= static_cast<std::size_t>(got);
            continue;
        }
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 && !would_block(errno)) {
            close(connection);  // reset: nothing more can leave
            return;
        }
        if (got == 0) {
            // Both sides ended: epoll would report the connection at every turn from now on.
            connection->peer_ended = true;
            watch(connection, 0);
        }
        break;
    }
    if (reply_has_left(connection->fd))
        close(connection);
}

void RequestServer::checkLingering() {
    for (auto it = leaving_.begin(); it != leaving_.end();) {
        Connection* connection = *it++;
        if (connection->stage == Connection::Stage::lingering)
            linger(connection);
    }
    if (lingering_ == 0)
        linger_timer_->stop();
}

void RequestServer::dropOldReplies(const Connection* keep) {
    while ((held_reply_bytes_ > limits_.held_reply_bytes ||
            leaving_.size() > limits_.replying_connections) &&
           leaving_.front() != keep) {
        drop(leaving_.front(), "the replies still leaving exceed " +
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
    // QTimer counts in an int of milliseconds; a later deadline is looked at again then.
    constexpr std::chrono::milliseconds longest_wait{std::numeric_limits<int>::max()};
    auto wait = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    deadline_timer_->start(std::clamp(wait, std::chrono::milliseconds{0}, longest_wait));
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
    for (auto it = leaving_.begin(); it != leaving_.end();) {
        Connection* connection = *it++;
        if (connection->deadline <= now)
            close(connection);
    }
    std::optional<Clock::time_point> earliest;
    for (const std::list<Connection*>* stage : {&readers_, &leaving_}) {
        for (const Connection* connection : *stage) {
            if (!earliest || connection->deadline < *earliest)
                earliest = connection->deadline;
        }
    }
    if (earliest)
        armDeadline(*earliest);
}

void RequestServer::drop(Connection* connection, const std::string& reason) {
    ++unreported_drops_;
    last_drop_reason_ = reason;
    close(connection);
    reportDrops();
}

// A flood of peers would turn one line per drop into a flood of lines: at most one a second,
// counting the drops since the last one; a timer writes those that come within the second.
void RequestServer::reportDrops() {
    if (unreported_drops_ == 0)
        return;
    const Clock::time_point now = Clock::now();
    const Clock::time_point next = last_drop_report_ + drop_report_interval;
    if (now < next) {
        if (report_timer_ != nullptr && !report_timer_->isActive())
            report_timer_->start(std::chrono::ceil<std::chrono::milliseconds>(next - now));
        return;
    }
    std::fprintf(stderr,
                 "%s: dropped %zu connection(s) to stay within its limits, the last because %s\n",
                 log_name_.c_str(), unreported_drops_, last_drop_reason_.c_str());
    unreported_drops_ = 0;
    last_drop_report_ = now;
}

// Any stage -> closed, at once.
void RequestServer::close(Connection* connection) {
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
            leaving_.erase(connection->place);
            held_reply_bytes_ -= connection->held;
            break;
        case Connection::Stage::lingering:
            leaving_.erase(connection->place);
            --lingering_;
            break;
        case Connection::Stage::closed:
            return;
    }
    connection->stage = Connection::Stage::closed;
    connection->held = 0;
    watch(connection, 0);
    ::close(connection->fd);
    connection->fd = -1;
    connection->request = BlockBuffer();
    connection->reply = {};
    auto found = connections_.find(connection);
    closed_.push_back(std::move(found->second));
    connections_.erase(found);
    schedule();
    // A descriptor is free again.
    resumeAccepting();
}

}  // namespace wsi
