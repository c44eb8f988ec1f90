#include "encode/InputPicture.h"

extern "C" {
#include <libavutil/cpu.h>
#include <libavutil/opt.h>
}

#include <algorithm>
#include <cstring>
#include <iterator>

namespace encode {

namespace {

// Beyond this a band is too few rows for another thread to pay (1080 lines: 135 rows a band).
constexpr int kMostConversionThreads = 8;
// How far past a row's last byte the scaler's input loads may reach (about 30 bytes were seen on
// narrow pictures): FFmpeg's own allowance for its vector reads past the end of an input.
constexpr int kOverread = AV_INPUT_BUFFER_PADDING_SIZE;
// How many source rows from an output row its vertical filter may read, either way.
constexpr int kFilterReach = 8;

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

codec::ColourTreatment InputPicture::Colours(int height) {
    return TreatmentFor(height);
}

void InputPicture::DescribeColours(AVCodecContext& context) {
    const codec::ColourTreatment colours = TreatmentFor(context.height);
    context.colorspace = colours.matrix;
    context.color_range = colours.fullRange ? AVCOL_RANGE_JPEG : AVCOL_RANGE_MPEG;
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
    // Every output row but the last few is converted from the caller's rows, which all lie far enough
    // before the end of the picture for the loads past them to stay inside it; the last rows from a
    // copy of the picture's tail with room after it. Each band's result depends only on the source
    // rows, so the two parts together are the whole conversion's, bit for bit.
    const std::size_t rowBytes = static_cast<std::size_t>(width) * codec::BytesPerPixel(layout);
    const std::size_t bytes =
        static_cast<std::size_t>(stride) * static_cast<std::size_t>(height - 1) + rowBytes;
    const int unsafeRows = (kOverread + stride - 1) / stride;
    const int align = static_cast<int>(sws_receive_slice_alignment(scaler_.get()));
    const int split = std::max(0, (height - unsafeRows - kFilterReach) / align * align);
    const int copied = std::max(0, split - kFilterReach);
    const std::size_t copiedOffset = static_cast<std::size_t>(stride) * static_cast<std::size_t>(copied);
    tail_.resize(bytes - copiedOffset + kOverread);
    std::memcpy(tail_.data(), source + copiedOffset, bytes - copiedOffset);
    // An odd width's last chroma sample takes in the byte after its row: the same for every picture.
    std::fill(tail_.end() - kOverread, tail_.end(), std::uint8_t{0});
    // The frame interface addresses rows from the picture's top: the copy is lent at the address its
    // first row would have, which the scaler never reads through.
    const auto* tailTop =
        reinterpret_cast<const std::uint8_t*>(reinterpret_cast<std::uintptr_t>(tail_.data()) - copiedOffset);
    return (split == 0 || ConvertRows(source, source, bytes, stride, from, target, 0, split)) &&
           ConvertRows(tailTop, tail_.data(), tail_.size(), stride, from, target, split, height - split);
}

bool InputPicture::ConvertRows(const std::uint8_t* top, const std::uint8_t* held, std::size_t bytes,
                               int stride, AVPixelFormat from, AVFrame& target, int first, int count) {
    // The frame interface takes counted buffers; a buffer that frees nothing lends the rows without a
    // copy, for this call only.
    AVFrame& picture = *source_;
    av_frame_unref(&picture);
    picture.buf[0] = av_buffer_create(const_cast<std::uint8_t*>(held), bytes, KeepBorrowed, nullptr,
                                      AV_BUFFER_FLAG_READONLY);
    if (picture.buf[0] == nullptr)
        return false;
    picture.data[0] = const_cast<std::uint8_t*>(top);
    picture.linesize[0] = stride;
    picture.width = target.width;
    picture.height = target.height;
    picture.format = from;
    SwsContext* s = scaler_.get();
    int result = sws_frame_start(s, &target, &picture);
    if (result >= 0) {
        result = sws_send_slice(s, 0, static_cast<unsigned>(target.height));
        if (result >= 0)
            result = sws_receive_slice(s, static_cast<unsigned>(first), static_cast<unsigned>(count));
        sws_frame_end(s);
    }
    av_frame_unref(&picture);
    return result >= 0;
}

} // namespace encode
