#include "avi/AVIStreamIndex.h"

#include <wintypes/MediaRecords.h>

#include <algorithm>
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
    entries_.clear();
    loaded_ = -1;
    entryPositionsValid_ = false;
}

void AVIStreamIndex::AppendEntry(const AVIIndexEntry& entry) {
    if (openDML_ || super_.empty()) {
        // One synthetic super entry stands for the whole in-memory standard index.
        super_.assign(1, AVISuperIndexEntry{});
        superFirst_.assign(2, 0);
        entries_.clear();
        total_ = 0;
        openDML_ = false;
    }
    entries_.push_back(entry);
    total_ += Span(entry.size);
    superFirst_[1] = total_;
    loaded_ = 0;
    entryPositionsValid_ = false;
}

std::uint64_t AVIStreamIndex::Span(std::uint32_t size) const {
    if (sampleSize_ == 0 || size <= sampleSize_)
        return 1;
    return (static_cast<std::uint64_t>(size) + sampleSize_ - 1) / sampleSize_;
}

void AVIStreamIndex::ComputeEntryPositions() {
    entryFirst_.clear();
    if (sampleSize_ != 0) {
        entryFirst_.reserve(entries_.size() + 1);
        std::uint64_t first = 0;
        for (const AVIIndexEntry& entry : entries_) {
            entryFirst_.push_back(first);
            first += Span(entry.size);
        }
        entryFirst_.push_back(first);
    }
    entryPositionsValid_ = true;
}

HRESULT AVIStreamIndex::LoadStandardIndex(std::size_t superEntry, const fileio::ReadOnlyFile& file) {
    entries_.clear();
    loaded_ = -1;
    entryPositionsValid_ = false;

    const AVISuperIndexEntry& entry = super_[superEntry];
    if (!file.Contains(entry.offset, kStandardIndexHeader))
        return E_FAIL;
    std::uint8_t header[kStandardIndexHeader];
    if (!file.ReadAt(entry.offset, header, sizeof header))
        return E_FAIL;

    // The chunk must be this stream's index of chunks: 'ix' and the stream's two digits.
    if (streamNumber_ < 0 || streamNumber_ > 99)
        return E_FAIL;
    const char digits[2] = {static_cast<char>('0' + streamNumber_ / 10),
                            static_cast<char>('0' + streamNumber_ % 10)};
    if (header[0] != 'i' || header[1] != 'x' || header[2] != digits[0] || header[3] != digits[1])
        return E_FAIL;
    const std::uint16_t longsPerEntry = ReadLE16(header + 8);
    const std::uint8_t indexType = header[11];
    if (longsPerEntry != 2 || indexType != kIndexOfChunks)
        return E_FAIL;

    // The size in the super entry, the chunk's own size and the file all bound what is read.
    std::uint64_t available =
        std::min<std::uint64_t>(entry.size, 8 + static_cast<std::uint64_t>(ReadLE32(header + 4)));
    available = std::min(available, file.Size() - entry.offset);
    if (available < kStandardIndexHeader)
        return E_FAIL;
    const std::uint64_t fits = (available - kStandardIndexHeader) / kStandardIndexEntry;
    const std::uint64_t count = std::min<std::uint64_t>(ReadLE32(header + 12), fits);
    const std::uint64_t base = ReadLE64(header + 20);

    std::vector<std::uint8_t> raw(static_cast<std::size_t>(count * kStandardIndexEntry));
    if (!raw.empty() && !file.ReadAt(entry.offset + kStandardIndexHeader, raw.data(), raw.size()))
        return E_FAIL;
    entries_.reserve(static_cast<std::size_t>(count));
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* p = raw.data() + i * kStandardIndexEntry;
        const std::uint32_t relative = ReadLE32(p);
        const std::uint32_t sizeAndFlag = ReadLE32(p + 4);
        AVIIndexEntry chunk;
        // A base near the top of the range would wrap; such an entry points nowhere readable.
        chunk.offset = base > std::numeric_limits<std::uint64_t>::max() - relative
                           ? std::numeric_limits<std::uint64_t>::max()
                           : base + relative;
        chunk.size = sizeAndFlag & 0x7FFFFFFFu;
        chunk.key = (sizeAndFlag & 0x80000000u) == 0;
        entries_.push_back(chunk);
    }
    loaded_ = static_cast<std::ptrdiff_t>(superEntry);
    return S_OK;
}

HRESULT AVIStreamIndex::Lookup(std::uint64_t p, const fileio::ReadOnlyFile& file, AVIChunkLocation& out) {
    if (super_.empty())
        return E_FAIL;
    if (p >= total_)
        return E_INVALIDARG;

    // The super entry whose range holds p (entries of duration 0 hold nothing).
    const auto next = std::upper_bound(superFirst_.begin(), superFirst_.end() - 1, p);
    const auto superEntry = static_cast<std::size_t>(next - superFirst_.begin()) - 1;
    if (openDML_ && loaded_ != static_cast<std::ptrdiff_t>(superEntry)) {
        const HRESULT hr = LoadStandardIndex(superEntry, file);
        if (Failed(hr))
            return hr;
    }
    if (!entryPositionsValid_)
        ComputeEntryPositions();
    const std::uint64_t local = p - superFirst_[superEntry];

    if (sampleSize_ == 0) {
        if (local >= entries_.size())
            return E_FAIL;
        const AVIIndexEntry& entry = entries_[static_cast<std::size_t>(local)];
        out.offset = entry.offset;
        out.bytes = entry.size;
        out.bytesToChunkEnd = entry.size;
        out.key = entry.key;
        out.positionsLeft = 1;
        return S_OK;
    }

    if (local >= entryFirst_.back())
        return E_FAIL;
    const auto after = std::upper_bound(entryFirst_.begin(), entryFirst_.end() - 1, local);
    const auto i = static_cast<std::size_t>(after - entryFirst_.begin()) - 1;
    const AVIIndexEntry& entry = entries_[i];
    const std::uint64_t skipPositions = local - entryFirst_[i];
    const std::uint64_t skipBytes = skipPositions * sampleSize_;
    const std::uint64_t left = entry.size > skipBytes ? entry.size - skipBytes : 0;
    out.offset = entry.offset > std::numeric_limits<std::uint64_t>::max() - skipBytes
                     ? std::numeric_limits<std::uint64_t>::max()
                     : entry.offset + skipBytes;
    out.bytes = static_cast<std::uint32_t>(std::min<std::uint64_t>(left, sampleSize_));
    out.bytesToChunkEnd = left;
    out.key = entry.key;
    out.positionsLeft = entryFirst_[i + 1] - local;
    return S_OK;
}

} // namespace kstw::media
