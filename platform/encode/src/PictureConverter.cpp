/*
 * Converts pictures through one cached libswscale context, rebuilt when the size or either pixel
 * format changes. MatrixFor decides the matrix both for the conversion and for the description
 * DescribeColours stores, so the two agree as long as both see the same height. Convert changes
 * the cached state, so one converter must not serve two threads at once.
 */
#include "PictureConverter.h"

#include <algorithm>
#include <iterator>

namespace encode {

namespace {

AVPixelFormat SourceFormat(PixelLayout layout) {
    switch (layout) {
    case PixelLayout::BGR3:
        return AV_PIX_FMT_BGR24;
    case PixelLayout::RGB3:
        return AV_PIX_FMT_RGB24;
    case PixelLayout::BGRA:
        return AV_PIX_FMT_BGRA;
    }
    // Reached by a value outside the enum; Convert refuses it.
    return AV_PIX_FMT_NONE;
}

int BytesPerPixel(PixelLayout layout) {
    return layout == PixelLayout::BGRA ? 4 : 3;
}

} // namespace

AVColorSpace PictureConverter::MatrixFor(int height) {
    return height >= 720 ? AVCOL_SPC_BT709 : AVCOL_SPC_SMPTE170M;
}

// The context's height must be set beforehand, since it selects the whole description.
void PictureConverter::DescribeColours(AVCodecContext& context) {
    const bool hd = MatrixFor(context.height) == AVCOL_SPC_BT709;
    context.colorspace = MatrixFor(context.height);
    context.color_primaries = hd ? AVCOL_PRI_BT709 : AVCOL_PRI_SMPTE170M;
    context.color_trc = hd ? AVCOL_TRC_BT709 : AVCOL_TRC_SMPTE170M;
    context.color_range = AVCOL_RANGE_MPEG;
}

bool PictureConverter::Convert(const std::uint8_t* source, int stride, int width, int height,
                               PixelLayout layout, AVFrame& target) {
    const AVPixelFormat from = SourceFormat(layout);
    // The product is taken in 64 bits so that a huge width cannot overflow. A 1920-pixel BGR3 row
    // needs a stride of at least 5760, and negative strides are refused.
    if (source == nullptr || from == AV_PIX_FMT_NONE || width <= 0 || height <= 0 ||
        static_cast<std::int64_t>(stride) < static_cast<std::int64_t>(width) * BytesPerPixel(layout) ||
        target.width != width || target.height != height)
        return false;
    const int wanted[4] = {width, height, from, target.format};
    if (!scaler_ || !std::equal(std::begin(wanted), std::end(wanted), std::begin(scalerFor_))) {
        scaler_.reset(sws_getContext(width, height, from, width, height,
                                     static_cast<AVPixelFormat>(target.format), SWS_BILINEAR, nullptr,
                                     nullptr, nullptr));
        if (!scaler_)
            return false;
        const int matrix = MatrixFor(height) == AVCOL_SPC_BT709 ? SWS_CS_ITU709 : SWS_CS_ITU601;
        // The 1 marks the RGB input as full range, and the 0 after the matrix makes the output
        // limited range, as DescribeColours states. Brightness 0 with contrast and saturation at 1
        // << 16, which is 1.0 in 16.16 fixed point, leaves the picture unadjusted.
        sws_setColorspaceDetails(scaler_.get(), sws_getCoefficients(SWS_CS_DEFAULT), 1,
                                 sws_getCoefficients(matrix), 0, 0, 1 << 16, 1 << 16);
        // Recorded only once a scaler exists; after a failure scaler_ is null, which forces a new
        // attempt.
        std::copy(std::begin(wanted), std::end(wanted), std::begin(scalerFor_));
    }
    const std::uint8_t* planes[4] = {source, nullptr, nullptr, nullptr};
    const int strides[4] = {stride, 0, 0, 0};
    // sws_scale returns the number of rows written, so anything but the full height counts as
    // failure.
    return sws_scale(scaler_.get(), planes, strides, 0, height, target.data, target.linesize) == height;
}

} // namespace encode
