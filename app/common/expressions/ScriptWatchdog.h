#pragma once
// Stops a script that runs too long or takes too much memory: while a Scope is alive, a thread of
// the watchdog interrupts the scope's script engine once the time limit has passed, or once the
// process holds more than the memory limit beyond what it held when the watchdog first looked at
// the scope, so that an endless loop in a user's expression can neither hang the viewer or an
// export nor take the machine's memory. One scope at a time per watchdog.
//
// The script engine tells nothing of its heap, so the memory is the process's resident size. Other
// threads' growth counts too; it can stop a script only if that script runs for longer than a
// check interval (expressions take microseconds) while the rest of the program grows by the limit.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>

class QJSEngine;

namespace oxel::ui::common {

class ScriptWatchdog {
public:
    // Why a scope's script was interrupted.
    enum class Stop { None, Time, Memory };
    // How often the memory is looked at while a scope runs: a runaway script takes about a
    // gigabyte a second, so it passes the limit by a few tens of megabytes at most.
    static constexpr std::chrono::milliseconds MemoryCheckInterval{20};

    ScriptWatchdog(std::chrono::milliseconds limit, std::size_t memoryLimit);
    ~ScriptWatchdog();
    ScriptWatchdog(const ScriptWatchdog&) = delete;
    ScriptWatchdog& operator=(const ScriptWatchdog&) = delete;

    // Guards one run of the engine. When it ends the engine runs scripts again.
    class Scope {
    public:
        Scope(ScriptWatchdog& watchdog, QJSEngine& engine);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

        // Whether, and why, the engine was interrupted during this scope.
        Stop Fired() const;

    private:
        ScriptWatchdog& m_watchdog;
        QJSEngine& m_engine;
    };

    // The process's resident memory in bytes; 0 when it cannot be read.
    static std::size_t ResidentBytes();

private:
    void Run();

    const std::chrono::milliseconds m_limit;
    const std::size_t m_memoryLimit;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    QJSEngine* m_engine = nullptr; // the engine of the running scope
    std::chrono::steady_clock::time_point m_deadline;
    std::uint64_t m_serial = 0; // counts scopes, so that a late check never hits a newer one
    Stop m_fired = Stop::None;
    bool m_idle = false;
    bool m_stop = false;
    std::thread m_thread;
};

} // namespace oxel::ui::common
