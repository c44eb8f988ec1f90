#pragma once
// Stops a script that runs too long: while a Scope is alive, a thread of the watchdog interrupts
// the scope's script engine once the time limit has passed, so that an endless loop in a user's
// expression cannot hang the viewer or an export. One scope at a time per watchdog.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

class QJSEngine;

namespace oxel::ui::common {

class ScriptWatchdog {
public:
    explicit ScriptWatchdog(std::chrono::milliseconds limit);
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

        // Whether the engine was interrupted during this scope.
        bool Fired() const;

    private:
        ScriptWatchdog& m_watchdog;
        QJSEngine& m_engine;
    };

private:
    void Run();

    const std::chrono::milliseconds m_limit;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    QJSEngine* m_engine = nullptr; // the engine of the running scope
    std::chrono::steady_clock::time_point m_deadline;
    std::uint64_t m_serial = 0; // counts scopes, so that a late check never hits a newer one
    bool m_fired = false;
    bool m_idle = false;
    bool m_stop = false;
    std::thread m_thread;
};

} // namespace oxel::ui::common
