// The encoders' input conversion shares each picture among threads: every picture must come out as
// the one-thread conversion of the same settings makes it, bit for bit, since the exported files
// must not change with the machine's core count.
#include <encode/InputPicture.h>

extern "C" {
#include <libavutil/pixdesc.h>
}

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

struct Case {
    const char* name;
    codec::PixelLayout layout;
    AVPixelFormat target;
    int width;
    int height;
    int padding; // bytes past each source row
};

// Noise, so that every filter tap and rounding step shows in the result.
std::vector<std::uint8_t> Noise(std::size_t bytes, unsigned seed) {
    std::mt19937 random(seed);
    std::vector<std::uint8_t> pixels(bytes);
    for (auto& value : pixels)
        value = static_cast<std::uint8_t>(random());
    return pixels;
}

codec::FramePtr Picture(AVPixelFormat format, int width, int height) {
    codec::FramePtr frame = codec::MakeFrame();
    frame->format = format;
    frame->width = width;
    frame->height = height;
    if (av_frame_get_buffer(frame.get(), 0) < 0)
        return nullptr;
    return frame;
}

AVPixelFormat Packed(codec::PixelLayout layout) {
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

// The one-thread conversion the encoders made before their pictures were shared among threads.
codec::FramePtr OneThread(const std::vector<std::uint8_t>& source, int stride, const Case& c) {
    codec::SwsPtr scaler(sws_getContext(c.width, c.height, Packed(c.layout), c.width, c.height, c.target,
                                        SWS_BILINEAR | SWS_ACCURATE_RND, nullptr, nullptr, nullptr));
    if (!scaler)
        return nullptr;
    const int matrix = c.height >= 720 ? SWS_CS_ITU709 : SWS_CS_ITU601;
    sws_setColorspaceDetails(scaler.get(), sws_getCoefficients(SWS_CS_DEFAULT), 1,
                             sws_getCoefficients(matrix), 0, 0, 1 << 16, 1 << 16);
    codec::FramePtr out = Picture(c.target, c.width, c.height);
    const std::uint8_t* planes[4] = {source.data(), nullptr, nullptr, nullptr};
    const int strides[4] = {stride, 0, 0, 0};
    if (!out || sws_scale(scaler.get(), planes, strides, 0, c.height, out->data, out->linesize) != c.height)
        return nullptr;
    return out;
}

// The first row that differs, as "plane p row y", or empty when the pictures are equal.
std::string FirstDifference(const AVFrame& a, const AVFrame& b) {
    const AVPixFmtDescriptor* format = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(a.format));
    for (int p = 0; p < 3; ++p) {
        const int rows = p == 0 ? a.height : AV_CEIL_RSHIFT(a.height, format->log2_chroma_h);
        const int bytes = p == 0 ? a.width : AV_CEIL_RSHIFT(a.width, format->log2_chroma_w);
        for (int y = 0; y < rows; ++y)
            if (std::memcmp(a.data[p] + y * a.linesize[p], b.data[p] + y * b.linesize[p], bytes) != 0)
                return "plane " + std::to_string(p) + " row " + std::to_string(y);
    }
    return {};
}

class InputPictureTest : public ::testing::TestWithParam<Case> {};

TEST_P(InputPictureTest, SharedConversionEqualsTheOneThreadConversion) {
    const Case& c = GetParam();
    const int stride = c.width * codec::BytesPerPixel(c.layout) + c.padding;
    encode::InputPicture converter;
    // Two pictures through one converter: the second reuses the threads and contexts of the first.
    for (unsigned seed : {1u, 2u}) {
        // Room after the last row for the reference's loads past it (the converter's own reads of a
        // picture that ends at its last pixel are checked below).
        const std::vector<std::uint8_t> source =
            Noise(static_cast<std::size_t>(stride) * c.height + 64, seed);
        const codec::FramePtr expected = OneThread(source, stride, c);
        const codec::FramePtr actual = Picture(c.target, c.width, c.height);
        ASSERT_TRUE(expected && actual);
        ASSERT_TRUE(converter.Convert(source.data(), stride, c.width, c.height, c.layout, *actual));
        EXPECT_EQ(FirstDifference(*expected, *actual), "") << "picture " << seed;
    }
}

