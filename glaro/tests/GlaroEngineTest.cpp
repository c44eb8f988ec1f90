// The engine object: creation, the context rule over two GLX contexts, binding, the render
// settings and working targets, the export bracket and the removal of cached pixels.

#include "EngineTestSupport.h"
#include "FreedHeapBlocks.h"
#include "GlTest.h"
#include "GlTestContext.h"
#include "TextTestSupport.h"
#include <facade/GlaroImpl.h>

#include <caches/ImageCaches.h>
#include <core/Renderer.h>
#include <glaro/Glaro.h>
#include <glaro/GlaroView.h>
#include <glaro/gl/KtGLexception.h>
#include <prefetch/SequencePrefetcher.h>
#include <scene/CompositionLayerMaterial.h>

#include <glcontext/GlContext.h>
#include <project/AudioVideoSettings.h>
#include <project/CompositionAsset.h>
#include <project/EditorSequence.h>
#include <project/Project.h>

#include <gtest/gtest.h>

#include <functional>
#include <malloc.h>
#include <string>
#include <vector>

using namespace oxel::glaro;
using oxel::project::AudioVideoSettings;
using oxel::project::CompositionAsset;
using oxel::project::EditorSequence;
using oxel::project::Project;

namespace {

// Drives the engine through its public calls and looks inside it through test access to the
// renderer and the implementation behind it. The fixture builds one engine per test in the context
// current at set-up, and a second, sharing context plays the caller, so tests can see which
// context is current after a call. Bracketed calls switch to the engine's context and hand the
// caller's back, also when an exception passes through. The remaining tests follow state that
// outlives a call: the bound scene, the render settings, the working targets, the export marks and
// the cached pixels.
lib::Renderer& RendererOf(const GlaroPtr& engine) {
    return GlaroTestAccess::TheRenderer(*engine);
}

// The reference is borrowed from the engine and must not be used once the engine has been reset.
GlaroImpl& ImplOf(const GlaroPtr& engine) {
    return GlaroTestAccess::Impl(*engine);
}

// Passing 0 for either side makes the empty composition that other tests use to show that a call
// leaves everything as it was.
std::shared_ptr<CompositionAsset> Composition(int width, int height) {
    auto composition = CompositionAsset::Create(L"Shot", AudioVideoSettings::Preset_None, 50);
    composition->Settings().SetWidth(width);
    composition->Settings().SetHeight(height);
    composition->Settings().SetFrameRate(25);
    return composition;
}

std::shared_ptr<EditorSequence> Sequence(int width, int height) {
    auto sequence = EditorSequence::Create(AudioVideoSettings::Preset_None, 100);
    sequence->Settings().SetWidth(width);
    sequence->Settings().SetHeight(height);
    sequence->Settings().SetFrameRate(25);
    return sequence;
}

class Engine : public glaro::testing::GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        // Taken before the engine is created, so this is the context the engine belongs to and the
        // one its calls switch to.
        own = glcontext::Current();
        project = std::make_shared<Project>();
        composition = Composition(64, 36);
        project->Assets().AddAsset(composition);
        engine = enginetest::NewEngine(project);
    }
    void TearDown() override {
        // A test may end with the caller's context or none current. The engine's own context has
        // to be current before the reset, because destroying GL objects needs one.
        glcontext::MakeCurrent(own);
        engine.reset();
        glaro::testing::MakeTestContextCurrent();
        GlTest::TearDown();
    }
    // The caller's context: another context of the same display, sharing the engine's objects.
    glcontext::ContextHandle Caller() const {
        // The display and the rest of the handle stay those of the engine; the context alone is
        // exchanged.
        glcontext::ContextHandle handle = own;
        handle.context = glaro::testing::SharedSecondContext();
        return handle;
    }

    glcontext::ContextHandle own;
    std::shared_ptr<Project> project;
    std::shared_ptr<CompositionAsset> composition;
    GlaroPtr engine;
};

