// The renderer's construction: the members it sets up, the buffer probe, the kept multisample
// buffer and the soft dot; and the facade's creation, destruction and context rule.

#include "EngineTestSupport.h"
#include "GlTest.h"
#include "GlTestContext.h"
#include "MaterialTestSupport.h"

#include <caches/ResourceCacheManager.h>
#include <core/Renderer.h>
#include <glaro/Glaro.h>
#include <glaro/gl/GlStateRecord.h>
#include <glaro/gl/KtGLexception.h>

#include <glcontext/GlContext.h>
#include <project/Project.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace kcore::gl;
using namespace oxel::glaro;
using namespace oxel::glaro::lib;
using glaro::testing::GlApiPatch;
using glaro::testing::GlStateSnapshot;
using glaro::testing::GlTest;
using glaro::testing::RealGl;

namespace {

using materialtest::NewProject;
using materialtest::NewRenderer;

// Adds nothing to GlTest: the tests that need a renderer build their own through NewRenderer,
// because size, cache capacities, log switch and project are what they vary.
class RendererSetUp : public GlTest {};

TEST_F(RendererSetUp, MembersStartAsTheEngineExpectsThem) {
    ::testing::internal::CaptureStdout();
    const auto renderer = NewRenderer(64, 32);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "") << "the log switch is off";
    EXPECT_FALSE(LogShaders);

    // 8355840 is 1920 * 1088 * 4, a full frame at four bytes a pixel. The 64 x 32 given here would
    // need 8192 bytes, so the size does not follow the renderer's.
    EXPECT_EQ(renderer->stagingBuffer.size, 8355840u) << "whatever size the renderer is made with";
    EXPECT_TRUE(renderer->stagingBuffer.bytes);
    EXPECT_EQ(renderer->frameWorkBuffer.size, 0u);
    EXPECT_FALSE(renderer->frameWorkBuffer.bytes);
    EXPECT_FALSE(renderer->playbackMode);
    EXPECT_FALSE(renderer->rootMaterial);
    EXPECT_FALSE(renderer->streamVertexBuffer);
    // The float probe hands its multisample buffer back to the cache, free for whoever fits it.
    EXPECT_FALSE(renderer->multisampleBuffer);
    // Taken by reference, since a copied entry would raise the use count read below. A count of 1
    // means that the cache's slot is the sole holder, which is what makes the buffer free.
    const auto& probed = renderer->resourceCaches->RenderBuffers().Entries();
    ASSERT_EQ(probed.size(), 1u);
    ASSERT_TRUE(probed[0].resource);
    EXPECT_EQ(probed[0].resource->InternalFormat(), GL_RGBA16F_ARB);
    EXPECT_EQ(probed[0].resource.use_count(), 1);

    const Fog& fog = *renderer->fog;
    EXPECT_FALSE(fog.enabled);
    EXPECT_EQ(fog.nearDistance, 0.0f);
    EXPECT_EQ(fog.farDistance, 1.0f);
    EXPECT_EQ(fog.density, 1.0f);
    EXPECT_EQ((std::array<float, 4>{fog.colour[0], fog.colour[1], fog.colour[2], fog.colour[3]}),
              (std::array<float, 4>{0, 0, 0, 1}));
    EXPECT_EQ(fog.falloff, 0);

    GLint maxSamples = 0;
    glGetIntegerv(GL_MAX_SAMPLES_EXT, &maxSamples);
    const RenderSettings& settings = *renderer->renderSettings;
    EXPECT_EQ(settings.maxSamples, maxSamples);
    EXPECT_EQ(settings.viewKind, 7);
    EXPECT_EQ(settings.batchLimit, 50);
    EXPECT_TRUE(settings.lights);
    EXPECT_TRUE(settings.shadows);
    EXPECT_FALSE(settings.camera);

