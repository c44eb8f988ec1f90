/*
 * Walks the chunks of a RIFF file through a buffered, positioned reader. Descend reads the chunk
 * at the current position, FindChunk searches forward from there among a parent's children, and
 * Ascend moves past a chunk. They share one position, so the order of calls decides what is read
 * next. Chunk ends are cut to the file size, since a header may claim more than the file holds.
 */
#include "wav/RiffChunkReader.h"

#include "core/MediaExceptions.h"

#include <wintypes/MediaRecords.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace kstw::media {

namespace {

using wintypes::FourCC;
using wintypes::ReadLE32;

constexpr std::size_t kBufferBytes = 64 * 1024;
constexpr std::uint64_t kHeaderBytes = 8;
constexpr std::uint64_t kFormTypeBytes = 4;
// pread takes a signed offset.
constexpr std::uint64_t kMaxOffset = static_cast<std::uint64_t>(INT64_MAX);

} // namespace

// These two kinds hold a four-byte form type followed by child chunks, instead of plain data.
bool RiffChunk::IsList() const {
    return id == FourCC("RIFF") || id == FourCC("LIST");
}

RiffChunkReader::RiffChunkReader(const std::filesystem::path& path) {
    if (!file_.Open(path))
        throw FileOpenException();
    // The size is taken once, at opening, and bounds every later chunk search.
    fileSize_ = file_.Size();
    buffer_.resize(kBufferBytes);
}

RiffChunkReader::~RiffChunkReader() {
    Close();
}

void RiffChunkReader::Close() {
    file_.Close();
    buffer_.clear();
    buffer_.shrink_to_fit();
    bufferFill_ = 0;
}

// Only the position changes. The buffer is kept, so a short step back or forward can still be
// served from memory, and a position past the end of the file shows up only as a short read.
bool RiffChunkReader::Seek(std::uint64_t offset) {
    if (!IsOpen() || offset > kMaxOffset)
        return false;
    position_ = offset;
    return true;
}

// Returns the bytes delivered, fewer than size only at the end of the file, or -1 on an error.
// Reading 8 bytes at position 0 fills the buffer with up to 65536 bytes, and the headers that
// follow come from memory.
std::int64_t RiffChunkReader::Read(void* buffer, std::size_t size) {
    if (!IsOpen() || (size > 0 && buffer == nullptr))
        return -1;
    auto* out = static_cast<std::uint8_t*>(buffer);
    std::size_t done = 0;
    while (done < size) {
        // Serve what the buffer holds at the position.
        if (position_ >= bufferStart_ && position_ < bufferStart_ + bufferFill_) {
            const std::size_t at = static_cast<std::size_t>(position_ - bufferStart_);
            const std::size_t take = std::min(size - done, bufferFill_ - at);
            std::memcpy(out + done, buffer_.data() + at, take);
            done += take;
            position_ += take;
            continue;
        }
        const std::size_t rest = size - done;
        // What the buffer held has been served by now, so with 1000 bytes buffered a read of
        // 100000 fetches the other 99000 directly. The buffer is left as it was and still matches
        // its own range.
        if (rest >= buffer_.size()) {
            // Large reads go straight to the caller's memory.
            const std::int64_t got = file_.ReadUpTo(position_, out + done, rest);
            if (got < 0)
                return -1;
            done += static_cast<std::size_t>(got);
            position_ += static_cast<std::uint64_t>(got);
            break;
        }
        const std::int64_t got = file_.ReadUpTo(position_, buffer_.data(), buffer_.size());
        if (got < 0) {
            // The failed read may have overwritten part of the buffer, so its old contents no
            // longer count.
            bufferFill_ = 0;
            return -1;
        }
        bufferStart_ = position_;
        bufferFill_ = static_cast<std::size_t>(got);
        if (bufferFill_ == 0)
            break; // end of the file
    }
    return static_cast<std::int64_t>(done);
}

bool RiffChunkReader::ReadExactly(void* buffer, std::size_t size) {
    return Read(buffer, size) == static_cast<std::int64_t>(size);
}

bool RiffChunkReader::ReadHeader(std::uint64_t limit, RiffChunk& chunk) {
    // The first test guards the unsigned subtraction, which would wrap for a position past the
    // limit.
    if (position_ > limit || limit - position_ < kHeaderBytes)
        return false;
    std::uint8_t header[kHeaderBytes];
    if (!ReadExactly(header, sizeof header))
        return false;
    chunk = RiffChunk{};
    chunk.id = ReadLE32(header);
    chunk.size = ReadLE32(header + 4);
    // The position is now just behind the header: for a chunk at 12, the data starts at 20.
    chunk.dataOffset = position_;
    return true;
}

// Leaves the position at the first child: for a RIFF chunk at 0, the form type fills bytes 8 to 11
// and the first child starts at 12.
bool RiffChunkReader::ReadFormType(std::uint64_t limit, RiffChunk& chunk) {
    if (chunk.size < kFormTypeBytes || position_ > limit || limit - position_ < kFormTypeBytes)
        return false;
    std::uint8_t form[kFormTypeBytes];
    if (!ReadExactly(form, sizeof form))
        return false;
    chunk.formType = ReadLE32(form);
    return true;
}

bool RiffChunkReader::Descend(RiffChunk& chunk, const RiffChunk* parent) {
    if (!IsOpen())
        return false;
    const std::uint64_t limit = parent != nullptr ? std::min(parent->End(), fileSize_) : fileSize_;
    RiffChunk found;
    if (!ReadHeader(limit, found))
        return false;
    if (found.IsList() && !ReadFormType(limit, found))
        return false;
    // The result is stored only on success, so a failed call leaves the caller's chunk unchanged,
    // though the position may have moved.
    chunk = found;
    return true;
}

// Chunks before the current position are not seen; to search a parent again, Seek back to its
// first child. After a match the position is at the chunk's data, or behind the form type of a
// list.
bool RiffChunkReader::FindChunk(std::uint32_t id, RiffChunk& chunk, const RiffChunk& parent) {
    if (!IsOpen())
        return false;
    const std::uint64_t limit = std::min(parent.End(), fileSize_);
    while (true) {
        RiffChunk candidate;
        if (!ReadHeader(limit, candidate))
            return false;
        if (candidate.id == id) {
            if (candidate.IsList() && !ReadFormType(limit, candidate))
                return false;
            chunk = candidate;
            return true;
        }
        // A chunk that claims more than its parent holds ends the search: what follows it cannot
        // be trusted to be a chunk header.
        if (candidate.End() > limit)
            return false;
        // RIFF pads chunks to an even length, so the next header follows the padding. Each round
        // moves forward by at least a header, so the loop ends at the limit.
        position_ = candidate.PaddedEnd();
    }
}

// Works from the chunk's own fields, so it does not matter how much of the chunk has been read.
bool RiffChunkReader::Ascend(const RiffChunk& chunk) {
    return Seek(chunk.PaddedEnd());
}

} // namespace kstw::media
