#pragma once
/* DShowReader: opens a media file, describes its decodable audio and video streams, positions
 * them by frame or sample number and hands out decoded samples one by one (video as packed
 * top-down RGB, audio as interleaved PCM). Everything lives in the handle that opening returns;
 * the library has no threads and no global state. Results are 32-bit HRESULT values (negative on
 * failure; the values are listed below and in wintypes/HResult.h).
 *
 * Times are 64-bit counts of 100-nanosecond units (10,000,000 per second), measured from the
 * first frame or sample of each stream. Calls on one handle must come from one thread at a time.
 *
 * A plain C interface: C and C++ compilers alike accept this header. */

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
#include <wintypes/HResult.h>
#include <wintypes/MediaRecords.h>
#else
#include <uchar.h>
#endif

#define DSHOWREADER_API __attribute__((visibility("default")))

/* One open file; callers hold it as an opaque pointer. */
typedef struct DSReader DSReader;
typedef DSReader* DSHandle;

/* An HRESULT: S_OK 0, E_FAIL 0x80004005, E_INVALIDARG 0x80070057, E_POINTER 0x80004003,
 * E_OUTOFMEMORY 0x8007000E, VFW_E_WRONG_STATE 0x80040227. */
typedef int32_t DSResult;

/* Major types: the stream-type codes of AVI files ('vids' and 'auds' as stored). */
#define DS_MEDIATYPE_Video 0x73646976u
#define DS_MEDIATYPE_Audio 0x73647561u

/* Subtypes: what a stream's samples hold. Video: 24-bit rows in byte order B, G, R, or 32-bit
 * pixels B, G, R, A when the source has an alpha channel. Audio: interleaved signed 16-bit PCM. */
#define DS_MEDIASUBTYPE_RGB24 1u
#define DS_MEDIASUBTYPE_ARGB32 2u
#define DS_MEDIASUBTYPE_PCM 3u

/* Format types: which of the format records of DSMediaType is filled. */
#define DS_FORMAT_None 0u
#define DS_FORMAT_VideoInfo 1u
#define DS_FORMAT_WaveFormatEx 2u

/* The format records, packed as the file formats lay them out (bitmap header 40 bytes, wave
 * format 18, video-info header 88). C++ callers get the same records as wintypes types. */
#ifdef __cplusplus
typedef wintypes::BITMAPINFOHEADER DSBitmapInfoHeader;
typedef wintypes::WAVEFORMATEX DSWaveFormatEx;
typedef wintypes::VIDEOINFOHEADER DSVideoInfoHeader;
#else
#pragma pack(push, 1)
typedef struct DSBitmapInfoHeader {
    uint32_t biSize;
    int32_t biWidth;
    int32_t biHeight; /* positive: rows stored bottom-up */
    uint16_t biPlanes;
    uint16_t biBitCount;
    uint32_t biCompression;
    uint32_t biSizeImage;
    int32_t biXPelsPerMeter;
    int32_t biYPelsPerMeter;
    uint32_t biClrUsed;
    uint32_t biClrImportant;
} DSBitmapInfoHeader;

typedef struct DSWaveFormatEx {
    uint16_t wFormatTag;
    uint16_t nChannels;
    uint32_t nSamplesPerSec;
    uint32_t nAvgBytesPerSec;
    uint16_t nBlockAlign;
    uint16_t wBitsPerSample;
    uint16_t cbSize;
} DSWaveFormatEx;

typedef struct DSRect {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
} DSRect;

typedef struct DSVideoInfoHeader {
    DSRect rcSource;
    DSRect rcTarget;
    uint32_t dwBitRate;
    uint32_t dwBitErrorRate;
    int64_t AvgTimePerFrame;
    DSBitmapInfoHeader bmiHeader;
} DSVideoInfoHeader;
#pragma pack(pop)

_Static_assert(sizeof(DSBitmapInfoHeader) == 40, "bitmap header layout");
_Static_assert(sizeof(DSWaveFormatEx) == 18, "wave format layout");
_Static_assert(sizeof(DSVideoInfoHeader) == 88, "video-info header layout");
#endif

/* The media type of a stream. It owns no memory: the format records are held in place, so a
 * record needs no release and may be copied freely. The first member's alignment keeps each
 * record's fields naturally aligned all the same. C++ callers value-initialise it ({}). */
