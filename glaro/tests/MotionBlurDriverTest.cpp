// The motion-blur driver: velocity colours, the target growth rule, and on llvmpipe the sample
// draws, flushes, uniforms, read-backs and the state the blur leaves.

#include "MaterialTestSupport.h"

#include <caches/ResourceCacheManager.h>
#include <core/RenderSettings.h>
#include <glaro/GlaroCamera.h>
#include <passes/motionblur/MotionBlurRenderer.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

using namespace materialtest;
using namespace glaro::testing;
using kcore::matl::KtVector3_32f;

namespace {

struct BlurLog {
    GLuint program = 0;
    int draws = 0;
    int flushes = 0; // between the first and the last draw of the program
    std::vector<float> floats;
};
BlurLog& Log() {
    static BlurLog log;
    return log;
}
GLuint CurrentProgram() {
    GLint current = 0;
    RealGl().GetIntegerv(GL_CURRENT_PROGRAM, &current);
    return GLuint(current);
}
void GLAPIENTRY LogDraw(GLenum mode, GLint first, GLsizei count) {
    if (CurrentProgram() == Log().program)
        ++Log().draws;
    RealGl().DrawArrays(mode, first, count);
}
void GLAPIENTRY LogFlush() {
    if (CurrentProgram() == Log().program && Log().draws > 0)
        ++Log().flushes;
    RealGl().Flush();
}
void GLAPIENTRY LogFloat(GLint location, GLfloat value) {
    if (CurrentProgram() == Log().program)
        Log().floats.push_back(value);
    RealGl().Uniform1f(location, value);
}

KtMatrix44_32f Shift(float x) {
    KtMatrix44_32f m;
    m(0, 3) = x;
    return m;
}

CanvasPtr Picture(int size, std::array<std::uint8_t, 4> colour) {
    const auto texture = std::make_shared<kcore::gl::KtTexture>(GL_TEXTURE_2D, GL_RGBA, size, size, GL_RGBA,
                                                                GL_UNSIGNED_BYTE, GL_LINEAR, nullptr);
    const CanvasPtr canvas = std::make_shared<Canvas>(texture);
    canvas->SetDimensions(size, size, 3);
    FillCanvas(*canvas, colour);
    return canvas;
}

class MotionBlurDriver : public RendererTest {
protected:
    // The blurred picture lands in the ping-pong target's texture: big enough for every picture here.
    void SetUp() override {
        GlTest::SetUp();
        MakeRenderer(128, 128);
    }
    // A layer list of a size x size material whose motion samples are the matrices.
    TriangleListPtr MovingList(int size, std::vector<KtMatrix44_32f> samples) {
        material = std::make_shared<TestMaterial>(0, size, size);
        TriangleListPtr list = ListOf(material);
        list->geometry.modelMatrices = std::move(samples);
        list->perInstance = true;
        return list;
    }
    void Blur(const TriangleListVector& lists, const CanvasPtr& result) {
        GlApiPatch patch;
        patch.Table().DrawArrays = LogDraw;
        patch.Table().Flush = LogFlush;
        patch.Table().Uniform1f = LogFloat;
        Log() = {};
        Log().program = renderer->motionBlurRenderer->BlurProgram()->Id();
        renderer->motionBlurRenderer->AccumulateSample(*renderer, *renderer->pingPong, 3, 1.0f,
                                                       *renderer->resourceCaches, lists, ListRange{0, 0},
                                                       result);
    }
    std::shared_ptr<TestMaterial> material;
};

} // namespace

