#pragma once
// Decodes whole DV frames (DIF frames, as AVI chunks carry them) to B,G,R or B,G,R,A rows and
// describes them: picture size and shape, field order, DV flavour, DIF frame size and whether the
// frame carries sound. Over the shared decode layer, in place of the codec SDK's DV decoder. One
// decoder per stream; not thread-safe.
//
// A stream read frame after frame is decoded ahead on the decoder's threads: DecodeFrame reads the
// frames that follow the one asked for, so that every thread has a frame to work on.

#include <media/KtMediaTypes.h>

#include <codec/Decoder.h>
#include <codec/PictureConverter.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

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

enum class DVDecodeResult { Decoded, Unreadable, Undecodable };

// Reads the bytes of frame number frame of a stream into buffer, which holds capacity bytes, and
// stores how many it read in bytes; false when they cannot be read.
using DVFrameReader =
    std::function<bool(int frame, std::uint8_t* buffer, std::size_t capacity, std::size_t& bytes)>;

class DVDecoder {
public:
    // The smallest DV frame (25 Mbit/s, 525 lines) and the largest (100 Mbit/s, 1080 lines at
    // 50 Hz): readers read at least and at most this much for one frame.
    static constexpr std::size_t kMinFrameBytes = 120000;
    static constexpr std::size_t kMaxFrameBytes = 576000;

    // Throws DecodeFrameException when the decoder cannot be made.
    DVDecoder();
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

    // Decodes frame number frame of a stream of frameCount frames, whose bytes read gives, into
    // packed rows at output as Decode does. Unreadable when read fails for the frame, Undecodable
    // when its bytes are not whole DV or do not decode into a width x height picture.
    DVDecodeResult DecodeFrame(int frame, int frameCount, const DVFrameReader& read, std::uint8_t* output,
                               int width, int height, KtImageChannels channels);

private:
    struct State;
    // Decodes one frame on its own into the state's picture; false on any failure.
    bool DecodePicture(const std::uint8_t* frame, std::size_t bytes);
    bool Convert(std::uint8_t* output, int stride, int width, int height, KtImageChannels channels);
    // Forgets the frames decoded ahead.
    void Restart();

    std::unique_ptr<State> state_;
};

} // namespace kstw::media
