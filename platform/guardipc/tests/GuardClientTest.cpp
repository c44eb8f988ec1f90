/*
 * Runs GuardClient::Start against a real child process, the fake guard, whose behaviour is chosen
 * by the display name passed to Start. The first test walks through failing starts and checks
 * code, duration and cleanup; the second follows one good start through to the guard's own exit
 * status. Both rely on the test process having no other children.
 */
#include <guardipc/GuardClient.h>
#include <guardipc/GuardEvents.h>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

using guardipc::GuardClient;

namespace {

constexpr char kFakeGuard[] = "guardipc_fake_guard";

// Each argument in /proc/<pid>/cmdline ends with a NUL, so an argument is stored when its NUL
// arrives and empty ones are kept. An unreadable entry gives an empty list.
std::vector<std::string> CommandLine(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
    const std::string raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> args;
    std::string current;
    for (char c : raw) {
        if (c == '\0') {
            args.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    return args;
}

// Only -1 with ECHILD means no child at all. A 0 (child still running) or a pid (an ended child,
// reaped by this very call) both count as a leftover.
bool HasChildren() {
    errno = 0;
    return !(waitpid(-1, nullptr, WNOHANG) == -1 && errno == ECHILD);
}

} // namespace

TEST(GuardClient, StartFailuresGiveTheirCodeWithoutWaitingOnADeadGuard) {
    // The program waits the full 5000 ms for its guard; the test waits less for the silent one.
    EXPECT_EQ(GuardClient::kReadyTimeoutMs, 5000);
    constexpr int kShortReadyTimeoutMs = 300;
    // The rows stop Start at different steps: a program that cannot be spawned, an id of exactly
    // 20 characters that leaves no room for the NUL, a control character, a name with a slash, an
    // empty name, and guards that end early or stay silent.
    struct Case {
        const char* program;
        const char* productId;
        const char* mode;
        int code;
        long long minMs, maxMs;
    } cases[] = {
        {"no_such_guard_program", "lorvex", "ready", 1005, 0, 1000},
        {kFakeGuard, "twenty-characters-xx", "ready", 1003, 0, 1000},
        {kFakeGuard, "t\x01", "ready", 1003, 0, 1000},
        {"../bin/guardipc_fake_guard", "lorvex", "ready", 1004, 0, 1000},
        {"", "lorvex", "ready", 1004, 0, 1000},
        {kFakeGuard, "lorvex", "exit", 1005, 0, 1000},
        // Alive but never ready: the whole ready time-out, then the late guard is ended and reaped.
        {kFakeGuard, "lorvex", "silent", 1005, kShortReadyTimeoutMs - 10, kShortReadyTimeoutMs + 3000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.program) + " / " + c.productId + " / " + c.mode);
        std::unique_ptr<GuardClient> client;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(GuardClient::Start(c.program, c.productId, 1, c.mode, &client, kShortReadyTimeoutMs),
                  c.code);
        const auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
                .count();
        // For the silent guard the lower bound is 290 ms, which shows that Start really waited for
        // its time-out.
        EXPECT_GE(ms, c.minMs);
        EXPECT_LE(ms, c.maxMs);
        EXPECT_EQ(client, nullptr);
        // After a failed wait Start kills and reaps the guard itself, so not even a zombie may be
        // left.
        EXPECT_FALSE(HasChildren());
        EXPECT_EQ(GuardClient::StartErrorText(c.code),
                  "Error " + std::to_string(c.code) + ". Could not start guard process.");
    }
}

TEST(GuardClient, StartFillsTheBlockRemovesTheNameAndEndsTheGuardOnExit) {
    std::unique_ptr<GuardClient> client;
    ASSERT_EQ(GuardClient::Start(kFakeGuard, "LorVex-Test", 20150123, "ready", &client), 0);
    const guardipc::GuardSharedBlock& block = *client->Block();
    EXPECT_STREQ(block.productId, "lorvex-test");
    EXPECT_EQ(block.versionDigits, 20150123);
    EXPECT_EQ(block.mainProcess, getpid());
    EXPECT_STREQ(block.infoText, "");
    EXPECT_STREQ(block.glInfo, "");
    EXPECT_EQ(block.renderBitDepth, 0);
    EXPECT_EQ(block.exceptionPointers, 0u);
    EXPECT_EQ(block.exceptionPointersHigh, 0u);
    EXPECT_EQ(block.crashThreadId, 0);
    const int events[] = {block.readyEvent, block.wakeEvent, block.exitEvent, block.crashEvent,
                          block.dumpDoneEvent};
    EXPECT_EQ(std::set<int>(std::begin(events), std::end(events)).size(), 5u);
    for (int fd : events)
        EXPECT_TRUE(guardipc::IsEventFd(fd)) << fd;

    // The guard got [program, mapping name, display name]; the name is gone once it was ready.
    const pid_t guard = client->GuardPid();
    // Read before NotifyExit, while the guard still waits for its wake event and its /proc entry
    // is complete.
    const std::vector<std::string> args = CommandLine(guard);
    ASSERT_EQ(args.size(), 3u);
    EXPECT_EQ(args[0], kFakeGuard);
    EXPECT_EQ(args[1].size(), 36u);
    EXPECT_EQ(args[2], "ready");
    struct stat st;
    // Start unlinks the name as it returns; both mappings stay valid without it.
    EXPECT_NE(stat(("/dev/shm/" + args[1]).c_str(), &st), 0);

    client->NotifyExit();
    int status = 0;
    // The test reaps the guard while the client still exists, since the client's destructor would
    // otherwise collect the status. The 0 shows that the guard woke and found the exit event set;
    // a failed wait would have given 2.
    ASSERT_EQ(waitpid(guard, &status, 0), guard);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}
