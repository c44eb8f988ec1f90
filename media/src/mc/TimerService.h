#pragma once
// One-shot timers run on one service thread, in place of the system timer queue. The codec-SDK
// video stream's idle release runs on it. Cancelling can wait for a callback that is already
// running, so that its owner may be destroyed safely afterwards.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

namespace kstw::media {

class TimerService {
public:
    using TimerId = std::uint64_t;

    // The process's service; its thread starts with the first timer and lives until the process ends.
    static TimerService& Instance();

    TimerService();
    // Drops the pending timers and stops the thread (after a running callback returns).
    ~TimerService();
    TimerService(const TimerService&) = delete;
    TimerService& operator=(const TimerService&) = delete;

    // Runs callback once on the service thread after delay. Never returns 0.
    TimerId Schedule(std::chrono::milliseconds delay, std::function<void()> callback);
    // Removes the timer when it is still pending and returns whether it was. With wait set, a
    // callback of this timer that is running now is waited for (except from inside the callback).
    bool Cancel(TimerId id, bool wait);

private:
    struct Entry {
        std::chrono::steady_clock::time_point due;
        std::function<void()> callback;
    };

    void Run();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable finished_;
    std::map<TimerId, Entry> timers_;
    TimerId next_ = 1;
    TimerId running_ = 0;
    // When the service thread wakes next on its own (the due time it sleeps until); the latest
    // time while it waits for a first timer.
    std::chrono::steady_clock::time_point wakes_ = std::chrono::steady_clock::time_point::max();
    bool stop_ = false;
    std::thread thread_;
};

} // namespace kstw::media
