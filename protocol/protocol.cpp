/*
 * Encodes and decodes Message as bytes: a "(code)" field, one "(n)" field per number, each string
 * between 0x02 and 0x03, then a 0x00. Numbers go out as signed decimal text and come back through
 * read_signed, which reads them as leniently as "%d" does. Strings lose their 0x00 and 0x03 bytes
 * in both directions. decode empties the message on a framing error but keeps the fields read
 * before a field that is cut short.
 */
#include "protocol/protocol.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>

#include "protocol/message_buffer.h"

namespace {

constexpr unsigned char string_start = 0x02;
constexpr unsigned char string_end = 0x03;

// Writes `value` as "%d" does, zero-terminated; returns `buffer`.
char* format_signed(int value, char (&buffer)[12]) {
    // The digits are written backwards from the end; "-2147483648" takes 11 characters, and with
    // the terminator it fills the 12 bytes exactly.
    char* position = buffer + sizeof buffer;
    *--position = '\0';
    // Negating in unsigned arithmetic gives INT_MIN's magnitude, 2147483648, without the overflow
    // that -value would cause.
    uint32_t magnitude =
        value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
    do {
        *--position = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0) {
        *--position = '-';
    }
    return position;
}

void push_field(int value, std::vector<unsigned char>& out) {
    char buffer[12];
    out.push_back('(');
    push_to_buffer(format_signed(value, buffer), out);
    out.push_back(')');
}

bool is_white_space(unsigned char byte) {
    return byte == ' ' || (byte >= '\t' && byte <= '\r');
}

// Reads a field text as "%d" does: white space, an optional sign, digits. The 0x00 bytes of the
// field are not part of its text. No digits read as 0; values beyond the int range saturate.
int read_signed(const unsigned char* first, const unsigned char* last) {
    // 0x00 bytes are skipped before and after each step, so a field holding 1, 0x00, 2 reads as
    // 12.
    auto skip_zero = [&] {
        while (first != last && *first == 0) {
            ++first;
        }
    };
    skip_zero();
    while (first != last && is_white_space(*first)) {
        ++first;
        skip_zero();
    }
    bool negative = false;
    if (first != last && (*first == '+' || *first == '-')) {
        negative = *first == '-';
        ++first;
        skip_zero();
    }
    int64_t magnitude = 0;
    while (first != last && *first >= '0' && *first <= '9') {
        // The cap at INT_MAX + 1 keeps the int64 from overflowing and still lets -2147483648 read
        // exactly; "99999999999" reads 2147483647, and "-99999999999" reads -2147483648.
        magnitude = std::min<int64_t>(magnitude * 10 + (*first - '0'), int64_t{INT_MAX} + 1);
        ++first;
        skip_zero();
    }
    if (negative) {
        return static_cast<int>(-magnitude);
    }
    return static_cast<int>(std::min<int64_t>(magnitude, INT_MAX));
}

}  // namespace

int push_to_buffer(const char* text, std::vector<unsigned char>& out) {
    size_t length = std::strlen(text);
    out.insert(out.end(), text, text + length);
    return static_cast<int>(length);
}

char* push_character(char* text, unsigned char byte) {
    size_t length = text == nullptr ? 0 : std::strlen(text);
    if (text != nullptr && byte == 0) {
        return text;
    }
    // Room for the old bytes, the new byte and the terminator; a null text with byte 0 needs only
    // the terminator.
    size_t needed = length + (byte == 0 ? 1 : 2);
    char* grown = static_cast<char*>(std::realloc(text, needed));
    if (grown == nullptr) {
        std::free(text);
        throw std::bad_alloc();
    }
    if (byte != 0) {
        grown[length] = static_cast<char>(byte);
        ++length;
    }
    grown[length] = '\0';
    return grown;
}

void Message::encode(std::vector<unsigned char>& out) const {
    out.clear();
    // An upper bound so that encoding does not reallocate: 13 bytes for each number field and the
    // code field, two framing bytes plus the length for each string, and the final 0x00.
    size_t size = 13 * (numbers.size() + 1) + 2 * strings.size() + 1;
    for (const std::string& text : strings) {
        size += text.size();
    }
    out.reserve(size);
    push_field(code, out);
    for (uint32_t number : numbers) {
        // Numbers are held unsigned but sent as signed text, so 4294967295 goes out as "(-1)" and
        // decode turns it back into 4294967295.
        push_field(static_cast<int>(number), out);
    }
    for (const std::string& text : strings) {
        out.push_back(string_start);
        auto bytes = reinterpret_cast<const unsigned char*>(text.data());
        // The usual string is copied with one insert; only a string holding 0x00 or 0x03 is
        // filtered byte by byte, since a 0x03 would close its field early.
        bool carryable = std::memchr(bytes, string_end, text.size()) == nullptr &&
                         std::memchr(bytes, 0, text.size()) == nullptr;
        if (carryable) {
            out.insert(out.end(), bytes, bytes + text.size());
        } else {
            for (size_t i = 0; i < text.size(); ++i) {
                if (bytes[i] != 0 && bytes[i] != string_end) {
                    out.push_back(bytes[i]);
                }
            }
        }
        out.push_back(string_end);
    }
    out.push_back(0);
}

void Message::decode(const std::vector<unsigned char>& in) {
    code = 0;
    numbers.clear();
    strings.clear();
    auto framing_error = [this] {
        code = 0;
        numbers.clear();
        strings.clear();
    };

    const unsigned char* position = in.data();
    const unsigned char* end = position + in.size();
    if (position == end) {
        return;
    }
    if (*position != '(') {
        return framing_error();
    }
    ++position;

    // The code field, then any sequence of number and string fields up to the final 0x00. A
    // field whose closing byte never comes is dropped.
    const void* close = std::memchr(position, ')', static_cast<size_t>(end - position));
    if (close == nullptr) {
        return;
    }
    // An empty "()" is a framing error, not the code 0 that read_signed would give for it.
    if (close == position) {
        return framing_error();
    }
    code = read_signed(position, static_cast<const unsigned char*>(close));
    position = static_cast<const unsigned char*>(close) + 1;

    // A '(' opens a number, 0x02 opens a string and 0x00 ends the message, with any bytes after it
    // ignored; any other byte empties the message, and input that ends without the 0x00 keeps
    // every complete field.
    while (position != end) {
        unsigned char byte = *position++;
        if (byte == '(') {
            close = std::memchr(position, ')', static_cast<size_t>(end - position));
            if (close == nullptr) {
                return;
            }
            if (close == position) {
                return framing_error();
            }
            numbers.push_back(static_cast<uint32_t>(
                read_signed(position, static_cast<const unsigned char*>(close))));
            position = static_cast<const unsigned char*>(close) + 1;
        } else if (byte == string_start) {
            close = std::memchr(position, string_end, static_cast<size_t>(end - position));
            if (close == nullptr) {
                return;
            }
            auto last = static_cast<const unsigned char*>(close);
            std::string& text = strings.emplace_back(reinterpret_cast<const char*>(position),
                                                     static_cast<size_t>(last - position));
            // The scan lets the usual string without 0x00 bytes skip the erase.
            if (std::memchr(position, 0, static_cast<size_t>(last - position)) != nullptr) {
                text.erase(std::remove(text.begin(), text.end(), '\0'), text.end());
            }
            position = last + 1;
        } else if (byte == 0) {
            return;
        } else {
            return framing_error();
        }
    }
}
