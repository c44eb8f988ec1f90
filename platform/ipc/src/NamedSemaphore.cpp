#include <ipc/NamedSemaphore.h>

#include <cerrno>
#include <ctime>
#include <fcntl.h>

namespace ipc {

namespace {

std::string PosixName(const std::string& name) {
    return "/" + name;
}

} // namespace

std::unique_ptr<NamedSemaphore> NamedSemaphore::Create(const std::string& name) {
    if (name.empty() || name.find('/') != std::string::npos)
        return nullptr;
    sem_t* semaphore = sem_open(PosixName(name).c_str(), O_CREAT | O_EXCL, 0600, 0);
    if (semaphore == SEM_FAILED)
        return nullptr;
    return std::unique_ptr<NamedSemaphore>(new NamedSemaphore(semaphore));
}

std::unique_ptr<NamedSemaphore> NamedSemaphore::Open(const std::string& name) {
    if (name.empty() || name.find('/') != std::string::npos)
        return nullptr;
    sem_t* semaphore = sem_open(PosixName(name).c_str(), 0);
    if (semaphore == SEM_FAILED)
        return nullptr;
    return std::unique_ptr<NamedSemaphore>(new NamedSemaphore(semaphore));
}

void NamedSemaphore::Unlink(const std::string& name) {
    if (!name.empty())
        sem_unlink(PosixName(name).c_str());
}

NamedSemaphore::~NamedSemaphore() {
    sem_close(semaphore_);
}

bool NamedSemaphore::Signal() {
    // An event is set or not: posting only at 0 keeps a burst of signals to one wake. Two signals
    // racing past the test both post, which costs the waiter one empty wake at most.
    int value = 0;
    if (sem_getvalue(semaphore_, &value) == 0 && value > 0)
        return true;
    return sem_post(semaphore_) == 0;
}

NamedSemaphore::WaitResult NamedSemaphore::Wait(int timeoutMs) {
    timespec deadline{};
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    const long long total =
        static_cast<long long>(deadline.tv_nsec) + static_cast<long long>(timeoutMs) * 1000000LL;
    deadline.tv_sec += static_cast<time_t>(total / 1000000000LL);
    deadline.tv_nsec = static_cast<long>(total % 1000000000LL);
    for (;;) {
        if (sem_clockwait(semaphore_, CLOCK_MONOTONIC, &deadline) == 0)
            return WaitResult::Signalled;
        if (errno == EINTR)
            continue;
        return errno == ETIMEDOUT ? WaitResult::TimedOut : WaitResult::Failed;
    }
}

} // namespace ipc
