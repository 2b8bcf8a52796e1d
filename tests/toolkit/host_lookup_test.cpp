// The hosts a client socket connects to: an address as it is, the local host at once, a name
// looked up for each request within the request's one wait for its connection, and never twice at
// a time. The system's resolver is replaced by the test's own, so that no name server is ever
// asked anything.

#include "toolkit/host_lookup.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <QDeadlineTimer>

#include "toolkit/sockets.h"
#include "toolkit/testing.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// A TCP listener on one loopback address ("127.0.0.1", "127.0.0.5", "::1") and port (0: a free
// one), with a queue of `backlog` connections. It never accepts by itself: the system completes
// the handshakes, and taken() counts them.
class Listener {
  public:
    explicit Listener(const char* ip, int port = 0, int backlog = 8) {
        sockaddr_storage storage{};
        socklen_t size = 0;
        if (std::strchr(ip, ':') != nullptr) {
            auto* address = reinterpret_cast<sockaddr_in6*>(&storage);
            address->sin6_family = AF_INET6;
            address->sin6_port = htons(static_cast<uint16_t>(port));
            ::inet_pton(AF_INET6, ip, &address->sin6_addr);
            size = sizeof *address;
        } else {
            auto* address = reinterpret_cast<sockaddr_in*>(&storage);
            address->sin_family = AF_INET;
            address->sin_port = htons(static_cast<uint16_t>(port));
            ::inet_pton(AF_INET, ip, &address->sin_addr);
            size = sizeof *address;
        }
        fd_ = ::socket(storage.ss_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd_ >= 0 && (::bind(fd_, reinterpret_cast<sockaddr*>(&storage), size) != 0 ||
                         ::listen(fd_, backlog) != 0)) {
            ::close(fd_);
            fd_ = -1;
        }
        if (fd_ >= 0) {
            socklen_t length = sizeof storage;
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&storage), &length);
            port_ = ntohs(storage.ss_family == AF_INET6
                              ? reinterpret_cast<sockaddr_in6*>(&storage)->sin6_port
                              : reinterpret_cast<sockaddr_in*>(&storage)->sin_port);
        }
    }
    ~Listener() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    bool listening() const { return fd_ >= 0; }
    int descriptor() const { return fd_; }
    int port() const { return port_; }
    // Takes every connection waiting now, without waiting; how many it has taken in all.
    int taken() {
        for (int connection;
             fd_ >= 0 && (connection = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC)) >= 0;) {
            ::close(connection);
            ++taken_;
        }
        return taken_;
    }

  private:
    int fd_ = -1;
    int port_ = 0;
    int taken_ = 0;
};

bool ipv6_loopback_works() {
    return Listener("::1").listening();
}

// A port on 127.0.0.1 that neither answers nor refuses a connect, as a host that drops every SYN:
// a listener whose queue holds one connection, never taken, so that the system drops each further
// SYN. ready() tells whether that one connection is in the queue.
class BlackHole {
  public:
    BlackHole() : listener_("127.0.0.1", 0, 0) {
        if (!listener_.listening())
            return;
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(listener_.port()));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        queued_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (queued_ < 0 ||
            (::connect(queued_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 &&
             errno != EINPROGRESS))
            return;
        pollfd connected{queued_, POLLOUT, 0};
        int failure = 0;
        socklen_t length = sizeof failure;
        pollfd waiting{listener_.descriptor(), POLLIN, 0};
        ready_ = ::poll(&connected, 1, 10000) == 1 &&
                 ::getsockopt(queued_, SOL_SOCKET, SO_ERROR, &failure, &length) == 0 &&
                 failure == 0 && ::poll(&waiting, 1, 10000) == 1;
    }
    ~BlackHole() {
        if (queued_ >= 0)
            ::close(queued_);
    }
    BlackHole(const BlackHole&) = delete;
    BlackHole& operator=(const BlackHole&) = delete;

    bool ready() const { return ready_; }
    int port() const { return listener_.port(); }

