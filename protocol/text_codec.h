#pragma once
// Internal to the protocol library: the byte-level pieces of the project text, shared by the
// project and the topic classes. Readers work on a pointer and a size so that the hot loops stay
// free of bounds-checked accessors.

#include <algorithm>
#include <bit>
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

namespace detail {

constexpr uint64_t byte_ones = 0x0101010101010101u;
constexpr uint64_t byte_highs = 0x8080808080808080u;

// The high bit of each byte of `word` that is not a decimal digit. The sums stay inside each
// byte, so no byte disturbs another.
inline uint64_t non_digit_bytes(uint64_t word) {
    uint64_t low = word & ~byte_highs;
    uint64_t from_zero = (low + byte_ones * (0x80 - '0')) & byte_highs;       // low >= '0'
    uint64_t above_nine = (low + byte_ones * (0x80 - '9' - 1)) & byte_highs;  // low > '9'
    uint64_t digits = from_zero & ~above_nine & ~word;  // and the byte itself below 0x80
    return ~digits & byte_highs;
}

// The value of up to eight digits held in the bytes of a word as digit values (0 to 9), the
// first digit in the lowest byte and unused leading bytes zero: pairs, then fours, then the eight
// are combined by multiplications.
inline uint32_t eight_digit_value(uint64_t digits) {
    digits = digits * 10 + (digits >> 8);
    constexpr uint64_t mask = 0x000000FF000000FFu;
    constexpr uint64_t hundred_and_million = 100 + (uint64_t{1000000} << 32);
    constexpr uint64_t one_and_ten_thousand = 1 + (uint64_t{10000} << 32);
    return static_cast<uint32_t>(
        ((digits & mask) * hundred_and_million + ((digits >> 16) & mask) * one_and_ten_thousand) >>
        32);
}

}  // namespace detail

// Reads digits and steps over the one byte after them. No digits read as 0; the value saturates
// at 4294967295.
inline uint32_t read_number(const char* data, uint32_t size, uint32_t& position) {
    uint64_t value = 0;
    if constexpr (std::endian::native == std::endian::little) {
        // Up to seven digits and the byte after them from one word, without a branch on their
        // number; longer runs and the last bytes of the text take the loop below.
        if (position < size && size - position >= 8) {
            uint64_t word;
            std::memcpy(&word, data + position, 8);
            uint64_t ends = detail::non_digit_bytes(word);
            if (ends != 0) {
                int length = std::countr_zero(ends) >> 3;
                // Digit bytes take nothing from their neighbours when '0' is subtracted from every
                // byte, and the bytes after the digits are shifted out (all of them when there
                // are no digits).
                uint64_t digits = ((word - detail::byte_ones * '0') << 1) << (63 - 8 * length);
                position += static_cast<uint32_t>(length) + 1;
                return detail::eight_digit_value(digits);
            }
        }
    }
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
        value = 2 - (letter == 'H') * 2 - (letter == 'W');
    }
    if (position != UINT32_MAX) {
        ++position;
    }
    return value;
}

// Raw writers: each writes at `out` and returns the end of what it wrote. Callers make room
// first (TextWriter) from the bounds below.
constexpr size_t max_number_size = 11;  // "4294967295."

// 'H' for 0 (hot), 'W' for 1 (warm), 'C' for any other value.
inline char temperture_letter(int32_t value) {
    static constexpr char letters[] = {'H', 'W', 'C'};
    auto index = static_cast<uint32_t>(value);
    return letters[index < 2 ? index : 2];
}

// The number of decimal digits of `value`, without a loop: the bit width gives the digit count
// or one more, and one comparison settles which.
inline int decimal_digits(uint32_t value) {
    static constexpr uint32_t powers[] = {0,      10,      100,      1000,      10000,
                                          100000, 1000000, 10000000, 100000000, 1000000000};
    int guess = (std::bit_width(value) * 1233) >> 12;  // 1233 / 4096 is just above log10(2)
    return guess + 1 - (value < powers[guess] ? 1 : 0);
}

namespace detail {

inline constexpr char digit_pairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

}  // namespace detail

inline char* put_unsigned(char* out, uint32_t value) {
    const char* pairs = detail::digit_pairs;
    char* end = out + decimal_digits(value);
    char* position = end;
    while (value >= 100) {
        uint32_t pair = (value % 100) * 2;
        value /= 100;
        position -= 2;
        std::memcpy(position, pairs + pair, 2);
    }
    if (value >= 10) {
        std::memcpy(position - 2, pairs + value * 2, 2);
    } else {
        position[-1] = static_cast<char>('0' + value);
    }
    return end;
}

namespace detail {

// The eight decimal digits of `value` (below 100000000, with leading zeros) as the bytes of a
// word, the first digit in the lowest byte. Each step splits every lane of the word in two at
// once: four digits into pairs, pairs into digits; the divisions are multiplications that are
// exact in these ranges.
inline uint64_t eight_digits(uint32_t value) {
    uint64_t halves = value / 10000 | static_cast<uint64_t>(value % 10000) << 32;
    uint64_t high = ((halves * 10486) >> 20) & 0x0000007F0000007Fu;  // n / 100 for n < 10000
    uint64_t pairs = high | (halves - high * 100) << 16;
    uint64_t tens = ((pairs * 103) >> 10) & 0x000F000F000F000Fu;  // n / 10 for n < 100
    uint64_t digits = tens | (pairs - tens * 10) << 8;
    return digits | 0x3030303030303030u;
}

}  // namespace detail

