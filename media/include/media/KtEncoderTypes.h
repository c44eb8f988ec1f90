#pragma once
// The small types shared by the encoders and writers: which writer an encoder feeds, the pixel
// aspect ratio codes of the H.264 encoder, and the channel and sample-rate codes of the audio
// encoders (each audio encoder offers them as its own Channels and SampleRate).

#include <cstdint>

namespace kstw::media {

// The writer an encoder's output is made for.
enum MuxerType : std::int32_t {
    MuxerAVI = 0,
    MuxerMP4 = 1,
};

// Pixel shapes, stored as sample aspect ratios: 1 10:11, 2 40:33, 3 12:11, 4 16:11; any other
// value square.
enum KtPixelAspectRatio : std::int32_t {
    PixelAspectSquare = 0,
    PixelAspectNTSC = 1,
    PixelAspectNTSCWide = 2,
    PixelAspectPAL = 3,
    PixelAspectPALWide = 4,
};

enum KtAudioChannels : std::int32_t {
    Mono = 0,
    Stereo = 1,
};

enum KtAudioSampleRate : std::int32_t {
    Rate8000 = 0,
    Rate11025,
    Rate12000,
    Rate16000,
    Rate22050,
    Rate24000,
    Rate32000,
    Rate44100,
    Rate48000,
    Rate64000,
    Rate88200,
    Rate96000,
};

} // namespace kstw::media
