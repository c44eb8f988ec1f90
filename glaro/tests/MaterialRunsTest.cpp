// The material runs on llvmpipe: the unlit run of Draw2D, the sample draw (target cleared, run into
// the result canvas, ping-pong left as found, motion blur handed on) and the motion-sample path.

#include "MaterialTestSupport.h"

#include <frame/CompositeRecord.h>
#include <frame/LayerDraws.h>
#include <glaro/GlaroCamera.h>
#include <passes/motionblur/MotionBlurRenderer.h>

#include <optional>

using namespace materialtest;
using namespace glaro::testing;
using kcore::matl::KtPoint3_32f;

namespace {

constexpr int Size = 32;

// A size x size layer list of the material, placed at the origin with the given motion samples.
TriangleListPtr LayerList(const AbstractMaterialPtr& material, std::vector<KtMatrix44_32f> samples,
                          std::int32_t mode = 0) {
    const std::vector<KtPoint3_32f> corners{{0, 0, 0}, {Size, 0, 0}, {0, Size, 0}, {Size, Size, 0}};
    LayerGeometry geometry = BuildLayerGeometry(0, corners, KtMatrix44_32f(), {KtMatrix44_32f()}, 0);
    geometry.modelMatrices = std::move(samples);
    // Mode 0 with a white tint: the picture as it is.
    const auto white = std::make_shared<TextureEnvMode>(0, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f);
    return std::make_shared<TriangleList>(0, geometry, mode, white, material, kcore::KtID(),
                                          std::make_shared<MaterialProperties>(), false, true, false, 0, 0,
                                          false, nullptr, std::vector<ClipPlanePtr>{});
}

CanvasPtr Cleared(int size) {
    const CanvasPtr canvas = Canvas::Create(size, size, 1000);
    canvas->SetDimensions(size, size, 3);
    FillCanvas(*canvas, {0, 0, 0, 0});
    return canvas;
}

class MaterialRuns : public RendererTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        MakeRenderer(64, 64);
        material = std::make_shared<TestMaterial>(0, Size, Size);
    }
    // The material's picture: opaque green in the ping-pong source.
    void GreenSource() {
        PingPong& pp = *renderer->pingPong;
        pp.Target()->SetDimensions(Size, Size, 3);
        FillRectangle(Size, Size, *renderer->shaderManager, 0, 0, 0, 1, 0, 1);
        pp.Swap();
    }
    // Making a texture unbinds unit 0: the picture goes back on it, as during a render.
    void BindSource() {
        glActiveTexture(GL_TEXTURE0);
        renderer->pingPong->Source()->BindTexture();
    }
    static std::array<int, 4> Pixel(const Canvas& canvas, int x, int y) {
        const ImageRGBA8 image = ReadTexture(*canvas.Texture());
        const auto* p = image.At(x, y);
        return {p[0], p[1], p[2], p[3]};
    }
    std::shared_ptr<TestMaterial> material;
};

} // namespace

TEST_F(MaterialRuns, Draw2DCompositesTheListIntoThePicture) {
    GreenSource();
    const CanvasPtr picture = Cleared(Size);
    const TriangleListVector lists{LayerList(material, {KtMatrix44_32f()})};
    BindSource();
    DrawsFor(*material)->Draw2D(picture, lists, 0, 0, *renderer, 3, 1.0f, nullptr);
    ExpectPassEndState(GlStateSnapshot::Capture());
    EXPECT_EQ(Pixel(*renderer->pingPong->Target(), Size / 2, Size / 2), (std::array<int, 4>{0, 255, 0, 255}));
    EXPECT_THROW(DrawsFor(*material)->Draw2D(picture, lists, 1, 0, *renderer, 3, 1.0f, nullptr),
                 std::out_of_range);
}

