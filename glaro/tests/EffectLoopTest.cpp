// The effect pass loop with the recording plug-in: the arguments of each call, the target at the
// call, growth of the target, the stop identifier, and the state the loop leaves.

#include "MaterialTestSupport.h"

#include <core/Canvas.h>
#include <core/RenderHelpers.h>
#include <glaro/GlaroCamera.h>

#include <pluginapi/OxelPluginAPI.h>
#include <project/PixelStage.h>

#include <gtest/gtest.h>

using namespace materialtest;
using glaro::testing::GlApiPatch;
using glaro::testing::RealGl;
using oxel::project::EffectInstanceList;

namespace {

// The identity reads the same by rows and by columns, so it can be compared with the transposed
// matrices a call receives without a conversion.
std::array<float, 16> Identity() {
    return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
}

// A recording module that offers a colour stage, handing the colour on as it is: it joins a run, or,
// refusing, asks for its own pass each time it is asked.
class StageModule : public RecordingPlugin {
public:
    // A single source variant is enough here, since the tests look at who is asked and who draws,
    // not at the picture. With readTarget off, targetAtCall must not be relied on for this module.
    explicit StageModule(bool refuse_) : refuse(refuse_) {
        stage.kind = OxelStageColour;
        stage.variants = {"vec4 STAGE_Apply(vec4 c)\n{\n\treturn c;\n}\n"};
        readTarget = false;
    }
    // Offered by a refusing module as well: the refusal comes only later, from StageValuesFor. The
    // pointer is to a member, so it is valid only as long as the module lives.
    const oxel::project::PixelStage* Stage() const override { return &stage; }
    // The answer alone decides between joining a run and an own pass. None of the output arguments
    // or stage values are written, which the pass-through source does not need. Each question is
    // counted, so a test can tell when the loop asks twice.
    bool StageValuesFor(oxel::project::EffectInstance*, oxel::project::PluginRenderHandle*,
                        const tagOxelTexture&, const tagOxelTexture&, int, int, float, float, bool, float*,
                        float*, float*, float*, float*, int, int, int, int, int,
                        oxel::project::StageValues&) override {
        ++asks;
        return !refuse;
    }

    // Fixed at construction, so a module gives the same answer however often it is asked.
    bool refuse;
    // Calls of StageValuesFor, whether they were answered with yes or no.
    int asks = 0;
    oxel::project::PixelStage stage;
};

class EffectLoop : public RendererTest {
protected:
    // A material whose picture is already the current source: the loop runs on it directly.
    void Run(AbstractMaterial& material, int downsample, const KtMatrix44_32f& layer = KtMatrix44_32f(),
             const kcore::KtID& stop = kcore::KtID()) {
        // The camera is null, so the calls get identity camera matrices; a test that needs a
        // camera calls RenderEffects itself. A default stop identifier matches no effect of these
        // lists, so the loop runs to the end.
        material.RenderEffects(layer, nullptr, *renderer, downsample, stop);
    }
};

} // namespace

