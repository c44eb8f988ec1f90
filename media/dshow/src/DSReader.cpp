// The C interface of the reading library over FFmpeg's demultiplexers and decoders.
#include "DSReader.h"

extern "C" {
#include <libavutil/pixdesc.h>
}

#include <codec/PictureConverter.h>
#include <wintypes/WideText.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>
#include <optional>
#include <string_view>

using namespace wintypes;

namespace dshow {

namespace {

// Frames of a stream without a known rate count as 40 ms (25 per second).
constexpr std::int64_t kDefaultFrameDuration = 400'000;
// Audio extraction seeks this far before the wanted sample, for decoders that need a lead-in.
constexpr std::int64_t kAudioLeadIn = 5'000'000;
// Rates above this would make sample times ambiguous at 100-ns resolution.
constexpr int kMaxSampleRate = 10'000'000;

// Clamps a 128-bit intermediate to the 64-bit range, so that an extreme position or count becomes
// the nearest representable time and does not wrap to the other sign.
std::int64_t Saturate(__int128 value) {
    if (value > INT64_MAX)
        return INT64_MAX;
    if (value < INT64_MIN)
        return INT64_MIN;
    return static_cast<std::int64_t>(value);
}

// Runs body, turning anything thrown into a result: nothing may cross the C interface.
template <typename Body> HRESULT Guard(Body&& body) {
    // Running out of memory is told apart from other failures, so its handler must stand before
    // the catch-all. The body's own HRESULT passes through unchanged.
    try {
        return body();
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_FAIL;
    }
}

// FFmpeg marks an unknown rate or time base with a zero term. Testing both terms here also
// protects the divisions that use them later.
bool ValidRate(AVRational rate) {
    return rate.num > 0 && rate.den > 0;
}

// The description of a container stream that the reader can decode, or nullopt.
std::optional<StreamInfo> DescribeStream(const AVFormatContext* format, int index) {
    const AVStream* stream = format->streams[index];
    const AVCodecParameters* parameters = stream->codecpar;
    const bool video = parameters->codec_type == AVMEDIA_TYPE_VIDEO;
    if (!video && parameters->codec_type != AVMEDIA_TYPE_AUDIO)
        return std::nullopt;
    // Cover art is a picture, not a video stream.
    if (stream->disposition & AV_DISPOSITION_ATTACHED_PIC)
        return std::nullopt;

    // A trial opening: the decoder is tested and not kept, so that a stream without a usable
    // decoder is left out of the list now and does not fail on its first read.
    if (!codec::Decoder::Open(*parameters, stream->time_base))
        return std::nullopt;

    StreamInfo info;
    info.containerIndex = index;
    info.timeBase = stream->time_base;
    if (!ValidRate(info.timeBase))
        return std::nullopt;
    // The stream's own start, in time-base units, which lets sample times count from its first
    // frame. A container that gives none is taken to start at 0.
    info.origin = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
    DSMediaType& type = info.type;
    type.bFixedSizeSamples = 1;

    if (video) {
        const int width = parameters->width;
        const int height = parameters->height;
        // Asked with 4 bytes per pixel even for 24-bit output, and before any size is computed,
        // because the frame size below is a plain 32-bit product.
        if (!codec::PictureFitsInt(width, height, 4))
            return std::nullopt;
        // An unknown pixel format yields a null descriptor and is treated as having no alpha,
        // hence 24 bits.
        const AVPixFmtDescriptor* pixels =
            av_pix_fmt_desc_get(static_cast<AVPixelFormat>(parameters->format));
        const bool alpha = pixels != nullptr && (pixels->flags & AV_PIX_FMT_FLAG_ALPHA) != 0;
        const int bits = alpha ? 32 : 24;

        // The average rate is preferred and the container's base rate is the fallback. With
        // neither, the stream keeps no rate and positions count in default frames.
        if (ValidRate(stream->avg_frame_rate))
            info.frameRate = stream->avg_frame_rate;
        else if (ValidRate(stream->r_frame_rate))
            info.frameRate = stream->r_frame_rate;
        // At 25 frames per second this gives 400,000 units. At 30000/1001 it gives 333,667,
        // rounded from 333,666.67, so the exact fraction is kept beside it for positioning.
        if (ValidRate(info.frameRate))
            info.frameDuration = av_rescale(kUnitsPerSecond, info.frameRate.den, info.frameRate.num);
        // An absurdly high rate can round to a duration of 0. Rate and duration are then both
        // cleared, so that later code never sees a valid rate paired with a useless duration.
        if (info.frameDuration <= 0) {
            info.frameDuration = 0;
            info.frameRate = AVRational{0, 1};
        }

        type.majortype = DS_MEDIATYPE_Video;
        type.subtype = alpha ? DS_MEDIASUBTYPE_ARGB32 : DS_MEDIASUBTYPE_RGB24;
        // Rows are packed without padding: 1920 x 1080 at 24 bits is 6,220,800 bytes.
        type.lSampleSize =
            static_cast<std::uint32_t>(width) * static_cast<std::uint32_t>(height) * (bits / 8);
        type.formattype = DS_FORMAT_VideoInfo;
        type.cbFormat = sizeof(VIDEOINFOHEADER);
        type.videoInfo.AvgTimePerFrame = info.frameDuration;
        BITMAPINFOHEADER& bitmap = type.videoInfo.bmiHeader;
        bitmap.biSize = sizeof(BITMAPINFOHEADER);
        bitmap.biWidth = width;
        bitmap.biHeight = -height; // rows top-down
        bitmap.biPlanes = 1;
        bitmap.biBitCount = static_cast<std::uint16_t>(bits);
        bitmap.biCompression = BI_RGB;
        bitmap.biSizeImage = type.lSampleSize;
    } else {
        const int rate = parameters->sample_rate;
        const int channels = parameters->ch_layout.nb_channels;
        // The block size of 16-bit samples must fit its 16-bit field.
        if (rate <= 0 || rate > kMaxSampleRate || channels <= 0 || channels > 0xFFFF / 2)
            return std::nullopt;
        // One sample for every channel, 2 bytes each. Stereo gives 4, so at 48,000 Hz the stream
        // carries 192,000 bytes per second.
        const auto blockAlign = static_cast<std::uint16_t>(channels * 2);
        type.majortype = DS_MEDIATYPE_Audio;
        type.subtype = DS_MEDIASUBTYPE_PCM;
        type.lSampleSize = blockAlign;
        type.formattype = DS_FORMAT_WaveFormatEx;
        type.cbFormat = sizeof(WAVEFORMATEX);
        WAVEFORMATEX& wave = type.waveFormat;
        wave.wFormatTag = WAVE_FORMAT_PCM;
        wave.nChannels = static_cast<std::uint16_t>(channels);
        wave.nSamplesPerSec = static_cast<std::uint32_t>(rate);
        wave.nBlockAlign = blockAlign;
        wave.nAvgBytesPerSec = static_cast<std::uint32_t>(rate) * blockAlign;
        wave.wBitsPerSample = 16;
    }

    // A deep copy is needed because the original belongs to the probing context, which DS_Open
    // closes on return while the description lives on in the reader. The exception reaches Guard
    // there and becomes E_OUTOFMEMORY.
    info.parameters.reset(avcodec_parameters_alloc());
    if (!info.parameters || avcodec_parameters_copy(info.parameters.get(), parameters) < 0)
        throw std::bad_alloc();
    return info;
}

// Duration of a stream in 100-ns units, or of the whole file when the stream does not say.
std::int64_t StreamDuration(const AVFormatContext* format, const AVStream* stream) {
    // A stream states its duration in its own time base, the file in AV_TIME_BASE units. Unknown
    // or non-positive values fall through, and 0 means that neither is known.
    if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0 && ValidRate(stream->time_base))
        return av_rescale_q(stream->duration, stream->time_base, AVRational{1, kUnitsPerSecond});
    if (format->duration != AV_NOPTS_VALUE && format->duration > 0)
        return av_rescale(format->duration, kUnitsPerSecond, AV_TIME_BASE);
    return 0;
}

bool ValidStream(const DSReader* reader, int stream) {
    // The sign is tested before the cast, since -1 would turn into a huge unsigned index.
    return stream >= 0 && static_cast<std::size_t>(stream) < reader->inputs.size();
}

// The frame duration that positions stream -1 count in: that of the first video stream.
const SinkInput* FirstVideo(const DSReader* reader) {
    for (const auto& input : reader->inputs)
        if (input->IsVideo())
            return input.get();
    return nullptr;
}

// Accepts null, for a file without video. The units then hold no valid rate, and SegmentFor falls
// back to 40 ms frames.
PositionUnits VideoUnits(const SinkInput* input) {
    PositionUnits units;
    if (input != nullptr) {
        units.frameDuration = input->Info().frameDuration;
        units.frameRate = input->Info().frameRate;
    }
    return units;
}

} // namespace

