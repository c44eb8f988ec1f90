#pragma once
// Memory this process has freed but the heap still holds resident, for tests of when it is given
// back to the system.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

namespace glaro::testing {

// The bytes of the whole pages within [address, address + bytes) that are resident now.
inline std::size_t ResidentBytesOf(const void* address, std::size_t bytes) {
    const std::uintptr_t page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(address);
    const std::uintptr_t first = (start + page - 1) / page * page;
    const std::uintptr_t end = (start + bytes) / page * page;
    if (end <= first)
        return 0;
    std::vector<unsigned char> pages((end - first) / page);
    if (mincore(reinterpret_cast<void*>(first), end - first, pages.data()) != 0)
        return 0;
    std::size_t resident = 0;
    for (const unsigned char state : pages)
        resident += (state & 1) != 0 ? page : 0;
    return resident;
}

// Blocks below the allocator's mapping threshold, touched and each freed between two still held:
// the heap keeps their pages resident, as it keeps what an engine's work freed, until trimmed.
// Their pages are looked at where they lie, so that what else the process frees meanwhile does not
// count.
class FreedHeapBlocks {
public:
    // Under a sanitizer the heap is the sanitizer's own, which the C library's trim does not reach:
    // what these blocks show holds only for the C library's allocator.
    static constexpr bool kTrimmedByTheCLibrary =
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
        false;
#else
        true;
#endif

    static constexpr std::size_t kBlock = 64 * 1024;
    static constexpr std::size_t kBlocks = 1024;
    static constexpr std::size_t kBytes = kBlock * kBlocks;

    FreedHeapBlocks() {
        std::vector<char*> blocks;
        for (std::size_t i = 0; i < kBlocks; ++i) {
            blocks.push_back(static_cast<char*>(std::malloc(kBlock)));
            pins_.push_back(static_cast<char*>(std::malloc(kPin)));
            if (blocks.back() != nullptr)
                std::memset(blocks.back(), 1, kBlock);
        }
        for (char* block : blocks) {
            if (block != nullptr)
                addresses_.push_back(reinterpret_cast<std::uintptr_t>(block));
            std::free(block);
        }
    }
    ~FreedHeapBlocks() {
        for (char* pin : pins_)
            std::free(pin);
    }
    FreedHeapBlocks(const FreedHeapBlocks&) = delete;
    FreedHeapBlocks& operator=(const FreedHeapBlocks&) = delete;

    // The bytes of the freed blocks' whole pages that are resident now.
    std::size_t ResidentBytes() const {
        std::size_t resident = 0;
        for (const std::uintptr_t address : addresses_)
            resident += ResidentBytesOf(reinterpret_cast<const void*>(address), kBlock);
        return resident;
    }

private:
    static constexpr std::size_t kPin = 2 * 1024;
    std::vector<char*> pins_;
    std::vector<std::uintptr_t> addresses_;
};

} // namespace glaro::testing
