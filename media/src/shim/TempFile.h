#pragma once
// The "KtM" temporary files of the readers that decode a whole audio track up front: unique names
// made in the caller's temporary folder (the system's when none is given), 64-bit positional
// reads and writes, and removal when the owner lets go.

#include <fileio/OutputFile.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

namespace kstw::media::shim {

// Creates a new, empty file named "KtM" + six unique characters + ".tmp" in folder, or in the
// system's temporary folder when folder is empty, and returns its path. The file stays on disk.
// Throws std::runtime_error when no file can be created there.
std::filesystem::path CreateTempFileName(const std::wstring& folder);

// A temporary file that is deleted when the object is destroyed, and by the next start of the
// program when this one is killed first (a decoded track runs to hundreds of megabytes). Appends
// and reads are positional, so a reader on one thread and a writer on another do not share a file
// position.
class TempFile {
public:
    // Creates the file as CreateTempFileName does; throws std::runtime_error when it cannot.
    explicit TempFile(const std::wstring& folder);
    ~TempFile();
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    // Bytes written so far.
    std::uint64_t Size() const { return size_; }

    // Writes size bytes at the end of the file; false when not all of them could be written.
    bool Append(const void* data, std::size_t size);
    // Reads exactly size bytes from offset; false on an error or a short read (past the end).
    bool ReadAt(std::uint64_t offset, void* buffer, std::size_t size) const;

private:
    std::filesystem::path path_;
    int fd_ = -1;
    std::uint64_t size_ = 0;
    fileio::TemporaryRecord record_;
};

} // namespace kstw::media::shim
