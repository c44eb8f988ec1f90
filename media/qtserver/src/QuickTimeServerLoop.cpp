/*
 * Sleeps on the work semaphore and, when woken, drains the request pipe: a four-byte command code,
 * then the payload whose size follows from that code, then the call to the handler. A wait that
 * ends without a signal is used to check on the client.
 */
#include "QuickTimeServerLoop.h"

#include <ipc/ChildProcess.h>
#include <ipc/Pipe.h>

#include <cstdint>
#include <unistd.h>
#include <vector>

namespace qtserver {

using namespace qtprotocol;

Burst ServeBurst(int requestFd, QuickTimeRequestHandler& handler, std::vector<std::uint8_t>& payload) {
    bool quit = false;
    while (ipc::BytesAvailable(requestFd) > 0) {
        std::uint8_t code[4];
        if (!ipc::ReadExactly(requestFd, code, sizeof code))
            return Burst::ReadFailed;
        // Little-endian: bytes 02 01 00 00 give 0x102. The top byte is made unsigned first, so
        // that shifting 0x80 or more does not overflow an int.
        const auto command = static_cast<std::int32_t>(code[0] | code[1] << 8 | code[2] << 16 |
                                                       static_cast<std::uint32_t>(code[3]) << 24);
        const int size = PayloadBytes(command);
        // An unknown code is dropped alone; what follows it is read as the next request.
        if (size < 0)
            continue;
        if (size > 0 && !ipc::ReadExactly(requestFd, payload.data(), static_cast<std::size_t>(size)))
            return Burst::ReadFailed;
        if (!handler.Handle(DecodeRequest(command, payload.data())))
            quit = true;
    }
    return quit ? Burst::Quit : Burst::Served;
}

void Serve(const ServerChannels& channels, QuickTimeRequestHandler& handler) {
    // One buffer serves all bursts; the 4 bytes taken off are the command code, which is read
    // separately.
    std::vector<std::uint8_t> payload(kLargestRequestBytes - 4);
    for (;;) {
        const ipc::NamedSemaphore::WaitResult woken = channels.work->Wait(kIdleWaitMs);
        if (woken == ipc::NamedSemaphore::WaitResult::Signalled) {
            const Burst burst = ServeBurst(channels.requestFd, handler, payload);
            if (burst != Burst::Served)
                return;
            continue;
        }
        // A failed wait may return at once, so the sleep keeps the loop from spinning.
        if (woken == ipc::NamedSemaphore::WaitResult::Failed)
            usleep(kIdleWaitMs * 1000);
        // Idle: a client that has ended, or closed its end of the requests, will ask nothing more.
        if (ipc::ProcessEnded(channels.parentPidFd) || ipc::WriterClosed(channels.requestFd))
            return;
    }
}

} // namespace qtserver
