// guard_crashee: plays the main program's side of the guard protocol for the tests. It starts the
// guard named on its command line beside itself, fills the block's texts, then ends or crashes as
// asked:
//   guard_crashee <guard program> <action> [render bit depth]
// Actions: normal, wake-only, gui-null, worker-null, workers-null, fpe, terminate, exit-and-crash,
// wait. A crash line names thread 0 when any of the workers may be the one that reports.
// It prints "guard <pid>" once the guard is ready, then "tids", "heap" and "crash" lines with
// what the tests look for in the dump ("error <code>" when the guard did not start), and after a
// normal end "guard-exit <code>".

#include <guardipc/GuardClient.h>
#include <guardipc/GuardEvents.h>

#include <dlfcn.h>
#include <elf.h>
#include <gnu/libc-version.h>
#include <link.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using guardipc::GuardClient;

namespace {

constexpr int kWorkers = 2;

std::mutex g_mutex;
std::condition_variable g_wake;
std::vector<pid_t> g_workerTids(kWorkers, 0); // by worker index
bool g_workerShouldCrash = false;
int g_crashingWorker = -1;
constexpr int kAllWorkers = -2;

std::string Hex(const void* p) {
    char text[32];
    std::snprintf(text, sizeof text, "%llx",
                  static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(p)));
    return text;
}

// The address range of an exported function, so that the tests can find its crash in the dump.
std::string FunctionRange(void* function) {
    Dl_info info;
    void* entry = nullptr;
    if (!dladdr1(function, &info, &entry, RTLD_DL_SYMENT) || !entry)
        return "0-0";
    const auto* symbol = static_cast<const ElfW(Sym)*>(entry);
    const char* start = static_cast<const char*>(function);
    return Hex(start) + "-" + Hex(start + symbol->st_size);
}

// Two heap blocks with markers that a dump must hold when a stack refers to them.
char* g_heap1 = nullptr;
char* g_heap2 = nullptr;

void Say(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

} // namespace

// The faults below are the crashes the guard must see as signals. UndefinedBehaviorSanitizer would
// catch the null store and the division first and end the program its own way, so it does not look
// at them.
#define CRASHEE_FAULT __attribute__((noinline, no_sanitize("undefined")))

extern "C" {

CRASHEE_FAULT void CrasheeNullWrite(char* const volatile* heap1, char* const volatile* heap2) {
    // The stack holds the heap pointers while the fault happens.
    volatile char* keep1 = *heap1;
    volatile char* keep2 = *heap2;
    *static_cast<volatile int*>(nullptr) = int(keep1[0] + keep2[0]);
}

CRASHEE_FAULT int CrasheeDivide(int value, volatile int* zero) {
    char* volatile keep1 = g_heap1;
    char* volatile keep2 = g_heap2;
    return value / *zero + keep1[0] + keep2[0];
}

__attribute__((noinline)) void CrasheeThrow() {
    char* volatile keep1 = g_heap1;
    char* volatile keep2 = g_heap2;
    (void)keep1;
    (void)keep2;
    throw std::runtime_error("crashee terminate");
}

// An exception that leaves a noexcept function ends in std::terminate.
__attribute__((noinline)) void CrasheeTerminate() noexcept {
    CrasheeThrow();
}
}

