/*
 * Checks the SovelCode text primitives: numbers written as decimal digits followed by a full stop,
 * numbers read back with saturation, names read up to a line feed, and the one-letter temperature
 * codes. Each read takes a position by reference, and the tests check both the value returned and
 * where the position ends up. The position cases show that one byte after the digits is always
 * consumed when it exists. Reads at or past the end leave a number or name position where it is,
 * but the temperature read still advances by one.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "protocol/sovel_project.h"

namespace {

TEST(SovelCodeTest, EncodeNumber) {
    EXPECT_EQ(SovelCode::encode_number(0), "0.");
    EXPECT_EQ(SovelCode::encode_number(12), "12.");
    EXPECT_EQ(SovelCode::encode_number(4294967295u), "4294967295.");
    // Digit-count boundaries from one to ten digits, to catch any fixed-width or off-by-one
    // formatting.
    for (uint32_t value : {9u, 10u, 99u, 100u, 999u, 1000u, 9999u, 10000u, 99999999u, 100000000u,
                           999999999u, 1000000000u}) {
        EXPECT_EQ(SovelCode::encode_number(value), std::to_string(value) + ".");
    }
}

struct NumberCase {
    const char* label;
    std::string source;
    uint32_t start;
    uint32_t value;
    uint32_t end;
};

// Digits are read from the position until the first non-digit byte, and that byte is consumed
// whatever it is. With no digits the result is 0 and the single byte is still skipped, as for
// "x5." and "-5.". Values above 4294967295 clamp to it, yet all digits are still consumed.
TEST(SovelCodeTest, DecodeNumber) {
    const std::vector<NumberCase> cases = {
        {"full stop", "42.", 0, 42, 3},
        {"colon is consumed", "42:x", 0, 42, 3},
        {"at the end without terminator", "42", 0, 42, 2},
        {"no digits reads 0 and consumes the byte", "x5.", 0, 0, 1},
        {"at the end", "12.", 3, 0, 3},
        {"past the end", "12.", 7, 0, 7},
        {"from a position", "#17.C", 1, 17, 4},
        {"high bytes are no digits",
         "1\xB2"
         "3.",
         0, 1, 2},
        {"largest value", "4294967295.", 0, 4294967295u, 11},
        {"one above the largest saturates", "4294967296.", 0, 4294967295u, 11},
        {"many digits saturate", "99999999999999999999999.", 0, 4294967295u, 24},
        {"leading zeros", "0007.", 0, 7, 5},
        {"no sign is read", "-5.", 0, 0, 1},
    };
    for (const NumberCase& row : cases) {
        SCOPED_TRACE(row.label);
        uint32_t position = row.start;
        EXPECT_EQ(SovelCode::decode_number(row.source, position), row.value);
        EXPECT_EQ(position, row.end);
    }
}

TEST(SovelCodeTest, DecodeNumberOfEveryLengthInsideAText) {
    // Numbers of every length, with each kind of byte after them, inside a text that goes on
    // (the reader takes a whole word at a time there) and at its end.
    const std::string terminators[] = {".",  ":",    "x",    "/",
                                       "\n", "\xB2", "\xB0", std::string(1, '\0')};
    // For length 10 the number is "9876543210", which exceeds 4294967295 and must read back as
    // 4294967295; length 9 ("987654321") fits.
    const std::string digits = "9876543210987";
    for (size_t length = 0; length <= 12; ++length) {
        for (const std::string& terminator : terminators) {
            for (const std::string& after : {std::string("#12.CHname\n"), std::string()}) {
                std::string number = digits.substr(0, length);
                SCOPED_TRACE(number + " then byte " +
                             std::to_string(static_cast<unsigned char>(terminator[0])) +
                             (after.empty() ? " at the end" : " inside"));
                std::string source = "#" + number + terminator + after;
                // Length 0 is special-cased because std::stoull throws on an empty string; twelve
                // digits still fit in uint64_t.
                uint64_t expected = length == 0 ? 0 : std::stoull(number);
                uint32_t position = 1;
                EXPECT_EQ(SovelCode::decode_number(source, position),
                          expected > UINT32_MAX ? UINT32_MAX : expected);
                // The position lands one past the terminator for every terminator byte, including
                // NUL, whether or not text follows.
                EXPECT_EQ(position, 1 + length + 1);
            }
        }
    }
}

struct NameCase {
    const char* label;
    std::string source;
    uint32_t start;
    std::string name;
    uint32_t end;
};

// A name is every byte up to the first line feed, which is consumed but not returned; carriage
// returns, tabs and non-ASCII bytes stay in the name.
TEST(SovelCodeTest, DecodeName) {
    const std::vector<NameCase> cases = {
        {"up to the line feed", "Budget\nrest", 0, "Budget", 7},
        {"empty line", "\nx", 0, "", 1},
        {"to the end", "abc", 1, "bc", 3},
        {"at the end", "abc", 3, "", 3},
        {"bytes kept as they are", "<a> [b] {c} #\xC3\xA4\t\r\nz", 0, "<a> [b] {c} #\xC3\xA4\t\r",
         18},
    };
    for (const NameCase& row : cases) {
        SCOPED_TRACE(row.label);
        uint32_t position = row.start;
        EXPECT_EQ(SovelCode::decode_name(row.source, position), row.name);
        EXPECT_EQ(position, row.end);
    }
}

TEST(SovelCodeTest, Temperture) {
    using T = SovelTopic::temperture;
    // Any value other than hot or warm, including out-of-range casts such as 7 and -1, encodes as
    // 'C'.
    EXPECT_EQ(SovelTopic::encode_temperture(SovelTopic::hot), 'H');
    EXPECT_EQ(SovelTopic::encode_temperture(SovelTopic::warm), 'W');
    EXPECT_EQ(SovelTopic::encode_temperture(SovelTopic::cold), 'C');
    EXPECT_EQ(SovelTopic::encode_temperture(static_cast<T>(7)), 'C');
    EXPECT_EQ(SovelTopic::encode_temperture(static_cast<T>(-1)), 'C');

    // The lowercase 'h' is not recognised and decodes as cold, and the fifth read, past the end of
    // the four bytes, also gives cold.
    const std::string source = "HWCh";
    const T expected[] = {SovelTopic::hot, SovelTopic::warm, SovelTopic::cold, SovelTopic::cold,
                          SovelTopic::cold};
    uint32_t position = 0;
    for (uint32_t i = 0; i < 5; ++i) {
        EXPECT_EQ(SovelTopic::decode_temperture(source, position), expected[i]) << i;
        EXPECT_EQ(position, i + 1);  // also past the end
    }
}

}  // namespace
