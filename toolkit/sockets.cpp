#include "toolkit/sockets.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QTcpSocket>

#include "toolkit/core/ports.h"
#include "toolkit/core/textfile.h"
#include "toolkit/host_lookup.h"
#include "toolkit/peers.h"

namespace {

// WSNtimeout in seconds as a limit for Qt's waits: -1 waits without limit.
int wait_limit(const WSCbase* object) {
    long seconds = object->getProperty(WSNtimeout);
    if (seconds <= 0)
        return -1;
    return static_cast<int>(std::min(seconds, long{INT_MAX / 1000}) * 1000);
}

// The limit of one wait that must also end by `deadline`: 0 once it has passed.
int wait_within(int limit, const QDeadlineTimer& deadline) {
    if (deadline.isForever())
        return limit;
    const auto remaining = static_cast<int>(std::min<qint64>(deadline.remainingTime(), INT_MAX));
    return limit < 0 ? remaining : std::min(limit, remaining);
}

// QAbstractSocket::write only queues; the bytes leave during the waits.
bool flush(QTcpSocket& socket, int limit,
           const QDeadlineTimer& deadline = QDeadlineTimer(QDeadlineTimer::Forever)) {
    while (socket.bytesToWrite() > 0) {
        if (deadline.hasExpired() || !socket.waitForBytesWritten(wait_within(limit, deadline)))
            return false;
    }
    return true;
}

long send_all(QTcpSocket* socket, const unsigned char* bytes, long count, int limit,
              const QDeadlineTimer& deadline = QDeadlineTimer(QDeadlineTimer::Forever)) {
    if (socket == nullptr || count < 0 || (count > 0 && bytes == nullptr))
        return -1;
    if (socket->state() != QAbstractSocket::ConnectedState)
        return -1;
    if (count == 0)
        return 0;
    if (socket->write(reinterpret_cast<const char*>(bytes), count) != count)
        return -1;
    return flush(*socket, limit, deadline) ? count : -1;
}

// How a connection's reading ended, once it has: the peer's orderly close, or its reset (or
// another receive error), which cuts what the peer was sending and so is not a close.
enum class ReadEnd { open, closed, reset };

// Gathers what the peer sends. Bytes Qt has already taken in (while the request was written) are
// taken first; the rest is received from the descriptor directly, since Qt reports a reset as an
// orderly close. `end` keeps how the connection ended across reads: a read after the end gathers
// nothing and never waits. Sets `cut` when the reading ended because `deadline` passed.
long gather(QTcpSocket* socket, unsigned char* buffer, long count, int limit,
            const QDeadlineTimer& deadline, ReadEnd& end, bool& cut) {
    if (socket == nullptr || count < 0 || (count > 0 && buffer == nullptr))
        return -1;
    long got = 0;
    while (got < count) {
        if (socket->bytesAvailable() > 0) {
            qint64 taken = socket->read(reinterpret_cast<char*>(buffer) + got, count - got);
            if (taken <= 0)
                break;
            got += static_cast<long>(taken);
            continue;
        }
        const auto descriptor = static_cast<int>(socket->socketDescriptor());
        if (end == ReadEnd::open && descriptor < 0) {
            // Qt ended the connection itself while the request was written.
            end = socket->error() == QAbstractSocket::RemoteHostClosedError ? ReadEnd::closed
                                                                            : ReadEnd::reset;
        }
        if (end != ReadEnd::open) {
            break;
        }
        const ssize_t received =
            ::recv(descriptor, buffer + got, static_cast<size_t>(count - got), MSG_DONTWAIT);
        if (received > 0) {
            got += static_cast<long>(received);
            continue;
        }
        if (received == 0) {
            end = ReadEnd::closed;
            break;
        }
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) {
            end = ReadEnd::reset;
            break;
        }
        if (deadline.hasExpired()) {
            cut = true;
            break;
        }
        const int wait = wait_within(limit, deadline);
        pollfd waiting{descriptor, POLLIN, 0};
        const int ready = ::poll(&waiting, 1, wait);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready == 0) {
            // A silence that lasted until the deadline is the deadline's.
            const bool deadline_wait = !deadline.isForever() && (limit < 0 || wait < limit);
            cut = deadline.hasExpired() || deadline_wait;
            break;
        }
        if (ready < 0) {
            end = ReadEnd::reset;
            break;
        }
    }
    if (got > 0 || count == 0)
        return got;
    return end == ReadEnd::closed && !cut ? 0 : -1;
}