TEST(MotionBlurRules, VelocityColourAndTargetGrowth) {
    const auto moving = MotionBlurRenderer::VelocityColour(KtVector3_32f(600, 0, 0), 300);
    const std::array<float, 4> movingExpected{1.0f, 0.5f, 0.5f, 1.0f};
    const auto still = MotionBlurRenderer::VelocityColour(KtVector3_32f(0, 0, 0), 300);
    const std::array<float, 4> stillExpected{0.5f, 0.5f, 0.5f, 0.0f};
    const auto slow = MotionBlurRenderer::VelocityColour(KtVector3_32f(0, -150, 0), 300);
    const std::array<float, 4> slowExpected{0.5f, 0.0f, 0.5f, 0.5f};
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(moving[std::size_t(i)], movingExpected[std::size_t(i)]);
        EXPECT_FLOAT_EQ(still[std::size_t(i)], stillExpected[std::size_t(i)]);
        EXPECT_FLOAT_EQ(slow[std::size_t(i)], slowExpected[std::size_t(i)]);
    }

    struct Case {
        int exportFlag;
        float w, h, neededW, neededH;
    } cases[] = {{0, 3840, 2160, 1920, 1088},
                 {1, 3840, 2160, 3840, 2160},
                 {1, 4500, 3500, 4096, 3112},
                 {0, 1000, 2000, 1000, 1088}};
    for (const Case& c : cases) {
        RenderSettings settings;
        settings.exportFlag = c.exportFlag;
        const auto needed = MotionBlurRenderer::NeededTargetSize(c.w, c.h, settings);
        EXPECT_EQ(needed[0], c.neededW) << c.w;
        EXPECT_EQ(needed[1], c.neededH) << c.w;
    }
}

TEST_F(MotionBlurDriver, StillLayerKeepsItsPictureInOneSample) {
    const CanvasPtr result = Picture(32, {0, 255, 0, 255});
    const GLuint source = renderer->pingPong->Source()->Texture()->Id();
    Blur({MovingList(32, {KtMatrix44_32f(), KtMatrix44_32f()})}, result);

    EXPECT_EQ(renderer->motionBlurRenderer->largestVelocity, 0.0f);
    EXPECT_EQ(Log().draws, 1);
    EXPECT_EQ(Log().flushes, 0);
    EXPECT_NE(std::find(Log().floats.begin(), Log().floats.end(), 300.0f), Log().floats.end());
    EXPECT_NE(std::find(Log().floats.begin(), Log().floats.end(), 100.0f), Log().floats.end());

    const GlStateSnapshot state = GlStateSnapshot::Capture();
    ExpectPassEndState(state);
    EXPECT_EQ(state.texture2DUnit1, 0);
    EXPECT_EQ(state.currentProgram, 0);
    EXPECT_EQ(renderer->pingPong->Source()->Texture()->Id(), source) << "the ping-pong source is back";
    const ImageRGBA8 blurred = ReadTexture(*result->Texture());
    for (int y = 0; y < 32; y += 3)
        for (int x = 0; x < 32; x += 3)
            ASSERT_EQ(
                (Rgba8{blurred.At(x, y)[0], blurred.At(x, y)[1], blurred.At(x, y)[2], blurred.At(x, y)[3]}),
                (Rgba8{0, 255, 0, 255}))
                << x << "," << y;
}

TEST_F(MotionBlurDriver, MotionSetsTheSampleCountAndSpreadsThePicture) {
    // A 16 px green square in the middle of a 64 px transparent picture, moving 150 px along x
    // within the frame: two samples with one flush between them.
    glaro::testing::ImageRGBA8 image(64, 64);
    for (int y = 24; y < 40; ++y)
        for (int x = 24; x < 40; ++x) {
            image.At(x, y)[1] = 255;
            image.At(x, y)[3] = 255;
        }
    const CanvasPtr result = Picture(64, {0, 0, 0, 0});
    WriteTexture(*result->Texture(), image);
    Blur({MovingList(64, {KtMatrix44_32f(), Shift(150)})}, result);

    EXPECT_NEAR(renderer->motionBlurRenderer->largestVelocity, 150.0f, 0.5f);
    EXPECT_EQ(Log().draws, 2);
    EXPECT_EQ(Log().flushes, 1);
    ExpectPassEndState(GlStateSnapshot::Capture());

    const ImageRGBA8 blurred = ReadTexture(*result->Texture());
    // The square's coverage is smeared along x: less opaque in its middle, present beside it, and
    // nothing above or below it.
    EXPECT_LT(blurred.At(32, 32)[3], 200);
    EXPECT_GT(blurred.At(32, 32)[3], 0);
    EXPECT_GT(blurred.At(46, 32)[3], 0);
    EXPECT_EQ(blurred.At(32, 50)[3], 0);
    EXPECT_EQ(blurred.At(32, 10)[3], 0);
}

