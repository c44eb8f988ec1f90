#pragma once
// The one way the scene geometry runs a step over triangle lists on TBB workers (and the calling
// thread): each call of the body gets one list and the caller waits for all of them.
//
// libtbb itself is not built with ThreadSanitizer, so the sanitizer cannot see that the caller's
// writes before the loop precede the tasks, nor that the tasks precede the caller's return. Under
// ThreadSanitizer the loop states those two edges and nothing more: the tasks gain no order among
// themselves, so a race between two of them is still reported.

#include <geometry/TriangleList.h>

#include <tbb/parallel_for_each.h>

#if defined(__SANITIZE_THREAD__)
#define GLARO_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define GLARO_THREAD_SANITIZER 1
#endif
#endif

#if defined(GLARO_THREAD_SANITIZER)
#include <sanitizer/tsan_interface.h>
#endif

namespace oxel::glaro::lib {

template <typename Body> void ForEachListInParallel(const TriangleListVector& lists, const Body& body) {
    // Plain pointers as the range: TBB's own reads of it then stay inside its headers, where the
    // sanitizer's suppressions for libtbb look.
    const TriangleListPtr* first = lists.data();
    const TriangleListPtr* last = first + lists.size();
#if defined(GLARO_THREAD_SANITIZER)
    // Only the addresses serve, as the sanitizer's synchronisation objects.
    char handOver = 0, done = 0;
    __tsan_release(&handOver);
    tbb::parallel_for_each(first, last, [&](const TriangleListPtr& list) {
        __tsan_acquire(&handOver);
        body(list);
        __tsan_release(&done);
    });
    __tsan_acquire(&done);
#else
    tbb::parallel_for_each(first, last, [&](const TriangleListPtr& list) { body(list); });
#endif
}

} // namespace oxel::glaro::lib
