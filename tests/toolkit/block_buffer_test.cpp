#include "toolkit/block_buffer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <string>
#include <vector>

// Array allocations (the buffer's blocks) fail once this many more have been made; negative: never.
static int array_allocations_left = -1;

void* operator new[](std::size_t size) {
    if (array_allocations_left == 0)
        throw std::bad_alloc();
    if (array_allocations_left > 0)
        --array_allocations_left;
    if (void* memory = std::malloc(size == 0 ? 1 : size))
        return memory;
    throw std::bad_alloc();
}
void operator delete[](void* memory) noexcept {
    std::free(memory);
}
void operator delete[](void* memory, std::size_t) noexcept {
    std::free(memory);
}

namespace {

std::string pattern(size_t count) {
    std::string bytes(count, '\0');
    for (size_t i = 0; i < count; ++i)
        bytes[i] = static_cast<char>(i * 7 % 253 + 1);
    return bytes;
}

// Pieces appended one after another read back as one text from any offset, across the first
// block, the blocks of full size and the last one, and take at most one block beyond their size.
TEST(BlockBufferTest, PiecesReadBackWholeFromAnyOffset) {
    constexpr size_t block = wsi::BlockBuffer::block_size;
    struct Case {
        const char* name;
        std::vector<size_t> pieces;
    };
    const Case cases[] = {
        {"one small piece", {10}},
        {"one piece of a first block's step", {1024}},
        {"one byte past the step", {1025}},
        {"one piece beyond a block", {block + 4464}},
        {"bytes one at a time", std::vector<size_t>(2100, 1)},
        {"pieces across block edges", {1, block - 1, block, 3, 2 * block + 5}},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        size_t total = 0;
        for (size_t piece : row.pieces)
            total += piece;
        const std::string text = pattern(total);
        wsi::BlockBuffer buffer;
        size_t at = 0;
        for (size_t piece : row.pieces) {
            buffer.append(reinterpret_cast<const unsigned char*>(text.data()) + at, piece);
            at += piece;
        }
        ASSERT_EQ(buffer.size(), total);
        EXPECT_EQ(buffer.back(), static_cast<unsigned char>(text.back()));
        EXPECT_GE(buffer.capacity(), total);
        EXPECT_LT(buffer.capacity(), total + block);

        for (size_t offset : {size_t{0}, size_t{1}, size_t{1023}, block - 1, block, total - 1}) {
            if (offset >= total)
                continue;
            for (size_t count : {size_t{1}, size_t{1024}, total}) {
                std::string out(count, '\0');
                size_t copied =
                    buffer.copy(offset, reinterpret_cast<unsigned char*>(out.data()), count);
                size_t expected = std::min(count, total - offset);
                ASSERT_EQ(copied, expected) << "offset " << offset << " count " << count;
                EXPECT_EQ(out.substr(0, copied), text.substr(offset, expected))
                    << "offset " << offset << " count " << count;
            }
        }
        unsigned char spare = 0;
        EXPECT_EQ(buffer.copy(total, &spare, 1), 0u);
    }
}

// An append that runs out of memory for one of its blocks leaves the buffer as it was, and the
// buffer goes on working.
TEST(BlockBufferTest, AppendThatRunsOutOfMemoryLeavesTheBufferAsItWas) {
    constexpr size_t block = wsi::BlockBuffer::block_size;
    const std::string before = pattern(100);
    const std::string more = pattern(3 * block);
    wsi::BlockBuffer buffer;
    buffer.append(reinterpret_cast<const unsigned char*>(before.data()), before.size());
    const size_t capacity = buffer.capacity();

    array_allocations_left = 1;  // the second block of the three that the bytes need fails
    EXPECT_THROW(buffer.append(reinterpret_cast<const unsigned char*>(more.data()), more.size()),
                 std::bad_alloc);
    array_allocations_left = -1;
    EXPECT_EQ(buffer.size(), before.size());
    EXPECT_EQ(buffer.capacity(), capacity);
    EXPECT_EQ(buffer.back(), static_cast<unsigned char>(before.back()));
    std::string out(before.size() + 1, '\0');
    EXPECT_EQ(buffer.copy(0, reinterpret_cast<unsigned char*>(out.data()), out.size()),
              before.size());
    EXPECT_EQ(out.substr(0, before.size()), before);

    buffer.append(reinterpret_cast<const unsigned char*>(more.data()), more.size());
    std::string whole(before.size() + more.size(), '\0');
    EXPECT_EQ(buffer.copy(0, reinterpret_cast<unsigned char*>(whole.data()), whole.size()),
              whole.size());
    EXPECT_TRUE(whole == before + more);
}

}  // namespace
