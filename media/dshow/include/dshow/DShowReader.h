#pragma once
/* DShowReader: opens a media file, describes its decodable audio and video streams, positions
 * them by frame or sample number and hands out decoded samples one by one (video as packed
 * top-down RGB, audio as interleaved PCM). Everything lives in the handle that opening returns;
 * the library has no threads and no global state. Results are 32-bit HRESULT values
 * (wintypes/HResult.h).
 *
 * Times are 64-bit counts of 100-nanosecond units (10,000,000 per second), measured from the
 * first frame or sample of each stream. Calls on one handle must come from one thread at a time. */

#include <wintypes/HResult.h>
#include <wintypes/MediaRecords.h>

#include <cstddef>
#include <cstdint>

/* One open file; callers hold it as an opaque pointer. */
typedef struct DSReader DSReader;
typedef DSReader* DSHandle;

/* Major types: the stream-type codes of AVI files. */
inline constexpr std::uint32_t DS_MEDIATYPE_Video = wintypes::FourCC("vids");
inline constexpr std::uint32_t DS_MEDIATYPE_Audio = wintypes::FourCC("auds");

/* Subtypes: what a stream's samples hold. Video: 24-bit rows in byte order B, G, R, or 32-bit
 * pixels B, G, R, A when the source has an alpha channel. Audio: interleaved signed 16-bit PCM. */
inline constexpr std::uint32_t DS_MEDIASUBTYPE_RGB24 = 1;
inline constexpr std::uint32_t DS_MEDIASUBTYPE_ARGB32 = 2;
inline constexpr std::uint32_t DS_MEDIASUBTYPE_PCM = 3;

/* Format types: which of the format records of DSMediaType is filled. */
inline constexpr std::uint32_t DS_FORMAT_None = 0;
inline constexpr std::uint32_t DS_FORMAT_VideoInfo = 1;
inline constexpr std::uint32_t DS_FORMAT_WaveFormatEx = 2;

/* The media type of a stream. It owns no memory: the format records are held in place, so a
 * record needs no release and may be copied freely. The records are packed file layouts; the
 * alignment here keeps each of their fields naturally aligned all the same. */
struct alignas(8) DSMediaType {
    std::uint32_t majortype = 0;
    std::uint32_t subtype = 0;
    std::int32_t bFixedSizeSamples = 0;
    std::int32_t bTemporalCompression = 0;
    /* Bytes of one sample when samples have a fixed size (one video frame), else 0. */
    std::uint32_t lSampleSize = 0;
    std::uint32_t formattype = DS_FORMAT_None;
    /* Size of the record that formattype names (88 or 18), 0 with no format. */
    std::uint32_t cbFormat = 0;
    std::uint32_t reserved = 0;
    /* Video: biHeight is negative (rows top-down) and biSizeImage the packed frame size;
     * AvgTimePerFrame is 0 when the stream has no known frame rate. */
    wintypes::VIDEOINFOHEADER videoInfo;
    wintypes::WAVEFORMATEX waveFormat;
};

static_assert(offsetof(DSMediaType, videoInfo) % 8 == 0 && offsetof(DSMediaType, waveFormat) % 8 == 0);

extern "C" {

/* Opens the file at path (UTF-16, zero-terminated). Streams are the file's decodable audio and
 * video streams in container order, all of them enabled. On success stores the handle; on failure
 * returns the failing code and leaves *handle untouched. */
wintypes::HRESULT DS_Open(const char16_t* path, DSHandle* handle);

/* Number of streams; 0 for a null handle. */
int DS_GetStreamCount(DSHandle handle);

/* Copies the media type of stream into *type. E_INVALIDARG for an invalid stream. */
wintypes::HRESULT DS_GetStreamType(DSHandle handle, int stream, DSMediaType* type);

/* Sets whether the stream delivers samples (the low byte of enable counts). A disabled stream
 * reads as ended. Ends the audio-extraction mode of DS_GetAudio. */
wintypes::HRESULT DS_EnableStream(DSHandle handle, int stream, int enable);

/* Positions every stream of the file: to frame position of a video stream (stream -1: of the first
 * video stream's frame duration), or to sample position of an audio stream. count > 0 limits the
 * stretch to count frames or samples; count <= 0 plays to the end. Queued samples are dropped and
 * ended streams start again. */
wintypes::HRESULT DS_SetPosition(DSHandle handle, int stream, std::int64_t position, std::int32_t count);

/* Length of the stream in frames (video) or samples (audio), from the longest stream's duration. */
wintypes::HRESULT DS_GetStreamLength(DSHandle handle, int stream, std::int64_t* length);

/* Size in bytes of the next sample of the stream, which stays queued. E_FAIL at end of stream. */
wintypes::HRESULT DS_GetFrameBufferSize(DSHandle handle, int stream, std::int32_t* size);

/* Takes the next sample of the stream into buffer, cut to bufferSize bytes; *dataSize receives the
 * bytes copied and *time the sample's time. With a null buffer only reports the size and time of
 * the next sample and leaves it queued. E_FAIL once the stream has ended, until the next
 * DS_SetPosition. */
wintypes::HRESULT DS_GetNextFrame(DSHandle handle, int stream, void* buffer, std::int32_t bufferSize,
                                  std::int32_t* dataSize, std::int64_t* time);

/* The audio samples that cover frameCount frames of the video from firstFrame on, as DS_GetAudio.
 * Needs exactly one audio and one video stream. */
wintypes::HRESULT DS_GetAudioForFrames(DSHandle handle, std::int32_t firstFrame, std::int32_t frameCount,
                                       void* buffer, std::int32_t bufferSize, std::int32_t* bytesWritten);

/* count samples of the file's only audio stream from sample firstSample on, into buffer (which must
 * hold count whole sample frames: E_INVALIDARG otherwise, with nothing written). Disables every
 * other stream. A request that starts where the previous one ended continues without a seek. */
wintypes::HRESULT DS_GetAudio(DSHandle handle, std::int32_t firstSample, std::int32_t count, void* buffer,
                              std::int32_t bufferSize, std::int32_t* bytesWritten);

/* Stops delivery: queued samples are dropped; the next read resumes where decoding stood. */
wintypes::HRESULT DS_Stop(DSHandle handle);

/* Frees the handle and everything it holds; S_OK. */
wintypes::HRESULT DS_Close(DSHandle handle);

} /* extern "C" */