TEST_F(MaterialRuns, DrawSampleRunsIntoTheResultAndLeavesThePingPong) {
    struct Case {
        const char* name;
        std::int32_t mode; // mode 1 without a camera still takes the unlit run
    } cases[] = {{"flat", 0}, {"3D plane without camera", 1}};
    for (const Case& c : cases) {
        GreenSource();
        const GLuint source = renderer->pingPong->Source()->Texture()->Id();
        const GLuint target = renderer->pingPong->Target()->Texture()->Id();
        const CanvasPtr result = Cleared(Size);
        const CanvasPtr base = Cleared(Size);
        FillCanvas(*base, {255, 0, 0, 255}); // cleared by the sample draw
        const TriangleListVector lists{LayerList(material, {KtMatrix44_32f()}, c.mode)};
        CompositeRecord record;
        record.lists = &lists;
        record.context = &renderer->context;
        record.target = result;
        record.base = base;
        BindSource();
        record.width = Size;
        record.height = Size;
        DrawsFor(*material)->DrawSample(record);
        EXPECT_EQ(renderer->pingPong->Source()->Texture()->Id(), source) << c.name;
        EXPECT_EQ(renderer->pingPong->Target()->Texture()->Id(), target) << c.name;
        EXPECT_EQ(Pixel(*result, Size / 2, Size / 2), (std::array<int, 4>{0, 255, 0, 255})) << c.name;
        ExpectPassEndState(GlStateSnapshot::Capture());
    }
}

TEST_F(MaterialRuns, DrawSampleHandsMotionBlurredListsToTheBlur) {
    GreenSource();
    const CanvasPtr result = Cleared(Size);
    TriangleListPtr list = LayerList(material, {KtMatrix44_32f(), KtMatrix44_32f::Translation(150, 0, 0)});
    list->perInstance = true;
    const TriangleListVector lists{list};
    CompositeRecord record;
    record.lists = &lists;
    record.context = &renderer->context;
    record.target = result;
    record.base = Cleared(Size);

    renderer->motionBlurRenderer->active = false;
    renderer->motionBlurRenderer->largestVelocity = -1.0f;
    DrawsFor(*material)->DrawSample(record);
    EXPECT_EQ(renderer->motionBlurRenderer->largestVelocity, -1.0f) << "blur off: not run";

    renderer->motionBlurRenderer->active = true;
    DrawsFor(*material)->DrawSample(record);
    EXPECT_NEAR(renderer->motionBlurRenderer->largestVelocity, 150.0f, 0.5f);
    ExpectPassEndState(GlStateSnapshot::Capture());
}

TEST_F(MaterialRuns, Composite3DDrawsEachSampledItemIntoThePicture) {
    renderer->canvasCache->working = {Canvas::Create(Size, Size, 1000), Canvas::Create(Size, Size, 1000)};
    GreenSource();
    CanvasPtr picture = Cleared(Size);
    TriangleListPtr still = LayerList(material, {KtMatrix44_32f()});
    TriangleListPtr empty = LayerList(material, {});
    const TriangleListVector lists{empty, still};
    const LightList lights;
    BindSource();
    // The item without samples is skipped; the other ends up in the picture.
    DrawsFor(*material)->Composite3D(picture, lists, {0, 1}, nullptr, *renderer, 3, 1.0f, lights, nullptr,
                                     nullptr, 0, Size, Size, 0);
    EXPECT_EQ(Pixel(*renderer->pingPong->Target(), Size / 2, Size / 2), (std::array<int, 4>{0, 255, 0, 255}));
    ExpectPassEndState(GlStateSnapshot::Capture());
}

