#pragma once
// A POSIX named semaphore used as an auto-reset event between two processes: a signal sets it (a
// second signal before a wait changes nothing), a wait consumes it. Created owner-only with a
// fresh name; the creator unlinks the name once the other side has opened it.

#include <semaphore.h>

#include <memory>
#include <string>

namespace ipc {

class NamedSemaphore {
public:
    // Creates the semaphore "/" + name, not signalled, readable and writable by this user only.
    // Null when the name exists already or the system refuses.
    static std::unique_ptr<NamedSemaphore> Create(const std::string& name);
    // Opens the semaphore "/" + name that another process created. Null when there is none.
    static std::unique_ptr<NamedSemaphore> Open(const std::string& name);
    // Removes the name; processes that have it open keep using it.
    static void Unlink(const std::string& name);

    ~NamedSemaphore();
    NamedSemaphore(const NamedSemaphore&) = delete;
    NamedSemaphore& operator=(const NamedSemaphore&) = delete;

    // Sets the event. False when the system refuses.
    bool Signal();

    enum class WaitResult { Signalled, TimedOut, Failed };
    // Waits up to timeoutMs (on the monotonic clock) for the event and consumes it. Interrupted
    // waits resume with the time left.
    WaitResult Wait(int timeoutMs);

private:
    explicit NamedSemaphore(sem_t* semaphore) : semaphore_(semaphore) {}

    sem_t* semaphore_;
};

} // namespace ipc
