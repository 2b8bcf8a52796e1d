#pragma once
// Bytes kept in blocks of one size (after a first, smaller one), never moved once stored. A
// buffer that grows by doubling leaves holes of every size when it is freed, and a server whose
// peers stream requests that are dropped would hold far more memory than its requests do; blocks
// of one size fill exactly the room that others left.

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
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

    // Appends all `count` bytes; on std::bad_alloc the buffer holds what it held before, in
    // blocks that may have grown in number.
    void append(const unsigned char* bytes, std::size_t count) {
        while (count > 0) {
            if (blocks_.empty() || last_used_ == blocks_.back().size)
                add_block(blocks_.empty() ? first_block(count) : block_size);
            Block& last = blocks_.back();
            std::size_t taken = std::min(count, last.size - last_used_);
            std::memcpy(last.bytes.get() + last_used_, bytes, taken);
            last_used_ += taken;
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

    void add_block(std::size_t size) {
        blocks_.push_back({std::make_unique_for_overwrite<unsigned char[]>(size), size});
        capacity_ += size;
        last_used_ = 0;
    }

    std::vector<Block> blocks_;
    std::size_t last_used_ = 0;  // bytes used in the last block
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

}  // namespace wsi
