// First: oneTBB's headers, which the cache worker's queue uses, clash with Qt's emit macro.
#include "CacheActiveObject.h"

#include <vimra/AudioMixer.h>
#include <vimra/CompositionAudioMixer.h>

#include "MixerCore.h"

#include <vimra/SoundReadFailure.h>

#include <project/AbstractPlugin.h>
#include <project/CompositionAsset.h>
#include <project/MediaAudioStream.h>
#include <project/PropertyManager.h>

#include <boost/variant/get.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <utility>

namespace oxel::vimra {

namespace {

// Sums and products are worked out in 32 bits and come back to the 16-bit range here, so a loud
// mix is clipped at the limits instead of wrapping to the opposite sign.
inline std::int32_t Saturate16(std::int32_t value) {
    return std::clamp(value, -32768, 32767);
}

// A float sample product, truncated toward zero and saturated; NaN counts as 0.
inline std::int32_t TruncateSample(float value) {
    // NaN has to be caught first: every comparison with it is false, so it would slip past both
    // limits and reach the cast, which is undefined for it. It can arise when an enormous level
    // makes the gain infinite and the sample is 0.
    if (std::isnan(value))
        return 0;
    if (value >= 32767.0f)
        return 32767;
    if (value <= -32768.0f)
        return -32768;
    return static_cast<std::int32_t>(value);
}

// Adds one 16-bit sample onto dst, reduced by a 65536th of the product of the two. Over silence (d
// = 0) the scaled sample passes unchanged; 10000 onto 10000 gives 20000 - 1525 = 18475; 20000 onto
// 20000 gives 33897, which is clipped to 32767. Both factors are already within 16 bits, so d * s
// cannot overflow 32 bits.
inline void MixSample(unsigned char* dst, const unsigned char* src, float gain) {
    std::int16_t d16;
    std::int16_t s16;
    // The blocks are plain bytes, so the samples are copied out and back rather than reached
    // through a cast pointer, which would assume alignment and break the aliasing rules.
    std::memcpy(&d16, dst, 2);
    std::memcpy(&s16, src, 2);
    const std::int32_t s = TruncateSample(static_cast<float>(s16) * gain);
    const std::int32_t d = d16;
    // >> of a negative int32_t is an arithmetic shift (C++20).
    const auto r = static_cast<std::int16_t>(Saturate16(d + s - ((d * s) >> 16)));
    std::memcpy(dst, &r, 2);
}

// Decibels to a linear factor: 0 gives 1, -20 gives 0.1, 20 gives 10.
inline float Gain(float level) {
    return std::pow(10.0f, level / 20.0f);
}

} // namespace

// Mixes src onto what dst already holds, both interleaved 16-bit stereo at 4 bytes a frame. The
// two size arguments are not read, so the caller must see to it that both blocks hold frames * 4
// bytes.
void AudioMixer::Mix(unsigned char* dst, unsigned int, const unsigned char* src, unsigned int,
                     unsigned int frames, float startLevel, float endLevel) {
    if (frames == 0)
        return;
    // Equal levels take this branch, and so does a NaN level, since neither comparison holds. The
    // gain is then computed once for the whole block instead of once per frame.
    if (!(startLevel < endLevel) && !(startLevel > endLevel)) {
        const float gain = Gain(startLevel);
        for (unsigned int i = 0; i < frames * 2; ++i)
            MixSample(dst + 2 * i, src + 2 * i, gain);
        return;
    }
    // The ramp is linear in decibels and stops one step short of endLevel, so a following block
    // that starts at endLevel continues it without repeating a level. From 0 to -20 over 4 frames
    // the levels are 0, -5, -10 and -15.
    const float step = (endLevel - startLevel) / static_cast<float>(frames);
    for (unsigned int i = 0; i < frames; ++i) {
        const float gain = Gain(startLevel + static_cast<float>(i) * step);
        MixSample(dst + 4 * i, src + 4 * i, gain);
        MixSample(dst + 4 * i + 2, src + 4 * i + 2, gain);
    }
}

int AudioMixer::GetMediaAssetSamples(const project::MediaAssetPtr& asset, double time, int frames, int rate,
                                     unsigned char* buffer, int bufferSize) {
    // Rounding down matters just before zero: a time slightly below 0 becomes position -1, which
    // reads nothing, where truncation would give the first sample. At 48000 Hz, 0.5 s is position
    // 24000.
    return detail::ReadMediaAssetAt(asset, SaturateToInt64(std::floor(static_cast<double>(rate) * time)),
                                    frames, rate, buffer, bufferSize);
}

int AudioMixer::GetAssetSamples(const project::ProjectPtr& project, const project::AssetPtr& asset,
                                double time, int frames, int rate, unsigned char* buffer, int bufferSize) {
    if (!asset)
        return 0;
    if (asset->Type() == project::AssetType::MediaAsset)
        return GetMediaAssetSamples(std::static_pointer_cast<project::MediaAsset>(asset), time, frames, rate,
                                    buffer, bufferSize);
    // A composition is mixed at its own rate.
    const auto composition = std::dynamic_pointer_cast<project::CompositionAsset>(asset);
    if (!composition)
        return 0;
    // From here on the rate argument plays no part. Position and rate are both given in the
    // composition's own terms, so the conversion inside ReadAssetAt leaves the position as it is.
    const int own =
        project::AudioVideoSettings::AudioSampleRateValue(composition->Settings().AudioSampleRate());
    const std::int64_t position = SaturateToInt64(static_cast<double>(own) * time);
    return detail::ReadAssetAt(project, asset, position, frames, own, buffer, bufferSize);
}

// The layer must not be null. The animation is asked in whole milliseconds, so 1.5 s becomes 1500,
// and boost::get throws if the value found is not a float.
float AudioMixer::AudioLevelAtTime(const project::LayerPtr& layer, double time) {
    std::shared_ptr<project::AbstractExpressionEngine> engine;
    const project::PropertyValue value = std::as_const(*layer).Animation().ValueAtTime(
        "audioLevel", SaturateToInt32(time * 1000.0), engine, nullptr);
    return boost::get<float>(value);
}

// Runs the effects in list order on the same block, so each one hears the result of those before
// it. Null, disabled and plugin-less instances are skipped. Without testPluginType the type is not
// asked, and the cast below alone decides.
void AudioMixer::ApplyAudioEffects(const project::EffectInstanceList& effects, unsigned char* block,
                                   int frames, const AudioEffectContext& context, bool testPluginType) {
    const int timelineMs = SaturateToInt32(context.timelineTime * 1000.0);
    const int startMs = SaturateToInt32(context.localStart * 1000.0);
    const int endMs = SaturateToInt32(context.localEnd * 1000.0);
    for (const project::EffectInstancePtr& instance : effects) {
        if (!instance || !instance->Enabled())
            continue;
        const std::shared_ptr<project::AbstractPlugin> plugin = instance->Plugin();
        if (!plugin || (testPluginType && plugin->Type() != project::AbstractPlugin::TypeAudioEffect))
            continue;
        // A clip's list holds audio effects only; anything else has no audio entry point to call.
        auto* audio = dynamic_cast<project::AbstractPluginAudio*>(plugin.get());
        if (!audio)
            continue;
        audio->Render(instance.get(), 2, context.sampleRate, 16, block, frames, frames, timelineMs, startMs,
                      endMs, context.position);
    }
}

namespace detail {

// The memory is not cleared, so a caller must fill or zero it before mixing onto it. The returned
// ScratchBlock takes over the pointer.
ScratchBlock AllocateScratch() {
    auto* block = static_cast<unsigned char*>(std::aligned_alloc(16, kScratchBytes));
    if (!block)
        throw std::bad_alloc();
    return ScratchBlock(block);
}

// Bit 1 of the flags is MixAtGivenRate; without it the rate argument is ignored and the settings'
// own rate is used.
SampleClock MixingClock(const project::AudioVideoSettings& settings, int flags, int rate) {
    const int mixingRate =
        (flags & 1) ? rate : project::AudioVideoSettings::AudioSampleRateValue(settings.AudioSampleRate());
    return SampleClock(settings.FrameRate(), mixingRate);
}

// The first sample of the frame just past the last one, hence an exclusive end; a negative frame
// count is taken as 0.
std::int64_t TotalSamples(const project::AudioVideoSettings& settings, int flags, int rate) {
    return MixingClock(settings, flags, rate).FirstSample(std::max(settings.FrameCount(), 0));
}

namespace {

// The failure of a read of a file: the reason given, or FileMissing when nothing is at the path.
[[noreturn]] void FailRead(const std::wstring& path, SoundReadFailure::Reason reason) {
    // With an error code, exists reports a failed lookup as false instead of throwing, so the
    // caller still gets a SoundReadFailure, with FileMissing as its reason.
    std::error_code error;
    if (path.empty() || !std::filesystem::exists(std::filesystem::path(path), error))
        reason = SoundReadFailure::FileMissing;
    throw SoundReadFailure(path, reason);
}

} // namespace

int ReadMediaAssetAt(const project::MediaAssetPtr& asset, std::int64_t position, int frames, int rate,
                     unsigned char* buffer, int bufferSize, bool strict) {
    if (!asset || !buffer)
        return 0;
    const project::MediaAudioStreamPtr stream = asset->AudioStream();
    if (!stream) {
        // An asset that has lost its file has no stream: its sound is not silence.
        if (strict && asset->MediaFileStatus() != project::MediaAsset::Ok)
            FailRead(asset->Filename(), SoundReadFailure::FileUnreadable);
        return 0;
    }
    // Only such a stream already has the block's layout of 4 bytes a frame at the rate asked; any
    // other is read from its conformed copy.
    const bool direct = stream->ChannelCount() == 2 &&
                        stream->SampleRate() == static_cast<std::uint32_t>(rate) &&
                        stream->BitsPerSample() / 8 == 2;
    // The part of the block the sound covers as its reader counts it, less a tenth of a second
    // that a compressed sound's count may claim beyond its last decoded sample.
    std::int64_t needed = 0;
    if (strict && stream->SampleRate() > 0 && position >= 0) {
        const auto counted = static_cast<std::int64_t>(
            static_cast<__int128>(std::min<std::uint64_t>(stream->SampleCount(), INT64_MAX)) * rate /
            stream->SampleRate());
        // A source of 441000 samples at 44100 Hz counts as 480000 at 48000 Hz, less 4800 is
        // 475200; a block of 1024 at position 475000 therefore needs 200 frames. A block wholly
        // past that point needs none and cannot fail.
        needed = std::clamp<std::int64_t>(counted - rate / 10 - position, 0,
                                          std::min<std::int64_t>(frames, bufferSize / 4));
    }
    if (needed > 0 && !direct) {
        if (stream->ConformedLength() == 0)
            FailRead(asset->Filename(), SoundReadFailure::NotConformed);
        // An empty key means there is nothing to compare, so the check is passed over.
        const std::wstring madeFrom = stream->ConformedSourceKey();
        if (!madeFrom.empty() && madeFrom != CacheActiveObject::SourceFileHash(asset->Filename()))
            FailRead(asset->Filename(), SoundReadFailure::SourceChanged);
    }
    // Without a conformed file (not made yet, or closed by a clear) the length is 0: silence.
    const std::int64_t length =
        direct ? static_cast<std::int64_t>(std::min<std::uint64_t>(stream->SampleCount(), INT64_MAX))
               : stream->ConformedLength() / 4;
    std::int64_t count = 0;
    // A position before the start or past the end leaves the count at 0. With length 1000 and
    // position 900, a request for 512 frames is cut to 100.
    if (position >= 0 && position < length)
        count = std::min<std::int64_t>(frames, length - position);
    count = std::min<std::int64_t>(count, bufferSize / 4);
    int read = 0;
    if (count > 0) {
        if (direct)
            stream->GetSamples(position, static_cast<int>(count), buffer, bufferSize, &read);
        else
            read = stream->ReadConformedSamples(position, static_cast<int>(count), buffer);
    }
    // The file (or its conformed copy) ends before the sound its reader counts.
    if (read < needed)
        FailRead(asset->Filename(), SoundReadFailure::FileUnreadable);
    return std::max(read, 0);
}

int ReadAssetAt(const project::ProjectPtr& project, const project::AssetPtr& asset, std::int64_t position,
                int frames, int rate, unsigned char* buffer, int bufferSize, bool strict) {
    if (!asset)
        return 0;
    if (asset->Type() == project::AssetType::MediaAsset)
        return ReadMediaAssetAt(std::static_pointer_cast<project::MediaAsset>(asset), position, frames, rate,
                                buffer, bufferSize, strict);
    const auto composition = std::dynamic_pointer_cast<project::CompositionAsset>(asset);
    // The rate is the divisor in the conversion below, so zero must be turned away first.
    if (!composition || rate <= 0 || position < 0)
        return 0;
    // Position 24000 at 48000 Hz, for example, becomes 22050 in a composition at 44100 Hz.
    const int own =
        project::AudioVideoSettings::AudioSampleRateValue(composition->Settings().AudioSampleRate());
    // The same instant at the composition's own rate.
    const auto p = static_cast<std::int64_t>(static_cast<__int128>(position) * own / rate);
    // Flags of 0 select the composition's own rate, the same one p is counted in; the last 0 is
    // not read.
    const std::int64_t total = TotalSamples(composition->Settings(), 0, 0);
    if (p < 0 || p >= total)
        return 0;
    // The block runs over the end, so the whole buffer is cleared and only the remaining frames
    // are asked for. With total 192000 and p 191500, a request for 1024 shrinks to 500 and the
    // rest of the buffer stays silent.
    if (p + frames > total) {
        std::memset(buffer, 0, static_cast<std::size_t>(std::max(bufferSize, 0)));
        frames = static_cast<int>(total - p);
    }
    // A refused block (no frames asked) is no sound, not a negative count for the caller to mix.
    return std::max(CompositionAudioMixer::GetSamples(project, composition, p, frames, buffer, bufferSize,
                                                      strict ? MixForExport : 0, 0),
                    0);
}

} // namespace detail
} // namespace oxel::vimra
