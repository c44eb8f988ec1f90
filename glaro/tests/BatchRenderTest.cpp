// The batch paths around a material's Composite: the work canvases and multisample buffer a batch
// gets, what the material sees while it composites, the resolve after particle batches, and the
// depth-of-field path with a stand-in for the depth-of-field pass.

#include "MaterialTestSupport.h"
#include "PassBench.h"

#include <core/Renderer.h>
#include <frame/BatchRender.h>
#include <glaro/GlaroCamera.h>

#include <gtest/gtest.h>

using namespace oxel::glaro::lib;
using namespace glaro::testing;
using kcore::matl::KtMatrix44_32f;

namespace {

// The target, the ping-pong canvases and, by default, the batch all use this size, so a work
// canvas of any other size shows up in the size checks.
constexpr int Size = 16;

// What Composite saw, and an optional fill of the picture canvas it is given.
struct CompositeCall {
    CanvasPtr picture;
    // The address of the caller's pointer, not the map it holds. The fixture's depth map is empty,
    // so comparing the maps would only compare null with null, while the address proves that the
    // same variable was passed through.
    const std::shared_ptr<DepthMap>* depthMap = nullptr;
    ListRange range;
    // Kept in the record so that sample count and format can still be checked after the batch has
    // returned and emptied the renderer's list of render buffers.
    kcore::gl::KtRenderBufferPtr multisample;
    // The batch paths are expected to pass 0 or 1, so a value of 9 means the field was never
    // written.
    std::uint8_t lookAhead = 9;
    float scale = 0;
    GLuint unit0 = 0;
    // Sizes noted during the call, because the renderer's list of work canvases is expected to be
    // empty again once the batch returns.
    std::vector<std::pair<int, int>> workCanvases;
    std::size_t workBuffers = 0;
};

class RecordingMaterial : public materialtest::TestMaterial {
public:
    using TestMaterial::TestMaterial;
    std::vector<CompositeCall> calls;
    bool fill = false;
};

// The draw dispatch the batch paths are handed here: it records what the recording material's
// batch saw, and fills the picture canvas when asked.
std::int32_t RecordComposite(AbstractMaterial& drawn, const CanvasPtr& picture,
                             std::shared_ptr<DepthMap>& result, const TriangleListVector&,
                             const ListRange& range, const GlaroCameraPtr&, RenderContext& renderer, int,
                             float scale, const LightList&, AlphaShadowMapCache*,
                             const kcore::gl::KtRenderBufferPtr& multisample, std::uint8_t lookAhead) {
    // A reference cast throws std::bad_cast if the batch draws with another material, for example
    // the fixture's plain composition.
    RecordingMaterial& material = dynamic_cast<RecordingMaterial&>(drawn);
    CompositeCall call;
    call.picture = picture;
    call.depthMap = &result;
    call.range = range;
    call.multisample = multisample;
    call.lookAhead = lookAhead;
    call.scale = scale;
    GLint bound = 0;
    // The 2D texture binding belongs to the active unit, so unit 0 is selected before the query.
    // It stays selected afterwards.
    glActiveTexture(GL_TEXTURE0);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    call.unit0 = GLuint(bound);
    for (const CanvasPtr& canvas : renderer.workResources.canvases)
        call.workCanvases.emplace_back(canvas->Texture()->Width(), canvas->Texture()->Height());
    call.workBuffers = renderer.workResources.renderBuffers.size();
    material.calls.push_back(call);
    if (material.fill) {
        PingPong& pingPong = *renderer.pingPong;
        // AttachTarget is called on both sides of the draw: the first call makes the picture the
        // draw target, the second gives its canvas the filled texture back.
        pingPong.AttachTarget(picture);
        FillRectangle(Size, Size, *renderer.shaderManager, 0, 0, 0, 0, 1, 1);
        pingPong.AttachTarget(picture);
    }
    return 0;
}

// The renderer is shared by the whole suite, while target, materials and depth map are new for
// each test. SetUp therefore has to put back every piece of renderer state that the tests rely on.
class BatchPaths : public GlTest {
protected:
    // The fixture takes ownership of the raw pointer here, and TearDownTestSuite deletes it.
    static void SetUpTestSuite() { renderer = materialtest::NewRenderer(Size, Size).release(); }
    static void TearDownTestSuite() {
        delete renderer;
        renderer = nullptr;
    }
    void SetUp() override {
        GlTest::SetUp();
        *renderer->renderSettings = RenderSettings();
        renderer->renderSettings->maxSamples = 4;
        target = Canvas::Create(Size, Size, 1000);
        target->SetDimensions(Size, Size, 3);
        // Opaque red in the target against transparent black in the ping-pong target lets a test
        // tell from the pixels whether the target's picture was copied across.
        materialtest::FillCanvas(*target, {255, 0, 0, 255});
        PingPong& pingPong = *renderer->pingPong;
        pingPong.Bind();
        for (const CanvasPtr& canvas : {pingPong.CanvasA(), pingPong.Target()})
            canvas->SetDimensions(Size, Size, 3);
        materialtest::FillCanvas(*pingPong.Target(), {0, 0, 0, 0});
        glActiveTexture(GL_TEXTURE0);
        // Leaves the source's texture on unit 0, the binding that RecordComposite reads back.
        pingPong.Source()->BindTexture();
    }
    void TearDown() override {
        // The program and the ping-pong are let go before the base class tears down.
        renderer->shaderManager->ReleaseProgram();
        renderer->pingPong->Unbind();
        GlTest::TearDown();
    }
    // Both lists share the recording material, but only the first gets the kind. The tests use
    // kind 1 for a particle batch and 0 for a layer batch.
    TriangleListVector Group(int kind) {
        auto list = materialtest::ListOf(material);
        list->kind = kind;
        return {list, materialtest::ListOf(material)};
    }
    // The camera is null and the light list empty, which RecordComposite tolerates because it
    // reads neither.
    void Render(int kind, bool motionBlur, bool depthOfField, bool multisample, int width = Size,
                int height = Size) {
        RenderBatch(*composition, target, Group(kind), {0, 1}, nullptr, {}, motionBlur, depthOfField,
                    multisample, width, height, nullptr, depthMap, *renderer, 3, 1, nullptr, RecordComposite);
    }

