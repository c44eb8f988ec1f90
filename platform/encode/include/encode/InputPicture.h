#pragma once
// Turns a caller's packed picture (any row stride) into the planar YUV picture an encoder takes,
// with the colour matrix that our readers, and decoders in general, assume for an untagged picture
// of that size (the decode layer's colour policy); the encoders also tag their streams with it.

#include <codec/FFmpegHandles.h>
#include <codec/PictureConverter.h>

#include <cstdint>
#include <vector>

namespace encode {

class InputPicture {
public:
    // The colour matrix and range of an encoder's pictures of that height: what Convert converts to
    // and what DescribeColours states, for a caller that hands the encoder planes of its own.
    static codec::ColourTreatment Colours(int height);
    // The colour matrix and range an encoder states for pictures of its size.
    static void DescribeColours(AVCodecContext& context);
    // The threads one conversion is shared among.
    static int ConversionThreads();

    // Converts width x height pixels from source (stride bytes per row, top row first) into target,
    // which must hold a writable picture of that size with planes as av_frame_get_buffer lays them
    // out: the scaler writes whole blocks past the end of a narrow row, into the room those planes
    // have after each row. False on a bad stride or a failed conversion.
    // The picture is cut into bands of rows converted on the scaler's own threads; each band reads
    // the source rows around it, so the result is the one-thread conversion's, bit for bit. Nothing
    // past the last row's last pixel is read, so the picture may end where the caller's memory does.
    bool Convert(const std::uint8_t* source, int stride, int width, int height, codec::PixelLayout layout,
                 AVFrame& target);

private:
    codec::SwsPtr scaler_;
    int scalerFor_[4] = {0, 0, -1, -1}; // width, height, source format, target format
    // The source as the scaler's frame interface takes it, borrowing the caller's rows.
    codec::FramePtr source_ = codec::MakeFrame();
    // The picture's last rows with room after them: the scaler's vector loads run past the end of a
    // row, and past the last one that would be past the end of the caller's picture.
    std::vector<std::uint8_t> tail_;

    // Output rows first .. first + count - 1 from the rows addressed from top, which lie in held.
    bool ConvertRows(const std::uint8_t* top, const std::uint8_t* held, std::size_t bytes, int stride,
                     AVPixelFormat from, AVFrame& target, int first, int count);
};

} // namespace encode