    EXPECT_EQ(renderer->resourceCaches->Textures().Budget(), 100u);
    EXPECT_EQ(renderer->resourceCaches->RenderBuffers().Budget(), 70u);
    EXPECT_EQ(renderer->pingPong->Width(), 64);
    EXPECT_EQ(renderer->pingPong->Height(), 32);
    // The project's depth code comes back here, not a number of bits: 1001 gives a GL_RGBA16F_ARB
    // target in a later test, and 1002 is refused.
    EXPECT_EQ(renderer->pingPong->BitsPerChannel(), 1000);
    EXPECT_TRUE(renderer->canvasCache->working.empty());
    ASSERT_TRUE(renderer->dotTexture);
    // On llvmpipe: no Intel, and 4-sample half-float targets work.
    EXPECT_FALSE(renderer->intelGraphics);
    EXPECT_TRUE(renderer->floatMultisampleSupported);
    GlStateSnapshot::Capture();
}

TEST_F(RendererSetUp, CacheCapacitiesAreClampedTo64To2000) {
    struct Row {
        int given, kept;
    };
    // Both capacities get the same number, so a row checks the two caches at once. 10 is raised to
    // 64 and 5000 lowered to 2000; 128, 500 and the lower limit 64 itself stay as given.
    for (const Row& row : {Row{10, 64}, Row{5000, 2000}, Row{128, 128}, Row{500, 500}, Row{64, 64}}) {
        const auto renderer = NewRenderer(16, 16, row.given, row.given);
        EXPECT_EQ(renderer->textureCache->Capacity(), row.kept) << row.given;
        EXPECT_EQ(renderer->pixelDataCache->Capacity(), row.kept) << row.given;
    }
}

TEST_F(RendererSetUp, WithTheLogOnTheProgramTableWritesItsLog) {
    ::testing::internal::CaptureStdout();
    { const auto renderer = NewRenderer(16, 16, 128, 500, true); }
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.rfind(" ShaderProgramTable-Default Log \n", 0), 0u);
    EXPECT_NE(out.find(" End ShaderProgramTable Log \n"), std::string::npos);
    EXPECT_TRUE(LogShaders);
    // The switch is a global that outlives the renderer, as the check above shows. Left on, it
    // would reach tests that run later in this process.
    LogShaders = false;
}

TEST_F(RendererSetUp, AnUnsupportedColourDepthFailsConstruction) {
    try {
        NewRenderer(16, 16, 128, 500, false, NewProject(static_cast<oxel::project::BPC>(1002)));
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Unsupported BPC");
    }
}

// The dot is 32 x 32 with its centre at texel (16, 16). (16, 30) is 14 texels out and still 255;
// (16, 31) is 15 out and 0. Between them the fall is not a straight line from 255 to 0: at (24,
// 28), 0.5778 texels inside the rim, such a line would give 147, while 196 is expected.
TEST_F(RendererSetUp, TheSoftDotFadesOutBetween14And15TexelsFromTheCentre) {
    const auto renderer = NewRenderer(16, 16);
    const KtTexture& dot = *renderer->dotTexture;
    EXPECT_EQ(dot.Width(), 32);
    EXPECT_EQ(dot.Height(), 32);
    EXPECT_EQ(dot.InternalFormat(), GL_RGBA);
    EXPECT_EQ(dot.Filter(), GL_LINEAR);
    glBindTexture(GL_TEXTURE_2D, dot.Id());
    GLint wrap = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrap);
    glBindTexture(GL_TEXTURE_2D, 0);
    EXPECT_EQ(wrap, GL_CLAMP);

    const auto image = glaro::testing::ReadTexture(dot);
    struct Row {
        int x, y, v;
    };
    // (16, 1) lies exactly 15 texels out; (24, 28) at 14.4222 fades to trunc(196.95).
    for (const Row& r : {Row{16, 16, 255}, Row{16, 30, 255}, Row{16, 31, 0}, Row{16, 1, 0}, Row{27, 26, 46},
                         Row{24, 28, 196}, Row{0, 0, 0}}) {
        SCOPED_TRACE(::testing::Message() << r.x << ", " << r.y);
        // The four channels carry one value, so colour fades together with alpha.
        const std::uint8_t* p = image.At(r.x, r.y);
        EXPECT_EQ((std::array<int, 4>{p[0], p[1], p[2], p[3]}), (std::array<int, 4>{r.v, r.v, r.v, r.v}));
    }
    EXPECT_TRUE(glaro::testing::MatchesGolden(image, GLARO_GOLDEN_DIR, "soft-dot", 0, 0));
}

