#pragma once
// A read-only file with its size taken when it was opened. Reads are positional (pread), so the
// video and audio streams of one AVI file can read from it on different threads without sharing
// a file position, and every read is checked against the size before it is made.

#include <cstddef>
#include <cstdint>
#include <filesystem>

namespace kstw::media {

class AVIFileHandle {
public:
    AVIFileHandle() = default;
    ~AVIFileHandle();
    AVIFileHandle(const AVIFileHandle&) = delete;
    AVIFileHandle& operator=(const AVIFileHandle&) = delete;

    // Opens an existing file for reading; false when it cannot be opened or is not a regular file.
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

private:
    int fd_ = -1;
    std::uint64_t size_ = 0;
};

} // namespace kstw::media
