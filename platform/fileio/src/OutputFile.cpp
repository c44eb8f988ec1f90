#include <fileio/OutputFile.h>

#include <identity/ProgramIdentity.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <random>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>
#include <utility>

namespace fileio {

OutputFile::~OutputFile() {
    Discard();
}

namespace {

// The first line of every record: what marks a file of that folder as one of ours.
constexpr char kRecordMarker[] = "lorvex unfinished file 1\n";
constexpr char kRecordSuffix[] = ".record";
// A record its writer is still filling in is left alone for this long.
constexpr auto kRecordGrace = std::chrono::seconds(60);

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
    error_ = 0;
    published_ = false;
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
    if ((exists && !S_ISREG(existing.st_mode)) || target.filename().empty()) {
        Fail(exists && S_ISDIR(existing.st_mode) ? EISDIR : EINVAL);
        return Created::Failed;
    }

    std::random_device random;
    for (int attempt = 0; attempt < 64; ++attempt) {
        const auto temporary = TemporaryName(target, (std::uint64_t{random()} << 32) | random());
        // Created with the permissions a new file gets here (so that they can be read back without
        // touching the process's umask), then closed to others until it is committed.
        const int fd = ::open(temporary.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            Fail(errno);
            return Created::Failed;
        }
        struct ::stat created {};
        if (::fstat(fd, &created) != 0 || ::fchmod(fd, S_IRUSR | S_IWUSR) != 0) {
            Fail(errno);
            ::close(fd);
            ::unlink(temporary.c_str());
            return Created::Failed;
        }
        fd_ = fd;
        target_ = target;
        temporary_ = temporary;
        noReplace_ = noReplace;
        finalMode_ = (exists ? existing.st_mode : created.st_mode) & 07777;
        record_.Keep(temporary, fd);
        return Created::Ok;
    }
    Fail(EEXIST);
    return Created::Failed;
}

bool OutputFile::Fail(int error) {
    error_ = error != 0 ? error : EIO;
    return false;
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
        // A write that takes nothing and names no error has found the disk full.
        if (written <= 0)
            return Fail(written < 0 ? errno : ENOSPC);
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
    if (fd_ < 0)
        return false;
    return ::ftruncate(fd_, static_cast<off_t>(size)) == 0 || Fail(errno);
}

bool OutputFile::Commit(Publish how) {
    published_ = false;
    if (fd_ < 0)
        return false;
    bool done = (::fchmod(fd_, finalMode_) == 0 && ::fsync(fd_) == 0) || Fail(errno);
    done = (::close(fd_) == 0 || Fail(errno)) && done;
    fd_ = -1;
    if (done && (noReplace_ || how == Publish::KeepExisting)) {
        done = RenameKeepingExisting(temporary_, target_) || Fail(errno);
        // Keeping the existing file is what was asked for, unless the caller wanted this one to
        // take the name and only the no-replace promise stands in the way.
        if (!done && error_ == EEXIST && how == Publish::KeepExisting) {
            error_ = 0;
            Discard();
            return true;
        }
    } else if (done) {
        done = ::rename(temporary_.c_str(), target_.c_str()) == 0 || Fail(errno);
    }
    if (!done) {
        Discard();
        return false;
    }
    temporary_.clear();
    published_ = true;
    record_.Drop();
    // Without this the rename itself may be lost with the power, leaving neither file.
    return SyncFolder(target_.parent_path()) || Fail(errno);
}

void OutputFile::Discard() {
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    if (!temporary_.empty())
        ::unlink(temporary_.c_str());
    temporary_.clear();
    record_.Drop();
}

// ---- Records of unfinished files ---------------------------------------------------------------

std::filesystem::path TemporaryRecordFolder() {
    std::filesystem::path state;
    if (const char* xdg = std::getenv("XDG_STATE_HOME"); xdg != nullptr && xdg[0] == '/')
        state = xdg;
    else if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/')
        state = std::filesystem::path(home) / ".local" / "state";
    else
        return {};
    return state / identity::kOrganizationName / identity::kDisplayName / "unfinished";
}

namespace {

// The record folder, made owner-only when missing; empty when it cannot be had.
std::filesystem::path RecordFolder() {
    const std::filesystem::path folder = TemporaryRecordFolder();
    if (folder.empty())
        return {};
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    ::chmod(folder.c_str(), S_IRWXU);
    struct ::stat info {};
    if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid())
        return {};
    return folder;
}

bool WriteWhole(int fd, const std::string& text) {
    std::size_t written = 0;
    while (written < text.size()) {
        const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        written += static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

// A record is the marker line, "<device> <inode>" of the temporary file, and its path to the end.
// The writer locks it (flock, which the system lets go of when the process ends however it ends)
// before it writes it, and removes it once the temporary file is gone.
void TemporaryRecord::Keep(const std::filesystem::path& path, int fd) {
    Drop();
    struct ::stat info {};
    if (::fstat(fd, &info) == 0)
        Write(path, info.st_dev, info.st_ino);
}

void TemporaryRecord::Write(const std::filesystem::path& path, ::dev_t device, ::ino_t inode) {
    const std::filesystem::path folder = RecordFolder();
    if (folder.empty())
        return;
    std::random_device random;
    char name[48];
    std::snprintf(name, sizeof name, "%d-%08x%08x%s", static_cast<int>(::getpid()), random(), random(),
                  kRecordSuffix);
    const std::filesystem::path record = folder / name;
    const int fd =
        ::open(record.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, S_IRUSR | S_IWUSR);
    if (fd < 0)
        return;
    // Blocking: a sweep that opened the new, empty record a moment ago lets go of it at once.
    while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
    }
    const std::string text = std::string(kRecordMarker) + std::to_string(device) + " " +
                             std::to_string(inode) + "\n" + std::filesystem::absolute(path).string();
    if (!WriteWhole(fd, text)) {
        ::unlink(record.c_str());
        ::close(fd);
        return;
    }
    fd_ = fd;
    record_ = record;
}

void TemporaryRecord::Drop() {
    if (fd_ < 0)
        return;
    ::unlink(record_.c_str());
    ::close(fd_);
    fd_ = -1;
    record_.clear();
}

namespace {

struct Record {
    ::dev_t device = 0;
    ::ino_t inode = 0;
    std::filesystem::path temporary;
};

bool ParseRecord(const std::string& text, Record& record) {
    const std::string marker = kRecordMarker;
    if (text.compare(0, marker.size(), marker) != 0)
        return false;
    const std::size_t line = text.find('\n', marker.size());
    if (line == std::string::npos || line + 1 >= text.size())
        return false;
    unsigned long long device = 0, inode = 0;
    if (std::sscanf(text.c_str() + marker.size(), "%llu %llu", &device, &inode) != 2)
        return false;
    record.device = static_cast<::dev_t>(device);
    record.inode = static_cast<::ino_t>(inode);
    record.temporary = text.substr(line + 1);
    return record.temporary.is_absolute();
}

std::string ReadSmall(int fd) {
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0 || text.size() > 64 * 1024)
            return text;
        text.append(buffer, static_cast<std::size_t>(n));
    }
}

bool IsHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
}

