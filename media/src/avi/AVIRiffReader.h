#pragma once
// KtMedia's own reader of the RIFF structure of AVI files. It keeps the first video stream ('vids'
// or 'iavs'), the first audio stream ('auds') and the 'movi' list, builds each stream's index from
// the legacy 'idx1' chunk or from the OpenDML indexes (or, when a file has neither or a damaged one,
// from the chunks of its 'movi' list), and reads frames and audio blocks through
// those indexes. Every size and offset is 64-bit and bounded by its parent chunk and the file.
//
// One reader serves the video and the audio stream of a file. Reads are positional and each
// stream has its own index state, so the two streams may read on different threads; a stream
// must not be read by two threads at once, and Close must not overlap a read.

#include "avi/AVIStreamIndex.h"
#include <fileio/ReadOnlyFile.h>

#include <wintypes/HResult.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kstw::media {

// A chunk: its fourcc, the size of its data and the file position of its 8-byte header.
struct AVIChunkRecord {
    std::uint32_t fourcc = 0;
    std::uint64_t size = 0;
    std::uint64_t offset = 0;
};

// What the reader keeps of one stream.
struct AVIStreamDescriptor {
    // The 'strh' chunk as read, with its chunk header (64 bytes; a shorter one is zero-filled).
    std::array<std::uint8_t, 64> header{};
    std::vector<std::uint8_t> format; // 'strf'
    std::vector<std::uint8_t> extra;  // 'strd'; for 'iavs' the DVINFO taken from 'strf'
    AVIStreamIndex index;
    // Position of the stream's 'strl' among all 'strl' lists of 'hdrl': the two digits that start
    // the ids of its data chunks.
    int streamNumber = 0;

    std::uint32_t Type() const;    // fccType
    std::uint32_t Handler() const; // fccHandler
    std::uint32_t Scale() const;   // dwScale
    std::uint32_t Rate() const;    // dwRate
    std::uint32_t SuggestedBufferSize() const;
    std::uint32_t SampleSize() const; // dwSampleSize
};

class AVIRiffReader {
public:
    AVIRiffReader() = default;
    AVIRiffReader(const AVIRiffReader&) = delete;
    AVIRiffReader& operator=(const AVIRiffReader&) = delete;

    // Parses the file. E_INVALIDARG when it cannot be opened, is not a RIFF 'AVI ' file or has
    // neither a video nor an audio stream.
    wintypes::HRESULT Open(const std::wstring& path);
    // Closes the file; the descriptors stay for inspection but nothing can be read any more.
    void Close();
    bool IsOpen() const { return open_.load(std::memory_order_acquire); }
    const std::wstring& Path() const { return path_; }
    std::uint64_t FileSize() const { return file_.Size(); }

    bool HasVideo() const { return video_.has_value(); }
    bool HasAudio() const { return audio_.has_value(); }
    const AVIStreamDescriptor* Video() const { return video_ ? &*video_ : nullptr; }
    const AVIStreamDescriptor* Audio() const { return audio_ ? &*audio_ : nullptr; }
    std::uint64_t VideoPositionCount() const { return video_ ? video_->index.PositionCount() : 0; }
    std::uint64_t AudioPositionCount() const { return audio_ ? audio_->index.PositionCount() : 0; }
    const AVIChunkRecord& Movi() const { return movi_; }

    // The 'strf' bytes of the video stream (a BITMAPINFOHEADER) and its dwSuggestedBufferSize.
    // E_FAIL without a video stream, E_INVALIDARG when the format is shorter than 40 bytes.
    wintypes::HRESULT VideoFormat(std::vector<std::uint8_t>& format,
                                  std::uint32_t& suggestedBufferSize) const;
    // The 'strf' bytes of the audio stream (a WAVEFORMATEX) and its dwSuggestedBufferSize.
    // E_FAIL without an audio stream, E_INVALIDARG when the format is shorter than 18 bytes.
    wintypes::HRESULT AudioFormat(std::vector<std::uint8_t>& format,
                                  std::uint32_t& suggestedBufferSize) const;

    // Where the chunk of a video frame lies. E_FAIL when the reader is closed or the frame is not
    // in the index (see AVIStreamIndex::Lookup).
    wintypes::HRESULT LocateVideoFrame(int frame, AVIChunkLocation& location);
    // Bytes of a video frame's chunk; 0 when the frame is not in the index.
    std::uint32_t VideoFrameSize(int frame);
    // Reads a video frame's chunk. E_POINTER when it is larger than bufferBytes; E_FAIL when it
    // cannot be read (not indexed, outside the file, closed).
    wintypes::HRESULT ReadVideoFrame(int frame, std::uint8_t* buffer, std::uint64_t bufferBytes,
                                     std::uint64_t& bytesRead);
    // Reads count audio blocks from block start, chunk by chunk. E_OUTOFMEMORY when they do not fit
    // in bufferBytes (nothing more is written then); E_FAIL when a block cannot be read.
    // bytesRead is what was copied; it is less than count blocks when a chunk ends early.
    wintypes::HRESULT ReadAudio(std::uint64_t start, std::uint64_t count, std::uint8_t* buffer,
                                std::uint64_t bufferBytes, std::uint64_t& bytesRead);
    // True when [offset, offset + bytes) lies inside the file.
    bool Contains(std::uint64_t offset, std::uint64_t bytes) const { return file_.Contains(offset, bytes); }
    // Reads exactly bytes bytes of the file at offset; false when closed or outside the file.
    bool ReadAt(std::uint64_t offset, void* buffer, std::size_t bytes) const;

private:
    void WalkAviList(std::uint64_t begin, std::uint64_t end);
    void WalkHeaderList(std::uint64_t begin, std::uint64_t end, int& streamNumber);
    void ReadStreamList(std::uint64_t begin, std::uint64_t end, int streamNumber);
    void ReadOpenDMLIndex(const AVIChunkRecord& chunk, AVIStreamDescriptor& stream);
    void ReadLegacyIndex();
    // Indexes the streams that have no index, or a legacy index that does not match the file, from
    // the chunks of the 'movi' list.
    void IndexFromMovi();
    bool IndexMatchesFile(AVIStreamDescriptor& stream) const;
    bool ReadChunkData(const AVIChunkRecord& chunk, std::vector<std::uint8_t>& bytes) const;

    std::atomic<bool> open_{false};
    std::wstring path_;
    fileio::ReadOnlyFile file_;
    AVIChunkRecord movi_;
    bool haveMovi_ = false;
    std::optional<AVIChunkRecord> idx1_;
    std::optional<AVIStreamDescriptor> video_;
    std::optional<AVIStreamDescriptor> audio_;
};

} // namespace kstw::media
