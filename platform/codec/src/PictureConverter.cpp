/*
 * Turns decoded frames into packed BGR, RGB or BGRA rows through one cached libswscale context, or
 * hands out the planes of 4:2:0 and 4:2:2 frames together with the integer weights that turn them
 * into RGB. Both routes take matrix and range from ColourTreatmentOf, so they agree on colour.
 * Convert checks the target, lets Prepare reuse or remake the scaler, and then writes in place or
 * by way of scratch_, as RowsFor decides.
 */
#include <codec/PictureConverter.h>
#include <codec/PicturePlanes.h>

extern "C" {
#include <libavutil/pixdesc.h>
}

#include <algorithm>
#include <climits>
#include <cstring>

namespace codec {

namespace {

// The unscaled conversions of libswscale: flat colours come within 3 levels of the exact result,
// at a fraction of the cost of the accurate-rounding paths.
constexpr int kScalerFlags = SWS_BILINEAR;

// libswscale's fast paths write whole blocks of 8 or 16 pixels, so a row whose width is not a
// multiple of 16 may be written past its end; such pictures are converted into roomier rows and
// copied out.
constexpr int kSafeWidthMultiple = 16;
constexpr int kRowSlackPixels = 32;

AVPixelFormat FormatOf(PixelLayout layout) {
    switch (layout) {
    case PixelLayout::BGRA:
        return AV_PIX_FMT_BGRA;
    case PixelLayout::RGB:
        return AV_PIX_FMT_RGB24;
    case PixelLayout::BGR:
        break;
    }
    return AV_PIX_FMT_BGR24;
}

int SwsMatrix(AVColorSpace matrix) {
    switch (matrix) {
    case AVCOL_SPC_BT709:
        return SWS_CS_ITU709;
    case AVCOL_SPC_FCC:
        return SWS_CS_FCC;
    case AVCOL_SPC_SMPTE240M:
        return SWS_CS_SMPTE240M;
    case AVCOL_SPC_BT2020_NCL:
        return SWS_CS_BT2020;
    default:
        // BT470BG, which ColourTreatmentFor gives for standard-definition pictures, arrives here.
        return SWS_CS_ITU601;
    }
}

bool FullRangeFormat(AVPixelFormat format) {
    switch (format) {
    case AV_PIX_FMT_YUVJ420P:
    case AV_PIX_FMT_YUVJ422P:
    case AV_PIX_FMT_YUVJ444P:
    case AV_PIX_FMT_YUVJ440P:
    case AV_PIX_FMT_YUVJ411P:
        return true;
    default:
        return false;
    }
}

// The rows libswscale writes for a target: the target's own, or roomier scratch rows (one more than
// the picture has) that are copied out afterwards.
struct ScalerRows {
    bool inPlace;
    std::int64_t stride;
    std::int64_t rows;
};

// Bottom-up targets also take the scratch route, since their rows are reversed while being copied
// out. For a BGR picture 1918 wide the scratch stride is (1918 + 32) * 3 = 5850, aligned up to
// 5888.
ScalerRows RowsFor(const PictureTarget& target) {
    if (!target.bottomUp && target.width % kSafeWidthMultiple == 0)
        return {true, target.stride, target.height};
    const std::int64_t pixelBytes = BytesPerPixel(target.layout);
    return {false, FFALIGN((static_cast<std::int64_t>(target.width) + kRowSlackPixels) * pixelBytes, 64),
            static_cast<std::int64_t>(target.height) + 1};
}

} // namespace

int BytesPerPixel(PixelLayout layout) {
    return layout == PixelLayout::BGRA ? 4 : 3;
}

bool PictureFitsInt(std::int64_t width, std::int64_t height, int bytesPerPixel) {
    // Dividing instead of multiplying keeps the test itself from overflowing, and the sign checks
    // before it rule out a division by zero. With 3 bytes per pixel and 20000 rows, widths up to
    // 35791 pass.
    return width > 0 && height > 0 && bytesPerPixel > 0 && width <= INT_MAX / bytesPerPixel / height;
}

ColourTreatment ColourTreatmentFor(AVColorSpace matrix, AVColorPrimaries primaries, AVColorRange range,
                                   AVPixelFormat format, int height) {
    ColourTreatment treatment;
    switch (matrix) {
    case AVCOL_SPC_BT709:
    case AVCOL_SPC_FCC:
    case AVCOL_SPC_SMPTE240M:
        treatment.matrix = matrix;
        break;
    case AVCOL_SPC_BT470BG:
    case AVCOL_SPC_SMPTE170M:
        // Both names stand for the same coefficients; folding them into one value lets treatments
        // compare equal, so Prepare does not set the scaler's colours again.
        treatment.matrix = AVCOL_SPC_BT470BG;
        break;
    case AVCOL_SPC_BT2020_NCL:
    case AVCOL_SPC_BT2020_CL:
        treatment.matrix = AVCOL_SPC_BT2020_NCL;
        break;
    default:
        // No matrix stated: the primaries say which family the picture belongs to, else its size.
        switch (primaries) {
        case AVCOL_PRI_BT709:
            treatment.matrix = AVCOL_SPC_BT709;
            break;
        case AVCOL_PRI_BT470BG:
        case AVCOL_PRI_SMPTE170M:
        case AVCOL_PRI_BT470M:
            treatment.matrix = AVCOL_SPC_BT470BG;
            break;
        case AVCOL_PRI_BT2020:
            treatment.matrix = AVCOL_SPC_BT2020_NCL;
            break;
        default:
            // With neither matrix nor usable primaries, 720 rows and up count as high definition:
            // 1080 gives BT.709, 576 gives BT470BG.
            treatment.matrix = height >= 720 ? AVCOL_SPC_BT709 : AVCOL_SPC_BT470BG;
            break;
        }
        break;
    }
    // A stated range wins over the pixel format: YUVJ420P marked MPEG is limited, YUVJ420P with no
    // range stated is full, and YUV420P with no range stated is limited.
    treatment.fullRange = range == AVCOL_RANGE_JPEG || (range != AVCOL_RANGE_MPEG && FullRangeFormat(format));
    return treatment;
}

ColourTreatment ColourTreatmentOf(const AVFrame& frame) {
    return ColourTreatmentFor(frame.colorspace, frame.color_primaries, frame.color_range,
                              static_cast<AVPixelFormat>(frame.format), frame.height);
}

PictureConverter::PictureConverter() = default;

PictureConverter::~PictureConverter() = default;

// Returns the cached scaler, still owned by scaler_, or null when none can be made. A change of
// size or format makes a new one; a change of treatment alone keeps it and only sets its colours
// again.
SwsContext* PictureConverter::Prepare(const AVFrame& frame, const PictureTarget& target) {
    const int source[3] = {frame.width, frame.height, frame.format};
    const int destination[3] = {target.width, target.height, static_cast<int>(FormatOf(target.layout))};
    const ColourTreatment treatment = ColourTreatmentOf(frame);
    const bool same = scaler_ && std::equal(source, source + 3, source_) &&
                      std::equal(destination, destination + 3, destination_);
    if (same && treatment == treatment_)
        return scaler_.get();
    if (!same) {
        scaler_.reset(sws_getContext(frame.width, frame.height, static_cast<AVPixelFormat>(frame.format),
                                     target.width, target.height, FormatOf(target.layout), kScalerFlags,
                                     nullptr, nullptr, nullptr));
        if (!scaler_)
            return nullptr;
        // The key is stored only once a scaler exists. After a failure scaler_ is null, so the
        // next call tries again whatever the key holds.
        std::copy(source, source + 3, source_);
        std::copy(destination, destination + 3, destination_);
    }
    const AVPixFmtDescriptor* descriptor = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(frame.format));
    // RGB input has no YUV matrix to undo, so the scaler keeps its defaults.
    if (descriptor != nullptr && (descriptor->flags & AV_PIX_FMT_FLAG_RGB) == 0) {
        // The output is full range (the 1 after the second table); brightness 0 and contrast and
        // saturation of 1 << 16, which is 1.0 in 16.16, leave the picture unadjusted.
        sws_setColorspaceDetails(scaler_.get(), sws_getCoefficients(SwsMatrix(treatment.matrix)),
                                 treatment.fullRange ? 1 : 0, sws_getCoefficients(SWS_CS_DEFAULT), 1, 0,
                                 1 << 16, 1 << 16);
    }
    treatment_ = treatment;
    return scaler_.get();
}

