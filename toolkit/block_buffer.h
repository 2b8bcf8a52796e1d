#pragma once
// Bytes kept in blocks of one size (after a first, smaller one), never moved once stored. A
// buffer that grows by doubling leaves holes of every size when it is freed, and a server whose
// peers stream requests that are dropped would hold far more memory than its requests do; blocks
// of one size fill exactly the room that others left.

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace wsi {

class BlockBuffer {
  public:
    static constexpr std::size_t block_size = 64 * 1024;
    static constexpr std::size_t first_block_step = 1024;

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    // The bytes of memory the blocks take.
    std::size_t capacity() const { return capacity_; }
    unsigned char back() const { return blocks_.back().bytes[last_used_ - 1]; }

    // Appends all `count` bytes, or none: on std::bad_alloc the buffer is as it was.
    void append(const unsigned char* bytes, std::size_t count) {
        // The blocks the bytes need come first, so that a failure leaves nothing behind.
        const std::size_t had_blocks = blocks_.size();
        std::size_t room = had_blocks == 0 ? 0 : blocks_.back().size - last_used_;
        std::size_t added = 0;
        try {
            while (room < count) {
                std::size_t size = blocks_.empty() ? first_block(count) : block_size;
                blocks_.push_back({std::make_unique_for_overwrite<unsigned char[]>(size), size});
                room += size;
                added += size;
            }
        } catch (const std::bad_alloc&) {
            blocks_.erase(blocks_.begin() + static_cast<std::ptrdiff_t>(had_blocks), blocks_.end());
            throw;
        }
        capacity_ += added;
        const bool last_has_room = had_blocks > 0 && last_used_ < blocks_[had_blocks - 1].size;
        std::size_t index = last_has_room ? had_blocks - 1 : had_blocks;
        std::size_t used = last_has_room ? last_used_ : 0;
        for (; count > 0; ++index, used = 0) {
            Block& block = blocks_[index];
            std::size_t taken = std::min(count, block.size - used);
            std::memcpy(block.bytes.get() + used, bytes, taken);
            last_used_ = used + taken;
            size_ += taken;
            bytes += taken;
            count -= taken;
        }
    }

    // Copies up to `count` bytes from `offset` into `out`; returns how many.
    std::size_t copy(std::size_t offset, unsigned char* out, std::size_t count) const {
        std::size_t copied = 0;
        while (copied < count && offset < size_) {
            std::size_t first = blocks_.front().size;
            std::size_t index = offset < first ? 0 : 1 + (offset - first) / block_size;
            std::size_t start = index == 0 ? 0 : first + (index - 1) * block_size;
            const Block& block = blocks_[index];
            std::size_t used = std::min(block.size, size_ - start);
            std::size_t taken = std::min(count - copied, used - (offset - start));
            std::memcpy(out + copied, block.bytes.get() + (offset - start), taken);
            copied += taken;
            offset += taken;
        }
        return copied;
    }

  private:
    struct Block {
        std::unique_ptr<unsigned char[]> bytes;
        std::size_t size;
    };

    // A request that comes in one piece, as most do, takes about its own size.
    static std::size_t first_block(std::size_t count) {
        std::size_t rounded = (count + first_block_step - 1) / first_block_step * first_block_step;
        return std::min(rounded, block_size);
    }

    std::vector<Block> blocks_;
    std::size_t last_used_ = 0;  // bytes used in the last block
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

}  // namespace wsi
