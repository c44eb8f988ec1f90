#include "convert/AudioResampler.h"

#include "convert/BufferedFileWriter.h"

#include <algorithm>

extern "C" {
#include <libavutil/channel_layout.h>
}

namespace kstw::media {

namespace {

AVSampleFormat InputFormat(int bits) {
    switch (bits) {
    case 8:
        return AV_SAMPLE_FMT_U8;
    case 16:
        return AV_SAMPLE_FMT_S16;
    default:
        // 24-bit input is widened to 32 bits before it is handed on.
        return AV_SAMPLE_FMT_S32;
    }
}

} // namespace

bool AudioResampler::Create(const AudioConverterSettings& settings) {
    if (!CheckSettings(settings))
        return false;
    settings_ = settings;
    AVChannelLayout input{};
    if (settings.inputChannelMask == 0 ||
        av_channel_layout_from_mask(&input, settings.inputChannelMask) < 0 ||
        input.nb_channels != settings.inputChannels) {
        av_channel_layout_uninit(&input);
        av_channel_layout_default(&input, settings.inputChannels);
    }
    AVChannelLayout output{};
    av_channel_layout_from_mask(&output, settings.outputChannelMask);
    SwrContext* resampler = nullptr;
    const int made = swr_alloc_set_opts2(
        &resampler, &output, AV_SAMPLE_FMT_S16, static_cast<int>(settings.outputRate), &input,
        InputFormat(settings.inputBits), static_cast<int>(settings.inputRate), 0, nullptr);
    av_channel_layout_uninit(&input);
    av_channel_layout_uninit(&output);
    if (made < 0 || resampler == nullptr) {
        swr_free(&resampler);
        return false;
    }
    resampler_.reset(resampler);
    return true;
}

bool AudioResampler::Init(BufferedFileWriter& output) {
    if (!resampler_ || swr_init(resampler_.get()) < 0)
        return false;
    output_ = &output;
    return true;
}

bool AudioResampler::WriteOut(int frames) {
    return frames >= 0 && output_->Write(out_.data(), static_cast<std::size_t>(frames) * 4);
}

bool AudioResampler::Push(const std::uint8_t* bytes, std::size_t size) {
    if (!resampler_ || output_ == nullptr)
        return false;
    const std::size_t frameBytes =
        static_cast<std::size_t>(settings_.inputBits / 8) * settings_.inputChannels;
    const int frames = static_cast<int>(size / frameBytes);
    if (frames == 0)
        return true;
    const std::uint8_t* input = bytes;
    if (settings_.inputBits == 24) {
        const std::size_t samples = static_cast<std::size_t>(frames) * settings_.inputChannels;
        widened_.resize(samples);
        for (std::size_t i = 0; i < samples; ++i) {
            const std::uint32_t value = static_cast<std::uint32_t>(bytes[3 * i]) << 8 |
                                        static_cast<std::uint32_t>(bytes[3 * i + 1]) << 16 |
                                        static_cast<std::uint32_t>(bytes[3 * i + 2]) << 24;
            widened_[i] = static_cast<std::int32_t>(value);
        }
        input = reinterpret_cast<const std::uint8_t*>(widened_.data());
    }
    const int capacity = swr_get_out_samples(resampler_.get(), frames);
    if (capacity < 0)
        return false;
    out_.resize(static_cast<std::size_t>(capacity) * 4);
    std::uint8_t* out = out_.data();
    return WriteOut(swr_convert(resampler_.get(), &out, capacity, &input, frames));
}

bool AudioResampler::Flush() {
    if (!resampler_ || output_ == nullptr)
        return false;
    for (;;) {
        const int capacity = std::max(swr_get_out_samples(resampler_.get(), 0), 256);
        out_.resize(static_cast<std::size_t>(capacity) * 4);
        std::uint8_t* out = out_.data();
        const int produced = swr_convert(resampler_.get(), &out, capacity, nullptr, 0);
        if (produced < 0 || !WriteOut(produced))
            return false;
        if (produced == 0)
            return true;
    }
}

} // namespace kstw::media
