#pragma once
// A worker thread with a first-in first-out queue of tasks, run one at a time in posting order:
// the thread behind previews, thumbnails, waveforms and export. The owner (the GUI thread) talks
// to it through the queue and auto-reset events only. A task that throws is a crash: with a guard
// connection it is reported to the crash guard and the process ends with code 1.

#include <settings/LorvexAppApi.h>

#include <sync/Event.h>

#include <tbb/concurrent_queue.h>

#include <functional>
#include <thread>

namespace guardipc {
class GuardClient;
}

namespace oxel::ui::common {

class ActiveObject {
public:
    using Task = std::function<void()>;

    // Starts the thread; a failure to start it throws std::system_error. guard may be null (then a
    // throwing task ends the process through std::terminate).
    LORVEX_APP_API explicit ActiveObject(guardipc::GuardClient* guard);
    // Runs the tasks posted before it (unless cleared), then ends the thread. A paused worker is
    // resumed first. Tasks still queued are dropped without running.
    LORVEX_APP_API ~ActiveObject();
    LORVEX_APP_API ActiveObject(const ActiveObject&) = delete;
    ActiveObject& operator=(const ActiveObject&) = delete;

    // Never blocks.
    LORVEX_APP_API void Post(Task task);
    // Drops the queued tasks; a running task finishes first. Returns once the worker has dropped
    // them, or at once when paused: Resume then drops every task posted before it.
    LORVEX_APP_API void Clear();
    // Returns once the worker holds; a running task finishes first. Twice in a row waits once.
    LORVEX_APP_API void Pause();
    LORVEX_APP_API void Resume();
    bool IsPaused() const { return m_paused; }

private:
    void ThreadProc();
    void DropQueued();
    void RunTask(Task& task);

    guardipc::GuardClient* const m_guard;
    bool m_stop = false; // written and read by the worker only (inside the stop task)
    sync::Event m_wake{sync::Event::Mode::AutoReset};
    sync::Event m_clearRequest{sync::Event::Mode::AutoReset};
    sync::Event m_clearDone{sync::Event::Mode::AutoReset};
    sync::Event m_pauseRequest{sync::Event::Mode::AutoReset};
    sync::Event m_pauseDone{sync::Event::Mode::AutoReset};
    sync::Event m_resume{sync::Event::Mode::AutoReset};
    tbb::concurrent_queue<Task> m_tasks;
    bool m_paused = false;       // the owner's record; owner's thread only
    bool m_clearPending = false; // a Clear while paused, carried out by Resume; owner's thread only
    std::thread m_thread;        // last: starts once everything it uses exists
};

} // namespace oxel::ui::common
