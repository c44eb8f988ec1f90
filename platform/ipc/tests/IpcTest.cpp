#include <ipc/ChildProcess.h>
#include <ipc/NamedSemaphore.h>
#include <ipc/Pipe.h>
#include <ipc/SharedMemory.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>

namespace {

std::string FreshName() {
    static std::mt19937_64 random(std::random_device{}());
    return "ipc-test-" + std::to_string(getpid()) + "-" + std::to_string(random());
}

mode_t ModeOf(const std::string& path) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0)
        return 0;
    return info.st_mode & 0777;
}

bool Exists(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0;
}

TEST(NamedSemaphore, ActsAsAnAutoResetEventBetweenOpeners) {
    const std::string name = FreshName();
    auto created = ipc::NamedSemaphore::Create(name);
    ASSERT_TRUE(created);
    EXPECT_EQ(ModeOf("/dev/shm/sem." + name), 0600u);
    // The name is taken: a second creation must not share it.
    EXPECT_FALSE(ipc::NamedSemaphore::Create(name));
    auto opened = ipc::NamedSemaphore::Open(name);
    ASSERT_TRUE(opened);

    EXPECT_EQ(opened->Wait(0), ipc::NamedSemaphore::WaitResult::TimedOut);
    // Two signals before a wait count as one.
    EXPECT_TRUE(created->Signal());
    EXPECT_TRUE(created->Signal());
    EXPECT_EQ(opened->Wait(100), ipc::NamedSemaphore::WaitResult::Signalled);
    EXPECT_EQ(opened->Wait(20), ipc::NamedSemaphore::WaitResult::TimedOut);

    // A wait ends as soon as the other side signals.
    std::thread signaller([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        created->Signal();
    });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(opened->Wait(5000), ipc::NamedSemaphore::WaitResult::Signalled);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    signaller.join();

    ipc::NamedSemaphore::Unlink(name);
    EXPECT_FALSE(Exists("/dev/shm/sem." + name));
    EXPECT_FALSE(ipc::NamedSemaphore::Open(name));
    // Both holders keep working after the unlink.
    EXPECT_TRUE(opened->Signal());
    EXPECT_EQ(created->Wait(100), ipc::NamedSemaphore::WaitResult::Signalled);
}

TEST(NamedSemaphore, RefusesNamesWithAFolder) {
    EXPECT_FALSE(ipc::NamedSemaphore::Create(""));
    EXPECT_FALSE(ipc::NamedSemaphore::Create("a/b"));
    EXPECT_FALSE(ipc::NamedSemaphore::Open("../x"));
}

TEST(SharedMemory, IsSharedOwnerOnlyAndMapsNoMoreThanTheObjectHolds) {
    const std::string name = FreshName();
    auto created = ipc::SharedMemory::Create(name, 8192);
    ASSERT_TRUE(created);
    EXPECT_EQ(ModeOf("/dev/shm/" + name), 0600u);
    EXPECT_FALSE(ipc::SharedMemory::Create(name, 8192));

    ipc::SharedMemory::OpenError error = ipc::SharedMemory::OpenError::None;
    auto opened = ipc::SharedMemory::Open(name, 8192, &error);
    ASSERT_TRUE(opened);
    EXPECT_EQ(error, ipc::SharedMemory::OpenError::None);
    std::memcpy(created->Data() + 8000, "shared", 7);
    EXPECT_STREQ(reinterpret_cast<const char*>(opened->Data() + 8000), "shared");

    struct Case {
        std::string name;
        std::size_t size;
        ipc::SharedMemory::OpenError error;
    } cases[] = {
        {name, 8193, ipc::SharedMemory::OpenError::CannotMap},
        {name, 0, ipc::SharedMemory::OpenError::CannotMap},
        {name + "-missing", 8192, ipc::SharedMemory::OpenError::CannotOpen},
        {"a/b", 8192, ipc::SharedMemory::OpenError::CannotOpen},
    };
    for (const Case& c : cases) {
        error = ipc::SharedMemory::OpenError::None;
        EXPECT_FALSE(ipc::SharedMemory::Open(c.name, c.size, &error)) << c.name << " " << c.size;
        EXPECT_EQ(error, c.error) << c.name << " " << c.size;
    }

    ipc::SharedMemory::Unlink(name);
    EXPECT_FALSE(Exists("/dev/shm/" + name));
    // The mappings outlive the name.
    created->Data()[0] = 0x5A;
    EXPECT_EQ(opened->Data()[0], 0x5A);
}

