// KtMediaQTServer: reads movies on behalf of KtMedia, which starts it with the seven arguments of
// the protocol and talks to it through the pipes, events and shared block they name.
#include "QuickTimeRequestHandler.h"
#include "QuickTimeServerLoop.h"

#include <ipc/ChildProcess.h>
#include <ipc/NamedSemaphore.h>
#include <ipc/SharedMemory.h>
#include <ipc/UniqueFd.h>
#include <qtprotocol/QuickTimeServerProtocol.h>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/log.h>
}

#include <climits>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace qtprotocol;

[[noreturn]] void End(int code) {
    std::exit(ExitStatusOf(code));
}

// Base 10, as a standard string-to-long conversion reads it: text that is no number reads as 0.
long Decimal(const char* text) {
    return std::strtol(text, nullptr, 10);
}

// A pipe end of this process open for the given access; -1 otherwise.
int PipeEnd(const char* argument, int access) {
    const long value = Decimal(argument);
    if (value <= 0 || value > INT_MAX)
        return -1;
    const int fd = static_cast<int>(value);
    struct stat info {};
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fstat(fd, &info) != 0 || !S_ISFIFO(info.st_mode) || (flags & O_ACCMODE) != access)
        return -1;
    fcntl(fd, F_SETFD, FD_CLOEXEC);
    return fd;
}

} // namespace

int main(int argc, char** argv) {
    // A client that has gone makes reply writes fail; that must not end the server.
    std::signal(SIGPIPE, SIG_IGN);
    av_log_set_level(AV_LOG_FATAL);

    if (argc != kArgumentCount + 1)
        End(ExitArgumentCount);

    auto ready = ipc::NamedSemaphore::Open(argv[1]);
    auto work = ready ? ipc::NamedSemaphore::Open(argv[2]) : nullptr;
    if (!ready || !work)
        End(ExitCannotOpenChannel);

    const int requestFd = PipeEnd(argv[3], O_RDONLY);
    const int replyFd = requestFd >= 0 ? PipeEnd(argv[4], O_WRONLY) : -1;
    if (requestFd < 0 || replyFd < 0)
        End(ExitNoPipe);
    ipc::UniqueFd request(requestFd);
    ipc::UniqueFd reply(replyFd);

    const long blockBytes = Decimal(argv[6]);
    ipc::SharedMemory::OpenError blockError = ipc::SharedMemory::OpenError::None;
    auto block = ipc::SharedMemory::Open(argv[5], blockBytes > 0 ? static_cast<std::size_t>(blockBytes) : 0,
                                         &blockError);
    if (!block)
        End(blockError == ipc::SharedMemory::OpenError::CannotOpen ? ExitCannotOpenChannel
                                                                   : ExitCannotMapBlock);

    // The parent must be the process that started this one: a pidfd of any other could watch a
    // stranger, and one opened after the parent's end could name a reused number.
    const long parent = Decimal(argv[7]);
    if (parent <= 0 || parent > INT_MAX)
        End(ExitNoParent);
    ipc::UniqueFd parentPidFd(ipc::OpenPidFd(static_cast<pid_t>(parent)));
    if (!parentPidFd.Valid() || getppid() != static_cast<pid_t>(parent))
        End(ExitNoParent);

    if (av_find_input_format("mov") == nullptr)
        End(ExitNoMovieSupport);

    qtserver::QuickTimeRequestHandler handler(reply.Get(), block->Data(), block->Size());
    if (!ready->Signal())
        End(ExitCannotOpenChannel);
    ready.reset();

    qtserver::Serve(qtserver::ServerChannels{work.get(), request.Get(), parentPidFd.Get()}, handler);
    return ExitNormal;
}