  private:
    Listener listener_;
    int queued_ = -1;
    bool ready_ = false;
};

// A stand-in for the system's resolver, held by the test: it counts its queries, and each one
// waits until release() (or 60 s on a steady clock at most), then answers `answer`. The look-ups
// share it, so it lives as long as the last one that uses it.
struct HeldResolver {
    std::mutex mutex;
    std::condition_variable released_signal;
    bool released = false;
    std::vector<std::string> answer;
    std::atomic<int> queries{0};

    std::vector<std::string> query() {
        ++queries;
        std::unique_lock<std::mutex> lock(mutex);
        released_signal.wait_for(lock, 60s, [this] { return released; });
        return answer;
    }
    void release() {
        {
            std::lock_guard<std::mutex> lock(mutex);
            released = true;
        }
        released_signal.notify_all();
    }
};

// Puts a resolver in place of the system's that answers `answer`: held until released, or at once.
std::shared_ptr<HeldResolver> replace_resolver(std::vector<std::string> answer, bool held) {
    auto resolver = std::make_shared<HeldResolver>();
    resolver->answer = std::move(answer);
    resolver->released = !held;
    wstest::replace_name_resolver([resolver](const std::string&) { return resolver->query(); });
    return resolver;
}

// Waits until no look-up runs any more, 30 s at most on a steady clock; whether none does.
bool await_no_lookup_running() {
    const auto give_up = Clock::now() + 30s;
    while (wstest::name_lookups_running() > 0 && Clock::now() < give_up)
        std::this_thread::sleep_for(1ms);
    return wstest::name_lookups_running() == 0;
}

bool procedure_ran = false;
void note_procedure(WSCbase*) {
    procedure_ran = true;
}

// The limits of a request whose connect does not come about, and when it ends.
struct WaitLimits {
    const char* name;
    long timeout;       // WSNtimeout
    long deadline;      // WSNdeadline
    double ends_after;  // seconds
};

// Limits of a request that waits for a look-up held until after they have passed.
const WaitLimits held_lookup_limits[] = {
    {"silence limit", 1, 30, 1},
    {"silence limit of 2 s", 2, 30, 2},
    {"deadline before the silence limit", 10, 1, 1},
    {"deadline without a silence limit", 0, 1, 1},
};

class HostLookupTest : public ::testing::Test {
  protected:
    void SetUp() override {
        procedure_ran = false;
        // Held, and never released while a test runs: a query would hold its request.
        resolver_ = replace_resolver({}, true);
    }
    void TearDown() override {
        resolver_->release();
        EXPECT_TRUE(await_no_lookup_running()) << "a look-up left behind never ended";
        wstest::replace_name_resolver({});
    }

    // Runs the exec() of `socket`, which must connect nothing and run no procedure, and end
    // `row.ends_after` seconds after its start, measured on a steady clock: no sooner than 0.1 s
    // before, and less than `late` seconds after.
    static void expect_fails_in_time(WSCvcsocket& socket, const WaitLimits& row, double late) {
        procedure_ran = false;
        const auto start = Clock::now();
        EXPECT_EQ(socket.exec(), -1);
        const double took = seconds_since(start);
        EXPECT_GE(took, row.ends_after - 0.1);
        EXPECT_LT(took, row.ends_after + late);
        EXPECT_FALSE(procedure_ran);
    }
    static std::unique_ptr<WSCvcsocket> make_client(const std::string& host, long port,
                                                    long timeout, long deadline) {
        auto socket = std::make_unique<WSCvcsocket>(nullptr, "lookup_client_socket");
        socket->initialize();
        socket->setPropertyV(WSNip, host.c_str());
        socket->setPropertyV(WSNport, port);
        socket->setPropertyV(WSNtimeout, timeout);
        socket->setPropertyV(WSNdeadline, deadline);
        socket->addProcedureV("new_ep", "note_procedure", note_procedure, WSEV_ACTIVATE);
        return socket;
    }