TEST_F(MotionBlurDriver, TheBlurDrawsThePictureItIsGivenWhateverTheSourceHeldBefore) {
    // A 64 px picture of four coloured quarters, of a layer that stays or moves 150 px.
    glaro::testing::ImageRGBA8 quarters(64, 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            quarters.At(x, y)[0] = x < 32 ? 255 : 0;
            quarters.At(x, y)[1] = y < 32 ? 255 : 0;
            quarters.At(x, y)[2] = 128;
            quarters.At(x, y)[3] = 255;
        }
    const auto blur = [&](float distance) {
        const CanvasPtr result = Picture(64, {0, 0, 0, 0});
        WriteTexture(*result->Texture(), quarters);
        Blur({MovingList(64, {KtMatrix44_32f(), Shift(distance)})}, result);
        // The result ends on the ping-pong target's texture, whichever size that is.
        const ImageRGBA8 texture = ReadTexture(*result->Texture());
        ImageRGBA8 used(int(result->RenderedWidth()), int(result->RenderedHeight()));
        for (int y = 0; y < used.height; ++y)
            for (int x = 0; x < used.width; ++x)
                std::copy_n(texture.At(x, y), 4, used.At(x, y));
        return used;
    };
    const ImageRGBA8 moved = blur(150.0f);
    // What the source held before: the blur exchanges the picture in as the source, and the canvas
    // of the picture then holds that former source.
    const struct {
        const char* name;
        std::function<void()> hold;
    } sources[] = {
        {"the ping-pong's own picture of a smaller layer",
         [&] { renderer->pingPong->CanvasA()->SetDimensions(24, 10, 3); }},
        {"a picture of its own texture bound as the source",
         [&] {
             renderer->pingPong->BindTexture(Picture(24, {255, 0, 255, 255}));
         }},
    };
    for (const auto& source : sources) {
        SCOPED_TRACE(source.name);
        source.hold();
        EXPECT_TRUE(ImageNear(blur(0.0f), quarters, 0, 0, "still-from-another-source"))
            << "a layer that stays keeps its picture";
        source.hold();
        EXPECT_TRUE(ImageNear(blur(150.0f), moved, 0, 0, "moving-from-another-source"))
            << "a moving one is blurred as from any other source";
        renderer->pingPong->ReleaseBoundSource();
        renderer->pingPong->CanvasA()->SetDimensions(128, 128, 3);
    }
}

TEST_F(MotionBlurDriver, TargetGrowsOnlyWhenTheResultNeedsMore) {
    MakeRenderer(64, 32);
    const kcore::gl::KtTexturePtr before = renderer->pingPong->Target()->Texture();
    ASSERT_LT(before->Height(), 96u);
    Blur({MovingList(96, {KtMatrix44_32f(), KtMatrix44_32f()})}, Picture(96, {0, 0, 255, 255}));
    const kcore::gl::KtTexturePtr grown = renderer->pingPong->Target()->Texture();
    EXPECT_GE(grown->Width(), 96u);
    EXPECT_GE(grown->Height(), 96u);
    EXPECT_EQ(renderer->pingPong->Target()->RequestedWidth(), 96);

    // The result's own texture ends in the target (the blur exchanges them); large enough, it stays.
    const CanvasPtr small = Picture(16, {0, 0, 255, 255});
    const GLuint smallTexture = small->Texture()->Id();
    Blur({MovingList(16, {KtMatrix44_32f(), KtMatrix44_32f()})}, small);
    EXPECT_EQ(renderer->pingPong->Target()->Texture()->Id(), smallTexture) << "big enough: kept";
    EXPECT_EQ(renderer->pingPong->Target()->RequestedWidth(), 16);
}

