#include "toolkit/host_lookup.h"

#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>

#include <QDeadlineTimer>

#include "toolkit/peers.h"

namespace wsi {
namespace {

std::atomic<int> lookups_running{0};

// The addresses that getaddrinfo() gives for `host` with `flags`, appended to `addresses`;
// false with `error` set when it gives none.
bool resolve(const std::string& host, unsigned short port, int flags,
             std::vector<HostAddress>& addresses, std::string& error) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    hints.ai_flags = flags | AI_NUMERICSERV;
    const std::string service = std::to_string(port);
    addrinfo* found = nullptr;
    const int result = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &found);
    if (result != 0) {
        // Also made on a look-up's thread, where strerror() is not safe.
        error =
            result == EAI_SYSTEM ? std::generic_category().message(errno) : ::gai_strerror(result);
        return false;
    }
    const size_t before = addresses.size();
    for (const addrinfo* entry = found; entry != nullptr; entry = entry->ai_next) {
        if ((entry->ai_family != AF_INET && entry->ai_family != AF_INET6) ||
            entry->ai_addrlen > sizeof(sockaddr_storage))
            continue;
        HostAddress address;
        std::memcpy(&address.address, entry->ai_addr, entry->ai_addrlen);
        address.size = entry->ai_addrlen;
        addresses.push_back(address);
    }
    ::freeaddrinfo(found);
    if (addresses.size() == before)
        error = "no address";
    return addresses.size() > before;
}

bool is_localhost(const std::string& host) {
    static constexpr char localhost[] = "localhost";
    if (host.size() != sizeof localhost - 1)
        return false;
    for (size_t i = 0; i < host.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(host[i])) != localhost[i])
            return false;
    }
    return true;
}

std::vector<HostAddress> local_host(unsigned short port) {
    HostAddress ipv6;
    auto* six = reinterpret_cast<sockaddr_in6*>(&ipv6.address);
    six->sin6_family = AF_INET6;
    six->sin6_port = htons(port);
    six->sin6_addr = in6addr_loopback;
    ipv6.size = sizeof *six;
    HostAddress ipv4;
    auto* four = reinterpret_cast<sockaddr_in*>(&ipv4.address);
    four->sin_family = AF_INET;
    four->sin_port = htons(port);
    four->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ipv4.size = sizeof *four;
    return {ipv6, ipv4};
}

// The interface index that a scope names: a number, or an interface's name; 0 for none.
std::uint32_t scope_index(const std::string& scope) {
    if (!scope.empty() && scope.find_first_not_of("0123456789") == std::string::npos) {
        errno = 0;
        const unsigned long long number = std::strtoull(scope.c_str(), nullptr, 10);
        return errno == 0 && number <= UINT32_MAX ? static_cast<std::uint32_t>(number) : 0;
    }
    return scope.empty() ? 0 : ::if_nametoindex(scope.c_str());
}

// Whether `host` is written as an address (IPv4, or IPv6 with or without "%scope"); if so, its
// one address is in `addresses`, or `error` says why it cannot be used. Asks no name server:
// getaddrinfo() with AI_NUMERICHOST only reads the text, and a scope is an interface's name or
// number. A name never holds ':' or '%', so such a text counts as an address even when it reads
// as none.
bool address_of(const std::string& host, unsigned short port, std::vector<HostAddress>& addresses,
                std::string& error) {
    const size_t percent = host.find('%');
    const std::string address = host.substr(0, percent);
    std::string numeric_error;
    if (!resolve(address, port, AI_NUMERICHOST, addresses, numeric_error)) {
        if (host.find_first_of(":%") == std::string::npos)
            return false;
        error = "not an address: " + numeric_error;
        return true;
    }
    if (percent == std::string::npos)
        return true;
    const std::string scope = host.substr(percent + 1);
    const std::uint32_t index = scope_index(scope);
    if (addresses.back().address.ss_family != AF_INET6 || index == 0) {
        addresses.pop_back();
        error = "no scope " + scope + " for " + address;
        return true;
    }
    reinterpret_cast<sockaddr_in6*>(&addresses.back().address)->sin6_scope_id = index;
    return true;
}

// What a look-up's thread and the requests waiting for it share, guarded by the running
// look-ups' mutex. The thread holds it until it ends, so a request that stops waiting may drop it
// at once. The addresses have port 0: each request puts in its own.
struct Lookup {
    std::condition_variable answered_signal;
    bool answered = false;
    std::vector<HostAddress> addresses;
    std::string error;
};