// The two entries that must be passed over stand between the two that run, so the test also shows
// that skipping one neither ends the loop nor breaks the chain from one effect's target to the
// next one's source.
TEST_F(EffectLoop, OneCallPerEnabledVideoEffectInListOrderWithItsArguments) {
    const auto first = NewPlugin();
    const auto disabled = NewPlugin();
    const auto audio = std::make_shared<oxel::project::testsupport::FakeAudioPlugin>();
    const auto second = NewPlugin();
    const EffectInstanceList effects{NewEffect(first), NewEffect(disabled, false), NewEffect(audio),
                                     NewEffect(second)};
    TestMaterial material(ImageMaterialKind, 40, 20, effects);
    // A matrix that is not symmetric, so that a missing transposition shows: element (0, 1) must
    // arrive at index 4 and the translation at indices 12 to 14.
    KtMatrix44_32f layer = KtMatrix44_32f::Translation(5, 6, 7);
    layer(0, 1) = 2.0f;
    PingPong& pingPong = *renderer->pingPong;
    const CanvasPtr source = pingPong.Source();
    // Taken before the loop, because the swaps give the source canvas another texture afterwards.
    const tagOxelTexture sourceBefore = TextureDescription(*source);
    // Non-zero content in the target, so the transparent pixels found at the call prove a clear
    // and not just a fresh texture.
    FillCanvas(*pingPong.Target(), {9, 9, 9, 9});

    // Downsample value 1 reaches the plug-in as the factor 0.5, so 40 x 20 becomes a used area of
    // 20 x 10.
    Run(material, 1, layer);

    ASSERT_EQ(first->renders.size(), 1u);
    ASSERT_EQ(second->renders.size(), 1u);
    EXPECT_TRUE(disabled->renders.empty());
    EXPECT_EQ(audio->CountOf(oxel::project::testsupport::PluginCall::Render), 0);

    const RenderCall& call = first->renders[0];
    // Compared by address: the plug-in gets the very instance in the list, not a copy.
    EXPECT_EQ(call.instance, effects[0].get());
    EXPECT_EQ(call.renderer, &renderer->context);
    EXPECT_EQ(call.frameBuffer, pingPong.FrameBuffer()->Id());
    EXPECT_EQ(GLuint(call.boundFrameBuffer), pingPong.FrameBuffer()->Id());
    EXPECT_EQ(GLuint(call.attached), call.target.name) << "the destination is colour attachment 0";
    EXPECT_EQ(call.program, 0) << "no program current at the call";
    // The source is the picture before the loop; the destination the sized target.
    EXPECT_EQ(call.source.name, sourceBefore.name);
    EXPECT_EQ(call.source.width, sourceBefore.width);
    EXPECT_EQ(call.target.width, 20) << "40 x 0.5";
    EXPECT_EQ(call.target.height, 10);
    EXPECT_EQ(call.target.allocatedWidth, 64);
    EXPECT_EQ(call.target.allocatedHeight, 32);
    EXPECT_EQ(call.target.internalFormat, GL_RGBA);
    EXPECT_EQ(call.target.type, GL_UNSIGNED_BYTE);
    // The used part as a fraction of the allocated texture, not of the requested size: 20 / 64 and
    // 10 / 32 are both 0.3125.
    EXPECT_FLOAT_EQ(call.target.sMax, 20.0f / 64.0f);
    EXPECT_FLOAT_EQ(call.target.tMax, 10.0f / 32.0f);
    EXPECT_EQ(call.width, 40) << "the target's requested size";
    EXPECT_EQ(call.height, 20);
    EXPECT_EQ(call.downsample, 0.5f);
    EXPECT_EQ(call.pixelAspect, 1.0f);
    EXPECT_FALSE(call.isGradeOrText);
    EXPECT_EQ(call.matrices[0], (std::array<float, 16>{1, 0, 0, 0, 2, 1, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1}))
        << "the layer matrix, transposed";
    float projection[16];
    // The expected projection is built from the requested size, 40 x 20, and the reduced one, 20 x
    // 10. It is computed after the loop, so whatever it does to the GL state cannot influence the
    // recorded call.
    SetOrthographicViewport(40, 20, 20, 10, 1.0f, projection);
    EXPECT_EQ(call.matrices[1],
              (std::array<float, 16>{projection[0], projection[1], projection[2], projection[3],
                                     projection[4], projection[5], projection[6], projection[7],
                                     projection[8], projection[9], projection[10], projection[11],
                                     projection[12], projection[13], projection[14], projection[15]}));
    EXPECT_EQ(call.matrices[2], Identity());
    EXPECT_EQ(call.matrices[3], Identity()) << "no camera";
    EXPECT_EQ(call.matrices[4], Identity()) << "no camera";
    EXPECT_EQ(call.ints, (std::array<int, 5>{11, 22, 33, 44, 55}));
    // The whole target texture is transparent when the plug-in is called, not only its used part.
    for (const RenderCall* c : {&first->renders[0], &second->renders[0]}) {
        // The picture was read back during the call, before the plug-in drew; reading the texture
        // now would show the drawn result instead.
        const auto& image = c->targetAtCall;
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x)
                ASSERT_TRUE(glaro::testing::PixelNear(image, x, y, {0, 0, 0, 0}, 0));
    }
    // The second effect reads what the first drew.
    EXPECT_EQ(second->renders[0].source.name, first->renders[0].target.name);
}