TEST_F(MotionBlurDriver, PlanesFacingTheCameraMoveWithTheSampleCameras) {
    // The plane stands still, but turns to face the camera; between the two samples the camera
    // swings a quarter turn about y, so the turned plane's corners move on screen.
    using oxel::glaro::GlaroCamera;
    const auto front =
        GlaroCamera::Create({32, 32, 200}, {0, 0, 0}, {0, 0, 0}, -32, 32, -32, 32, 1, 1000, 64, 64, 1.0f);
    const auto side = GlaroCamera::Create({232, 32, 0}, {0, 0, 0}, {0, 1.5707964f, 0}, -32, 32, -32, 32, 1,
                                          1000, 64, 64, 1.0f);
    renderer->motionBlurRenderer->SetCameras({front, side, front});
    struct Case {
        const char* name;
        std::int32_t mode, orientMode;
        bool moves;
    } cases[] = {{"facing plane", 1, 1, true}, {"fixed plane", 1, 0, false}, {"flat layer", 0, 1, false}};
    for (const Case& c : cases) {
        const TriangleListPtr list = MovingList(64, {KtMatrix44_32f(), KtMatrix44_32f()});
        list->mode = c.mode;
        list->orientMode = c.orientMode;
        Blur({list}, Picture(64, {0, 255, 0, 255}));
        if (c.moves)
            EXPECT_GT(renderer->motionBlurRenderer->largestVelocity, 5.0f) << c.name;
        else
            EXPECT_EQ(renderer->motionBlurRenderer->largestVelocity, 0.0f) << c.name;
        ExpectPassEndState(GlStateSnapshot::Capture());
    }
}

namespace {

std::vector<std::array<GLint, 4>>& ScissorBoxes() {
    static std::vector<std::array<GLint, 4>> boxes;
    return boxes;
}
void GLAPIENTRY LogScissor(GLint x, GLint y, GLsizei width, GLsizei height) {
    ScissorBoxes().push_back({x, y, GLint(width), GLint(height)});
    RealGl().Scissor(x, y, width, height);
}
void GLAPIENTRY EnableAllButScissor(GLenum capability) {
    if (capability != GL_SCISSOR_TEST)
        RealGl().Enable(capability);
}

} // namespace

TEST_F(MotionBlurDriver, LaterSamplesKeepToTheMovingBoxAndGiveTheWholeQuadsPicture) {
    // A 16 px layer at the corner of a 128 px striped picture, moving 150 px: two samples, the
    // second kept to the enlarged quad's box (-12 .. 28 px) and a texel and a pixel around it.
    glaro::testing::ImageRGBA8 stripes(128, 128);
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x) {
            stripes.At(x, y)[0] = (x / 4) % 2 ? 255 : 0;
            stripes.At(x, y)[1] = std::uint8_t(2 * y);
            stripes.At(x, y)[3] = 255;
        }
    const auto blur = [&](bool scissored) {
        const CanvasPtr result = Picture(128, {0, 0, 0, 0});
        WriteTexture(*result->Texture(), stripes);
        GlApiPatch patch;
        if (scissored)
            patch.Table().Scissor = LogScissor;
        else
            patch.Table().Enable = EnableAllButScissor;
        ScissorBoxes().clear();
        renderer->motionBlurRenderer->AccumulateSample(
            *renderer, *renderer->pingPong, 3, 1.0f, *renderer->resourceCaches,
            {MovingList(16, {KtMatrix44_32f(), Shift(150)})}, ListRange{0, 0}, result);
        return ReadTexture(*result->Texture());
    };
    // Restored scopes put back the box that was current before them; one left by an earlier user
    // of this context could be smaller than the sample's, so start from the whole picture's.
    glScissor(0, 0, 128, 128);
    const ImageRGBA8 whole = blur(false);
    const ImageRGBA8 kept = blur(true);
    ASSERT_EQ(MotionBlurRenderer::PassCount(renderer->motionBlurRenderer->largestVelocity), 2);
    // Clears and restored scopes scissor larger boxes; the second sample's is the smallest.
    ASSERT_FALSE(ScissorBoxes().empty());
    const std::array<GLint, 4> box =
        *std::min_element(ScissorBoxes().begin(), ScissorBoxes().end(),
                          [](const auto& a, const auto& b) { return a[2] * a[3] < b[2] * b[3]; });
    EXPECT_EQ(box[0], 0);
    EXPECT_EQ(box[1], 0);
    EXPECT_GE(box[2], 28);
    EXPECT_LE(box[2], 32);
    EXPECT_GE(box[3], 28);
    EXPECT_LE(box[3], 32);
    EXPECT_EQ(kept.data, whole.data);
    EXPECT_NE(kept.At(10, 10)[0], stripes.At(10, 10)[0]) << "blurred inside the box";
    EXPECT_EQ(kept.At(100, 100)[0], stripes.At(100, 100)[0]) << "unchanged outside it";
    ExpectPassEndState(GlStateSnapshot::Capture());
}
