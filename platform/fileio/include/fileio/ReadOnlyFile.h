#pragma once
// A read-only regular file with its size taken when it was opened: our stand-in for the shared-read
// Windows file calls the media readers make. Reads are positional (pread), so streams of one file
// can read from it on different threads without sharing a file position, and every exact read is
// checked against the size before it is made.

#include <cstddef>
#include <cstdint>
#include <filesystem>

namespace fileio {

// pread from offset until size bytes, the end of the file or an error, retrying after signals.
// Returns the bytes read (fewer than size only at the end of the file, or where an offset passes
// what pread can address), or -1 on an error.
std::int64_t ReadUpTo(int fd, std::uint64_t offset, void* buffer, std::size_t size);

// Whether path names a regular file (after symbolic links) that opens for reading: the check Open
// makes, for readers that hand the file to a library of their own (images), which must never see a
// FIFO or a device.
bool IsReadableRegularFile(const std::filesystem::path& path);

class ReadOnlyFile {
public:
    ReadOnlyFile() = default;
    ~ReadOnlyFile();
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

    // Opens an existing file for reading; false when it cannot be opened or is not a regular file.
    // A FIFO or device with a media file's name is refused without waiting on it.
    bool Open(const std::filesystem::path& path);
    void Close();
    bool IsOpen() const { return fd_ >= 0; }

    std::uint64_t Size() const { return size_; }
    // True when [offset, offset + bytes) lies inside the file.
    bool Contains(std::uint64_t offset, std::uint64_t bytes) const {
        return offset <= size_ && bytes <= size_ - offset;
    }
    // Reads exactly bytes bytes from offset; false when the range leaves the file or the read fails.
    bool ReadAt(std::uint64_t offset, void* buffer, std::size_t bytes) const;
    // Reads up to bytes bytes from offset, as the free ReadUpTo does; -1 when closed.
    std::int64_t ReadUpTo(std::uint64_t offset, void* buffer, std::size_t bytes) const;

private:
    int fd_ = -1;
    std::uint64_t size_ = 0;
};

} // namespace fileio