// Turns a position and a count into start and stop times. Products are formed in 128 bits because
// a 64-bit position times ten million can overflow, and are saturated on the way back.
Segment SegmentFor(const PositionUnits& units, std::int64_t position, std::int32_t count) {
    Segment segment;
    if (units.audio) {
        // A missing sample rate becomes 1 so that the divisions below stay defined. At 48,000 Hz,
        // position 96,000 gives 20,000,000 units, or two seconds.
        const __int128 rate = units.sampleRate > 0 ? units.sampleRate : 1;
        segment.start = Saturate(__int128{position} * kUnitsPerSecond / rate);
        segment.stop = Saturate(__int128{segment.start} + __int128{count} * kUnitsPerSecond / rate);
    } else if (ValidRate(units.frameRate)) {
        // Exact frame times, so that a frame number far into a long stream is not shifted by the
        // rounding of the per-frame duration.
        auto frameTime = [&](__int128 frame) {
            // Rounds to the nearest unit, with halves away from zero, which is why the sign
            // decides whether half is added or subtracted. At 30000/1001, frame 3 starts at
            // 1,001,000, while three rounded durations would add up to 1,001,001.
            const __int128 numerator = frame * kUnitsPerSecond * units.frameRate.den;
            const __int128 half = units.frameRate.num / 2;
            return Saturate((numerator >= 0 ? numerator + half : numerator - half) / units.frameRate.num);
        };
        segment.start = frameTime(position);
        // The stop time comes from the frame number after the stretch, not from start plus a
        // duration, so a stretch ends where the next one starts.
        segment.stop = frameTime(__int128{position} + count);
    } else {
        const std::int64_t duration = units.frameDuration > 0 ? units.frameDuration : kDefaultFrameDuration;
        segment.start = Saturate(__int128{position} * duration);
        segment.stop = Saturate(__int128{segment.start} + __int128{count} * duration);
    }
    // Comes last to override whatever stop the branches computed: a count of 0 or less would
    // otherwise give an empty or reversed segment instead of playing to the end.
    if (count <= 0)
        segment.stop = kEndOfTime;
    return segment;
}

