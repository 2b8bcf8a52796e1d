/*
 * Tests the toolkit's string and variant types, case by case. WSCstring ends its text at the first
 * zero byte, counts characters as UTF-8, and joins and compares with plain texts. WSCvariant turns
 * numbers, booleans and texts into one another. The tests share no state.
 */
#include "toolkit/core/strings.h"

#include <cstring>

#include <gtest/gtest.h>

namespace {

// Each constructor ends the text at the first zero byte, and a null pointer gives the empty text.
// The constructors covered take a buffer with its length, a std::string holding a zero, or a
// pointer.
TEST(WSCstring, StopsAtTheFirstZeroByte) {
    const char bytes[] = {'a', 'b', '\0', 'c', 'd'};
    EXPECT_EQ(WSCstring(bytes, sizeof bytes).str(), "ab");
    EXPECT_EQ(WSCstring(std::string("xy\0z", 4)).str(), "xy");
    EXPECT_EQ(WSCstring(static_cast<const char*>(nullptr)).str(), "");
}

TEST(WSCstring, CountsCharactersAsUtf8) {
    struct Case {
        const char* text;
        long bytes;
        long chars;
    };
    // Bytes and characters differ only for multi-byte sequences. For example, the two-byte sign
    // followed by a digit is 3 bytes but 2 characters.
    const Case cases[] = {
        {"", 0, 0},
        {"abc", 3, 3},
        {"\xC2\xAC"
         "3",
         3, 2},                              // NOT SIGN, then a digit
        {"\xE6\x97\xA5\xE6\x9C\xAC", 6, 2},  // two CJK characters
        {"\xF0\x9F\x98\x80", 4, 1},          // outside the basic plane
        {"ok\xFF\xFEz", 5, 5},               // invalid bytes count one each
    };
    for (const Case& c : cases) {
        WSCstring text(c.text);
        EXPECT_EQ(text.getBytes(), c.bytes) << c.text;
        EXPECT_EQ(text.getChars(), c.chars) << c.text;
    }
}

TEST(WSCstring, KeepsBytesThroughEveryConversion) {
    const std::string bytes = "ok\xFF\xFEz\r\n";
    WSCstring text(bytes);
    // Neither -2 nor 16 alters the bytes: invalid UTF-8 and the CR LF ending come back unchanged.
    EXPECT_EQ(std::strcmp(text.getString(-2), bytes.c_str()), 0);
    EXPECT_EQ(std::strcmp(text.getString(16), bytes.c_str()), 0);
    EXPECT_EQ(std::string(text), bytes);
    EXPECT_EQ(static_cast<const char*>(text), std::string_view(bytes));
}

TEST(WSCstring, JoinsAndCompares) {
    WSCstring text("ab");
    text += "c";
    text += WSCstring("d");
    EXPECT_TRUE(text == "abcd");
    EXPECT_TRUE("abcd" == text);
    EXPECT_TRUE(text == std::string("abcd"));
    EXPECT_FALSE(text == "abc");
    EXPECT_EQ((text + "e").str(), "abcde");
    EXPECT_EQ(("<" + text).str(), "<abcd");
    EXPECT_EQ((text + text).str(), "abcdabcd");
}

TEST(WSCvariant, ConvertsBetweenNumbersAndTexts) {
    struct Case {
        WSCvariant value;
        long number;
        const char* text;
        bool truth;
    };
    // In every case the truth value is whether the number is non-zero. A text gives its leading
    // number after spaces, or 0 when it has none. A double gives its whole part (2.5 gives 2)
    // while its text stays "2.5".
    const Case cases[] = {
        {WSCvariant(), 0, "", false},
        {WSCvariant(42), 42, "42", true},
        {WSCvariant(-7L), -7, "-7", true},
        {WSCvariant(true), 1, "1", true},
        {WSCvariant(false), 0, "0", false},
        {WSCvariant(6120u), 6120, "6120", true},
        {WSCvariant("12ab"), 12, "12ab", true},  // the leading number
        {WSCvariant("  -3"), -3, "  -3", true},
        {WSCvariant("abc"), 0, "abc", false},
        {WSCvariant("DEF14"), 0, "DEF14", false},  // a colour name stays a text
        {WSCvariant(std::string("#ffe0e0")), 0, "#ffe0e0", false},
        {WSCvariant(WSCstring("9")), 9, "9", true},
        {WSCvariant(2.5), 2, "2.5", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(static_cast<long>(c.value), c.number);
        EXPECT_EQ(static_cast<int>(c.value), c.number);
        EXPECT_EQ(std::string(static_cast<const char*>(c.value)), c.text);
        EXPECT_EQ(static_cast<WSCstring>(c.value).str(), c.text);
        EXPECT_EQ(static_cast<bool>(c.value), c.truth);
    }
}

TEST(WSCvariant, ConvertsToEveryTypeTheProgramsUse) {
    // 300 fits in a short, so every implicit conversion keeps the exact value.
    WSCvariant value(300);
    short as_short = value;
    unsigned as_unsigned = value;
    unsigned long as_unsigned_long = value;
    double as_double = value;
    EXPECT_EQ(as_short, 300);
    EXPECT_EQ(as_unsigned, 300u);
    EXPECT_EQ(as_unsigned_long, 300ul);
    EXPECT_DOUBLE_EQ(as_double, 300.0);
    EXPECT_TRUE(value == 300);
    EXPECT_TRUE(value == 300L);
    EXPECT_TRUE(WSCvariant("x") == "x");
}

}  // namespace
