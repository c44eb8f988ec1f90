#include "ParticleBlocks.h"

#include <algorithm>
#include <atomic>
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

// Pools each get one of a thread's caches, in the order they are made.
std::atomic<std::size_t> nextSlot{0};
constexpr std::size_t kSlots = 4;

} // namespace

// A thread's blocks of each pool. Plain data: the thread's other objects may still free particles
// after its caches were handed back, and then take the lock instead.
struct BlockPool::ThreadCaches {
    ThreadBlocks blocks[kSlots];
    BlockPool* pools[kSlots];
    bool closed;
};

// Hands a thread's blocks back to their pools when it ends.
struct BlockPool::CacheCloser {
    ~CacheCloser();
};

BlockPool::ThreadCaches& BlockPool::Caches() noexcept {
    static thread_local constinit ThreadCaches caches{};
    return caches;
}

BlockPool::BlockPool(std::size_t size, std::size_t alignment, std::size_t blocksPerSlab)
    : slot_(nextSlot.fetch_add(1)), size_(RoundUp(std::max(size, sizeof(FreeBlock)), alignment)),
      alignment_(alignment), blocksPerSlab_(blocksPerSlab) {}

BlockPool::ThreadBlocks* BlockPool::Own() noexcept {
    if (slot_ >= kSlots)
        return nullptr;
    ThreadCaches& caches = Caches();
    if (caches.closed)
        return nullptr;
    if (!caches.pools[slot_]) {
        // Its first use registers the hand-back for this thread.
        static thread_local CacheCloser closer;
        (void)closer;
        caches.pools[slot_] = this;
    }
    return &caches.blocks[slot_];
}

void BlockPool::Refill(ThreadBlocks& own, std::size_t most) {
    const std::lock_guard lock(mutex_);
    if (FreeBlock* batch = free_) {
        free_ = batch->nextBatch;
        own.head = batch;
        own.count = batch->count;
        if (most == 1 && own.count > 1) {
            // A thread without a cache takes one block alone.
            FreeBlock* rest = batch->next;
            rest->nextBatch = free_;
            rest->count = batch->count - 1;
            free_ = rest;
            batch->next = nullptr;
            own.count = 1;
        }
        return;
    }
    if (next_ == end_) {
        slabs_.reserve(slabs_.size() + 1);
        char* slab = static_cast<char*>(::operator new(size_* blocksPerSlab_, std::align_val_t(alignment_)));
        slabs_.push_back(slab);
        next_ = slab;
        end_ = slab + size_ * blocksPerSlab_;
    }
    // Carved in address order, first handed out first: a population made at once lies in order.
    const std::size_t taken = std::min(most, static_cast<std::size_t>(end_ - next_) / size_);
    FreeBlock* head = nullptr;
    for (std::size_t i = taken; i-- > 0;)
        head = new (next_ + i * size_) FreeBlock{head, nullptr, 0};
    next_ += taken * size_;
    own.head = head;
    own.count = taken;
}

std::size_t BlockPool::Carved() {
    const std::lock_guard lock(mutex_);
    return slabs_.size() * blocksPerSlab_ - static_cast<std::size_t>(end_ - next_) / size_;
}

void BlockPool::Give(FreeBlock* first, std::size_t count) noexcept {
    const std::lock_guard lock(mutex_);
    first->nextBatch = free_;
    first->count = count;
    free_ = first;
}

void* BlockPool::Allocate() {
    ThreadBlocks* own = Own();
    ThreadBlocks single;
    ThreadBlocks& from = own ? *own : single;
    if (!from.head)
        Refill(from, own ? kBatch : 1);
    FreeBlock* block = from.head;
    from.head = block->next;
    --from.count;
    return block;
}

void BlockPool::Deallocate(void* block) noexcept {
    FreeBlock* freed = static_cast<FreeBlock*>(block);
    ThreadBlocks* own = Own();
    if (!own) {
        Give(new (freed) FreeBlock{nullptr, nullptr, 0}, 1);
        return;
    }
    own->head = new (freed) FreeBlock{own->head, nullptr, 0};
    if (++own->count < 2 * kBatch)
        return;
    // The thread keeps the batch it freed last and gives back the older one.
    FreeBlock* kept = own->head;
    for (std::size_t i = 1; i < kBatch; ++i)
        kept = kept->next;
    FreeBlock* first = kept->next;
    kept->next = nullptr;
    Give(first, own->count - kBatch);
    own->count = kBatch;
}

BlockPool::CacheCloser::~CacheCloser() {
    ThreadCaches& caches = Caches();
    caches.closed = true;
    for (std::size_t i = 0; i < kSlots; ++i) {
        ThreadBlocks& own = caches.blocks[i];
        if (own.head)
            caches.pools[i]->Give(own.head, own.count);
        own = ThreadBlocks{};
    }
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
