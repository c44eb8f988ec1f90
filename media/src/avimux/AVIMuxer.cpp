/*
 * Lays out an AVI file front to back while going back to fill in sizes, counts and indexes that
 * are known only later. Streams are described first; the first chunk writes the headers and fixes
 * the stream set. WriteChunk then decides by stream time whether a chunk is written through
 * WriteNow or waits for the other stream, and WriteNow records each chunk in the indexes. end_ is
 * the append position shared by these steps and advances only after a successful write. Finish
 * drains the queues, closes the open chunks, rewrites the headers and commits or discards the
 * file.
 */
#include "avimux/AVIMuxer.h"

#include <algorithm>
#include <cstring>

namespace kstw::media {

using namespace wintypes;

namespace {

constexpr std::uint32_t kAvihFlags = 0x110; // has an index, is interleaved
constexpr std::uint32_t kIdx1KeyFrame = 0x10;
// Bit 31 of the size field in a standard index entry marks a chunk that is not a key frame, so
// chunk sizes must stay below 2^31.
constexpr std::uint32_t kNotKeyFrame = 0x80000000u;
// Both index kinds fill this exactly with the default limits: 32 + 2044 * 8 = 16384 for a standard
// index and 32 + 1022 * 16 = 16384 for a super index. Raising either limit needs a larger chunk,
// or entries run past the buffer.
constexpr std::size_t kIndexChunkBytes = 16384; // header included
constexpr std::size_t kIndexHeaderBytes = 8 + 24;
constexpr std::uint32_t kBiBitFields = 3;

void Store16(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}
void Store32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
void Store64(std::uint8_t* p, std::uint64_t v) {
    for (int i = 0; i < 8; ++i)
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

void Append32(std::vector<std::uint8_t>& b, std::uint32_t v) {
    std::uint8_t bytes[4];
    Store32(bytes, v);
    b.insert(b.end(), bytes, bytes + 4);
}
// The size field holds the unpadded size; the zero byte after odd data keeps the next chunk on an
// even offset, as RIFF requires.
void AppendChunk(std::vector<std::uint8_t>& b, std::uint32_t id, const std::uint8_t* data, std::size_t size) {
    Append32(b, id);
    Append32(b, static_cast<std::uint32_t>(size));
    b.insert(b.end(), data, data + size);
    if (size % 2 != 0)
        b.push_back(0);
}

// Offsets in the 56-byte stream header.
constexpr std::size_t kStrhType = 0, kStrhScale = 20, kStrhRate = 24, kStrhStart = 28, kStrhLength = 32,
                      kStrhBuffer = 36, kStrhSampleSize = 44;
// Offsets in the 56-byte main header.
constexpr std::size_t kAvihMicroSeconds = 0, kAvihFlagsAt = 12, kAvihTotalFrames = 16, kAvihStreams = 24,
                      kAvihWidth = 32, kAvihHeight = 36;

// An index chunk of either kind with its header fields; its entries follow at byte 32.
std::vector<std::uint8_t> IndexChunk(std::uint32_t fourcc, std::uint16_t longsPerEntry, std::uint8_t type,
                                     std::uint32_t chunkId) {
    // The chunk is written at full size from the start and zero-filled, so it can be rewritten in
    // place as entries come in without moving what follows.
    std::vector<std::uint8_t> chunk(kIndexChunkBytes, 0);
    Store32(chunk.data(), fourcc);
    Store32(chunk.data() + 4, static_cast<std::uint32_t>(kIndexChunkBytes - 8));
    Store16(chunk.data() + 8, longsPerEntry);
    chunk[10] = 0;    // sub-type
    chunk[11] = type; // 0 index of indexes, 1 index of chunks
    Store32(chunk.data() + 16, chunkId);
    return chunk;
}

// The stream header's rate and scale for a frame duration: the usual NTSC-family rates exactly,
// any other as 10^7 / d.
void RateOfDuration(std::int64_t d, std::uint32_t& rate, std::uint32_t& scale) {
    // Durations are whole 100 ns units, so 1001/30000 s (333666.67 units) may arrive rounded down
    // or up; both give 30000/1001. A duration of 400000 takes the last branch and gives
    // 10000000/400000, or 25 frames a second.
    if (d == 333666 || d == 333667) {
        rate = 30000, scale = 1001;
    } else if (d == 416666 || d == 416667) {
        rate = 24, scale = 1;
    } else if (d == 666666 || d == 666667) {
        rate = 15, scale = 1;
    } else if (d == 667333 || d == 667334) {
        rate = 15000, scale = 1001;
    } else {
        rate = static_cast<std::uint32_t>(AVIMuxer::kUnitsPerSecond), scale = static_cast<std::uint32_t>(d);
    }
}

// Turns a start time into whole stream blocks, rounded down: 1 s at 30000/1001 is 29.97 frames and
// gives 29. Negative times count as 0, and the 128-bit product cannot overflow before the result
// is capped to 32 bits.
std::uint32_t StartOf(std::int64_t startTime, std::uint32_t rate, std::uint32_t scale) {
    if (startTime <= 0)
        return 0;
    const auto blocks = static_cast<unsigned __int128>(startTime) * rate /
                        (static_cast<unsigned __int128>(AVIMuxer::kUnitsPerSecond) * scale);
    return static_cast<std::uint32_t>(std::min<unsigned __int128>(blocks, UINT32_MAX));
}

// Builds the id with its first character in the lowest byte, so that Store32 puts it in the file
// in reading order: stream 1 with "wb" becomes "01wb". The two digits thus sit in the low 16 bits,
// which the sorting and the index ids rely on.
std::uint32_t ChunkId(int number, const char* kind) {
    return static_cast<std::uint32_t>('0' + number / 10) |
           static_cast<std::uint32_t>('0' + number % 10) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(kind[0])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(kind[1])) << 24;
}

} // namespace

AVIMuxer::AVIMuxer(AVIMuxerLimits limits) : limits_(limits) {
    Store32(mainHeader_.data() + kAvihFlagsAt, kAvihFlags);
}

// A file left unfinished is still completed here, waiting chunks included, but with KeepExisting
// in place of Finish's default Replace. After Finish or Discard there is nothing left to do.
AVIMuxer::~AVIMuxer() {
    if (file_ && !finished_)
        Finish(fileio::OutputFile::Publish::KeepExisting);
}

void AVIMuxer::Open(std::unique_ptr<fileio::OutputFile> file) {
    file_ = std::move(file);
}

HRESULT AVIMuxer::AddVideoStream(const BITMAPINFOHEADER& format, std::int64_t frameDuration,
                                 std::int64_t startTime, const void* codecData, std::size_t codecBytes) {
    if (!file_ || video_ || headersWritten_ || finished_)
        return E_FAIL;
    // The duration may become the 32-bit scale of the stream header, hence its upper bound. A
    // negative height is accepted: the stream format keeps the sign and the main header gets the
    // absolute value.
    if (frameDuration <= 0 || frameDuration > UINT32_MAX || format.biWidth <= 0 || format.biHeight == 0)
        return E_INVALIDARG;
    Stream stream;
    stream.video = true;
    RateOfDuration(frameDuration, stream.rate, stream.scale);
    Store32(stream.header.data() + kStrhType, FourCC("vids"));
    stream.format.resize(sizeof format);
    std::memcpy(stream.format.data(), &format, sizeof format);
    // The chunk id tells uncompressed pictures ("db") from compressed ones ("dc").
    const bool uncompressed = format.biCompression == BI_RGB || format.biCompression == kBiBitFields;
    stream.chunkId = ChunkId(streamCount_, uncompressed ? "db" : "dc");

    // The main header counts in microseconds, so the last digit is dropped: 333667 becomes 33366.
    // Timing inside this class uses the stream's rate and scale instead.
    Store32(mainHeader_.data() + kAvihMicroSeconds, static_cast<std::uint32_t>(frameDuration / 10));
    Store32(mainHeader_.data() + kAvihWidth, static_cast<std::uint32_t>(format.biWidth));
    Store32(mainHeader_.data() + kAvihHeight, static_cast<std::uint32_t>(std::abs(format.biHeight)));
    if (codecData != nullptr && codecBytes > 0)
        stream.codecData.assign(static_cast<const std::uint8_t*>(codecData),
                                static_cast<const std::uint8_t*>(codecData) + codecBytes);
    return AddStream(std::move(stream), startTime);
}

HRESULT AVIMuxer::AddAudioStream(const WAVEFORMATEX* format, std::int64_t startTime, const void* codecData,
                                 std::size_t codecBytes) {
    if (!file_ || audio_ || headersWritten_ || finished_)
        return E_FAIL;
    // The block alignment becomes the scale and the byte rate becomes the rate; a zero in either
    // would lead to a division by zero in the time calculations.
    if (format == nullptr || format->nBlockAlign == 0 || format->nAvgBytesPerSec == 0)
        return E_INVALIDARG;
    Stream stream;
    stream.blockSize = format->nBlockAlign;
    // One block is one alignment unit, and rate / scale is blocks per second: 176400 / 4 = 44100
    // for 16-bit stereo at 44.1 kHz.
    stream.scale = format->nBlockAlign;
    stream.rate = format->nAvgBytesPerSec;
    Store32(stream.header.data() + kStrhType, FourCC("auds"));
    Store32(stream.header.data() + kStrhSampleSize, format->nBlockAlign);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(format);
    stream.format.assign(bytes, bytes + sizeof(WAVEFORMATEX) + format->cbSize);
    stream.chunkId = ChunkId(streamCount_, "wb");
    if (codecData != nullptr && codecBytes > 0)
        stream.codecData.assign(static_cast<const std::uint8_t*>(codecData),
                                static_cast<const std::uint8_t*>(codecData) + codecBytes);
    return AddStream(std::move(stream), startTime);
}

// Completes what both kinds share. The caller has already built chunkId from the current
// streamCount_, so the count may go up only now; streams are numbered from 0 in the order they are
// added.
HRESULT AVIMuxer::AddStream(Stream stream, std::int64_t startTime) {
    stream.start = StartOf(startTime, stream.rate, stream.scale);
    Store32(stream.header.data() + kStrhScale, stream.scale);
    Store32(stream.header.data() + kStrhRate, stream.rate);
    Store32(stream.header.data() + kStrhStart, stream.start);
    stream.superIndex = IndexChunk(FourCC("indx"), 4, 0, stream.chunkId);
    ++streamCount_;
    Store32(mainHeader_.data() + kAvihStreams, static_cast<std::uint32_t>(streamCount_));
    (stream.video ? video_ : audio_) = std::move(stream);
    return S_OK;
}

// The pointers refer into video_ and audio_ and stay valid because neither is replaced once set.
std::vector<AVIMuxer::Stream*> AVIMuxer::StreamsByNumber() {
    std::vector<Stream*> streams;
    if (video_)
        streams.push_back(&*video_);
    if (audio_)
        streams.push_back(&*audio_);
    // The lists go in the order of the stream numbers, whichever kind was added first.
    std::sort(streams.begin(), streams.end(),
              [](const Stream* a, const Stream* b) { return (a->chunkId & 0xFFFF) < (b->chunkId & 0xFFFF); });
    return streams;
}

AVIMuxer::Stream* AVIMuxer::Other(const Stream& stream) {
    if (stream.video)
        return audio_ ? &*audio_ : nullptr;
    return video_ ? &*video_ : nullptr;
}

// Converts a block count to 100 ns units, rounded down. At rate 10000000 and scale 400000, 75
// frames give 30000000, which is 3 s.
std::int64_t AVIMuxer::TimeOf(const Stream& stream, std::uint64_t blocks) const {
    // 128 bits: a video scale of 400000 times 10^7 leaves 64 bits after a few million frames.
    const auto time = static_cast<unsigned __int128>(blocks) * kUnitsPerSecond * stream.scale / stream.rate;
    return static_cast<std::int64_t>(std::min<unsigned __int128>(time, INT64_MAX));
}

// A video chunk is one block whatever its size. Audio is rounded up to whole blocks, so 10 bytes
// at alignment 4 count as 3, and an empty chunk still counts as 1.
std::uint64_t AVIMuxer::BlocksOf(const Stream& stream, std::size_t bytes) const {
    if (stream.blockSize == 0 || bytes <= stream.blockSize)
        return 1;
    return (bytes + stream.blockSize - 1) / stream.blockSize;
}

bool AVIMuxer::Write(std::uint64_t offset, const void* data, std::size_t size) {
    if (file_->WriteAt(offset, data, size))
        return true;
    // The flag is never cleared: after one failed write, Finish discards the file even if later
    // writes succeed.
    failed_ = true;
    return false;
}

// Fills in the size of the RIFF or LIST chunk that starts at position, as if it ended at end_; the
// 8 bytes of id and size are not counted. It has to run while end_ is still the end of that chunk.
bool AVIMuxer::CloseChunk(std::uint64_t position) {
    std::uint8_t size[4];
    Store32(size, static_cast<std::uint32_t>(end_ - position - 8));
    return Write(position + 4, size, sizeof size);
}

// Builds the whole header block in memory, where list sizes can be patched, and writes it at once.
// The recorded positions let the headers and super indexes be overwritten later, which works
// because their lengths no longer change.
bool AVIMuxer::WriteHeaders() {
    std::vector<std::uint8_t> head;
    Append32(head, FourCC("RIFF"));
    Append32(head, 0);
    Append32(head, FourCC("AVI "));
    Append32(head, FourCC("LIST"));
    const std::size_t hdrlSize = head.size();
    Append32(head, 0);
    Append32(head, FourCC("hdrl"));
    // Points at the data of 'avih', past the id and size that AppendChunk is about to add: 24
    // bytes are in place, so the data starts at 32.
    mainHeaderPos_ = head.size() + 8;
    AppendChunk(head, FourCC("avih"), mainHeader_.data(), mainHeader_.size());
    for (Stream* stream : StreamsByNumber()) {
        Append32(head, FourCC("LIST"));
        const std::size_t strlSize = head.size();
        Append32(head, 0);
        Append32(head, FourCC("strl"));
        stream->headerPos = head.size() + 8;
        AppendChunk(head, FourCC("strh"), stream->header.data(), stream->header.size());
        AppendChunk(head, FourCC("strf"), stream->format.data(), stream->format.size());
        if (!stream->codecData.empty())
            AppendChunk(head, FourCC("strd"), stream->codecData.data(), stream->codecData.size());
        // Unlike headerPos, this is the start of the chunk itself, as superIndex holds its own
        // 8-byte header.
        stream->superPos = head.size();
        head.insert(head.end(), stream->superIndex.begin(), stream->superIndex.end());
        // A list's size covers everything after the size field, including the list type.
        Store32(head.data() + strlSize, static_cast<std::uint32_t>(head.size() - strlSize - 4));
    }
    Store32(head.data() + hdrlSize, static_cast<std::uint32_t>(head.size() - hdrlSize - 4));
    // The RIFF and 'movi' sizes stay 0 here and are filled in by CloseChunk once the contents are
    // known.
    moviPos_ = head.size();
    Append32(head, FourCC("LIST"));
    Append32(head, 0);
    Append32(head, FourCC("movi"));
    riffPos_ = 0;
    if (!Write(0, head.data(), head.size()))
        return false;
    end_ = head.size();
    headersWritten_ = true;
    // Each stream's first standard index chunk comes right at the start of 'movi'.
    for (Stream* stream : StreamsByNumber())
        if (!ReserveIndex(*stream))
            return false;
    return true;
}

// Puts an empty standard index chunk at end_ and opens it. Its entries collect in stream.index,
// and FinishIndex later writes them over this reserved space. With the super index full there
// would be no entry left to list it, so nothing is reserved.
bool AVIMuxer::ReserveIndex(Stream& stream) {
    if (stream.superCount >= limits_.superEntries)
        return false;
    // The id of a standard index chunk is "ix" and the stream's two digits.
    const std::uint32_t id = (FourCC("ix00") & 0xFFFFu) | (stream.chunkId & 0xFFFFu) << 16;
    stream.index = IndexChunk(id, 2, 1, stream.chunkId);
    stream.indexPos = end_;
    // Entries hold 32-bit offsets from this base. An index that stands ahead of its data counts
    // from its own position; WriteNow moves the base for one placed behind its first chunk.
    stream.indexBase = end_;
    stream.indexCount = 0;
    stream.indexBlocks = 0;
    Store64(stream.index.data() + 20, stream.indexBase);
    if (!Write(end_, stream.index.data(), stream.index.size()))
        return false;
    end_ += stream.index.size();
    stream.indexOpen = true;
    return true;
}

// Adds the open index to the super index and rewrites both in place. end_ does not move, so this
// can run between chunks or after 'movi' has been closed.
bool AVIMuxer::FinishIndex(Stream& stream) {
    stream.indexOpen = false;
    std::uint8_t* entry = stream.superIndex.data() + kIndexHeaderBytes + 16 * stream.superCount;
    Store64(entry, stream.indexPos);
    Store32(entry + 8, static_cast<std::uint32_t>(kIndexChunkBytes));
    // The last field of a super index entry is the duration covered, in stream blocks: frames for
    // video, alignment units for audio.
    Store32(entry + 12, static_cast<std::uint32_t>(stream.indexBlocks));
    ++stream.superCount;
    Store32(stream.superIndex.data() + 12, stream.superCount);
    Store32(stream.index.data() + 12, stream.indexCount);
    // Both writes are tried even if the first fails.
    const bool index = Write(stream.indexPos, stream.index.data(), stream.index.size());
    const bool super = Write(stream.superPos, stream.superIndex.data(), stream.superIndex.size());
    return index && super;
}

bool AVIMuxer::StartExtension() {
    // Both chunks end at the current end_, so they have to be closed before the new header moves
    // it.
    if (!CloseChunk(moviPos_) || !CloseChunk(riffPos_))
        return false;
    std::uint8_t head[24];
    Store32(head, FourCC("RIFF"));
    Store32(head + 4, 0);
    Store32(head + 8, FourCC("AVIX"));
    Store32(head + 12, FourCC("LIST"));
    Store32(head + 16, 0);
    Store32(head + 20, FourCC("movi"));
    if (!Write(end_, head, sizeof head))
        return false;
    riffPos_ = end_;
    // The inner list starts after 'RIFF', its size and 'AVIX', 12 bytes in.
    moviPos_ = end_ + 12;
    end_ += sizeof head;
    extension_ = true;
    // A stream whose standard index chunk is still open keeps filling it; the others start one here.
    for (Stream* stream : StreamsByNumber()) {
        stream->largestChunk = 0;
        // A stream with a full super index is passed over, so that it does not keep the other
        // stream from going on.
        if (!stream->indexOpen && stream->superCount < limits_.superEntries && !ReserveIndex(*stream))
            return false;
    }
    return true;
}

// Appends one chunk at end_ and enters it in the indexes, with no regard to interleaving. The
// order matters: starting an extension moves end_, so the chunk's position is taken only
// afterwards, and an index out of reach is finished before the chunk is written.
bool AVIMuxer::WriteNow(Stream& stream, std::span<const fileio::OutputPiece> pieces, std::size_t size,
                        bool keyFrame) {
    if (end_ - moviPos_ > limits_.moviLimit && !StartExtension())
        return false;
    const std::uint64_t header = end_;
    const std::uint64_t data = header + 8;
    // The chunk would lie too far from the base for this index, so the index is finished early and
    // the chunk becomes the first entry of a new one.
    if (stream.indexOpen && data - stream.indexBase >= limits_.indexSpan && !FinishIndex(stream))
        return false;
    // A stream whose super index is full cannot index another chunk: it takes no more.
    if (!stream.indexOpen && stream.superCount >= limits_.superEntries)
        return false;

    std::uint8_t chunkHeader[8];
    Store32(chunkHeader, stream.chunkId);
    Store32(chunkHeader + 4, static_cast<std::uint32_t>(size));
    static const std::uint8_t pad = 0;
    // The list is reused and holds only borrowed pointers, to the local header and the caller's
    // data, which matter just until WriteAt returns.
    pieces_.clear();
    pieces_.push_back({chunkHeader, sizeof chunkHeader});
    pieces_.insert(pieces_.end(), pieces.begin(), pieces.end());
    if (size % 2 != 0)
        pieces_.push_back({&pad, 1});
    if (!file_->WriteAt(header, pieces_)) {
        failed_ = true;
        return false;
    }
    // The padding byte moves the end but is counted neither in the chunk header nor in the index
    // entries.
    end_ = data + size + size % 2;

    // A later standard index chunk goes right behind the first chunk it lists, and counts from it.
    if (!stream.indexOpen) {
        if (!ReserveIndex(stream))
            return false;
        // The first entry of such an index therefore has offset 0. ReserveIndex stored the chunk's
        // own position as base, so the buffer is updated too; FinishIndex brings it to the file.
        stream.indexBase = data;
        Store64(stream.index.data() + 20, stream.indexBase);
    }
    const std::uint64_t blocks = BlocksOf(stream, size);
    std::uint8_t* entry = stream.index.data() + kIndexHeaderBytes + 8 * stream.indexCount;
    // Standard index entries point at the chunk's data, whereas the idx1 entries below point at
    // its header, counted from the start of the file.
    Store32(entry, static_cast<std::uint32_t>(data - stream.indexBase));
    Store32(entry + 4, static_cast<std::uint32_t>(size) | (keyFrame ? 0 : kNotKeyFrame));
    ++stream.indexCount;
    stream.indexBlocks += blocks;
    if (!extension_)
        legacy_.push_back({stream.chunkId, keyFrame ? kIdx1KeyFrame : 0, static_cast<std::uint32_t>(header),
                           static_cast<std::uint32_t>(size)});
    stream.blocks += blocks;
    stream.largestChunk = std::max(stream.largestChunk, static_cast<std::uint32_t>(size));
    // A full index is finished at once, but the next is reserved only when another chunk arrives,
    // so no empty one is left at the end of the stream.
    if (stream.indexCount == limits_.indexEntries && !FinishIndex(stream))
        return false;
    return true;
}

HRESULT AVIMuxer::WriteChunk(Stream& stream, std::span<const fileio::OutputPiece> pieces, bool keyFrame) {
    if (!file_ || finished_)
        return E_FAIL;
    std::size_t size = 0;
    for (const fileio::OutputPiece& piece : pieces)
        size += piece.size;
    // Keeps bit 31 of the size free for the key frame mark in the index.
    if (size > UINT32_MAX / 2)
        return E_INVALIDARG;
    // The first chunk fixes the layout, even if it is then held back; no stream can be added after
    // this.
    if (!headersWritten_ && !WriteHeaders())
        return E_FAIL;

    Stream* other = Other(stream);
    // A chunk waits when its start lies later than the point the other stream has reached, or when
    // earlier chunks of its own stream still wait, which keeps them in order. With equal times it
    // is written, so two streams starting at 0 do not block each other.
    if (other != nullptr && (!stream.waiting.empty() || TimeOf(stream, stream.blocks + stream.start) >
                                                            TimeOf(*other, other->blocks + other->start))) {
        // The test looks at what already waits, not at the new chunk: at 25 frames a second 75
        // waiting frames are exactly 3 s, so a 76th is taken and the 77th refused.
        if (TimeOf(stream, stream.waitingBlocks) > kMaxWaiting)
            return E_ABORT;
        Waiting chunk;
        chunk.keyFrame = keyFrame;
        // The caller's pieces are only borrowed for the call, so a waiting chunk needs its own
        // copy.
        chunk.data.reserve(size);
        for (const fileio::OutputPiece& piece : pieces)
            chunk.data.insert(chunk.data.end(), static_cast<const std::uint8_t*>(piece.data),
                              static_cast<const std::uint8_t*>(piece.data) + piece.size);
        stream.waitingBlocks += BlocksOf(stream, size);
        stream.waiting.push_back(std::move(chunk));
        return S_OK;
    }

    if (!WriteNow(stream, pieces, size, keyFrame))
        return E_FAIL;
    // The other stream's chunks that are now due follow.
    while (other != nullptr && !other->waiting.empty() &&
           TimeOf(*other, other->blocks + other->start) <= TimeOf(stream, stream.blocks + stream.start)) {
        Waiting& next = other->waiting.front();
        const fileio::OutputPiece piece{next.data.data(), next.data.size()};
        if (!WriteNow(*other, std::span<const fileio::OutputPiece>(&piece, 1), next.data.size(),
                      next.keyFrame))
            return E_FAIL;
        // The chunk leaves the queue only after it is written, because the piece points into its
        // data.
        other->waitingBlocks -= BlocksOf(*other, next.data.size());
        other->waiting.pop_front();
    }
    return S_OK;
}

HRESULT AVIMuxer::WriteVideoChunk(std::span<const fileio::OutputPiece> pieces, bool keyFrame) {
    if (!video_)
        return E_FAIL;
    return WriteChunk(*video_, pieces, keyFrame);
}

HRESULT AVIMuxer::WriteVideoChunk(const void* data, std::size_t size, bool keyFrame) {
    const fileio::OutputPiece piece{data, size};
    return WriteVideoChunk(std::span<const fileio::OutputPiece>(&piece, 1), keyFrame);
}

HRESULT AVIMuxer::WriteAudioChunk(const void* data, std::size_t size) {
    if (!audio_)
        return E_FAIL;
    const fileio::OutputPiece piece{data, size};
    // Audio chunks are all marked as key frames.
    return WriteChunk(*audio_, std::span<const fileio::OutputPiece>(&piece, 1), true);
}

void AVIMuxer::Discard() {
    // Also makes a later Finish answer false and leaves the destructor nothing to finish.
    finished_ = true;
    if (file_)
        file_->Discard();
}

bool AVIMuxer::Finish(fileio::OutputFile::Publish how) {
    if (finished_ || !file_)
        return false;
    // Set before any work, so a second call answers false even if the first succeeded.
    finished_ = true;
    // Streams without a single chunk still get a file with headers and empty indexes. With no
    // streams at all, nothing is written before the commit.
    if (!headersWritten_ && streamCount_ > 0)
        WriteHeaders();
    if (headersWritten_) {
        // What still waits for the other stream is written now, audio first.
        for (Stream* stream : {audio_ ? &*audio_ : nullptr, video_ ? &*video_ : nullptr}) {
            if (stream == nullptr)
                continue;
            for (Waiting& chunk : stream->waiting) {
                const fileio::OutputPiece piece{chunk.data.data(), chunk.data.size()};
                if (!WriteNow(*stream, std::span<const fileio::OutputPiece>(&piece, 1), chunk.data.size(),
                              chunk.keyFrame))
                    failed_ = true;
            }
            stream->waiting.clear();
            stream->waitingBlocks = 0;
        }
        // idx1 stands beside 'movi' within the RIFF chunk, so 'movi' is closed before it is
        // appended and the RIFF chunk after.
        CloseChunk(moviPos_);
        if (!extension_) {
            std::vector<std::uint8_t> index;
            index.reserve(8 + 16 * legacy_.size());
            Append32(index, FourCC("idx1"));
            Append32(index, static_cast<std::uint32_t>(16 * legacy_.size()));
            for (const LegacyEntry& entry : legacy_) {
                Append32(index, entry.chunkId);
                Append32(index, entry.flags);
                Append32(index, entry.offset);
                Append32(index, entry.size);
            }
            if (Write(end_, index.data(), index.size()))
                end_ += index.size();
        }
        CloseChunk(riffPos_);
        for (Stream* stream : {video_ ? &*video_ : nullptr, audio_ ? &*audio_ : nullptr}) {
            if (stream == nullptr)
                continue;
            // Index chunks and headers are written over space they already hold, so end_ and the
            // sizes just stored stay right.
            if (stream->indexOpen)
                FinishIndex(*stream);
            // The length is in blocks and is known only now that the waiting chunks have been
            // written.
            Store32(stream->header.data() + kStrhLength, static_cast<std::uint32_t>(stream->blocks));
            Store32(stream->header.data() + kStrhBuffer, stream->largestChunk);
            Write(stream->headerPos, stream->header.data(), stream->header.size());
        }
        Store32(mainHeader_.data() + kAvihTotalFrames,
                video_ ? static_cast<std::uint32_t>(video_->blocks) : 0);
        Write(mainHeaderPos_, mainHeader_.data(), mainHeader_.size());
        // Bytes of a write that failed part-way lie past the end.
        if (!file_->Truncate(end_))
            failed_ = true;
    }
    // A commit that fails also turns the answer to false; Discard is called only for failures
    // before it.
    if (failed_)
        file_->Discard();
    else if (!file_->Commit(how))
        failed_ = true;
    return !failed_;
}

} // namespace kstw::media
