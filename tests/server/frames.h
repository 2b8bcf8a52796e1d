#pragma once
// Raw request frames and reply checks for the server's tests, written out byte by byte so that
// the tests pin the wire form independently of the protocol library.

#include <cstdint>
#include <string>
#include <vector>

namespace frames {

using Bytes = std::vector<unsigned char>;

// "(" code ")", "(" number ")" per number (signed decimal), 0x02 text 0x03 per string, 0x00.
Bytes request(int code, const std::vector<uint32_t>& numbers,
              const std::vector<std::string>& strings);

// The same frame without its terminating 0x00.
Bytes unterminated(int code, const std::vector<uint32_t>& numbers,
                   const std::vector<std::string>& strings);

// What a reply holds. `well_formed` is true when it is whole 1024-byte blocks holding one
// message "(" code ")" [0x02 text 0x03] 0x00 followed by zero bytes only.
struct Reply {
    bool answered = false;
    bool well_formed = false;
    int code = 0;
    bool has_text = false;
    std::string text;
};
Reply read_reply(const Bytes& bytes);

// Sends the request frame of `code`, `numbers` and `strings` to a server on loopback `port` in a
// connection of its own and reads what comes back.
Reply send(int port, int code, const std::vector<uint32_t>& numbers,
           const std::vector<std::string>& strings);

// A project text split into its revision, hash and the rest (note block and topics).
struct ProjectText {
    bool ok = false;
    uint32_t revision = 0;
    uint32_t hash = 0;
    std::string rest;
};
ProjectText split_project(const std::string& text);

}  // namespace frames
