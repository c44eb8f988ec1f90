#pragma once
// The probes of a media reader's streams that its fuzz targets run: frames in both pixel sizes and
// sample runs at both ends and in the middle, which stop on any answer the stream contracts do not
// allow for a valid request.

#include <MediaFuzzSupport.h>

#include <media/KtAbstractAudioStream.h>
#include <media/KtAbstractMediaFile.h>
#include <media/KtAbstractVideoStream.h>
#include <media/KtMediaResult.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace mediafuzz {

inline std::vector<std::int64_t> Probes(std::int64_t count) {
    std::vector<std::int64_t> probes{0, 1, count / 2, count - 2, count - 1};
    probes.erase(
        std::remove_if(probes.begin(), probes.end(), [&](std::int64_t p) { return p < 0 || p >= count; }),
        probes.end());
    return probes;
}

// Frames larger than this are not decoded: a header may claim any size, and the caller's buffer is
// what FrameBufferSize asks for.
inline constexpr int kMaxFrameBuffer = 8 << 20;

inline void ReadFrames(kstw::media::KtAbstractVideoStream& video) {
    using namespace kstw::media;
    Require(video.Width() > 0 && video.Height() > 0 && video.FrameRate() > 0.0 &&
            video.CodecInfo() != nullptr);
    // Set-up refuses a stream whose frames an int cannot count (FrameBufferSize answers INT_MAX
    // only for such a size).
    Require(video.FrameBufferSize(FourChannels) < INT_MAX);
    for (const KtImageChannels channels : {ThreeChannels, FourChannels}) {
        const int size = video.FrameBufferSize(channels);
        if (size > kMaxFrameBuffer)
            continue;
        std::vector<std::uint8_t> buffer(static_cast<std::size_t>(size));
        for (const std::int64_t f : Probes(video.FrameCount())) {
            int written = -1;
            const int result =
                video.GetFrame(static_cast<int>(f), channels, buffer.data(), size, &written, 0);
            Require(result == kMediaOk || result == kMediaUnexpected || result == kMediaFrameUnreadable ||
                    result == kMediaFrameUndecodable);
            Require(result != kMediaOk || written == size);
        }
        Require(video.GetFrame(video.FrameCount(), channels, buffer.data(), size, nullptr, 0) ==
                kMediaOutOfRange);
    }
}

inline void ReadSamples(kstw::media::KtAbstractAudioStream& audio) {
    using namespace kstw::media;
    const int frameBytes = audio.BitsPerSample() / 8 * audio.ChannelCount();
    Require(frameBytes > 0 && audio.SampleRate() > 0 && !audio.DurationTimeCode().empty());
    constexpr std::int64_t kMaxFrames = 256;
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(kMaxFrames * frameBytes));
    const auto count = static_cast<std::int64_t>(std::min<std::uint64_t>(audio.SampleCount(), INT64_MAX / 2));
    for (const std::int64_t start : Probes(count)) {
        const int frames = static_cast<int>(std::min(kMaxFrames, count - start));
        int read = -1;
        const int result =
            audio.GetSamples(start, frames, buffer.data(), static_cast<int>(buffer.size()), &read);
        // The codec-SDK reader refuses a sound it is not allowed to decode (AC-3 while switched off).
        Require(result == kMediaOk || result == kMediaAudioUnreadable ||
                result == kMediaUnsupportedSampleLayout);
        Require(result != kMediaOk || read == frames);
    }
    int read = -1;
    Require(audio.GetSamples(count, 1, buffer.data(), static_cast<int>(buffer.size()), &read) ==
                kMediaOutOfRange ||
            count == INT64_MAX / 2);
}

// Opens the reader and probes every stream it offers; the statuses an open may end in are given.
inline void OpenAndRead(kstw::media::KtAbstractMediaFile& reader, std::initializer_list<int> statuses) {
    using namespace kstw::media;
    reader.Open();
    const int status = reader.Status();
    Require(std::find(statuses.begin(), statuses.end(), status) != statuses.end());
    if (status != kMediaOk)
        return;
    for (const KtMediaStreamPtr& stream : reader.Streams()) {
        if (auto video = std::dynamic_pointer_cast<KtAbstractVideoStream>(stream))
            ReadFrames(*video);
        else if (auto audio = std::dynamic_pointer_cast<KtAbstractAudioStream>(stream))
            ReadSamples(*audio);
    }
}

} // namespace mediafuzz
