#pragma once
// The document's view of a media asset's sound: the reader's stream, its length in timeline
// frames, and the conformed-audio file that the playback library prepares for it. Made only by
// MediaAsset::AudioStream; it keeps its reader alive, so it may outlive its asset.

#include <media/KtAbstractAudioStream.h>
#include <project/ProjectApi.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

namespace oxel::project {

class MediaAsset;
class SharedMediaFile;

class PROJECT_API MediaAudioStream {
public:
    // An open conformed-audio file (headerless 16-bit stereo PCM) and its length in bytes.
    struct FileHandle {
        std::FILE* File = nullptr;
        std::int64_t Length = 0;
    };

    // Closes the conformed file.
    ~MediaAudioStream();
    MediaAudioStream(const MediaAudioStream&) = delete;
    MediaAudioStream& operator=(const MediaAudioStream&) = delete;

    std::uint32_t SampleRate() const;
    std::uint8_t BitsPerSample() const;
    std::uint8_t ChannelCount() const;
    std::uint64_t SampleCount() const;
    std::string DurationTimeCode() const;
    kstw::media::KtAudioCodec Codec() const;
    kstw::media::KtCodecInfoPtr CodecInfo() const;
    const kstw::media::KtAudioStreamPtr& SourceAudioStream() const;

    // Frames at 30 a second that the sound lasts.
    int FrameCount() const;
    // Frames at rate (29.97 counting as 30, 23.976 as 24, 59.94 as 60), rounded up; 0 when the
    // rate is not positive or the reader reports no sample rate.
    int FrameCount(double rate) const;
    double FrameRate() const { return 30.0; }
    double DurationSeconds() const;
    int DurationMilliseconds() const;

    // The reader's samples, with its result; taken under the reader's lock.
    int GetSamples(std::int64_t first, int count, std::uint8_t* buffer, int bufferSize, int* samplesRead);

    // Set once the playback library has prepared the sound.
    bool ReadyToPreview() const;
    void SetReadyToPreview(bool ready);

    // For testing whether a conformed file is there: a copy taken under the stream's lock, since the
    // conform worker replaces the file while others ask. Read through ReadConformedSamples, which
    // cannot meet a file closed under it.
    FileHandle ConformedFile() const;
    // The conformed file's length in bytes, 0 when none is open; safe while another thread
    // attaches or closes the file.
    std::int64_t ConformedLength() const;
    // Takes over file (closing the one held before) and its length in bytes; sourceKey is the
    // cache's key of the source file's size and time that the file was conformed from.
    void SetConformedFile(std::FILE* file, std::int64_t length, std::wstring sourceKey = {});
    // The key given with the conformed file; empty when none is open or none was given.
    std::wstring ConformedSourceKey() const;
    void CloseConformedFile();
    // The conformed file opened once more, read-only and with a position of its own, for a copy
    // of the project that mixes on another thread; null when none is open or it cannot be opened.
    // The caller closes it.
    std::FILE* OpenConformedFileAgain() const;
    // Reads count sample frames of 4 bytes from sample frame first of the conformed file into
    // buffer, under the stream's lock; the number of frames read, 0 when no file is open.
    int ReadConformedSamples(std::int64_t first, int count, std::uint8_t* buffer);

private:
    friend class MediaAsset;

    MediaAudioStream(std::shared_ptr<SharedMediaFile> file, kstw::media::KtAudioStreamPtr source);

    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace oxel::project
