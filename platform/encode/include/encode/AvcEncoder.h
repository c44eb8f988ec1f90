#pragma once
// H.264 encoding on libx264 (through libavcodec), offered as a settings record that a defaults call
// fills and the caller then changes field by field, a check of the settings, and an encoder that
// takes packed RGB pictures and writes each access unit into a ByteSink.

#include "encode/ByteStream.h"
#include <codec/PictureConverter.h>

#include <cstdint>
#include <memory>

namespace encode {

enum AvcRateControl : int {
    AvcConstantRate = 0, // constant bit rate, padded to the rate
    AvcVariableRate = 2, // average bit rate with a ceiling
};

struct AvcSettings {
    // What the defaults call was given: the preset code selects the H.264 profile.
    int preset = 0;
    int pal = 0;
    int levelCode = 0;     // 10 for level 1 ... 51 for level 5.1
    int interlaceMode = 0; // 0 progressive, 1 interlaced
    int fieldOrder = 0;    // interlaced: 0 upper field first, 1 lower field first
    int width = 0;
    int height = 0;
    double frameRate = 0.0;
    int rateControl = AvcVariableRate;
    int bitRate = 0;    // bits per second
    int maxBitRate = 0; // ceiling of the variable rate
    int constantRate = 0;
    // Constant rate: the decoder buffer and its fill at start, in bits.
    int bufferSize = 0;
    int initialFill = 0;
    int sarWidth = 1;
    int sarHeight = 1;
};

// Whether the encoder holds libx264 to its AVX2 routines for pictures of this width on this
// processor (where its AVX-512 routines would make the stream depend on what the heap held).
bool HoldsToAvx2(int width);

// The H.264 profile a preset code stands for.
enum class AvcProfile { Baseline, Main, High };
AvcProfile ProfileOfPreset(int preset);

// Fills settings for the preset (its profile and rate control); pal selects 25 frames per second
// and 720 x 576 rather than 30000/1001 and 720 x 480.
void AvcDefaults(AvcSettings& settings, int preset, int pal);
// 0 when an encoder can be made from the settings; non-zero otherwise.
int AvcCheck(const AvcSettings& settings);

class AvcEncoder {
public:
    // Null when libx264 is missing or the settings are refused.
    static std::unique_ptr<AvcEncoder> Create(const AvcSettings& settings);
    ~AvcEncoder();
    AvcEncoder(const AvcEncoder&) = delete;
    AvcEncoder& operator=(const AvcEncoder&) = delete;

    // Opens the encoder and describes its stream to output, which it writes from then on. 0 or a
    // negative code.
    int Init(ByteSink& output);
    // Encodes one picture (top row first) of the settings' size; 0, or a negative code when it is
    // refused or its units cannot be written.
    int PutFrame(const std::uint8_t* pixels, int stride, int width, int height, codec::PixelLayout layout);
    // The same for a picture already in the stream's 8-bit YUV 4:2:0, in InputPicture::Colours of its
    // height: Y of width x height, U and V of (width + 1) / 2 x (height + 1) / 2, row after row
    // strides[i] bytes apart, top row first. Nothing is converted.
    int PutPlanes(const std::uint8_t* const planes[3], const int strides[3], int width, int height);
    // Finishing: without abort the pictures still held are encoded and written. 0 or a negative code.
    int Done(bool abort);

private:
    struct State;
    explicit AvcEncoder(std::unique_ptr<State> state);

    std::unique_ptr<State> state_;
};

} // namespace encode
