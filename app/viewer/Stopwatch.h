#pragma once
// A stopwatch on a monotonic clock, for the scrub throttle and the paint and render timings. The
// clock is injectable so that tests can move time by hand.

#include <settings/LorvexAppApi.h>

#include <chrono>
#include <cstdint>
#include <functional>

namespace oxel::ui::viewer {

class LORVEX_APP_API Stopwatch {
public:
    // The time since any fixed origin; only differences are used.
    using Clock = std::function<std::chrono::nanoseconds()>;

    // On std::chrono::steady_clock.
    Stopwatch();
    explicit Stopwatch(Clock clock);

    void Start();
    bool IsStarted() const { return m_started; }
    // Whole milliseconds since Start (truncated); before any Start throws std::runtime_error.
    std::int64_t ElapsedMilliseconds() const;
    double ElapsedSeconds() const;

private:
    std::chrono::nanoseconds Elapsed() const;

    Clock m_clock;
    bool m_started = false;
    std::chrono::nanoseconds m_start{0};
};

} // namespace oxel::ui::viewer