int SeekCount(DSHandle handle, int stream) {
    // An invalid handle or stream reads as 0 seeks and is not reported as an error.
    if (handle == nullptr || !ValidStream(handle, stream))
        return 0;
    return handle->inputs[static_cast<std::size_t>(stream)]->SeekCount();
}

} // namespace dshow

using dshow::kUnitsPerSecond;

extern "C" {

DSResult DS_Open(const char16_t* path, DSHandle* handle) {
    return dshow::Guard([&]() -> HRESULT {
        if (path == nullptr || handle == nullptr)
            return E_POINTER;
        // Text that cannot be converted yields no value and is reported as a bad argument, as is
        // an empty path. A file that cannot be opened gives E_FAIL.
        const std::optional<std::string> file = Utf8FromUtf16(std::u16string_view(path));
        if (!file || file->empty())
            return E_INVALIDARG;
        // This context serves only to describe the streams. Each input is handed the path and its
        // own stream description, so the context can go when this call ends.
        codec::FormatContextPtr probe = codec::OpenLocalInput(*file);
        if (!probe || avformat_find_stream_info(probe.get(), nullptr) < 0)
            return E_FAIL;

        // Owned by a smart pointer until the very end, so any early return or exception frees the
        // partly built reader and leaves the caller's handle as it was.
        auto reader = std::make_unique<DSReader>();
        for (unsigned i = 0; i < probe->nb_streams; ++i) {
            std::optional<dshow::StreamInfo> info = dshow::DescribeStream(probe.get(), static_cast<int>(i));
            if (!info)
                continue;
            // The longest duration among the accepted streams becomes the one that
            // DS_GetStreamLength uses for all of them. Rejected streams do not count.
            reader->duration =
                std::max(reader->duration, dshow::StreamDuration(probe.get(), probe->streams[i]));
            // The place in this vector is the stream number callers use. It differs from the
            // container index as soon as an earlier stream has been skipped.
            reader->inputs.push_back(std::make_unique<dshow::SinkInput>(*file, std::move(*info)));
        }
        if (reader->inputs.empty())
            return E_FAIL;

        for (std::size_t i = 0; i < reader->inputs.size(); ++i) {
            const DSMediaType& type = reader->inputs[i]->Type();
            int* slot = nullptr;
            if (type.majortype == DS_MEDIATYPE_Video && type.formattype == DS_FORMAT_VideoInfo)
                slot = &reader->videoStream;
            else if (type.majortype == DS_MEDIATYPE_Audio && type.formattype == DS_FORMAT_WaveFormatEx)
                slot = &reader->audioStream;
            // A slot holds -1 for no such stream, the index for exactly one, and -2 for several.
            // With two audio streams at 0 and 1 it goes from -1 to 0 to -2, and a third leaves it
            // at -2. Both special values are negative, so one test for less than 0 rejects them.
            if (slot != nullptr)
                *slot = *slot == -1 ? static_cast<int>(i) : -2;
        }
        *handle = reader.release();
        return S_OK;
    });
}

int DS_GetStreamCount(DSHandle handle) {
    return handle == nullptr ? 0 : static_cast<int>(handle->inputs.size());
}

DSResult DS_GetStreamType(DSHandle handle, int stream, DSMediaType* type) {
    if (handle == nullptr)
        return E_FAIL;
    if (!dshow::ValidStream(handle, stream))
        return E_INVALIDARG;
    if (type == nullptr)
        return E_POINTER;
    *type = handle->inputs[static_cast<std::size_t>(stream)]->Type();
    return S_OK;
}

DSResult DS_EnableStream(DSHandle handle, int stream, int enable) {
    if (handle == nullptr)
        return E_FAIL;
    // Cleared before the stream number is checked, so even a call with an invalid stream ends the
    // mode. The next DS_GetAudio then sets the enabled streams afresh and seeks.
    handle->audioMode = false;
    if (!dshow::ValidStream(handle, stream))
        return E_INVALIDARG;
    // Only the low byte decides: 0x100 disables the stream.
    handle->inputs[static_cast<std::size_t>(stream)]->SetEnabled((enable & 0xFF) != 0);
    return S_OK;
}

DSResult DS_SetPosition(DSHandle handle, int stream, std::int64_t position, std::int32_t count) {
    if (handle == nullptr)
        return E_FAIL;
    return dshow::Guard([&]() -> HRESULT {
        dshow::PositionUnits units;
        // With -1 no input is the named one in the loop below, so positioning failures are not
        // reported and the call returns S_OK.
        if (stream == -1) {
            units = dshow::VideoUnits(dshow::FirstVideo(handle));
        } else {
            if (!dshow::ValidStream(handle, stream))
                return E_INVALIDARG;
            const dshow::SinkInput* input = handle->inputs[static_cast<std::size_t>(stream)].get();
            if (input->IsVideo()) {
                units = dshow::VideoUnits(input);
            } else {
                units.audio = true;
                units.sampleRate = input->Type().waveFormat.nSamplesPerSec;
            }
        }
        handle->segment = dshow::SegmentFor(units, position, count);
        // Audio extraction must not take the new position for the continuation of its last read.
        handle->nextAudioTime = -1;
        // The whole file moves; the stream asked for seeks now so that its failure is reported
        // here, the others when they are next read.
        HRESULT result = S_OK;
        // The loop carries on after a failure, so that the other streams still receive the new
        // segment. Only the named stream's result is kept.
        for (std::size_t i = 0; i < handle->inputs.size(); ++i) {
            const bool named = static_cast<int>(i) == stream;
            const HRESULT positioned = handle->inputs[i]->Position(handle->segment, named);
            if (named)
                result = positioned;
        }
        return result;
    });
}

DSResult DS_GetStreamLength(DSHandle handle, int stream, std::int64_t* length) {
    if (handle == nullptr)
        return E_FAIL;
    if (!dshow::ValidStream(handle, stream))
        return E_INVALIDARG;
    if (length == nullptr)
        return E_POINTER;
    const dshow::SinkInput& input = *handle->inputs[static_cast<std::size_t>(stream)];
    const DSMediaType& type = input.Type();
    if (type.majortype == DS_MEDIATYPE_Video && type.formattype == DS_FORMAT_VideoInfo) {
        // Whole frames only: ten seconds at 400,000 units per frame is 250, and a partial frame at
        // the end is dropped.
        const std::int64_t frame = type.videoInfo.AvgTimePerFrame > 0 ? type.videoInfo.AvgTimePerFrame
                                                                      : dshow::kDefaultFrameDuration;
        *length = handle->duration / frame;
    } else if (type.majortype == DS_MEDIATYPE_Audio && type.formattype == DS_FORMAT_WaveFormatEx) {
        // Rounded up, unlike the frame count, so that a started sample is included: 10,000,001
        // units at 44,100 Hz give 44,101. The 128-bit product avoids overflow for long files.
        const __int128 rate = type.waveFormat.nSamplesPerSec;
        *length =
            dshow::Saturate((__int128{handle->duration} * rate + kUnitsPerSecond - 1) / kUnitsPerSecond);
    } else {
        *length = 0;
    }
    return S_OK;
}

DSResult DS_GetFrameBufferSize(DSHandle handle, int stream, std::int32_t* size) {
    if (handle == nullptr)
        return E_FAIL;
    if (!dshow::ValidStream(handle, stream))
        return E_INVALIDARG;
    return dshow::Guard([&]() -> HRESULT {
        const dshow::Sample* sample = nullptr;
        // May have to decode in order to find the next sample, and therefore runs inside Guard.
        // The pointer is borrowed from the input, which keeps the sample queued.
        const HRESULT peeked = handle->inputs[static_cast<std::size_t>(stream)]->Peek(&sample);
        if (Failed(peeked))
            return peeked;
        // The size is optional. Without it the call merely tells whether another sample can be
        // read.
        if (size != nullptr)
            *size = static_cast<std::int32_t>(sample->Size());
        return S_OK;
    });
}

DSResult DS_GetNextFrame(DSHandle handle, int stream, void* buffer, std::int32_t bufferSize,
                         std::int32_t* dataSize, std::int64_t* time) {
    if (handle == nullptr)
        return E_FAIL;
    if (!dshow::ValidStream(handle, stream))
        return E_INVALIDARG;
    return dshow::Guard([&]() -> HRESULT {
        dshow::SinkInput& input = *handle->inputs[static_cast<std::size_t>(stream)];
        const dshow::Sample* sample = nullptr;
        const HRESULT peeked = input.Peek(&sample);
        if (Failed(peeked))
            return peeked;
        if (time != nullptr)
            *time = sample->time;
        std::size_t length = sample->Size();
        // Query mode returns before Pop, so a caller can ask for the size, allocate, and then
        // receive the same sample.
        if (buffer == nullptr) {
            if (dataSize != nullptr)
                *dataSize = static_cast<std::int32_t>(length);
            return S_OK;
        }
        // A negative size counts as 0. Whatever the size, the whole sample is popped afterwards,
        // so bytes that did not fit cannot be fetched by another call.
        length = std::min(length, static_cast<std::size_t>(std::max(bufferSize, 0)));
        if (dataSize != nullptr)
            *dataSize = static_cast<std::int32_t>(length);
        // Video samples are always produced top-down and packed, so they copy as they stand.
        std::memcpy(buffer, sample->Bytes(), length);
        // Must follow the copy, because sample points at the queue's own entry.
        input.Pop();
        return S_OK;
    });
}

DSResult DS_GetAudio(DSHandle handle, std::int32_t firstSample, std::int32_t count, void* buffer,
                     std::int32_t bufferSize, std::int32_t* bytesWritten) {
    if (handle == nullptr)
        return E_FAIL;
    return dshow::Guard([&]() -> HRESULT {
        // Negative means no audio stream or more than one, and then there is no single stream to
        // extract from.
        const int audio = handle->audioStream;
        if (audio < 0)
            return E_INVALIDARG;
        // Zeroed before anything can fail, and set again only on success. A stream that ends early
        // therefore fails with 0 reported, even if part of the buffer has been filled.
        if (bytesWritten != nullptr)
            *bytesWritten = 0;
        dshow::SinkInput& input = *handle->inputs[static_cast<std::size_t>(audio)];
        // Done once on entering the mode. The -1 matches no time of a sample numbered 0 or higher,
        // so the first such request always seeks.
        if (!handle->audioMode) {
            handle->nextAudioTime = -1;
            for (std::size_t i = 0; i < handle->inputs.size(); ++i)
                handle->inputs[i]->SetEnabled(static_cast<int>(i) == audio);
            handle->audioMode = true;
        }

        const WAVEFORMATEX& wave = input.Type().waveFormat;
        const std::int64_t block = wave.nBlockAlign;
        const std::int64_t rate = wave.nSamplesPerSec;
        // The product is formed in 64 bits, so a large count cannot wrap and slip past the check.
        // A count of 0 or less passes and copies nothing, although the call may still seek.
        if (std::int64_t{count} * block > bufferSize)
            return E_INVALIDARG;
        if (count > 0 && buffer == nullptr)
            return E_POINTER;

        // Has to round as the update of nextAudioTime in the loop does, or a continued read would
        // look like a jump. Sample 1000 at 44,100 Hz is 226,757 in both places, cut from
        // 226,757.37.
        const std::int64_t wanted = std::int64_t{firstSample} * kUnitsPerSecond / rate;
        if (wanted != handle->nextAudioTime) {
            // Sample 96,000 at 48,000 Hz lies at 20,000,000, so decoding starts at 15,000,000,
            // near sample 72,000, and the loop discards what comes before the range. Near the
            // beginning of the file the start is held at 0.
            handle->segment.start = std::max<std::int64_t>(0, wanted - dshow::kAudioLeadIn);
            // The other inputs receive the segment too, so the whole file stays at one position,
            // but only the audio stream's failure stops the call.
            for (std::size_t i = 0; i < handle->inputs.size(); ++i) {
                const bool named = static_cast<int>(i) == audio;
                const HRESULT positioned = handle->inputs[i]->Position(handle->segment, named);
                if (named && Failed(positioned))
                    return positioned;
            }
        }

        auto* out = static_cast<std::uint8_t*>(buffer);
        std::int64_t cursor = firstSample;
        std::int64_t remaining = count;
        std::int64_t written = 0;
        while (remaining > 0) {
            const dshow::Sample* sample = nullptr;
            const HRESULT peeked = input.Peek(&sample);
            if (Failed(peeked))
                return peeked;
            const std::int64_t first = sample->firstSample;
            const std::int64_t frames = static_cast<std::int64_t>(sample->Size()) / block;
            // Covers the lead-in and also empty blocks, which have to be popped or the loop would
            // peek at the same one for ever.
            if (frames == 0 || first + frames <= cursor) {
                input.Pop(); // wholly before the range
                continue;
            }
            // For a block of 1024 frames starting at 95,744 and a cursor of 96,000, skip is 256
            // and at most 768 frames are taken. If a block starts after the cursor, skip is 0 and
            // its data follows directly, with no silence put in for the gap.
            const std::int64_t skip = std::max<std::int64_t>(0, cursor - first);
            const std::int64_t take = std::min(frames - skip, remaining);
            std::memcpy(out + written, sample->Bytes() + skip * block,
                        static_cast<std::size_t>(take * block));
            // The rest of a block stays queued, so that a request continuing here finds it.
            input.Consume(static_cast<std::size_t>((skip + take) * block));
            // Taken from the block's own numbering and not by adding to the old cursor, so it
            // stays true to the stream when a gap was jumped.
            cursor = first + skip + take;
            remaining -= take;
            written += take * block;
            // Updated after each block, so that it matches what has been consumed even if a later
            // Peek fails.
            handle->nextAudioTime = av_rescale_rnd(cursor, kUnitsPerSecond, rate, AV_ROUND_DOWN);
        }
        if (bytesWritten != nullptr)
            *bytesWritten = static_cast<std::int32_t>(written);
        return S_OK;
    });
}

DSResult DS_GetAudioForFrames(DSHandle handle, std::int32_t firstFrame, std::int32_t frameCount, void* buffer,
                              std::int32_t bufferSize, std::int32_t* bytesWritten) {
    if (handle == nullptr)
        return E_FAIL;
    // Rejects files with no stream or several streams of either kind, since the pairing of sound
    // and picture would be ambiguous.
    if (handle->audioStream < 0 || handle->videoStream < 0)
        return E_INVALIDARG;
    const dshow::SinkInput* video = dshow::FirstVideo(handle);
    const std::int64_t duration = video != nullptr ? video->Info().frameDuration : 0;
    const std::int64_t rate =
        handle->inputs[static_cast<std::size_t>(handle->audioStream)]->Type().waveFormat.nSamplesPerSec;
    // At 25 frames per second and 48,000 Hz, frame 10 starts at sample 10 * 48,000 * 400,000 /
    // 10,000,000 = 19,200, and each frame covers 1,920 samples.
    const std::int64_t first = dshow::Saturate(__int128{firstFrame} * rate * duration / kUnitsPerSecond);
    const std::int64_t count = dshow::Saturate(__int128{frameCount} * rate * duration / kUnitsPerSecond);
    // DS_GetAudio takes 32-bit numbers, so a larger result is refused here before the casts could
    // cut it to a wrong position.
    if (first < INT32_MIN || first > INT32_MAX || count < INT32_MIN || count > INT32_MAX)
        return E_INVALIDARG;
    return DS_GetAudio(handle, static_cast<std::int32_t>(first), static_cast<std::int32_t>(count), buffer,
                       bufferSize, bytesWritten);
}

DSResult DS_Stop(DSHandle handle) {
    if (handle == nullptr)
        return E_FAIL;
    // Leaving the mode makes the next DS_GetAudio seek again, which it needs because flushing
    // drops the rest of the block that a continued read would start from.
    handle->audioMode = false;
    for (auto& input : handle->inputs)
        input->Flush();
    return S_OK;
}

DSResult DS_Close(DSHandle handle) {
    if (handle == nullptr)
        return E_FAIL;
    // The inputs are held by unique pointers in the reader, so this one delete releases them too.
    // The handle must not be used afterwards.
    delete handle;
    return S_OK;
}

} // extern "C"
