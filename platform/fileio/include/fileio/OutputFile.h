#pragma once
// A file created and filled by position: our stand-in for the Windows file calls with which the
// media writers write. Every write is checked: a short or failed write (a full disk, a file-size
// limit) answers false, so that the writer can report it.
//
// The file is written under a temporary name beside its target and takes the target's name only
// when it is committed, so that an export that fails, is given up or is killed never destroys the
// file it was to replace. While it is written, a record of the temporary file lies in the user's
// state folder (${XDG_STATE_HOME:-~/.local/state}/<organisation>/<program>/unfinished), locked by
// the writing process: a later run removes the temporary files of writers that were killed
// (RemoveAbandonedTemporaries), and no others.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <sys/types.h>
#include <sys/uio.h>
#include <vector>

namespace fileio {

// The record of one temporary file in the user's state folder (see above), locked while this
// object lives: a later run removes the file if this process is killed before Drop. For any
// program-made temporary file that must not outlive its writer, not only the output files.
class TemporaryRecord {
public:
    TemporaryRecord() = default;
    ~TemporaryRecord() { Drop(); }
    TemporaryRecord(const TemporaryRecord&) = delete;
    TemporaryRecord& operator=(const TemporaryRecord&) = delete;

    // Records the file at path, which must be the one open as fd; a record kept before is dropped.
    // Without a state folder nothing is recorded (the file then stays after a kill).
    void Keep(const std::filesystem::path& path, int fd);
    // Removes the record; the file itself is the caller's.
    void Drop();

private:
    void Write(const std::filesystem::path& path, ::dev_t device, ::ino_t inode);

    int fd_ = -1;
    std::filesystem::path record_;
};

// One run of bytes of a gathered write.
struct OutputPiece {
    const void* data = nullptr;
    std::size_t size = 0;
};

class OutputFile {
public:
    enum class Created { Ok, Exists, Failed };
    // How a finished file takes its target's name: over an existing file, or only where none is.
    enum class Publish { Replace, KeepExisting };

    OutputFile() = default;
    // An uncommitted file is discarded.
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Creates an empty temporary file, readable by its owner only, in the folder of path (of the
    // file it names when path is a symbolic link); path itself is not touched. With noReplace an
    // existing path is refused (Exists), and Commit will not replace one that appears meanwhile.
    // Failed also when path names a folder or anything else that is not a regular file.
    Created Create(const std::filesystem::path& path, bool noReplace);
    bool IsOpen() const { return fd_ >= 0; }
    // Where the data goes until Commit: for writers that open the file by name themselves.
    const std::filesystem::path& TemporaryPath() const { return temporary_; }

    // Writes all pieces, one after the other, from offset.
    bool WriteAt(std::uint64_t offset, std::span<const OutputPiece> pieces);
    bool WriteAt(std::uint64_t offset, const void* data, std::size_t size);
    // Cuts the file to size bytes.
    bool Truncate(std::uint64_t size);

    // Puts the data on the disk, gives the file the permissions of the file it replaces (or the
    // ones a new file gets), renames it to the target and puts the folder entry on the disk. With
    // KeepExisting an existing target is kept and this file removed, which is success. false when
    // any step failed, or the target exists and Replace was asked of a file created with noReplace:
    // the temporary file is then removed and the target left as it was.
    bool Commit(Publish how);
    // Closes and removes the temporary file; the target is left as it was.
    void Discard();

    // The system's error number of the step that failed last (ENOSPC, EACCES, ENOENT, ...), or 0.
    int Error() const { return error_; }
    // Whether the last Commit gave the file its target's name: also when only putting the folder
    // entry on the disk failed afterwards, which Commit answers false.
    bool Published() const { return published_; }

private:
    bool Fail(int error);

    int fd_ = -1;
    std::filesystem::path target_;
    std::filesystem::path temporary_;
    bool noReplace_ = false;
    ::mode_t finalMode_ = 0;
    int error_ = 0;
    bool published_ = false;
    // The record of the temporary file, locked while this object writes it.
    TemporaryRecord record_;
    std::vector<::iovec> batch_;
};

// The folder of the records; empty when the environment names no home.
std::filesystem::path TemporaryRecordFolder();

// Removes the temporary files whose writers no longer run (a killed export or save) and their
// records; a running writer's, of this process or another, stay. A file is removed only when it is
// still the one its record names (the same file system and inode, owned by this user, a regular
// file). Then, in the given folders and in the folder of every temporary file a record names, it
// removes the files of a temporary file's naming (".<target name>.<12 hex digits>", regular, this
// user's) that no running writer's record names and that nobody has written for longer than a
// record's grace period: a writer killed between making its file and writing its record left one
// that nothing records. No other folder is looked into, and none below those. Returns how many
// were removed. The program calls it once when it starts.
std::size_t RemoveAbandonedTemporaries(const std::vector<std::filesystem::path>& folders = {});

} // namespace fileio
