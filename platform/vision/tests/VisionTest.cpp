#include <vision/Vision.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

using namespace vision;

namespace {
// A bright Gaussian blob on a grey ground, one byte per pixel: smooth, so that flow is exact.
std::vector<std::uint8_t> Blob(int width, int height, float cx, float cy) {
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const float d2 = (x - cx) * (x - cx) + (y - cy) * (y - cy);
            pixels[static_cast<std::size_t>(y) * width + x] =
                static_cast<std::uint8_t>(std::lround(40.0f + 200.0f * std::exp(-d2 / 32.0f)));
        }
    return pixels;
}

// Deterministic texture with structure at every scale, so that a patch matches in one place only.
std::uint8_t Texture(int x, int y) {
    std::uint32_t h = static_cast<std::uint32_t>(x) * 73856093u ^ static_cast<std::uint32_t>(y) * 19349663u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return static_cast<std::uint8_t>(h & 0xFF);
}

ImageView View(const std::vector<std::uint8_t>& pixels, int width, int height, int channels = 1) {
    return ImageView{pixels.data(), width, height, width * channels, channels};
}
} // namespace

TEST(VisionGrey, UsesTheLuminanceWeightsAndIgnoresTheFourthByte) {
    struct Case {
        std::uint8_t r, g, b, a;
        std::uint8_t grey;
    };
    // 0.299 R + 0.587 G + 0.114 B, rounded to the nearest integer.
    const Case cases[] = {
        {0, 0, 0, 255, 0},    {255, 255, 255, 0, 255}, {255, 0, 0, 255, 76},   {0, 255, 0, 255, 150},
        {0, 0, 255, 255, 29}, {10, 20, 30, 7, 18},     {200, 100, 50, 0, 124}, {128, 128, 128, 99, 128},
    };
    std::vector<std::uint8_t> source;
    for (const Case& c : cases)
        source.insert(source.end(), {c.r, c.g, c.b, c.a});
    // Two rows, so that the row layout is exercised as well.
    const int width = static_cast<int>(std::size(cases)) / 2;
    std::vector<std::uint8_t> grey(std::size(cases), 0xEE);
    ASSERT_EQ(ConvertRGBAToGrey(source.data(), grey.data(), width, 2), Status::Ok);
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(grey[i], cases[i].grey) << "pixel " << i;
}

TEST(VisionGrey, RefusesBadArguments) {
    std::vector<std::uint8_t> buffer(16);
    EXPECT_EQ(ConvertRGBAToGrey(nullptr, buffer.data(), 2, 2), Status::BadArgument);
    EXPECT_EQ(ConvertRGBAToGrey(buffer.data(), nullptr, 2, 2), Status::BadArgument);
    EXPECT_EQ(ConvertRGBAToGrey(buffer.data(), buffer.data(), 0, 2), Status::BadArgument);
    EXPECT_EQ(ConvertRGBAToGrey(buffer.data(), buffer.data(), 2, -1), Status::BadArgument);
}

TEST(VisionFlow, FollowsAShiftedBlob) {
    const auto a = Blob(64, 64, 32.0f, 32.0f);
    const auto b = Blob(64, 64, 35.0f, 30.0f);
    FlowParameters p;
    p.topLevel = 2;
    p.windowSize = 16;
    p.maxIterations = 15;
    p.threshold = 1e-4f;
    const FlowResult r = TrackPointPyramidalLK(View(a, 64, 64), View(b, 64, 64), {32, 32}, {32, 32}, p);
    ASSERT_TRUE(r.found);
    EXPECT_NEAR(r.position.x, 35.0f, 0.05f);
    EXPECT_NEAR(r.position.y, 30.0f, 0.05f);
    EXPECT_LT(r.error, 2.0f);
}

// A picture of width x height whose content is shifted by (dx, dy).
using Picture = std::vector<std::uint8_t> (*)(int width, int height, float dx, float dy);

// A white square with two inner squares on a dark ground, centred at the picture's middle before
// the shift, sharp-edged as a movie's picture is: only a pyramid brings a shift of many pixels
// within reach of the flow's gradients.
std::vector<std::uint8_t> Squares(int width, int height, float dx, float dy) {
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height, 48);
    const int left = width / 2 - 60 + static_cast<int>(dx), top = height / 2 - 60 + static_cast<int>(dy);
    const auto fill = [&](int x0, int y0, int size, std::uint8_t value) {
        for (int y = std::max(0, y0); y < std::min(height, y0 + size); ++y)
            for (int x = std::max(0, x0); x < std::min(width, x0 + size); ++x)
                pixels[static_cast<std::size_t>(y) * width + x] = value;
    };
    fill(left, top, 120, 255);
    fill(left + 30, top + 30, 40, 76);
    fill(left + 70, top + 70, 30, 0);
    return pixels;
}

