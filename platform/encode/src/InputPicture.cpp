#include "InputPicture.h"

extern "C" {
#include <libavutil/cpu.h>
#include <libavutil/opt.h>
}

#include <algorithm>
#include <iterator>

namespace encode {

namespace {

// Beyond this a band is too few rows for another thread to pay (1080 lines: 135 rows a band).
constexpr int kMostConversionThreads = 8;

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

SwsContext* MakeScaler(int width, int height, AVPixelFormat from, AVPixelFormat to) {
    codec::SwsPtr scaler(sws_alloc_context());
    if (!scaler)
        return nullptr;
    SwsContext* s = scaler.get();
    if (av_opt_set_int(s, "srcw", width, 0) < 0 || av_opt_set_int(s, "srch", height, 0) < 0 ||
        av_opt_set_int(s, "src_format", from, 0) < 0 || av_opt_set_int(s, "dstw", width, 0) < 0 ||
        av_opt_set_int(s, "dsth", height, 0) < 0 || av_opt_set_int(s, "dst_format", to, 0) < 0 ||
        av_opt_set_int(s, "sws_flags", SWS_BILINEAR | SWS_ACCURATE_RND, 0) < 0 ||
        av_opt_set_int(s, "threads", InputPicture::ConversionThreads(), 0) < 0 ||
        sws_init_context(s, nullptr, nullptr) < 0)
        return nullptr;
    // Set after the threads exist, so that every band's context takes the same matrix.
    const int matrix = TreatmentFor(height).matrix == AVCOL_SPC_BT709 ? SWS_CS_ITU709 : SWS_CS_ITU601;
    if (sws_setColorspaceDetails(s, sws_getCoefficients(SWS_CS_DEFAULT), 1, sws_getCoefficients(matrix), 0, 0,
                                 1 << 16, 1 << 16) < 0)
        return nullptr;
    return scaler.release();
}

void KeepBorrowed(void*, std::uint8_t*) {}

} // namespace

void InputPicture::DescribeColours(AVCodecContext& context) {
    context.colorspace = TreatmentFor(context.height).matrix;
    context.color_range = AVCOL_RANGE_MPEG;
}

int InputPicture::ConversionThreads() {
    return std::clamp(av_cpu_count(), 1, kMostConversionThreads);
}

bool InputPicture::Convert(const std::uint8_t* source, int stride, int width, int height,
                           codec::PixelLayout layout, AVFrame& target) {
    const AVPixelFormat from = SourceFormat(layout);
    if (source == nullptr || width <= 0 || height <= 0 ||
        static_cast<std::int64_t>(stride) < static_cast<std::int64_t>(width) * codec::BytesPerPixel(layout) ||
        target.width != width || target.height != height || !source_)
        return false;
    const int wanted[4] = {width, height, from, target.format};
    if (!scaler_ || !std::equal(std::begin(wanted), std::end(wanted), std::begin(scalerFor_))) {
        scaler_.reset(MakeScaler(width, height, from, static_cast<AVPixelFormat>(target.format)));
        if (!scaler_)
            return false;
        std::copy(std::begin(wanted), std::end(wanted), std::begin(scalerFor_));
    }
    // The frame interface takes counted buffers; a buffer that frees nothing lends the caller's
    // rows without a copy, for this call only.
    const std::size_t bytes = static_cast<std::size_t>(stride) * static_cast<std::size_t>(height - 1) +
                              static_cast<std::size_t>(width) * codec::BytesPerPixel(layout);
    AVFrame& picture = *source_;
    av_frame_unref(&picture);
    picture.buf[0] = av_buffer_create(const_cast<std::uint8_t*>(source), bytes, KeepBorrowed, nullptr,
                                      AV_BUFFER_FLAG_READONLY);
    if (picture.buf[0] == nullptr)
        return false;
    picture.data[0] = const_cast<std::uint8_t*>(source);
    picture.linesize[0] = stride;
    picture.width = width;
    picture.height = height;
    picture.format = from;
    const int converted = sws_scale_frame(scaler_.get(), &target, &picture);
    av_frame_unref(&picture);
    return converted >= 0;
}

} // namespace encode