bool PictureConverter::CanAddress(const PictureTarget& target) {
    if (target.width <= 0 || target.height <= 0 || target.stride <= 0)
        return false;
    // libswscale steps from row to row with int offsets: the whole buffer must lie within an int.
    const ScalerRows rows = RowsFor(target);
    // This measures the rows the scaler really writes, so for the scratch route it is the scratch
    // stride and the extra row that count.
    return rows.stride <= INT_MAX / rows.rows;
}

bool PictureConverter::Convert(const AVFrame& frame, const PictureTarget& target) {
    const int pixelBytes = BytesPerPixel(target.layout);
    const std::int64_t rowBytes = static_cast<std::int64_t>(target.width) * pixelBytes;
    // The stride must cover a full row and so cannot be negative; an upside-down target is asked
    // for with bottomUp instead. CanAddress comes last, after the cheaper checks.
    if (target.data == nullptr || target.width <= 0 || target.height <= 0 || target.stride < rowBytes ||
        frame.width <= 0 || frame.height <= 0 || frame.format < 0 || frame.data[0] == nullptr ||
        !CanAddress(target))
        return false;
    SwsContext* scaler = Prepare(frame, target);
    if (scaler == nullptr)
        return false;

    const ScalerRows rows = RowsFor(target);
    if (rows.inPlace) {
        std::uint8_t* planes[4] = {target.data, nullptr, nullptr, nullptr};
        const int strides[4] = {target.stride, 0, 0, 0};
        // sws_scale returns the number of rows it wrote, so anything but the full height is a
        // failure.
        return sws_scale(scaler, frame.data, frame.linesize, 0, frame.height, planes, strides) ==
               target.height;
    }

    // CanAddress has already bounded this product by INT_MAX, which also makes the cast of the
    // stride below lossless. The buffer is a member, so later pictures of the same size reuse its
    // memory.
    scratch_.resize(static_cast<std::size_t>(rows.stride * rows.rows));
    std::uint8_t* planes[4] = {scratch_.data(), nullptr, nullptr, nullptr};
    const int strides[4] = {static_cast<int>(rows.stride), 0, 0, 0};
    if (sws_scale(scaler, frame.data, frame.linesize, 0, frame.height, planes, strides) != target.height)
        return false;
    for (int y = 0; y < target.height; ++y) {
        // For a bottom-up target of 480 rows, scratch row 0 goes to row 479. Only rowBytes are
        // copied, which leaves out the slack and does not touch the padding of the target's rows.
        const int row = target.bottomUp ? target.height - 1 - y : y;
        std::memcpy(target.data + static_cast<std::ptrdiff_t>(row) * target.stride,
                    scratch_.data() + static_cast<std::ptrdiff_t>(y) * rows.stride,
                    static_cast<std::size_t>(rowBytes));
    }
    return true;
}

