#include "quicktime/QuickTimeServerConnection.h"

#include <ipc/Pipe.h>
#include <kcore/KtID.h>
#include <media/KtMediaResult.h>
#include <qtprotocol/QuickTimeServerProtocol.h>

#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <unistd.h>

namespace kstw::media {

using namespace qtprotocol;

namespace {

// How often a start that waits for the ready event looks whether the server has ended instead.
constexpr int kReadyPollMs = 20;

// Removes the names of the shared block and the events on every way out of a start: once the
// server has opened them, or failed to, nobody else may.
struct ChannelNames {
    std::string block = kcore::KtID::Generate().ToStdString();
    std::string ready = kcore::KtID::Generate().ToStdString();
    std::string work = kcore::KtID::Generate().ToStdString();

    ~ChannelNames() {
        ipc::SharedMemory::Unlink(block);
        ipc::NamedSemaphore::Unlink(ready);
        ipc::NamedSemaphore::Unlink(work);
    }
};

// The server is handed its ends by number; a number below 3 would pass for a standard stream (and
// 0 for "no pipe"), so such an end moves up.
bool AboveStandardStreams(ipc::UniqueFd& fd) {
    if (fd.Get() >= 3)
        return true;
    const int moved = fcntl(fd.Get(), F_DUPFD_CLOEXEC, 3);
    if (moved < 0)
        return false;
    fd.Reset(moved);
    return true;
}

} // namespace

int QuickTimeServerConnection::Start(const std::string& program, int readyTimeoutMs,
                                     std::unique_ptr<QuickTimeServerConnection>* connection) {
    ChannelNames names;
    std::unique_ptr<QuickTimeServerConnection> made(new QuickTimeServerConnection);
    made->block_ = ipc::SharedMemory::Create(names.block, kSharedBlockBytes);
    if (!made->block_)
        return kStartSharedBlockFailed;
    auto ready = ipc::NamedSemaphore::Create(names.ready);
    made->work_ = ipc::NamedSemaphore::Create(names.work);
    if (!ready || !made->work_)
        return kStartSharedBlockFailed;

    auto requests = ipc::MakePipe();
    auto replies = requests ? ipc::MakePipe() : std::nullopt;
    if (!requests || !replies || !AboveStandardStreams(requests->read) ||
        !AboveStandardStreams(replies->write))
        return kStartPipeFailed;

    const auto line = ServerCommandLine(names.ready, names.work, requests->read.Get(), replies->write.Get(),
                                        names.block, kSharedBlockBytes, static_cast<long>(getpid()));
    if (!line)
        return kStartCommandLineTooLong;
    made->process_ = ipc::ChildProcess::Spawn(program, *line, {requests->read.Get(), replies->write.Get()});
    // Only the server holds its ends, so that its end shows here as a closed pipe.
    requests->read.Reset();
    replies->write.Reset();
    if (!made->process_)
        return kStartProcessFailed;
    made->requests_ = std::move(requests->write);
    made->replies_ = std::move(replies->read);

    // The ready event, or the server's end, whichever comes first.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(readyTimeoutMs);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        const int slice = static_cast<int>(std::clamp<long long>(left.count(), 0, kReadyPollMs));
        if (ready->Wait(slice) == ipc::NamedSemaphore::WaitResult::Signalled)
            break;
        if (!made->process_->Running()) {
            const bool noMovies =
                made->process_->Exited() && made->process_->ExitCode() == ExitStatusOf(ExitNoMovieSupport);
            return noMovies ? kStartServerUnavailable : kStartProcessFailed;
        }
        if (left.count() <= 0) {
            // A server that is late or stuck is of no use and must not linger.
            made->process_->Kill();
            return kStartServerNotReady;
        }
    }
    *connection = std::move(made);
    return 0;
}

QuickTimeServerConnection::~QuickTimeServerConnection() = default;

bool QuickTimeServerConnection::Usable() {
    return !broken_ && process_ && process_->Running();
}

bool QuickTimeServerConnection::Send(const std::vector<std::uint8_t>& request) {
    // Stale bytes can only come from a server that broke an exchange; they must not be read as the
    // answer to this one.
    for (long available = ipc::BytesAvailable(replies_.Get()); available > 0;
         available = ipc::BytesAvailable(replies_.Get())) {
        if (!ipc::DiscardExactly(replies_.Get(), static_cast<std::uint64_t>(std::min(available, 100L))))
            return false;
    }
    if (!ipc::WriteAll(requests_.Get(), request.data(), request.size()))
        return false;
    return work_->Signal();
}

bool QuickTimeServerConnection::Read(void* buffer, std::size_t size) {
    return ipc::ReadExactly(replies_.Get(), buffer, size);
}

bool QuickTimeServerConnection::Discard(std::uint64_t size) {
    return ipc::DiscardExactly(replies_.Get(), size);
}

void QuickTimeServerConnection::Break() {
    broken_ = true;
    if (process_)
        process_->Kill();
}

void QuickTimeServerConnection::Quit(int waitMs) {
    if (!broken_) {
        QuickTimeServerRequest quit;
        quit.command = CommandQuit;
        const auto bytes = EncodeRequest(quit);
        // A server that cannot be told is ended below all the same.
        if (bytes && ipc::WriteAll(requests_.Get(), bytes->data(), bytes->size()))
            work_->Signal();
    }
    requests_.Reset();
    if (process_ && !process_->WaitForEnd(waitMs))
        process_->Kill();
}

} // namespace kstw::media
