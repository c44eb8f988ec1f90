/*
 * Opens a regular file and reads exact ranges from it, looping until a request is complete.
 */
#include "avi/AVIFileHandle.h"

#include <cerrno>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace kstw::media {

AVIFileHandle::~AVIFileHandle() {
    Close();
}

bool AVIFileHandle::Open(const std::filesystem::path& path) {
    Close();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return false;
    }
    // Set only after both checks, so a failed Open leaves the handle closed with size 0.
    fd_ = fd;
    size_ = static_cast<std::uint64_t>(info.st_size);
    return true;
}

void AVIFileHandle::Close() {
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    size_ = 0;
}

bool AVIFileHandle::ReadAt(std::uint64_t offset, void* buffer, std::size_t bytes) const {
    if (fd_ < 0 || !Contains(offset, bytes))
        return false;
    auto* out = static_cast<char*>(buffer);
    while (bytes > 0) {
        const ssize_t got = ::pread(fd_, out, bytes, static_cast<off_t>(offset));
        // A signal interrupted the call before any data arrived; the same range is tried again.
        if (got < 0 && errno == EINTR)
            continue;
        // Zero means the file ended early, for instance because it shrank after Open.
        if (got <= 0)
            return false;
        out += got;
        bytes -= static_cast<std::size_t>(got);
        offset += static_cast<std::uint64_t>(got);
    }
    return true;
}

} // namespace kstw::media
