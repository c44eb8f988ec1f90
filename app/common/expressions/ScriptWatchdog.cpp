#include <common/expressions/ScriptWatchdog.h>

#include <QJSEngine>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include <fcntl.h>
#include <unistd.h>

namespace oxel::ui::common {

std::size_t ScriptWatchdog::ResidentBytes() {
    // "size resident shared ...", in pages.
    const int fd = ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    char text[128];
    ssize_t n = 0;
    do
        n = ::read(fd, text, sizeof text - 1);
    while (n < 0 && errno == EINTR);
    ::close(fd);
    if (n <= 0)
        return 0;
    text[n] = '\0';
    char* rest = nullptr;
    std::strtoull(text, &rest, 10);
    const unsigned long long pages = std::strtoull(rest, nullptr, 10);
    return static_cast<std::size_t>(pages) * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

ScriptWatchdog::ScriptWatchdog(std::chrono::milliseconds limit, std::size_t memoryLimit)
    : m_limit(limit), m_memoryLimit(memoryLimit) {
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
    std::uint64_t measured = 0; // the scope whose starting memory is known
    std::size_t start = 0;
    while (!m_stop) {
        if (m_engine == nullptr) {
            // Nothing runs: sleep until a scope begins.
            m_idle = true;
            m_wake.wait(lock);
            m_idle = false;
            continue;
        }
        const std::uint64_t serial = m_serial;
        const auto deadline = m_deadline;
        // Read without the lock, which every scope takes as it begins and ends.
        lock.unlock();
        const std::size_t resident = ResidentBytes();
        lock.lock();
        if (m_engine != nullptr && m_serial == serial && m_fired == Stop::None && resident != 0) {
            if (measured != serial) {
                measured = serial;
                start = resident;
            } else if (resident > start + m_memoryLimit) {
                // Under the lock: the scope cannot end, and the next cannot begin, before the flag
                // is set and noted.
                m_engine->setInterrupted(true);
                m_fired = Stop::Memory;
            }
        }
        // A scope's end does not wake this thread (scopes are many and short): it looks again at
        // the next check and goes on with whatever scope runs then.
        m_wake.wait_until(lock, std::min(deadline, std::chrono::steady_clock::now() + MemoryCheckInterval));
        if (!m_stop && m_engine != nullptr && m_serial == serial && m_fired == Stop::None &&
            std::chrono::steady_clock::now() >= deadline) {
            m_engine->setInterrupted(true);
            m_fired = Stop::Time;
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
        m_watchdog.m_fired = Stop::None;
        wake = m_watchdog.m_idle;
    }
    if (wake)
        m_watchdog.m_wake.notify_one();
}

ScriptWatchdog::Scope::~Scope() {
    Stop fired = Stop::None;
    {
        std::lock_guard lock(m_watchdog.m_mutex);
        m_watchdog.m_engine = nullptr;
        fired = m_watchdog.m_fired;
    }
    if (fired != Stop::None)
        m_engine.setInterrupted(false);
}

ScriptWatchdog::Stop ScriptWatchdog::Scope::Fired() const {
    std::lock_guard lock(m_watchdog.m_mutex);
    return m_watchdog.m_fired;
}

} // namespace oxel::ui::common
