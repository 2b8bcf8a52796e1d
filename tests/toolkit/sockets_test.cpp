#include "toolkit/sockets.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "tests/support/support.h"
#include "toolkit/request_server.h"
#include "toolkit/testing.h"
#include "toolkit/timer.h"

namespace {

using namespace std::chrono_literals;

// ---- Plain POSIX ends of the loopback connections ----

std::string pattern(size_t count) {
    std::string bytes(count, '\0');
    for (size_t i = 0; i < count; ++i)
        bytes[i] = static_cast<char>(i % 251);
    return bytes;
}

// The socket address of `ip` (dotted IPv4 or IPv6 text) and `port`; returns its size.
socklen_t address_of(const char* ip, int port, sockaddr_storage& storage) {
    storage = {};
    if (std::strchr(ip, ':') != nullptr) {
        auto* address = reinterpret_cast<sockaddr_in6*>(&storage);
        address->sin6_family = AF_INET6;
        address->sin6_port = htons(static_cast<uint16_t>(port));
        ::inet_pton(AF_INET6, ip, &address->sin6_addr);
        return sizeof *address;
    }
    auto* address = reinterpret_cast<sockaddr_in*>(&storage);
    address->sin_family = AF_INET;
    address->sin_port = htons(static_cast<uint16_t>(port));
    ::inet_pton(AF_INET, ip, &address->sin_addr);
    return sizeof *address;
}

// A TCP socket bound to `ip` and `port` (0: any free port), or -1.
int bound_socket(const char* ip, int port) {
    sockaddr_storage storage;
    socklen_t size = address_of(ip, port, storage);
    int fd = ::socket(storage.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&storage), size) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool ipv6_loopback_works() {
    int fd = bound_socket("::1", 0);
    if (fd >= 0)
        ::close(fd);
    return fd >= 0;
}

int port_of(int fd) {
    sockaddr_storage storage{};
    socklen_t size = sizeof storage;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&storage), &size);
    return storage.ss_family == AF_INET6
               ? ntohs(reinterpret_cast<sockaddr_in6*>(&storage)->sin6_port)
               : ntohs(reinterpret_cast<sockaddr_in*>(&storage)->sin_port);
}

// A port on which nothing listens, on IPv4 and IPv6 alike, at the moment of the call.
int free_port() {
    int fd = bound_socket("::", 0);
    int port = port_of(fd);
    ::close(fd);
    return port;
}