    static Renderer* renderer;
    std::shared_ptr<RecordingMaterial> material = std::make_shared<RecordingMaterial>(5, Size, Size);
    std::shared_ptr<materialtest::TestMaterial> composition =
        std::make_shared<materialtest::TestMaterial>(0, Size, Size);
    CanvasPtr target;
    std::shared_ptr<DepthMap> depthMap;
};

Renderer* BatchPaths::renderer = nullptr;

TEST_F(BatchPaths, ThePlainPathGivesTheBatchWhatItNeeds) {
    // The batch's scale is expected to come from the composition's pixel aspect. 1.5 is exact in a
    // float, so it can be compared for equality.
    composition->pixelAspect = 1.5;
    const GLuint source = renderer->pingPong->Source()->Texture()->Id();
    struct Row {
        const char* what;
        int kind;
        bool motionBlur, depthOfField;
        std::size_t canvases;
    };
    // Motion blur alone gives a layer batch two work canvases and a particle batch none, whereas
    // depth of field gives two even to a particle batch.
    const Row rows[] = {
        {"a particle batch", 1, false, false, 0},
        {"a particle batch with motion blur", 1, true, false, 0},
        {"a layer batch with motion blur", 0, true, false, 2},
        {"depth of field", 1, false, true, 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        material->calls.clear();
        Render(row.kind, row.motionBlur, row.depthOfField, false);
        ASSERT_EQ(material->calls.size(), 1u);
        const CompositeCall& call = material->calls[0];
        EXPECT_EQ(call.picture, target);
        EXPECT_EQ(call.depthMap, &depthMap);
        EXPECT_EQ(call.range.last, 1);
        EXPECT_EQ(call.multisample, nullptr);
        EXPECT_EQ(call.lookAhead, 1);
        EXPECT_EQ(call.scale, 1.5f);
        EXPECT_EQ(call.unit0, source) << "the source is bound while the material composites";
        EXPECT_EQ(call.workCanvases.size(), row.canvases);
        for (const auto& size : call.workCanvases)
            EXPECT_EQ(size, (std::pair<int, int>{Size, Size}));
        // Checked after every row, so canvases left over from one batch can't be counted in the
        // next.
        EXPECT_TRUE(renderer->workResources.canvases.empty());
        EXPECT_TRUE(renderer->workResources.renderBuffers.empty());
    }
}

TEST_F(BatchPaths, WorkCanvasesAreCappedAtTheLargestTarget) {
    for (int exportFlag : {0, 1}) {
        renderer->renderSettings->exportFlag = exportFlag;
        material->calls.clear();
        Render(0, true, false, false, 5000, 4000);
        ASSERT_EQ(material->calls.at(0).workCanvases.size(), 2u);
        // Width and height are clamped separately, without keeping the 5000 by 4000 proportions:
        // 1920 by 1088 normally, 4096 by 3112 with the export flag set.
        const std::pair<int, int> expected = exportFlag ? std::pair{4096, 3112} : std::pair{1920, 1088};
        EXPECT_EQ(material->calls[0].workCanvases[0], expected);
    }
}

// A plain GL function pointer can't capture a test's locals, so the count lives in a static that
// the test resets before each measured render.
int& Blits() {
    static int n = 0;
    return n;
}
// Signature and calling convention must match the GL entry point to fit the table. The call is
// forwarded, since the later pixel check needs the resolve to really happen.
void GLAPIENTRY CountBlit(GLint a, GLint b, GLint c, GLint d, GLint e, GLint f, GLint g, GLint h,
                          GLbitfield mask, GLenum filter) {
    ++Blits();
    RealGl().BlitFramebuffer(a, b, c, d, e, f, g, h, mask, filter);
}

TEST_F(BatchPaths, AMultisampleBufferStartsAsTheTargetAndParticleBatchesResolveIt) {
    PingPong& pingPong = *renderer->pingPong;
    GlApiPatch patch;
    patch.Table().BlitFramebuffer = CountBlit;
    for (int maxSamples : {2, 8}) {
        renderer->renderSettings->maxSamples = maxSamples;
        material->calls.clear();
        Blits() = 0;
        Render(0, false, false, true);
        EXPECT_EQ(Blits(), 0) << "the copy into the buffer is drawn, and a layer batch is not resolved";
        ASSERT_EQ(material->calls.size(), 1u);
        const CompositeCall& call = material->calls[0];
        ASSERT_NE(call.multisample, nullptr);
        // The limit works as a threshold: 2 yields a buffer with 0 samples, 8 yields 4 samples and
        // not 8. The buffer exists in both cases.
        EXPECT_EQ(call.multisample->Samples(), maxSamples >= 4 ? 4 : 0);
        EXPECT_EQ(call.multisample->InternalFormat(), target->Texture()->InternalFormat());
        EXPECT_EQ(call.workBuffers, 1u);
        EXPECT_EQ(call.workCanvases.size(), 2u) << "a layer batch gets work canvases with multisampling";
        EXPECT_TRUE(materialtest::Uniform(*pingPong.Target()->Texture(), {0, 0, 0, 0}))
            << "a layer batch leaves the buffer unresolved";
    }
    // A particle batch resolves the buffer, which holds the target's picture, into the ping-pong,
    // also when an array buffer was left bound.
    material->calls.clear();
    Blits() = 0;
    {
        StrayArrayBuffer stray;
        Render(1, false, false, true);
        EXPECT_EQ(stray.Misses(), 0);
    }
    EXPECT_EQ(Blits(), 1);
    EXPECT_TRUE(material->calls.at(0).workCanvases.empty());
    // The recording material draws nothing in this test, so the red can only have come from the
    // target, through the copy into the buffer and the resolve out of it.
    EXPECT_TRUE(materialtest::Uniform(*pingPong.Target()->Texture(), {255, 0, 0, 255}));
    GLint frameBuffer = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &frameBuffer);
    // The ping-pong's own frame buffer has to be bound again when the batch returns, whatever the
    // resolve bound for its blit.
    EXPECT_EQ(GLuint(frameBuffer), pingPong.FrameBuffer()->Id());
    EXPECT_TRUE(renderer->workResources.renderBuffers.empty());
}

TEST_F(BatchPaths, TheDepthOfFieldPathCompositesThroughTheDepthOfFieldPass) {
    PingPong& pingPong = *renderer->pingPong;
    renderer->renderSettings->depthOfField = true;
    auto camera = oxel::glaro::GlaroCamera::Create({0, 0, 100}, {0, 0, 0}, {0, 0, 0}, -8, 8, -8, 8, 1, 1000,
                                                   Size, Size, 1.0f);
    material->fill = true;
    int renders = 0, updates = 0;
    // Both steps capture the counters and the target by reference, so they read the state at the
    // moment the batch path calls them.
    DepthOfFieldBatchSteps steps;
    steps.render = [&](RenderContext&, PingPong& pp, int, const CanvasPtr& colour, const CanvasPtr&,
                       const TriangleListVector&, const ListRange&, const GlaroCameraPtr&) {
        ++renders;
        // The pass draws at the batch's size, in whatever texture the cache lent (a larger free
        // one serves too).
        EXPECT_EQ(pp.Target()->RequestedWidth(), Size);
        EXPECT_EQ(colour->RequestedWidth(), Size);
        EXPECT_TRUE(materialtest::Uniform(*target->Texture(), {255, 0, 0, 255}))
            << "the target is untouched so far";
        // Half-transparent green as the blurred batch.
        FillRectangle(Size, Size, *renderer->shaderManager, 0, 0, 0, 0.5f, 0, 0.5f);
    };
    steps.updateDepthMap = [&](PingPong&) { ++updates; };

    // The render setting stays on in both rounds, so the camera's own flag alone decides whether
    // the pass and the depth map update run.
    for (bool applies : {false, true}) {
        SCOPED_TRACE(applies);
        camera->RenderCamera()->depthOfField = applies;
        // The previous round may have changed the target, and the render step expects plain red.
        materialtest::FillCanvas(*target, {255, 0, 0, 255});
        const kcore::gl::KtTexturePtr targetTexture = target->Texture();
        material->calls.clear();
        renders = updates = 0;
        RenderBatchWithDepthOfField(*composition, target, Group(1), {0, 1}, camera, {}, false, Size, Size,
                                    nullptr, depthMap, steps, *renderer, 3, RecordComposite);
        ASSERT_EQ(material->calls.size(), 1u);
        const CompositeCall& call = material->calls[0];
        EXPECT_NE(call.picture, target) << "the batch goes into work canvas 1";
        EXPECT_EQ(call.workCanvases.size(), 2u);
        EXPECT_EQ(call.lookAhead, 0);
        EXPECT_EQ(renders, applies ? 1 : 0);
        EXPECT_EQ(updates, applies ? 1 : 0);
        if (applies) {
            EXPECT_TRUE(materialtest::Uniform(*pingPong.Target()->Texture(), {127, 128, 0, 255}))
                << "green over the target's red";
        }
        EXPECT_TRUE(renderer->workResources.canvases.empty());
        if (target->Texture() != targetTexture)
            pingPong.AttachTarget(target); // the composite went in place: give the target its texture back
    }
    renderer->renderSettings->depthOfField = false;
}

} // namespace
