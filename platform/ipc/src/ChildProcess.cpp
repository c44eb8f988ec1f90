#include <ipc/ChildProcess.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace ipc {

namespace {

bool PollPidFd(int pidFd, int timeoutMs) {
    if (pidFd < 0)
        return false;
    timespec start{};
    clock_gettime(CLOCK_MONOTONIC, &start);
    for (;;) {
        int remaining = timeoutMs;
        if (timeoutMs > 0) {
            timespec now{};
            clock_gettime(CLOCK_MONOTONIC, &now);
            const long long spent =
                (now.tv_sec - start.tv_sec) * 1000LL + (now.tv_nsec - start.tv_nsec) / 1000000;
            remaining = spent >= timeoutMs ? 0 : static_cast<int>(timeoutMs - spent);
        }
        pollfd p{pidFd, POLLIN, 0};
        const int n = poll(&p, 1, remaining);
        if (n < 0 && errno == EINTR)
            continue;
        return n > 0;
    }
}

} // namespace

std::vector<int> InheritableDescriptors(const std::vector<int>& keep) {
    std::vector<int> result;
    DIR* dir = opendir("/proc/self/fd");
    if (!dir)
        return result;
    const int dirFd = dirfd(dir);
    while (dirent* entry = readdir(dir)) {
        char* end = nullptr;
        const long fd = std::strtol(entry->d_name, &end, 10);
        if (end == entry->d_name || *end != '\0' || fd < 3 || fd == dirFd)
            continue;
        if (std::find(keep.begin(), keep.end(), static_cast<int>(fd)) != keep.end())
            continue;
        const int flags = fcntl(static_cast<int>(fd), F_GETFD);
        if (flags >= 0 && !(flags & FD_CLOEXEC))
            result.push_back(static_cast<int>(fd));
    }
    closedir(dir);
    return result;
}

std::string ExecutableFolder() {
    char buffer[4096];
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer);
    if (n <= 0 || static_cast<std::size_t>(n) >= sizeof buffer)
        return {};
    const std::string path(buffer, static_cast<std::size_t>(n));
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash == 0 ? 1 : slash);
}

int OpenPidFd(pid_t pid) {
    if (pid <= 0)
        return -1;
    return static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
}

bool ProcessEnded(int pidFd) {
    return PollPidFd(pidFd, 0);
}

std::unique_ptr<ChildProcess> ChildProcess::Spawn(const std::string& program,
                                                  const std::vector<std::string>& arguments,
                                                  const std::vector<int>& inherited, int* error) {
    auto fail = [error](int code) -> std::unique_ptr<ChildProcess> {
        if (error)
            *error = code;
        return nullptr;
    };
    const std::string folder = ExecutableFolder();
    if (folder.empty())
        return fail(ENOENT);
    if (program.empty() || program.find('/') != std::string::npos || program == "." || program == "..")
        return fail(EINVAL);
    for (int fd : inherited)
        if (fd < 3)
            return fail(EBADF);
    const std::string path = (folder == "/" ? folder : folder + "/") + program;

    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    // A dup2 of a descriptor onto itself clears its close-on-exec flag in the child alone.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    for (int fd : inherited)
        posix_spawn_file_actions_adddup2(&actions, fd, fd);
    for (int fd : InheritableDescriptors(inherited))
        posix_spawn_file_actions_addclose(&actions, fd);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigset_t all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, path.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (spawned != 0)
        return fail(spawned);
    return std::unique_ptr<ChildProcess>(new ChildProcess(pid, OpenPidFd(pid)));
}

ChildProcess::~ChildProcess() {
    if (!ended_)
        Kill();
    if (pidFd_ >= 0)
        close(pidFd_);
}

bool ChildProcess::Reap(bool wait) {
    if (ended_)
        return true;
    int status = 0;
    pid_t reaped;
    do {
        reaped = waitpid(pid_, &status, wait ? 0 : WNOHANG);
    } while (reaped < 0 && errno == EINTR);
    if (reaped == 0)
        return false;
    ended_ = true;
    // Reaped elsewhere (ECHILD): ended, with nothing known of how.
    if (reaped == pid_ && WIFEXITED(status)) {
        exited_ = true;
        exitCode_ = WEXITSTATUS(status);
    }
    return true;
}

bool ChildProcess::Running() {
    return !Reap(false);
}

bool ChildProcess::WaitForEnd(int timeoutMs) {
    if (Reap(false))
        return true;
    if (pidFd_ >= 0) {
        if (!PollPidFd(pidFd_, timeoutMs))
            return Reap(false);
        return Reap(true);
    }
    // Without a pidfd (an old kernel), look every 10 ms.
    for (int waited = 0; waited < timeoutMs; waited += 10) {
        usleep(10000);
        if (Reap(false))
            return true;
    }
    return Reap(false);
}

void ChildProcess::Kill() {
    if (ended_)
        return;
    kill(pid_, SIGKILL);
    Reap(true);
}

} // namespace ipc
