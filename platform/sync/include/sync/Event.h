#pragma once
// A signal that threads wait on: set by one thread, seen by the waiters. A manual-reset event stays
// set until Reset and releases every waiter; an auto-reset event releases one waiter (or one
// TryWait) and clears itself in doing so. Safe from any thread.

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace oxel::sync {

class Event {
public:
    enum class Mode { ManualReset, AutoReset };

    explicit Event(Mode mode, bool initiallySet = false);
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    void Set();
    void Reset();
    // Blocks until the event is set; an auto-reset event is cleared on the way out.
    void Wait();
    // As Wait, for at most timeout; true when the event was seen set.
    bool WaitFor(std::chrono::milliseconds timeout);
    // Looks without waiting; true when set. Consumes the signal of an auto-reset event.
    bool TryWait();

private:
    bool TakeLocked();

    const Mode mode_;
    bool set_;
    std::mutex mutex_;
    std::condition_variable changed_;
};

} // namespace oxel::sync
