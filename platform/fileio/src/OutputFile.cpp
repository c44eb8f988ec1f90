#include <fileio/OutputFile.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/uio.h>
#include <unistd.h>

namespace fileio {

OutputFile::~OutputFile() {
    Close();
}

OutputFile::Created OutputFile::Create(const std::filesystem::path& path, bool noReplace) {
    Close();
    const int flags = O_RDWR | O_CREAT | O_CLOEXEC | (noReplace ? O_EXCL : O_TRUNC);
    const int fd = ::open(path.c_str(), flags, 0666);
    if (fd < 0)
        return errno == EEXIST && noReplace ? Created::Exists : Created::Failed;
    fd_ = fd;
    return Created::Ok;
}

bool OutputFile::WriteAt(std::uint64_t offset, std::span<const OutputPiece> pieces) {
    if (fd_ < 0)
        return false;
    std::size_t next = 0;   // first piece not yet (wholly) written
    std::size_t within = 0; // bytes of that piece already written
    while (next < pieces.size()) {
        batch_.clear();
        for (std::size_t i = next; i < pieces.size() && batch_.size() < IOV_MAX; ++i) {
            const std::size_t skip = i == next ? within : 0;
            if (pieces[i].size > skip)
                batch_.push_back(::iovec{const_cast<char*>(static_cast<const char*>(pieces[i].data)) + skip,
                                         pieces[i].size - skip});
        }
        if (batch_.empty())
            return true;
        const ssize_t written =
            ::pwritev(fd_, batch_.data(), static_cast<int>(batch_.size()), static_cast<off_t>(offset));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        offset += static_cast<std::uint64_t>(written);
        auto left = static_cast<std::size_t>(written);
        while (left > 0 && next < pieces.size()) {
            const std::size_t rest = pieces[next].size - within;
            if (left < rest) {
                within += left;
                left = 0;
            } else {
                left -= rest;
                ++next;
                within = 0;
            }
        }
        while (next < pieces.size() && pieces[next].size == within) {
            ++next;
            within = 0;
        }
    }
    return true;
}

bool OutputFile::WriteAt(std::uint64_t offset, const void* data, std::size_t size) {
    const OutputPiece piece{data, size};
    return WriteAt(offset, std::span<const OutputPiece>(&piece, 1));
}

bool OutputFile::Truncate(std::uint64_t size) {
    return fd_ >= 0 && ::ftruncate(fd_, static_cast<off_t>(size)) == 0;
}

bool OutputFile::Close() {
    if (fd_ < 0)
        return true;
    const bool closed = ::close(fd_) == 0;
    fd_ = -1;
    return closed;
}

} // namespace fileio
