#include <guardipc/GuardEvents.h>

#include <gtest/gtest.h>

#include <sys/eventfd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

using namespace guardipc;

namespace {

struct EventFd {
    int fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    ~EventFd() { close(fd); }
};

// A child that ends after `ms` milliseconds, with a pidfd on it.
struct ShortLivedChild {
    pid_t pid = -1;
    int pidFd = -1;
    explicit ShortLivedChild(int ms) {
        pid = fork();
        if (pid == 0) {
            usleep(useconds_t(ms) * 1000);
            _exit(0);
        }
        pidFd = OpenPidFd(pid);
    }
    ~ShortLivedChild() {
        close(pidFd);
        waitpid(pid, nullptr, 0);
    }
};

long long ElapsedMs(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - since)
        .count();
}

} // namespace

TEST(GuardEvents, AWaitConsumesTheEventAndTwoSetsCountAsOne) {
    EventFd event;
    ASSERT_GE(event.fd, 0);
    EXPECT_TRUE(IsEventFd(event.fd));
    EXPECT_FALSE(IsEventFd(STDIN_FILENO));
    EXPECT_FALSE(IsEventFd(-1));

    EXPECT_FALSE(TestEvent(event.fd, 0));
    ASSERT_TRUE(SetEvent(event.fd));
    ASSERT_TRUE(SetEvent(event.fd));
    EXPECT_TRUE(TestEvent(event.fd, 0));
    EXPECT_FALSE(TestEvent(event.fd, 0));
}

TEST(GuardEvents, AWaitEndsWithTheEventTheTimeOutOrTheEndOfThePeer) {
    EventFd event;
    {
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(WaitEvent(event.fd, 60), WaitResult::TimedOut);
        EXPECT_GE(ElapsedMs(start), 55);
    }
    {
        std::thread setter([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            SetEvent(event.fd);
        });
        EXPECT_EQ(WaitEvent(event.fd, -1), WaitResult::Signalled);
        setter.join();
    }
    {
        // A peer that dies ends the wait at once, not at its time-out.
        ShortLivedChild peer(30);
        ASSERT_GE(peer.pidFd, 0);
        EXPECT_TRUE(PeerAlive(peer.pidFd));
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(WaitEvent(event.fd, 10000, peer.pidFd), WaitResult::PeerGone);
        EXPECT_LT(ElapsedMs(start), 5000);
        EXPECT_FALSE(PeerAlive(peer.pidFd));
        // When both are ready, the event wins.
        SetEvent(event.fd);
        EXPECT_EQ(WaitEvent(event.fd, 0, peer.pidFd), WaitResult::Signalled);
    }
    EXPECT_EQ(WaitEvent(-1, 0), WaitResult::TimedOut);
    EXPECT_EQ(WaitEvent(12345, 0), WaitResult::Failed);
}
