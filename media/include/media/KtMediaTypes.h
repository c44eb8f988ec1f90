#pragma once
// The enumerations and small records that cross the KtMedia reader interfaces. Each enumeration is
// 32 bits and its values are what the interfaces return, so callers may compare them with numbers.

#include <cstdint>

namespace kstw::media {

enum KtAudioCodec : std::int32_t {
    AudioCodecNone = 0,
    AudioPCM = 1,
    AudioMPEGLayer1 = 2,
    AudioMPEGLayer2 = 3,
    AudioMPEGLayer3 = 4,
    // AAC in its own transport framing (ADTS or LATM: .aac files, MPEG transport streams).
    AudioAACStream = 5,
    // AAC stored in an MP4-family container.
    AudioAACContainer = 6,
    AudioAC3 = 7,
    AudioLPCM = 8,
    AudioAES3 = 9,
    AudioWMA = 10,
    // Any other audio decoded by the DirectShow-role reading library.
    AudioDecodedOther = 11,
    AudioQuickTime = 12,
    AudioAMR = 13,
};

enum KtVideoCodec : std::int32_t {
    // Compression KtMedia does not know; its codec information is named by the FourCC.
    VideoUnknown = 0,
    VideoUncompressed = 1,
    VideoImageSequence = 2,
    VideoDV = 3,
    // MPEG-1 or MPEG-2, HDV included.
    VideoMPEG = 4,
    VideoMPEG4 = 5,
    VideoH264 = 6,
    VideoWMV = 7,
    VideoVC1 = 8,
    VideoQuickTime = 9,
    VideoDivX = 10,
    VideoMotionJPEG = 11,
};

// Shared with the H.264 encoder.
enum KtVideoFields : std::int32_t {
    FieldsUnknown = 0,
    FieldsProgressive = 1,
    FieldsLowerFirst = 2,
    FieldsUpperFirst = 3,
};

// Byte order of the pixels in a frame buffer; shared with the encoders and the render engine.
enum KtChannelOrder : std::int32_t {
    BGR = 0,
    RGB = 1,
    BGRA = 2,
};

// Pixel size asked of a frame read. Four-channel frames are always B, G, R, A.
enum KtImageChannels : std::int32_t {
    ThreeChannels = 0,
    FourChannels = 1,
};

// The picture shape of a video stream: horizontal part, then vertical part (4:3, 16:9, ...).
struct KtDisplayAspectRatio {
    std::uint8_t x = 1;
    std::uint8_t y = 1;

    friend bool operator==(const KtDisplayAspectRatio&, const KtDisplayAspectRatio&) = default;
};
static_assert(sizeof(KtDisplayAspectRatio) == 2);

// How a DV AVI file carries its audio: type 1 interleaves audio and video in one 'iavs' stream,
// type 2 stores DV video in a 'vids' stream and audio (if any) in a stream of its own.
enum KtDVAVIType : std::int32_t {
    DVAVITypeUnknown = 0,
    DVAVIType1 = 1,
    DVAVIType2 = 2,
};

// The DV flavour of a stream, as the DV decoder reports it for the first frame. The DIF frame size
// that goes with each: 144000 bytes (DV25 625/50), 120000 (DV25 525/60), 288000 (DV50 625/50),
// 240000 (DV50 525/60); DV100 frames are 576000 or 480000 bytes.
enum KtDVMode : std::int32_t {
    DVModeUnknown = 0,
    DVMode25_625_50 = 1,
    DVMode25_525_60 = 2,
    DVMode50_625_50 = 3,
    DVMode50_525_60 = 4,
    DVMode100 = 5,
};

} // namespace kstw::media
