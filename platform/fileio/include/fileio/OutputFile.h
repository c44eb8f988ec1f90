#pragma once
// A file created and filled by position: our stand-in for the Windows file calls with which the
// media writers write. Every write is checked: a short or failed write (a full disk, a file-size
// limit) answers false, so that the writer can report it.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <sys/uio.h>
#include <vector>

namespace fileio {

// One run of bytes of a gathered write.
struct OutputPiece {
    const void* data = nullptr;
    std::size_t size = 0;
};

class OutputFile {
public:
    enum class Created { Ok, Exists, Failed };

    OutputFile() = default;
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Creates the file, or truncates an existing one unless noReplace is set; with noReplace an
    // existing file is left untouched (the check and the creation are one step).
    Created Create(const std::filesystem::path& path, bool noReplace);
    bool IsOpen() const { return fd_ >= 0; }

    // Writes all pieces, one after the other, from offset.
    bool WriteAt(std::uint64_t offset, std::span<const OutputPiece> pieces);
    bool WriteAt(std::uint64_t offset, const void* data, std::size_t size);
    // Cuts the file to size bytes.
    bool Truncate(std::uint64_t size);
    // Closes the file; false when closing reported an error (data that never reached the disk).
    bool Close();

private:
    int fd_ = -1;
    std::vector<::iovec> batch_;
};

} // namespace fileio