TEST_F(Engine, CreationNeedsATrueTypeFontAndPutsEveryPassObjectInPlace) {
    // Both a missing font cache and one with an empty font list must throw, so creation cannot end
    // with an engine that fails at its first text.
    EXPECT_THROW(Glaro::Create(nullptr, project, nullptr, L"", 50, false, 100, 70, 128, 500),
                 std::runtime_error);
    const auto noFonts = std::make_shared<texttest::StandInFontCache>(
        L"/nowhere", kcore::KtList<oxel::project::FontCache::Font>{});
    EXPECT_THROW(Glaro::Create(nullptr, project, noFonts, L"", 50, false, 100, 70, 128, 500),
                 std::runtime_error);

    const lib::Renderer& r = RendererOf(engine);
    EXPECT_TRUE(r.shaderManager && r.fontRenderer && r.maskRenderer && r.gradeCompositor &&
                r.depthOfFieldRenderer && r.motionBlurRenderer && r.planarCompositor &&
                r.particleCompositor && r.pingPong && r.resourceCaches && r.textureCache &&
                r.pixelDataCache && r.alphaShadowMapRenderer && r.dotTexture && r.renderSettings &&
                r.canvasCache && r.fog && r.worldGrid && r.prefetcher);
    EXPECT_EQ(r.renderSettings->batchLimit, 50);
}

// Every bracketed entry point, with calls that need no scene.
TEST_F(Engine, EveryBracketedEntryPointGivesTheCallersContextBack) {
    const GlaroViewPtr view = GlaroView::Create(32, 18, 2, 1000);
    // One zero side is enough to count as empty, which lets the calls run through their bracket
    // without building or drawing a scene.
    const auto empty = Composition(0, 36);
    // A null layer has to pass through the bracket like any other, so the early return may not
    // skip handing the context back.
    const auto layer = std::shared_ptr<oxel::project::AbstractLayer>();
    std::vector<std::uint8_t> buffer(16, 7);
    // The lambdas capture by reference and each one runs twice in the loop below, so a call added
    // here must stand being repeated.
    const std::vector<std::pair<std::string, std::function<void()>>> calls = {
        {"Clear", [&] { engine->Clear(); }},
        {"SetProject", [&] { engine->SetProject(project); }},
        {"SetComposition", [&] { engine->SetComposition(empty, 0, view); }},
        {"SetSequence", [&] { engine->SetSequence(Sequence(0, 0), 0, view); }},
        {"Render", [&] { engine->Render(view); }},
        {"RenderLayer", [&] { engine->RenderLayer(layer, 0, view, RenderStepContent | RenderStepMasks); }},
        {"RenderLayer (scene frame)",
         [&] { engine->RenderLayer(layer, view, RenderStepContent | RenderStepMasks); }},
        {"RenderFrame",
         [&] {
             engine->RenderFrame(empty, 0, 1000, kstw::media::BGRA, ScaleFit, AspectSquare, 2, 2, 16,
                                 buffer.data());
         }},
        {"RenderFrame (sequence)",
         [&] {
             engine->RenderFrame(Sequence(64, 0), 0, 1000, kstw::media::BGRA, ScaleFit, AspectSquare, 2, 2,
                                 16, buffer.data());
         }},
    };
    const glcontext::ContextHandle caller = Caller();
    ASSERT_NE(caller.context, nullptr);
    for (const auto& [name, call] : calls) {
        // Made current again for every entry, because the second half of the previous round leaves
        // the engine's context current.
        ASSERT_TRUE(glcontext::MakeCurrent(caller));
        call();
        EXPECT_EQ(glcontext::Current().context, caller.context)
            << name << " with the caller's context current";
        // With nothing current there is no caller's context to restore, and the engine's own stays
        // current after the call.
        glcontext::MakeCurrent({}, own.display);
        call();
        EXPECT_EQ(glcontext::Current().context, own.context) << name << " with no context current";
        EXPECT_FALSE(ImplOf(engine).inBracket) << name;
    }
    EXPECT_EQ(buffer, std::vector<std::uint8_t>(16, 7)) << "an empty composition leaves the buffer untouched";
}

