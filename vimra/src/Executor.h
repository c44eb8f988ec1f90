#pragma once
// A worker thread that runs posted jobs one at a time, in posting order. Between jobs it looks at
// its stop event (for up to 1 ms); idle, it sleeps on its wake event. A job that throws is dropped
// with a diagnostic line and the thread goes on.

#include <sync/Event.h>
#include <tbb/concurrent_queue.h>

#include <atomic>
#include <functional>
#include <thread>

namespace oxel::vimra {

class Executor {
public:
    using Job = std::function<void()>;

    Executor();
    // Ends the thread (after the job that is running) and drops the jobs still queued.
    ~Executor();
    Executor(const Executor&) = delete;
    Executor& operator=(const Executor&) = delete;

    // Safe from any thread.
    void Post(Job job);
    // Without the stop event set, the jobs queued before it run first.
    void PostStop();
    // Asks the thread to leave at its next look between jobs.
    void RequestStop();
    // RequestStop, then waits for the thread to end. Idempotent.
    void Join();
    // Runs job as the thread runs each: one that throws is dropped with a diagnostic line.
    static void RunGuarded(const Job& job);

private:
    void Run();

    std::atomic<bool> stopFlag_{false};
    sync::Event wake_{sync::Event::Mode::AutoReset};
    sync::Event stop_{sync::Event::Mode::ManualReset};
    tbb::concurrent_queue<Job> queue_;
    std::thread thread_; // last: starts once the rest is built
};

} // namespace oxel::vimra