    std::shared_ptr<HeldResolver> resolver_;
};

// The interface index of the loopback interface "lo", as text; empty when there is none.
std::string loopback_index() {
    const unsigned index = ::if_nametoindex("lo");
    return index == 0 ? std::string() : std::to_string(index);
}

TEST_F(HostLookupTest, AnAddressIsConnectedToAsItIsWithoutAnyQuery) {
    struct Case {
        std::string host;
        const char* listen_on;
        bool scoped;  // needs the loopback interface "lo"
    };
    const Case cases[] = {
        {"127.0.0.1", "127.0.0.1", false},
        {"127.0.0.5", "127.0.0.5", false},
        {"::1", "::1", false},
        {"0:0:0:0:0:0:0:1", "::1", false},
        {"::1%lo", "::1", true},
        {"::1%" + loopback_index(), "::1", true},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.host);
        Listener listener(row.listen_on);
        if (!listener.listening() || (row.scoped && loopback_index().empty())) {
            std::printf("[  SKIPPED ] %s: this machine cannot listen on %s\n", row.host.c_str(),
                        row.listen_on);
            continue;
        }
        const int lookups_before = wstest::name_lookups();
        procedure_ran = false;
        // A query would hold the request for the whole silence limit.
        auto socket = make_client(row.host, listener.port(), 10, 30);
        const auto start = Clock::now();
        EXPECT_EQ(socket->exec(), 0);
        EXPECT_LT(seconds_since(start), 5.0);
        EXPECT_TRUE(procedure_ran);
        EXPECT_EQ(listener.taken(), 1);
        EXPECT_EQ(wstest::name_lookups(), lookups_before);
        EXPECT_EQ(resolver_->queries, 0);
    }
}

// What an address reads as, without a connection: its family, address, scope and port.
TEST_F(HostLookupTest, AnAddressIsReadAsItStandsAndNeverQueried) {
    const std::string lo = loopback_index();
    struct Case {
        std::string host;
        const char* address;  // as inet_ntop writes it; null: the text is no usable address
        std::string scope;    // the interface index, "" for none
    };
    const Case cases[] = {
        {"192.168.1.10", "192.168.1.10", ""},
        {"127.0.0.5", "127.0.0.5", ""},
        {"fe80::1%1", "fe80::1", "1"},
        {"::1%1", "::1", "1"},
        {"fe80::1%lo", lo.empty() ? nullptr : "fe80::1", lo},
        {"::1%lo", lo.empty() ? nullptr : "::1", lo},
        {"::1%no-such-interface", nullptr, ""},
        {"127.0.0.1%1", nullptr, ""},
        {"::g", nullptr, ""},
        {"1:2", nullptr, ""},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.host);
        const int lookups_before = wstest::name_lookups();
        std::string error;
        const auto start = Clock::now();
        const std::vector<wsi::HostAddress> addresses =
            wsi::host_addresses(row.host, 6120, QDeadlineTimer(10s), error);
        EXPECT_LT(seconds_since(start), 5.0);
        EXPECT_EQ(wstest::name_lookups(), lookups_before);
        EXPECT_EQ(resolver_->queries, 0);
        if (row.address == nullptr) {
            EXPECT_TRUE(addresses.empty());
            EXPECT_NE(error, "");
            continue;
        }
        ASSERT_EQ(addresses.size(), 1u);
        char text[INET6_ADDRSTRLEN] = {};
        const sockaddr_storage& address = addresses[0].address;
        if (address.ss_family == AF_INET) {
            const auto& four = reinterpret_cast<const sockaddr_in&>(address);
            ::inet_ntop(AF_INET, &four.sin_addr, text, sizeof text);
            EXPECT_EQ(ntohs(four.sin_port), 6120);
            EXPECT_EQ(addresses[0].size, sizeof four);
            EXPECT_EQ(row.scope, "");
        } else {
            ASSERT_EQ(address.ss_family, AF_INET6);
            const auto& six = reinterpret_cast<const sockaddr_in6&>(address);
            ::inet_ntop(AF_INET6, &six.sin6_addr, text, sizeof text);
            EXPECT_EQ(ntohs(six.sin6_port), 6120);
            EXPECT_EQ(addresses[0].size, sizeof six);
            EXPECT_EQ(six.sin6_scope_id == 0 ? "" : std::to_string(six.sin6_scope_id), row.scope);
        }
        EXPECT_STREQ(text, row.address);
    }
}

