// The movie server as a process: its start codes as the library reports them, its exit codes, the
// protocol over its real channels, and its end when the program that started it dies.
#include "QuickTimeTestSupport.h"

#include "quicktime/QuickTimeServerConnection.h"

#include <ipc/ChildProcess.h>
#include <ipc/NamedSemaphore.h>
#include <ipc/Pipe.h>
#include <ipc/SharedMemory.h>
#include <kcore/KtID.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

using namespace kstw::media;
using namespace qtprotocol;
using qttest::U16;

namespace {

bool ProcessGone(pid_t pid) {
    return kill(pid, 0) == -1 && errno == ESRCH;
}

std::vector<std::uint8_t> Request(std::int32_t command, const std::filesystem::path& movie) {
    QuickTimeServerRequest request;
    request.command = command;
    request.moviePath = U16(movie);
    return *EncodeRequest(request);
}

std::vector<std::uint8_t> Join(std::vector<std::uint8_t> a, const std::vector<std::uint8_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

QuickTimeReplyHeader ReadHeader(QuickTimeServerConnection& connection) {
    std::uint8_t bytes[kReplyHeaderBytes] = {};
    EXPECT_TRUE(connection.Read(bytes, sizeof bytes));
    return DecodeHeader(bytes);
}

std::unique_ptr<QuickTimeServerConnection> Connect() {
    std::unique_ptr<QuickTimeServerConnection> connection;
    EXPECT_EQ(QuickTimeServerConnection::Start(kServerProgram, 30000, &connection), 0);
    return connection;
}

class FakeServer : public ::testing::Test {
protected:
    void TearDown() override {
        KtMediaShutdown();
        unsetenv("QTSERVER_FAKE");
        unsetenv("QTSERVER_FAKE_PID");
        SetQuickTimeServerProgram(kServerProgram, 30000);
    }
};

TEST_F(FakeServer, StartCodesTellHowTheServerFailed) {
    mediatest::ScratchDir dir;
    const auto pidFile = dir / "pid";
    setenv("QTSERVER_FAKE_PID", pidFile.c_str(), 1);
    struct Case {
        const char* program;
        const char* mode;
        int timeoutMs;
        int code;
    } cases[] = {
        {"qtserver_fake", "unavailable", 30000, kStartServerUnavailable},
        {"qtserver_fake", "exit", 30000, kStartProcessFailed},
        {"qtserver_fake", "crash", 30000, kStartProcessFailed},
        {"qtserver_fake", "hang", 300, kStartServerNotReady},
        {"no-such-server", "exit", 30000, kStartProcessFailed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.program) + " " + c.mode);
        std::filesystem::remove(pidFile);
        setenv("QTSERVER_FAKE", c.mode, 1);
        SetQuickTimeServerProgram(c.program, c.timeoutMs);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(KtMediaStartup(nullptr), c.code);
        // An end during start-up is reported at once, not after the whole wait.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
        EXPECT_FALSE(QuickTimeServerRunning());
        EXPECT_EQ(QuickTimeServerProcessId(), 0);
        if (std::filesystem::exists(pidFile)) {
            // Whatever the outcome, no server is left running or unreaped.
            pid_t pid = 0;
            std::ifstream(pidFile) >> pid;
            ASSERT_GT(pid, 0);
            EXPECT_TRUE(ProcessGone(pid)) << pid;
        }
    }

    // Movies are refused while there is no server.
    const auto movie = dir / "phone.3gp";
    mediatest::WriteMovie(movie, qttest::SmallMovie());
    KtAbstractMediaFile* file = nullptr;
    EXPECT_EQ(KtMediaFileCreate(qttest::Wide(movie).c_str(), &file), kMediaCannotOpen);
    EXPECT_EQ(file, nullptr);
}

// The names and descriptors of a server start made by hand, so that each argument can be spoiled.
struct Channels {
    std::string ready = kcore::KtID::Generate().ToStdString();
    std::string work = kcore::KtID::Generate().ToStdString();
    std::string block = kcore::KtID::Generate().ToStdString();
    std::unique_ptr<ipc::NamedSemaphore> readyEvent = ipc::NamedSemaphore::Create(ready);
    std::unique_ptr<ipc::NamedSemaphore> workEvent = ipc::NamedSemaphore::Create(work);
    std::unique_ptr<ipc::SharedMemory> shared = ipc::SharedMemory::Create(block, kSharedBlockBytes);
    ipc::PipeEnds requests = *ipc::MakePipe();
    ipc::PipeEnds replies = *ipc::MakePipe();

    ~Channels() {
        ipc::NamedSemaphore::Unlink(ready);
        ipc::NamedSemaphore::Unlink(work);
        ipc::SharedMemory::Unlink(block);
    }

