#pragma once
// A decoded picture handed on as its own 8-bit planes, with no conversion, for a renderer that turns
// them into colours itself: the planes of the decoder's picture (held by reference, not copied) and
// the weights of the packed conversion of PictureConverter for the same picture, in the fixed point
// it computes with, so that both ways give one picture to the code value.

#include <codec/CodecApi.h>
#include <codec/FFmpegHandles.h>
#include <codec/PictureConverter.h>

#include <array>
#include <cstdint>
#include <memory>

namespace codec {

struct PicturePlanes {
    int width = 0;
    int height = 0;
    // The chroma planes have width >> chromaShiftX and height >> chromaShiftY samples, rounded up;
    // sample (x, y) of a chroma plane belongs to the luma samples whose coordinates shift to it.
    int chromaShiftX = 0;
    int chromaShiftY = 0;
    // Y, Cb, Cr; top row first, rows stride bytes apart.
    std::array<const std::uint8_t*, 3> data{};
    std::array<int, 3> stride{};
    // See YuvWeights.
    std::array<int, 6> weights{};
    // Keeps the planes' bytes alive however long the caller holds them.
    std::shared_ptr<const AVFrame> owner;
};

// The conversion from 8-bit Y, Cb, Cr to R, G, B code values under treatment, as the packed
// conversion computes it: with y = ((Y << 3) - w[1]) * w[0] >> 16, u = (Cb << 3) - 1024 and
// v = (Cr << 3) - 1024, R = y + (v * w[2] >> 16), G = y + (u * w[4] >> 16) + (v * w[5] >> 16) and
// B = y + (u * w[3] >> 16), each clamped to 0..255 (shifts rounding towards minus infinity).
CODEC_API std::array<int, 6> YuvWeights(const ColourTreatment& treatment);

// The planes of frame, referenced, when it is an 8-bit planar Y'CbCr picture without alpha with
// 4:2:0 or 4:2:2 chroma and an even number of rows (the pictures the packed conversion computes as
// the weights say); false (with planes untouched) for any other picture, which goes through
// PictureConverter instead.
CODEC_API bool PlanesOf(const AVFrame& frame, PicturePlanes& planes);

} // namespace codec
