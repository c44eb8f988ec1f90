#include <common/document/ScriptWatchdog.h>

#include <QJSEngine>

namespace oxel::ui::common {

ScriptWatchdog::ScriptWatchdog(std::chrono::milliseconds limit) : m_limit(limit) {
    m_thread = std::thread([this] { Run(); });
}

ScriptWatchdog::~ScriptWatchdog() {
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_one();
    m_thread.join();
}

void ScriptWatchdog::Run() {
    std::unique_lock lock(m_mutex);
    while (!m_stop) {
        if (m_engine == nullptr) {
            // Nothing runs: sleep until a scope begins.
            m_idle = true;
            m_wake.wait(lock);
            m_idle = false;
            continue;
        }
        // A scope's end does not wake this thread (scopes are many and short): it looks again at
        // the deadline and goes on with whatever scope runs then.
        const std::uint64_t serial = m_serial;
        const auto deadline = m_deadline;
        m_wake.wait_until(lock, deadline);
        if (!m_stop && m_engine != nullptr && m_serial == serial && !m_fired &&
            std::chrono::steady_clock::now() >= deadline) {
            // Under the lock: the scope cannot end, and the next cannot begin, before the flag is
            // set and noted.
            m_engine->setInterrupted(true);
            m_fired = true;
        }
    }
}

ScriptWatchdog::Scope::Scope(ScriptWatchdog& watchdog, QJSEngine& engine)
    : m_watchdog(watchdog), m_engine(engine) {
    bool wake = false;
    {
        std::lock_guard lock(m_watchdog.m_mutex);
        m_watchdog.m_engine = &engine;
        m_watchdog.m_deadline = std::chrono::steady_clock::now() + m_watchdog.m_limit;
        ++m_watchdog.m_serial;
        m_watchdog.m_fired = false;
        wake = m_watchdog.m_idle;
    }
    if (wake)
        m_watchdog.m_wake.notify_one();
}

ScriptWatchdog::Scope::~Scope() {
    bool fired = false;
    {
        std::lock_guard lock(m_watchdog.m_mutex);
        m_watchdog.m_engine = nullptr;
        fired = m_watchdog.m_fired;
    }
    if (fired)
        m_engine.setInterrupted(false);
}

bool ScriptWatchdog::Scope::Fired() const {
    std::lock_guard lock(m_watchdog.m_mutex);
    return m_watchdog.m_fired;
}

} // namespace oxel::ui::common