    std::vector<std::string> Arguments() const {
        return *ServerCommandLine(ready, work, requests.read.Get(), replies.write.Get(), block,
                                  kSharedBlockBytes, getpid());
    }
};

TEST(QuickTimeServerProcess, EachStartUpFailureEndsWithItsOwnCode) {
    mediatest::ScratchDir dir;
    mediatest::WriteBytes(dir / "plain", {1, 2, 3});
    ipc::UniqueFd plain(open((dir / "plain").c_str(), O_RDONLY | O_CLOEXEC));
    ASSERT_TRUE(plain.Valid());

    struct Case {
        const char* what;
        std::size_t position; // 0: drop the last argument, 8: add one
        std::string value;
        int exitCode;
    } cases[] = {
        {"six arguments", 0, "", ExitArgumentCount},
        {"eight arguments", 8, "extra", ExitArgumentCount},
        {"ready event", 1, "no-such-event", ExitCannotOpenChannel},
        {"work event", 2, "no-such-event", ExitCannotOpenChannel},
        {"request pipe 0", 3, "0", ExitNoPipe},
        {"request pipe text", 3, "pipe", ExitNoPipe},
        {"request pipe is a file", 3, std::to_string(plain.Get()), ExitNoPipe},
        {"reply pipe 0", 4, "0", ExitNoPipe},
        {"shared block", 5, "no-such-block", ExitCannotOpenChannel},
        {"block size 0", 6, "0", ExitCannotMapBlock},
        {"block size beyond the block", 6, std::to_string(kSharedBlockBytes + 1), ExitCannotMapBlock},
        {"parent 0", 7, "0", ExitNoParent},
        {"parent that is not the parent", 7, "1", ExitNoParent},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Channels channels;
        std::vector<std::string> arguments = channels.Arguments();
        if (c.position == 0)
            arguments.pop_back();
        else if (c.position == 8)
            arguments.push_back(c.value);
        else
            arguments[c.position] = c.value;
        auto server = ipc::ChildProcess::Spawn(
            kServerProgram, arguments,
            {channels.requests.read.Get(), channels.replies.write.Get(), plain.Get()});
        ASSERT_TRUE(server);
        ASSERT_TRUE(server->WaitForEnd(10000));
        EXPECT_TRUE(server->Exited());
        EXPECT_EQ(server->ExitCode(), ExitStatusOf(c.exitCode));
        EXPECT_EQ(channels.readyEvent->Wait(0), ipc::NamedSemaphore::WaitResult::TimedOut);
    }

    // With every argument right the server becomes ready, and Quit ends it with 0.
    Channels channels;
    auto server = ipc::ChildProcess::Spawn(kServerProgram, channels.Arguments(),
                                           {channels.requests.read.Get(), channels.replies.write.Get()});
    ASSERT_TRUE(server);
    ASSERT_EQ(channels.readyEvent->Wait(10000), ipc::NamedSemaphore::WaitResult::Signalled);
    const std::uint8_t quit[4] = {CommandQuit, 0, 0, 0};
    ASSERT_TRUE(ipc::WriteAll(channels.requests.write.Get(), quit, 4));
    channels.workEvent->Signal();
    ASSERT_TRUE(server->WaitForEnd(5000));
    EXPECT_TRUE(server->Exited());
    EXPECT_EQ(server->ExitCode(), 0);
}

TEST(QuickTimeServerProcess, RequestsOfOneBurstAreServedInOrderAndUnknownCodesAlone) {
    mediatest::ScratchDir dir;
    const auto movie = dir / "m.mov";
    mediatest::WriteMovie(movie, qttest::SmallMovie());
    auto connection = Connect();
    ASSERT_TRUE(connection);

    // Code 9 is dropped after its four bytes; the open behind it is read and answered alone.
    const std::vector<std::uint8_t> unknown = {9, 0, 0, 0};
    ASSERT_TRUE(connection->Send(Join(unknown, Request(CommandOpenMovie, movie))));
    QuickTimeReplyHeader header = ReadHeader(*connection);
    EXPECT_EQ(header.status, StatusSuccess);
    EXPECT_EQ(header.kind, KindOpenClose);

    // A path field without a terminator gets an error in a reply of full size.
    std::vector<std::uint8_t> malformed(524, 'a');
    malformed[0] = CommandDescribeVideo;
    malformed[1] = malformed[2] = malformed[3] = 0;
    ASSERT_TRUE(connection->Send(malformed));
    VideoReplyBytes video{};
    ASSERT_TRUE(connection->Read(video.data(), video.size()));
    EXPECT_EQ(DecodeVideoInfo(video).header.status, StatusNotOpen);
    // A lone surrogate is no path.
    QuickTimeServerRequest lone;
    lone.command = CommandOpenMovie;
    lone.moviePath = u"/tmp/\xD800.mov";
    ASSERT_TRUE(connection->Send(*EncodeRequest(lone)));
    EXPECT_EQ(ReadHeader(*connection).status, StatusOpenFailed);

    // Requests after Quit in the same burst are still served; then the server ends with 0.
    const std::vector<std::uint8_t> quit = {CommandQuit, 0, 0, 0};
    ASSERT_TRUE(connection->Send(Join(quit, Request(CommandCloseMovie, movie))));
    header = ReadHeader(*connection);
    EXPECT_EQ(header.status, StatusSuccess);
    EXPECT_EQ(header.kind, KindOpenClose);
    ipc::ChildProcess& process = connection->Process();
    ASSERT_TRUE(process.WaitForEnd(5000));
    EXPECT_TRUE(process.Exited());
    EXPECT_EQ(process.ExitCode(), 0);
}

TEST(QuickTimeServerProcess, FramesLargerThanTheBlockTravelOnThePipe) {
    mediatest::ScratchDir dir;
    const auto movie = dir / "m.mov";
    mediatest::WriteMovie(movie, qttest::SmallMovie());
    auto connection = Connect();
    ASSERT_TRUE(connection);
    ASSERT_TRUE(connection->Send(Request(CommandOpenMovie, movie)));
    ASSERT_EQ(ReadHeader(*connection).status, StatusSuccess);
    ASSERT_TRUE(connection->Send(Request(CommandDescribeVideo, movie)));
    VideoReplyBytes video{};
    ASSERT_TRUE(connection->Read(video.data(), video.size()));
    ASSERT_EQ(DecodeVideoInfo(video).frameCount, 3);

    auto frameRequest = [&](int width, int height, bool alpha) {
        QuickTimeServerRequest request;
        request.command = CommandExtractFrame;
        request.moviePath = U16(movie);
        request.frameIndex = 1;
        request.width = width;
        request.height = height;
        request.alpha = alpha;
        return *EncodeRequest(request);
    };
    // 2400 x 1800 x 4 = 17280000 bytes, above the 16 MiB of the block.
    ASSERT_TRUE(connection->Send(frameRequest(2400, 1800, true)));
    FrameReplyBytes bytes{};
    ASSERT_TRUE(connection->Read(bytes.data(), bytes.size()));
    QuickTimeFrameReply reply = DecodeFrameReply(bytes);
    EXPECT_EQ(reply.header.status, StatusSuccess);
    EXPECT_EQ(reply.byteCount, 17280000u);
    EXPECT_FALSE(reply.inSharedBlock);
    std::vector<std::uint8_t> pixels(reply.byteCount);
    ASSERT_TRUE(connection->Read(pixels.data(), pixels.size()));
    // The top-left corner is the scaled top-left pixel.
    const mediatest::Rgb corner = mediatest::PatternPixel(0, 0, 1);
    EXPECT_NEAR(pixels[0], corner.b, 2);
    EXPECT_NEAR(pixels[1], corner.g, 2);
    EXPECT_NEAR(pixels[2], corner.r, 2);
    EXPECT_EQ(pixels[3], 255);

    // 5 x 4 x 3 = 60 bytes fit: they are in the block, and the marker is on the pipe.
    ASSERT_TRUE(connection->Send(frameRequest(5, 4, false)));
    ASSERT_TRUE(connection->Read(bytes.data(), bytes.size()));
    reply = DecodeFrameReply(bytes);
    EXPECT_EQ(reply.byteCount, 60u);
    EXPECT_TRUE(reply.inSharedBlock);
    std::uint8_t marker = 0;
    ASSERT_TRUE(connection->Read(&marker, 1));
    EXPECT_EQ(marker, kFrameMarker);
    EXPECT_TRUE(qttest::IsPattern(connection->Block(), 5, 4, 1, false));
}

TEST(QuickTimeServerProcess, EndsSoonAfterTheProgramThatStartedIt) {
    // Orphans of this test become its children, so that the server's end can be awaited here.
    ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    auto report = ipc::MakePipe();
    ASSERT_TRUE(report);
    auto parent = ipc::ChildProcess::Spawn(
        "qtserver_parent", {"qtserver_parent", std::to_string(report->write.Get())}, {report->write.Get()});
    ASSERT_TRUE(parent);
    report->write.Reset();
    char text[32] = {};
    std::size_t got = 0;
    while (got < sizeof text - 1) {
        const ssize_t n = read(report->read.Get(), text + got, sizeof text - 1 - got);
        if (n <= 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    const pid_t server = static_cast<pid_t>(std::atoi(text));
    ASSERT_GT(server, 0) << text;

    parent->Kill();
    const auto killed = std::chrono::steady_clock::now();
    int status = 0;
    pid_t reaped = 0;
    while ((reaped = waitpid(server, &status, WNOHANG)) == 0 &&
           std::chrono::steady_clock::now() - killed < std::chrono::seconds(5))
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(reaped, server);
    const auto took = std::chrono::steady_clock::now() - killed;
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_LT(took, std::chrono::milliseconds(1000));
}

} // namespace