// A number of the text: the digits and a full stop. A number below 100000000 (every id of a
// project of realistic size) is built in one word, its leading zeros shifted out, so that how
// many digits it has costs no branch; the word store writes eight bytes, within the
// max_number_size that every caller makes room for.
inline char* put_number(char* out, uint32_t value) {
    if constexpr (std::endian::native == std::endian::little) {
        if (value < 10000) {
            // Two digit pairs from the table, the leading zeros shifted out, the full stop after.
            uint16_t high;
            uint16_t low;
            std::memcpy(&high, detail::digit_pairs + 2 * (value / 100), 2);
            std::memcpy(&low, detail::digit_pairs + 2 * (value % 100), 2);
            int length = 1 + (value >= 10) + (value >= 100) + (value >= 1000);
            uint64_t word = (high | uint64_t{low} << 16) >> (8 * (4 - length));
            word |= uint64_t{'.'} << (8 * length);
            std::memcpy(out, &word, 8);
            return out + length + 1;
        }
        if (value < 100000000) {
            int length = decimal_digits(value);
            uint64_t word = detail::eight_digits(value) >> (8 * (8 - length));
            std::memcpy(out, &word, 8);
            out[length] = '.';
            return out + length + 1;
        }
    }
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

namespace detail {

// Copies eight bytes, with a blank for each line feed.
inline void put_word_without_line_feeds(char* out, const char* in) {
    constexpr uint64_t ones = 0x0101010101010101u;
    uint64_t word;
    std::memcpy(&word, in, 8);
    uint64_t flipped = word ^ (ones * '\n');  // zero bytes where the line feeds are
    if (((flipped - ones) & ~flipped & (ones * 0x80)) != 0) {
        for (int i = 0; i < 8; ++i) {
            out[i] = in[i] == '\n' ? ' ' : in[i];
        }
        return;
    }
    std::memcpy(out, &word, 8);
}

}  // namespace detail

// A name or mode text and its closing line feed. A line feed inside the text cannot be carried
// (it would end the field early and shift every later one), so it is written as a blank. Texts
// of eight bytes or more go a word at a time, sixteen bytes a step, the last word or two
// overlapping those before, so that nothing is read or written outside the text and its line
// and most names take the same path whatever their length.
inline char* put_line(char* out, const std::string& text) {
    const char* in = text.data();
    size_t size = text.size();
    if (size >= 16) {
        for (size_t i = 0; i + 16 < size; i += 16) {
            detail::put_word_without_line_feeds(out + i, in + i);
            detail::put_word_without_line_feeds(out + i + 8, in + i + 8);
        }
        detail::put_word_without_line_feeds(out + size - 16, in + size - 16);
        detail::put_word_without_line_feeds(out + size - 8, in + size - 8);
    } else if (size >= 8) {
        detail::put_word_without_line_feeds(out, in);
        detail::put_word_without_line_feeds(out + size - 8, in + size - 8);
    } else {
        for (size_t i = 0; i < size; ++i) {
            out[i] = in[i] == '\n' ? ' ' : in[i];
        }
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
// written. The string is lengthened a step at a time within the room reserved for it, so that
// the bytes it fills in are written over soon after, while they are still in the cache. The
// writing position is held apart from the string, so that a writer that the compiler sees whole
// keeps it in registers while bytes are stored.
class TextWriter {
  public:
    // Starts writing at the end of `out` and first uses the room that `out` has reserved.
    explicit TextWriter(std::string& out) : out_(out) {
        Place place = grow(out, out.data() + out.size(), 0);
        cursor_ = place.cursor;
        limit_ = place.limit;
    }

    // Room for at least `bytes` more bytes; write there, then commit the end of what was written.
    char* room(size_t bytes) {
        if (static_cast<size_t>(limit_ - cursor_) < bytes) {
            Place place = grow(out_, cursor_, bytes);
            cursor_ = place.cursor;
            limit_ = place.limit;
        }
        return cursor_;
    }
    void commit(char* end) { cursor_ = end; }
    void finish() { out_.resize(static_cast<size_t>(cursor_ - out_.data())); }

  private:
    static constexpr size_t step = 16384;

    struct Place {
        char* cursor;
        char* limit;
    };

    // Lengthens the string by a step within its reserved room, or to twice its length once that
    // room is used up, and always far enough for `bytes` more. Takes and gives the position by
    // value so that it need not live in memory.
    [[gnu::noinline]] static Place grow(std::string& out, char* cursor, size_t bytes) {
        size_t used = static_cast<size_t>(cursor - out.data());
        size_t wanted = std::min(out.size() + step, out.capacity());
        if (wanted < used + bytes) {
            wanted = std::max(out.size() * 2, used + bytes);
        }
        out.resize(wanted);
        return {out.data() + used, out.data() + out.size()};
    }

    std::string& out_;
    char* cursor_;
    char* limit_;
};

}  // namespace sovel_text