TEST_F(EffectLoop, ACameraHandsItsClipAndEyeMatricesTransposed) {
    using kcore::matl::KtPoint3_32f;
    // The eye stands off the axis and away from the origin, so neither camera matrix can be
    // mistaken for the identity passed when there is no camera.
    const auto camera =
        oxel::glaro::GlaroCamera::Create(KtPoint3_32f(10, -20, 500), KtPoint3_32f(0, 0, 0),
                                         KtPoint3_32f(0, 30, 0), 1.0f, 5000.0f, 1.5f, 0.8f, 64, 32, 1.0f);
    const auto plugin = NewPlugin();
    plugin->readTarget = false;
    TestMaterial material(ImageMaterialKind, 64, 32, EffectInstanceList{NewEffect(plugin)});
    // Called directly because Run passes a null camera.
    material.RenderEffects(KtMatrix44_32f(), camera, *renderer, 3, kcore::KtID());
    ASSERT_EQ(plugin->renders.size(), 1u);
    // Element (r, c) goes to index 4 * c + r, the column order GL expects: m(0, 3), for instance,
    // lands at index 12.
    const auto transposed = [](const KtMatrix44_32f& m) {
        std::array<float, 16> out;
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                out[std::size_t(4 * c + r)] = m(r, c);
        return out;
    };
    EXPECT_EQ(plugin->renders[0].matrices[3], transposed(camera->ClipMatrix()));
    EXPECT_EQ(plugin->renders[0].matrices[4], transposed(camera->EyeMatrixView()));
    // Guards the comparison above: it would mean little if the camera's view matrix were the
    // identity.
    EXPECT_NE(plugin->renders[0].matrices[4], Identity());
}

TEST_F(EffectLoop, TheFlagIsSetForGradeAndTextMaterialsOnly) {
    for (std::int32_t kind = 0; kind <= 10; ++kind) {
        // A new plug-in for each kind, so that its list holds exactly one call and index 0 belongs
        // to this kind.
        const auto plugin = NewPlugin();
        plugin->readTarget = false;
        TestMaterial material(kind, 8, 8, EffectInstanceList{NewEffect(plugin)});
        Run(material, 3);
        ASSERT_EQ(plugin->renders.size(), 1u);
        EXPECT_EQ(plugin->renders[0].isGradeOrText, kind == 4 || kind == 8) << kind;
    }
}

TEST_F(EffectLoop, EachCallIsFollowedByOneSwapAndOneFlushAndTheResultIsTheSource) {
    // Static because the replacement entry must be a plain function pointer, and a lambda that
    // captures does not convert to one.
    static int flushes = 0;
    // The static outlives the test body, so a repeated run in the same process would start from
    // the old count.
    flushes = 0;
    GlApiPatch patch;
    // Counts and then forwards to the real entry, so the driver still flushes and the loop behaves
    // as it does without the patch.
    patch.Table().Flush = [] {
        ++flushes;
        RealGl().Flush();
    };
    const auto first = NewPlugin();
    const auto second = NewPlugin();
    first->colour = {0, 0, 1, 1};
    second->colour = {0, 1, 0, 1};
    second->readTarget = first->readTarget = false;
    TestMaterial material(ImageMaterialKind, 64, 32, EffectInstanceList{NewEffect(first), NewEffect(second)});
    PingPong& pingPong = *renderer->pingPong;
    // The textures are held rather than the canvases, because a swap exchanges the textures
    // between the canvases. The first effect draws into b, the swap makes b the source, the second
    // draws into a, and the second swap brings a back to canvas A.
    const kcore::gl::KtTexturePtr a = pingPong.CanvasA()->Texture();
    const kcore::gl::KtTexturePtr b = pingPong.Target()->Texture();

    Run(material, 3);

    EXPECT_EQ(flushes, 2);
    // Two swaps: canvas A holds its own texture again, now with the second effect's picture.
    EXPECT_EQ(pingPong.CanvasA()->Texture(), a);
    EXPECT_EQ(pingPong.Target()->Texture(), b);
    // a has the second effect's green and b still has the first effect's blue; had both drawn into
    // the same texture, one colour would be gone.
    EXPECT_TRUE(Uniform(*a, {0, 255, 0, 255}));
    EXPECT_TRUE(Uniform(*b, {0, 0, 255, 255}));

    const auto state = glaro::testing::GlStateSnapshot::Capture();
    EXPECT_EQ(state.currentProgram, 0);
    EXPECT_EQ(GLuint(state.framebuffer), pingPong.FrameBuffer()->Id());
    // The final picture is left bound on unit 0, and the program is released, so what follows can
    // sample the result at once.
    EXPECT_EQ(GLuint(state.texture2DUnit0), a->Id());
    EXPECT_EQ(state.viewport, (std::array<GLint, 4>{0, 0, 64, 32})) << "the last target's used size";
}