TEST_F(Engine, AnExceptionInsideABracketStillGivesTheCallersContextAndTheCameraBack) {
    const GlaroViewPtr view = GlaroView::Create(32, 18, 2, 1000);
    // Binding a composition creates the root material whose camera is overridden below; without it
    // there is nothing to override.
    engine->SetComposition(composition, 0, view);
    const auto material =
        std::static_pointer_cast<lib::CompositionLayerMaterial>(RendererOf(engine).rootMaterial);
    const GlaroCameraPtr before = material->camera;
    // The 32 x 32 view differs from the 64 x 36 composition, so the checks at the end can tell a
    // restored size from an overridden one.
    const GlaroCameraPtr viewCamera =
        GlaroCamera::Create({0, 0, 100}, {0, 0, 0}, {0, 0, 0}, 1.0f, 1000.0f, 1.0f, 0.8f, 32, 32, 1.0f);

    const glcontext::ContextHandle caller = Caller();
    ASSERT_TRUE(glcontext::MakeCurrent(caller));
    try {
        // The bracket lives inside the try block, so unwinding runs its destructor before the
        // handler is entered. Restoring the camera, the size and the context therefore has to
        // happen in that destructor.
        ContextBracket bracket(ImplOf(engine));
        EXPECT_EQ(glcontext::Current().context, own.context);
        bracket.OverrideCamera(material, viewCamera, 32, 32);
        EXPECT_EQ(material->camera, viewCamera);
        EXPECT_EQ(material->width, 32);
        throw kcore::gl::GLExceptionFor(GL_OUT_OF_MEMORY);
    } catch (const kcore::gl::KtGLexception&) {
    }
    EXPECT_EQ(glcontext::Current().context, caller.context);
    EXPECT_FALSE(ImplOf(engine).inBracket);
    EXPECT_EQ(material->camera, before);
    // Besides the camera pointer, the flag saying the material uses its own camera has to come
    // back. Otherwise the override would outlast the call.
    EXPECT_TRUE(material->ownCamera);
    EXPECT_EQ(material->width, 64);
    EXPECT_EQ(material->height, 36);
}

#ifndef NDEBUG
// The check is tied to NDEBUG, as assertions are, so a release build has nothing to catch and
// leaves the test out.
TEST_F(Engine, NestedBracketsAreCaughtInDebugBuilds) {
    // This style runs the statement in a freshly started process instead of a plain fork, which
    // matters when a GL driver may have threads running.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            const ContextBracket outer(ImplOf(engine));
            const ContextBracket inner(ImplOf(engine));
        },
        "not re-entrant");
}
#endif

TEST_F(Engine, QueriesAnswerWithoutSwitchingContexts) {
    EXPECT_EQ(Glaro::FrameBufferSize(1920, 1080, kstw::media::BGRA), 1920u * 1080u * 4u);
    EXPECT_EQ(Glaro::FrameBufferSize(1920, 1080, kstw::media::RGB), 1920u * 1080u * 3u);
    // The forms that take a composition or a sequence read the size from its settings: 64 x 36 x 3
    // = 6912 bytes.
    EXPECT_EQ(Glaro::FrameBufferSize(composition, kstw::media::BGR), 64u * 36u * 3u);
    EXPECT_EQ(Glaro::FrameBufferSize(Sequence(720, 576), kstw::media::BGRA), 720u * 576u * 4u);
    int w = 0, h = 0;
    // The size is returned through the two references. It is the size the viewer's working targets
    // are given in the tests below.
    engine->PreviewBufferSize(w, h);
    EXPECT_EQ(std::make_pair(w, h), std::make_pair(1920, 1088));
}

