#include "ProcessHarness.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>

extern char** environ;

namespace guardtest {
namespace {

ExitStatus Decode(int status) {
    return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

} // namespace

void BecomeSubreaper() {
    prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0);
}

std::string ProgramFolder() {
    return std::filesystem::read_symlink("/proc/self/exe").parent_path().string();
}

ScratchFolder::ScratchFolder() {
    std::string pattern = std::filesystem::temp_directory_path().string() + "/guardtest-XXXXXX";
    if (mkdtemp(pattern.data()))
        m_path = pattern;
}

ScratchFolder::~ScratchFolder() {
    std::error_code ignored;
    if (!m_path.empty())
        std::filesystem::remove_all(m_path, ignored);
}

std::vector<std::string> ScratchFolder::Entries() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(m_path))
        names.push_back(entry.path().filename());
    return names;
}

ScopedEnvironment::ScopedEnvironment(const char* name, const char* value) : m_name(name) {
    if (const char* old = std::getenv(name))
        m_old = old;
    if (value)
        setenv(name, value, 1);
    else
        unsetenv(name);
}

ScopedEnvironment::~ScopedEnvironment() {
    if (m_old)
        setenv(m_name.c_str(), m_old->c_str(), 1);
    else
        unsetenv(m_name.c_str());
}

std::optional<ExitStatus> WaitForExit(pid_t pid, int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        int status = 0;
        const pid_t r = waitpid(pid, &status, WNOHANG | __WALL);
        if (r == pid)
            return Decode(status);
        if (r < 0 && errno != EINTR) {
            // Not (yet) our child: a guard whose crashee still lives. Wait until it is adopted.
            if (errno != ECHILD)
                return std::nullopt;
        }
        if (std::chrono::steady_clock::now() >= deadline)
            return std::nullopt;
        usleep(5000);
    }
}

Crashee::Crashee(const std::string& guardProgram, const std::string& action,
                 const std::map<std::string, std::string>& environment,
                 const std::vector<std::string>& extra) {
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0)
        return;
    m_output = pipeFds[0];

    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        const std::string key = entry.substr(0, entry.find('='));
        if (!environment.count(key))
            env.push_back(entry);
    }
    for (const auto& [key, value] : environment)
        if (!value.empty())
            env.push_back(key + "=" + value);
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    const std::string program = ProgramFolder() + "/guard_crashee";
    std::vector<std::string> args = {program, guardProgram, action};
    args.insert(args.end(), extra.begin(), extra.end());
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    if (posix_spawn(&m_pid, program.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0)
        m_pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[1]);
}

Crashee::~Crashee() {
    if (m_pid > 0) {
        kill(m_pid, SIGKILL);
        WaitForExit(m_pid, 5000);
    }
    if (m_output >= 0)
        close(m_output);
}

std::optional<std::string> Crashee::Line(const std::string& prefix, int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        for (const std::string& line : m_lines)
            if (line.rfind(prefix + " ", 0) == 0)
                return line.substr(prefix.size() + 1);
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || m_output < 0)
            return std::nullopt;
        pollfd p{m_output, POLLIN, 0};
        if (poll(&p, 1, int(left.count())) <= 0)
            continue;
        char buffer[4096];
        const ssize_t n = read(m_output, buffer, sizeof buffer);
        if (n <= 0) {
            close(m_output);
            m_output = -1;
            continue;
        }
        m_buffer.append(buffer, std::size_t(n));
        std::size_t newline;
        while ((newline = m_buffer.find('\n')) != std::string::npos) {
            m_lines.push_back(m_buffer.substr(0, newline));
            m_buffer.erase(0, newline + 1);
        }
    }
}

std::optional<CrashInfo> ReadCrashInfo(Crashee& crashee, bool withCrash) {
    CrashInfo info;
    const auto guard = crashee.Line("guard");
    const auto tids = crashee.Line("tids");
    const auto heap = crashee.Line("heap");
    if (!guard || !tids || !heap)
        return std::nullopt;
    info.guard = pid_t(std::stol(*guard));
    std::istringstream tidList(*tids);
    for (long tid; tidList >> tid;)
        info.tids.push_back(pid_t(tid));
    std::istringstream heaps(*heap);
    heaps >> std::hex >> info.heap1 >> info.heap2;
    if (withCrash) {
        const auto crash = crashee.Line("crash");
        if (!crash)
            return std::nullopt;
        std::istringstream fields(*crash);
        long thread = 0;
        char dash = 0;
        fields >> thread >> std::hex >> info.functionStart >> dash >> info.functionEnd;
        info.crashThread = pid_t(thread);
    }
    return info;
}

} // namespace guardtest
