#pragma once
// The addresses a client socket connects to: an address is taken as it is, a name is looked up on
// a thread of its own and waited for with a time limit. Internal to the toolkit.

#include <string>
#include <vector>

#include <sys/socket.h>

class QDeadlineTimer;

namespace wsi {

// One socket address of a host, port included, ready for connect().
struct HostAddress {
    sockaddr_storage address{};
    socklen_t size = 0;
};

// The addresses of `host` for a TCP connection to `port`, in the order to try them; empty, with
// `error` set, when there is none.
// - An empty host and "localhost" (in any case) are ::1, then 127.0.0.1, at once.
// - An IPv4 or IPv6 address, the latter with or without a scope ("fe80::1%lo", "::1%1"), is that
//   one address; no name server is asked anything about it, forward or reverse.
// - Anything else is a name, looked up on a thread of its own and waited for until `by`. At most
//   one look-up of a name (by its exact text) runs at a time: while one runs, the call waits for
//   it instead of starting another, and puts its own `port` into what it answers. A look-up that
//   has ended is not kept: the next call looks the name up again. A look-up that has not
//   answered by `by` gives no address; it is left to end on its own and holds nothing of the
//   caller's, so the caller may go at once.
// Runs on the GUI thread.
std::vector<HostAddress> host_addresses(const std::string& host, unsigned short port,
                                        const QDeadlineTimer& by, std::string& error);

// How many look-ups of names are running now, those left behind included; at most one per name.
int name_lookups_running();

}  // namespace wsi
