/*
 * Event calls built on poll, read and write over eventfds. WaitEvent polls the event, and the
 * peer's pidfd when one is given, against a monotonic deadline, then takes the count through
 * Consume; TestEvent reduces that result to yes or no. No state is kept here between calls: it
 * lives in the kernel behind the descriptors.
 */
#include <guardipc/GuardEvents.h>

#include <sys/eventfd.h>
#include <sys/syscall.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <poll.h>
#include <time.h>
#include <unistd.h>

namespace guardipc {
namespace {

std::int64_t NowMs() noexcept {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return std::int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// Consumes a readable eventfd without blocking: another reader may have taken the count first.
bool Consume(int fd) noexcept {
    std::uint64_t value = 0;
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        const int n = poll(&p, 1, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0 || !(p.revents & POLLIN))
            return false;
        const ssize_t r = read(fd, &value, sizeof value);
        if (r == sizeof value)
            return true;
        if (r < 0 && errno == EINTR)
            continue;
        return false;
    }
}

} // namespace

bool SetEvent(int eventFd) noexcept {
    const std::uint64_t one = 1;
    for (;;) {
        const ssize_t r = write(eventFd, &one, sizeof one);
        if (r == sizeof one)
            return true;
        if (r < 0 && errno == EINTR)
            continue;
        return false;
    }
}

WaitResult WaitEvent(int eventFd, int timeoutMs, int peerPidFd) noexcept {
    // A fixed deadline keeps interruptions from stretching the wait: with 300 ms asked and a
    // signal after 100 ms, the next poll gets about 200.
    const std::int64_t deadline = timeoutMs >= 0 ? NowMs() + timeoutMs : 0;
    for (;;) {
        int remaining = -1;
        if (timeoutMs >= 0) {
            const std::int64_t left = deadline - NowMs();
            // Clamped at 0 because poll takes a negative value as no limit; an expired wait still
            // looks once at the descriptors.
            remaining = left > 0 ? int(left) : 0;
        }
        pollfd fds[2] = {{eventFd, POLLIN, 0}, {peerPidFd, POLLIN, 0}};
        const int n = poll(fds, peerPidFd >= 0 ? 2 : 1, remaining);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return WaitResult::Failed;
        }
        if (n == 0)
            return WaitResult::TimedOut;
        if (fds[0].revents & (POLLERR | POLLNVAL))
            return WaitResult::Failed;
        if (fds[0].revents & POLLIN) {
            if (Consume(eventFd))
                return WaitResult::Signalled;
            // Another reader emptied the event between poll and read, so this wait goes on.
            continue;
        }
        // A pidfd turns readable when its process ends.
        if (peerPidFd >= 0 && fds[1].revents)
            return WaitResult::PeerGone;
    }
}

bool TestEvent(int eventFd, int timeoutMs) noexcept {
    return WaitEvent(eventFd, timeoutMs) == WaitResult::Signalled;
}

int OpenPidFd(pid_t pid) noexcept {
    if (pid <= 0)
        return -1;
    return int(syscall(SYS_pidfd_open, pid, 0));
}

bool PeerAlive(int pidFd) noexcept {
    if (pidFd < 0)
        return false;
    pollfd p{pidFd, POLLIN, 0};
    int n;
    do {
        n = poll(&p, 1, 0);
    } while (n < 0 && errno == EINTR);
    // Nothing readable means still running; a failed poll counts as not alive.
    return n == 0;
}

bool IsEventFd(int fd) noexcept {
    if (fd < 0)
        return false;
    char link[64];
    char target[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    // readlink adds no terminator, so one byte is held back for it.
    const ssize_t n = readlink(link, target, sizeof target - 1);
    if (n <= 0)
        return false;
    target[n] = '\0';
    return std::strcmp(target, "anon_inode:[eventfd]") == 0;
}

} // namespace guardipc