// Three crossing waves of 20 to 40 pixels: a copy of the window lies a period away in several
// directions, where the coarse levels alone may lead the point.
std::vector<std::uint8_t> Waves(int width, int height, float dx, float dy) {
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const double u = x - width / 2 - dx, v = y - height / 2 - dy;
            pixels[static_cast<std::size_t>(y) * width + x] = static_cast<std::uint8_t>(std::lround(
                128.0 + 50.0 * std::sin(0.19 * u + 0.11 * v) + 35.0 * std::sin(-0.15 * u + 0.27 * v + 1.3) +
                25.0 * std::sin(0.31 * u - 0.23 * v + 0.4)));
        }
    return pixels;
}

TEST(VisionFlow, ALargeShiftIsFollowedWhateverTheWindowAndTheTexture) {
    // The window is half the picture, the tracker's usual proportion of feature to search area,
    // which leaves no level of OpenCV's own pyramid above the image.
    struct Case {
        const char* what;
        Picture picture;
        int size;
        float dx, dy;
        int window, topLevel;
        float tolerance;
    };
    const Case cases[] = {
        {"squares", Squares, 200, 20, 8, 100, 4, 0.5f},
        {"squares back and down", Squares, 200, -25, 14, 100, 4, 0.5f},
        {"squares, a smaller window", Squares, 120, 12, -6, 60, 3, 0.5f},
        {"squares, the default feature", Squares, 60, 9, 9, 30, 2, 0.5f},
        // The image alone reaches this shift; the pyramid would end on a copy.
        {"waves up", Waves, 64, 6.07f, -7.54f, 32, 1, 0.05f},
        // The pyramid reaches this one; the image alone would end on a copy.
        {"waves down", Waves, 64, -6.07f, 7.54f, 32, 2, 0.05f},
    };
    for (const Case& c : cases) {
        const auto a = c.picture(c.size, c.size, 0, 0);
        const auto b = c.picture(c.size, c.size, c.dx, c.dy);
        FlowParameters p;
        p.topLevel = c.topLevel;
        p.windowSize = c.window;
        p.maxIterations = 15;
        p.threshold = 1e-4f;
        const float centre = c.size / 2.0f;
        const FlowResult r = TrackPointPyramidalLK(View(a, c.size, c.size), View(b, c.size, c.size),
                                                   {centre, centre}, {centre, centre}, p);
        ASSERT_TRUE(r.found) << c.what;
        EXPECT_NEAR(r.position.x, centre + c.dx, c.tolerance) << c.what;
        EXPECT_NEAR(r.position.y, centre + c.dy, c.tolerance) << c.what;
    }
}

TEST(VisionFlow, ReadsARegionOfALargerImageThroughItsStride) {
    // The blob sits at (32,32) of a 64 x 64 region that starts at column 10, row 5 of a wider image.
    const int fullWidth = 100, fullHeight = 80;
    const auto a = Blob(fullWidth, fullHeight, 42.0f, 37.0f);
    const auto b = Blob(fullWidth, fullHeight, 44.0f, 38.5f);
    const std::size_t offset = 5 * fullWidth + 10;
    const ImageView prev{a.data() + offset, 64, 64, fullWidth, 1};
    const ImageView next{b.data() + offset, 64, 64, fullWidth, 1};
    FlowParameters p;
    p.topLevel = 2;
    p.windowSize = 16;
    p.maxIterations = 15;
    p.threshold = 1e-4f;
    const FlowResult r = TrackPointPyramidalLK(prev, next, {32, 32}, {32, 32}, p);
    ASSERT_TRUE(r.found);
    EXPECT_NEAR(r.position.x, 34.0f, 0.05f);
    EXPECT_NEAR(r.position.y, 33.5f, 0.05f);
}