// Bounds every later connect, send and receive on `fd` to 10 s each, so a helper never hangs.
void limit_waits(int fd) {
    timeval limit{10, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
}

// Connects to `ip`:`port`, or -1; the connect and every later wait on the result end after 10 s.
int connect_to(const char* ip, int port) {
    sockaddr_storage storage;
    socklen_t size = address_of(ip, port, storage);
    int fd = ::socket(storage.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    limit_waits(fd);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&storage), size) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

void send_bytes(int fd, const std::string& bytes) {
    size_t sent = 0;
    while (sent < bytes.size()) {
        ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return;
        sent += static_cast<size_t>(n);
    }
}

// Everything up to the peer's close; `closed` tells whether the close came (not a 10 s silence).
std::string receive_all(int fd, bool* closed = nullptr) {
    std::string bytes;
    char block[65536];
    for (;;) {
        ssize_t n = ::recv(fd, block, sizeof block, 0);
        if (n <= 0) {
            if (closed)
                *closed = n == 0;
            return bytes;
        }
        bytes.append(block, static_cast<size_t>(n));
    }
}

void reset_connection(int fd) {
    linger abort_on_close{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &abort_on_close, sizeof abort_on_close);
    ::close(fd);
}

// Set when a client socket's procedures begin: the connection has been taken by exec().
std::atomic<bool> procedure_started{false};

// For a peer's script: waits (10 s at most) until the client's procedures run, so that what the
// script does next comes after exec() has taken the connection.
void await_client_procedure() {
    const auto give_up = std::chrono::steady_clock::now() + 10s;
    while (!procedure_started && std::chrono::steady_clock::now() < give_up)
        std::this_thread::sleep_for(1ms);
}

// Listens on loopback and runs `script` on the first accepted connection, on a plain thread.
// Once it has accepted, it stops listening, so that a further connect is refused at once instead
// of waiting in a listen queue that nobody takes. The script closes the descriptor. A peer that
// nobody reaches gives up after 10 s; stop() ends its wait at once.
class ScriptedPeer {
  public:
    explicit ScriptedPeer(std::function<void(int)> script, const char* ip = "127.0.0.1")
        : listener_(bound_socket(ip, 0)) {
        ::listen(listener_, 8);
        port_ = port_of(listener_);
        if (::pipe2(wake_, O_CLOEXEC) != 0)
            wake_[0] = wake_[1] = -1;
        thread_ = std::thread([this, script] {
            pollfd waiting[2] = {{listener_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
            int fd = -1;
            if (::poll(waiting, 2, 10000) > 0 && (waiting[0].revents & POLLIN) != 0)
                fd = ::accept(listener_, nullptr, nullptr);
            ::close(listener_);
            if (fd < 0)
                return;
            accepted = true;
            limit_waits(fd);
            script(fd);
        });
    }
    ~ScriptedPeer() {
        join();
        ::close(wake_[0]);
        ::close(wake_[1]);
    }
    // Waits until the script has run.
    void join() {
        if (thread_.joinable())
            thread_.join();
    }
    // For a peer that must not be reached: stops listening at once.
    void stop() {
        const char byte = 0;
        (void)!::write(wake_[1], &byte, 1);
        join();
    }
    int port() const { return port_; }
    std::atomic<bool> accepted{false};

  private:
    int listener_;
    int port_ = 0;
    int wake_[2] = {-1, -1};
    std::thread thread_;
};

// ---- Procedures: each runs the current test's script for its socket ----

std::function<void(WSCvcsocket*)> client_script;
std::function<void(WSCvssocket*)> server_script;
long timer_ticks = 0;

void run_client_script(WSCbase* object) {
    procedure_started = true;
    client_script(static_cast<WSCvcsocket*>(object->cast("WSCvcsocket")));
}
void run_server_script(WSCbase* object) {
    server_script(static_cast<WSCvssocket*>(object->cast("WSCvssocket")));
}
void count_tick(WSCbase*) {
    ++timer_ticks;
}

class SocketTest : public ::testing::Test {
  protected:
    void SetUp() override {
        client_script = [](WSCvcsocket*) {};
        server_script = [](WSCvssocket*) {};
        timer_ticks = 0;
        procedure_started = false;
    }
    void TearDown() override { wstest::pause_client_connects({}); }

    static std::unique_ptr<WSCvcsocket> make_client(const char* ip, long port, long timeout) {
        auto socket = std::make_unique<WSCvcsocket>(nullptr, "client_socket");
        socket->initialize();
        socket->setPropertyV(WSNip, ip);
        socket->setPropertyV(WSNport, port);
        socket->setPropertyV(WSNtimeout, timeout);
        // Whatever the silence limit, a request of a test ends within 30 s.
        socket->setPropertyV(WSNdeadline, 30);
        socket->addProcedureV("new_ep", "run_client_script", run_client_script, WSEV_ACTIVATE);
        return socket;
    }
    // A listening server socket on a free port, or null when it could not listen. The port lies
    // outside the range the system gives outgoing connections, and another one is taken when a
    // program took the first in the meantime.
    static std::unique_ptr<WSCvssocket> make_server(long timeout, int* port) {
        auto socket = std::make_unique<WSCvssocket>(nullptr, "server_socket");
        socket->initialize();
        socket->setPropertyV(WSNtimeout, timeout);
        socket->addProcedureV("new_ep", "run_server_script", run_server_script, WSEV_ACTIVATE);
        for (int attempt = 0; attempt < 3; ++attempt) {
            *port = support::free_port();
            socket->setPropertyV(WSNport, *port);
            socket->setPropertyV(WSNrunning, 1);
            if (socket->getProperty(WSNrunning).getLong() == 1)
                return socket;
        }
        return nullptr;
    }
    static std::unique_ptr<WSCvtimer> make_ticking_timer() {
        auto timer = std::make_unique<WSCvtimer>(nullptr, "ticking_timer");
        timer->initialize();
        timer->setPropertyV(WSNinterval, 5);
        timer->addProcedureV("new_ep", "count_tick", count_tick, WSEV_ACTIVATE);
        timer->setPropertyV(WSNrunning, 1);
        return timer;
    }
    // Runs the event loop until `done` holds (or 30 s passed, which the assertions then show).
    static void serve_until(const std::function<bool()>& done) {
        wstest::process_events_until(done);
    }
};

// ---- Client socket ----

// Each result of a socket's reads and the bytes they gathered.
struct ReadLog {
    std::vector<long> results;
    std::string bytes;
};

// Reads in blocks of 1024 (as server_socket_activate reads a request) until a read gives 0 or
// less.
template <class Socket>
ReadLog read_to_end(Socket* socket) {
    ReadLog log;
    unsigned char block[1024];
    for (;;) {
        long result = socket->read(block, sizeof block);
        log.results.push_back(result);
        if (result <= 0)
            return log;
        log.bytes.append(reinterpret_cast<char*>(block), static_cast<size_t>(result));
    }
}

// Writes all of `text` in one write; its result.
template <class Socket>
long write_text(Socket* socket, const std::string& text) {
    return socket->write(reinterpret_cast<const unsigned char*>(text.data()),
                         static_cast<long>(text.size()));
}

TEST_F(SocketTest, ClientReadGathersUntilFullSilenceOrClose) {
    struct Case {
        const char* name;
        // 0 (no silence limit, only the request's deadline) wherever a wait on a closed
        // connection would hang
        long timeout;
        std::function<void(int)> peer;
        std::vector<long> expected;
        size_t sent;
        // The peer resets without waiting for exec() to take the connection: when the reset
        // comes first, exec() returns -1 and runs nothing.
        bool may_not_connect = false;
    };
    const Case cases[] = {
        {"100 bytes, then close",
         0,
         [](int fd) {
             send_bytes(fd, pattern(100));
             ::close(fd);
         },
         {100, 0},
         100},
        {"100 bytes, then silence",
         1,
         [](int fd) {
             send_bytes(fd, pattern(100));
             receive_all(fd);  // until the client gives up and closes
             ::close(fd);
         },
         {100, -1},
         100},
        {"600 bytes, 600 more later",
         0,
         [](int fd) {
             std::string bytes = pattern(1200);
             send_bytes(fd, bytes.substr(0, 600));
             std::this_thread::sleep_for(400ms);
             send_bytes(fd, bytes.substr(600));
             ::close(fd);
         },
         {1024, 176, 0},
         1200},
        // The silence limit applies to each wait, not to the whole read.
        {"4 x 256 bytes, spaced",
         1,
         [](int fd) {
             std::string bytes = pattern(1024);
             for (int i = 0; i < 4; ++i) {
                 send_bytes(fd, bytes.substr(static_cast<size_t>(i) * 256, 256));
                 std::this_thread::sleep_for(300ms);
             }
             ::close(fd);
         },
         {1024, 0},
         1024},
        {"close without sending", 0, [](int fd) { ::close(fd); }, {0}, 0},
        {"reset after 50 bytes",
         0,
         [](int fd) {
             send_bytes(fd, pattern(50));
             await_client_procedure();
             std::this_thread::sleep_for(100ms);
             reset_connection(fd);
         },
         {50, -1},
         50},
        // A reset is no close: the bytes before it are read, and the reading then fails.
        {"reset right after 50 bytes",
         0,
         [](int fd) {
             await_client_procedure();
             send_bytes(fd, pattern(50));
             reset_connection(fd);
         },
         {50, -1},
         50},
        {"reset without sending",
         0,
         [](int fd) {
             await_client_procedure();
             reset_connection(fd);
         },
         {-1},
         0},
        // The reset may meet the connect or the read; either fails, and never hangs.
        {"reset at once, without sending", 0, [](int fd) { reset_connection(fd); }, {-1}, 0, true},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        ScriptedPeer peer(row.peer);
        ReadLog log;
        client_script = [&](WSCvcsocket* socket) { log = read_to_end(socket); };
        auto socket = make_client("127.0.0.1", peer.port(), row.timeout);
        procedure_started = false;
        const long result = socket->exec();
        peer.join();
        if (row.may_not_connect && result == -1) {
            EXPECT_FALSE(procedure_started);
            continue;
        }
        EXPECT_EQ(result, 0);
        EXPECT_EQ(log.results, row.expected);
        EXPECT_EQ(log.bytes, pattern(row.sent));
    }
}

// A peer that sends a byte every 100 ms keeps each wait short of the silence limit; the deadline
// ends the request all the same, and nothing more is read or written after it.
TEST_F(SocketTest, ClientRequestEndsAtItsDeadline) {
    std::atomic<bool> client_closed{false};
    ScriptedPeer peer([&](int fd) {
        const auto give_up = std::chrono::steady_clock::now() + 10s;
        while (std::chrono::steady_clock::now() < give_up) {
            pollfd reading{fd, POLLIN, 0};
            char byte = 0;
            if (::poll(&reading, 1, 100) == 1 && ::recv(fd, &byte, 1, MSG_DONTWAIT) == 0) {
                client_closed = true;
                break;
            }
            send_bytes(fd, "x");
        }
        ::close(fd);
    });
    std::vector<long> results;
    bool passed_after_first_read = true;
    client_script = [&](WSCvcsocket* socket) {
        unsigned char block[1024];
        results.push_back(socket->read(block, sizeof block));
        passed_after_first_read = socket->deadlinePassed();
        results.push_back(socket->read(block, sizeof block));
        const unsigned char request[] = {'(', '1', ')', 0};
        results.push_back(socket->write(request, sizeof request));
    };
    auto socket = make_client("127.0.0.1", peer.port(), 1);
    socket->setPropertyV(WSNdeadline, 1);
    EXPECT_EQ(socket->exec(), 0);
    peer.join();
    ASSERT_EQ(results.size(), 3u);
    EXPECT_GT(results[0], 0);
    EXPECT_LT(results[0], 1024);
    EXPECT_TRUE(passed_after_first_read);
    EXPECT_EQ(results[1], -1);
    EXPECT_EQ(results[2], -1);
    EXPECT_TRUE(client_closed);

    // A request that keeps to its deadline is not cut.
    ScriptedPeer quick([](int fd) {
        send_bytes(fd, pattern(100));
        ::close(fd);
    });
    bool passed = true;
    client_script = [&](WSCvcsocket* client) {
        read_to_end(client);
        passed = client->deadlinePassed();
    };
    socket->setPropertyV(WSNport, quick.port());
    socket->setPropertyV(WSNdeadline, 30);  // however slowly this machine runs the request
    EXPECT_EQ(socket->exec(), 0);
    EXPECT_FALSE(passed);
}

// A peer that takes nothing: the writer's waits end at the deadline.
TEST_F(SocketTest, ClientWriteEndsAtItsDeadline) {
    ScriptedPeer peer([](int fd) {
        std::this_thread::sleep_for(3s);  // reads nothing, well past the client's deadline
        ::close(fd);
    });
    long written = 0;
    bool passed = false;
    client_script = [&](WSCvcsocket* socket) {
        const std::string bytes(64 << 20, 'x');
        written = write_text(socket, bytes);
        passed = socket->deadlinePassed();
    };
    auto socket = make_client("127.0.0.1", peer.port(), 0);  // no silence limit at all
    socket->setPropertyV(WSNdeadline, 1);
    EXPECT_EQ(socket->exec(), 0);
    EXPECT_EQ(written, -1);
    EXPECT_TRUE(passed);
}

TEST_F(SocketTest, ClientThatCannotConnectReturnsMinusOneAndRunsNothing) {
    bool ran = false;
    client_script = [&](WSCvcsocket*) { ran = true; };

    auto refused = make_client("127.0.0.1", free_port(), 1);
    EXPECT_EQ(refused->exec(), -1);

    // A port beyond 16 bits must not wrap around onto the listening peer's port.
    ScriptedPeer peer([](int fd) { ::close(fd); });
    for (long port : {0L, -1L, 65536L + peer.port()}) {
        SCOPED_TRACE(port);
        auto socket = make_client("127.0.0.1", port, 1);
        EXPECT_EQ(socket->exec(), -1);
    }
    peer.stop();
    EXPECT_FALSE(peer.accepted);
    EXPECT_FALSE(ran);
}

// Listens on loopback and resets every connection it accepts at once, counting them, until
// stop(), which also takes (and counts) the connections still waiting in its listen queue.
class ResettingPeer {
  public:
    ResettingPeer() : listener_(bound_socket("127.0.0.1", 0)) {
        ::listen(listener_, 8);
        ::fcntl(listener_, F_SETFL, O_NONBLOCK);
        port_ = port_of(listener_);
        if (::pipe2(wake_, O_CLOEXEC) != 0)
            wake_[0] = wake_[1] = -1;
        thread_ = std::thread([this] {
            const auto give_up = std::chrono::steady_clock::now() + 30s;
            for (bool stopping = false; !stopping;) {
                pollfd waiting[2] = {{listener_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
                const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                    give_up - std::chrono::steady_clock::now());
                if (left.count() <= 0 || ::poll(waiting, 2, static_cast<int>(left.count())) <= 0)
                    break;
                stopping = (waiting[1].revents & POLLIN) != 0;
                // Every connection waiting now, without blocking once the queue is empty.
                for (int fd; (fd = ::accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK)) >= 0;) {
                    ++accepted;
                    reset_connection(fd);
                }
            }
            ::close(listener_);
        });
    }
    ~ResettingPeer() {
        stop();
        ::close(wake_[0]);
        ::close(wake_[1]);
    }
    void stop() {
        if (!thread_.joinable())
            return;
        const char byte = 0;
        (void)!::write(wake_[1], &byte, 1);
        thread_.join();
    }
    int port() const { return port_; }
    std::atomic<int> accepted{0};

  private:
    int listener_;
    int port_ = 0;
    int wake_[2] = {-1, -1};
    std::thread thread_;
};

// The handshake is done and the peer has reset the connection before exec() takes it: the
// connection cannot be made, and exec() makes no second one.
TEST_F(SocketTest, ClientConnectionResetBeforeExecTakesItCannotBeMade) {
    ResettingPeer peer;
    bool reset_seen = false;
    wstest::pause_client_connects([&](int descriptor) {
        const auto give_up = std::chrono::steady_clock::now() + 10s;
        while (peer.accepted == 0 && std::chrono::steady_clock::now() < give_up)
            std::this_thread::sleep_for(1ms);
        // The reset has reached the client's socket.
        pollfd waiting{descriptor, POLLIN, 0};
        reset_seen = ::poll(&waiting, 1, 10000) == 1 && (waiting.revents & POLLERR) != 0;
    });
    bool ran = false;
    client_script = [&](WSCvcsocket*) { ran = true; };
    auto socket = make_client("127.0.0.1", peer.port(), 5);
    EXPECT_EQ(socket->exec(), -1);
    wstest::pause_client_connects({});
    peer.stop();
    EXPECT_TRUE(reset_seen);
    EXPECT_FALSE(ran);
    EXPECT_EQ(peer.accepted, 1) << "exec() connected again after the reset";
}

// "localhost" and an empty host are ::1, then 127.0.0.1: an address that refuses passes on to the
// next one.
TEST_F(SocketTest, ClientTriesTheNextAddressOfTheLocalHostWhenOneRefuses) {
    for (const char* host : {"localhost", ""}) {
        SCOPED_TRACE(std::string("host \"") + host + "\"");
        ScriptedPeer peer([](int fd) {
            send_bytes(fd, "hello");
            ::close(fd);
        });
        ReadLog log;
        client_script = [&](WSCvcsocket* socket) { log = read_to_end(socket); };
        auto socket = make_client(host, peer.port(), 5);
        EXPECT_EQ(socket->exec(), 0);
        peer.join();
        EXPECT_EQ(log.bytes, "hello");
    }
}

TEST_F(SocketTest, ClientWriteThenCloseDeliversEveryByte) {
    const std::string sent = pattern(300000);
    std::string received;
    bool closed = false;
    ScriptedPeer peer([&](int fd) {
        std::this_thread::sleep_for(200ms);  // let the sender's buffers fill up first
        received = receive_all(fd, &closed);
        ::close(fd);
    });
    long written = 0;
    client_script = [&](WSCvcsocket* socket) { written = write_text(socket, sent); };
    auto socket = make_client("127.0.0.1", peer.port(), 5);
    EXPECT_EQ(socket->exec(), 0);
    peer.join();
    EXPECT_EQ(written, 300000);
    EXPECT_TRUE(closed);
    EXPECT_TRUE(received == sent) << "received " << received.size() << " bytes";
}

TEST_F(SocketTest, ExecInsideItsOwnProcedureIsRefusedAndHarmsNothing) {
    std::vector<long> results;
    client_script = [&](WSCvcsocket* socket) {
        results.push_back(socket->exec());
        unsigned char byte = 'x';
        results.push_back(socket->write(&byte, 1));
    };
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        std::string received;
        ScriptedPeer peer([&](int fd) {
            received = receive_all(fd);
            ::close(fd);
        });
        results.clear();
        auto socket = make_client("127.0.0.1", peer.port(), 1);
        EXPECT_EQ(socket->exec(), 0);
        peer.join();
        EXPECT_EQ(results, (std::vector<long>{-1, 1}));
        EXPECT_EQ(received, "x");
    }
}

TEST_F(SocketTest, ReadAndWriteOutsideAConnectionFail) {
    unsigned char block[4] = {};
    auto client = make_client("127.0.0.1", 1, 1);
    EXPECT_EQ(client->read(block, 4), -1);
    EXPECT_EQ(client->write(block, 4), -1);
    int port = 0;
    auto server = make_server(1, &port);
    ASSERT_NE(server, nullptr);
    EXPECT_EQ(server->read(block, 4), -1);
    EXPECT_EQ(server->write(block, 4), -1);
}

// ---- Server socket ----

// Runs each client on a plain thread while the event loop serves, until all are done.
void serve_clients(const std::vector<std::function<void()>>& clients) {
    std::atomic<size_t> done{0};
    std::vector<std::thread> threads;
    for (const auto& client : clients) {
        threads.emplace_back([&done, &client] {
            client();
            ++done;
        });
    }
    wstest::process_events_until([&] { return done == clients.size(); });
    for (std::thread& thread : threads)
        thread.join();
}

std::string with_zero(const std::string& text) {
    return text + std::string(1, '\0');
}

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A peer that connects first and completes its request last waits for the others; a request
// that completes while another is served waits its turn.
TEST_F(SocketTest, ServerServesCompleteRequestsOneAtATimeWithoutWaitingForIncompleteOnes) {
    int port = 0;
    auto server = make_server(0, &port);
    ASSERT_NE(server, nullptr);
    std::vector<std::string> events;
    std::atomic<int> started{0};
    server_script = [&](WSCvssocket* socket) {
        std::string text = read_to_end(socket).bytes;
        text.pop_back();  // its 0x00
        events.push_back("start " + text);
        ++started;
        // Even an event loop run inside the procedure must not start the next request.
        wstest::process_events(100);
        write_text(socket, "reply:" + text);
        events.push_back("end " + text);
    };

    const char* second_ip = ipv6_loopback_works() ? "::1" : "127.0.0.1";
    std::vector<std::string> replies(3);
    serve_clients({[&] {
        int fds[3] = {connect_to("127.0.0.1", port), connect_to(second_ip, port),
                      connect_to("127.0.0.1", port)};
        // Each next request completes once the one before it is being served.
        auto await_started = [&](int count) {
            const auto give_up = std::chrono::steady_clock::now() + 10s;
            while (started < count && std::chrono::steady_clock::now() < give_up)
                std::this_thread::sleep_for(1ms);
        };
        send_bytes(fds[1], with_zero("two"));
        await_started(1);
        send_bytes(fds[2], with_zero("three"));
        await_started(2);
        send_bytes(fds[0], with_zero("one"));
        for (int i = 0; i < 3; ++i) {
            replies[static_cast<size_t>(i)] = receive_all(fds[i]);
            ::close(fds[i]);
        }
    }});
    EXPECT_EQ(events, (std::vector<std::string>{"start two", "end two", "start three", "end three",
                                                "start one", "end one"}));
    EXPECT_EQ(replies, (std::vector<std::string>{"reply:one", "reply:two", "reply:three"}));
}

TEST_F(SocketTest, ServerRequestEndsAtItsZeroByteTheEndOfItsStreamOrItsDeadline) {
    const std::string long_request = with_zero(std::string(1499, 'x'));
    struct Case {
        const char* name;
        long timeout;
        std::function<void(int)> client;  // gets the connected descriptor and closes it
        std::vector<long> reads;
        std::string request;
        long written;  // what write() gave the procedure
    };
    const Case cases[] = {
        {"ends in 0x00, connection kept open",
         0,
         [](int fd) {
             send_bytes(fd, with_zero("abc"));
             EXPECT_EQ(receive_all(fd), "ok");
             ::close(fd);
         },
         {4, 0},
         with_zero("abc"),
         2},
        {"1500 bytes ending in 0x00",
         0,
         [&](int fd) {
             send_bytes(fd, long_request);
             EXPECT_EQ(receive_all(fd), "ok");
             ::close(fd);
         },
         {1024, 476, 0},
         long_request,
         2},
        {"in pieces",
         0,
         [](int fd) {
             send_bytes(fd, "ab");
             std::this_thread::sleep_for(200ms);
             send_bytes(fd, with_zero("c"));
             EXPECT_EQ(receive_all(fd), "ok");
             ::close(fd);
         },
         {4, 0},
         with_zero("abc"),
         2},
        {"half-closed without 0x00, reply still wanted",
         0,
         [](int fd) {
             send_bytes(fd, "xyz");
             ::shutdown(fd, SHUT_WR);
             EXPECT_EQ(receive_all(fd), "ok");
             ::close(fd);
         },
         {3, 0},
         "xyz",
         2},
        {"closed without sending", 0, [](int fd) { ::close(fd); }, {0}, "", 2},
        {"silent past its deadline",
         1,
         [](int fd) {
             auto start = std::chrono::steady_clock::now();
             send_bytes(fd, "part");
             EXPECT_EQ(receive_all(fd), "ok");
             EXPECT_GE(seconds_since(start), 0.9) << "served before its deadline";
             ::close(fd);
         },
         {4, 0},
         "part",
         2},
        {"reset after some bytes",
         0,
         [](int fd) {
             send_bytes(fd, "abc");
             std::this_thread::sleep_for(100ms);
             reset_connection(fd);
         },
         {3, 0},
         "abc",
         -1},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        int port = 0;
        auto server = make_server(row.timeout, &port);
        ASSERT_NE(server, nullptr);
        std::vector<ReadLog> served;
        long written = 0;
        server_script = [&](WSCvssocket* socket) {
            served.push_back(read_to_end(socket));
            written = write_text(socket, "ok");
        };
        serve_clients({[&] { row.client(connect_to("127.0.0.1", port)); }});
        serve_until([&] { return !served.empty(); });
        ASSERT_EQ(served.size(), 1u);
        EXPECT_EQ(served[0].results, row.reads);
        EXPECT_EQ(served[0].bytes, row.request);
        EXPECT_EQ(written, row.written);
    }
}

TEST_F(SocketTest, ServerWriteDeliversEveryByteBeforeTheClose) {
    int port = 0;
    auto server = make_server(5, &port);
    ASSERT_NE(server, nullptr);
    const std::string sent = pattern(300000);
    long written = 0;
    server_script = [&](WSCvssocket* socket) { written = write_text(socket, sent); };
    std::string received;
    bool closed = false;
    serve_clients({[&] {
        int fd = connect_to("127.0.0.1", port);
        send_bytes(fd, with_zero("get"));
        std::this_thread::sleep_for(200ms);
        received = receive_all(fd, &closed);
        ::close(fd);
    }});
    EXPECT_EQ(written, 300000);
    EXPECT_TRUE(closed);
    EXPECT_TRUE(received == sent) << "received " << received.size() << " bytes";
}

// A reply that its peer does not take leaves in the background: the next peer is served at once,
// and the idle one loses its connection at the reply deadline.
TEST_F(SocketTest, ServerReplyNotTakenHoldsNobodyAndIsDroppedAtItsDeadline) {
    int port = 0;
    auto server = make_server(3, &port);
    ASSERT_NE(server, nullptr);
    const std::string large(32 << 20, 'r');
    server_script = [&](WSCvssocket* socket) {
        std::string request = read_to_end(socket).bytes;
        write_text(socket, request == with_zero("large") ? large : std::string("small reply"));
    };
    std::atomic<bool> large_sent{false};
    size_t idle_received = 0;
    bool idle_closed = false;
    double small_took = 0;
    serve_clients({[&] {
                       int fd = connect_to("127.0.0.1", port);
                       send_bytes(fd, with_zero("large"));
                       large_sent = true;
                       std::this_thread::sleep_for(4500ms);  // past the 3 s deadline
                       idle_received = receive_all(fd, &idle_closed).size();
                       ::close(fd);
                   },
                   [&] {
                       const auto give_up = std::chrono::steady_clock::now() + 10s;
                       while (!large_sent && std::chrono::steady_clock::now() < give_up)
                           std::this_thread::sleep_for(1ms);
                       std::this_thread::sleep_for(200ms);
                       auto start = std::chrono::steady_clock::now();
                       int fd = connect_to("127.0.0.1", port);
                       send_bytes(fd, with_zero("small"));
                       EXPECT_EQ(receive_all(fd), "small reply");
                       small_took = seconds_since(start);
                       ::close(fd);
                   }});
    EXPECT_LT(small_took, 1.5) << "the second peer waited for the first one's reply";
    EXPECT_LT(idle_received, large.size()) << "the idle peer was never dropped";
}

// A procedure that ends by an exception leaves its request without reply, even after writing
// one, and the next request is served as usual.
TEST_F(SocketTest, ServerSendsNoReplyForAProcedureEndedByAnException) {
    int port = 0;
    auto server = make_server(0, &port);
    ASSERT_NE(server, nullptr);
    server_script = [&](WSCvssocket* socket) {
        std::string request = read_to_end(socket).bytes;
        write_text(socket, "reply to " + request);
        if (request == with_zero("fault"))
            throw std::runtime_error("fault in the procedure");
    };
    std::string faulted_reply = "unset";
    bool faulted_closed = false;
    std::string next_reply;
    serve_clients({[&] {
        int fd = connect_to("127.0.0.1", port);
        send_bytes(fd, with_zero("fault"));
        faulted_reply = receive_all(fd, &faulted_closed);
        ::close(fd);
        fd = connect_to("127.0.0.1", port);
        send_bytes(fd, with_zero("next"));
        next_reply = receive_all(fd);
        ::close(fd);
    }});
    EXPECT_EQ(faulted_reply, "");
    EXPECT_TRUE(faulted_closed);
    EXPECT_EQ(next_reply, "reply to " + with_zero("next"));
}

// What the server holds for requests in progress is bounded: past a limit the request, or the
// oldest connection still being read, is dropped, and the others are served.
TEST_F(SocketTest, ServerDropsBeyondItsRequestLimits) {
    struct Case {
        const char* name;
        wsi::RequestLimits limits;
        std::vector<std::string> sends;  // one connection each, opened in this order
        std::vector<bool> dropped;       // which of them the server drops without serving
    };
    auto limits_with = [](size_t request, size_t held, size_t connections) {
        wsi::RequestLimits limits;
        limits.request_bytes = request;
        limits.held_request_bytes = held;
        limits.reading_connections = connections;
        return limits;
    };
    const std::string part(4000, 'p');
    const Case cases[] = {
        {"request longer than its limit",
         limits_with(5000, 1 << 20, 16),
         {part, part + part, part},
         {false, true, false}},
        {"requests together beyond their limit",
         limits_with(5000, 10000, 16),
         {part, part, part},
         {true, false, false}},
        {"more connections being read than the limit",
         limits_with(5000, 1 << 20, 2),
         {part, part, part},
         {true, false, false}},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        int port = 0;
        auto server = make_server(0, &port);
        ASSERT_NE(server, nullptr);
        wsi::request_server(server.get())->setLimits(row.limits);
        std::vector<std::string> served;
        server_script = [&](WSCvssocket* socket) {
            served.push_back(read_to_end(socket).bytes);
            write_text(socket, "ok");
        };
        std::vector<bool> dropped(row.sends.size());
        serve_clients({[&] {
            std::vector<int> fds;
            for (const std::string& bytes : row.sends) {
                fds.push_back(connect_to("127.0.0.1", port));
                send_bytes(fds.back(), bytes);
                std::this_thread::sleep_for(100ms);
            }
            for (size_t i = 0; i < fds.size(); ++i) {
                send_bytes(fds[i], std::string(1, '\0'));
                dropped[i] = receive_all(fds[i]) != "ok";
                ::close(fds[i]);
            }
        }});
        EXPECT_EQ(dropped, row.dropped);
        size_t expected_served = 0;
        for (size_t i = 0; i < row.sends.size(); ++i)
            expected_served += row.dropped[i] ? 0 : 1;
        EXPECT_EQ(served.size(), expected_served);
        for (const std::string& request : served)
            EXPECT_EQ(request, with_zero(part));
    }
}

TEST_F(SocketTest, ServerListensOnlyOnAValidFreePortAndStopsOnRequest) {
    int port = 0;
    auto first = make_server(0, &port);
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first->getErrorString(), "");

    struct Case {
        const char* name;
        long port;
    };
    // Cut to 16 bits, 65536 + a free port would listen on that free port.
    const Case cases[] = {
        {"zero", 0}, {"negative", -1}, {"above 16 bits", 65536L + free_port()}, {"taken", port}};
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        WSCvssocket other(nullptr, "other_server");
        other.initialize();
        other.setPropertyV(WSNport, row.port);
        other.setPropertyV(WSNrunning, 1);
        EXPECT_EQ(other.getProperty(WSNrunning).getLong(), 0);
        EXPECT_STRNE(other.getErrorString(), "");
    }

    EXPECT_EQ(first->getProperty(WSNrunning).getLong(), 1);
    first->setPropertyV(WSNrunning, 0);
    EXPECT_EQ(first->getProperty(WSNrunning).getLong(), 0);
    int fd = connect_to("127.0.0.1", port);
    EXPECT_LT(fd, 0) << "still accepting after WSNrunning 0";
    if (fd >= 0)
        ::close(fd);
}

