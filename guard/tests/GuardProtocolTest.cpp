// The guard protocol end to end: the real guard started by guard_crashee, which plays the main
// program, through a normal end, a killed main program, a killed guard, crashes of every kind,
// exit and crash at one wake, and a crash with no display.

#include "MinidumpReader.h"
#include "ProcessHarness.h"

#include <guard/GuardMain.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <sstream>

// POSIX leaves it to the program to declare this variable. RunGuardDirectly passes it on, so the
// guard gets this test's environment.
extern char** environ;

using guardtest::Crashee;
using guardtest::ScratchFolder;

namespace {

// The tests that steer the guard through a LORVEX_GUARD_TEST_ variable start the second program;
// the others start the first.
constexpr char kGuard[] = "Halden_Guard";
constexpr char kTestGuard[] = "Halden_GuardTest";

// Uses the steady clock, so a change of the system time cannot disturb the limits checked with it.
// Part milliseconds are dropped.
long long MsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
        .count();
}

// Starts the guard with no main program behind it, to see its exit code for bad arguments. If it
// cannot be started the result is empty, which does not compare equal to an expected code.
std::optional<guardtest::ExitStatus> RunGuardDirectly(const std::vector<std::string>& arguments) {
    const std::string program = guardtest::ProgramFolder() + "/" + kGuard;
    std::vector<std::string> args = {kGuard};
    args.insert(args.end(), arguments.begin(), arguments.end());
    // Holds pointers into the strings of args, so args must not change or go away before the spawn
    // call.
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    // posix_spawn finds the end of the arguments by this null pointer.
    argv.push_back(nullptr);
    pid_t pid = -1;
    // posix_spawn returns the error number itself, so anything but 0 is a failure.
    if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
        return std::nullopt;
    return guardtest::WaitForExit(pid, 5000);
}

// True for whatever stat can reach, folders included. Any stat error counts as not existing.
bool FileExists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

} // namespace

TEST(GuardProtocol, ANormalEndEndsTheGuardSilently) {
    Crashee crashee(kGuard, "normal");
    const auto start = std::chrono::steady_clock::now();
    // The crashee reports the guard's exit code as a line of text, hence the comparison with "0"
    // below.
    const auto guardExit = crashee.Line("guard-exit");
    ASSERT_TRUE(guardExit) << "the guard did not end after the exit event";
    EXPECT_EQ(*guardExit, "0");
    EXPECT_LT(MsSince(start), 5000);
    EXPECT_EQ(crashee.Wait(5000), 0);
}

TEST(GuardProtocol, AWakeWithoutExitOrCrashIsIgnored) {
    Crashee crashee(kGuard, "wake-only");
    // This line is read before the guard's exit, so it shows that the guard outlived the bare wake
    // and ended later.
    EXPECT_EQ(crashee.Line("after-wake"), "watching");
    EXPECT_EQ(crashee.Line("guard-exit"), "0");
    EXPECT_EQ(crashee.Wait(5000), 0);
}

TEST(GuardProtocol, AKilledMainProgramEndsTheGuardAtOnceWithoutAReport) {
    ScratchFolder temp;
    Crashee crashee(kGuard, "wait", {{"TMPDIR", temp.Path()}});
    // The guard's process id has to be read while the crashee is alive, since a killed crashee can
    // no longer report it.
    const auto info = guardtest::ReadCrashInfo(crashee, false);
    ASSERT_TRUE(info);
    kill(crashee.Pid(), SIGKILL);
    EXPECT_EQ(crashee.Wait(5000), -SIGKILL);
    // Started once the crashee is known to be dead, so it measures just the guard's reaction.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(guardtest::WaitForExit(info->guard, 5000), 0);
    // At once, not at the end of the 30-second wait.
    EXPECT_LT(MsSince(start), 3000);
    // TMPDIR points at a fresh folder, so a dump left there would be seen.
    EXPECT_TRUE(temp.Entries().empty());
}

