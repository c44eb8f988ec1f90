// One colour policy and packed rows for every reader: the matrix and range chosen for a picture,
// the colours that come out in each layout, and rows that are never written past.
#include <codec/PictureConverter.h>

extern "C" {
#include <libavutil/pixdesc.h>
}

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

struct Colour {
    int r, g, b;
};

// Y'CbCr of an RGB colour, as an encoder writes it with matrix and range.
void Encode(Colour c, AVColorSpace matrix, bool full, int& y, int& u, int& v) {
    const double kr = matrix == AVCOL_SPC_BT709 ? 0.2126 : 0.299;
    const double kb = matrix == AVCOL_SPC_BT709 ? 0.0722 : 0.114;
    const double r = c.r / 255.0, g = c.g / 255.0, b = c.b / 255.0;
    const double luma = kr * r + (1 - kr - kb) * g + kb * b;
    const double pb = (b - luma) / (2 * (1 - kb));
    const double pr = (r - luma) / (2 * (1 - kr));
    y = static_cast<int>(std::lround(full ? 255 * luma : 16 + 219 * luma));
    u = static_cast<int>(std::lround(128 + (full ? 255 : 224) * pb));
    v = static_cast<int>(std::lround(128 + (full ? 255 : 224) * pr));
}

// A planar 8-bit picture (4:2:0 unless told) of one flat colour.
codec::FramePtr FlatPicture(int width, int height, Colour c, AVColorSpace matrix, bool full, bool tagged,
                            AVPixelFormat format = AV_PIX_FMT_YUV420P) {
    const AVPixFmtDescriptor* descriptor = av_pix_fmt_desc_get(format);
    codec::FramePtr frame = codec::MakeFrame();
    frame->format = format;
    frame->width = width;
    frame->height = height;
    if (av_frame_get_buffer(frame.get(), 0) < 0)
        return nullptr;
    int y = 0, u = 0, v = 0;
    Encode(c, matrix, full, y, u, v);
    const int values[3] = {y, u, v};
    for (int plane = 0; plane < 3; ++plane) {
        const int rows = plane == 0 ? height : AV_CEIL_RSHIFT(height, descriptor->log2_chroma_h);
        const int columns = plane == 0 ? width : AV_CEIL_RSHIFT(width, descriptor->log2_chroma_w);
        for (int row = 0; row < rows; ++row)
            std::fill_n(frame->data[plane] + row * frame->linesize[plane], columns,
                        static_cast<std::uint8_t>(values[plane]));
    }
    if (tagged)
        frame->colorspace = matrix;
    frame->color_range = full ? AVCOL_RANGE_JPEG : AVCOL_RANGE_UNSPECIFIED;
    return frame;
}

} // namespace

TEST(ColourPolicy, TagsFirstThenPrimariesThenPictureHeight) {
    const struct {
        AVColorSpace matrix;
        AVColorPrimaries primaries;
        AVColorRange range;
        AVPixelFormat format;
        int height;
        AVColorSpace expectedMatrix;
        bool expectedFull;
    } cases[] = {
        // Untagged: BT.601 below 720 lines, BT.709 from 720 up; limited range.
        {AVCOL_SPC_UNSPECIFIED, AVCOL_PRI_UNSPECIFIED, AVCOL_RANGE_UNSPECIFIED, AV_PIX_FMT_YUV420P, 576,
         AVCOL_SPC_BT470BG, false},
        {AVCOL_SPC_UNSPECIFIED, AVCOL_PRI_UNSPECIFIED, AVCOL_RANGE_UNSPECIFIED, AV_PIX_FMT_YUV420P, 719,
         AVCOL_SPC_BT470BG, false},
        {AVCOL_SPC_UNSPECIFIED, AVCOL_PRI_UNSPECIFIED, AVCOL_RANGE_UNSPECIFIED, AV_PIX_FMT_YUV420P, 720,
         AVCOL_SPC_BT709, false},
        // The stream's own matrix wins over the size, in both directions.
        {AVCOL_SPC_BT709, AVCOL_PRI_UNSPECIFIED, AVCOL_RANGE_MPEG, AV_PIX_FMT_YUV420P, 480, AVCOL_SPC_BT709,
         false},
        {AVCOL_SPC_SMPTE170M, AVCOL_PRI_UNSPECIFIED, AVCOL_RANGE_UNSPECIFIED, AV_PIX_FMT_YUV420P, 1080,
         AVCOL_SPC_BT470BG, false},
        {AVCOL_SPC_BT2020_CL, AVCOL_PRI_UNSPECIFIED, AVCOL_RANGE_UNSPECIFIED, AV_PIX_FMT_YUV420P10LE, 2160,
         AVCOL_SPC_BT2020_NCL, false},
        // Without a matrix, the primaries tell.
        {AVCOL_SPC_UNSPECIFIED, AVCOL_PRI_BT709, AVCOL_RANGE_UNSPECIFIED, AV_PIX_FMT_YUV420P, 480,
         AVCOL_SPC_BT709, false},
        {AVCOL_SPC_UNSPECIFIED, AVCOL_PRI_BT470BG, AVCOL_RANGE_UNSPECIFIED, AV_PIX_FMT_YUV420P, 1080,
         AVCOL_SPC_BT470BG, false},
        // Full range when the stream says so, or its pixel format is the full-range kind.
        {AVCOL_SPC_UNSPECIFIED, AVCOL_PRI_UNSPECIFIED, AVCOL_RANGE_JPEG, AV_PIX_FMT_YUV420P, 480,
         AVCOL_SPC_BT470BG, true},
        {AVCOL_SPC_UNSPECIFIED, AVCOL_PRI_UNSPECIFIED, AVCOL_RANGE_UNSPECIFIED, AV_PIX_FMT_YUVJ422P, 1080,
         AVCOL_SPC_BT709, true},
        {AVCOL_SPC_UNSPECIFIED, AVCOL_PRI_UNSPECIFIED, AVCOL_RANGE_MPEG, AV_PIX_FMT_YUVJ420P, 480,
         AVCOL_SPC_BT470BG, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.matrix << " " << c.primaries << " " << c.range << " " << c.height);
        const codec::ColourTreatment treatment =
            codec::ColourTreatmentFor(c.matrix, c.primaries, c.range, c.format, c.height);
        EXPECT_EQ(treatment.matrix, c.expectedMatrix);
        EXPECT_EQ(treatment.fullRange, c.expectedFull);
    }
}