typedef struct DSMediaType {
#ifdef __cplusplus
    alignas(8) uint32_t majortype;
#else
    _Alignas(8) uint32_t majortype;
#endif
    uint32_t subtype;
    int32_t bFixedSizeSamples;
    int32_t bTemporalCompression;
    /* Bytes of one sample when samples have a fixed size (one video frame), else 0. */
    uint32_t lSampleSize;
    uint32_t formattype;
    /* Size of the record that formattype names (88 or 18), 0 with no format. */
    uint32_t cbFormat;
    uint32_t reserved;
    /* Video: biHeight is negative (rows top-down) and biSizeImage the packed frame size;
     * AvgTimePerFrame is 0 when the stream has no known frame rate. */
    DSVideoInfoHeader videoInfo;
    DSWaveFormatEx waveFormat;
} DSMediaType;

#ifdef __cplusplus
static_assert(sizeof(DSMediaType) == 144 && offsetof(DSMediaType, videoInfo) == 32 &&
              offsetof(DSMediaType, waveFormat) == 120);
#else
_Static_assert(sizeof(DSMediaType) == 144 && offsetof(DSMediaType, videoInfo) == 32 &&
                   offsetof(DSMediaType, waveFormat) == 120,
               "media type layout");
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Opens the file at path (UTF-16, zero-terminated). Streams are the file's decodable audio and
 * video streams in container order, all of them enabled. On success stores the handle; on failure
 * returns the failing code and leaves *handle untouched. */
DSHOWREADER_API DSResult DS_Open(const char16_t* path, DSHandle* handle);

/* Number of streams; 0 for a null handle. */
DSHOWREADER_API int DS_GetStreamCount(DSHandle handle);

/* Copies the media type of stream into *type. E_INVALIDARG for an invalid stream. */
DSHOWREADER_API DSResult DS_GetStreamType(DSHandle handle, int stream, DSMediaType* type);

/* Sets whether the stream delivers samples (the low byte of enable counts). A disabled stream
 * reads as ended. Ends the audio-extraction mode of DS_GetAudio. */
DSHOWREADER_API DSResult DS_EnableStream(DSHandle handle, int stream, int enable);

/* Positions every stream of the file: to frame position of a video stream (stream -1: of the first
 * video stream's frame duration), or to sample position of an audio stream. count > 0 limits the
 * stretch to count frames or samples; count <= 0 plays to the end. Queued samples are dropped and
 * ended streams start again. */
DSHOWREADER_API DSResult DS_SetPosition(DSHandle handle, int stream, int64_t position, int32_t count);

/* Length of the stream in frames (video) or samples (audio), from the longest stream's duration. */
DSHOWREADER_API DSResult DS_GetStreamLength(DSHandle handle, int stream, int64_t* length);

/* Size in bytes of the next sample of the stream, which stays queued. E_FAIL at end of stream. */
DSHOWREADER_API DSResult DS_GetFrameBufferSize(DSHandle handle, int stream, int32_t* size);

/* Takes the next sample of the stream into buffer, cut to bufferSize bytes; *dataSize receives the
 * bytes copied and *time the sample's time. With a null buffer only reports the size and time of
 * the next sample and leaves it queued. E_FAIL once the stream has ended, until the next
 * DS_SetPosition. */
DSHOWREADER_API DSResult DS_GetNextFrame(DSHandle handle, int stream, void* buffer, int32_t bufferSize,
                                         int32_t* dataSize, int64_t* time);

/* The audio samples that cover frameCount frames of the video from firstFrame on, as DS_GetAudio.
 * Needs exactly one audio and one video stream. */
DSHOWREADER_API DSResult DS_GetAudioForFrames(DSHandle handle, int32_t firstFrame, int32_t frameCount,
                                              void* buffer, int32_t bufferSize, int32_t* bytesWritten);

/* count samples of the file's only audio stream from sample firstSample on, into buffer (which must
 * hold count whole sample frames: E_INVALIDARG otherwise, with nothing written). Disables every
 * other stream. A request that starts where the previous one ended continues without a seek. */
DSHOWREADER_API DSResult DS_GetAudio(DSHandle handle, int32_t firstSample, int32_t count, void* buffer,
                                     int32_t bufferSize, int32_t* bytesWritten);

/* Stops delivery: queued samples are dropped; the next read resumes where decoding stood. */
DSHOWREADER_API DSResult DS_Stop(DSHandle handle);

/* Frees the handle and everything it holds; S_OK. */
DSHOWREADER_API DSResult DS_Close(DSHandle handle);

#ifdef __cplusplus
} /* extern "C" */
#endif