TEST_F(RendererSetUp, IntelIsFoundInTheVendorOrTheRendererText) {
    static const char* vendor = nullptr;
    static const char* rendererText = nullptr;
    GlApiPatch patch;
    patch.Table().GetString = [](GLenum name) -> const GLubyte* {
        return reinterpret_cast<const GLubyte*>(name == GL_VENDOR ? vendor : rendererText);
    };
    struct Row {
        const char* vendor;
        const char* renderer;
        bool intel;
    };
    // One of the two texts is enough, and letter case does not count: iNtEl inside a longer
    // renderer text matches. Intl and Inte each lack one letter of the word, so a looser match
    // would be caught here.
    const Row rows[] = {
        {"Intel", "Mesa", true},
        {"Mesa", "Mesa iNtEl(R) UHD Graphics", true},
        {"Mesa", "llvmpipe (LLVM 15.0.6, 256 bits)", false},
        {"Intl", "Inte", false},
    };
    for (const Row& row : rows) {
        vendor = row.vendor;
        rendererText = row.renderer;
        EXPECT_EQ(IsIntelGraphics(), row.intel) << row.vendor << " / " << row.renderer;
    }
}

TEST_F(RendererSetUp, RecreatingThePingPongReplacesItAtTheNewSize) {
    const auto renderer = NewRenderer(16, 16);
    const PingPongPtr old = renderer->pingPong;
    renderer->RecreatePingPong(40, 20, 1001);
    EXPECT_NE(renderer->pingPong, old);
    EXPECT_EQ(renderer->pingPong->Width(), 40);
    EXPECT_EQ(renderer->pingPong->BitsPerChannel(), 1001);
    EXPECT_EQ(renderer->pingPong->Target()->Texture()->InternalFormat(), GL_RGBA16F_ARB);
}

TEST_F(RendererSetUp, TheKeptMultisampleBufferIsReusedWhileItFits) {
    const auto renderer = NewRenderer(16, 16);
    const KtRenderBufferPtr large = renderer->MultisampleRenderBuffer(4, GL_RGBA, 1920, 1088);
    EXPECT_EQ(renderer->MultisampleRenderBuffer(4, GL_RGBA, 800, 600), large);
    // 800 x 600 would fit inside the kept 1920 x 1088 buffer, yet it is passed over because the
    // sample count differs.
    EXPECT_NE(renderer->MultisampleRenderBuffer(0, GL_RGBA, 800, 600), large);
    // The call above replaced the kept buffer, so the member now holds the 800 x 600 one. The last
    // request is a single texel wider at the same height, so width alone is enough to refuse it.
    const KtRenderBufferPtr zero = renderer->multisampleBuffer;
    EXPECT_NE(renderer->MultisampleRenderBuffer(0, GL_RGBA, 801, 600), zero) << "wider than the kept one";
}

// The buffer probe.
GLenum& InjectedStatus() {
    // The functions placed in the GL table carry no state of their own, so injected values and
    // counts live in function-level statics. These outlast a test: SetUp resets the draw count and
    // the sample list, and the status is set just before use.
    static GLenum status = 0;
    return status;
}
GLenum GLAPIENTRY ForcedStatus(GLenum) {
    return InjectedStatus();
}
int& DrawsSeen() {
    static int n = 0;
    return n;
}
void GLAPIENTRY CountingDraw(GLenum mode, GLint first, GLsizei count) {
    ++DrawsSeen();
    RealGl().DrawArrays(mode, first, count);
}
// The real call is made even when its answer is replaced, because glGetError also clears GL's
// flag. This needs CountingDraw installed with it; otherwise DrawsSeen stays 0 and the real answer
// goes through.
GLenum GLAPIENTRY ErrorAfterTheDraw() {
    const GLenum real = RealGl().GetError();
    return DrawsSeen() > 0 ? GLenum(GL_INVALID_OPERATION) : real;
}
std::vector<GLsizei>& SamplesAsked() {
    static std::vector<GLsizei> samples;
    return samples;
}
void GLAPIENTRY RecordingStorage(GLenum target, GLsizei samples, GLenum format, GLsizei w, GLsizei h) {
    SamplesAsked().push_back(samples);
    RealGl().RenderbufferStorageMultisample(target, samples, format, w, h);
}