// The H.264 encoder's pictures in each packed layout, the DV encoder's three samplings, a padded
// source, and a picture too small for every thread to have a band.
INSTANTIATE_TEST_SUITE_P(
    Layouts, InputPictureTest,
    ::testing::Values(Case{"Bgr1080", codec::PixelLayout::BGR, AV_PIX_FMT_YUV420P, 1920, 1080, 0},
                      Case{"Bgra1080", codec::PixelLayout::BGRA, AV_PIX_FMT_YUV420P, 1920, 1080, 0},
                      Case{"Rgb720Padded", codec::PixelLayout::RGB, AV_PIX_FMT_YUV420P, 1280, 720, 13},
                      Case{"DvPal420", codec::PixelLayout::BGR, AV_PIX_FMT_YUV420P, 720, 576, 0},
                      Case{"DvNtsc411", codec::PixelLayout::BGR, AV_PIX_FMT_YUV411P, 720, 480, 0},
                      Case{"Dv422", codec::PixelLayout::BGRA, AV_PIX_FMT_YUV422P, 720, 576, 0},
                      Case{"Tiny", codec::PixelLayout::BGR, AV_PIX_FMT_YUV420P, 6, 4, 3}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// Pages whose last readable byte ends the picture, the page after them unreadable: a read past the
// caller's picture crashes here rather than reading whatever the caller's heap holds there.
class PictureAtPageEnd {
public:
    explicit PictureAtPageEnd(std::size_t bytes) {
        const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
        readable_ = (bytes + page - 1) / page * page;
        size_ = readable_ + page;
        void* pages = mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (pages == MAP_FAILED)
            return;
        pages_ = static_cast<std::uint8_t*>(pages);
        if (mprotect(pages_ + readable_, page, PROT_NONE) == 0)
            picture_ = pages_ + readable_ - bytes;
    }
    ~PictureAtPageEnd() {
        if (pages_ != nullptr)
            munmap(pages_, size_);
    }
    PictureAtPageEnd(const PictureAtPageEnd&) = delete;
    PictureAtPageEnd& operator=(const PictureAtPageEnd&) = delete;

    std::uint8_t* Picture() const { return picture_; }

private:
    std::uint8_t* pages_ = nullptr;
    std::uint8_t* picture_ = nullptr;
    std::size_t readable_ = 0;
    std::size_t size_ = 0;
};

// The picture ends at its last pixel: a padded source's last row has no padding after it.
TEST(InputPicture, ReadsNothingPastTheEndOfThePicture) {
    const Case cases[] = {{"Bgr48", codec::PixelLayout::BGR, AV_PIX_FMT_YUV420P, 48, 48, 0},
                          {"Rgb46Padded", codec::PixelLayout::RGB, AV_PIX_FMT_YUV420P, 46, 30, 7},
                          {"Bgra50", codec::PixelLayout::BGRA, AV_PIX_FMT_YUV422P, 50, 20, 0},
                          {"Tiny", codec::PixelLayout::BGR, AV_PIX_FMT_YUV420P, 6, 4, 3},
                          {"NarrowAndTall", codec::PixelLayout::BGR, AV_PIX_FMT_YUV411P, 4, 64, 0},
                          {"Bgr1080", codec::PixelLayout::BGR, AV_PIX_FMT_YUV420P, 1920, 1080, 0},
                          {"DvNtsc411", codec::PixelLayout::BGR, AV_PIX_FMT_YUV411P, 720, 480, 0},
                          // Widths off the scaler's blocks: a portrait 1080p picture and odd ones.
                          {"Portrait1080", codec::PixelLayout::BGR, AV_PIX_FMT_YUV420P, 1080, 1920, 0},
                          {"Bgra1278", codec::PixelLayout::BGRA, AV_PIX_FMT_YUV420P, 1278, 9, 0},
                          {"Rgb719Padded", codec::PixelLayout::RGB, AV_PIX_FMT_YUV420P, 719, 9, 5},
                          {"OnePixelWide", codec::PixelLayout::BGR, AV_PIX_FMT_YUV420P, 1, 9, 0},
                          {"OnePixelWideBgra", codec::PixelLayout::BGRA, AV_PIX_FMT_YUV422P, 1, 9, 0}};
    encode::InputPicture converter;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int row = c.width * codec::BytesPerPixel(c.layout);
        const int stride = row + c.padding;
        const std::size_t bytes = static_cast<std::size_t>(stride) * (c.height - 1) + row;
        // The reference reads its own copy, with room after the last row. The scaler takes an odd
        // width's last chroma sample from one pixel past its row, which past the last row the
        // converter makes black: so is the reference's room.
        std::vector<std::uint8_t> source = Noise(static_cast<std::size_t>(stride) * c.height + 64, 3);
        std::fill(source.begin() + static_cast<std::ptrdiff_t>(bytes), source.end(), std::uint8_t{0});
        const PictureAtPageEnd guarded(bytes);
        ASSERT_NE(guarded.Picture(), nullptr);
        std::memcpy(guarded.Picture(), source.data(), bytes);
        const codec::FramePtr expected = OneThread(source, stride, c);
        const codec::FramePtr actual = Picture(c.target, c.width, c.height);
        ASSERT_TRUE(expected && actual);
        ASSERT_TRUE(converter.Convert(guarded.Picture(), stride, c.width, c.height, c.layout, *actual));
        EXPECT_EQ(FirstDifference(*expected, *actual), "");
    }
}

TEST(InputPicture, RefusesWhatItCannotConvert) {
    encode::InputPicture converter;
    const codec::FramePtr target = Picture(AV_PIX_FMT_YUV420P, 8, 4);
    ASSERT_TRUE(target);
    const std::vector<std::uint8_t> source(8 * 4 * 3);
    EXPECT_FALSE(converter.Convert(nullptr, 24, 8, 4, codec::PixelLayout::BGR, *target));
    EXPECT_FALSE(converter.Convert(source.data(), 23, 8, 4, codec::PixelLayout::BGR, *target))
        << "short rows";
    EXPECT_FALSE(converter.Convert(source.data(), 24, 8, 2, codec::PixelLayout::BGR, *target))
        << "other size";
    EXPECT_TRUE(converter.Convert(source.data(), 24, 8, 4, codec::PixelLayout::BGR, *target));
}

} // namespace