// The look-ups running now, by the exact text of their name; an entry goes when its look-up ends.
// Never destroyed: a look-up left behind may end after the program's statics are gone.
struct RunningLookups {
    std::mutex mutex;
    std::map<std::string, std::shared_ptr<Lookup>> by_name;
};

RunningLookups& running_lookups() {
    static auto* const running = new RunningLookups;
    return *running;
}

using NameResolver = std::function<std::vector<std::string>(const std::string& name)>;

// The addresses of `name`, with port 0, by the test's resolver when there is one.
std::vector<HostAddress> resolve_name(const std::string& name, const NameResolver& replacement,
                                      std::string& error) {
    std::vector<HostAddress> addresses;
    try {
        if (replacement) {
            for (const std::string& text : replacement(name))
                address_of(text, 0, addresses, error);
        } else {
            resolve(name, 0, 0, addresses, error);
        }
    } catch (const std::exception& failure) {
        addresses.clear();
        error = failure.what();
    }
    if (addresses.empty() && error.empty())
        error = "no address";
    return addresses;
}

// The thread of one look-up. Everything it uses is its own: the shared state, copies of the name
// and of the test's resolver, and the never destroyed running look-ups; it touches no other
// global but the running count, after the rest.
void look_up(RunningLookups* running, std::string name, std::shared_ptr<Lookup> lookup,
             NameResolver replacement) {
    std::string error;
    std::vector<HostAddress> addresses = resolve_name(name, replacement, error);
    {
        std::lock_guard<std::mutex> lock(running->mutex);
        const auto entry = running->by_name.find(name);
        if (entry != running->by_name.end() && entry->second == lookup)
            running->by_name.erase(entry);
        lookup->answered = true;
        lookup->addresses = std::move(addresses);
        lookup->error = std::move(error);
    }
    lookup->answered_signal.notify_all();
    lookup.reset();
    replacement = nullptr;
    --lookups_running;
}

// The running look-up of `name`, started now when there is none; null, with `error` set, when it
// cannot be started. `running.mutex` is held.
std::shared_ptr<Lookup> running_or_new_lookup(RunningLookups& running, const std::string& name,
                                              std::string& error) {
    const auto entry = running.by_name.find(name);
    if (entry != running.by_name.end())
        return entry->second;
    TestHooks& hooks = test_hooks();
    auto lookup = std::make_shared<Lookup>();
    running.by_name.emplace(name, lookup);
    ++lookups_running;
    try {
        std::thread(look_up, &running, name, lookup, hooks.resolve_name).detach();
    } catch (const std::system_error& failure) {
        --lookups_running;
        running.by_name.erase(name);
        error = std::string("cannot start the look-up: ") + failure.what();
        return nullptr;
    }
    ++hooks.name_lookups;
    return lookup;
}

void set_port(HostAddress& address, unsigned short port) {
    if (address.address.ss_family == AF_INET6)
        reinterpret_cast<sockaddr_in6*>(&address.address)->sin6_port = htons(port);
    else
        reinterpret_cast<sockaddr_in*>(&address.address)->sin_port = htons(port);
}

std::vector<HostAddress> look_up_name(const std::string& name, unsigned short port,
                                      const QDeadlineTimer& by, std::string& error) {
    RunningLookups& running = running_lookups();
    std::unique_lock<std::mutex> lock(running.mutex);
    const std::shared_ptr<Lookup> lookup = running_or_new_lookup(running, name, error);
    if (lookup == nullptr)
        return {};
    const auto answered = [&lookup] { return lookup->answered; };
    if (by.isForever())
        lookup->answered_signal.wait(lock, answered);
    else
        lookup->answered_signal.wait_until(lock, by.deadline<std::chrono::steady_clock>(),
                                           answered);
    if (!lookup->answered) {
        error = "the look-up of the name did not answer in time";
        return {};
    }
    error = lookup->error;
    std::vector<HostAddress> addresses = lookup->addresses;
    for (HostAddress& address : addresses)
        set_port(address, port);
    return addresses;
}

}  // namespace

std::vector<HostAddress> host_addresses(const std::string& host, unsigned short port,
                                        const QDeadlineTimer& by, std::string& error) {
    if (host.empty() || is_localhost(host))
        return local_host(port);
    std::vector<HostAddress> addresses;
    if (address_of(host, port, addresses, error))
        return addresses;
    return look_up_name(host, port, by, error);
}

int name_lookups_running() {
    return lookups_running;
}

}  // namespace wsi
