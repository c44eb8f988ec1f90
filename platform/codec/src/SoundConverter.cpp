/*
 * Turns decoded frames or raw interleaved PCM into packed 16- or 24-bit sound at the target's rate
 * and channel count, appending the bytes to the caller's vector. Both entry points settle the
 * input format, let Configure build or keep a resampler for it, and hand the samples to Run. The
 * resampler holds samples back between calls, so a call may append less than it was fed, and Drain
 * has to come after the last input to fetch the rest. A change of input format replaces the
 * resampler along with whatever it still holds.
 */
#include <codec/SoundConverter.h>

extern "C" {
#include <libavutil/channel_layout.h>
}

#include <algorithm>
#include <climits>
#include <cstring>

namespace codec {

namespace {

constexpr int kDrainRoom = 256;

// Copies a layout, taking one that names no channels as the usual layout of its count.
bool UsableLayout(const AVChannelLayout& layout, AVChannelLayout& usable) {
    if (layout.nb_channels <= 0)
        return false;
    if (layout.order == AV_CHANNEL_ORDER_UNSPEC) {
        av_channel_layout_default(&usable, layout.nb_channels);
        return true;
    }
    return av_channel_layout_copy(&usable, &layout) >= 0;
}

} // namespace

SoundConverter::SoundConverter(const SoundTarget& target) : target_(target) {}

// A layout of custom order owns a heap-allocated channel map, which has to be released by hand.
SoundConverter::~SoundConverter() {
    av_channel_layout_uninit(&inputLayout_);
}

// Size of one sample across all channels: stereo gives 2 * 3 = 6 bytes at 24 bits and 4 at 16.
int SoundConverter::FrameBytes() const {
    return target_.channels * (target_.bits == 24 ? 3 : 2);
}

void SoundConverter::Reset() {
    resampler_.reset();
    inputFormat_ = AV_SAMPLE_FMT_NONE;
    inputRate_ = 0;
    av_channel_layout_uninit(&inputLayout_);
}

bool SoundConverter::Configure(AVSampleFormat format, int rate, const AVChannelLayout& layout) {
    // A failed comparison returns a negative value, which counts as a change just as a real
    // difference does.
    if (resampler_ && format == inputFormat_ && rate == inputRate_ &&
        av_channel_layout_compare(&layout, &inputLayout_) == 0)
        return true;
    Reset();
    if (target_.channels <= 0 || target_.rate <= 0 || (target_.bits != 16 && target_.bits != 24) || rate <= 0)
        return false;

    AVChannelLayout input{};
    if (!UsableLayout(layout, input))
        return false;
    AVChannelLayout output{};
    bool made = false;
    // The mask counts only if it names exactly target_.channels speakers; a two-speaker mask with
    // six channels falls through to the default six-channel layout. Without a mask, equal counts
    // keep the input's own arrangement, so channels are not remixed.
    if (target_.channelMask != 0)
        made = av_channel_layout_from_mask(&output, target_.channelMask) >= 0 &&
               output.nb_channels == target_.channels;
    else if (input.nb_channels == target_.channels)
        made = av_channel_layout_copy(&output, &input) >= 0;
    if (!made) {
        av_channel_layout_uninit(&output);
        av_channel_layout_default(&output, target_.channels);
    }

    SwrContext* resampler = nullptr;
    const AVSampleFormat outFormat = target_.bits == 24 ? AV_SAMPLE_FMT_S32 : AV_SAMPLE_FMT_S16;
    const int allocated =
        swr_alloc_set_opts2(&resampler, &output, outFormat, target_.rate, &input, format, rate, 0, nullptr);
    // The resampler keeps its own copies of both layouts, so these go whether or not the
    // allocation worked.
    av_channel_layout_uninit(&output);
    av_channel_layout_uninit(&input);
    if (allocated < 0 || resampler == nullptr || swr_init(resampler) < 0) {
        swr_free(&resampler);
        return false;
    }
    resampler_.reset(resampler);
    inputFormat_ = format;
    inputRate_ = rate;
    // The layout is stored as it was given, not as UsableLayout resolved it. An unspecified layout
    // never compares equal to a default one, so storing the resolved form would rebuild the
    // resampler on every such frame and lose its buffered samples.
    if (av_channel_layout_copy(&inputLayout_, &layout) < 0) {
        Reset();
        return false;
    }
    return true;
}

int SoundConverter::Run(const std::uint8_t* const* input, int samples, std::vector<std::uint8_t>& out) {
    int room = swr_get_out_samples(resampler_.get(), samples);
    if (room < 0)
        return -1;
    // A drain may release a little more than the estimate (the filter's tail).
    if (input == nullptr)
        room = std::max(room, kDrainRoom);
    if (room == 0)
        return 0;
    const int channels = target_.channels;
    const std::size_t start = out.size();
    if (target_.bits == 16) {
        // Grows out to the upper bound, then trims it to what was written. With room 1056 in
        // stereo, 4224 bytes are added and a result of 1024 keeps 4096; a failure restores the old
        // size.
        out.resize(start + static_cast<std::size_t>(room) * static_cast<std::size_t>(channels) * 2);
        std::uint8_t* planes[1] = {out.data() + start};
        const int got =
            swr_convert(resampler_.get(), planes, room, const_cast<const std::uint8_t**>(input), samples);
        out.resize(start +
                   static_cast<std::size_t>(std::max(got, 0)) * static_cast<std::size_t>(channels) * 2);
        return got;
    }
    // 24-bit samples are the top three bytes of the resampler's 32-bit ones.
    deep_.resize(static_cast<std::size_t>(room) * static_cast<std::size_t>(channels) * 4);
    std::uint8_t* planes[1] = {deep_.data()};
    const int got =
        swr_convert(resampler_.get(), planes, room, const_cast<const std::uint8_t**>(input), samples);
    if (got <= 0)
        return got;
    const std::size_t count = static_cast<std::size_t>(got) * static_cast<std::size_t>(channels);
    out.resize(start + count * 3);
    std::uint8_t* target = out.data() + start;
    for (std::size_t i = 0; i < count; ++i) {
        // Drops the low byte without rounding: 0x12345678, stored as 78 56 34 12, becomes 56 34
        // 12.
        target[3 * i] = deep_[4 * i + 1];
        target[3 * i + 1] = deep_[4 * i + 2];
        target[3 * i + 2] = deep_[4 * i + 3];
    }
    return got;
}

int SoundConverter::Convert(const AVFrame& frame, std::vector<std::uint8_t>& out) {
    if (frame.nb_samples <= 0)
        return 0;
    if (!Configure(static_cast<AVSampleFormat>(frame.format), frame.sample_rate, frame.ch_layout))
        return -1;
    return Run(frame.extended_data, frame.nb_samples, out);
}

int SoundConverter::ConvertInterleaved(const std::uint8_t* bytes, int samples, int bits, int rate,
                                       const AVChannelLayout& layout, std::vector<std::uint8_t>& out) {
    // Tested before the pointer, so an empty call succeeds even with null bytes.
    if (samples <= 0)
        return 0;
    if (bytes == nullptr || layout.nb_channels <= 0)
        return -1;
    AVSampleFormat format = AV_SAMPLE_FMT_NONE;
    const std::uint8_t* input = bytes;
    switch (bits) {
    case 8:
        format = AV_SAMPLE_FMT_U8;
        break;
    case 16:
        format = AV_SAMPLE_FMT_S16;
        break;
    case 24: {
        // No sample format stores three bytes: widen to 32 bits.
        format = AV_SAMPLE_FMT_S32;
        const std::size_t count =
            static_cast<std::size_t>(samples) * static_cast<std::size_t>(layout.nb_channels);
        widened_.resize(count);
        // The sample lands in the upper three bytes: 56 34 12 becomes 0x12345600. Shifting
        // unsigned values keeps the top byte from being shifted into a sign bit.
        for (std::size_t i = 0; i < count; ++i)
            widened_[i] = static_cast<std::int32_t>(static_cast<std::uint32_t>(bytes[3 * i]) << 8 |
                                                    static_cast<std::uint32_t>(bytes[3 * i + 1]) << 16 |
                                                    static_cast<std::uint32_t>(bytes[3 * i + 2]) << 24);
        input = reinterpret_cast<const std::uint8_t*>(widened_.data());
        break;
    }
    case 32:
        format = AV_SAMPLE_FMT_S32;
        break;
    default:
        return -1;
    }
    if (!Configure(format, rate, layout))
        return -1;
    const std::uint8_t* planes[1] = {input};
    return Run(planes, samples, out);
}

int SoundConverter::Drain(std::vector<std::uint8_t>& out) {
    if (!resampler_)
        return 0;
    int total = 0;
    // A null input with no samples flushes the resampler; one pass may not empty it, so this
    // repeats until nothing comes out.
    for (;;) {
        const int got = Run(nullptr, 0, out);
        if (got < 0)
            return -1;
        if (got == 0)
            return total;
        total += got;
    }
}

} // namespace codec
