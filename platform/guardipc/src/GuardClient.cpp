#include <guardipc/GuardClient.h>
#include <guardipc/GuardEvents.h>

#include <ipc/ChildProcess.h>
#include <kcore/KtID.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <ucontext.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iterator>
#include <vector>

extern char** environ;

namespace guardipc {
namespace {

constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr int kSignalCount = int(sizeof kFatalSignals / sizeof kFatalSignals[0]);

// What the crash path needs, copied out of the client so that the signal handlers reach it
// through one atomic pointer and never through an object that may be going away.
struct CrashChannel {
    GuardSharedBlock* block = nullptr;
    int crashFd = -1;
    int wakeFd = -1;
    int dumpDoneFd = -1;
    int guardPidFd = -1;
};

CrashChannel g_channelStorage;
std::atomic<const CrashChannel*> g_channel{nullptr};
std::atomic<bool> g_reporting{false};
CrashRecord g_record;
ucontext_t g_reportContext;

struct sigaction g_previousActions[kSignalCount];
std::terminate_handler g_previousTerminate = nullptr;
bool g_handlersInstalled = false;

pid_t CurrentThreadId() noexcept {
    return pid_t(syscall(SYS_gettid));
}

void CopyText(char* out, std::size_t size, const char* text) noexcept {
    std::size_t i = 0;
    if (text)
        for (; i + 1 < size && text[i] != '\0'; ++i)
            out[i] = text[i];
    out[i] = '\0';
}

// "signal N" without the C library's formatting, which is not async-signal-safe.
void FormatSignal(int signal, char* out, std::size_t size) noexcept {
    char digits[16];
    int n = 0;
    unsigned value = unsigned(signal < 0 ? -signal : signal);
    do {
        digits[n++] = char('0' + value % 10);
        value /= 10;
    } while (value != 0 && n < 15);
    const char prefix[] = "signal ";
    std::size_t i = 0;
    for (; prefix[i] != '\0' && i + 1 < size; ++i)
        out[i] = prefix[i];
    while (n > 0 && i + 1 < size)
        out[i++] = digits[--n];
    out[i] = '\0';
}

// Blocks until the guard has released the process or has ended, then ends the process. Every
// crash ends with code 1, on whichever thread it happened.
[[noreturn]] void WaitForGuardAndExit(const CrashChannel& channel, bool waitForDumpDone) noexcept {
    pollfd fds[2] = {{waitForDumpDone ? channel.dumpDoneFd : -1, POLLIN, 0}, {channel.guardPidFd, POLLIN, 0}};
    for (;;) {
        const int n = poll(fds, 2, -1);
        if (n > 0)
            break;
        if (n < 0 && errno != EINTR)
            break;
    }
    _exit(1);
}

// Async-signal-safe: plain stores, a fence, write, poll and _exit.
[[noreturn]] void ReportAndWait(const CrashChannel& channel, CrashKind kind, int signal, int code,
                                const void* faultAddress, const void* context,
                                const char* description) noexcept {
    // One report per process; a second crashing thread waits for the same end.
    if (g_reporting.exchange(true))
        WaitForGuardAndExit(channel, false);

    g_record.magic = kCrashRecordMagic;
    g_record.version = kCrashRecordVersion;
    g_record.kind = std::uint32_t(kind);
    g_record.signal = signal;
    g_record.code = code;
    g_record.faultAddress = std::uint64_t(reinterpret_cast<std::uintptr_t>(faultAddress));
    g_record.context = std::uint64_t(reinterpret_cast<std::uintptr_t>(context));
    CopyText(g_record.description, sizeof g_record.description, description);

    const std::uint64_t address = std::uint64_t(reinterpret_cast<std::uintptr_t>(&g_record));
    GuardSharedBlock* block = channel.block;
    block->exceptionPointersHigh = std::uint32_t(address >> 32);
    block->exceptionPointers = std::uint32_t(address);
    block->crashThreadId = CurrentThreadId();
    std::atomic_thread_fence(std::memory_order_release);

    SetEvent(channel.crashFd);
    SetEvent(channel.wakeFd);
    WaitForGuardAndExit(channel, true);
}

void OnFatalSignal(int signal, siginfo_t* info, void* context) {
    const CrashChannel* channel = g_channel.load(std::memory_order_acquire);
    if (!channel) {
        // No guard to report to: let the signal take its default course.
        ::signal(signal, SIG_DFL);
        raise(signal);
        return;
    }
    char description[32];
    FormatSignal(signal, description, sizeof description);
    ReportAndWait(*channel, CrashKind::Signal, signal, info ? info->si_code : 0,
                  info ? info->si_addr : nullptr, context, description);
}

[[noreturn]] void ReportWithContext(const CrashChannel& channel, const char* description) noexcept {
    getcontext(&g_reportContext);
    ReportAndWait(channel, CrashKind::Reported, SIGABRT, 0, nullptr, &g_reportContext, description);
}

void OnTerminate() {
    char description[kDescriptionSize];
    CopyText(description, sizeof description, "std::terminate called");
    if (std::exception_ptr current = std::current_exception()) {
        try {
            std::rethrow_exception(current);
        } catch (const std::exception& e) {
            CopyText(description, sizeof description, e.what());
        } catch (...) {
            CopyText(description, sizeof description, "unknown exception");
        }
    }
    const CrashChannel* channel = g_channel.load(std::memory_order_acquire);
    if (!channel)
        std::abort();
    ReportWithContext(*channel, description);
}

// Removes the shared-memory name on every way out of Start; the mapping itself stays.
struct ShmName {
    std::string name;
    ~ShmName() {
        if (!name.empty())
            shm_unlink(name.c_str());
    }
};

} // namespace

std::string GuardClient::StartErrorText(int code) {
    return "Error " + std::to_string(code) + ". Could not start guard process.";
}

int GuardClient::Start(const std::string& guardProgram, const std::string& productId,
                       std::int64_t versionDigits, const std::string& displayName,
                       std::unique_ptr<GuardClient>* client, int readyTimeoutMs) {
    if (client)
        client->reset();
    std::unique_ptr<GuardClient> self(new GuardClient);

    for (int& fd : self->m_events) {
        fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (fd < 0)
            return kErrorCreateMapping;
    }

    ShmName shm{"/" + kcore::KtID::Generate().ToStdString()};
    const int shmFd = shm_open(shm.name.c_str(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0600);
    if (shmFd < 0) {
        shm.name.clear();
        return kErrorCreateMapping;
    }
    void* view = MAP_FAILED;
    if (ftruncate(shmFd, off_t(kBlockSize)) == 0)
        view = mmap(nullptr, kBlockSize, PROT_READ | PROT_WRITE, MAP_SHARED, shmFd, 0);
    close(shmFd);
    if (view == MAP_FAILED)
        return kErrorMapBlock;
    self->m_block = static_cast<GuardSharedBlock*>(view);

    GuardSharedBlock image;
    std::memset(&image, 0, sizeof image);
    if (productId.size() >= kProductIdSize)
        return kErrorFillBlock;
    for (std::size_t i = 0; i < productId.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(productId[i]);
        if (c < 0x20 || c > 0x7E)
            return kErrorFillBlock;
        image.productId[i] = char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
    image.versionDigits = versionDigits;
    image.mainProcess = getpid();
    image.readyEvent = self->m_events[0];
    image.wakeEvent = self->m_events[1];
    image.exitEvent = self->m_events[2];
    image.crashEvent = self->m_events[3];
    image.dumpDoneEvent = self->m_events[4];
    std::memcpy(self->m_block, &image, sizeof image);

    // The guard is started only from this program's own folder, never through the search path.
    const std::string folder = ipc::ExecutableFolder();
    if (folder.empty() || guardProgram.empty() || guardProgram.find('/') != std::string::npos ||
        guardProgram.find('\0') != std::string::npos || displayName.find('\0') != std::string::npos)
        return kErrorCommandLine;
    const std::string path = folder + "/" + guardProgram;
    const std::string mappingName = shm.name.substr(1);
    std::vector<char*> argv = {const_cast<char*>(guardProgram.c_str()),
                               const_cast<char*>(mappingName.c_str()), const_cast<char*>(displayName.c_str()),
                               nullptr};

    // Only the five events cross into the guard: a dup2 onto itself clears their close-on-exec
    // flag in the child alone, and any other inheritable descriptor is closed there.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    for (int fd : self->m_events)
        posix_spawn_file_actions_adddup2(&actions, fd, fd);
    for (int fd :
         ipc::InheritableDescriptors(std::vector<int>(std::begin(self->m_events), std::end(self->m_events))))
        posix_spawn_file_actions_addclose(&actions, fd);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none, all;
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
        return kErrorStartGuard;
    self->m_guardPid = pid;
    self->m_guardPidFd = OpenPidFd(pid);

    if (WaitEvent(self->m_block->readyEvent, readyTimeoutMs, self->m_guardPidFd) != WaitResult::Signalled) {
        // A guard that is late or broken is of no use; it must not linger behind a failed start.
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        self->m_guardPid = -1;
        return kErrorStartGuard;
    }

    // The guard must be able to read this process when it crashes; under Yama's ptrace_scope 1
    // only a named tracer may, and a child may not trace its parent otherwise.
    prctl(PR_SET_PTRACER, pid, 0, 0, 0);
    prctl(PR_SET_DUMPABLE, 1, 0, 0, 0);

    if (client)
        *client = std::move(self);
    return 0;
}

GuardClient::~GuardClient() {
    if (m_guardPid > 0) {
        if (g_channel.load() == &g_channelStorage && g_channelStorage.block == m_block) {
            g_channel.store(nullptr);
            if (g_handlersInstalled) {
                for (int i = 0; i < kSignalCount; ++i)
                    sigaction(kFatalSignals[i], &g_previousActions[i], nullptr);
                std::set_terminate(g_previousTerminate);
                g_handlersInstalled = false;
            }
        }
        NotifyExit();
        // The guard ends within milliseconds of the exit event; reap it so that no zombie stays.
        if (m_guardPidFd >= 0) {
            pollfd p{m_guardPidFd, POLLIN, 0};
            while (poll(&p, 1, 1000) < 0 && errno == EINTR) {
            }
        }
        waitpid(m_guardPid, nullptr, WNOHANG);
    }
    if (m_guardPidFd >= 0)
        close(m_guardPidFd);
    if (m_block)
        munmap(m_block, kBlockSize);
    for (int fd : m_events)
        if (fd >= 0)
            close(fd);
}

void GuardClient::InstallCrashHandlers() {
    g_channelStorage.block = m_block;
    g_channelStorage.crashFd = m_block->crashEvent;
    g_channelStorage.wakeFd = m_block->wakeEvent;
    g_channelStorage.dumpDoneFd = m_block->dumpDoneEvent;
    g_channelStorage.guardPidFd = m_guardPidFd;
    g_channel.store(&g_channelStorage, std::memory_order_release);

    // The handler must run even when the crash is a stack overflow of this thread.
    const std::size_t stackSize = 256 * 1024;
    void* stack = mmap(nullptr, stackSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (stack != MAP_FAILED) {
        stack_t alt{};
        alt.ss_sp = stack;
        alt.ss_size = stackSize;
        sigaltstack(&alt, nullptr);
    }

    struct sigaction action {};
    action.sa_sigaction = OnFatalSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (int i = 0; i < kSignalCount; ++i)
        sigaction(kFatalSignals[i], &action, g_handlersInstalled ? nullptr : &g_previousActions[i]);
    std::terminate_handler previous = std::set_terminate(OnTerminate);
    if (!g_handlersInstalled)
        g_previousTerminate = previous;
    g_handlersInstalled = true;
}

void GuardClient::ReportCrashAndWait(const char* description) {
    CrashChannel channel;
    channel.block = m_block;
    channel.crashFd = m_block->crashEvent;
    channel.wakeFd = m_block->wakeEvent;
    channel.dumpDoneFd = m_block->dumpDoneEvent;
    channel.guardPidFd = m_guardPidFd;
    ReportWithContext(channel, description);
}

void GuardClient::NotifyExit() {
    if (!m_block || m_guardPid <= 0 || m_exitNotified)
        return;
    m_exitNotified = true;
    SetEvent(m_block->exitEvent);
    SetEvent(m_block->wakeEvent);
}

} // namespace guardipc
