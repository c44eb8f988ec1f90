#pragma once
// A small reader of RIFF files: descend into a chunk, find a chunk among the children of a parent,
// ascend past a chunk (with the pad byte of an odd size), and buffered reads from a file position.
// Sizes and offsets are 64-bit; a search never looks past its parent or the end of the file.
// One reader is used by one thread at a time (it keeps a file position).

#include <fileio/ReadOnlyFile.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <vector>

namespace kstw::media {

// A chunk as its header describes it.
struct RiffChunk {
    std::uint32_t id = 0;
    // The data bytes the header declares; it is not checked against the parent or the file.
    std::uint64_t size = 0;
    // The four bytes that open the data of 'RIFF' and 'LIST' chunks; 0 for other chunks.
    std::uint32_t formType = 0;
    // File offset of the data (for 'RIFF' and 'LIST', of the form type).
    std::uint64_t dataOffset = 0;

    std::uint64_t End() const { return dataOffset + size; }
    // Where the next chunk starts: data of odd size are followed by a pad byte.
    std::uint64_t PaddedEnd() const { return End() + (size & 1); }
    bool IsList() const;
};

class RiffChunkReader {
public:
    // Opens a regular file for reading; throws FileOpenException when it cannot.
    explicit RiffChunkReader(const std::filesystem::path& path);
    ~RiffChunkReader();
    RiffChunkReader(const RiffChunkReader&) = delete;
    RiffChunkReader& operator=(const RiffChunkReader&) = delete;

    // Releases the file; every later call fails.
    void Close();
    bool IsOpen() const { return file_.IsOpen(); }
    // The size of the file when it was opened.
    std::uint64_t FileSize() const { return fileSize_; }
    std::uint64_t Position() const { return position_; }

    // Any offset a file can have is accepted; reads past the end deliver nothing.
    bool Seek(std::uint64_t offset);
    // Reads up to size bytes from the position and advances it; fewer only at the end of the file.
    // -1 on a read error or when closed.
    std::int64_t Read(void* buffer, std::size_t size);
    // True when exactly size bytes were read.
    bool ReadExactly(void* buffer, std::size_t size);

    // Reads the header of the chunk at the position (and the form type of a list) and leaves the
    // position at its data, after the form type of a list. With a parent the header must lie inside
    // the parent's data; without one, inside the file.
    bool Descend(RiffChunk& chunk, const RiffChunk* parent = nullptr);
    // From the position, walks the children of parent for the first chunk with the id and descends
    // into it. Every chunk passed over must end inside the parent and the file; a walk that meets
    // one that does not, or reaches the parent's end, fails.
    bool FindChunk(std::uint32_t id, RiffChunk& chunk, const RiffChunk& parent);
    // Moves the position past the chunk and its pad byte.
    bool Ascend(const RiffChunk& chunk);

private:
    bool ReadHeader(std::uint64_t limit, RiffChunk& chunk);
    bool ReadFormType(std::uint64_t limit, RiffChunk& chunk);

    fileio::ReadOnlyFile file_;
    // The size when the file was opened; kept after Close.
    std::uint64_t fileSize_ = 0;
    std::uint64_t position_ = 0;
    // Bytes of the file from bufferStart_ on, as far as the last fill reached.
    std::vector<std::uint8_t> buffer_;
    std::uint64_t bufferStart_ = 0;
    std::size_t bufferFill_ = 0;
};

} // namespace kstw::media