// With or without bounds, the buffer's fill and the draw into it are one stretch of work into the
// multisample buffer: the canvases' clears come before it, not between.
TEST_F(MaterialRuns, MultisampledSampleIsResolvedIntoTheResult) {
    const kcore::gl::KtRenderBufferPtr buffer =
        renderer->MultisampleRenderBuffer(renderer->renderSettings->SampleCount(), GL_RGBA, Size, Size);
    ASSERT_TRUE(buffer);
    struct Case {
        const char* name;
        std::optional<PixelRect> bounds;
        bool readInsideBounds;
    };
    const Case cases[] = {{"whole", std::nullopt, false},
                          {"bounded", PixelRect{0, 0, Size, Size}, false},
                          {"read inside the bounds", PixelRect{0, 0, Size, Size}, true}};
    // The first draw builds the programs, which flushes the work: the logged draws come after it.
    for (const bool warmUp : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            GreenSource();
            const CanvasPtr result = Cleared(Size);
            const TriangleListVector lists{LayerList(material, {KtMatrix44_32f()})};
            CompositeRecord record;
            record.lists = &lists;
            record.context = &renderer->context;
            record.target = result;
            record.base = Cleared(Size);
            record.multisample = buffer;
            record.bounds = c.bounds;
            record.readInsideBounds = c.readInsideBounds;
            BindSource();
            const DrawTargetLog log;
            DrawsFor(*material)->DrawSample(record);
            if (!warmUp) {
                EXPECT_EQ(log.StretchesInto(renderer->pingPong->MultisampleFrameBuffer()->Id()), 1);
            }
            EXPECT_EQ(Pixel(*result, Size / 2, Size / 2), (std::array<int, 4>{0, 255, 0, 255}));
            GLint frameBuffer = 0;
            glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &frameBuffer);
            EXPECT_EQ(GLuint(frameBuffer), renderer->pingPong->FrameBuffer()->Id());
            EXPECT_EQ(renderer->pingPong->MultisampleFrameBuffer()->RenderBufferAt(GL_COLOR_ATTACHMENT0_EXT),
                      nullptr)
                << "detached, so the render-buffer cache can hand it out again";
            ExpectPassEndState(GlStateSnapshot::Capture());
        }
    }
}

TEST_F(MaterialRuns, Composite3DDrawsPlanesThroughTheLitRunAndTheCutOut) {
    renderer->canvasCache->working = {Canvas::Create(Size, Size, 1000), Canvas::Create(Size, Size, 1000)};
    const auto camera =
        oxel::glaro::GlaroCamera::Create({Size / 2.0f, Size / 2.0f, 100}, {0, 0, 0}, {0, 0, 0}, -Size / 2.0f,
                                         Size / 2.0f, -Size / 2.0f, Size / 2.0f, 1, 1000, Size, Size, 1.0f);
    const LightList lights;

    // A range that ends before it starts draws nothing, but the working canvases take the size.
    CanvasPtr picture = Cleared(Size);
    picture->SetDimensions(20, 24, 3);
    DrawsFor(*material)->Composite3D(picture, {LayerList(material, {KtMatrix44_32f()}, 1)}, {0, -1}, camera,
                                     *renderer, 3, 1.0f, lights, nullptr, nullptr, 0, Size, Size, 0);
    EXPECT_EQ(renderer->canvasCache->working[0]->RequestedWidth(), 20);
    EXPECT_EQ(renderer->canvasCache->working[1]->RequestedHeight(), 24);

    // A plane (mode 1) with no clip planes: the erasing cut-out discards everything, so the plane
    // arrives whole. Its own environment halves it in the sample; a text material composites with
    // that environment once more, any other kind with white.
    struct Case {
        std::int32_t kind;
        int alpha;
    } cases[] = {{0, 128}, {TextMaterialKind, 64}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        const auto drawn = std::make_shared<TestMaterial>(c.kind, Size, Size);
        const TriangleListPtr plane = LayerList(drawn, {KtMatrix44_32f()}, 1);
        plane->textureEnv = std::make_shared<TextureEnvMode>(3, 1.0f, 1.0f, 1.0f, 0.5f, 0.0f);
        picture = Cleared(Size);
        GreenSource();
        BindSource();
        DrawsFor(*drawn)->Composite3D(picture, {plane}, {0, 0}, camera, *renderer, 3, 1.0f, lights, nullptr,
                                      nullptr, 0, Size, Size, 0);
        const std::array<int, 4> centre = Pixel(*renderer->pingPong->Target(), Size / 2, Size / 2);
        EXPECT_NEAR(centre[3], c.alpha, 2);
        EXPECT_NEAR(centre[1], c.alpha, 2);
        ExpectPassEndState(GlStateSnapshot::Capture());
    }
}
