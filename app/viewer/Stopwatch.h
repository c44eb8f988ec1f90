#pragma once
// A stopwatch on a monotonic clock, for the scrub throttle and the paint and render timings. The
// clock is injectable so that tests can move time by hand.

#include <settings/LorvexAppApi.h>

#include <chrono>
#include <cstdint>
#include <functional>

namespace oxel::ui::viewer {

class Stopwatch {
public:
    // The time since any fixed origin; only differences are used.
    using Clock = std::function<std::chrono::nanoseconds()>;

    // On std::chrono::steady_clock.
    LORVEX_APP_API Stopwatch();
    LORVEX_APP_API explicit Stopwatch(Clock clock);

    LORVEX_APP_API void Start();
    bool IsStarted() const { return m_started; }
    // Whole milliseconds since Start (truncated); before any Start throws std::runtime_error.
    LORVEX_APP_API std::int64_t ElapsedMilliseconds() const;
    LORVEX_APP_API double ElapsedSeconds() const;

private:
    std::chrono::nanoseconds Elapsed() const;

    Clock m_clock;
    bool m_started = false;
    std::chrono::nanoseconds m_start{0};
};

} // namespace oxel::ui::viewer
