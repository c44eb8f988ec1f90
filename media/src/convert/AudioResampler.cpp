/*
 * Turns blocks of interleaved PCM into 16-bit stereo and hands them to a BufferedFileWriter.
 * Create builds the engine, Init names the file, Push then takes the blocks and Flush ends the
 * run; Push and Flush return false while there is no engine or no file. Converted bytes pass
 * through out_, which is emptied before each conversion.
 */
#include "convert/AudioResampler.h"

#include "convert/BufferedFileWriter.h"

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
        // 24-bit input is widened to 32 bits before it is converted.
        return AV_SAMPLE_FMT_S32;
    }
}

} // namespace

AudioResampler::AudioResampler() = default;

AudioResampler::~AudioResampler() {
    av_channel_layout_uninit(&input_);
}

bool AudioResampler::Create(const AudioConverterSettings& settings) {
    if (!CheckSettings(settings))
        return false;
    settings_ = settings;
    // Create may be called again, so a layout left from an earlier call is released before a new
    // one is made.
    av_channel_layout_uninit(&input_);
    // The mask counts only if it names as many speakers as there are channels: 0x3F names 6, so it
    // is kept for 6 channels, while for 8 the default layout would replace it.
    if (settings.inputChannelMask == 0 ||
        av_channel_layout_from_mask(&input_, settings.inputChannelMask) < 0 ||
        input_.nb_channels != settings.inputChannels) {
        av_channel_layout_uninit(&input_);
        av_channel_layout_default(&input_, settings.inputChannels);
    }
    converter_ = std::make_unique<codec::SoundConverter>(codec::SoundTarget{
        settings.outputChannels, static_cast<int>(settings.outputRate), 16, settings.outputChannelMask});
    return converter_->Configure(InputFormat(settings.inputBits), static_cast<int>(settings.inputRate),
                                 input_);
}

bool AudioResampler::Init(BufferedFileWriter& output) {
    if (!converter_)
        return false;
    // Only the address is kept, so the writer must outlive the later Push and Flush calls.
    output_ = &output;
    return true;
}

bool AudioResampler::WriteOut(int frames) {
    // A negative count marks a failed conversion, and then nothing in out_ reaches the file.
    return frames >= 0 && output_->Write(out_.data(), out_.size());
}

bool AudioResampler::Push(const std::uint8_t* bytes, std::size_t size) {
    if (!converter_ || output_ == nullptr)
        return false;
    // This is the packed size in the caller's bytes: 24-bit stereo takes 3 * 2 = 6, although
    // InputFormat names a 32-bit format for it. CheckSettings has ruled out zero bits and zero
    // channels, so the division below is defined.
    const std::size_t frameBytes =
        static_cast<std::size_t>(settings_.inputBits / 8) * settings_.inputChannels;
    const int frames = static_cast<int>(size / frameBytes);
    if (frames == 0)
        return true;
    out_.clear();
    return WriteOut(converter_->ConvertInterleaved(bytes, frames, settings_.inputBits,
                                                   static_cast<int>(settings_.inputRate), input_, out_));
}

bool AudioResampler::Flush() {
    if (!converter_ || output_ == nullptr)
        return false;
    out_.clear();
    return WriteOut(converter_->Drain(out_));
}

} // namespace kstw::media
