#pragma once
// The one way the simulation runs a step over a population on TBB workers (and the calling thread):
// the body gets ranges of indices into a list whose size does not change during the loop, each index
// once, and the caller waits for all of them. The bodies write only what belongs to their indices, so
// the result does not depend on how the range is split or on the number of threads.
//
// libtbb itself is not built with ThreadSanitizer, so the sanitizer cannot see that the caller's
// writes before the loop precede the tasks, nor that the tasks precede the caller's return. Under
// ThreadSanitizer the loop states those two edges and nothing more: the tasks gain no order among
// themselves, so a race between two of them is still reported.

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <cstddef>

#if defined(__SANITIZE_THREAD__)
#define PYREL_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define PYREL_THREAD_SANITIZER 1
#endif
#endif

#if defined(PYREL_THREAD_SANITIZER)
#include <sanitizer/tsan_interface.h>
#endif

namespace oxel::pyrel::detail {

// Indices per task: enough work to pay for a task, few enough to balance the threads.
inline constexpr std::size_t kIndicesPerTask = 256;

// body(begin, end) for consecutive ranges covering [0, count), of about grain indices each.
template <typename Body>
void ForEachIndexInParallel(std::size_t count, const Body& body, std::size_t grain = kIndicesPerTask) {
    const tbb::blocked_range<std::size_t> range(0, count, grain);
#if defined(PYREL_THREAD_SANITIZER)
    // Only the addresses serve, as the sanitizer's synchronisation objects.
    char handOver = 0, done = 0;
    __tsan_release(&handOver);
    tbb::parallel_for(range, [&](const tbb::blocked_range<std::size_t>& part) {
        __tsan_acquire(&handOver);
        body(part.begin(), part.end());
        __tsan_release(&done);
    });
    __tsan_acquire(&done);
#else
    tbb::parallel_for(range,
                      [&](const tbb::blocked_range<std::size_t>& part) { body(part.begin(), part.end()); });
#endif
}

} // namespace oxel::pyrel::detail