TEST_F(Engine, BindingBuildsTheSceneAndClearDropsIt) {
    const GlaroViewPtr view = GlaroView::Create(32, 18, 2, 1000);
    EXPECT_FALSE(engine->HasComposition());
    // Frame 7 is remembered so that the calls with frame 9 below can be seen to change neither the
    // scene nor the frame.
    engine->SetComposition(composition, 7, view);
    EXPECT_TRUE(engine->HasComposition());
    EXPECT_FALSE(engine->HasSequence());
    EXPECT_EQ(ImplOf(engine).currentFrame, 7);

    // An empty composition changes nothing.
    engine->SetComposition(Composition(0, 36), 9, view);
    engine->SetComposition(nullptr, 9, view);
    EXPECT_TRUE(engine->HasComposition());
    EXPECT_EQ(ImplOf(engine).currentFrame, 7);

    const auto sequence = Sequence(64, 36);
    project->SetSequence(sequence);
    // Composition and sequence exclude each other: binding one drops the other.
    engine->SetSequence(sequence, 3, view);
    EXPECT_TRUE(engine->HasSequence());
    EXPECT_FALSE(engine->HasComposition());

    engine->Clear();
    EXPECT_FALSE(engine->HasComposition());
    EXPECT_FALSE(engine->HasSequence());
    // A second clear finds nothing bound and must do no harm.
    engine->Clear();
    EXPECT_FALSE(engine->HasSequence());
}

TEST_F(Engine, DuringPlaybackSequenceFramesFeedThePrefetcherEveryTenthFrame) {
    const GlaroViewPtr view = GlaroView::Create(32, 18, 2, 1000);
    const auto sequence = Sequence(64, 36);
    project->SetSequence(sequence);
    lib::SequencePrefetcher& prefetcher = *RendererOf(engine).prefetcher;
    // The frame is bound while playback is off. The prefetcher keeps -1, its value for no frame
    // reported.
    engine->SetSequence(sequence, 123, view);
    EXPECT_EQ(prefetcher.LastFrame(), -1) << "not playing: nothing is reported";
    // Turning playback on reports the frame already bound, 123, although it is not a multiple of
    // ten.
    engine->SetPlaybackMode(true);
    EXPECT_EQ(prefetcher.LastFrame(), 123) << "the first report after a stop is taken at once";
    // Frame 127 is passed over, while 130 is taken although it is just 7 frames after 123. What
    // counts is the multiple of ten, not ten frames gone by.
    engine->SetSequence(sequence, 127, view);
    EXPECT_EQ(prefetcher.LastFrame(), 123);
    engine->SetSequence(sequence, 130, view);
    EXPECT_EQ(prefetcher.LastFrame(), 130);
    // Stopping puts the last frame back to -1, so the next start reports at once again.
    engine->SetPlaybackMode(false);
    EXPECT_EQ(prefetcher.LastFrame(), -1);
}

