#pragma once
// KtMedia's end of the channels to one running movie server: the start handshake (shared block,
// events and pipes made owner-only, the server started from beside the program with the seven
// arguments, the names removed once both sides hold them) and the parts of an exchange.

#include <ipc/ChildProcess.h>
#include <ipc/NamedSemaphore.h>
#include <ipc/SharedMemory.h>
#include <ipc/UniqueFd.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kstw::media {

class QuickTimeServerConnection {
public:
    // Makes the channels, starts program and waits up to readyTimeoutMs for it to be ready. Returns
    // 0 with the connection, or the start code: 5 no shared block or events, 14 no pipes, 12 the
    // command line is too long, 41 the server could not be started or ended (other than with
    // "no movie support"), 42 it was not ready in time (it is ended then), 43 no movie support.
    static int Start(const std::string& program, int readyTimeoutMs,
                     std::unique_ptr<QuickTimeServerConnection>* connection);

    // Ends the server if it still runs, reaps it and closes the channels.
    ~QuickTimeServerConnection();
    QuickTimeServerConnection(const QuickTimeServerConnection&) = delete;
    QuickTimeServerConnection& operator=(const QuickTimeServerConnection&) = delete;

    // True while the server runs and the channel has not been broken.
    bool Usable();
    // Drops what an earlier exchange left in the reply pipe, writes the request in one write and
    // signals the work event. False when the request cannot be written.
    bool Send(const std::vector<std::uint8_t>& request);
    bool Read(void* buffer, std::size_t size);
    bool Discard(std::uint64_t size);
    const std::uint8_t* Block() const { return block_->Data(); }
    std::size_t BlockBytes() const { return block_->Size(); }
    // The channel can no longer be trusted (the server died, or said what it must not): the
    // server is ended, and the next start makes a new one.
    void Break();
    // Sends Quit and waits up to waitMs for the server to end; ends it when it does not.
    void Quit(int waitMs);

    pid_t ProcessId() const { return process_->Pid(); }
    ipc::ChildProcess& Process() { return *process_; }

private:
    QuickTimeServerConnection() = default;

    std::unique_ptr<ipc::ChildProcess> process_;
    ipc::UniqueFd requests_;
    ipc::UniqueFd replies_;
    std::unique_ptr<ipc::NamedSemaphore> work_;
    std::unique_ptr<ipc::SharedMemory> block_;
    bool broken_ = false;
};

} // namespace kstw::media