class BufferProbe : public GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        renderer = NewRenderer(32, 32);
        DrawsSeen() = 0;
        SamplesAsked().clear();
    }
    void TearDown() override {
        renderer.reset();
        GlTest::TearDown();
    }
    // What a probe has to leave behind whatever its answer: no framebuffer, program or unit 0
    // texture bound, and vertex attribute array 0 switched off.
    static void ExpectRestingBindings() {
        const GlStateSnapshot state = GlStateSnapshot::Capture();
        EXPECT_EQ(state.framebuffer, 0);
        EXPECT_EQ(state.currentProgram, 0);
        EXPECT_EQ(state.texture2DUnit0, 0);
        // Starts at 1 so that a query that writes nothing fails the check.
        GLint enabled = 1;
        glGetVertexAttribiv(0, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
        EXPECT_EQ(enabled, 0);
    }
    std::unique_ptr<Renderer> renderer;
};

TEST_F(BufferProbe, BothColourDepthsWorkHereAndOtherCodesThrow) {
    for (const int bpc : {1000, 1001}) {
        EXPECT_TRUE(renderer->IsBufferSupported(1920, 1088, bpc)) << bpc;
        ExpectRestingBindings();
    }
    try {
        renderer->IsBufferSupported(1920, 1088, 1002);
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Unsupported BPC");
    }
}

TEST_F(BufferProbe, AGlErrorAfterTheTestDrawAnswersFalse) {
    {
        GlApiPatch patch;
        patch.Table().DrawArrays = CountingDraw;
        patch.Table().GetError = ErrorAfterTheDraw;
        EXPECT_FALSE(renderer->IsBufferSupported(64, 64, 1000));
    }
    // One draw shows that the probe got as far as drawing, so the false came after it. The
    // clean-up must run on this path too, down to taking the render buffer off the ping-pong's
    // framebuffer.
    EXPECT_EQ(DrawsSeen(), 1);
    ExpectRestingBindings();
    EXPECT_FALSE(renderer->pingPong->FrameBuffer()->RenderBufferAt(GL_COLOR_ATTACHMENT0_EXT));
}

TEST_F(BufferProbe, AnIncompleteFramebufferAnswersFalseWithTheAttachmentDetached) {
    {
        GlApiPatch patch;
        InjectedStatus() = GL_FRAMEBUFFER_UNSUPPORTED_EXT;
        patch.Table().CheckFramebufferStatus = ForcedStatus;
        patch.Table().DrawArrays = CountingDraw;
        EXPECT_FALSE(renderer->IsBufferSupported(64, 64, 1000));
    }
    // No draw at all: the status is checked first, and an incomplete framebuffer ends the probe
    // there.
    EXPECT_EQ(DrawsSeen(), 0);
    ExpectRestingBindings();
    EXPECT_FALSE(renderer->pingPong->FrameBuffer()->RenderBufferAt(GL_COLOR_ATTACHMENT0_EXT));
    // The attachment query speaks about the bound framebuffer, hence the bind. It asks GL itself,
    // since the object's own record, checked above, could be empty while GL still had the buffer
    // attached.
    renderer->pingPong->FrameBuffer()->Bind();
    GLint type = -1;
    glGetFramebufferAttachmentParameterivEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT,
                                             GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE_EXT, &type);
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    EXPECT_EQ(type, GL_NONE);
}

TEST_F(BufferProbe, FewerThanFourSamplesProbesWithoutMultisampling) {
    // Overwrites the limit that construction read from GL. With 2, the probe has to fall back to 0
    // samples rather than use the 2.
    renderer->renderSettings->maxSamples = 2;
    GlApiPatch patch;
    patch.Table().RenderbufferStorageMultisample = RecordingStorage;
    EXPECT_TRUE(renderer->IsBufferSupported(64, 64, 1000));
    ASSERT_FALSE(SamplesAsked().empty());
    for (const GLsizei s : SamplesAsked())
        EXPECT_EQ(s, 0);
}

TEST_F(BufferProbe, AFailedStorageProbeAnswersFalse) {
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    // Twice the largest texture side makes the width alone too big, whatever the driver's limit.
    // The failed allocation must come back as false, not as an exception.
    EXPECT_FALSE(renderer->IsBufferSupported(maxSize * 2, 16, 1000));
    ExpectRestingBindings();
}

