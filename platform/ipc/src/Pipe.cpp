#include <ipc/Pipe.h>

#include <cerrno>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace ipc {

namespace {

// Blocks SIGPIPE on the calling thread for one write and swallows the one that write raised, so a
// reader that has gone is an EPIPE result and not the end of the process.
class SigpipeShield {
public:
    SigpipeShield() {
        sigset_t pipeOnly;
        sigemptyset(&pipeOnly);
        sigaddset(&pipeOnly, SIGPIPE);
        sigset_t pending;
        sigpending(&pending);
        // A SIGPIPE that was already pending belongs to someone else: leave it alone.
        pendingBefore_ = sigismember(&pending, SIGPIPE) == 1;
        pthread_sigmask(SIG_BLOCK, &pipeOnly, &previous_);
    }
    ~SigpipeShield() {
        if (raised_ && !pendingBefore_) {
            sigset_t pipeOnly;
            sigemptyset(&pipeOnly);
            sigaddset(&pipeOnly, SIGPIPE);
            const timespec none{0, 0};
            while (sigtimedwait(&pipeOnly, nullptr, &none) < 0 && errno == EINTR) {
            }
        }
        pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
    }
    void Raised() { raised_ = true; }

private:
    sigset_t previous_{};
    bool pendingBefore_ = false;
    bool raised_ = false;
};

} // namespace

std::optional<PipeEnds> MakePipe() {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return std::nullopt;
    return PipeEnds{UniqueFd(fds[0]), UniqueFd(fds[1])};
}

bool ReadExactly(int fd, void* buffer, std::size_t size) {
    auto* bytes = static_cast<std::uint8_t*>(buffer);
    while (size > 0) {
        const ssize_t n = ::read(fd, bytes, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        bytes += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool DiscardExactly(int fd, std::uint64_t size) {
    std::uint8_t scratch[4096];
    while (size > 0) {
        const std::size_t piece = size < sizeof scratch ? static_cast<std::size_t>(size) : sizeof scratch;
        if (!ReadExactly(fd, scratch, piece))
            return false;
        size -= piece;
    }
    return true;
}

bool WriteAll(int fd, const void* data, std::size_t size) {
    SigpipeShield shield;
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, bytes, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EPIPE)
            shield.Raised();
        if (n <= 0)
            return false;
        bytes += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

long BytesAvailable(int fd) {
    int available = 0;
    if (ioctl(fd, FIONREAD, &available) != 0)
        return -1;
    return available;
}

bool WriterClosed(int fd) {
    pollfd p{fd, POLLIN, 0};
    int n;
    do {
        n = poll(&p, 1, 0);
    } while (n < 0 && errno == EINTR);
    if (n <= 0)
        return false;
    return (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0 && BytesAvailable(fd) <= 0;
}

} // namespace ipc
