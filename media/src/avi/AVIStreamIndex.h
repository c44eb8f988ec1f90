#pragma once
// The chunk index of one AVI stream: turns a position (a frame of video, a block of audio) into
// the file range that holds it. It is always organised as a super index whose entries each stand
// for one standard index: either the OpenDML super index of the stream, whose standard indexes
// ('ix##' chunks) are loaded from the file on demand, or a single synthetic entry whose standard
// index is held in memory as a whole (built from 'idx1' or from an index of chunks in 'strl').
// Each standard index is read from the file once, whether it loads or not: a walk over a stream's
// positions (a search for the last frame that is not empty) reads no index twice. Two super entries
// may not share the bytes of one chunk, so that what is kept stays within the file's size.

#include <fileio/ReadOnlyFile.h>

#include <wintypes/HResult.h>

#include <cstdint>
#include <map>
#include <vector>

namespace kstw::media {

// One entry of an OpenDML super index.
struct AVISuperIndexEntry {
    std::uint64_t offset = 0;   // file position of the 'ix##' chunk header
    std::uint32_t size = 0;     // bytes of that chunk, header included
    std::uint32_t duration = 0; // positions it covers
};

// One chunk of stream data.
struct AVIIndexEntry {
    std::uint64_t offset = 0; // file position of the chunk's data (after its 8-byte header)
    std::uint32_t size = 0;   // bytes of data
    bool key = true;
};

// Where a position lies in the file.
struct AVIChunkLocation {
    std::uint64_t offset = 0; // file position of the position's first byte
    // Bytes of this position: the whole chunk when the sample size is 0, else at most the sample
    // size (less when the chunk ends early).
    std::uint32_t bytes = 0;
    // Bytes from offset to the end of the chunk.
    std::uint64_t bytesToChunkEnd = 0;
    bool key = true;
    // Positions from this one to the end of its chunk (at least 1).
    std::uint64_t positionsLeft = 1;
};

class AVIStreamIndex {
public:
    // Bytes per position: 0 means every chunk is one position (video frames).
    void SetSampleSize(std::uint32_t sampleSize) { sampleSize_ = sampleSize; }
    std::uint32_t SampleSize() const { return sampleSize_; }
    // The two digits that name the stream's chunks ("00" for stream 0), which every 'ix##' chunk
    // of the stream must carry.
    void SetStreamNumber(int number) { streamNumber_ = number; }

    // Makes entries the OpenDML super index. An empty list leaves the index empty.
    void SetSuperIndex(std::vector<AVISuperIndexEntry> entries);
    // Adds a chunk to the in-memory standard index (and makes the index an in-memory one).
    void AppendEntry(const AVIIndexEntry& entry);

    bool IsOpenDML() const { return openDML_; }
    bool Empty() const { return super_.empty(); }
    // Frames or blocks in the stream: the sum of the super entries' durations.
    std::uint64_t PositionCount() const { return total_; }

    // The file range of position p. E_FAIL without an index, or when the standard index that should
    // hold p cannot be read or does not hold it; E_INVALIDARG when p is beyond the last entry.
    wintypes::HRESULT Lookup(std::uint64_t p, const fileio::ReadOnlyFile& file, AVIChunkLocation& out);

private:
    // The standard index of one super entry.
    struct StandardIndex {
        enum class State : std::uint8_t { NotRead, Unreadable, Read };
        State state = State::NotRead;
        std::vector<AVIIndexEntry> entries;
        // With a sample size: first position of every entry, and the total after the last.
        std::vector<std::uint64_t> first;
        bool positionsValid = false;
    };

    std::uint64_t Span(std::uint32_t size) const;
    // Reads the standard index of the super entry into its record; the state says how it went.
    void LoadStandardIndex(std::size_t superEntry, const fileio::ReadOnlyFile& file);
    void ComputeEntryPositions(StandardIndex& index) const;

    std::uint32_t sampleSize_ = 0;
    int streamNumber_ = 0;
    bool openDML_ = false;

    std::vector<AVISuperIndexEntry> super_;
    // First position of every super entry, and the total after the last.
    std::vector<std::uint64_t> superFirst_;
    std::uint64_t total_ = 0;

    // One per super entry.
    std::vector<StandardIndex> standard_;
    // The file ranges of the standard indexes read so far, by start.
    std::map<std::uint64_t, std::uint64_t> readRanges_;
};

} // namespace kstw::media