// The local host is ::1, then 127.0.0.1, without a query: the first takes the connection when it
// listens, the second when ::1 refuses.
TEST_F(HostLookupTest, TheLocalHostIsIpv6LoopbackThenIpv4AtOnce) {
    struct Case {
        const char* host;
        bool ipv6_listens;
    };
    const Case cases[] = {
        {"", true},  {"localhost", true},  {"LocalHost", true},
        {"", false}, {"localhost", false}, {"LocalHost", false},
    };
    const bool ipv6 = ipv6_loopback_works();
    for (const Case& row : cases) {
        SCOPED_TRACE(std::string("host \"") + row.host + "\", ::1 " +
                     (row.ipv6_listens ? "listens" : "refuses"));
        if (row.ipv6_listens && !ipv6) {
            std::printf("[  SKIPPED ] host \"%s\": this machine has no IPv6 loopback\n", row.host);
            continue;
        }
        // The same port on both, or on IPv4 only.
        std::unique_ptr<Listener> four;
        std::unique_ptr<Listener> six;
        for (int attempt = 0; attempt < 5; ++attempt) {
            four = std::make_unique<Listener>("127.0.0.1");
            six = row.ipv6_listens ? std::make_unique<Listener>("::1", four->port()) : nullptr;
            if (four->listening() && (six == nullptr || six->listening()))
                break;
        }
        ASSERT_TRUE(four->listening());
        ASSERT_TRUE(six == nullptr || six->listening());
        const int lookups_before = wstest::name_lookups();
        procedure_ran = false;
        auto socket = make_client(row.host, four->port(), 10, 30);
        const auto start = Clock::now();
        EXPECT_EQ(socket->exec(), 0);
        EXPECT_LT(seconds_since(start), 5.0);
        EXPECT_TRUE(procedure_ran);
        EXPECT_EQ(four->taken(), row.ipv6_listens ? 0 : 1);
        if (six != nullptr) {
            EXPECT_EQ(six->taken(), 1);
        }
        EXPECT_EQ(wstest::name_lookups(), lookups_before);
        EXPECT_EQ(resolver_->queries, 0);
    }
}

// A look-up that does not answer ends with the request's wait: at the silence limit, or at the
// deadline when that comes first. The request then cannot connect; the look-up, answered later,
// connects nothing.
TEST_F(HostLookupTest, AHeldLookUpEndsAtTheSilenceLimitOrTheDeadline) {
    // The upper bound, ends_after + 5 s, stays below the silence limit of the deadline's rows.
    for (const WaitLimits& row : held_lookup_limits) {
        SCOPED_TRACE(row.name);
        Listener listener("127.0.0.1");
        ASSERT_TRUE(listener.listening());
        auto held = replace_resolver({"127.0.0.1"}, true);
        const int lookups_before = wstest::name_lookups();
        auto socket = make_client("held.sovel.test", listener.port(), row.timeout, row.deadline);
        expect_fails_in_time(*socket, row, 5);
        EXPECT_EQ(wstest::name_lookups(), lookups_before + 1);

        // Answered now, the look-up left behind ends on its own and connects nothing.
        socket.reset();
        held->release();
        EXPECT_TRUE(await_no_lookup_running());
        EXPECT_EQ(held->queries, 1);
        EXPECT_EQ(listener.taken(), 0);
    }
}