// Whether a connect that failed with `error` never reached a peer at that address, so that the
// host's next address may be tried.
bool not_reached(int error) {
    return error == ECONNREFUSED || error == ENETUNREACH || error == EHOSTUNREACH ||
           error == EADDRNOTAVAIL || error == EAFNOSUPPORT;
}

// Connects to `addresses` in their order, one attempt each, until `by`. An address that refuses
// (or cannot be reached) passes to the next one; a connection that the peer resets before it is
// taken, an error of another kind or the end of the time ends the attempts. Returns the connected
// descriptor, or -1 with `error` set.
int connect_once(const std::vector<wsi::HostAddress>& addresses, const QDeadlineTimer& by,
                 std::string& error) {
    error = "no address";
    for (const wsi::HostAddress& address : addresses) {
        const int descriptor =
            ::socket(address.address.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (descriptor < 0) {
            error = std::strerror(errno);
            if (not_reached(errno))
                continue;
            return -1;
        }
        int failure = 0;
        if (::connect(descriptor, reinterpret_cast<const sockaddr*>(&address.address),
                      address.size) != 0 &&
            errno != EINPROGRESS) {
            failure = errno;
        }
        if (failure == 0) {
            if (const auto& pending = wsi::test_hooks().connect_pending)
                pending(descriptor);
            // The handshake's outcome, once the socket tells it (writable, or failed).
            pollfd waiting{descriptor, POLLOUT, 0};
            int ready = 0;
            while (!by.hasExpired()) {
                ready = ::poll(&waiting, 1, wait_within(-1, by));
                if (ready >= 0 || errno != EINTR)
                    break;
            }
            socklen_t length = sizeof failure;
            if (ready <= 0)
                failure = ready == 0 ? ETIMEDOUT : errno;
            else if (::getsockopt(descriptor, SOL_SOCKET, SO_ERROR, &failure, &length) != 0)
                failure = errno;
        }
        if (failure == 0)
            return descriptor;
        ::close(descriptor);
        error = std::strerror(failure);
        if (!not_reached(failure))
            return -1;
    }
    return -1;
}

// Sends what is still queued, then closes. Deleting a socket with queued bytes would drop them.
void finish(QTcpSocket& socket, int limit) {
    // Bytes left unread would turn the close into a reset; what has arrived is dropped (a bounded
    // amount, from a peer that keeps sending).
    const auto descriptor = static_cast<int>(socket.socketDescriptor());
    char rest[4096];
    for (int round = 0; descriptor >= 0 && round < 256; ++round) {
        if (::recv(descriptor, rest, sizeof rest, MSG_DONTWAIT) <= 0)
            break;
    }
    if (socket.state() == QAbstractSocket::ConnectedState && flush(socket, limit)) {
        socket.disconnectFromHost();
        if (socket.state() != QAbstractSocket::UnconnectedState)
            socket.waitForDisconnected(limit);
    }
    socket.abort();
}

class ClientPeer : public wsi::Peer {
  public:
    using Peer::Peer;
    QTcpSocket* connection = nullptr;  // set only while exec() runs the procedures
    QDeadlineTimer deadline;           // of the running exec(); Forever without WSNdeadline
    bool deadline_passed = false;      // it cut a wait of the running exec() short
    ReadEnd read_end = ReadEnd::open;  // how the running exec()'s connection ended, once it has

    // Whether the running request is past its deadline; notes it when so.
    bool pastDeadline() {
        deadline_passed = deadline_passed || deadline.hasExpired();
        return deadline_passed;
    }
};

ClientPeer* client_peer(const WSCbase* object) {
    return static_cast<ClientPeer*>(object->peer());
}

}  // namespace

