#pragma once
// Starting guard_crashee (which starts the guard) from a test, reading what it prints, and waiting
// for processes with a time limit. The test process is a child subreaper, so that a guard whose
// crashee has gone becomes its child and its end can be observed.

#include <sys/types.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace guardtest {

// Why a full dump (every readable page) of a process of this build cannot be taken, or nullptr
// when it can. AddressSanitizer and ThreadSanitizer map terabytes of shadow memory that all reads as
// zeros: a full dump of such a process would be that long and fill the disk long before it ends.
inline const char* FullDumpRefusal() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return "a process under AddressSanitizer or ThreadSanitizer maps terabytes of readable shadow "
           "memory, which a full dump would copy whole";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
    return "a process under AddressSanitizer or ThreadSanitizer maps terabytes of readable shadow "
           "memory, which a full dump would copy whole";
#else
    return nullptr;
#endif
#else
    return nullptr;
#endif
}

// Makes this process the reaper of its orphaned descendants. Call once, before starting any.
void BecomeSubreaper();

// The folder of the test programs (beside the test executable).
std::string ProgramFolder();

// A fresh private folder, removed with its contents at the end.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    const std::string& Path() const { return m_path; }
    std::string File(const std::string& name) const { return m_path + "/" + name; }
    std::vector<std::string> Entries() const;

private:
    std::string m_path;
};

// Sets (or, with nullptr, removes) an environment variable for the life of the object.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const char* value);
    ~ScopedEnvironment();
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    std::string m_name;
    std::optional<std::string> m_old;
};

// The exit code of a finished process, or minus the signal that ended it.
using ExitStatus = int;

// Waits up to `timeoutMs` for a child (or adopted orphan) to end and reaps it.
std::optional<ExitStatus> WaitForExit(pid_t pid, int timeoutMs);

class Crashee {
public:
    // Starts guard_crashee with [guardProgram, action, extra...] and `environment` added to ours.
    Crashee(const std::string& guardProgram, const std::string& action,
            const std::map<std::string, std::string>& environment = {},
            const std::vector<std::string>& extra = {});
    ~Crashee();

    pid_t Pid() const { return m_pid; }
    // The rest of the first printed line that starts with `prefix` and a blank.
    std::optional<std::string> Line(const std::string& prefix, int timeoutMs = 10000);
    std::optional<ExitStatus> Wait(int timeoutMs) {
        std::optional<ExitStatus> status = WaitForExit(m_pid, timeoutMs);
        if (status)
            m_pid = -1;
        return status;
    }

private:
    pid_t m_pid = -1;
    int m_output = -1;
    std::string m_buffer;
    std::vector<std::string> m_lines;
};

// Values printed by the crashee.
struct CrashInfo {
    pid_t guard = 0;
    std::vector<pid_t> tids;
    std::uint64_t heap1 = 0, heap2 = 0;
    pid_t crashThread = 0;
    std::uint64_t functionStart = 0, functionEnd = 0;
};
std::optional<CrashInfo> ReadCrashInfo(Crashee& crashee, bool withCrash = true);

} // namespace guardtest
