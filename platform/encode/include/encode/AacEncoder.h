#pragma once
// AAC encoding on FFmpeg's own AAC encoder (AAC-LC; there is no encoder here for the
// high-efficiency profiles, whose codes are therefore coded as AAC-LC too). A settings record that a
// defaults call fills, a check, and an encoder that takes interleaved signed 16-bit samples and writes
// each AAC frame into a ByteSink.

#include "encode/ByteStream.h"

#include <cstdint>
#include <memory>

namespace encode {

struct AacSettings {
    int profileCode = 0;
    int channelMode = 2;  // 1 mono, 2 stereo
    int bitRate = 128000; // bits per second
};

void AacDefaults(AacSettings& settings, int profileCode);
// 0 when an encoder can be made from the settings at sampleRate hertz; non-zero otherwise.
int AacCheck(const AacSettings& settings, int sampleRate);

class AacEncoder {
public:
    static std::unique_ptr<AacEncoder> Create(const AacSettings& settings, int sampleRate);
    ~AacEncoder();
    AacEncoder(const AacEncoder&) = delete;
    AacEncoder& operator=(const AacEncoder&) = delete;

    // Opens the encoder and describes its stream to output. 0 or a negative code.
    int Init(ByteSink& output);
    // Takes bytes of interleaved samples; an incomplete sample frame at the end waits for the next
    // call. 0, or a negative code when the frames cannot be encoded or written.
    int Push(const std::uint8_t* bytes, std::size_t count);
    // Without abort the samples still held are encoded and written. 0 or a negative code.
    int Done(bool abort);

private:
    struct State;
    explicit AacEncoder(std::unique_ptr<State> state);
    int EncodeHeld(bool last);

    std::unique_ptr<State> state_;
};

} // namespace encode
