#include "avi/AVIRiffReader.h"

#include "shim/MediaPaths.h"

#include <wintypes/MediaRecords.h>

#include <algorithm>
#include <cstring>
#include <limits>

namespace kstw::media {

using namespace wintypes;

namespace {

constexpr std::uint32_t kRIFF = FourCC("RIFF");
constexpr std::uint32_t kLIST = FourCC("LIST");
constexpr std::uint32_t kAVI = FourCC("AVI ");
constexpr std::uint32_t kHdrl = FourCC("hdrl");
constexpr std::uint32_t kStrl = FourCC("strl");
constexpr std::uint32_t kMovi = FourCC("movi");
constexpr std::uint32_t kRec = FourCC("rec ");
constexpr std::uint32_t kIdx1 = FourCC("idx1");
constexpr std::uint32_t kStrh = FourCC("strh");
constexpr std::uint32_t kStrf = FourCC("strf");
constexpr std::uint32_t kStrd = FourCC("strd");
constexpr std::uint32_t kIndx = FourCC("indx");
constexpr std::uint32_t kVids = FourCC("vids");
constexpr std::uint32_t kIavs = FourCC("iavs");
constexpr std::uint32_t kAuds = FourCC("auds");

constexpr std::uint32_t kIdx1KeyFrame = 0x10;
constexpr std::uint32_t kIdx1NoTime = 0x100;
constexpr std::uint8_t kIndexOfIndexes = 0;
constexpr std::uint8_t kIndexOfChunks = 1;

// Stream formats and extra data are small records; anything beyond this is not a real format.
constexpr std::uint64_t kMaxFormatBytes = 1u << 20;
// idx1 entries are read in slices of this many, so that a large index needs no large buffer.
constexpr std::uint64_t kIdx1Slice = 4096;

// Calls visit(chunk, fits) for every chunk in [begin, end) in file order, where fits tells whether
// the chunk's data lies inside the range. The walk stops after a chunk that does not fit, when
// visit answers false, or when fewer than 8 bytes remain. Chunks occupy their size plus 8, rounded
// up to an even number of bytes.
template <typename Visit>
void ForEachChunk(const fileio::ReadOnlyFile& file, std::uint64_t begin, std::uint64_t end, Visit visit) {
    std::uint64_t pos = begin;
    while (pos < end && end - pos >= 8) {
        std::uint8_t header[8];
        if (!file.ReadAt(pos, header, sizeof header))
            return;
        AVIChunkRecord chunk{ReadLE32(header), ReadLE32(header + 4), pos};
        const std::uint64_t dataEnd = pos + 8 + chunk.size;
        const bool fits = dataEnd <= end;
        if (!visit(chunk, fits) || !fits)
            return;
        pos = dataEnd + (chunk.size & 1);
    }
}

// The list type of a 'LIST' chunk; nullopt when the list is too short to hold one.
std::optional<std::uint32_t> ListType(const fileio::ReadOnlyFile& file, const AVIChunkRecord& chunk) {
    std::uint8_t type[4];
    if (chunk.size < 4 || !file.ReadAt(chunk.offset + 8, type, sizeof type))
        return std::nullopt;
    return ReadLE32(type);
}

bool IsDigit(std::uint8_t c) {
    return c >= '0' && c <= '9';
}

std::uint64_t AddClamped(std::uint64_t a, std::uint64_t b) {
    return a > std::numeric_limits<std::uint64_t>::max() - b ? std::numeric_limits<std::uint64_t>::max()
                                                             : a + b;
}

} // namespace

std::uint32_t AVIStreamDescriptor::Type() const {
    return ReadLE32(header.data() + 8);
}
std::uint32_t AVIStreamDescriptor::Handler() const {
    return ReadLE32(header.data() + 12);
}
std::uint32_t AVIStreamDescriptor::Scale() const {
    return ReadLE32(header.data() + 28);
}
std::uint32_t AVIStreamDescriptor::Rate() const {
    return ReadLE32(header.data() + 32);
}
std::uint32_t AVIStreamDescriptor::SuggestedBufferSize() const {
    return ReadLE32(header.data() + 44);
}
std::uint32_t AVIStreamDescriptor::SampleSize() const {
    return ReadLE32(header.data() + 52);
}

HRESULT AVIRiffReader::Open(const std::wstring& path) {
    Close();
    path_.clear();
    movi_ = {};
    haveMovi_ = false;
    idx1_.reset();
    video_.reset();
    audio_.reset();

    const auto fsPath = shim::FsPath(path);
    if (!fsPath || !file_.Open(*fsPath))
        return E_INVALIDARG;

    std::uint8_t head[12];
    if (file_.ReadAt(0, head, sizeof head)) {
        if (ReadLE32(head) != kRIFF || ReadLE32(head + 8) != kAVI) {
            file_.Close();
            return E_INVALIDARG;
        }
        // Only the first RIFF chunk is walked (later 'AVIX' chunks are reached through the OpenDML
        // indexes). A RIFF size beyond the file is a truncated file: walk what is there.
        const std::uint64_t riffEnd =
            std::min<std::uint64_t>(8 + static_cast<std::uint64_t>(ReadLE32(head + 4)), file_.Size());
        WalkAviList(12, riffEnd);
        ReadLegacyIndex();
        IndexFromMovi();
    }
    if (!video_ && !audio_) {
        file_.Close();
        return E_INVALIDARG;
    }
    path_ = path;
    open_.store(true, std::memory_order_release);
    return S_OK;
}

void AVIRiffReader::Close() {
    open_.store(false, std::memory_order_release);
    file_.Close();
}

void AVIRiffReader::WalkAviList(std::uint64_t begin, std::uint64_t end) {
    int streamNumber = 0;
    ForEachChunk(file_, begin, end, [&](const AVIChunkRecord& chunk, bool fits) {
        if (chunk.fourcc == kLIST) {
            const auto type = ListType(file_, chunk);
            if (!type)
                return false;
            if (*type == kMovi) {
                // A 'movi' cut short by the end of the file still locates the chunks inside it.
                if (!haveMovi_) {
                    movi_ = chunk;
                    movi_.fourcc = kMovi;
                    haveMovi_ = true;
                }
                return fits;
            }
            if (*type == kHdrl && fits)
                WalkHeaderList(chunk.offset + 12, chunk.offset + 8 + chunk.size, streamNumber);
        } else if (chunk.fourcc == kIdx1 && fits && !idx1_) {
            // Read once the walk is over, whatever comes before it in the file.
            idx1_ = chunk;
        }
        return true;
    });
}

void AVIRiffReader::WalkHeaderList(std::uint64_t begin, std::uint64_t end, int& streamNumber) {
    ForEachChunk(file_, begin, end, [&](const AVIChunkRecord& chunk, bool fits) {
        if (chunk.fourcc != kLIST)
            return true;
        const auto type = ListType(file_, chunk);
        if (!type)
            return false;
        if (*type == kStrl && fits)
            ReadStreamList(chunk.offset + 12, chunk.offset + 8 + chunk.size, streamNumber++);
        return true;
    });
}

bool AVIRiffReader::ReadChunkData(const AVIChunkRecord& chunk, std::vector<std::uint8_t>& bytes) const {
    bytes.resize(static_cast<std::size_t>(chunk.size));
    if (chunk.size == 0)
        return true;
    if (!file_.ReadAt(chunk.offset + 8, bytes.data(), bytes.size())) {
        bytes.clear();
        return false;
    }
    return true;
}

void AVIRiffReader::ReadStreamList(std::uint64_t begin, std::uint64_t end, int streamNumber) {
    std::optional<AVIChunkRecord> strh, strf, strd, indx;
    ForEachChunk(file_, begin, end, [&](const AVIChunkRecord& chunk, bool fits) {
        if (!fits)
            return false;
        const auto keepFirst = [&](std::optional<AVIChunkRecord>& slot) {
            if (!slot)
                slot = chunk;
        };
        switch (chunk.fourcc) {
        case kStrh:
            keepFirst(strh);
            break;
        case kStrf:
            keepFirst(strf);
            break;
        case kStrd:
            keepFirst(strd);
            break;
        case kIndx:
            keepFirst(indx);
            break;
        default:
            break;
        }
        return true;
    });

    // A stream header larger than the record is not one this reader knows: the stream is skipped.
    AVIStreamDescriptor stream;
    if (!strh || strh->size + 8 > stream.header.size())
        return;
    if (!file_.ReadAt(strh->offset, stream.header.data(), static_cast<std::size_t>(strh->size + 8)))
        return;
    const std::uint32_t type = stream.Type();
    const bool video = type == kVids || type == kIavs;
    const bool audio = type == kAuds;
    if ((!video && !audio) || (video && video_) || (audio && audio_))
        return;

    stream.streamNumber = streamNumber;
    if (strf && strf->size <= kMaxFormatBytes)
        ReadChunkData(*strf, stream.format);
    if (strd && strd->size <= kMaxFormatBytes)
        ReadChunkData(*strd, stream.extra);

    if (type == kAuds && stream.format.size() == 16) {
        // A plain PCM wave format: the record has an 18th and 19th byte (cbSize 0).
        stream.format.resize(18, 0);
    } else if (type == kIavs && !stream.format.empty()) {
        // Type-1 DV: 'strf' holds the DVINFO; the picture is described by a bitmap header that is
        // zero except for the compression, whose biSize of 0 marks the stream as type 1.
        stream.extra = std::move(stream.format);
        BITMAPINFOHEADER bitmap{};
        bitmap.biCompression = stream.Handler();
        stream.format.assign(sizeof bitmap, 0);
        std::memcpy(stream.format.data(), &bitmap, sizeof bitmap);
    }

    stream.index.SetStreamNumber(streamNumber);
    bool blockSizeKnown = true;
    if (video) {
        stream.index.SetSampleSize(stream.SampleSize());
    } else if (stream.format.size() >= 14) {
        stream.index.SetSampleSize(ReadLE16(stream.format.data() + 12)); // nBlockAlign
    } else {
        blockSizeKnown = false;
    }
    // An audio index cannot be counted in blocks without the format's block size.
    if (indx && blockSizeKnown)
        ReadOpenDMLIndex(*indx, stream);

    (video ? video_ : audio_) = std::move(stream);
}

void AVIRiffReader::ReadOpenDMLIndex(const AVIChunkRecord& chunk, AVIStreamDescriptor& stream) {
    std::vector<std::uint8_t> bytes;
    if (!ReadChunkData(chunk, bytes) || bytes.size() < 24)
        return;
    const std::uint16_t longsPerEntry = ReadLE16(bytes.data());
    const std::uint8_t indexType = bytes[3];
    const std::uint64_t claimed = ReadLE32(bytes.data() + 4);

    if (indexType == kIndexOfIndexes) {
        if (longsPerEntry != 4)
            return;
        const std::uint64_t count = std::min<std::uint64_t>(claimed, (bytes.size() - 24) / 16);
        std::vector<AVISuperIndexEntry> entries;
        entries.reserve(static_cast<std::size_t>(count));
        for (std::uint64_t i = 0; i < count; ++i) {
            const std::uint8_t* p = bytes.data() + 24 + i * 16;
            entries.push_back(AVISuperIndexEntry{ReadLE64(p), ReadLE32(p + 8), ReadLE32(p + 12)});
        }
        stream.index.SetSuperIndex(std::move(entries));
    } else if (indexType == kIndexOfChunks) {
        if (longsPerEntry != 2)
            return;
        const std::uint64_t base = ReadLE64(bytes.data() + 12);
        const std::uint64_t count = std::min<std::uint64_t>(claimed, (bytes.size() - 24) / 8);
        for (std::uint64_t i = 0; i < count; ++i) {
            const std::uint8_t* p = bytes.data() + 24 + i * 8;
            const std::uint32_t sizeAndFlag = ReadLE32(p + 4);
            stream.index.AppendEntry(AVIIndexEntry{AddClamped(base, ReadLE32(p)), sizeAndFlag & 0x7FFFFFFFu,
                                                   (sizeAndFlag & 0x80000000u) == 0});
        }
    }
}

void AVIRiffReader::ReadLegacyIndex() {
    if (!idx1_)
        return;
    // The OpenDML indexes, where a stream has one, replace the legacy index.
    if ((video_ && !video_->index.Empty()) || (audio_ && !audio_->index.Empty()))
        return;

    const std::uint64_t count = idx1_->size / 16;
    std::vector<std::uint8_t> slice;
    std::uint64_t base = 0;
    for (std::uint64_t first = 0; first < count; first += kIdx1Slice) {
        const std::uint64_t n = std::min(kIdx1Slice, count - first);
        slice.resize(static_cast<std::size_t>(n * 16));
        if (!file_.ReadAt(idx1_->offset + 8 + first * 16, slice.data(), slice.size()))
            return;
        if (first == 0) {
            // Offsets are absolute when the first entry names the first chunk of 'movi'; otherwise
            // they count from the 'movi' fourcc.
            const std::uint64_t firstOffset = ReadLE32(slice.data() + 8);
            base = firstOffset == movi_.offset + 12 ? 0 : movi_.offset + 8;
        }
        for (std::uint64_t i = 0; i < n; ++i) {
            const std::uint8_t* entry = slice.data() + i * 16;
            const std::uint32_t flags = ReadLE32(entry + 4);
            if ((flags & kIdx1NoTime) != 0 || !IsDigit(entry[0]) || !IsDigit(entry[1]))
                continue;
            const int number = (entry[0] - '0') * 10 + (entry[1] - '0');
            AVIStreamDescriptor* stream = video_ && video_->streamNumber == number   ? &*video_
                                          : audio_ && audio_->streamNumber == number ? &*audio_
                                                                                     : nullptr;
            if (stream == nullptr)
                continue;
            stream->index.AppendEntry(AVIIndexEntry{base + ReadLE32(entry + 8) + 8, ReadLE32(entry + 12),
                                                    (flags & kIdx1KeyFrame) != 0});
        }
    }
}

bool AVIRiffReader::IndexMatchesFile(AVIStreamDescriptor& stream) const {
    // The first entry must name a chunk of the stream, of the size the index gives, where it says.
    AVIChunkLocation location;
    std::uint8_t header[8];
    if (Failed(stream.index.Lookup(0, file_, location)) || location.offset < 8 ||
        !file_.ReadAt(location.offset - 8, header, sizeof header))
        return false;
    return IsDigit(header[0]) && IsDigit(header[1]) &&
           (header[0] - '0') * 10 + (header[1] - '0') == stream.streamNumber &&
           ReadLE32(header + 4) == location.bytesToChunkEnd;
}

void AVIRiffReader::IndexFromMovi() {
    // An interrupted capture or a partial copy has no index (it is written last), and a damaged
    // one points elsewhere: such a stream is indexed by walking the 'movi' list, as far as the file
    // holds it. OpenDML indexes are trusted as they are: their chunks may lie in later RIFF parts.
    auto needs = [&](std::optional<AVIStreamDescriptor>& stream) {
        return stream &&
               (stream->index.Empty() || (!stream->index.IsOpenDML() && !IndexMatchesFile(*stream)));
    };
    const bool video = needs(video_);
    // Audio chunks are counted in blocks, which a stream without a format does not give.
    const bool audio = needs(audio_) && audio_->format.size() >= 14;
    if (!haveMovi_ || (!video && !audio))
        return;
    if (video)
        video_->index.SetSuperIndex({});
    if (audio)
        audio_->index.SetSuperIndex({});
    const std::uint64_t end = std::min(AddClamped(movi_.offset + 8, movi_.size), file_.Size());
    const auto visit = [&](const AVIChunkRecord& chunk, bool fits, auto& self) -> bool {
        if (chunk.fourcc == kLIST) {
            // Interleaved files group their chunks in 'rec ' lists.
            if (ListType(file_, chunk) == kRec)
                ForEachChunk(file_, chunk.offset + 12, std::min(chunk.offset + 8 + chunk.size, end),
                             [&](const AVIChunkRecord& inner, bool innerFits) {
                                 return self(inner, innerFits, self);
                             });
            return true;
        }
        // A chunk cut short by the end of the file holds no whole frame or block.
        if (!fits)
            return false;
        const std::uint8_t id[4] = {
            static_cast<std::uint8_t>(chunk.fourcc), static_cast<std::uint8_t>(chunk.fourcc >> 8),
            static_cast<std::uint8_t>(chunk.fourcc >> 16), static_cast<std::uint8_t>(chunk.fourcc >> 24)};
        if (!IsDigit(id[0]) || !IsDigit(id[1]) || (id[2] == 'i' && id[3] == 'x') ||
            (id[2] == 'p' && id[3] == 'c'))
            return true;
        const int number = (id[0] - '0') * 10 + (id[1] - '0');
        AVIStreamDescriptor* stream = video && video_->streamNumber == number   ? &*video_
                                      : audio && audio_->streamNumber == number ? &*audio_
                                                                                : nullptr;
        if (stream != nullptr && chunk.size <= std::numeric_limits<std::uint32_t>::max())
            stream->index.AppendEntry(
                AVIIndexEntry{chunk.offset + 8, static_cast<std::uint32_t>(chunk.size), true});
        return true;
    };
    ForEachChunk(file_, movi_.offset + 12, end,
                 [&](const AVIChunkRecord& chunk, bool fits) { return visit(chunk, fits, visit); });
}

HRESULT AVIRiffReader::VideoFormat(std::vector<std::uint8_t>& format,
                                   std::uint32_t& suggestedBufferSize) const {
    if (!video_)
        return E_FAIL;
    if (video_->format.size() < sizeof(BITMAPINFOHEADER))
        return E_INVALIDARG;
    format = video_->format;
    suggestedBufferSize = video_->SuggestedBufferSize();
    return S_OK;
}

HRESULT AVIRiffReader::AudioFormat(std::vector<std::uint8_t>& format,
                                   std::uint32_t& suggestedBufferSize) const {
    if (!audio_)
        return E_FAIL;
    if (audio_->format.size() < sizeof(WAVEFORMATEX))
        return E_INVALIDARG;
    format = audio_->format;
    suggestedBufferSize = audio_->SuggestedBufferSize();
    return S_OK;
}

HRESULT AVIRiffReader::LocateVideoFrame(int frame, AVIChunkLocation& location) {
    if (!IsOpen() || !video_)
        return E_FAIL;
    if (frame < 0)
        return E_INVALIDARG;
    return video_->index.Lookup(static_cast<std::uint64_t>(frame), file_, location);
}

std::uint32_t AVIRiffReader::VideoFrameSize(int frame) {
    AVIChunkLocation location;
    return Succeeded(LocateVideoFrame(frame, location)) ? location.bytes : 0;
}

HRESULT AVIRiffReader::ReadVideoFrame(int frame, std::uint8_t* buffer, std::uint64_t bufferBytes,
                                      std::uint64_t& bytesRead) {
    bytesRead = 0;
    AVIChunkLocation location;
    const HRESULT hr = LocateVideoFrame(frame, location);
    if (Failed(hr))
        return hr;
    if (location.bytes > bufferBytes)
        return E_POINTER;
    if (location.bytes > 0 && !file_.ReadAt(location.offset, buffer, location.bytes))
        return E_FAIL;
    bytesRead = location.bytes;
    return S_OK;
}

HRESULT AVIRiffReader::ReadAudio(std::uint64_t start, std::uint64_t count, std::uint8_t* buffer,
                                 std::uint64_t bufferBytes, std::uint64_t& bytesRead) {
    bytesRead = 0;
    if (!IsOpen() || !audio_)
        return E_FAIL;
    const std::uint64_t sampleSize = audio_->index.SampleSize();
    std::uint64_t position = start;
    std::uint64_t left = count;
    while (left > 0) {
        AVIChunkLocation location;
        const HRESULT hr = audio_->index.Lookup(position, file_, location);
        if (Failed(hr))
            return hr;
        const std::uint64_t n = std::min(left, location.positionsLeft);
        std::uint64_t bytes = location.bytes;
        if (sampleSize != 0)
            bytes = n > location.bytesToChunkEnd / sampleSize ? location.bytesToChunkEnd : n * sampleSize;
        if (bytes > bufferBytes - bytesRead)
            return E_OUTOFMEMORY;
        if (bytes > 0 && !file_.ReadAt(location.offset, buffer + bytesRead, static_cast<std::size_t>(bytes)))
            return E_FAIL;
        bytesRead += bytes;
        position += n;
        left -= n;
    }
    return S_OK;
}

bool AVIRiffReader::ReadAt(std::uint64_t offset, void* buffer, std::size_t bytes) const {
    return IsOpen() && file_.ReadAt(offset, buffer, bytes);
}

} // namespace kstw::media
