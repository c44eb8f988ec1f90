/*
 * Maps a stream position to the place of its bytes in the file through two levels: super entries
 * that each cover a run of positions, and standard indexes that list the chunks of one run.
 * SetSuperIndex fills the upper level and leaves the lower one for Lookup to read from the file on
 * demand, while AppendEntry builds a single standard index in memory. A position is a whole chunk
 * when the sample size is 0, otherwise one block of that size. AppendEntry adds to total_ with the
 * sample size in force at that moment.
 */
#include "avi/AVIStreamIndex.h"

#include <wintypes/MediaRecords.h>

#include <algorithm>
#include <iterator>
#include <limits>

namespace kstw::media {

using namespace wintypes;

namespace {

// Header of an 'ix##' chunk: fourcc, size, wLongsPerEntry, bIndexSubType, bIndexType,
// nEntriesInUse, dwChunkId, qwBaseOffset, dwReserved; entries of two longs follow.
constexpr std::uint64_t kStandardIndexHeader = 32;
constexpr std::uint64_t kStandardIndexEntry = 8;
constexpr std::uint8_t kIndexOfChunks = 1;

} // namespace

// Replaces whatever was indexed before. superFirst_ holds running sums plus an end mark: durations
// 10, 0 and 5 give 0, 10, 10, 15. An empty list leaves the index blank, so that Lookup fails and
// the next AppendEntry starts afresh.
void AVIStreamIndex::SetSuperIndex(std::vector<AVISuperIndexEntry> entries) {
    super_ = std::move(entries);
    superFirst_.clear();
    superFirst_.reserve(super_.size() + 1);
    total_ = 0;
    for (const AVISuperIndexEntry& entry : super_) {
        superFirst_.push_back(total_);
        total_ += entry.duration;
    }
    superFirst_.push_back(total_);
    openDML_ = !super_.empty();
    if (super_.empty())
        superFirst_.clear();
    standard_.assign(super_.size(), StandardIndex{});
    // Ranges kept from the former entries would make LoadStandardIndex refuse the same bytes for
    // the new ones.
    readRanges_.clear();
}

void AVIStreamIndex::AppendEntry(const AVIIndexEntry& entry) {
    if (openDML_ || super_.empty()) {
        // One synthetic super entry stands for the whole in-memory standard index.
        super_.assign(1, AVISuperIndexEntry{});
        superFirst_.assign(2, 0);
        standard_.assign(1, StandardIndex{});
        // Marked as read so that Lookup never goes to the file for this entry, which names no
        // index chunk there.
        standard_[0].state = StandardIndex::State::Read;
        readRanges_.clear();
        total_ = 0;
        openDML_ = false;
    }
    standard_[0].entries.push_back(entry);
    // Positions are worked out again at the next Lookup, not on every append.
    standard_[0].positionsValid = false;
    total_ += Span(entry.size);
    superFirst_[1] = total_;
}

// Positions a chunk takes, rounded up so that a partial last block counts: with a sample size of
// 4, 10 bytes span 3. An empty chunk still takes one.
std::uint64_t AVIStreamIndex::Span(std::uint32_t size) const {
    if (sampleSize_ == 0 || size <= sampleSize_)
        return 1;
    return (static_cast<std::uint64_t>(size) + sampleSize_ - 1) / sampleSize_;
}

// Gives each chunk its first position within this standard index, plus an end mark: sizes 8, 10
// and 0 with a sample size of 4 give 0, 2, 5, 6. With a sample size of 0 the list stays empty, as
// the position is then the entry number itself.
void AVIStreamIndex::ComputeEntryPositions(StandardIndex& index) const {
    index.first.clear();
    if (sampleSize_ != 0) {
        index.first.reserve(index.entries.size() + 1);
        std::uint64_t first = 0;
        for (const AVIIndexEntry& entry : index.entries) {
            index.first.push_back(first);
            first += Span(entry.size);
        }
        index.first.push_back(first);
    }
    index.positionsValid = true;
}

void AVIStreamIndex::LoadStandardIndex(std::size_t superEntry, const fileio::ReadOnlyFile& file) {
    StandardIndex& index = standard_[superEntry];
    // Set first, so that a chunk that fails anywhere below is not read again.
    index.state = StandardIndex::State::Unreadable;

    const AVISuperIndexEntry& entry = super_[superEntry];
    if (!file.Contains(entry.offset, kStandardIndexHeader))
        return;
    std::uint8_t header[kStandardIndexHeader];
    if (!file.ReadAt(entry.offset, header, sizeof header))
        return;

    // The chunk must be this stream's index of chunks: 'ix' and the stream's two digits.
    if (streamNumber_ < 0 || streamNumber_ > 99)
        return;
    const char digits[2] = {static_cast<char>('0' + streamNumber_ / 10),
                            static_cast<char>('0' + streamNumber_ % 10)};
    if (header[0] != 'i' || header[1] != 'x' || header[2] != digits[0] || header[3] != digits[1])
        return;
    const std::uint16_t longsPerEntry = ReadLE16(header + 8);
    const std::uint8_t indexType = header[11];
    if (longsPerEntry != 2 || indexType != kIndexOfChunks)
        return;

    // The size in the super entry, the chunk's own size and the file all bound what is read.
    std::uint64_t available =
        std::min<std::uint64_t>(entry.size, 8 + static_cast<std::uint64_t>(ReadLE32(header + 4)));
    // Cannot wrap, because the header was found to lie inside the file.
    available = std::min(available, file.Size() - entry.offset);
    if (available < kStandardIndexHeader)
        return;
    // Bytes another super entry's index was read from are not read again for this one: the
    // entries kept never outnumber the file's bytes.
    const std::uint64_t end = entry.offset + available;
    // Kept ranges never overlap, so only the two neighbours matter. With 100 to 200 kept, 50 to
    // 120 fails the first test and 150 to 250 the second, while 200 to 300 passes.
    const auto after = readRanges_.upper_bound(entry.offset);
    if ((after != readRanges_.end() && after->first < end) ||
        (after != readRanges_.begin() && std::prev(after)->second > entry.offset))
        return;
    readRanges_.emplace(entry.offset, end);
    const std::uint64_t fits = (available - kStandardIndexHeader) / kStandardIndexEntry;
    const std::uint64_t count = std::min<std::uint64_t>(ReadLE32(header + 12), fits);
    const std::uint64_t base = ReadLE64(header + 20);

    std::vector<std::uint8_t> raw(static_cast<std::size_t>(count * kStandardIndexEntry));
    if (!raw.empty() && !file.ReadAt(entry.offset + kStandardIndexHeader, raw.data(), raw.size()))
        return;
    std::vector<AVIIndexEntry>& entries = index.entries;
    entries.reserve(static_cast<std::size_t>(count));
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* p = raw.data() + i * kStandardIndexEntry;
        const std::uint32_t relative = ReadLE32(p);
        const std::uint32_t sizeAndFlag = ReadLE32(p + 4);
        AVIIndexEntry chunk;
        // A base near the top of the range would wrap; such an entry points nowhere readable.
        chunk.offset = base > std::numeric_limits<std::uint64_t>::max() - relative
                           ? std::numeric_limits<std::uint64_t>::max()
                           : base + relative;
        // The top bit marks a chunk that is not a key frame, the rest is its size: 0x80000400 is
        // 1024 bytes, not key.
        chunk.size = sizeAndFlag & 0x7FFFFFFFu;
        chunk.key = (sizeAndFlag & 0x80000000u) == 0;
        entries.push_back(chunk);
    }
    index.state = StandardIndex::State::Read;
}

