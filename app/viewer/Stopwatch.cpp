/*
 * Keeps the clock reading taken at Start and subtracts it on every query, so reading the time
 * neither stops nor resets the watch.
 */
#include <viewer/Stopwatch.h>

#include <stdexcept>
#include <utility>

namespace oxel::ui::viewer {

Stopwatch::Stopwatch() : Stopwatch([] { return std::chrono::steady_clock::now().time_since_epoch(); }) {}

Stopwatch::Stopwatch(Clock clock) : m_clock(std::move(clock)) {}

void Stopwatch::Start() {
    // Starting again just moves the origin.
    m_start = m_clock();
    m_started = true;
}

std::chrono::nanoseconds Stopwatch::Elapsed() const {
    if (!m_started)
        throw std::runtime_error("Timer has not been started");
    return m_clock() - m_start;
}

std::int64_t Stopwatch::ElapsedMilliseconds() const {
    // Integer division: 1,999,999 ns gives 1 ms.
    return std::int64_t(Elapsed().count() / 1000000);
}

double Stopwatch::ElapsedSeconds() const {
    return double(Elapsed().count()) / 1e9;
}

} // namespace oxel::ui::viewer
