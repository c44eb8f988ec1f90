#pragma once
// The one guard at the Qt entry points of the panels (event handlers, slots, observer callbacks):
// the models and the document throw on broken look-ups, and an exception must never unwind
// through Qt. The guard catches it, writes one line to standard output naming the gesture, and
// the gesture is abandoned.

#include <cstdio>
#include <exception>
#include <utility>

namespace oxel::ui::common {

// Runs fn; answers true when it returned, false when it threw (after logging the reason).
template <typename Fn> bool GuardedCall(const char* context, Fn&& fn) noexcept {
    try {
        std::forward<Fn>(fn)();
        return true;
    } catch (const std::exception& e) {
        std::printf("%s abandoned: %s\n", context, e.what());
    } catch (...) {
        std::printf("%s abandoned: unknown error\n", context);
    }
    std::fflush(stdout);
    return false;
}

} // namespace oxel::ui::common
