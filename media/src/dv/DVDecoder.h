#pragma once
// Decodes whole DV frames (DIF frames, as AVI chunks carry them) to B,G,R or B,G,R,A rows and
// describes them: picture size and shape, field order, DV flavour, DIF frame size and whether the
// frame carries sound. Over FFmpeg's dvvideo decoder and swscale, in place of the codec SDK's DV
// decoder. One decoder per stream; not thread-safe.

#include <media/KtMediaTypes.h>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace kstw::media {

struct DVFrameDescription {
    int width = 0;
    int height = 0;
    KtDisplayAspectRatio aspect{4, 3}; // {16, 9} for wide frames
    KtVideoFields fields = FieldsUnknown;
    KtDVMode mode = DVModeUnknown;
    // Bytes of one DIF frame of this flavour: 120000 or 144000 (25 Mbit/s), 240000 or 288000
    // (50 Mbit/s and 100 Mbit/s 720-line), 480000 or 576000 (100 Mbit/s 1080-line).
    int difFrameSize = 0;
    bool hasAudio = false;
};

class DVDecoder {
public:
    // The smallest DV frame (25 Mbit/s, 525 lines) and the largest (100 Mbit/s, 1080 lines at
    // 50 Hz): readers read at least and at most this much for one frame.
    static constexpr std::size_t kMinFrameBytes = 120000;
    static constexpr std::size_t kMaxFrameBytes = 576000;

    // threads: 1 decodes on the caller's thread; 0 spreads the slices of each frame over up to 4
    // threads (a project may hold many DV clips open, and standard-definition frames gain little
    // from more); any other count is used as it is. Throws DecodeFrameException when the decoder
    // cannot be made.
    explicit DVDecoder(int threads = 0);
    ~DVDecoder();
    DVDecoder(const DVDecoder&) = delete;
    DVDecoder& operator=(const DVDecoder&) = delete;

    // Decodes the frame and describes it. bytes is the length of the data held at frame: the
    // decoder never reads past it. False when the bytes are not a whole DV frame (a header that
    // names a larger frame than bytes is refused) or do not decode.
    bool Describe(const std::uint8_t* frame, std::size_t bytes, DVFrameDescription& description);

    // Decodes the frame into output: height rows of stride bytes, top row first, each width pixels
    // of 3 bytes (B,G,R) for ThreeChannels or 4 bytes (B,G,R,A with A 255) for FourChannels. False
    // when the frame is not whole DV or does not decode, its picture is not width x height, or
    // stride cannot hold a row.
    bool Decode(const std::uint8_t* frame, std::size_t bytes, std::uint8_t* output, int stride, int width,
                int height, KtImageChannels channels);
    // The same with packed rows (stride = width x bytes per pixel).
    bool Decode(const std::uint8_t* frame, std::size_t bytes, std::uint8_t* output, int width, int height,
                KtImageChannels channels);

private:
    struct State;
    // Decodes the whole frame into the state's picture; false on any failure.
    bool DecodePicture(const std::uint8_t* frame, std::size_t bytes);

    std::unique_ptr<State> state_;
};

} // namespace kstw::media
