#include "ParticleBlocks.h"

#include <algorithm>
#include <mutex>
#include <new>

namespace oxel::pyrel::detail {

namespace {

constexpr std::size_t kCacheLine = 64;

std::size_t RoundUp(std::size_t value, std::size_t multiple) {
    return (value + multiple - 1) / multiple * multiple;
}

// A particle record with the reference counts that std::allocate_shared puts in front of it.
constexpr std::size_t kRecordBytes = 2 * sizeof(void*) + sizeof(Particle);

} // namespace

BlockPool::BlockPool(std::size_t size, std::size_t alignment, std::size_t blocksPerSlab)
    : size_(RoundUp(std::max(size, sizeof(FreeBlock)), alignment)), alignment_(alignment),
      blocksPerSlab_(blocksPerSlab) {}

void* BlockPool::Allocate() {
    const std::lock_guard lock(mutex_);
    if (free_) {
        FreeBlock* block = free_;
        free_ = block->next;
        return block;
    }
    if (next_ == end_) {
        slabs_.reserve(slabs_.size() + 1);
        char* slab = static_cast<char*>(::operator new(size_* blocksPerSlab_, std::align_val_t(alignment_)));
        slabs_.push_back(slab);
        next_ = slab;
        end_ = slab + size_ * blocksPerSlab_;
    }
    void* block = next_;
    next_ += size_;
    return block;
}

void BlockPool::Deallocate(void* block) noexcept {
    const std::lock_guard lock(mutex_);
    free_ = new (block) FreeBlock{free_};
}

// Neither pool is ever destroyed: particles held by objects that outlive the program's statics still
// give their blocks back to them.
BlockPool& ParticleRecordPool() {
    static auto* pool = new BlockPool(RoundUp(kRecordBytes, kCacheLine), kCacheLine, 4096);
    return *pool;
}

BlockPool& ParticleDetailsPool() {
    static auto* pool = new BlockPool(sizeof(ParticleDetails), alignof(ParticleDetails), 4096);
    return *pool;
}

} // namespace oxel::pyrel::detail