TEST(GuardProtocol, EveryCrashIsReportedAndEndsTheMainProgramWithCode1) {
    // Signal and kind are expected in the dump as the exception code and its first information
    // value. For "terminate" that is SIGABRT with 2, for "fpe" SIGFPE with 1.
    struct Case {
        const char* action;
        bool onWorker;
        int signal;
        int kind; // 1 signal, 2 reported
    } cases[] = {
        {"gui-null", false, SIGSEGV, 1},
        {"worker-null", true, SIGSEGV, 1},
        {"fpe", false, SIGFPE, 1},
        {"terminate", false, SIGABRT, 2},
        // Two threads crash at once: one report, and the other waits for the same end.
        {"workers-null", true, SIGSEGV, 1},
        // Exit and crash at one wake: the crash wins, so a dump is written.
        {"exit-and-crash", false, SIGSEGV, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        ScratchFolder folder;
        const std::string dumpPath = folder.File("report.dmp");
        Crashee crashee(kTestGuard, c.action, {{"LORVEX_GUARD_TEST_REPORT", "1:" + dumpPath}});
        const auto info = guardtest::ReadCrashInfo(crashee);
        ASSERT_TRUE(info);
        // The crashed program must end with exit code 1, not by its signal. It has 30 seconds,
        // since the dump is made while it waits; the guard must then end with 0.
        EXPECT_EQ(crashee.Wait(30000), 1);
        EXPECT_EQ(guardtest::WaitForExit(info->guard, 5000), 0);

        std::string error;
        const auto dump = dumptest::MinidumpFile::Read(dumpPath, &error);
        ASSERT_TRUE(dump) << error;
        ASSERT_TRUE(dump->exception);
        // A crashThread of 0 names no thread, so there is nothing to compare; the worker check
        // below still applies.
        if (info->crashThread != 0) {
            EXPECT_EQ(dump->exception->threadId, std::uint32_t(info->crashThread));
        }
        // The search skips the first thread id, so a match means a worker thread crashed. For
        // "gui-null" the crashing thread must not be found, which gives the expected false.
        const bool reportedByWorker = std::find(info->tids.begin() + 1, info->tids.end(),
                                                pid_t(dump->exception->threadId)) != info->tids.end();
        EXPECT_EQ(c.onWorker, reportedByWorker);
        EXPECT_EQ(dump->exception->code, std::uint32_t(c.signal));
        EXPECT_EQ(dump->exception->information0, std::uint64_t(c.kind));
        // These crashes go through a null pointer, so the faulting address is 0.
        if (c.signal == SIGSEGV) {
            EXPECT_EQ(dump->exception->address, 0u);
        }
        // For SIGFPE the address is that of the faulting instruction, so it must lie within the
        // crashing function: the start is included, the end is not.
        if (c.signal == SIGFPE) {
            EXPECT_GE(dump->exception->address, info->functionStart);
            EXPECT_LT(dump->exception->address, info->functionEnd);
        }
    }
}

TEST(GuardProtocol, AKilledGuardReleasesTheCrashedMainProgramWithin1s) {
    ScratchFolder folder;
    const std::string held = folder.File("held");
    Crashee crashee(kTestGuard, "gui-null", {{"LORVEX_GUARD_TEST_HOLD", held}});
    const auto info = guardtest::ReadCrashInfo(crashee);
    ASSERT_TRUE(info);
    // Polls every 5 ms for up to 10 seconds until the held file appears. Killing the guard earlier
    // could hit it before it saw the crash, which is another case than the one tested here.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!FileExists(held) && std::chrono::steady_clock::now() < deadline)
        usleep(5000);
    ASSERT_TRUE(FileExists(held)) << "the guard never saw the crash";
    kill(info->guard, SIGKILL);
    const auto start = std::chrono::steady_clock::now();
    // The crashee was waiting for a guard that is now dead, and must still end with the same code
    // 1 as after a report.
    EXPECT_EQ(crashee.Wait(1000), 1);
    EXPECT_LT(MsSince(start), 1000);
    EXPECT_EQ(guardtest::WaitForExit(info->guard, 5000), -SIGKILL);
}

TEST(GuardProtocol, ACrashWithoutADisplayReleasesAtOnceAndWritesNothing) {
    // The first case names a platform that shows nothing on a screen; the second leaves the
    // platform and both display variables empty.
    const std::map<std::string, std::string> environments[] = {
        {{"QT_QPA_PLATFORM", "offscreen"}},
        {{"QT_QPA_PLATFORM", ""}, {"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}},
    };
    // Copied for each case, because the case's own TMPDIR is added to it.
    for (std::map<std::string, std::string> environment : environments) {
        ScratchFolder temp;
        environment["TMPDIR"] = temp.Path();
        Crashee crashee(kGuard, "gui-null", environment);
        const auto info = guardtest::ReadCrashInfo(crashee);
        ASSERT_TRUE(info);
        EXPECT_EQ(crashee.Wait(5000), 1);
        EXPECT_EQ(guardtest::WaitForExit(info->guard, 5000), 0);
        EXPECT_TRUE(temp.Entries().empty());
    }
}

TEST(GuardProtocol, TheDialogNeedsAPlatformWithItsDisplayServer) {
    // Names are matched without regard to case, outer blanks or options after a colon. In a list
    // one usable entry is enough: "wayland;xcb" with just DISPLAY passes through xcb. A list with
    // no name, ";", fails even with DISPLAY set, eglfs needs neither variable, and with no
    // platform given either variable will do.
    struct Case {
        const char* platforms; // nullptr: not set
        const char* display;
        const char* wayland;
        bool expected;
    } cases[] = {
        // The platform the program sets when none is given, with no options after it.
        {"xcb", ":1", nullptr, true},
        {"XCB", ":1", nullptr, true},
        {"xcb:", ":1", nullptr, true},
        {"xcb:nograb", ":1", nullptr, true},
        {" xcb ", ":1", nullptr, true},
        {"xcb", nullptr, "wayland-0", false},
        {"wayland", nullptr, "wayland-0", true},
        {"wayland", ":1", nullptr, false},
        {"offscreen", ":1", "wayland-0", false},
        {"minimal:", ":1", nullptr, false},
        {"offscreen;xcb", ":1", nullptr, true},
        {"wayland;xcb", ":1", nullptr, true},
        {";", ":1", nullptr, false},
        {"eglfs", nullptr, nullptr, true},
        {nullptr, ":1", nullptr, true},
        {nullptr, nullptr, "wayland-0", true},
        {nullptr, nullptr, nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.platforms ? c.platforms : "(unset)") + " DISPLAY=" +
                     (c.display ? c.display : "") + " WAYLAND_DISPLAY=" + (c.wayland ? c.wayland : ""));
        // All three variables are controlled in each case, so the display of the machine running
        // the tests cannot decide the result.
        guardtest::ScopedEnvironment platforms("QT_QPA_PLATFORM", c.platforms);
        guardtest::ScopedEnvironment display("DISPLAY", c.display);
        guardtest::ScopedEnvironment wayland("WAYLAND_DISPLAY", c.wayland);
        EXPECT_EQ(oxel::ui::crash::HasDisplayForDialog(), c.expected);
    }
}

TEST(GuardProtocol, TheGuardRefusesABadCommandLineOrBlock) {
    // A shared-memory object too small to be the block, and one of the right size that names no
    // main program of this guard.
    const std::string small = "00000000-0000-4000-8000-00000000a001";
    const std::string stranger = "00000000-0000-4000-8000-00000000a002";
    for (const auto& [name, size] : {std::pair{small, 100}, std::pair{stranger, 1096}}) {
        // Without O_EXCL, an object left by an earlier run is reused, and ftruncate then gives it
        // the wanted size.
        const int fd = shm_open(("/" + name).c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(ftruncate(fd, size), 0);
        // Closing the descriptor keeps the object; it can be opened by name until shm_unlink at
        // the end of the test.
        close(fd);
    }
    // From no arguments through a missing second one, a name that is a path, and a well-formed
    // name with no object behind it, to the two objects made above. Each must give exit code 1.
    const std::vector<std::string> cases[] = {
        {},
        {"00000000-0000-4000-8000-000000000000"},
        {"../../etc/passwd", "Lorvex"},
        {"00000000-0000-4000-8000-00000000a0ff", "Lorvex"},
        {small, "Lorvex"},
        {stranger, "Lorvex"},
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(args.empty() ? "(none)" : args[0]);
        EXPECT_EQ(RunGuardDirectly(args), 1);
    }
    shm_unlink(("/" + small).c_str());
    shm_unlink(("/" + stranger).c_str());
}

TEST(GuardProtocol, TheGuardInheritsOnlyTheFiveEventsAndTheBlockNameIsGone) {
    ScratchFolder folder;
    const std::string list = folder.File("fds");
    Crashee crashee(kTestGuard, "wait", {{"LORVEX_GUARD_TEST_FDS", list}});
    const auto info = guardtest::ReadCrashInfo(crashee, false);
    ASSERT_TRUE(info);

    std::ifstream in(list);
    std::map<int, std::string> fds;
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        int fd = -1;
        std::string target;
        // Each line of the list holds a descriptor number and what it refers to, separated by
        // white space.
        fields >> fd >> target;
        fds[fd] = target;
    }
    int events = 0;
    for (const auto& [fd, target] : fds) {
        // The standard streams are left out, whatever they are connected to.
        if (fd <= 2)
            continue;
        EXPECT_EQ(target, "anon_inode:[eventfd]") << fd;
        ++events;
    }
    // The loop catches a descriptor of another kind; this count catches a missing or additional
    // event.
    EXPECT_EQ(events, 5);

    // Linux separates the arguments here with zero bytes. The block name is the first argument, so
    // it starts after the first zero and has the 36 characters of a UUID.
    std::ifstream cmdline("/proc/" + std::to_string(info->guard) + "/cmdline", std::ios::binary);
    const std::string raw((std::istreambuf_iterator<char>(cmdline)), std::istreambuf_iterator<char>());
    const std::string name = raw.substr(raw.find('\0') + 1, 36);
    ASSERT_EQ(name.size(), 36u);
    // Linux shows shared-memory objects under /dev/shm, so the name must already be removed while
    // both programs are still running.
    EXPECT_FALSE(FileExists("/dev/shm/" + name));

    // The crashee would go on waiting, so it is killed; the guard must then end by itself with 0.
    kill(crashee.Pid(), SIGKILL);
    crashee.Wait(5000);
    EXPECT_EQ(guardtest::WaitForExit(info->guard, 5000), 0);
}
