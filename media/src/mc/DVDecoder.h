#pragma once
// DV decoding for readers that find DV frames themselves (the AVI reader): describe a DIF frame,
// decode it to B,G,R or B,G,R,A rows, and take the audio out of it. Over FFmpeg's DV decoder and
// DV demultiplexer, in place of the codec SDK's.

#include "mc/FFmpegHandles.h"
#include "mc/MCImporter.h"

#include <media/KtMediaTypes.h>

#include <cstddef>
#include <cstdint>

namespace kstw::media::sdk {

struct DVFrameDescription {
    int width = 0;
    int height = 0;
    // {16, 9} when the frame signals a wide picture, else {4, 3}.
    KtDisplayAspectRatio displayAspect{4, 3};
    // 1 progressive, 2 lower field first, 3 upper field first.
    int fields = 0;
    // 1 DV25 625/50, 2 DV25 525/60, 3 DV50 625/50, 4 DV50 525/60, 5 DV100.
    KtDVMode mode = DVModeUnknown;
    // Bytes of one DIF frame of this flavour (120000, 144000, 240000, 288000, 480000, 576000).
    int frameSize = 0;
    // The frame carries audio.
    bool hasAudio = false;
};

class DVDecoder {
public:
    // Throws std::runtime_error when the DV decoder cannot be made.
    DVDecoder();
    ~DVDecoder();
    DVDecoder(const DVDecoder&) = delete;
    DVDecoder& operator=(const DVDecoder&) = delete;

    // Describes the DIF frame of size bytes. False when the bytes are not a whole DV frame (a
    // header naming a larger frame than size is refused, never read past) or do not decode.
    bool Describe(const std::uint8_t* frame, std::size_t size, DVFrameDescription& description);
    // Decodes the frame into output: height rows of stride bytes, top row first, scaled to width x
    // height when the frame differs. False when the frame cannot be decoded.
    bool Decode(const std::uint8_t* frame, std::size_t size, std::uint8_t* output, int stride, int width,
                int height, MCPixelFormat format);

private:
    // Decodes into frame_; false on any failure.
    bool DecodePicture(const std::uint8_t* frame, std::size_t size);

    ff::CodecContextPtr decoder_;
    ff::FramePtr frame_;
    ff::PacketPtr packet_;
    ff::ScalerPtr scaler_;
};

struct DVAudioDescription {
    std::uint32_t sampleRate = 0;
    std::uint8_t channels = 0;
    std::uint8_t bitsPerSample = 0;
    // Sample frames in this DIF frame.
    int samples = 0;
};

class DVDemultiplexer {
public:
    // The audio of one DIF frame (its first stereo pair); false when the frame carries none.
    static bool DescribeAudio(const std::uint8_t* frame, std::size_t size, DVAudioDescription& description);
    // Writes the frame's audio as interleaved signed 16-bit samples into output, which has room
    // for capacity sample frames; samples receives the sample frames written. False when the frame
    // carries no audio or its audio does not fit.
    static bool ExtractAudio(const std::uint8_t* frame, std::size_t size, std::int16_t* output, int capacity,
                             int& samples);
};

} // namespace kstw::media::sdk