// Leaves out untouched on failure. A position below total_ can still fail, when its standard index
// is unreadable or lists fewer positions than the super entry's duration claims.
HRESULT AVIStreamIndex::Lookup(std::uint64_t p, const fileio::ReadOnlyFile& file, AVIChunkLocation& out) {
    if (super_.empty())
        return E_FAIL;
    if (p >= total_)
        return E_INVALIDARG;

    // The super entry whose range holds p (entries of duration 0 hold nothing).
    const auto next = std::upper_bound(superFirst_.begin(), superFirst_.end() - 1, p);
    // The last start not above p wins, which passes over empty entries: with starts 0, 10, 10 and
    // p = 10 the result is entry 2.
    const auto superEntry = static_cast<std::size_t>(next - superFirst_.begin()) - 1;
    StandardIndex& index = standard_[superEntry];
    if (index.state == StandardIndex::State::NotRead)
        LoadStandardIndex(superEntry, file);
    if (index.state != StandardIndex::State::Read)
        return E_FAIL;
    if (!index.positionsValid)
        ComputeEntryPositions(index);
    const std::vector<AVIIndexEntry>& entries = index.entries;
    const std::vector<std::uint64_t>& entryFirst = index.first;
    const std::uint64_t local = p - superFirst_[superEntry];

    if (sampleSize_ == 0) {
        if (local >= entries.size())
            return E_FAIL;
        const AVIIndexEntry& entry = entries[static_cast<std::size_t>(local)];
        out.offset = entry.offset;
        out.bytes = entry.size;
        out.bytesToChunkEnd = entry.size;
        out.key = entry.key;
        out.positionsLeft = 1;
        return S_OK;
    }

    // Also catches an index without entries, whose only mark is 0.
    if (local >= entryFirst.back())
        return E_FAIL;
    const auto after = std::upper_bound(entryFirst.begin(), entryFirst.end() - 1, local);
    const auto i = static_cast<std::size_t>(after - entryFirst.begin()) - 1;
    const AVIIndexEntry& entry = entries[i];
    // Example: sample size 4 and a 10-byte chunk that starts at position 2. Local position 4 skips
    // 2 blocks, or 8 bytes, which leaves 2 bytes and 1 position.
    const std::uint64_t skipPositions = local - entryFirst[i];
    const std::uint64_t skipBytes = skipPositions * sampleSize_;
    const std::uint64_t left = entry.size > skipBytes ? entry.size - skipBytes : 0;
    out.offset = entry.offset > std::numeric_limits<std::uint64_t>::max() - skipBytes
                     ? std::numeric_limits<std::uint64_t>::max()
                     : entry.offset + skipBytes;
    out.bytes = static_cast<std::uint32_t>(std::min<std::uint64_t>(left, sampleSize_));
    out.bytesToChunkEnd = left;
    out.key = entry.key;
    // Lets ReadAudio take the rest of the chunk in one read and go on at the next chunk's first
    // position.
    out.positionsLeft = entryFirst[i + 1] - local;
    return S_OK;
}

} // namespace kstw::media
