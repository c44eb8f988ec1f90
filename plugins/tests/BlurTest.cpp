// Blur: the box row of the recipe and a flat image under the running-mean method through the real
// host, the growth it asks for (message 9), the working sizes it allocates, and the clamp-off fade.

#include "BoxBlur.h"

#include <framework/BoxBlur.h>
#include <plugintest/BoxModel.h>
#include <plugintest/EngineComposition.h>
#include <plugintest/FakeHost.h>
#include <plugintest/RealHost.h>

#include <project/EffectInstance.h>
#include <project/ImageAsset.h>
#include <project/PropertyManager.h>

#include <gtest/gtest.h>

#include <QImage>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

using namespace oxel::plugintest;

namespace {

class BlurThroughTheHost : public ::glaro::testing::GlTest {
protected:
    RealHost host;
    std::shared_ptr<oxel::project::AbstractPlugin2D> blur = host.Effect(L"Blur");
    std::shared_ptr<oxel::project::EffectInstance> instance = host.NewEffectInstance(blur);

    ImageRGBAF Render(const Pixels& input, int radius, int iterations, int dimension) {
        instance->Properties().SetStaticValue("radius", radius);
        instance->Properties().SetStaticValue("iterations", iterations);
        instance->Properties().SetStaticValue("dimension", dimension);
        Texture source{input};
        Target target{input.width, input.height};
        return host.RenderEffect(*blur, instance.get(), source.Record(), target,
                                 {.width = input.width, .height = input.height});
    }
};

TEST_F(BlurThroughTheHost, DirectBoxesSpreadTheRowAndRadiusZeroKeepsIt) {
    ASSERT_TRUE(blur);
    Pixels row(5, 1, {0, 0, 0, 1});
    row.Set(2, 0, {1, 1, 1, 1});
    ImageRGBAF image = Render(row, 1, 1, 1);
    const float expected[5] = {0, 1 / 3.0f, 1 / 3.0f, 1 / 3.0f, 0};
    for (int x = 0; x < 5; ++x)
        EXPECT_PIXEL_NEAR(image, x, 0, {expected[x], expected[x], expected[x], 1}, kHalfFloatTolerance);
    image = Render(row, 0, 2, 0);
    for (int x = 0; x < 5; ++x)
        EXPECT_PIXEL_NEAR(image, x, 0, {x == 2 ? 1.0f : 0.0f, x == 2 ? 1.0f : 0.0f, x == 2 ? 1.0f : 0.0f, 1},
                          kHalfFloatTolerance);
}

TEST_F(BlurThroughTheHost, RunningMeansKeepAFlatImageFlatToItsEdges) {
    ASSERT_TRUE(blur);
    // 32 x 8: T = 5 + 3 + 4 = 12, so radius 20 takes the running-mean tables.
    const ImageRGBAF image = Render(Pixels(32, 8, {0.3f, 0.6f, 0.2f, 1}), 20, 2, 0);
    EXPECT_TRUE(
        ImageNear(image, Filled(32, 8, {0.3f, 0.6f, 0.2f, 1}), kHalfFloatTolerance, "blur-fast-flat"));
}

// Both directions at a whole radius: every box the exact mean of its texels, below and past the
// radius where the running-mean tables would have taken over (T = 5 + 3 + 4 = 12 at 40 x 12).
TEST_F(BlurThroughTheHost, BothDirectionsGiveTheExactBoxAtAnyRadius) {
    ASSERT_TRUE(blur);
    const struct {
        int w, h, radius, iterations;
    } cases[] = {{40, 12, 20, 2}, {40, 12, 3, 2}, {21, 10, 2, 1}};
    for (const auto& c : cases) {
        Pixels pixels(c.w, c.h);
        std::vector<Rgba> image(c.w * c.h);
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x) {
                image[y * c.w + x] = {float((x * 5 + y * 3) % 7) / 6.0f, float(x % 2), float(y) / float(c.h),
                                      1};
                pixels.Set(x, y, image[y * c.w + x]);
            }
        const std::vector<Rgba> model = DirectBoxes(image, c.w, c.h, c.radius, true, c.iterations);
        ImageRGBAF expected(c.w, c.h);
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x)
                SetPixel(expected, x, y, model[y * c.w + x]);
        EXPECT_TRUE(ImageNear(Render(pixels, c.radius, c.iterations, 0), expected, kHalfFloatTolerance,
                              "blur-exact-" + std::to_string(c.radius)))
            << c.w << "x" << c.h << " radius " << c.radius;
    }
}

