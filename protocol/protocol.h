#pragma once
// Message framing: one request or reply on the socket.
//
// A frame is "(" code ")", then "(" number ")" per number, then 0x02 bytes 0x03 per string, then
// 0x00. Codes and numbers are written as signed decimals; see protocol/FORMAT.md.

#include <cstdint>
#include <string>
#include <vector>

// Size of every socket read of a message and block size of the server's reply writes.
constexpr int protocol_buffer_size = 1024;

// Message codes.
constexpr int message_get = 1;        // numbers: [revision]; strings: project
constexpr int message_note = 2;       // strings: project, user, note
constexpr int message_project = 3;    // strings: project text (reply to a get)
constexpr int message_unchanged = 4;  // no fields (reply to a get)
constexpr int message_replace = 5;    // numbers: [topic id]; strings: project, user, topic
constexpr int message_rename = 6;     // numbers: topic id; strings: project, user, name
constexpr int message_change_temperture =
    7;  // numbers: topic id, temperture; strings: project, user

// One protocol message. A new Message has code 0 and no fields; callers fill the fields directly.
struct Message {
    std::vector<uint32_t> numbers;
    std::vector<std::string> strings;
    int code = 0;

    // Replaces the content of `out` with the frame of this message. Numbers of 2147483648 or more
    // are written as negative decimals and read back as the same unsigned value. The bytes 0x00
    // and 0x03, which a frame cannot carry inside a string, are left out of the strings' bytes,
    // so the frame always reads back with the same fields.
    void encode(std::vector<unsigned char>& out) const;

    // Resets the message, then reads one frame from the start of `in`. Never fails: a framing
    // error reads as code 0 with no numbers and no strings; a frame cut before its final 0x00
    // keeps its complete fields; bytes after the final 0x00 are not looked at. A code or number
    // field without digits reads as 0; one beyond the signed 32-bit range reads as the nearest
    // end of that range.
    void decode(const std::vector<unsigned char>& in);
};
