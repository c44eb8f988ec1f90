#pragma once
// The one way our readers turn decoded pictures into the packed rows they hand out, with one
// colour policy for every reader: a picture is converted with its stream's own matrix and range
// when the stream states them; an untagged one with the matrix its primaries imply, else BT.601
// below 720 lines and BT.709 from 720 lines up; in limited ("TV") range unless the stream says
// full range. Standard-definition DV is untagged and so BT.601.

#include <codec/CodecApi.h>
#include <codec/FFmpegHandles.h>

#include <cstdint>
#include <vector>

namespace codec {

// The packed layouts: bytes B,G,R; B,G,R,A; R,G,B. Pictures without alpha get A 255.
enum class PixelLayout { BGR, BGRA, RGB };

CODEC_API int BytesPerPixel(PixelLayout layout);

// True when a picture of width x height pixels of bytesPerPixel bytes has a byte count that an int
// holds (the frame interfaces count bytes in int), with both sides positive. Checked by division, so
// that no product overflows first.
CODEC_API bool PictureFitsInt(std::int64_t width, std::int64_t height, int bytesPerPixel);

// How a picture's colours are decoded.
struct ColourTreatment {
    // AVCOL_SPC_BT470BG (BT.601), AVCOL_SPC_BT709, AVCOL_SPC_SMPTE240M, AVCOL_SPC_FCC or
    // AVCOL_SPC_BT2020_NCL.
    AVColorSpace matrix = AVCOL_SPC_BT470BG;
    bool fullRange = false;

    bool operator==(const ColourTreatment&) const = default;
};

// The treatment of a picture of height lines in format with the stream's tags (unspecified where
// the stream says nothing).
CODEC_API ColourTreatment ColourTreatmentFor(AVColorSpace matrix, AVColorPrimaries primaries,
                                             AVColorRange range, AVPixelFormat format, int height);
CODEC_API ColourTreatment ColourTreatmentOf(const AVFrame& frame);

// Where a converted picture goes: height rows of width pixels in layout, stride bytes apart, top
// row first (bottom row first when bottomUp). stride is at least width x bytes per pixel.
struct PictureTarget {
    std::uint8_t* data = nullptr;
    int stride = 0;
    int width = 0;
    int height = 0;
    PixelLayout layout = PixelLayout::BGR;
    bool bottomUp = false;
};

// Converts pictures of one stream; the conversion context is kept from picture to picture and
// made anew only when the source or the target changes. One converter per stream; not
// thread-safe.
class CODEC_API PictureConverter {
public:
    PictureConverter();
    ~PictureConverter();
    PictureConverter(const PictureConverter&) = delete;
    PictureConverter& operator=(const PictureConverter&) = delete;

    // Converts frame into target, scaling it when its size differs from the target's. Writes
    // nothing outside the target's rows. False when the picture cannot be converted.
    bool Convert(const AVFrame& frame, const PictureTarget& target);
    // Whether Convert can write a target of this shape: the scaler addresses rows with int offsets,
    // so every buffer it writes (the target's rows, or roomier ones the picture passes through) must
    // lie within an int's reach. A picture whose byte count fits an int may still not.
    static bool CanAddress(const PictureTarget& target);

private:
    SwsContext* Prepare(const AVFrame& frame, const PictureTarget& target);

    SwsPtr scaler_;
    int source_[3] = {0, 0, -1};
    int destination_[3] = {0, 0, -1};
    ColourTreatment treatment_;
    // Rows the conversion cannot write in place go through here first.
    std::vector<std::uint8_t> scratch_;
};

} // namespace codec
