#pragma once
// The one way our readers and the audio converter turn decoded or stored sound into interleaved
// signed PCM of a fixed rate and channel count: one resampler per stream, kept from block to block
// and made anew only when the input changes. The converter owns the channel layouts it works with.

#include <codec/CodecApi.h>
#include <codec/FFmpegHandles.h>

#include <cstdint>
#include <vector>

namespace codec {

struct SoundTarget {
    int channels = 2;
    int rate = 48000;
    // 16, or 24 (three bytes per sample, little-endian).
    int bits = 16;
    // Speaker bits of the output channels. 0: an input with as many channels keeps its own layout
    // (its channels are passed through in their order); otherwise the usual layout of that count.
    std::uint64_t channelMask = 0;
};

class CODEC_API SoundConverter {
public:
    explicit SoundConverter(const SoundTarget& target);
    ~SoundConverter();
    SoundConverter(const SoundConverter&) = delete;
    SoundConverter& operator=(const SoundConverter&) = delete;

    const SoundTarget& Target() const { return target_; }
    // Bytes of one output sample frame.
    int FrameBytes() const;

    // Makes the resampler for input of this kind now (it is otherwise made by the first block), so
    // that a conversion that cannot be made is known before any sample. False when it cannot.
    bool Configure(AVSampleFormat format, int rate, const AVChannelLayout& layout);

    // Converts a decoded block and appends the result to out. Returns the sample frames appended
    // (a resampler may hold some back until later blocks or Drain), or -1 when the block cannot be
    // converted. A layout that names no channels is taken as the usual one for its count.
    int Convert(const AVFrame& frame, std::vector<std::uint8_t>& out);
    // The same for interleaved integer samples of bits 8 (unsigned), 16, 24 (three bytes) or 32
    // (signed, little-endian) at rate with layout.
    int ConvertInterleaved(const std::uint8_t* bytes, int samples, int bits, int rate,
                           const AVChannelLayout& layout, std::vector<std::uint8_t>& out);
    // Appends what the resampler still holds.
    int Drain(std::vector<std::uint8_t>& out);
    // Forgets what the resampler holds (after a seek).
    void Reset();

private:
    int Run(const std::uint8_t* const* input, int samples, std::vector<std::uint8_t>& out);

    SoundTarget target_;
    SwrPtr resampler_;
    AVSampleFormat inputFormat_ = AV_SAMPLE_FMT_NONE;
    int inputRate_ = 0;
    AVChannelLayout inputLayout_{};
    std::vector<std::int32_t> widened_;
    std::vector<std::uint8_t> deep_;
};

} // namespace codec