TEST_F(Engine, RenderSettingsFollowTheModeTheOptionsAndTheCamera) {
    lib::RenderSettings& settings = *RendererOf(engine).renderSettings;
    oxel::project::PanelRenderState::RenderOptions options;
    // The alpha of 0.9 must not arrive in the settings: a viewer render takes the three colours
    // and sets alpha to 0.
    options.backgroundColor = {0.2f, 0.3f, 0.4f, 0.9f};
    options.floorPlane = true;
    options.motionBlur = false;
    options.depthOfField = false;
    options.lights = true;
    options.shadows = false;

    // An unusual clear colour, set so that a change made by the call would be noticed.
    glClearColor(0.5f, 0.5f, 0.5f, 0.5f);
    // Mode 0 is the viewer. It follows the options, with the floor plane option deciding the world
    // axes, and a null camera gives view kind 7.
    ImplOf(engine).PrepareRenderSettings(0, options, nullptr, 1920, 1088);
    EXPECT_EQ(settings.exportFlag, 0);
    EXPECT_EQ(std::vector<float>(settings.background, settings.background + 4),
              (std::vector<float>{0.2f, 0.3f, 0.4f, 0.0f}));
    EXPECT_TRUE(settings.worldAxes);
    EXPECT_FALSE(settings.motionBlur);
    EXPECT_FALSE(settings.depthOfField);
    EXPECT_TRUE(settings.lights);
    EXPECT_FALSE(settings.shadows);
    EXPECT_EQ(settings.viewKind, 7);
    EXPECT_EQ(glaro::testing::GlStateSnapshot::Capture().clearColor,
              (std::array<GLfloat, 4>{0.5f, 0.5f, 0.5f, 0.5f}))
        << "the caller's clear colour is left alone";
    // Resets the colour this test set, so that it does not carry over to later drawing in the same
    // context.
    glClearColor(0, 0, 0, 0);

    // A copy, whereas settings is a reference to the live object and shows the effect of each
    // call.
    const lib::RenderSettings before = settings;
    // Mode 2 leaves the settings as they are. The default options passed here would otherwise
    // replace the background and the flags.
    ImplOf(engine).PrepareRenderSettings(2, {}, nullptr, 1920, 1088);
    EXPECT_EQ(settings.exportFlag, before.exportFlag);
    EXPECT_EQ(settings.shadows, before.shadows);
    EXPECT_EQ(settings.background[0], before.background[0]);

    // Mode 1 is the export. It turns on lights, shadows, motion blur and depth of field whatever
    // the options say, drops the axes and clears the background to transparent black.
    ImplOf(engine).PrepareRenderSettings(1, options, nullptr, 64, 36);
    EXPECT_EQ(settings.exportFlag, 1);
    EXPECT_TRUE(settings.lights && settings.shadows && settings.motionBlur && settings.depthOfField);
    EXPECT_FALSE(settings.worldAxes);
    EXPECT_EQ(std::vector<float>(settings.background, settings.background + 4),
              (std::vector<float>(4, 0.0f)));

    const GlaroCameraPtr perspective = GlaroCamera::Create({0, 0, 100}, {0, 0, 0}, {0, 0, 0}, 1.0f, 1000.0f,
                                                           16.0f / 9.0f, 0.8f, 64, 36, 1.0f);
    ImplOf(engine).PrepareRenderSettings(0, options, perspective, 1920, 1088);
    // This camera looks along -Z, which as a plain heading would be kind 0. A perspective camera
    // is kind 6 in spite of that.
    EXPECT_EQ(settings.viewKind, 6);
    EXPECT_EQ(settings.camera, perspective->RenderCamera());
}

TEST_F(Engine, AxisHeadingsGiveTheirViewKinds) {
    // Kinds 0 to 5 are the six axis directions and 6 is anything else. A small rounding error
    // still counts as an axis (-1.000005 gives 4), while a slight tilt such as (0, -0.99, 0.1)
    // does not.
    const struct {
        float x, y, z;
        int kind;
    } cases[] = {{0, 0, -1, 0},         {0, 0, 1, 1},         {1, 0, 0, 2},
                 {-1, 0, 0, 3},         {0, -1, 0, 4},        {0, 1, 0, 5},
                 {0, -1.000005f, 0, 4}, {0, -0.99f, 0.1f, 6}, {0.7071f, 0, -0.7071f, 6}};
    for (const auto& c : cases)
        EXPECT_EQ(GlaroImpl::ViewKindFromHeading(c.x, c.y, c.z), c.kind) << c.x << ", " << c.y << ", " << c.z;
}

