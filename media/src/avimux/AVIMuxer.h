#pragma once
// The RIFF multiplexer of the AVI writer. It lays out 'RIFF AVI ' { 'hdrl' { avih, one 'strl'
// { strh, strf, [strd], indx } per stream }, 'movi' { ix##, data chunks, ... }, idx1 }, indexes every
// chunk in OpenDML standard index chunks (2044 entries each, listed in the stream's super index)
// and, while the file stays in its first RIFF chunk, in idx1; past 0xFF600000 bytes of 'movi' it
// continues in 'RIFF AVIX' chunks. Two streams (one video, one audio) are interleaved by time:
// a chunk that would run ahead of the other stream waits, up to 3 s.
//
// Every write is checked: a chunk whose data or index cannot be written answers E_FAIL, and Finish
// reports whether the whole file was written.

#include <fileio/OutputFile.h>

#include <wintypes/HResult.h>
#include <wintypes/MediaRecords.h>

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace kstw::media {

struct AVIMuxerLimits {
    // A new extension RIFF chunk starts when 'movi' holds more than this.
    std::uint64_t moviLimit = 0xFF600000u;
    // Entries of a standard index chunk, and how far past its base its entries may point.
    std::uint32_t indexEntries = 2044;
    std::uint64_t indexSpan = std::uint64_t{1} << 31;
    // Standard index chunks a super index lists.
    std::uint32_t superEntries = 1022;
};

class AVIMuxer {
public:
    // Times are in 100-nanosecond units.
    static constexpr std::int64_t kUnitsPerSecond = 10000000;
    // How far one stream may run ahead of the other before its chunks are refused.
    static constexpr std::int64_t kMaxWaiting = 30000000;

    explicit AVIMuxer(AVIMuxerLimits limits = {});
    ~AVIMuxer();
    AVIMuxer(const AVIMuxer&) = delete;
    AVIMuxer& operator=(const AVIMuxer&) = delete;

    // The file to write, created empty; the multiplexer owns it from now on.
    void Open(std::unique_ptr<fileio::OutputFile> file);
    bool IsOpen() const { return file_ != nullptr; }

    // Streams are added before the first chunk, at most one of each kind. E_FAIL when that is not
    // so or no file is open; E_INVALIDARG for a format that cannot be described.
    wintypes::HRESULT AddVideoStream(const wintypes::BITMAPINFOHEADER& format, std::int64_t frameDuration,
                                     std::int64_t startTime, const void* codecData, std::size_t codecBytes);
    // format is followed by format->cbSize further bytes.
    wintypes::HRESULT AddAudioStream(const wintypes::WAVEFORMATEX* format, std::int64_t startTime,
                                     const void* codecData, std::size_t codecBytes);

    // One chunk: its data is the pieces one after the other. S_OK (written or waiting); E_ABORT when
    // the stream already has more than 3 s waiting; E_FAIL with no file or stream, when its index
    // is full, or when it cannot be written.
    wintypes::HRESULT WriteVideoChunk(std::span<const fileio::OutputPiece> pieces, bool keyFrame);
    wintypes::HRESULT WriteVideoChunk(const void* data, std::size_t size, bool keyFrame);
    wintypes::HRESULT WriteAudioChunk(const void* data, std::size_t size);

    // Writes what waits, the indexes and the headers' final counts, and commits the file to its
    // name as how says; a file that could not be written whole is discarded instead. Further writes
    // fail. True when every write of the file and its commit succeeded (false also when no file was
    // open).
    bool Finish(fileio::OutputFile::Publish how = fileio::OutputFile::Publish::Replace);
    // Removes the file without finishing it; further writes fail.
    void Discard();

private:
    struct Waiting {
        std::vector<std::uint8_t> data;
        bool keyFrame = true;
    };
    struct Stream {
        bool video = false;
        std::uint32_t chunkId = 0;
        std::array<std::uint8_t, 56> header{}; // strh
        std::uint64_t headerPos = 0;           // of its data
        std::vector<std::uint8_t> format;      // strf
        std::vector<std::uint8_t> codecData;   // strd
        std::uint32_t blockSize = 0;           // audio block alignment; 0 for video
        std::uint32_t rate = 1;
        std::uint32_t scale = 1;
        std::uint32_t start = 0;
        std::uint64_t blocks = 0;
        std::uint32_t largestChunk = 0; // since the current RIFF chunk began
        std::deque<Waiting> waiting;
        std::uint64_t waitingBlocks = 0;
        // The super index ('indx' chunk, header included) and the open standard index chunk.
        std::vector<std::uint8_t> superIndex;
        std::uint64_t superPos = 0;
        std::uint32_t superCount = 0;
        std::vector<std::uint8_t> index;
        std::uint64_t indexPos = 0;
        std::uint64_t indexBase = 0;
        std::uint32_t indexCount = 0;
        std::uint64_t indexBlocks = 0;
        bool indexOpen = false;
    };
    struct LegacyEntry {
        std::uint32_t chunkId;
        std::uint32_t flags;
        std::uint32_t offset;
        std::uint32_t size;
    };

    wintypes::HRESULT AddStream(Stream stream, std::int64_t startTime);
    wintypes::HRESULT WriteChunk(Stream& stream, std::span<const fileio::OutputPiece> pieces, bool keyFrame);
    bool WriteNow(Stream& stream, std::span<const fileio::OutputPiece> pieces, std::size_t size,
                  bool keyFrame);
    bool WriteHeaders();
    bool StartExtension();
    bool ReserveIndex(Stream& stream);
    bool FinishIndex(Stream& stream);
    bool Write(std::uint64_t offset, const void* data, std::size_t size);
    bool CloseChunk(std::uint64_t position);
    std::int64_t TimeOf(const Stream& stream, std::uint64_t blocks) const;
    std::uint64_t BlocksOf(const Stream& stream, std::size_t bytes) const;
    Stream* Other(const Stream& stream);
    std::vector<Stream*> StreamsByNumber();

    AVIMuxerLimits limits_;
    std::unique_ptr<fileio::OutputFile> file_;
    std::array<std::uint8_t, 56> mainHeader_{}; // avih
    std::uint64_t mainHeaderPos_ = 0;
    std::optional<Stream> video_;
    std::optional<Stream> audio_;
    int streamCount_ = 0;
    bool headersWritten_ = false;
    bool extension_ = false;
    std::uint64_t riffPos_ = 0;
    std::uint64_t moviPos_ = 0;
    std::uint64_t end_ = 0; // where the next chunk goes
    std::vector<LegacyEntry> legacy_;
    std::vector<fileio::OutputPiece> pieces_;
    bool failed_ = false;
    bool finished_ = false;
};

} // namespace kstw::media
