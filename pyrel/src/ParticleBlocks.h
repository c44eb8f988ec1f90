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
// for the life of the program and serve every later particle.
class BlockPool {
public:
    BlockPool(std::size_t size, std::size_t alignment, std::size_t blocksPerSlab);
    BlockPool(const BlockPool&) = delete;
    BlockPool& operator=(const BlockPool&) = delete;

    std::size_t BlockSize() const { return size_; }
    void* Allocate();
    void Deallocate(void* block) noexcept;

private:
    struct FreeBlock {
        FreeBlock* next;
    };

    // Held for a pointer's push or pop: the births and retirements of a step run on every thread at
    // once, and a sleeping lock put them to sleep and woke them for each particle.
    tbb::spin_mutex mutex_;
    const std::size_t size_;
    const std::size_t alignment_;
    const std::size_t blocksPerSlab_;
    FreeBlock* free_ = nullptr;
    char* next_ = nullptr; // the part of the newest slab not handed out yet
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