TEST_F(Engine, WorkingTargetsAreReusedAndRebuiltOnlyWhenTheyMustBe) {
    GlaroImpl& impl = ImplOf(engine);
    lib::Renderer& renderer = RendererOf(engine);
    impl.EnsurePingPong(0, 1920, 1088);
    const std::uint32_t first = renderer.pingPong->CanvasA()->Texture()->Id();
    // The address shows whether the pair was rebuilt, and the texture name shows whether a canvas
    // inside it was replaced.
    const lib::PingPong* same = renderer.pingPong.get();
    impl.EnsurePingPong(0, 1920, 1088);
    EXPECT_EQ(renderer.pingPong.get(), same) << "a viewer render after a viewer render keeps the targets";
    EXPECT_EQ(renderer.pingPong->CanvasA()->Texture()->Id(), first);

    // A change of mode and a larger size together force new targets. The checks accept larger
    // textures, since a target must hold the frame but need not match it exactly.
    impl.EnsurePingPong(1, 3840, 2160);
    EXPECT_EQ(impl.renderMode, 1);
    EXPECT_GE(renderer.pingPong->CanvasA()->Texture()->Width(), 3840);
    EXPECT_GE(renderer.pingPong->Target()->Texture()->Height(), 2160);

    // Going back to the viewer gives exactly 1920 x 1088 again, so the large export targets are
    // not kept in use.
    impl.EnsurePingPong(0, 1920, 1088);
    EXPECT_EQ(impl.renderMode, 0);
    EXPECT_EQ(renderer.pingPong->CanvasA()->Texture()->Width(), 1920);
    EXPECT_EQ(renderer.pingPong->CanvasA()->Texture()->Height(), 1088);

    // Changing the depth in the project has no effect by itself here; handing the project to the
    // engine again brings the targets to 16-bit float, reported as depth 1001.
    project->Settings().SetColorBitDepth(oxel::project::BPC_16BitFloat);
    engine->SetProject(project);
    EXPECT_EQ(renderer.pingPong->CanvasA()->Texture()->InternalFormat(), GL_RGBA16F_ARB);
    EXPECT_EQ(renderer.pingPong->BitsPerChannel(), 1001);
}

namespace {
// The GL table holds plain function pointers, which cannot carry captured state, so the count has
// to live outside the test.
int g_finishes = 0;
// Takes the place of glFinish with the same calling convention. It counts and does not wait.
void GLAPIENTRY CountedFinish() {
    ++g_finishes;
}
} // namespace

// A sequence's clip that becomes the frame's picture leaves its canvas in the pair at every frame:
// the next frame must find canvases of the pair's size without a rebuild that waits for the
// rasteriser (glFinish) and makes the framebuffers anew.
TEST_F(Engine, ACanvasExchangedIntoThePairIsReplacedWithoutARebuild) {
    GlaroImpl& impl = ImplOf(engine);
    lib::Renderer& renderer = RendererOf(engine);
    impl.EnsurePingPong(1, 1920, 1080);
    const lib::PingPong* pair = renderer.pingPong.get();
    const std::uint32_t frameBuffer = pair->FrameBuffer()->Id();
    const std::uint32_t kept = pair->Target()->Texture()->Id();
    // Read from the pair instead of assuming 1920 x 1080, because the targets may be larger than
    // requested.
    const std::int32_t width = pair->Width(), height = pair->Height();
    // A picture of the sequence's own size, a few rows short of the pair's.
    auto picture = std::make_shared<lib::Canvas>(renderer.resourceCaches->CreateTexture(
        width, height - 8, GL_RGBA8, 1, GL_RGBA, GL_UNSIGNED_BYTE, nullptr, 1));
    renderer.pingPong->ExchangeSource(picture);
    // Gives the other canvas the dimensions of the short picture, so that there is something for
    // the next call to reset.
    renderer.pingPong->Target()->SetDimensions(width, height - 8, 3);
    // Makes sure the exchange really put the shorter canvas into the pair; otherwise the rest of
    // the test would pass without testing anything.
    ASSERT_EQ(renderer.pingPong->CanvasA()->Texture()->Height(), height - 8);

    kcore::gl::GlApi& table = kcore::gl::Gl();
    const auto finish = table.Finish;
    // The count covers exactly one call. The real function goes back right after it, so that the
    // tear-down waits as usual.
    table.Finish = CountedFinish;
    g_finishes = 0;
    impl.EnsurePingPong(1, 1920, 1080);
    table.Finish = finish;

    EXPECT_EQ(g_finishes, 0);
    EXPECT_EQ(renderer.pingPong.get(), pair);
    // The same pair and the same framebuffer name mean that just the one canvas was replaced, not
    // the objects around it.
    EXPECT_EQ(renderer.pingPong->FrameBuffer()->Id(), frameBuffer);
    const lib::Canvas& source = *renderer.pingPong->CanvasA();
    EXPECT_EQ(source.Texture()->Width(), width);
    EXPECT_EQ(source.Texture()->Height(), height);
    EXPECT_NE(source.Texture()->Id(), picture->Texture()->Id()) << "the picture's canvas is not the pair's";
    // The canvas of the pair's own size stays, with the dimensions a new pair's canvases have.
    EXPECT_EQ(renderer.pingPong->Target()->Texture()->Id(), kept);
    EXPECT_EQ(renderer.pingPong->Target()->RequestedHeight(), height);
    // The replaced canvas must not remain recorded as the bound source, since the pair no longer
    // holds it.
    EXPECT_FALSE(renderer.pingPong->HasBoundSource());
}

