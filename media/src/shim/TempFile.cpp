/*
 * Creates uniquely named temporary files and manages one as an append-only store that can be read
 * at any offset. Both entry points use MakeUnique: CreateTempFileName closes the descriptor and
 * leaves the file, while TempFile keeps the descriptor and removes the file in its destructor.
 */
#include "shim/TempFile.h"

#include "shim/MediaPaths.h"

#include <fileio/ReadOnlyFile.h>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <stdexcept>
#include <unistd.h>
#include <vector>

namespace kstw::media::shim {

namespace {

// Opens a fresh file from the pattern; returns its descriptor and fills path.
int MakeUnique(const std::wstring& folder, std::filesystem::path& path) {
    const std::wstring dir = folder.empty() ? SystemTempFolder() : folder;
    const auto fsDir = FsPath(dir);
    if (!fsDir)
        throw std::runtime_error("Cannot create temporary file");
    const std::string pattern = (*fsDir / "KtMXXXXXX.tmp").native();
    // mkostemps overwrites the six X's in place, so it needs a writable, zero-terminated copy.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    // The 4 is the length of ".tmp", which follows the X's; O_CLOEXEC closes the descriptor in any
    // program started later.
    const int fd = mkostemps(name.data(), 4, O_CLOEXEC);
    if (fd < 0)
        throw std::runtime_error("Cannot create temporary file");
    path = std::filesystem::path(name.data());
    return fd;
}

} // namespace

std::filesystem::path CreateTempFileName(const std::wstring& folder) {
    std::filesystem::path path;
    ::close(MakeUnique(folder, path));
    return path;
}

TempFile::TempFile(const std::wstring& folder) {
    fd_ = MakeUnique(folder, path_);
    record_.Keep(path_, fd_);
}

TempFile::~TempFile() {
    if (fd_ >= 0)
        ::close(fd_);
    std::error_code ignored;
    std::filesystem::remove(path_, ignored);
    // The record goes last, so that it still exists if the program is killed before the file is
    // removed.
    record_.Drop();
}

bool TempFile::Append(const void* data, std::size_t size) {
    const auto* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t written = ::pwrite(fd_, bytes, size, static_cast<off_t>(size_));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        bytes += written;
        size -= static_cast<std::size_t>(written);
        // The size advances with each partial write: if 60 of 100 bytes go in and the next write
        // fails, Append returns false and Size has grown by 60.
        size_ += static_cast<std::uint64_t>(written);
    }
    return true;
}

bool TempFile::ReadAt(std::uint64_t offset, void* buffer, std::size_t size) const {
    return fileio::ReadUpTo(fd_, offset, buffer, size) == static_cast<std::int64_t>(size);
}

} // namespace kstw::media::shim
