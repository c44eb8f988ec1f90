#include <fileio/OutputFile.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <fcntl.h>
#include <random>
#include <string>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

namespace fileio {

OutputFile::~OutputFile() {
    Discard();
}

namespace {

// A temporary name in the target's folder: hidden, and unique whatever else writes there.
std::filesystem::path TemporaryName(const std::filesystem::path& target, std::uint64_t random) {
    char suffix[24];
    std::snprintf(suffix, sizeof suffix, ".%012llx",
                  static_cast<unsigned long long>(random & 0xffffffffffffULL));
    std::string name = "." + target.filename().string() + suffix;
    // Names are limited in length; the long ones give up their own part.
    if (name.size() > NAME_MAX)
        name = std::string(".export") + suffix;
    return target.parent_path() / name;
}

// Renames without replacing what is there; through a hard link where the file system has no such
// rename.
bool RenameKeepingExisting(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    if (::link(from.c_str(), to.c_str()) != 0)
        return false;
    ::unlink(from.c_str());
    return true;
}

bool SyncFolder(const std::filesystem::path& folder) {
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

} // namespace

OutputFile::Created OutputFile::Create(const std::filesystem::path& path, bool noReplace) {
    Discard();
    std::filesystem::path target = path;
    struct ::stat existing {};
    bool exists = ::lstat(path.c_str(), &existing) == 0;
    if (exists && noReplace)
        return Created::Exists;
    if (exists && S_ISLNK(existing.st_mode)) {
        // The file the link names is replaced, not the link; a dangling link is replaced itself.
        std::error_code error;
        const auto resolved = std::filesystem::canonical(path, error);
        if (!error && ::stat(resolved.c_str(), &existing) == 0)
            target = resolved;
        else
            exists = false;
    }
    if ((exists && !S_ISREG(existing.st_mode)) || target.filename().empty())
        return Created::Failed;

    std::random_device random;
    for (int attempt = 0; attempt < 64; ++attempt) {
        const auto temporary = TemporaryName(target, (std::uint64_t{random()} << 32) | random());
        // Created with the permissions a new file gets here (so that they can be read back without
        // touching the process's umask), then closed to others until it is committed.
        const int fd = ::open(temporary.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return Created::Failed;
        }
        struct ::stat created {};
        if (::fstat(fd, &created) != 0 || ::fchmod(fd, S_IRUSR | S_IWUSR) != 0) {
            ::close(fd);
            ::unlink(temporary.c_str());
            return Created::Failed;
        }
        fd_ = fd;
        target_ = target;
        temporary_ = temporary;
        noReplace_ = noReplace;
        finalMode_ = (exists ? existing.st_mode : created.st_mode) & 07777;
        return Created::Ok;
    }
    return Created::Failed;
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

bool OutputFile::Commit(Publish how) {
    if (fd_ < 0)
        return false;
    bool done = ::fchmod(fd_, finalMode_) == 0 && ::fsync(fd_) == 0;
    done = ::close(fd_) == 0 && done;
    fd_ = -1;
    if (done && (noReplace_ || how == Publish::KeepExisting)) {
        done = RenameKeepingExisting(temporary_, target_);
        // Keeping the existing file is what was asked for, unless the caller wanted this one to
        // take the name and only the no-replace promise stands in the way.
        if (!done && errno == EEXIST && how == Publish::KeepExisting) {
            Discard();
            return true;
        }
    } else if (done) {
        done = ::rename(temporary_.c_str(), target_.c_str()) == 0;
    }
    if (!done) {
        Discard();
        return false;
    }
    temporary_.clear();
    // Without this the rename itself may be lost with the power, leaving neither file.
    return SyncFolder(target_.parent_path());
}

void OutputFile::Discard() {
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    if (!temporary_.empty())
        ::unlink(temporary_.c_str());
    temporary_.clear();
}

} // namespace fileio