TEST_F(Engine, AnExportBeginsWithTheMemoryFreedBeforeItGivenBack) {
    if (!glaro::testing::FreedHeapBlocks::kTrimmedByTheCLibrary)
        GTEST_SKIP() << "the sanitizer's heap is not the one the export trims";
    const glaro::testing::FreedHeapBlocks blocks;
    const std::size_t freed = blocks.ResidentBytes();
    engine->BeginExport();
    // Measured before the export ends, so the drop can be credited to the beginning of the export
    // alone.
    const std::size_t begun = blocks.ResidentBytes();
    engine->EndExport();
    // Confirms that the freed memory was still resident beforehand. Without this, the next check
    // could compare two values that were small from the start.
    EXPECT_GT(freed, glaro::testing::FreedHeapBlocks::kBytes / 2);
    EXPECT_LT(begun, freed / 4) << "resident before " << freed / 1024 << " KiB, after " << begun / 1024
                                << " KiB";
}

TEST_F(Engine, AnEnginesFrameStagingBufferIsNotMadeResidentBeforeAPictureIsReadIntoIt) {
    if (!glaro::testing::FreedHeapBlocks::kTrimmedByTheCLibrary)
        GTEST_SKIP() << "the sanitizer's heap is not the one the C library trims";
    // An export lane's engine takes its pictures from the reads its lanes share: a frame's worth of
    // zeros written into a buffer it never reads would be resident once for every lane.
    engine.reset();
    // Hands free heap pages back to the system. Otherwise the new engine's buffer could land on
    // pages that are already resident and look written to.
    malloc_trim(0);
    engine = enginetest::NewEngine(project);
    const lib::ByteBuffer& staging = RendererOf(engine).stagingBuffer;
    ASSERT_GE(staging.size, 1920u * 1080u * 4u);
    const std::size_t resident = glaro::testing::ResidentBytesOf(staging.bytes.get(), staging.size);
    // Memory that was allocated but not written takes no physical pages. An eighth leaves room for
    // pages touched at the edges; zeroing the buffer would make all of it resident.
    EXPECT_LT(resident, staging.size / 8) << resident / 1024 << " KiB of " << staging.size / 1024 << " KiB";
}