// A name is looked up once for each request, and its addresses are tried in their order.
TEST_F(HostLookupTest, ANameIsLookedUpOncePerRequestAndConnects) {
    struct Case {
        const char* name;
        std::vector<std::string> answer;
        bool connects;
    };
    const Case cases[] = {
        {"one address", {"127.0.0.1"}, true},
        {"the first refuses", {"::1", "127.0.0.1"}, true},
        {"no address", {}, false},
        {"no usable address", {"::1%no-such-interface"}, false},
        {"an unusable address after one that connects",
         {"127.0.0.1", "::1%no-such-interface"},
         true},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        Listener listener("127.0.0.1");
        ASSERT_TRUE(listener.listening());
        auto resolver = replace_resolver(row.answer, false);
        auto socket = make_client("answered.sovel.test", listener.port(), 10, 30);
        for (int request = 1; request <= 2; ++request) {
            SCOPED_TRACE(request);
            const int lookups_before = wstest::name_lookups();
            procedure_ran = false;
            const auto start = Clock::now();
            EXPECT_EQ(socket->exec(), row.connects ? 0 : -1);
            EXPECT_LT(seconds_since(start), 5.0);
            EXPECT_EQ(procedure_ran, row.connects);
            EXPECT_EQ(wstest::name_lookups(), lookups_before + 1);
            EXPECT_EQ(resolver->queries, request);
            EXPECT_EQ(listener.taken(), row.connects ? request : 0);
        }
    }
}

// The look-up of a name and the connect are one wait: a look-up that answers late leaves the
// connect what is left of the silence limit, and the whole wait ends by the deadline when that
// comes first, both measured from the start of exec().
TEST_F(HostLookupTest, TheLookUpAndTheConnectShareOneWait) {
    // The look-up answers after 4 s with an address that never answers a connect. The upper
    // bound, ends_after + 3.5 s, stays below the 4 s + silence limit of a connect that got a
    // wait of its own.
    const WaitLimits cases[] = {
        {"silence limit", 5, 30, 5},
        {"deadline before the silence limit", 30, 5, 5},
        {"deadline without a silence limit", 0, 5, 5},
    };
    for (const WaitLimits& row : cases) {
        SCOPED_TRACE(row.name);
        BlackHole black_hole;
        ASSERT_TRUE(black_hole.ready());
        auto queries = std::make_shared<std::atomic<int>>(0);
        wstest::replace_name_resolver([queries](const std::string&) {
            ++*queries;
            std::this_thread::sleep_for(4s);
            return std::vector<std::string>{"127.0.0.1"};
        });
        const int lookups_before = wstest::name_lookups();
        auto socket = make_client("late.sovel.test", black_hole.port(), row.timeout, row.deadline);
        expect_fails_in_time(*socket, row, 3.5);
        EXPECT_EQ(wstest::name_lookups(), lookups_before + 1);
        EXPECT_TRUE(await_no_lookup_running());
        EXPECT_EQ(*queries, 1);
    }
}