TEST(PictureFitsInt, SizesAreCheckedWithoutOverflow) {
    const struct {
        std::int64_t width;
        std::int64_t height;
        int bytes;
        bool fits;
    } cases[] = {
        {1920, 1080, 4, true},
        {INT_MAX / 4, 1, 4, true},
        {INT_MAX / 4 + 1, 1, 4, false},
        {1, INT_MAX / 3, 3, true},
        {46341, 46341, 1, false},
        // Products that overflow 64 bits: a check that multiplies first lets them through.
        {0x7FFFFFFF, 0x7FFFFFFF, 4, false},
        {1694498818, 1869377656, 4, false},
        {INT64_MAX, INT64_MAX, 4, false},
        {0, 16, 4, false},
        {16, -16, 4, false},
        {16, 16, 0, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(codec::PictureFitsInt(c.width, c.height, c.bytes), c.fits) << c.width << " x " << c.height;
}

TEST(PictureConverter, FlatColoursComeOutInEveryLayout) {
    const Colour colours[] = {{191, 191, 0}, {0, 191, 191}, {191, 0, 191}, {16, 200, 90}, {128, 128, 128}};
    const struct {
        int height;
        AVColorSpace matrix;
        bool full;
        bool tagged;
    } pictures[] = {
        {480, AVCOL_SPC_BT470BG, false, false},
        {720, AVCOL_SPC_BT709, false, false},
        {480, AVCOL_SPC_BT709, true, true},
    };
    for (const auto& p : pictures) {
        for (const Colour& colour : colours) {
            SCOPED_TRACE(testing::Message()
                         << p.height << " " << colour.r << "," << colour.g << "," << colour.b);
            const codec::FramePtr frame = FlatPicture(64, p.height, colour, p.matrix, p.full, p.tagged);
            ASSERT_TRUE(frame);
            codec::PictureConverter converter;
            for (codec::PixelLayout layout :
                 {codec::PixelLayout::BGR, codec::PixelLayout::BGRA, codec::PixelLayout::RGB}) {
                const int bytes = codec::BytesPerPixel(layout);
                std::vector<std::uint8_t> out(static_cast<std::size_t>(64 * p.height * bytes));
                ASSERT_TRUE(converter.Convert(*frame, {out.data(), 64 * bytes, 64, p.height, layout}));
                const std::uint8_t* pixel =
                    out.data() + (static_cast<std::size_t>(p.height / 2) * 64 + 32) * bytes;
                const bool rgb = layout == codec::PixelLayout::RGB;
                // The fast conversion paths round to within 3 levels of the exact colour.
                EXPECT_NEAR(pixel[rgb ? 0 : 2], colour.r, 3);
                EXPECT_NEAR(pixel[1], colour.g, 3);
                EXPECT_NEAR(pixel[rgb ? 2 : 0], colour.b, 3);
                if (layout == codec::PixelLayout::BGRA) {
                    EXPECT_EQ(pixel[3], 255);
                }
            }
        }
    }
}

TEST(PictureConverter, TagsThatChangeMidStreamAreFollowed) {
    const Colour colour{191, 0, 191};
    codec::FramePtr frame = FlatPicture(64, 32, colour, AVCOL_SPC_BT709, false, true);
    codec::PictureConverter converter;
    std::vector<std::uint8_t> tagged(64 * 32 * 3);
    std::vector<std::uint8_t> untagged(64 * 32 * 3);
    ASSERT_TRUE(converter.Convert(*frame, {tagged.data(), 64 * 3, 64, 32}));
    // The same samples without the tag are taken as BT.601 (32 lines) and so give other colours.
    frame->colorspace = AVCOL_SPC_UNSPECIFIED;
    ASSERT_TRUE(converter.Convert(*frame, {untagged.data(), 64 * 3, 64, 32}));
    EXPECT_NEAR(tagged[2], colour.r, 3);
    EXPECT_GT(std::abs(untagged[2] - tagged[2]) + std::abs(untagged[1] - tagged[1]), 8);
}

TEST(PictureConverter, NothingIsWrittenOutsideTheTargetRows) {
    const Colour colour{40, 160, 220};
    // Widths that are not a multiple of 16 are the ones libswscale writes in blocks past the row.
    for (int width : {1, 2, 3, 24, 33, 40, 48, 100}) {
        for (bool bottomUp : {false, true}) {
            SCOPED_TRACE(testing::Message() << width << (bottomUp ? " bottom-up" : ""));
            const int height = 5;
            const codec::FramePtr frame = FlatPicture(width, height, colour, AVCOL_SPC_BT470BG, false, false);
            ASSERT_TRUE(frame);
            const int rowBytes = width * 3;
            const int stride = rowBytes + 5;
            const std::size_t guard = 64;
            std::vector<std::uint8_t> memory(
                guard + static_cast<std::size_t>(stride) * (height - 1) + rowBytes + guard, 0xEE);
            codec::PictureConverter converter;
            ASSERT_TRUE(converter.Convert(
                *frame, {memory.data() + guard, stride, width, height, codec::PixelLayout::BGR, bottomUp}));
            for (std::size_t i = 0; i < memory.size(); ++i) {
                const std::ptrdiff_t at = static_cast<std::ptrdiff_t>(i) - static_cast<std::ptrdiff_t>(guard);
                const bool inRow = at >= 0 && at < static_cast<std::ptrdiff_t>(memory.size() - 2 * guard) &&
                                   at % stride < rowBytes;
                if (!inRow) {
                    ASSERT_EQ(memory[i], 0xEE) << i;
                } else {
                    const int channel = static_cast<int>(at % stride % 3);
                    ASSERT_NEAR(memory[i],
                                channel == 0   ? colour.b
                                : channel == 1 ? colour.g
                                               : colour.r,
                                3)
                        << i;
                }
            }
        }
    }
}

// The decoders' pictures at the widths that libswscale's fast paths write past (a block of 16 pixels
// overhangs a 1080-pixel row by 8: 24 bytes of B,G,R), into rows packed back to back as the readers
// and the benchmarks hand them out, the last row ending where the caller's memory does. A write past
// the picture lands in the guard bytes around it (libswscale is not built with the sanitizer, so the
// guard bytes, not the sanitizer, see it).
TEST(PictureConverter, OddWidthsWriteOnlyThePicture) {
    const Colour colour{200, 90, 30};
    const struct {
        int width, height;
    } sizes[] = {{1080, 1920}, {1278, 9}, {719, 9}, {1, 9}, {2, 3}, {1920, 8}};
    constexpr std::size_t kGuard = 256;
    for (const auto& size : sizes) {
        for (const AVPixelFormat format : {AV_PIX_FMT_YUV420P, AV_PIX_FMT_YUV422P}) {
            const codec::FramePtr frame =
                FlatPicture(size.width, size.height, colour, AVCOL_SPC_BT709, false, true, format);
            ASSERT_TRUE(frame);
            codec::PictureConverter converter;
            for (const codec::PixelLayout layout :
                 {codec::PixelLayout::BGR, codec::PixelLayout::BGRA, codec::PixelLayout::RGB}) {
                for (const bool bottomUp : {false, true}) {
                    SCOPED_TRACE(testing::Message()
                                 << size.width << " x " << size.height << " " << av_get_pix_fmt_name(format)
                                 << " layout " << static_cast<int>(layout) << (bottomUp ? " bottom-up" : ""));
                    const int pixelBytes = codec::BytesPerPixel(layout);
                    const std::size_t rowBytes = static_cast<std::size_t>(size.width) * pixelBytes;
                    const std::size_t pictureBytes = rowBytes * static_cast<std::size_t>(size.height);
                    std::vector<std::uint8_t> memory(kGuard + pictureBytes + kGuard, 0xEE);
                    std::uint8_t* picture = memory.data() + kGuard;
                    ASSERT_TRUE(converter.Convert(*frame, {picture, static_cast<int>(rowBytes), size.width,
                                                           size.height, layout, bottomUp}));
                    for (std::size_t i = 0; i < kGuard; ++i) {
                        ASSERT_EQ(memory[i], 0xEE) << "written " << kGuard - i << " bytes before the picture";
                        ASSERT_EQ(picture[pictureBytes + i], 0xEE)
                            << "written " << i + 1 << " bytes past the picture";
                    }
                    // Every pixel, so that rows lost to the scaler's blocks or put in the wrong place show.
                    const int order[3] = {layout == codec::PixelLayout::RGB ? colour.r : colour.b, colour.g,
                                          layout == codec::PixelLayout::RGB ? colour.b : colour.r};
                    for (std::size_t at = 0; at < pictureBytes; at += static_cast<std::size_t>(pixelBytes)) {
                        for (int channel = 0; channel < 3; ++channel)
                            ASSERT_NEAR(picture[at + static_cast<std::size_t>(channel)], order[channel], 3)
                                << "byte " << at + static_cast<std::size_t>(channel);
                        if (layout == codec::PixelLayout::BGRA) {
                            ASSERT_EQ(picture[at + 3], 255) << "byte " << at + 3;
                        }
                    }
                }
            }
        }
    }
}

TEST(PictureConverter, ScalesToTheTargetSizeAndRefusesWhatItCannotWrite) {
    const codec::FramePtr frame = FlatPicture(96, 64, {0, 191, 191}, AVCOL_SPC_BT470BG, false, false);
    codec::PictureConverter converter;
    std::vector<std::uint8_t> out(48 * 32 * 4);
    ASSERT_TRUE(converter.Convert(*frame, {out.data(), 48 * 4, 48, 32, codec::PixelLayout::BGRA}));
    EXPECT_NEAR(out[(16 * 48 + 24) * 4 + 1], 191, 2);
    // No destination, no pixels, or rows too short for a row of pixels.
    EXPECT_FALSE(converter.Convert(*frame, {nullptr, 48 * 4, 48, 32, codec::PixelLayout::BGRA}));
    EXPECT_FALSE(converter.Convert(*frame, {out.data(), 48 * 4, 0, 32, codec::PixelLayout::BGRA}));
    EXPECT_FALSE(converter.Convert(*frame, {out.data(), 48 * 4 - 1, 48, 32, codec::PixelLayout::BGRA}));
    codec::FramePtr empty = codec::MakeFrame();
    EXPECT_FALSE(converter.Convert(*empty, {out.data(), 48 * 4, 48, 32, codec::PixelLayout::BGRA}));
}

// Pictures whose byte count fits an int may still have rows the scaler cannot reach (it steps from
// row to row with int offsets): such targets are refused before anything is allocated or written,
// whether the rows are the target's own or the roomier ones odd widths go through.
TEST(PictureConverter, RefusesTargetsWhoseRowsTheScalerCannotReach) {
    using codec::PixelLayout;
    const struct {
        int stride, width, height;
        PixelLayout layout;
        bool bottomUp;
        bool addressable;
    } cases[] = {
        // Widths off the blocks of 16 pass through rows of (width + 32) x 4 bytes rounded up to 64, one row
        // more
        // than the picture: 92864 x 23125 rows is the last that fits.
        {23170 * 4, 23170, 23124, PixelLayout::BGRA, false, true},
        {23170 * 4, 23170, 23125, PixelLayout::BGRA, false, false},
        {23170 * 4, 23170, 23170, PixelLayout::BGRA, false, false},
        // Widths of whole blocks of 16 are written in place: the target's stride counts.
        {32768 * 4, 32768, 16383, PixelLayout::BGRA, false, true},
        {32768 * 4, 32768, 16384, PixelLayout::BGRA, false, false},
        {INT_MAX / 2, 16, 2, PixelLayout::BGR, false, true},
        {INT_MAX / 2, 16, 3, PixelLayout::BGR, false, false},
        // Bottom-up rows always go through scratch rows.
        {32768 * 4, 32768, 16383, PixelLayout::BGRA, true, false},
        {0, 16, 16, PixelLayout::BGR, false, false},
    };
    const codec::FramePtr frame = FlatPicture(16, 16, {10, 20, 30}, AVCOL_SPC_BT470BG, false, false);
    ASSERT_TRUE(frame);
    // Never written: every target below that Convert is given is refused.
    std::uint8_t untouched[64] = {};
    codec::PictureConverter converter;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " stride " << c.stride);
        const codec::PictureTarget target{untouched, c.stride, c.width, c.height, c.layout, c.bottomUp};
        EXPECT_EQ(codec::PictureConverter::CanAddress(target), c.addressable);
        if (!c.addressable) {
            EXPECT_FALSE(converter.Convert(*frame, target));
        }
    }
}