// Returns, in this order, the luma gain, the luma offset, Cr to R, Cb to B, Cb to G and Cr to G.
// The users of PicturePlanes::weights depend on that order.
std::array<int, 6> YuvWeights(const ColourTreatment& treatment) {
    // libswscale's table for the matrix (Cr to R, Cb to B, and Cb and Cr to G, in 16.16 for
    // limited-range input), brought to its unscaled converter's 13-bit weights as it brings them.
    const int* table = sws_getCoefficients(SwsMatrix(treatment.matrix));
    std::int64_t crv = table[0];
    std::int64_t cbu = table[1];
    // The table holds the green terms as positive amounts to subtract; negated here, they can be
    // added like the others.
    std::int64_t cgu = -table[2];
    std::int64_t cgv = -table[3];
    std::int64_t cy = 1 << 16;
    std::int64_t oy = 0;
    if (treatment.fullRange) {
        // Full-range chroma spans 255 steps where limited range spans 224, so each step must weigh
        // less.
        crv = crv * 224 / 255;
        cbu = cbu * 224 / 255;
        cgu = cgu * 224 / 255;
        cgv = cgv * 224 / 255;
    } else {
        // Limited luma runs from 16 to 235, so its 219 steps are stretched to 255: cy becomes
        // 76309 and its weight 9539, against 8192 for full range. The offset 16 comes out as 128,
        // being scaled by 8.
        cy = cy * 255 / 219;
        oy = std::int64_t{16} << 16;
    }
    const auto weight = [](std::int64_t value) {
        // Adding half before the shift rounds to nearest, and the clamp keeps each weight within
        // 16 bits.
        return static_cast<int>(std::clamp<std::int64_t>((value + (1 << 15)) >> 16, INT16_MIN, INT16_MAX));
    };
    return {weight(cy * (1 << 13)),  weight(oy * 8),          weight(crv * (1 << 13)),
            weight(cbu * (1 << 13)), weight(cgu * (1 << 13)), weight(cgv * (1 << 13))};
}

