#pragma once
// Anonymous pipes between a program and the helper it starts, with reads and writes that finish
// the whole count (resuming after signals and short transfers). A write to a pipe whose reader has
// gone fails with EPIPE instead of raising SIGPIPE, whatever the process does with that signal.

#include <ipc/UniqueFd.h>

#include <cstddef>
#include <cstdint>
#include <optional>

namespace ipc {

struct PipeEnds {
    UniqueFd read;
    UniqueFd write;
};

// Both ends close-on-exec; nullopt when the system refuses.
std::optional<PipeEnds> MakePipe();

// Reads exactly size bytes. False on an error or when the writer closed before all had come.
bool ReadExactly(int fd, void* buffer, std::size_t size);
// Reads and drops exactly size bytes, as ReadExactly.
bool DiscardExactly(int fd, std::uint64_t size);
// Writes all size bytes. False on an error, or when a write takes nothing.
bool WriteAll(int fd, const void* data, std::size_t size);
// Bytes that a read would take now without waiting; -1 on an error.
long BytesAvailable(int fd);
// True when the pipe has no more to give and its writer has closed.
bool WriterClosed(int fd);

} // namespace ipc