// The form TemporaryName gives: ".", the target's name (or "export"), ".", 12 hexadecimal digits.
bool IsTemporaryName(const std::string& name) {
    constexpr std::size_t kDigits = 12;
    if (name.size() < 2 + 1 + kDigits || name[0] != '.' || name[name.size() - kDigits - 1] != '.')
        return false;
    return std::all_of(name.end() - kDigits, name.end(), IsHexDigit);
}

bool SameFile(const struct ::stat& a, const Record& b) {
    return a.st_dev == b.device && a.st_ino == b.inode;
}

// Removes the unrecorded temporary files of one folder (see RemoveAbandonedTemporaries).
std::size_t RemoveUnrecordedTemporaries(const std::filesystem::path& folder,
                                        const std::vector<Record>& running) {
    std::error_code error;
    std::filesystem::directory_iterator entries(folder, error);
    if (error)
        return 0;
    const auto now = std::chrono::system_clock::now();
    std::size_t removed = 0;
    for (const auto& entry : entries) {
        const std::filesystem::path path = entry.path();
        if (!IsTemporaryName(path.filename().string()))
            continue;
        struct ::stat info {};
        if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid())
            continue;
        if (now - std::chrono::system_clock::from_time_t(info.st_mtime) <= kRecordGrace)
            continue;
        if (std::any_of(running.begin(), running.end(), [&](const Record& r) { return SameFile(info, r); }))
            continue;
        if (::unlink(path.c_str()) == 0)
            ++removed;
    }
    return removed;
}

} // namespace

std::size_t RemoveAbandonedTemporaries(const std::vector<std::filesystem::path>& folders) {
    const std::filesystem::path folder = TemporaryRecordFolder();
    std::error_code error;
    std::filesystem::directory_iterator entries(folder, error);
    // Without the records nothing tells a running writer's file from an abandoned one; a folder
    // never made holds none.
    if (folder.empty() || (error && error != std::errc::no_such_file_or_directory))
        return 0;
    std::size_t removed = 0;
    std::vector<Record> running;
    std::vector<std::filesystem::path> swept = folders;
    for (const auto& entry : entries) {
        const std::filesystem::path path = entry.path();
        if (path.extension() != kRecordSuffix)
            continue;
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0)
            continue;
        struct ::stat info {};
        if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
            ::close(fd);
            continue;
        }
        // A record whose writer still runs is locked: its file stays, wherever it lies.
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            Record record;
            if (ParseRecord(ReadSmall(fd), record)) {
                swept.push_back(record.temporary.parent_path());
                running.push_back(std::move(record));
            }
            ::close(fd);
            continue;
        }
        Record record;
        if (ParseRecord(ReadSmall(fd), record)) {
            swept.push_back(record.temporary.parent_path());
            struct ::stat temporary {};
            if (::lstat(record.temporary.c_str(), &temporary) == 0 && S_ISREG(temporary.st_mode) &&
                temporary.st_dev == record.device && temporary.st_ino == record.inode &&
                temporary.st_uid == ::geteuid() && ::unlink(record.temporary.c_str()) == 0)
                ++removed;
            ::unlink(path.c_str());
        } else if (std::chrono::system_clock::now() - std::chrono::system_clock::from_time_t(info.st_mtime) >
                   kRecordGrace) {
            // Its writer ended before it wrote the record whole.
            ::unlink(path.c_str());
        }
        ::close(fd);
    }
    // Each folder once, however many records and names lead to it.
    std::vector<std::pair<::dev_t, ::ino_t>> seen;
    for (const std::filesystem::path& path : swept) {
        struct ::stat info {};
        if (path.empty() || ::stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
            continue;
        const std::pair<::dev_t, ::ino_t> identity{info.st_dev, info.st_ino};
        if (std::find(seen.begin(), seen.end(), identity) != seen.end())
            continue;
        seen.push_back(identity);
        removed += RemoveUnrecordedTemporaries(path, running);
    }
    return removed;
}

} // namespace fileio
