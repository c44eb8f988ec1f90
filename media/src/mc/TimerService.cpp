#include "mc/TimerService.h"

#include <algorithm>

namespace kstw::media {

TimerService& TimerService::Instance() {
    // Never destroyed: streams released during the process's exit may still cancel their timers.
    static TimerService* service = new TimerService();
    return *service;
}

TimerService::TimerService() = default;

TimerService::~TimerService() {
    {
        std::lock_guard<std::mutex> hold(mutex_);
        stop_ = true;
        timers_.clear();
    }
    wake_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

TimerService::TimerId TimerService::Schedule(std::chrono::milliseconds delay,
                                             std::function<void()> callback) {
    std::lock_guard<std::mutex> hold(mutex_);
    if (!thread_.joinable())
        thread_ = std::thread([this] { Run(); });
    const TimerId id = next_++;
    const auto due = std::chrono::steady_clock::now() + delay;
    timers_.emplace(id, Entry{due, std::move(callback)});
    // The service thread sleeps until the earliest due time it knew of, also when that timer has
    // been cancelled since (it then finds the rest on waking): only an earlier one must wake it. A
    // stream that cancels and schedules its timer at every frame wakes nobody.
    if (due < wakes_)
        wake_.notify_all();
    return id;
}

bool TimerService::Cancel(TimerId id, bool wait) {
    if (id == 0)
        return false;
    std::unique_lock<std::mutex> hold(mutex_);
    const bool removed = timers_.erase(id) > 0;
    if (wait && running_ == id && std::this_thread::get_id() != thread_.get_id())
        finished_.wait(hold, [&] { return running_ != id; });
    return removed;
}

void TimerService::Run() {
    std::unique_lock<std::mutex> hold(mutex_);
    while (!stop_) {
        if (timers_.empty()) {
            wakes_ = std::chrono::steady_clock::time_point::max();
            wake_.wait(hold);
            continue;
        }
        const auto earliest =
            std::min_element(timers_.begin(), timers_.end(),
                             [](const auto& a, const auto& b) { return a.second.due < b.second.due; });
        // A copy: the entry may be cancelled while the thread waits.
        const auto due = earliest->second.due;
        if (std::chrono::steady_clock::now() < due) {
            wakes_ = due;
            wake_.wait_until(hold, due);
            continue;
        }
        wakes_ = std::chrono::steady_clock::time_point::min();
        const TimerId id = earliest->first;
        std::function<void()> callback = std::move(earliest->second.callback);
        timers_.erase(earliest);
        running_ = id;
        hold.unlock();
        callback();
        hold.lock();
        running_ = 0;
        finished_.notify_all();
    }
}

} // namespace kstw::media
