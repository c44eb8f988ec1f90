#include <model/ActiveObject.h>

#include <guardipc/GuardClient.h>

#include <exception>

namespace oxel::ui::common {

ActiveObject::ActiveObject(guardipc::GuardClient* guard)
    : m_guard(guard), m_thread([this] { ThreadProc(); }) {}

ActiveObject::~ActiveObject() {
    if (!m_thread.joinable())
        return;
    // A held worker would never reach the stop task.
    Resume();
    Post([this] { m_stop = true; });
    m_thread.join();
    m_tasks.clear();
}

void ActiveObject::Post(Task task) {
    m_tasks.push(std::move(task));
    m_wake.Set();
}

void ActiveObject::Clear() {
    if (m_paused) {
        m_clearPending = true;
        return;
    }
    m_clearRequest.Set();
    m_wake.Set();
    m_clearDone.Wait();
}

void ActiveObject::Pause() {
    if (m_paused)
        return;
    m_pauseRequest.Set();
    m_wake.Set();
    m_pauseDone.Wait();
    m_paused = true;
}

void ActiveObject::Resume() {
    if (!m_paused)
        return;
    // The worker is held and touches no task: drop them here, so that the worker, once it goes on,
    // cannot also drop a task posted after this call.
    if (m_clearPending) {
        DropQueued();
        m_clearPending = false;
    }
    m_resume.Set();
    m_wake.Set();
    m_paused = false;
}

void ActiveObject::DropQueued() {
    Task task;
    while (m_tasks.try_pop(task))
        task = nullptr;
}

void ActiveObject::RunTask(Task& task) {
    if (m_guard == nullptr) {
        task();
        return;
    }
    try {
        task();
    } catch (const std::exception& e) {
        m_guard->ReportCrashAndWait(e.what());
    } catch (...) {
        m_guard->ReportCrashAndWait("unknown exception");
    }
}

void ActiveObject::ThreadProc() {
    while (!m_stop) {
        if (m_clearRequest.TryWait()) {
            DropQueued();
            m_clearDone.Set();
        }
        if (m_pauseRequest.TryWait()) {
            m_pauseDone.Set();
            m_resume.Wait();
        }
        Task task;
        if (m_tasks.try_pop(task))
            RunTask(task);
        else
            m_wake.Wait();
    }
}

} // namespace oxel::ui::common