// ---- WSCvcsocket ----

WSCvcsocket::WSCvcsocket(WSCbase* parent, const char* instance_name)
    : WSCbase(parent, instance_name) {}

std::unique_ptr<wsi::Peer> WSCvcsocket::createPeer() {
    return std::make_unique<ClientPeer>(this);
}

bool WSCvcsocket::acceptsProperty(std::string_view name) const {
    return name == WSNip || name == WSNport || name == WSNtimeout || name == WSNdeadline ||
           WSCbase::acceptsProperty(name);
}

void WSCvcsocket::initializeDefaults() {
    storeProperty(WSNip, "");
    storeProperty(WSNport, 0L);
    storeProperty(WSNtimeout, 15L);
    storeProperty(WSNdeadline, 0L);
}

bool WSCvcsocket::isKindOf(std::string_view name) const {
    return name == "WSCvcsocket" || WSCbase::isKindOf(name);
}

long WSCvcsocket::exec() {
    ClientPeer* peer = client_peer(this);
    if (peer == nullptr || peer->connection != nullptr) {
        WSGFtrace("WSCvcsocket %s: exec() while not initialised or already running\n",
                  getInstanceName());
        return -1;
    }
    long port = getProperty(WSNport);
    if (!valid_port(port)) {
        WSGFtrace("WSCvcsocket %s: port %ld is outside 1 to 65535\n", getInstanceName(), port);
        return -1;
    }
    const int limit = wait_limit(this);
    const long deadline_seconds = getProperty(WSNdeadline);
    peer->deadline = deadline_seconds > 0 ? QDeadlineTimer(std::chrono::seconds(deadline_seconds))
                                          : QDeadlineTimer(QDeadlineTimer::Forever);
    peer->deadline_passed = false;
    peer->read_end = ReadEnd::open;
    // The look-up of a name and the connect are one wait: what the look-up takes of WSNtimeout
    // is gone for the connect. Both end by the deadline too.
    const QDeadlineTimer connect_by =
        limit < 0 ? peer->deadline : std::min(QDeadlineTimer(limit), peer->deadline);
    std::string host = getProperty(WSNip).getText();
    std::string error;
    const std::vector<wsi::HostAddress> addresses =
        wsi::host_addresses(host, static_cast<unsigned short>(port), connect_by, error);
    const int descriptor = addresses.empty() ? -1 : connect_once(addresses, connect_by, error);
    QTcpSocket socket;
    if (descriptor < 0 || !socket.setSocketDescriptor(descriptor)) {
        WSGFtrace("WSCvcsocket %s: cannot connect to %s:%ld: %s\n", getInstanceName(), host.c_str(),
                  port,
                  descriptor < 0 ? error.c_str() : socket.errorString().toLocal8Bit().constData());
        if (descriptor >= 0)
            ::close(descriptor);
        return -1;
    }
    peer->connection = &socket;
    execProcedure(WSEV_ACTIVATE);
    peer->connection = nullptr;
    if (peer->pastDeadline())
        socket.abort();
    else
        finish(socket, wait_within(limit, peer->deadline));
    return 0;
}

long WSCvcsocket::write(const unsigned char* bytes, long count) {
    ClientPeer* peer = client_peer(this);
    if (peer == nullptr || peer->connection == nullptr || peer->pastDeadline())
        return -1;
    const long sent = send_all(peer->connection, bytes, count, wait_limit(this), peer->deadline);
    peer->pastDeadline();
    return sent;
}

long WSCvcsocket::read(unsigned char* buffer, long count) {
    ClientPeer* peer = client_peer(this);
    if (peer == nullptr || peer->connection == nullptr || peer->pastDeadline())
        return -1;
    bool cut = false;
    const long got = gather(peer->connection, buffer, count, wait_limit(this), peer->deadline,
                            peer->read_end, cut);
    peer->deadline_passed = peer->deadline_passed || cut;
    return got;
}

bool WSCvcsocket::deadlinePassed() const {
    const ClientPeer* peer = client_peer(this);
    return peer != nullptr && peer->deadline_passed;
}