int main(int argc, char** argv) {
    if (argc < 3)
        return 2;
    const std::string guardProgram = argv[1];
    const std::string action = argv[2];
    const int depth = argc > 3 ? std::atoi(argv[3]) : 8;

    std::unique_ptr<GuardClient> client;
    const int started = GuardClient::Start(guardProgram, "Lorvex", 1234567890123, "Lorvex Crashee", &client);
    if (started != 0) {
        Say("error " + std::to_string(started));
        return 3;
    }
    client->InstallCrashHandlers();
    guardipc::GuardSharedBlock* block = client->Block();

    g_heap1 = static_cast<char*>(std::malloc(64));
    g_heap2 = static_cast<char*>(std::malloc(64));
    std::strcpy(g_heap1, "LORVEX-HEAP-MARKER-ONE");
    std::strcpy(g_heap2, "LORVEX-HEAP-MARKER-TWO");

    std::vector<std::thread> workers;
    for (int i = 0; i < kWorkers; ++i)
        workers.emplace_back([i] {
            std::unique_lock<std::mutex> lock(g_mutex);
            g_workerTids[i] = pid_t(syscall(SYS_gettid));
            g_wake.notify_all();
            g_wake.wait(lock, [] { return g_workerShouldCrash; });
            if (g_crashingWorker == i || g_crashingWorker == kAllWorkers) {
                lock.unlock();
                char* volatile heap1 = g_heap1;
                char* volatile heap2 = g_heap2;
                CrasheeNullWrite(&heap1, &heap2);
            }
            g_wake.wait(lock, [] { return false; });
        });
    for (std::thread& worker : workers)
        worker.detach();
    {
        std::unique_lock<std::mutex> lock(g_mutex);
        g_wake.wait(lock, [] { return std::count(g_workerTids.begin(), g_workerTids.end(), 0) == 0; });
    }

    std::snprintf(block->glInfo, sizeof block->glInfo, "Crashee Vendor\nCrashee Renderer\n2.1 Crashee");
    block->renderBitDepth = depth;
    std::snprintf(block->infoText, sizeof block->infoText,
                  "Lorvex Crashee, version 1234567890123, glibc %s; heap %s %s", gnu_get_libc_version(),
                  Hex(g_heap1).c_str(), Hex(g_heap2).c_str());

    std::string tids = "tids " + std::to_string(getpid());
    for (pid_t t : g_workerTids)
        tids += " " + std::to_string(t);
    Say("guard " + std::to_string(client->GuardPid()));
    Say(tids);
    Say("heap " + Hex(g_heap1) + " " + Hex(g_heap2));

    char* volatile heap1 = g_heap1;
    char* volatile heap2 = g_heap2;
    if (action == "normal") {
        // Ends as the main program does and reports how its guard ended.
        client->NotifyExit();
        int status = 0;
        const pid_t guard = client->GuardPid();
        if (waitpid(guard, &status, 0) == guard && WIFEXITED(status))
            Say("guard-exit " + std::to_string(WEXITSTATUS(status)));
        std::fflush(stdout);
        _exit(0);
    }
    if (action == "wake-only") {
        // A wake with neither exit nor crash set: the guard must keep watching.
        guardipc::SetEvent(block->wakeEvent);
        usleep(200 * 1000);
        const int guardPidFd = guardipc::OpenPidFd(client->GuardPid());
        Say(std::string("after-wake ") + (guardipc::PeerAlive(guardPidFd) ? "watching" : "gone"));
        client->NotifyExit();
        int status = 0;
        if (waitpid(client->GuardPid(), &status, 0) == client->GuardPid() && WIFEXITED(status))
            Say("guard-exit " + std::to_string(WEXITSTATUS(status)));
        _exit(0);
    }
    if (action == "wait") {
        for (;;)
            pause();
    }
    if (action == "gui-null" || action == "exit-and-crash") {
        Say("crash " + std::to_string(getpid()) + " " +
            FunctionRange(reinterpret_cast<void*>(&CrasheeNullWrite)));
        // Exit and crash at one wake: the exit event without its wake, then the crash.
        if (action == "exit-and-crash")
            guardipc::SetEvent(block->exitEvent);
        CrasheeNullWrite(&heap1, &heap2);
    }
    if (action == "worker-null" || action == "workers-null") {
        // "workers-null": every worker crashes at once; one reports, the others wait with it.
        const bool all = action == "workers-null";
        Say("crash " + std::to_string(all ? 0 : g_workerTids[0]) + " " +
            FunctionRange(reinterpret_cast<void*>(&CrasheeNullWrite)));
        {
            std::lock_guard<std::mutex> lock(g_mutex);
            g_crashingWorker = all ? kAllWorkers : 0;
            g_workerShouldCrash = true;
        }
        g_wake.notify_all();
        for (;;)
            pause();
    }
    if (action == "fpe") {
        Say("crash " + std::to_string(getpid()) + " " +
            FunctionRange(reinterpret_cast<void*>(&CrasheeDivide)));
        volatile int zero = 0;
        return CrasheeDivide(int(heap1[0] + heap2[0]), &zero);
    }
    if (action == "terminate") {
        Say("crash " + std::to_string(getpid()) + " 0-0");
        CrasheeTerminate();
    }
    return 2;
}
