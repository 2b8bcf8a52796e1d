#pragma once
// Internal to the protocol library: the byte-level pieces of the project text, shared by the
// project and the topic classes. Readers work on a pointer and a size so that the hot loops stay
// free of bounds-checked accessors.

#include <cstdint>
#include <cstring>
#include <string>

namespace sovel_text {

// Positions are 32-bit and may pass the end by one (after a temperature letter), so a text is
// read no further than this.
constexpr uint32_t max_readable_size = UINT32_MAX - 1;

inline uint32_t readable_size(const std::string& source) {
    return source.size() < max_readable_size ? static_cast<uint32_t>(source.size())
                                             : max_readable_size;
}

// Appends the decimal digits of `value`.
inline void append_unsigned(std::string& out, uint32_t value) {
    char digits[10];
    char* end = digits + sizeof digits;
    char* first = end;
    do {
        *--first = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    out.append(first, static_cast<size_t>(end - first));
}

// Appends `value` as "%d" writes it.
inline void append_signed(std::string& out, int value) {
    if (value < 0) {
        out.push_back('-');
        append_unsigned(out, 0u - static_cast<uint32_t>(value));
    } else {
        append_unsigned(out, static_cast<uint32_t>(value));
    }
}

// A number of the project text: digits and a full stop.
inline void append_number(std::string& out, uint32_t value) {
    append_unsigned(out, value);
    out.push_back('.');
}

inline void append_number(std::string& out, int value) {
    append_number(out, static_cast<uint32_t>(value));
}

// Reads digits and steps over the one byte after them. No digits read as 0; the value saturates
// at 4294967295.
inline uint32_t read_number(const char* data, uint32_t size, uint32_t& position) {
    uint64_t value = 0;
    while (position < size) {
        unsigned digit = static_cast<unsigned char>(data[position]) - unsigned{'0'};
        ++position;
        if (digit > 9) {
            break;
        }
        value = value * 10 + digit;
        if (value > UINT32_MAX) {
            value = UINT32_MAX + uint64_t{1};  // stays above the limit, cannot overflow
        }
    }
    return value > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(value);
}

// Reads the bytes up to the next line feed into `into`; `position` is left after the line feed.
inline void read_name(const char* data, uint32_t size, uint32_t& position, std::string& into) {
    if (position >= size) {
        into.clear();
        return;
    }
    const char* first = data + position;
    const void* line_feed = std::memchr(first, '\n', size - position);
    if (line_feed == nullptr) {
        into.assign(first, size - position);
        position = size;
        return;
    }
    uint32_t length = static_cast<uint32_t>(static_cast<const char*>(line_feed) - first);
    into.assign(first, length);
    position += length + 1;
}

// 0 for 'H', 1 for 'W', 2 for any other byte and at the end; `position` advances by one.
inline int read_temperture(const char* data, uint32_t size, uint32_t& position) {
    int value = 2;
    if (position < size) {
        char letter = data[position];
        value = letter == 'H' ? 0 : letter == 'W' ? 1 : 2;
    }
    if (position != UINT32_MAX) {
        ++position;
    }
    return value;
}

// Appends a name or mode text and its closing line feed. A line feed inside the text cannot be
// carried (it would end the field early and shift every later one), so it is written as a blank.
inline void append_line(std::string& out, const std::string& text) {
    size_t start = out.size();
    out.append(text);
    if (std::memchr(text.data(), '\n', text.size()) != nullptr) {
        for (size_t i = start; i < out.size(); ++i) {
            if (out[i] == '\n') {
                out[i] = ' ';
            }
        }
    }
    out.push_back('\n');
}

}  // namespace sovel_text
