#pragma once
// The TCP ports that the sockets' WSNport accepts (standard library only). The programs check a
// typed port with the same rule before they set it.

// Whether `port` is a TCP port that a socket can connect to or listen on: 1 to 65535. A larger
// number would wrap around to another port.
constexpr bool valid_port(long port) {
    return port >= 1 && port <= 65535;
}