// Into an 8-bit target every pixel stays within one code value of the exact mean, on a steep ramp
// and on noise: the working textures between the passes may round to 8 bits only where one pass
// leads up to the last (over four passes the ramp would come out more than one code value off).
TEST_F(BlurThroughTheHost, AnEightBitTargetStaysWithinOneCodeValueOfTheExactBox) {
    ASSERT_TRUE(blur);
    constexpr int W = 48, H = 20;
    Pixels pixels(W, H);
    std::vector<Rgba> image(W * H);
    unsigned noise = 12345;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            noise = noise * 1103515245u + 12345u;
            const float n = float((noise >> 16) % 256) / 255.0f;
            image[y * W + x] = {std::round(float(x) / float(W - 1) * 40.0f) / 255.0f, n,
                                std::round(float(x + y) * 3.0f) / 255.0f, 1};
            pixels.Set(x, y, image[y * W + x]);
        }
    // Two passes (two repetitions in each), four passes (a radius below the pairing, a third
    // repetition), one repetition.
    const struct { int radius, iterations; } cases[] = {{3, 2}, {20, 2}, {2, 2}, {5, 3}, {20, 1}};
    for (const auto [radius, iterations] : cases) {
        instance->Properties().SetStaticValue("radius", radius);
        instance->Properties().SetStaticValue("iterations", iterations);
        instance->Properties().SetStaticValue("dimension", 0);
        Texture source{pixels, GL_RGBA8};
        Target target{W, H, GL_RGBA8};
        const ImageRGBAF actual =
            host.RenderEffect(*blur, instance.get(), source.Record(), target, {.width = W, .height = H});
        const std::vector<Rgba> model = DirectBoxes(image, W, H, radius, true, iterations);
        ImageRGBAF expected(W, H);
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                SetPixel(expected, x, y, model[y * W + x]);
        EXPECT_TRUE(ImageNear(actual, expected, 1.01f / 255.0f,
                              "blur-8bit-" + std::to_string(radius) + "-" + std::to_string(iterations)))
            << "radius " << radius << " iterations " << iterations;
    }
}

TEST(BlurGrowth, IterationsTimesTheRadiusUnlessClamped) {
    const struct {
        int radius, iterations;
        bool clamp;
        float aspect;
        int horizontal, vertical;
    } cases[] = {
        {5, 2, false, 1, 10, 10}, {5, 2, false, 2, 4, 10}, {5, 2, true, 1, 0, 0}, {0, 3, false, 1, 0, 0}};
    for (const auto& c : cases) {
        int h = -1, v = -1;
        oxel::modules::box_blur::BlurGrowth(c.radius, c.iterations, c.clamp, c.aspect, h, v);
        EXPECT_EQ(h, c.horizontal);
        EXPECT_EQ(v, c.vertical);
    }
}

class BlurWithTheFakeHost : public ::glaro::testing::GlTest {};

TEST_F(BlurWithTheFakeHost, GrowthMessageWritesAllFourSidesWithoutARenderer) {
    FakeHost host(oxel::modules::box_blur::Definition());
    ASSERT_EQ(host.Load(), 1);
    host.Set("clampToEdge", false);
    tagOxelRenderContext record{};
    record.pixelAspect = 2.0f;
    int left = -1, right = -1, top = -1, bottom = -1;
    record.growLeft = &left;
    record.growRight = &right;
    record.growTop = &top;
    record.growBottom = &bottom;
    EXPECT_EQ(host.Send(9, &record), 1);
    EXPECT_EQ(left, 4);
    EXPECT_EQ(right, 4);
    EXPECT_EQ(top, 10);
    EXPECT_EQ(bottom, 10);
}

TEST_F(BlurWithTheFakeHost, WorkingSizeIsCappedAndNeverLargerThanTheOutput) {
    const struct {
        int outW, outH, inW, inH, workW, workH;
    } cases[] = {
        {1920, 1080, 800, 600, 1024, 576}, {1920, 1080, 1920, 1080, 1920, 1080},
        {600, 1400, 300, 300, 600, 1400},  {1000, 1000, 200, 200, 1000, 1000},
        {100, 2000, 50, 50, 100, 2000},
    };
    for (const auto& c : cases) {
        tagOxelTexture source{}, target{};
        source.width = c.inW;
        source.height = c.inH;
        target.width = c.outW;
        target.height = c.outH;
        tagOxelRenderContext record{};
        record.source = &source;
        record.target = &target;
        int w = 0, h = 0;
        oxel::framework::WorkingSize(record, w, h);
        EXPECT_EQ(w, c.workW) << c.outW << "x" << c.outH;
        EXPECT_EQ(h, c.workH) << c.outW << "x" << c.outH;
    }
}

TEST_F(BlurWithTheFakeHost, ClampOffFadesTheGrownBorderToTransparent) {
    FakeHost host(oxel::modules::box_blur::Definition());
    ASSERT_EQ(host.Load(), 1);
    host.Set("clampToEdge", false);
    host.Set("radius", 2);
    host.Set("iterations", 1);
    host.Set("dimension", 1);
    // A 4-wide opaque row grown by 2 on each side: the host centres it in 8 pixels.
    Texture source(4, 1, Rgba{1, 1, 1, 1});
    Target target(8, 1);
    EffectRecord record(source.Record(), target, 8, 1);
    ASSERT_EQ(host.Render(record.record), 1);
    EXPECT_TRUE(StateContractHolds(target.FrameBuffer(), target.Record()));
    const ImageRGBAF image = target.Read();
    // Box of 5 over [0 0 1 1 1 1 0 0].
    const float expected[8] = {0.2f, 0.4f, 0.6f, 0.8f, 0.8f, 0.6f, 0.4f, 0.2f};
    for (int x = 0; x < 8; ++x)
        EXPECT_NEAR(image.At(x, 0)[3], expected[x], kHalfFloatTolerance) << x;
}

