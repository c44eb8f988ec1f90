/*
 * Opens a regular file, fixes its size at that moment, and serves positional reads through one
 * pread loop that the exact and the up-to member reads share.
 */
#include <fileio/ReadOnlyFile.h>

#include <cerrno>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace fileio {

std::int64_t ReadUpTo(int fd, std::uint64_t offset, void* buffer, std::size_t size) {
    constexpr auto kMaxOffset = static_cast<std::uint64_t>(std::numeric_limits<off_t>::max());
    auto* out = static_cast<char*>(buffer);
    std::size_t done = 0;
    // The offset is tested first so that the subtraction cannot wrap; together the tests keep
    // offset + done within off_t, so the cast never turns negative.
    while (done < size && offset <= kMaxOffset && done <= kMaxOffset - offset) {
        const ssize_t got = ::pread(fd, out + done, size - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        // Bytes already read by earlier rounds are not reported when a later one fails.
        if (got < 0)
            return -1;
        if (got == 0)
            break;
        done += static_cast<std::size_t>(got);
    }
    return static_cast<std::int64_t>(done);
}

bool IsReadableRegularFile(const std::filesystem::path& path) {
    ReadOnlyFile file;
    return file.Open(path);
}

ReadOnlyFile::~ReadOnlyFile() {
    Close();
}

bool ReadOnlyFile::Open(const std::filesystem::path& path) {
    Close();
    // Non-blocking, so that opening a FIFO does not wait for a writer; it is refused below with
    // every other file that is not a regular one. Reads of regular files never block anyway.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat info {};
    // Asks the descriptor, not the path, so the file checked is the one that was opened even if
    // the name changes meanwhile.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return false;
    }
    fd_ = fd;
    size_ = static_cast<std::uint64_t>(info.st_size);
    return true;
}

void ReadOnlyFile::Close() {
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    size_ = 0;
}

bool ReadOnlyFile::ReadAt(std::uint64_t offset, void* buffer, std::size_t bytes) const {
    // Contains alone would accept a closed file for offset 0 and 0 bytes, since 0 <= 0.
    if (fd_ < 0 || !Contains(offset, bytes))
        return false;
    // A file cut shorter since Open passes the range check but yields fewer bytes, which this
    // comparison turns into false.
    return fileio::ReadUpTo(fd_, offset, buffer, bytes) == static_cast<std::int64_t>(bytes);
}

std::int64_t ReadOnlyFile::ReadUpTo(std::uint64_t offset, void* buffer, std::size_t bytes) const {
    if (fd_ < 0)
        return -1;
    return fileio::ReadUpTo(fd_, offset, buffer, bytes);
}

} // namespace fileio
