/*
 * Pins down the byte frame of a Message: the code and each number in brackets, each string between
 * 0x02 and 0x03, and a closing zero byte. Exact frames are checked for the writer, and each one is
 * read back. A table of odd frames then fixes what the reader keeps, drops or zeroes, starting
 * every time from a message full of stale values. The last tests cover a reply block padded after
 * its terminator, and the helpers push_to_buffer and push_character.
 */
#include "protocol/protocol.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "protocol/message_buffer.h"

namespace {

using Bytes = std::vector<unsigned char>;

Bytes bytes(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

Message make(int code, std::vector<uint32_t> numbers, std::vector<std::string> strings) {
    Message message;
    message.code = code;
    message.numbers = std::move(numbers);
    message.strings = std::move(strings);
    return message;
}

TEST(MessageTest, ProtocolConstants) {
    // The codes must be the numbers 1 to 7 in this order, since the code is the first bracketed
    // field of every frame.
    EXPECT_EQ(protocol_buffer_size, 1024);
    const int codes[] = {
        message_get,     message_note,   message_project,          message_unchanged,
        message_replace, message_rename, message_change_temperture};
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(codes[i], i + 1);
    }
}

TEST(MessageTest, NewMessageIsEmpty) {
    Message message;
    EXPECT_EQ(message.code, 0);
    EXPECT_TRUE(message.numbers.empty());
    EXPECT_TRUE(message.strings.empty());
}

struct EncodeCase {
    const char* label;
    Message message;
    std::string frame;
};

TEST(MessageTest, EncodesExactFramesThatReadBack) {
    // Numbers are written as signed 32-bit values, so 4294967295 appears as -1 and 2147483648 as
    // -2147483648. Brackets and 0x02 inside a string are written as they stand, because only 0x03
    // closes a string.
    const std::vector<EncodeCase> cases = {
        {"get", make(1, {7}, {"sandbox"}), std::string("(1)(7)\x02sandbox\x03", 15) + '\0'},
        {"unchanged", make(4, {}, {}), std::string("(4)", 3) + '\0'},
        {"largest unsigned", make(1, {4294967295u}, {}), std::string("(1)(-1)") + '\0'},
        {"sign bit", make(7, {2147483648u, 2147483647u}, {}),
         std::string("(7)(-2147483648)(2147483647)") + '\0'},
        {"negative code", make(-12, {}, {}), std::string("(-12)") + '\0'},
        {"empty and bracket strings", make(5, {}, {"", "(x)\x02"}),
         std::string("(5)\x02\x03\x02(x)\x02\x03") + '\0'},
        {"utf-8 bytes", make(6, {3}, {"Gr\xC3\xBC\xC3\x9F"}),
         std::string("(6)(3)\x02Gr\xC3\xBC\xC3\x9F\x03") + '\0'},
    };
    for (const EncodeCase& row : cases) {
        SCOPED_TRACE(row.label);
        Bytes out = {9, 9, 9};  // replaced, not appended to
        row.message.encode(out);
        EXPECT_EQ(out, bytes(row.frame));

        Message read;
        // Every exact frame must also read back to the fields it was written from.
        read.decode(out);
        EXPECT_EQ(read.code, row.message.code);
        EXPECT_EQ(read.numbers, row.message.numbers);
        EXPECT_EQ(read.strings, row.message.strings);
    }
}

TEST(MessageTest, GetForSandboxIsSixteenBytes) {
    Bytes out;
    make(1, {7}, {"sandbox"}).encode(out);
    // Compared as raw byte values, which fixes the length at sixteen with the zero byte last.
    const Bytes expected = {0x28, 0x31, 0x29, 0x28, 0x37, 0x29, 0x02, 0x73,
                            0x61, 0x6E, 0x64, 0x62, 0x6F, 0x78, 0x03, 0x00};
    EXPECT_EQ(out, expected);
}

TEST(MessageTest, WriterLeavesOutBytesAStringCannotCarry) {
    // 0x03 would end the string early and turn the rest into further fields.
    Message message = make(6, {2}, {"p", "u", std::string("a\x03(9)\x02z\0b", 9)});
    Bytes out;
    message.encode(out);
    // The literal is split so that the hex escape does not swallow the next letter: written in one
    // piece, \x02a would be a single escape.
    EXPECT_EQ(out, bytes(std::string("(6)(2)\x02p\x03\x02u\x03\x02"
                                     "a(9)\x02zb\x03") +
                         '\0'));
    Message read;
    read.decode(out);
    EXPECT_EQ(read.numbers, (std::vector<uint32_t>{2}));
    EXPECT_EQ(read.strings, (std::vector<std::string>{"p", "u", "a(9)\x02zb"}));
}

struct DecodeCase {
    const char* label;
    std::string frame;
    int code;
    std::vector<uint32_t> numbers;
    std::vector<std::string> strings;
};

// The table shows these reader rules. A blank, a line feed, an empty field, a missing first
// bracket or a bracket inside the code makes the whole frame read as empty. A cut keeps every
// field already closed and drops the one still open. Zero bytes are skipped in strings and in
// numbers, and bytes after the terminator are ignored.
TEST(MessageTest, DecodesOddFramesByTheReaderRules) {
    const std::string nul(1, '\0');
    // A number skips leading blanks and a plus sign, stops at the first other byte, reads as zero
    // with no digits, and is clamped to the signed 32-bit range before being stored unsigned. So
    // -99999999999 becomes the smallest int, which is 2147483648 as uint32_t. Literals are split
    // where \x02 is followed by a hex letter.
    const std::vector<DecodeCase> cases = {
        {"number after string",
         "(1)\x02"
         "a\x03(5)" +
             nul,
         1,
         {5},
         {"a"}},
        {"empty string", "(2)\x02\x03" + nul, 2, {}, {""}},
        {"empty number field", "(1)(2)()" + nul, 0, {}, {}},
        {"empty code field", "()" + nul, 0, {}, {}},
        {"blank between fields", "(1) (2)" + nul, 0, {}, {}},
        {"line feed between fields",
         "(1)\x02"
         "a\x03\n" +
             nul,
         0,
         {},
         {}},
        {"first byte not a bracket", "x(1)" + nul, 0, {}, {}},
        {"cut inside a string",
         "(5)(3)\x02"
         "abc",
         5,
         {3},
         {}},
        {"cut inside the code", "(1", 0, {}, {}},
        {"cut inside a number", "(1)(23", 1, {}, {}},
        {"cut after a field", "(3)\x02project\x03", 3, {}, {"project"}},
        {"empty input", "", 0, {}, {}},
        {"bytes after the end", "(4)" + nul + "garbage)(\x02", 4, {}, {}},
        {"zero inside a string",
         std::string("(1)\x02"
                     "a\0b\x03",
                     8) +
             nul,
         1,
         {},
         {"ab"}},
        {"brackets and 0x02 in a string", "(1)\x02(\x02)\x03" + nul, 1, {}, {"(\x02)"}},
        {"plus sign and blanks", "(1)(  +42)( \t7)" + nul, 1, {42, 7}, {}},
        {"digits then other bytes", "(1)(12ab3)" + nul, 1, {12}, {}},
        {"minus one", "(1)(-1)" + nul, 1, {4294967295u}, {}},
        {"code with trailing text", "(3xyz)" + nul, 3, {}, {}},
        {"bracket inside the code", "((1)" + nul, 0, {}, {}},
        {"no digits reads as zero", "(1)(ab)(5)" + nul, 1, {0, 5}, {}},
        {"only zero bytes reads as zero", std::string("(1)(\0\0)", 7) + nul, 1, {0}, {}},
        {"zero bytes inside digits",
         std::string("(1)(1\0"
                     "2)",
                     8) +
             nul,
         1,
         {12},
         {}},
        {"above the int range",
         "(1)(99999999999)(-99999999999)" + nul,
         1,
         {2147483647u, 2147483648u},
         {}},
        {"sign without digits", "(1)(-)(+ 3)" + nul, 1, {0, 0}, {}},
    };
    for (const DecodeCase& row : cases) {
        SCOPED_TRACE(row.label);
        Message message = make(99, {1, 2}, {"stale"});  // nothing of this survives
        message.decode(bytes(row.frame));
        EXPECT_EQ(message.code, row.code);
        EXPECT_EQ(message.numbers, row.numbers);
        EXPECT_EQ(message.strings, row.strings);
    }
}

TEST(MessageTest, ReadsAWholeReplyBlock) {
    // The server writes whole blocks; the rest of the block after the 0x00 carries no meaning.
    Message reply = make(message_project, {}, {"12.\n20934.\n\n\n\n"});
    Bytes block;
    reply.encode(block);
    // Pads with 'x' up to protocol_buffer_size after the frame's zero byte, so the reader must
    // stop at that zero.
    block.resize(protocol_buffer_size, 'x');
    Message read;
    read.decode(block);
    EXPECT_EQ(read.code, message_project);
    EXPECT_EQ(read.strings, reply.strings);
}

TEST(MessageTest, PushToBufferAppendsTextWithoutTerminator) {
    Bytes out = {'a'};
    // The return value is the number of bytes appended, and an empty text appends none.
    EXPECT_EQ(push_to_buffer("(12)", out), 4);
    EXPECT_EQ(push_to_buffer("", out), 0);
    EXPECT_EQ(out, bytes("a(12)"));
}

TEST(MessageTest, PushCharacterGrowsAHeapText) {
    // A null text starts a new heap string, and pushing zero onto it leaves it empty.
    char* text = push_character(nullptr, 0);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "");
    // Each call may hand back a different pointer, so its result replaces text every time.
    text = push_character(text, 'a');
    // Pushing zero adds nothing, so no inner terminator cuts the text short.
    text = push_character(text, 0);
    text = push_character(text, 0xC3);
    text = push_character(text, 'b');
    // The literal is split because \xC3b would otherwise be read as one hex escape.
    EXPECT_STREQ(text,
                 "a\xC3"
                 "b");
    // The caller owns the text and releases it with std::free.
    std::free(text);

    text = push_character(nullptr, 'z');
    EXPECT_STREQ(text, "z");
    std::free(text);
}

}  // namespace