// Shares a frame's planes without converting them. On false, planes is left as it was, because the
// result is built aside and moved in at the end.
bool PlanesOf(const AVFrame& frame, PicturePlanes& planes) {
    // The pictures the packed conversion takes through libswscale's unscaled converter, whose
    // arithmetic the weights describe; its other paths compute otherwise.
    switch (static_cast<AVPixelFormat>(frame.format)) {
    case AV_PIX_FMT_YUV420P:
    case AV_PIX_FMT_YUVJ420P:
    case AV_PIX_FMT_YUV422P:
    case AV_PIX_FMT_YUVJ422P:
        break;
    default:
        return false;
    }
    // Odd heights and frames stored bottom-up, whose line sizes are negative, are refused.
    if (frame.height % 2 != 0 || frame.width <= 0 || frame.height <= 0 || frame.data[0] == nullptr ||
        frame.data[1] == nullptr || frame.data[2] == nullptr || frame.linesize[0] < frame.width ||
        frame.linesize[1] <= 0 || frame.linesize[2] <= 0)
        return false;
    const AVPixFmtDescriptor* descriptor = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(frame.format));
    if (descriptor == nullptr)
        return false;
    // A clone shares reference-counted buffers but copies the pixels of a frame that has none, so
    // the plane pointers below must come from the clone, not from frame.
    AVFrame* reference = av_frame_clone(&frame);
    if (reference == nullptr)
        return false;
    PicturePlanes result;
    // The plane pointers stay valid as long as some copy of owner lives; the last one to go frees
    // the clone and its hold on the buffers.
    result.owner = std::shared_ptr<const AVFrame>(reference, [](const AVFrame* held) {
        AVFrame* owned = const_cast<AVFrame*>(held);
        av_frame_free(&owned);
    });
    result.width = frame.width;
    result.height = frame.height;
    // Shifts are 1 and 1 for 4:2:0 but 1 and 0 for 4:2:2, so 1080 luma rows go with 540 or 1080
    // chroma rows.
    result.chromaShiftX = descriptor->log2_chroma_w;
    result.chromaShiftY = descriptor->log2_chroma_h;
    for (int i = 0; i < 3; ++i) {
        result.data[i] = reference->data[i];
        result.stride[i] = reference->linesize[i];
    }
    result.weights = YuvWeights(ColourTreatmentOf(frame));
    planes = std::move(result);
    return true;
}

} // namespace codec