// A request runs to its end without an event loop inside it: no timer tick can interleave.
TEST_F(SocketTest, NoTimerTickRunsInsideARequest) {
    auto timer = make_ticking_timer();
    std::vector<long> ticks_seen;
    auto record_ticks_around_read = [&](auto* socket) {
        ticks_seen.push_back(timer_ticks);
        unsigned char block[1024];
        socket->read(block, sizeof block);
        ticks_seen.push_back(timer_ticks);
    };

    ScriptedPeer peer([](int fd) {
        std::this_thread::sleep_for(300ms);
        send_bytes(fd, "late");
        ::close(fd);
    });
    client_script = record_ticks_around_read;
    auto client = make_client("127.0.0.1", peer.port(), 5);
    EXPECT_EQ(client->exec(), 0);
    peer.join();
    ASSERT_EQ(ticks_seen.size(), 2u);
    EXPECT_EQ(ticks_seen[0], ticks_seen[1]) << "ticks ran inside the client's request";

    ticks_seen.clear();
    int port = 0;
    auto server = make_server(5, &port);
    ASSERT_NE(server, nullptr);
    server_script = record_ticks_around_read;
    std::atomic<bool> done{false};
    std::thread late_client([&] {
        int fd = connect_to("127.0.0.1", port);
        std::this_thread::sleep_for(300ms);
        send_bytes(fd, with_zero("late"));
        receive_all(fd);
        ::close(fd);
        done = true;
    });
    serve_until([&] { return done.load(); });
    late_client.join();
    ASSERT_EQ(ticks_seen.size(), 2u);
    EXPECT_EQ(ticks_seen[0], ticks_seen[1]) << "ticks ran inside the server's request";
    EXPECT_GT(timer_ticks, 0) << "the timer never ticked at all";
}

}  // namespace