TEST(Pipe, MovesWholeCountsAndReportsAGoneReaderWithoutASignal) {
    auto pipe = ipc::MakePipe();
    ASSERT_TRUE(pipe);
    EXPECT_TRUE(fcntl(pipe->read.Get(), F_GETFD) & FD_CLOEXEC);
    EXPECT_TRUE(fcntl(pipe->write.Get(), F_GETFD) & FD_CLOEXEC);

    // A read of more than one write delivers finishes across the writes.
    std::thread writer([&] {
        ipc::WriteAll(pipe->write.Get(), "abc", 3);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ipc::WriteAll(pipe->write.Get(), "defgh", 5);
    });
    char got[6] = {};
    ASSERT_TRUE(ipc::ReadExactly(pipe->read.Get(), got, 5));
    EXPECT_STREQ(got, "abcde");
    writer.join();
    EXPECT_EQ(ipc::BytesAvailable(pipe->read.Get()), 3);
    EXPECT_TRUE(ipc::DiscardExactly(pipe->read.Get(), 2));
    EXPECT_EQ(ipc::BytesAvailable(pipe->read.Get()), 1);
    EXPECT_FALSE(ipc::WriterClosed(pipe->read.Get()));

    // The writer goes: what is left can still be read, then the reads fail.
    pipe->write.Reset();
    EXPECT_FALSE(ipc::WriterClosed(pipe->read.Get()));
    EXPECT_FALSE(ipc::ReadExactly(pipe->read.Get(), got, 2));
    EXPECT_TRUE(ipc::WriterClosed(pipe->read.Get()));

    // SIGPIPE keeps its default action here (it would end the test program).
    auto other = ipc::MakePipe();
    ASSERT_TRUE(other);
    other->read.Reset();
    EXPECT_FALSE(ipc::WriteAll(other->write.Get(), "x", 1));
    sigset_t pending;
    sigpending(&pending);
    EXPECT_FALSE(sigismember(&pending, SIGPIPE));
}

std::unique_ptr<ipc::ChildProcess> SpawnChild(const std::vector<std::string>& arguments,
                                              const std::vector<int>& inherited = {}) {
    std::vector<std::string> argv{"ipc_test_child"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return ipc::ChildProcess::Spawn("ipc_test_child", argv, inherited);
}

TEST(ChildProcess, ReportsHowTheChildEnded) {
    struct Case {
        std::vector<std::string> arguments;
        bool exited;
        int code;
    } cases[] = {
        {{"exit", "0"}, true, 0},
        {{"exit", "7"}, true, 7},
        // Exit codes keep their low eight bits only.
        {{"exit", "1004"}, true, 1004 & 0xFF},
        {{"signal", std::to_string(SIGABRT)}, false, -1},
    };
    for (const Case& c : cases) {
        auto child = SpawnChild(c.arguments);
        ASSERT_TRUE(child);
        ASSERT_TRUE(child->WaitForEnd(5000)) << c.arguments[0];
        EXPECT_FALSE(child->Running());
        EXPECT_EQ(child->Exited(), c.exited) << c.arguments[1];
        EXPECT_EQ(child->ExitCode(), c.code) << c.arguments[1];
    }
}

TEST(ChildProcess, IsKilledAndReapedWhenItOverstays) {
    auto child = SpawnChild({"sleep"});
    ASSERT_TRUE(child);
    const pid_t pid = child->Pid();
    EXPECT_FALSE(child->WaitForEnd(50));
    EXPECT_TRUE(child->Running());
    child.reset();
    // Reaped: no zombie is left under that number.
    EXPECT_EQ(kill(pid, 0), -1);
    EXPECT_EQ(errno, ESRCH);
}

TEST(ChildProcess, StartsOnlyFromTheProgramsFolder) {
    int error = 0;
    EXPECT_FALSE(ipc::ChildProcess::Spawn("no-such-program", {"x"}, {}, &error));
    EXPECT_EQ(error, ENOENT);
    // A name with a folder part could leave the program's folder.
    EXPECT_FALSE(ipc::ChildProcess::Spawn("../bin/ipc_test_child", {"x", "exit", "0"}, {}, &error));
    EXPECT_EQ(error, EINVAL);
    EXPECT_FALSE(ipc::ChildProcess::Spawn("sh", {"sh", "-c", "true"}, {}, &error));
    // Standard descriptors cannot be handed over by number.
    EXPECT_FALSE(ipc::ChildProcess::Spawn("ipc_test_child", {"x"}, {1}, &error));
    EXPECT_EQ(error, EBADF);
}

TEST(ChildProcess, PassesOnlyTheDescriptorsItIsGiven) {
    auto report = ipc::MakePipe();
    ASSERT_TRUE(report);
    const int handedOver = report->write.Get();
    // An inheritable descriptor that nobody handed over must not reach the child.
    const int stray = dup(report->write.Get());
    ASSERT_GE(stray, 3);
    auto child = SpawnChild({"fds", std::to_string(report->write.Get())}, {report->write.Get()});
    close(stray);
    ASSERT_TRUE(child);
    ASSERT_TRUE(child->WaitForEnd(5000));
    EXPECT_TRUE(child->Exited());
    EXPECT_EQ(child->ExitCode(), 0);
    report->write.Reset();

    std::string text;
    char buffer[256];
    ssize_t n;
    while ((n = read(report->read.Get(), buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<std::size_t>(n));
    std::set<int> fds;
    std::istringstream lines(text);
    for (int fd; lines >> fd;)
        fds.insert(fd);
    EXPECT_EQ(fds, std::set<int>{handedOver}) << text;
    // The parent's own descriptor keeps its close-on-exec flag.
    EXPECT_TRUE(fcntl(report->read.Get(), F_GETFD) & FD_CLOEXEC);
}

TEST(ProcessEnded, FollowsAPidFd) {
    auto child = SpawnChild({"sleep"});
    ASSERT_TRUE(child);
    const int pidFd = ipc::OpenPidFd(child->Pid());
    ASSERT_GE(pidFd, 0);
    EXPECT_FALSE(ipc::ProcessEnded(pidFd));
    child->Kill();
    EXPECT_TRUE(ipc::ProcessEnded(pidFd));
    close(pidFd);
    EXPECT_EQ(ipc::OpenPidFd(0), -1);
    EXPECT_FALSE(ipc::ExecutableFolder().empty());
}

} // namespace
