#include <sync/Event.h>

namespace oxel::sync {

Event::Event(Mode mode, bool initiallySet) : mode_(mode), set_(initiallySet) {}

void Event::Set() {
    {
        std::lock_guard lock(mutex_);
        set_ = true;
    }
    // Every waiter must look again: a manual-reset event releases all of them, and with an
    // auto-reset event the first to wake takes the signal and the others sleep on.
    changed_.notify_all();
}

void Event::Reset() {
    std::lock_guard lock(mutex_);
    set_ = false;
}

bool Event::TakeLocked() {
    if (!set_)
        return false;
    if (mode_ == Mode::AutoReset)
        set_ = false;
    return true;
}

void Event::Wait() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return set_; });
    TakeLocked();
}

bool Event::WaitFor(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    if (!changed_.wait_for(lock, timeout, [this] { return set_; }))
        return false;
    return TakeLocked();
}

bool Event::TryWait() {
    std::lock_guard lock(mutex_);
    return TakeLocked();
}

} // namespace oxel::sync
