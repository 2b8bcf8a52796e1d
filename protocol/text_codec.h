#pragma once
// Internal to the protocol library: the byte-level pieces of the project text, shared by the
// project and the topic classes. Readers work on a pointer and a size so that the hot loops stay
// free of bounds-checked accessors.

#include <algorithm>
#include <cstddef>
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

// Raw writers: each writes at `out` and returns the end of what it wrote. Callers make room
// first (TextWriter) from the bounds below.
constexpr size_t max_number_size = 11;  // "4294967295."

inline char* put_unsigned(char* out, uint32_t value) {
    static constexpr char pairs[] =
        "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
        "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
        "8081828384858687888990919293949596979899";
    int digits = 1;
    for (uint32_t rest = value; rest >= 10; rest /= 10) {
        ++digits;
    }
    char* end = out + digits;
    char* position = end;
    while (value >= 100) {
        uint32_t pair = (value % 100) * 2;
        value /= 100;
        *--position = pairs[pair + 1];
        *--position = pairs[pair];
    }
    if (value >= 10) {
        *--position = pairs[value * 2 + 1];
        *--position = pairs[value * 2];
    } else {
        *--position = static_cast<char>('0' + value);
    }
    return end;
}

inline char* put_number(char* out, uint32_t value) {
    out = put_unsigned(out, value);
    *out = '.';
    return out + 1;
}

inline char* put_number(char* out, int value) {
    return put_number(out, static_cast<uint32_t>(value));
}

inline char* put_bytes(char* out, const std::string& text) {
    std::memcpy(out, text.data(), text.size());
    return out + text.size();
}

// A name or mode text and its closing line feed. A line feed inside the text cannot be carried
// (it would end the field early and shift every later one), so it is written as a blank.
inline char* put_line(char* out, const std::string& text) {
    const char* bytes = text.data();
    size_t size = text.size();
    for (size_t i = 0; i < size; ++i) {
        out[i] = bytes[i] == '\n' ? ' ' : bytes[i];
    }
    out[size] = '\n';
    return out + size + 1;
}

// Appends the decimal digits of `value`.
inline void append_unsigned(std::string& out, uint32_t value) {
    char digits[10];
    out.append(digits, static_cast<size_t>(put_unsigned(digits, value) - digits));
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

// Writes into the unused end of a string, growing it as needed; finish() trims it to what was
// written.
class TextWriter {
  public:
    // Starts writing at the end of `out` and first uses the room that `out` has reserved.
    explicit TextWriter(std::string& out) : out_(out), length_(out.size()) {
        out_.resize(out_.capacity());
    }

    // Room for at least `bytes` more bytes; write there, then commit the end of what was written.
    char* room(size_t bytes) {
        if (out_.size() - length_ < bytes) {
            out_.resize(std::max(out_.size() * 2, length_ + bytes));
        }
        return out_.data() + length_;
    }
    void commit(char* end) { length_ = static_cast<size_t>(end - out_.data()); }
    void finish() { out_.resize(length_); }

  private:
    std::string& out_;
    size_t length_;
};

}  // namespace sovel_text
