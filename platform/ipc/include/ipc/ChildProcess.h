#pragma once
// A helper program started from the folder of the running program (never through the search
// path), with only the descriptors it is meant to have, and watched through a pidfd so that its
// end is seen at once and it is always reaped.

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

namespace ipc {

// The folder of the running program's executable; empty when it cannot be read.
std::string ExecutableFolder();

// Descriptors of this process that a started program would inherit (3 and above, without
// close-on-exec), other than those in keep.
std::vector<int> InheritableDescriptors(const std::vector<int>& keep);

// A close-on-exec pidfd for pid, or -1.
int OpenPidFd(pid_t pid);
// True once the process behind the pidfd has ended.
bool ProcessEnded(int pidFd);

class ChildProcess {
public:
    // Starts program, a bare file name looked up in ExecutableFolder() alone, with the argument
    // vector arguments (its first element is the program's own argv[0]). The descriptors in
    // inherited (each 3 or above) are open in the child under the same numbers; every other
    // descriptor that would cross is closed there, and the child starts with no blocked signal and
    // every signal at its default. Null when it cannot be started; *error receives the errno.
    static std::unique_ptr<ChildProcess> Spawn(const std::string& program,
                                               const std::vector<std::string>& arguments,
                                               const std::vector<int>& inherited, int* error = nullptr);

    // Kills the child if it is still running, and reaps it.
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t Pid() const { return pid_; }

    // False once the child has ended; it is reaped then.
    bool Running();
    // Waits up to timeoutMs for the child's end; true when it has ended (and is reaped).
    bool WaitForEnd(int timeoutMs);
    // Kills the child (SIGKILL) and reaps it.
    void Kill();

    // After the end: true with the exit code when the child exited, false when a signal ended it.
    bool Exited() const { return exited_; }
    int ExitCode() const { return exitCode_; }

private:
    ChildProcess(pid_t pid, int pidFd) : pid_(pid), pidFd_(pidFd) {}
    bool Reap(bool wait);

    pid_t pid_;
    int pidFd_;
    bool ended_ = false;
    bool exited_ = false;
    int exitCode_ = -1;
};

} // namespace ipc