TEST_F(EffectLoop, NothingToRunMeansNoCallAndNoSwap) {
    const auto plugin = NewPlugin();
    const auto audio = std::make_shared<oxel::project::testsupport::FakeAudioPlugin>();
    // An empty list, and a list with entries of which none qualifies: a disabled video effect and
    // an enabled audio one.
    for (const EffectInstanceList& effects :
         {EffectInstanceList{}, EffectInstanceList{NewEffect(plugin, false), NewEffect(audio)}}) {
        TestMaterial material(ImageMaterialKind, 64, 32, effects);
        PingPong& pingPong = *renderer->pingPong;
        const kcore::gl::KtTexturePtr source = pingPong.Source()->Texture();
        Run(material, 3);
        // One swap would have put the former target's texture here.
        EXPECT_EQ(pingPong.Source()->Texture(), source);
    }
    EXPECT_TRUE(plugin->renders.empty());
}

TEST_F(EffectLoop, TheStopIdentifierEndsTheLoopBeforeItsEffect) {
    const auto first = NewPlugin();
    const auto second = NewPlugin();
    const auto third = NewPlugin();
    // Kept in a variable because the stop identifier is taken from its second entry.
    const EffectInstanceList effects{NewEffect(first), NewEffect(second), NewEffect(third)};
    TestMaterial material(ImageMaterialKind, 64, 32, effects);
    Run(material, 3, KtMatrix44_32f(), effects[1]->ID());
    // The stop is exclusive: the named effect does not run, nor does the one after it, although it
    // was not named.
    EXPECT_EQ(first->renders.size(), 1u);
    EXPECT_TRUE(second->renders.empty());
    EXPECT_TRUE(third->renders.empty());
}

TEST_F(EffectLoop, TheTargetGrowsForTheEffectButNeverBeyondThePreviewSize) {
    struct Case {
        int width, height; // the ping-pong's and the material's size
        // Added to the size on each axis. In the first case 400 + 300 + 300 gives 1000 across and
        // 400 + 0 + 100 gives 500 down.
        int grown[4];      // the effect's growth: left, right, top, bottom
        int downsample;
        // Allocated is the size of the whole texture; used is the part of it the effect draws
        // into.
        int allocatedWidth, allocatedHeight, usedWidth, usedHeight;
    };
    const Case cases[] = {
        // A 1000 x 500 picture at half size needs 500 x 250 of a 400 x 400 target. The grown texture
        // is already reduced, and sizing it applies the factor again: 250 x 125 are used.
        {400, 400, {300, 300, 0, 100}, 1, 500, 250, 250, 125},
        // 3840 x 2176 at full size needs more than 1920 x 1088: capped, so no growth; the used part
        // is the whole texture, at scale 0.5.
        {1920, 1088, {960, 960, 544, 544}, 2, 1920, 1088, 1920, 1088},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        // The renderer is replaced for each case, so its ping-pong has the size of the case and no
        // texture grown by the case before.
        MakeRenderer(c.width, c.height);
        const auto plugin = NewPlugin();
        plugin->readTarget = false;
        std::copy(std::begin(c.grown), std::end(c.grown), plugin->growth);
        TestMaterial material(ImageMaterialKind, c.width, c.height, EffectInstanceList{NewEffect(plugin)});
        Run(material, c.downsample);
        ASSERT_EQ(plugin->renders.size(), 1u);
        const tagOxelTexture& target = plugin->renders[0].target;
        EXPECT_EQ(target.allocatedWidth, c.allocatedWidth);
        EXPECT_EQ(target.allocatedHeight, c.allocatedHeight);
        EXPECT_EQ(target.width, c.usedWidth);
        EXPECT_EQ(target.height, c.usedHeight);
        // The call carries the material's size after the effect's growth, not the reduced size of
        // the target's used part.
        EXPECT_EQ(plugin->renders[0].width, material.PostFilteredWidth());
        EXPECT_EQ(plugin->renders[0].height, material.PostFilteredHeight());
    }
}