// A look-up that never ends is not started again: each request for the name waits for the one
// that runs, to its own limit, and starts none. Answered while a request waits for it, it gives
// that request its addresses with the request's own port. Once it has ended, the next request
// looks the name up anew.
TEST_F(HostLookupTest, ARunningLookUpIsWaitedForAndNeverStartedAgain) {
    Listener first("127.0.0.1");
    Listener second("127.0.0.1");
    ASSERT_TRUE(first.listening());
    ASSERT_TRUE(second.listening());
    auto held = replace_resolver({"127.0.0.1"}, true);
    const int lookups_before = wstest::name_lookups();
    for (const WaitLimits& row : held_lookup_limits) {
        SCOPED_TRACE(row.name);
        auto socket = make_client("never.sovel.test", first.port(), row.timeout, row.deadline);
        expect_fails_in_time(*socket, row, 5);
        EXPECT_EQ(wstest::name_lookups(), lookups_before + 1);
        EXPECT_EQ(wstest::name_lookups_running(), 1);
        EXPECT_EQ(held->queries, 1);
    }

    // Another name has a look-up of its own.
    auto other = make_client("other.sovel.test", first.port(), 1, 30);
    EXPECT_EQ(other->exec(), -1);
    EXPECT_EQ(wstest::name_lookups(), lookups_before + 2);
    EXPECT_EQ(wstest::name_lookups_running(), 2);
    EXPECT_EQ(held->queries, 2);

    // Released 2 s into a request that waits for it, the look-up answers that request, which
    // connects to its own port.
    procedure_ran = false;
    auto waiting = make_client("never.sovel.test", second.port(), 30, 30);
    std::thread releaser([held] {
        std::this_thread::sleep_for(2s);
        held->release();
    });
    const auto start = Clock::now();
    EXPECT_EQ(waiting->exec(), 0);
    const double took = seconds_since(start);
    releaser.join();
    EXPECT_GE(took, 1.9);
    EXPECT_LT(took, 2 + 5.0);
    EXPECT_TRUE(procedure_ran);
    EXPECT_EQ(second.taken(), 1);
    EXPECT_EQ(first.taken(), 0);
    EXPECT_EQ(wstest::name_lookups(), lookups_before + 2);
    EXPECT_EQ(held->queries, 2);

    // An ended look-up is not kept: the next request looks the name up again.
    EXPECT_TRUE(await_no_lookup_running());
    procedure_ran = false;
    auto again = make_client("never.sovel.test", first.port(), 10, 30);
    EXPECT_EQ(again->exec(), 0);
    EXPECT_TRUE(procedure_ran);
    EXPECT_EQ(first.taken(), 1);
    EXPECT_EQ(wstest::name_lookups(), lookups_before + 3);
    EXPECT_EQ(held->queries, 3);
}

// The first name in /etc/hosts, other than localhost, that stands for a loopback address, and
// that address; empty when there is none or when the system asks anything before that file.
std::pair<std::string, std::string> loopback_name_in_hosts_file() {
    std::ifstream switches("/etc/nsswitch.conf");
    std::string line;
    bool files_first = false;
    while (std::getline(switches, line)) {
        std::istringstream words(line);
        std::string key;
        std::string first;
        if (words >> key >> first && key == "hosts:")
            files_first = first == "files";
    }
    if (!files_first)
        return {};
    std::ifstream hosts("/etc/hosts");
    while (std::getline(hosts, line)) {
        std::istringstream words(line.substr(0, line.find('#')));
        std::string address;
        std::string name;
        if (!(words >> address) || (address.rfind("127.", 0) != 0 && address != "::1"))
            continue;
        while (words >> name) {
            if (name != "localhost" && name.find('.') == std::string::npos)
                return {name, address};
        }
    }
    return {};
}

// The system's resolver: a name that the hosts file gives is looked up and connected to.
TEST_F(HostLookupTest, TheSystemResolverLooksANameUp) {
    const auto [name, address] = loopback_name_in_hosts_file();
    if (name.empty())
        GTEST_SKIP() << "no loopback name in /etc/hosts, read before any name server";
    Listener listener(address.c_str());
    if (!listener.listening())
        GTEST_SKIP() << "this machine cannot listen on " << address;
    wstest::replace_name_resolver({});
    const int lookups_before = wstest::name_lookups();
    auto socket = make_client(name, listener.port(), 10, 30);
    EXPECT_EQ(socket->exec(), 0) << name << " " << address;
    EXPECT_TRUE(procedure_ran);
    EXPECT_GE(listener.taken(), 1);
    EXPECT_EQ(wstest::name_lookups(), lookups_before + 1);
}

// The program may end while a look-up it left behind still runs: no crash, no leak, no report.
TEST_F(HostLookupTest, AProgramEndsCleanlyWhileALookUpIsStillHeld) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            auto held = replace_resolver({"127.0.0.1"}, true);
            auto socket = make_client("held.sovel.test", 1, 1, 30);
            const long result = socket->exec();
            socket.reset();
            wstest::finish();
            std::exit(result == -1 && wstest::name_lookups_running() == 1 ? 0 : 3);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
