#pragma once
// The main program's side of the guard protocol: creates the shared block and the five events,
// starts the guard beside its own executable and waits for it to be ready, reports a crash to it
// from an async-signal-safe path and waits until the guard has released it (or has gone), and
// tells it about a normal end.

#include <guardipc/GuardSharedBlock.h>

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>

namespace guardipc {

class GuardClient {
public:
    // Start failures; each ends the main program with its message and exit code 1.
    enum StartError : int {
        kErrorCreateMapping = 1001,
        kErrorMapBlock = 1002,
        kErrorFillBlock = 1003,
        kErrorCommandLine = 1004,
        kErrorStartGuard = 1005,
    };
    static constexpr int kReadyTimeoutMs = 5000;

    // Starts `guardProgram` (a file name, looked up only in the folder of this executable) with
    // the arguments [guardProgram, mapping name, displayName] and waits up to readyTimeoutMs
    // (5000 ms unless a test asks for less) for it to be ready. Returns 0 and the client, or one of
    // the StartError codes.
    static int Start(const std::string& guardProgram, const std::string& productId,
                     std::int64_t versionDigits, const std::string& displayName,
                     std::unique_ptr<GuardClient>* client, int readyTimeoutMs = kReadyTimeoutMs);

    // "Error 1001. Could not start guard process." and so on.
    static std::string StartErrorText(int code);

    ~GuardClient();
    GuardClient(const GuardClient&) = delete;
    GuardClient& operator=(const GuardClient&) = delete;

    GuardSharedBlock* Block() const { return m_block; }
    pid_t GuardPid() const { return m_guardPid; }

    // Fatal signals (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT) on an alternate stack of the calling
    // thread, and the terminate handler, all report to the guard and end the process with code 1.
    void InstallCrashHandlers();

    // The terminate path and the worker threads' catch path: records `description` and a context
    // of the caller, wakes the guard, waits for it, and ends the process with code 1.
    [[noreturn]] void ReportCrashAndWait(const char* description);

    // Normal end: the guard ends without a report.
    void NotifyExit();

private:
    GuardClient() = default;

    GuardSharedBlock* m_block = nullptr;
    pid_t m_guardPid = -1;
    int m_guardPidFd = -1;
    bool m_exitNotified = false;
    int m_events[5] = {-1, -1, -1, -1, -1};
};

} // namespace guardipc