TEST_F(EffectLoop, APlugInFailurePassesThroughWithThePingPongBoundAgainAndItsWorkCounted) {
    const auto plugin = NewPlugin();
    plugin->throwOnRender = true;
    TestMaterial material(ImageMaterialKind, 64, 32, EffectInstanceList{NewEffect(plugin)});
    // Framebuffer 0 is bound first, so the ping-pong's binding is truly made by Bind and not left
    // from earlier.
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    renderer->pingPong->Bind();
    // A copy, since the renderer's counters run on; the test compares differences, not totals.
    const EffectCensus counted = renderer->effectCensus;
    EXPECT_THROW(Run(material, 3), std::runtime_error);
    // The target was cleared before the module threw: that work is counted all the same.
    EXPECT_EQ(renderer->effectCensus.targetClears - counted.targetClears, 1u);
    // A module's pass is counted only when its call returns, so a throwing one adds nothing here.
    EXPECT_EQ(renderer->effectCensus.modulePasses - counted.modulePasses, 0u);
    // GL itself is asked, not the wrappers, because a plug-in that fails may have left any
    // framebuffer bound.
    GLint bound = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &bound);
    EXPECT_EQ(GLuint(bound), renderer->pingPong->FrameBuffer()->Id());
    GLint attached = 0;
    glGetFramebufferAttachmentParameterivEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT,
                                             GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME_EXT, &attached);
    EXPECT_EQ(GLuint(attached), renderer->pingPong->Target()->Texture()->Id());
}

// A module that asks for its own pass ends the run before it and draws that pass when the loop
// reaches it, without being asked again; the stages after it make a run of their own.
TEST_F(EffectLoop, AStageThatAsksForItsOwnPassEndsTheRunAndIsAskedOnce) {
    // With fusing on, stages can be drawn by the loop as a shared pass in place of a call to each
    // module.
    renderer->renderSettings->fusePixelStages = true;
    const auto before = std::make_shared<StageModule>(false);
    const auto refusing = std::make_shared<StageModule>(true);
    const auto after = std::make_shared<StageModule>(false);
    TestMaterial material(ImageMaterialKind, 64, 32,
                          EffectInstanceList{NewEffect(before), NewEffect(refusing), NewEffect(after)});
    const EffectCensus counted = renderer->effectCensus;

    Run(material, 3);

    // A second question would raise this to 2: the refusal that ends the first run has to be
    // remembered until the loop reaches that effect.
    EXPECT_EQ(refusing->asks, 1);
    EXPECT_EQ(before->asks, 1);
    EXPECT_EQ(after->asks, 1);
    EXPECT_EQ(refusing->renders.size(), 1u);
    // Modules whose stage joined a run get no render call; the loop draws their stage itself.
    EXPECT_TRUE(before->renders.empty());
    EXPECT_TRUE(after->renders.empty());
    // The three effects split into a run of one stage, an own pass and another run of one stage:
    // two fused passes with two stages in all, one module pass, and a cleared target for each of
    // the three.
    EXPECT_EQ(renderer->effectCensus.fusedPasses - counted.fusedPasses, 2u);
    EXPECT_EQ(renderer->effectCensus.fusedStages - counted.fusedStages, 2u);
    EXPECT_EQ(renderer->effectCensus.modulePasses - counted.modulePasses, 1u);
    EXPECT_EQ(renderer->effectCensus.targetClears - counted.targetClears, 3u);
}