TEST_F(BlurWithTheFakeHost, ClampOffFadesTheGrownBorderOnBothAxes) {
    FakeHost host(oxel::modules::box_blur::Definition());
    ASSERT_EQ(host.Load(), 1);
    host.Set("clampToEdge", false);
    host.Set("radius", 1);
    host.Set("iterations", 2);
    host.Set("dimension", 0);
    // A 4 x 3 opaque block grown by 2 on each side into 8 x 7.
    Texture source(4, 3, Rgba{1, 1, 1, 1});
    Target target(8, 7);
    EffectRecord record(source.Record(), target, 8, 7);
    ASSERT_EQ(host.Render(record.record), 1);
    EXPECT_TRUE(StateContractHolds(target.FrameBuffer(), target.Record()));
    std::vector<Rgba> image(8 * 7, Rgba{0, 0, 0, 0});
    for (int y = 2; y < 5; ++y)
        for (int x = 2; x < 6; ++x)
            image[y * 8 + x] = {1, 1, 1, 1};
    const std::vector<Rgba> model = DirectBoxes(image, 8, 7, 1, false, 2);
    ImageRGBAF expected(8, 7);
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 8; ++x)
            SetPixel(expected, x, y, model[y * 8 + x]);
    EXPECT_TRUE(ImageNear(target.Read(), expected, kHalfFloatTolerance, "blur-open-both"));
}

// A still whose Blur is under way when the viewer asks for a newer one: the host asks between the
// Blur's passes, so the render stops within a pass of the answer (each later stop draws more, none
// draws the whole), reports that it was given up, and leaves nothing behind: the next render of the
// frame is the first picture of the engine, byte for byte.
class BlurInAStill : public ::glaro::testing::GlTest {
protected:
    RealHost host;
};

TEST_F(BlurInAStill, GivenUpBetweenItsPassesItStopsThereAndTheNextRenderIsWhole) {
    constexpr int kWidth = 96, kHeight = 64;
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QImage image(kWidth, kHeight, QImage::Format_RGBA8888);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            image.setPixel(x, y, qRgba((x / 8) % 2 ? 240 : 20, y * 4, 128, 255));
    const QString path = folder.filePath("checks.png");
    ASSERT_TRUE(image.save(path));
    EngineComposition shot(host, kWidth, kHeight, 25);
    const auto layer = shot.AddLayer(oxel::project::ImageAsset::Create(path.toStdWString()));
    const auto blur = shot.AddEffect(*layer, host.Effect(L"Blur"));
    blur->Properties().SetStaticValue("radius", 30);
    blur->Properties().SetStaticValue("iterations", 3);

    GLuint query = 0;
    glGenQueries(1, &query);
    const auto primitives = [&](const std::function<void()>& render) {
        glBeginQuery(GL_PRIMITIVES_GENERATED, query);
        render();
        glEndQuery(GL_PRIMITIVES_GENERATED);
        GLuint count = 0;
        glGetQueryObjectuiv(query, GL_QUERY_RESULT, &count);
        return count;
    };

    std::vector<std::uint8_t> fresh;
    int asks = 0;
    bool ended = false;
    const GLuint whole = primitives([&] {
        ended = shot.RenderStill(
            0, [&] { return ++asks, false; }, fresh);
    });
    ASSERT_TRUE(ended);
    // The engine asks before the layer, before the effect and before the draw into the view; the
    // rest are the Blur's asks between its passes.
    ASSERT_GE(asks, 12) << "the Blur never asked between its passes";

    std::vector<GLuint> drawn;
    for (int point = 1; point <= asks; ++point) {
        SCOPED_TRACE("given up at ask " + std::to_string(point));
        int asked = 0;
        std::vector<std::uint8_t> none;
        drawn.push_back(primitives([&] {
            ended = shot.RenderStill(
                0, [&] { return ++asked >= point; }, none);
        }));
        EXPECT_FALSE(ended);
        EXPECT_EQ(asked, point) << "asked again after it answered that the render is given up";
        std::vector<std::uint8_t> after;
        ASSERT_TRUE(shot.RenderStill(
            0, [] { return false; }, after));
        EXPECT_TRUE(after == fresh) << "the render given up left something behind";
    }
    glDeleteQueries(1, &query);
    EXPECT_TRUE(std::is_sorted(drawn.begin(), drawn.end()));
    EXPECT_LT(drawn.back(), whole);
    // Every ask within the Blur comes before one of its passes: stopped at each, the render draws a
    // different amount.
    EXPECT_GE(std::set<GLuint>(drawn.begin(), drawn.end()).size(), std::size_t(asks - 3))
        << "the Blur went on drawing after the answer";

    // An export is never given up: the Blur runs whole there.
    const ImageRGBAF exported = shot.Render(0);
    shot.RenewEngine();
    EXPECT_TRUE(ImageNear(shot.Render(0), exported, 0.0f, "blur-export-after-given-up-stills"));
}

} // namespace