TEST(VisionFlow, RefusalsAndLostPointsStayWhereTheyWere) {
    const auto a = Blob(32, 32, 16.0f, 16.0f);
    const auto flat = std::vector<std::uint8_t>(32 * 32, 90);
    FlowParameters ok;
    ok.topLevel = 1;
    ok.windowSize = 9;
    ok.maxIterations = 15;
    ok.threshold = 1e-4f;

    struct Case {
        const char* what;
        ImageView previous, next;
        Point point;
        int windowSize;
    };
    const Case cases[] = {
        // OpenCV asserts on windows of 2 px or less: refused before it is called.
        {"window of 2", View(a, 32, 32), View(a, 32, 32), {16, 16}, 2},
        {"window of 0", View(a, 32, 32), View(a, 32, 32), {16, 16}, 0},
        {"null image", ImageView{}, View(a, 32, 32), {16, 16}, 9},
        {"four-byte pixels", ImageView{a.data(), 8, 32, 32, 4}, ImageView{a.data(), 8, 32, 32, 4}, {4, 4}, 9},
        {"different sizes", View(a, 32, 32), View(a, 16, 16), {8, 8}, 9},
        // Nothing to follow: OpenCV refuses the point (status 0) and may move its estimate.
        {"flat images", View(flat, 32, 32), View(flat, 32, 32), {16, 16}, 9},
        {"point outside", View(a, 32, 32), View(a, 32, 32), {-50, 70}, 9},
    };
    for (const Case& c : cases) {
        FlowParameters p = ok;
        p.windowSize = c.windowSize;
        const FlowResult r =
            TrackPointPyramidalLK(c.previous, c.next, c.point, {c.point.x + 1, c.point.y + 1}, p);
        EXPECT_FALSE(r.found) << c.what;
        EXPECT_EQ(r.position.x, c.point.x) << c.what;
        EXPECT_EQ(r.position.y, c.point.y) << c.what;
    }
}

TEST(VisionMatch, FindsThePatchWhereItWasCut) {
    const int w = 40, h = 30;
    std::vector<std::uint8_t> grey(w * h), colour(w * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            grey[y * w + x] = Texture(x, y);
            for (int c = 0; c < 4; ++c)
                colour[(y * w + x) * 4 + c] = Texture(x + 97 * c, y);
        }
    const int px = 13, py = 7, pw = 8, ph = 6;
    for (int channels : {1, 4}) {
        const auto& pixels = channels == 1 ? grey : colour;
        const ImageView image = View(pixels, w, h, channels);
        const ImageView patch{pixels.data() + (py * w + px) * channels, pw, ph, w * channels, channels};
        for (int m = 0; m <= 5; ++m) {
            const auto method = static_cast<MatchMethod>(m);
            MatchScores s;
            ASSERT_TRUE(MatchTemplate(image, patch, method, s)) << m;
            EXPECT_EQ(s.columns, w - pw + 1);
            EXPECT_EQ(s.rows, h - ph + 1);
            ASSERT_EQ(s.values.size(), static_cast<std::size_t>(s.columns * s.rows));
            EXPECT_EQ(s.At(s.minX, s.minY), s.minValue);
            EXPECT_EQ(s.At(s.maxX, s.maxY), s.maxValue);
            // Plain cross-correlation favours bright areas rather than the patch; the others find it.
            if (method == MatchMethod::CrossCorrelation)
                continue;
            const bool lowestBest = m <= 1;
            EXPECT_EQ(lowestBest ? s.minX : s.maxX, px) << "channels " << channels << " method " << m;
            EXPECT_EQ(lowestBest ? s.minY : s.maxY, py) << "channels " << channels << " method " << m;
        }
    }
}

TEST(VisionMatch, RefusesBadArguments) {
    std::vector<std::uint8_t> pixels(20 * 20 * 4, 7);
    const ImageView image = View(pixels, 10, 10);
    MatchScores s;
    s.columns = 42;
    EXPECT_FALSE(MatchTemplate(image, View(pixels, 11, 4), MatchMethod::SquaredDifference, s));
    EXPECT_FALSE(MatchTemplate(image, View(pixels, 4, 4, 4), MatchMethod::SquaredDifference, s));
    EXPECT_FALSE(MatchTemplate(image, ImageView{}, MatchMethod::SquaredDifference, s));
    EXPECT_FALSE(MatchTemplate(image, View(pixels, 4, 4), static_cast<MatchMethod>(6), s));
    EXPECT_FALSE(
        MatchTemplate(image, ImageView{pixels.data(), 4, 4, 3, 1}, MatchMethod::SquaredDifference, s));
    EXPECT_EQ(s.columns, 42);
}
