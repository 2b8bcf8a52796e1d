#pragma once
// A client connection to the server, driven step by step by a test.

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "tests/server/frames.h"
#include "tests/support/support.h"

// One client connection to the server, driven step by step. Its sends give up after 10 s, so a
// server that stops reading without closing fails the test instead of hanging it.
class Peer {
  public:
    using Clock = std::chrono::steady_clock;

    // `receive_buffer` (bytes, 0: the system's choice) bounds what the system takes in for it
    // before it reads.
    explicit Peer(int port, int receive_buffer = 0)
        : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        if (receive_buffer > 0)
            ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &receive_buffer, sizeof receive_buffer);
        timeval limit{10, 0};
        ::setsockopt(fd_, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
        int on = 1;
        ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        sockaddr_in address = support::loopback(port);
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~Peer() { ::close(fd_); }
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;

    bool connected() const { return connected_; }
    int fd() const { return fd_; }
    // False when the server closed or reset the connection before all bytes went.
    bool send(const frames::Bytes& bytes) {
        size_t sent = 0;
        while (sent < bytes.size()) {
            ssize_t n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            sent += static_cast<size_t>(n);
        }
        return true;
    }
    void close_sending() { ::shutdown(fd_, SHUT_WR); }
    // Everything the server sends until it ends the connection (close or reset) or `limit`
    // passes; ended_by_server() tells which.
    frames::Bytes receive_until_ended(std::chrono::milliseconds limit = std::chrono::seconds(30)) {
        frames::Bytes received;
        unsigned char buffer[65536];
        auto deadline = Clock::now() + limit;
        while (Clock::now() < deadline) {
            pollfd wait{fd_, POLLIN, 0};
            if (::poll(&wait, 1, 50) <= 0)
                continue;
            ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                ended_ = true;
                break;
            }
            received.insert(received.end(), buffer, buffer + n);
        }
        return received;
    }
    bool ended_by_server() const { return ended_; }
    // Whether the server has ended the connection (closed or reset) by now; reads nothing.
    bool ended_now() const {
        char byte = 0;
        ssize_t n = ::recv(fd_, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
        return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
    }
    // The local port of the connection.
    int local_port() const {
        sockaddr_in address{};
        socklen_t size = sizeof address;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size);
        return ntohs(address.sin_port);
    }

  private:
    int fd_;
    bool connected_ = false;
    bool ended_ = false;
};
