// What the early start-up sets for the whole process: the memory allocator's thresholds, whose
// effect is what a closed project leaves resident.

#include <common/document/EarlyInit.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <fstream>
#include <thread>
#include <vector>

#include <unistd.h>

namespace {

std::size_t ResidentBytes() {
    std::ifstream statm("/proc/self/statm");
    std::size_t size = 0, resident = 0;
    statm >> size >> resident;
    return resident * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

// A buffer of its own, every page of it written, as a decoded frame or a texture's storage is.
void* Filled(std::size_t bytes) {
    auto* buffer = static_cast<volatile char*>(std::malloc(bytes));
    for (std::size_t at = 0; at < bytes; at += 4096)
        buffer[at] = 1;
    return const_cast<char*>(buffer);
}

} // namespace

// A project's threads (render lanes, decoders, workers) take big buffers and free them when the
// project closes, and end. What they freed goes back to the system however big a buffer the
// program gave back before (a 4K frame), rather than staying resident in the finished thread's
// heap as glibc's raised thresholds would keep it.
TEST(EarlyInit, WhatAFinishedThreadFreedGoesBackToTheSystem) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer's allocator keeps what is freed in quarantine, and its own thresholds";
#endif
    oxel::ui::common::EarlyInit();
    std::free(Filled(std::size_t{30} << 20));
    const std::size_t before = ResidentBytes();
    std::thread([] {
        std::vector<void*> frames;
        for (int i = 0; i < 12; ++i)
            frames.push_back(Filled(std::size_t{4} << 20));
        for (void* frame : frames)
            std::free(frame);
    }).join();
    const std::size_t after = ResidentBytes();
    EXPECT_LT(after, before + (std::size_t{8} << 20))
        << "MB before " << (before >> 20) << ", after " << (after >> 20) << " (48 MB were freed)";
}
