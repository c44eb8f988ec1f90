#pragma once
// Where particles live. A simulation makes and drops particles by the thousand, and every step
// sweeps through all of them: their records come from pools of whole cache lines of their own, in
// the order they are made, so that a population lies densely with no heap bookkeeping between
// particles and no two particles share a line that the threads of a step write.

#include <pyrel/Particle.h>

#include <tbb/spin_mutex.h>

#include <cstddef>
#include <memory>
#include <vector>

namespace oxel::pyrel::detail {

// Blocks of one size carved in order from large slabs; a freed block is reused first. Slabs are kept
// for the life of the program and serve every later particle. Each thread keeps a few freed blocks of
// its own and trades them with the pool a batch at a time: the births and retirements of a step run
// on every thread at once, and one lock taken for each particle made them queue for it. A pool is
// never destroyed (the threads' blocks go back to it when they end).
class BlockPool {
public:
    BlockPool(std::size_t size, std::size_t alignment, std::size_t blocksPerSlab);
    BlockPool(const BlockPool&) = delete;
    BlockPool& operator=(const BlockPool&) = delete;

    std::size_t BlockSize() const { return size_; }
    void* Allocate();
    void Deallocate(void* block) noexcept;
    // The blocks carved from slabs so far, free or not.
    std::size_t Carved();

    // The blocks a thread trades with the pool at a time; it keeps at most twice as many.
    static constexpr std::size_t kBatch = 32;

private:
    // Free blocks lie in batches, chains ending in null; the first block of a batch also holds the
    // batch's size and the next batch, so that a batch changes hands without a walk through blocks
    // nobody has touched for a while.
    struct FreeBlock {
        FreeBlock* next;
        FreeBlock* nextBatch;
        std::size_t count;
    };
    struct ThreadBlocks {
        FreeBlock* head = nullptr;
        std::size_t count = 0;
    };
    struct ThreadCaches;
    struct CacheCloser;

    static ThreadCaches& Caches() noexcept;
    // The calling thread's own blocks of this pool; null where the thread has no cache for it (also
    // once the thread's caches were handed back as it ends).
    ThreadBlocks* Own() noexcept;
    // Puts a batch into own (a single block when most is 1), carved from a slab when none are free.
    void Refill(ThreadBlocks& own, std::size_t most);
    // Returns the chain from first, of count blocks, to the pool as one batch.
    void Give(FreeBlock* first, std::size_t count) noexcept;

    // Held for a batch's trade.
    tbb::spin_mutex mutex_;
    // Which of a thread's caches serves this pool (pools beyond the caches take the lock each time).
    const std::size_t slot_;
    const std::size_t size_;
    const std::size_t alignment_;
    const std::size_t blocksPerSlab_;
    FreeBlock* free_ = nullptr; // the newest batch
    char* next_ = nullptr;      // the part of the newest slab not handed out yet
    char* end_ = nullptr;
    std::vector<char*> slabs_;
};

// The pools of particle records (with their shared_ptr bookkeeping) and of particle details.
BlockPool& ParticleRecordPool();
BlockPool& ParticleDetailsPool();

// Hands out single objects of a size that fits the record pool from it, anything else from the heap.
template <typename T> class ParticleRecordAllocator {
public:
    using value_type = T;

    ParticleRecordAllocator() = default;
    template <typename U> ParticleRecordAllocator(const ParticleRecordAllocator<U>&) noexcept {}

    T* allocate(std::size_t n) {
        if (Pooled(n))
            return static_cast<T*>(ParticleRecordPool().Allocate());
        return std::allocator<T>().allocate(n);
    }
    void deallocate(T* p, std::size_t n) noexcept {
        if (Pooled(n))
            ParticleRecordPool().Deallocate(p);
        else
            std::allocator<T>().deallocate(p, n);
    }

    template <typename U> bool operator==(const ParticleRecordAllocator<U>&) const noexcept { return true; }

private:
    static bool Pooled(std::size_t n) {
        return n == 1 && sizeof(T) <= ParticleRecordPool().BlockSize() && alignof(T) <= kCacheLine;
    }
    static constexpr std::size_t kCacheLine = 64;
};

// A particle with every field at its default, in the record pool: how the simulation makes them.
inline std::shared_ptr<Particle> NewParticle() {
    return std::allocate_shared<Particle>(ParticleRecordAllocator<Particle>());
}

} // namespace oxel::pyrel::detail
