#include "InputPicture.h"

#include <algorithm>
#include <iterator>

namespace encode {

namespace {

AVPixelFormat SourceFormat(codec::PixelLayout layout) {
    switch (layout) {
    case codec::PixelLayout::RGB:
        return AV_PIX_FMT_RGB24;
    case codec::PixelLayout::BGRA:
        return AV_PIX_FMT_BGRA;
    case codec::PixelLayout::BGR:
        break;
    }
    return AV_PIX_FMT_BGR24;
}

codec::ColourTreatment TreatmentFor(int height) {
    return codec::ColourTreatmentFor(AVCOL_SPC_UNSPECIFIED, AVCOL_PRI_UNSPECIFIED, AVCOL_RANGE_MPEG,
                                     AV_PIX_FMT_YUV420P, height);
}

} // namespace

void InputPicture::DescribeColours(AVCodecContext& context) {
    context.colorspace = TreatmentFor(context.height).matrix;
    context.color_range = AVCOL_RANGE_MPEG;
}

bool InputPicture::Convert(const std::uint8_t* source, int stride, int width, int height,
                           codec::PixelLayout layout, AVFrame& target) {
    const AVPixelFormat from = SourceFormat(layout);
    if (source == nullptr || width <= 0 || height <= 0 ||
        static_cast<std::int64_t>(stride) < static_cast<std::int64_t>(width) * codec::BytesPerPixel(layout) ||
        target.width != width || target.height != height)
        return false;
    const int wanted[4] = {width, height, from, target.format};
    if (!scaler_ || !std::equal(std::begin(wanted), std::end(wanted), std::begin(scalerFor_))) {
        scaler_.reset(sws_getContext(width, height, from, width, height,
                                     static_cast<AVPixelFormat>(target.format),
                                     SWS_BILINEAR | SWS_ACCURATE_RND, nullptr, nullptr, nullptr));
        if (!scaler_)
            return false;
        const int matrix = TreatmentFor(height).matrix == AVCOL_SPC_BT709 ? SWS_CS_ITU709 : SWS_CS_ITU601;
        sws_setColorspaceDetails(scaler_.get(), sws_getCoefficients(SWS_CS_DEFAULT), 1,
                                 sws_getCoefficients(matrix), 0, 0, 1 << 16, 1 << 16);
        std::copy(std::begin(wanted), std::end(wanted), std::begin(scalerFor_));
    }
    const std::uint8_t* planes[4] = {source, nullptr, nullptr, nullptr};
    const int strides[4] = {stride, 0, 0, 0};
    return sws_scale(scaler_.get(), planes, strides, 0, height, target.data, target.linesize) == height;
}

} // namespace encode