// The facade: creation on the current context and the context rule.
struct NoContext : AbstractGlaroContext {
    void MakeCurrent() override {}
};

class GlaroFacade : public GlTest {
protected:
    void TearDown() override {
        // Some tests here leave another context or none current, so the test's own is put back
        // before the base fixture cleans up.
        glaro::testing::MakeTestContextCurrent();
        GlTest::TearDown();
    }
    static GlaroPtr NewEngine() {
        return Glaro::Create(std::make_shared<NoContext>(), NewProject(), enginetest::InstalledFonts(),
                             L"Software\\Lorvex", 50, false, 100, 70, 128, 500);
    }
    static glcontext::ContextHandle Second() {
        // Starts from the current handle and swaps the context alone, so the display stays the one
        // in use at the call.
        glcontext::ContextHandle handle = glcontext::Current();
        handle.context = glaro::testing::SharedSecondContext();
        return handle;
    }
};

TEST_F(GlaroFacade, CreationBuildsTheRendererOnTheCurrentContext) {
    const GlaroPtr engine = NewEngine();
    Renderer& renderer = GlaroTestAccess::TheRenderer(*engine);
    EXPECT_FALSE(renderer.intelGraphics);
    EXPECT_TRUE(renderer.floatMultisampleSupported);
    EXPECT_EQ(renderer.renderSettings->maxSamples, 4);
    EXPECT_EQ(renderer.pingPong->Width(), 1920);
    EXPECT_EQ(renderer.pingPong->Height(), 1088);
    EXPECT_EQ(engine->Shaders(), renderer.shaderManager->ProgramTable());
    int w = 0, h = 0;
    engine->PreviewBufferSize(w, h);
    EXPECT_EQ(w, 1920);
    EXPECT_EQ(h, 1088);
    EXPECT_TRUE(engine->IsBufferSupported(640, 480, 1001));
}

TEST_F(GlaroFacade, CreationNeedsACurrentContextAndAProject) {
    const glcontext::ContextHandle own = glcontext::Current();
    // An empty handle with the display releases the context. The old handle was saved first, since
    // it supplies that display and is made current again before the null arguments are tried.
    glcontext::MakeCurrent({}, own.display);
    EXPECT_THROW(NewEngine(), std::runtime_error);
    glcontext::MakeCurrent(own);
    EXPECT_THROW(Glaro::Create(nullptr, nullptr, nullptr, L"", 50, false, 100, 70, 128, 500),
                 std::invalid_argument);
}

TEST_F(GlaroFacade, ABracketedCallGivesTheCallersContextBack) {
    const GlaroPtr engine = NewEngine();
    const glcontext::ContextHandle own = glcontext::Current();
    const glcontext::ContextHandle second = Second();
    ASSERT_NE(second.context, nullptr);

    ASSERT_TRUE(glcontext::MakeCurrent(second));
    // The engine was made on the first context, so it has to switch to that one for the call and
    // then return to the second.
    engine->Clear();
    EXPECT_EQ(glcontext::Current().context, second.context);
    EXPECT_FALSE(kcore::gl::ContextPin::Held()) << "the record still held the engine's context";

    // With no context current, the engine's stays current afterwards.
    glcontext::MakeCurrent({}, own.display);
    engine->Clear();
    EXPECT_EQ(glcontext::Current().context, own.context);
}

TEST_F(GlaroFacade, DestructionGivesBackWhateverWasCurrent) {
    const glcontext::ContextHandle own = glcontext::Current();
    {
        GlaroPtr engine = NewEngine();
        ASSERT_TRUE(glcontext::MakeCurrent(Second()));
        engine.reset();
        EXPECT_EQ(glcontext::Current().context, Second().context);
    }
    glcontext::MakeCurrent(own);
    {
        GlaroPtr engine = NewEngine();
        glcontext::MakeCurrent({}, own.display);
        // Destruction with nothing current leaves nothing current, unlike Clear in the test above,
        // after which the engine's context stays.
        engine.reset();
        EXPECT_TRUE(glcontext::Current().IsNull());
    }
    glcontext::MakeCurrent(own);
}

} // namespace