TEST_F(Engine, TheExportBracketDropsWhatTheExportMadeAndClearsTheMarks) {
    lib::ResourceCacheManager& caches = *RendererOf(engine).resourceCaches;
    // Created before the export begins, so it carries no export mark.
    const auto before = caches.CreateTexture(16, 16, GL_RGBA, 1, GL_RGBA, GL_UNSIGNED_BYTE, nullptr, 1);
    engine->BeginExport();
    EXPECT_EQ(caches.Textures().ExportMark(), 1u);
    EXPECT_EQ(caches.RenderBuffers().ExportMark(), 1u);
    kcore::gl::KtTexturePtr made =
        caches.CreateTexture(32, 32, GL_RGBA, 1, GL_RGBA, GL_UNSIGNED_BYTE, nullptr, 0);
    // Counts the entries that still hold a resource and carry mark 1. Empty entries are left out,
    // so a slot whose texture is gone does not count.
    const auto marked = [&] {
        int n = 0;
        for (const auto& entry : caches.Textures().Entries())
            n += entry.resource && entry.exportMark == 1 ? 1 : 0;
        return n;
    };
    // At least one, because the cache may hold further textures under the same mark.
    EXPECT_GE(marked(), 1);
    // The test gives up its own handle first, so the cache is not asked to drop a texture that
    // someone still uses.
    made.reset();
    engine->EndExport();
    EXPECT_EQ(marked(), 0);
    EXPECT_EQ(caches.Textures().ExportMark(), 0u);
    EXPECT_EQ(caches.RenderBuffers().ExportMark(), 0u);
    EXPECT_TRUE(caches.RegisteredTextureNames().empty());

    // A float texture records GL_FLOAT, so that float exports read back in floats.
    EXPECT_EQ(caches.CreateTexture(8, 8, GL_RGBA16F_ARB, 1, GL_RGBA, GL_UNSIGNED_BYTE, nullptr, 1)->Type(),
              static_cast<std::uint32_t>(GL_FLOAT));

    // Ending without beginning is harmless.
    engine->EndExport();
    EXPECT_EQ(caches.Textures().ExportMark(), 0u);
}

TEST_F(Engine, RemovingPixelDataForgetsTheFileInBothCaches) {
    lib::Renderer& renderer = RendererOf(engine);
    const auto texture = std::make_shared<kcore::gl::KtTexture>(GL_TEXTURE_2D, GL_RGBA, 1920, 1080, GL_RGBA,
                                                                GL_UNSIGNED_BYTE, GL_LINEAR);
    const auto pixels = std::make_shared<lib::PixelData>();
    // 3 << 20 is 3 MiB.
    pixels->byteSize = 3 << 20;
    ASSERT_TRUE(renderer.textureCache->Add(lib::ImageCacheKey(L"/media/a.png"), texture));
    ASSERT_TRUE(renderer.pixelDataCache->Add(lib::ImageCacheKey(L"/media/a.png"), pixels));
    // The same texture is entered under a second name and counted again: 1920 x 1080 x 4 = 8294400
    // bytes is 7.9 MiB, cut to 7, and two entries give 14.
    ASSERT_TRUE(renderer.textureCache->Add(lib::ImageCacheKey(L"/media/only-texture.png"), texture));
    EXPECT_EQ(renderer.textureCache->Size(), 14);

    // The case differs from the cached name, so this must remove nothing.
    engine->RemovePixelData(L"/media/A.png");
    EXPECT_EQ(renderer.textureCache->Count(), 2u) << "paths differing in case are different files";

    engine->RemovePixelData(L"/media/a.png");
    kcore::gl::KtTexturePtr foundTexture;
    lib::PixelDataPtr foundPixels;
    EXPECT_FALSE(renderer.textureCache->Find(lib::ImageCacheKey(L"/media/a.png"), foundTexture));
    EXPECT_FALSE(renderer.pixelDataCache->Find(lib::ImageCacheKey(L"/media/a.png"), foundPixels));
    EXPECT_EQ(renderer.textureCache->Size(), 7) << "1920 x 4 x 1080 bytes count 7 MiB";
    EXPECT_EQ(renderer.pixelDataCache->Size(), 0);

    // This file was cached as a texture only, so the removal must cope with one cache not knowing
    // it.
    engine->RemovePixelData(L"/media/only-texture.png");
    EXPECT_EQ(renderer.textureCache->Count(), 0u);
    EXPECT_EQ(renderer.pixelDataCache->Count(), 0u);
    // A file in neither cache is simply ignored.
    engine->RemovePixelData(L"/media/never-cached.png");
}

} // namespace
