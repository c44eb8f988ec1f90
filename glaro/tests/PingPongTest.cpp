// The ping-pong pair: which canvas is source and target after each operation, what the framebuffer
// has attached, and what clears and fills leave in the textures.

#include "GlTest.h"
#include "PassBench.h"

#include <caches/ResourceCacheManager.h>
#include <core/PingPong.h>
#include <core/RenderSettings.h>
#include <core/ShaderManager.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

using namespace kcore::gl;
using namespace oxel::glaro::lib;
using glaro::testing::GlApiPatch;
using glaro::testing::GlTest;
using glaro::testing::ImageRGBA8;
using glaro::testing::ReadTexture;
using glaro::testing::RealGl;

namespace {

// The tests keep texture pointers as identities, because the pair's operations move textures
// between canvas objects: after an exchange the same canvas can hold another texture.
class PingPongPair : public GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        caches = std::make_unique<ResourceCacheManager>(100, 70);
        shaders = std::make_unique<ShaderManager>(false);
        settings = std::make_shared<RenderSettings>();
        // The pair shares the settings object with the fixture, so a test can change boundedClears
        // between two calls and have the next clear follow it.
        pingPong = std::make_unique<PingPong>(8, 8, 1000, *caches, settings);
    }
    void TearDown() override {
        // A test may end with the framebuffer or a texture still bound. Both bindings return to 0
        // before the objects are released, and the pair goes before the caches it was made with.
        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
        glBindTexture(GL_TEXTURE_2D, 0);
        pingPong.reset();
        shaders.reset();
        caches.reset();
        GlTest::TearDown();
    }
    // The fill value goes into all four channels of a square texture. The canvas gets no requested
    // dimensions here; a test that depends on the used area sets them itself.
    CanvasPtr NewCanvas(int size, std::uint8_t fill) {
        auto texture = std::make_shared<KtTexture>(GL_TEXTURE_2D, GL_RGBA, size, size, GL_RGBA,
                                                   GL_UNSIGNED_BYTE, GL_NEAREST);
        glaro::testing::WriteTexture(*texture, ImageRGBA8(size, size, fill));
        return std::make_shared<Canvas>(texture);
    }
    // This asks GL itself instead of the pair's own record, so it shows what a draw would really
    // write to. If the query fails, the -1 becomes the largest GLuint and matches no expected
    // texture.
    GLuint Attached() {
        GLint name = -1;
        glGetFramebufferAttachmentParameterivEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT,
                                                 GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME_EXT, &name);
        return GLuint(name);
    }
    // GL reports the 2D binding of the active unit, so unit 0 is selected for the query and the
    // caller's unit is put back afterwards.
    GLint BoundOnUnit0() {
        GLint active = 0, bound = -1;
        glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
        glActiveTexture(GL_TEXTURE0);
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        glActiveTexture(active);
        return bound;
    }

    std::unique_ptr<ResourceCacheManager> caches;
    std::unique_ptr<ShaderManager> shaders;
    std::shared_ptr<RenderSettings> settings;
    std::unique_ptr<PingPong> pingPong;
};

TEST_F(PingPongPair, ConstructionMakesTwoTargetsOfTheBitDepth) {
    // The depth passed in decides the texture format: 1000 gives GL_RGBA, 1001 gives the
    // half-float format, and 1002 is refused with an exception.
    EXPECT_EQ(pingPong->BitsPerChannel(), 1000);
    EXPECT_NE(pingPong->CanvasA()->Texture(), pingPong->Target()->Texture());
    EXPECT_EQ(pingPong->Target()->Texture()->InternalFormat(), GL_RGBA);
    EXPECT_EQ(pingPong->Target()->RenderedWidth(), 8u);
    // With no outside canvas bound, the source is canvas A itself.
    EXPECT_EQ(pingPong->Source(), pingPong->CanvasA());
    EXPECT_NE(pingPong->FrameBuffer()->Id(), pingPong->MultisampleFrameBuffer()->Id());

    const PingPong halfFloat(4, 4, 1001, *caches);
    EXPECT_EQ(halfFloat.Target()->Texture()->InternalFormat(), GL_RGBA16F_ARB);
    EXPECT_THROW(PingPong(4, 4, 1002, *caches), std::runtime_error);
}

TEST_F(PingPongPair, BindAttachesTheTargetAndBindsTheSource) {
    pingPong->Bind();
    EXPECT_EQ(Attached(), pingPong->Target()->Texture()->Id());
    EXPECT_EQ(BoundOnUnit0(), GLint(pingPong->CanvasA()->Texture()->Id()));
    pingPong->Unbind();
    const auto state = glaro::testing::GlStateSnapshot::Capture();
    EXPECT_EQ(state.framebuffer, 0);
    EXPECT_EQ(state.texture2DUnit0, 0);
    // Unbind also takes the texture off the framebuffer object. Binding framebuffer 0 alone would
    // leave it attached there.
    EXPECT_FALSE(pingPong->FrameBuffer()->TextureAt(GL_COLOR_ATTACHMENT0_EXT));
}

TEST_F(PingPongPair, AttachingTheSameTargetTwiceRestoresEverything) {
    pingPong->Bind();
    const CanvasPtr t = NewCanvas(4, 9);
    // At downsample 1 a 4 x 4 request uses 2 x 2 texels. The resulting rendered width of 2 tells
    // the canvas's own fields from those of the pair's 8 x 8 target.
    t->SetDimensions(4, 4, 1);
    const KtTexturePtr aTexture = pingPong->CanvasA()->Texture();
    const KtTexturePtr bTexture = pingPong->Target()->Texture();
    const KtTexturePtr tTexture = t->Texture();

    // Attaching exchanges the contents of the two canvas objects: the target now holds t's
    // texture, and t keeps the pair's texture until the second call.
    pingPong->AttachTarget(t);
    EXPECT_EQ(pingPong->Target()->Texture(), tTexture);
    EXPECT_EQ(t->Texture(), bTexture);
    EXPECT_EQ(Attached(), tTexture->Id());
    EXPECT_EQ(pingPong->Target()->RenderedWidth(), 2u) << "every field moves with the texture";

    // The same call undoes the exchange, so t has its own texture and rendered width back and the
    // pair's texture is attached again. Later tests use this pair of calls to draw into a canvas
    // of their own.
    pingPong->AttachTarget(t);
    EXPECT_EQ(pingPong->Target()->Texture(), bTexture);
    EXPECT_EQ(pingPong->CanvasA()->Texture(), aTexture);
    EXPECT_EQ(t->Texture(), tTexture);
    EXPECT_EQ(t->RenderedWidth(), 2u);
    EXPECT_EQ(Attached(), bTexture->Id());
    pingPong->Unbind();
}

TEST_F(PingPongPair, SwapAfterAnOutsideSourceDropsItAndExchangesTheCanvases) {
    pingPong->Bind();
    const CanvasPtr outside = NewCanvas(4, 7);
    const KtTexturePtr outsideTexture = outside->Texture();
    // An outside canvas takes the place of canvas A as the source, without changing which textures
    // the pair holds.
    pingPong->BindTexture(outside);
    EXPECT_EQ(pingPong->Source(), outside);
    EXPECT_EQ(BoundOnUnit0(), GLint(outsideTexture->Id()));

    const KtTexturePtr formerA = pingPong->CanvasA()->Texture();
    const KtTexturePtr drawn = pingPong->Target()->Texture();
    // Unit 1 is made active so that the checks below prove Swap selects unit 0 itself and does not
    // bind to whichever unit the caller left.
    glActiveTexture(GL_TEXTURE1);
    // The texture just drawn becomes canvas A and is bound for reading, while the former A is
    // attached as the next target. The outside source is let go and takes no part in the exchange.
    pingPong->Swap();
    EXPECT_FALSE(pingPong->HasBoundSource());
    EXPECT_EQ(outside->Texture(), outsideTexture) << "the outside canvas is untouched";
    EXPECT_EQ(pingPong->CanvasA()->Texture(), drawn);
    EXPECT_EQ(pingPong->Target()->Texture(), formerA);
    EXPECT_EQ(Attached(), formerA->Id());
    const auto state = glaro::testing::GlStateSnapshot::Capture();
    EXPECT_EQ(state.activeTexture, GL_TEXTURE0);
    EXPECT_EQ(state.texture2DUnit0, GLint(drawn->Id()));
    pingPong->Unbind();
}

TEST_F(PingPongPair, ReleasingAndExchangingTheSource) {
    // The result tells the two cases apart: -1 when no outside source was bound, 0 when one was
    // released.
    EXPECT_EQ(pingPong->ReleaseBoundSource(), -1);
    pingPong->RebindSource(NewCanvas(4, 1));
    EXPECT_TRUE(pingPong->HasOverrideCanvas());
    EXPECT_EQ(pingPong->ReleaseBoundSource(), 0);
    EXPECT_FALSE(pingPong->HasBoundSource());

    const CanvasPtr t = NewCanvas(4, 3);
    const KtTexturePtr tTexture = t->Texture();
    const KtTexturePtr aTexture = pingPong->CanvasA()->Texture();
    // This is the source's counterpart of AttachTarget: t and canvas A trade textures, and the new
    // one is bound on unit 0 at once.
    pingPong->ExchangeSource(t);
    EXPECT_EQ(pingPong->CanvasA()->Texture(), tTexture);
    EXPECT_EQ(t->Texture(), aTexture);
    EXPECT_EQ(BoundOnUnit0(), GLint(tTexture->Id()));
    // The pair was not bound in this test, so the texture binding is undone by hand instead of
    // through Unbind.
    glBindTexture(GL_TEXTURE_2D, 0);
}

TEST_F(PingPongPair, ClearingAnOutsideCanvasBlanksItsWholeTextureAndLeavesThePairAlone) {
    pingPong->Bind();
    const CanvasPtr t = NewCanvas(4, 200);
    t->SetDimensions(2, 2, 2); // only a corner in use: the clear still covers every texel
    const KtTexturePtr aTexture = pingPong->CanvasA()->Texture();
    const KtTexturePtr bTexture = pingPong->Target()->Texture();
    // The outside canvas is cleared without being exchanged into the pair: both pair textures stay
    // where they were and the target is attached again afterwards.
    pingPong->Clear(*shaders, ClearArea::Whole(), t);
    EXPECT_EQ(pingPong->CanvasA()->Texture(), aTexture);
    EXPECT_EQ(pingPong->Target()->Texture(), bTexture);
    EXPECT_EQ(Attached(), bTexture->Id());
    pingPong->Unbind();
    const ImageRGBA8 image = ReadTexture(*t->Texture());
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_PIXEL_NEAR(image, x, y, {0, 0, 0, 0});
    const auto state = glaro::testing::GlStateSnapshot::Capture();
    glaro::testing::ExpectPassEndState(state);
    EXPECT_EQ(state.currentProgram, 0);
}

TEST_F(PingPongPair, ClearingTheSourceBlanksCanvasAOnly) {
    pingPong->Bind();
    // The two textures get different values, so the checks can tell a cleared source from an
    // untouched target.
    glaro::testing::WriteTexture(*pingPong->CanvasA()->Texture(), ImageRGBA8(8, 8, 50));
    glaro::testing::WriteTexture(*pingPong->Target()->Texture(), ImageRGBA8(8, 8, 60));
    const KtTexturePtr aTexture = pingPong->CanvasA()->Texture();
    pingPong->Clear(*shaders, ClearArea::Whole(), PingPongCanvas::Source);
    EXPECT_EQ(pingPong->CanvasA()->Texture(), aTexture);
    pingPong->Unbind();
    // Texel (7, 7) is the far corner of the 8 x 8 texture, so a clear that stopped short would
    // leave 50 here.
    EXPECT_PIXEL_NEAR(ReadTexture(*aTexture), 7, 7, {0, 0, 0, 0});
    EXPECT_PIXEL_NEAR(ReadTexture(*pingPong->Target()->Texture()), 7, 7, {60, 60, 60, 60});
}

// A whole clear of the target writes exactly what the transparent fill over the texture writes, whatever
// state the caller left on (blending, a scissor, a colour mask), and keeps the fill's lasting state.
TEST_F(PingPongPair, ClearingTheTargetWritesWhatTheFillWouldInEveryState) {
    // Each row switches one piece of GL state on and off again. The lambdas capture nothing, which
    // lets them convert to plain function pointers.
    struct Row {
        const char* name;
        void (*on)();
        void (*off)();
    };
    // The states change what a transparent fill leaves of the 90s. With this blending the result
    // is 0 + 90 * (1 - 0) = 90, so the picture stays. The scissor limits the blanking to the lower
    // left 4 x 4 texels, and the mask keeps red at 90.
    const Row rows[] = {
        {"resting", [] {}, [] {}},
        {"blending",
         [] {
             Gl().Enable(GL_BLEND);
             glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
         },
         [] {
             Gl().Disable(GL_BLEND);
             glBlendFunc(GL_ONE, GL_ZERO);
         }},
        {"scissor",
         [] {
             Gl().Enable(GL_SCISSOR_TEST);
             Gl().Scissor(0, 0, 4, 4);
         },
         [] { Gl().Disable(GL_SCISSOR_TEST); }},
        {"colour mask", [] { Gl().ColorMask(GL_FALSE, GL_TRUE, GL_TRUE, GL_TRUE); },
         [] { Gl().ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE); }},
    };
    const KtTexturePtr target = pingPong->Target()->Texture();
    // Both variants start from the same picture and differ in the one call between on and off. The
    // state is switched off before the texture is read and before the next run writes to it.
    const auto after = [&](const Row& row, bool fill) {
        glaro::testing::WriteTexture(*target, ImageRGBA8(8, 8, 90));
        pingPong->Bind();
        row.on();
        if (fill)
            FillRectangle(8, 8, *shaders, 0, 0, 0, 0, 0, 0);
        else
            pingPong->Clear(*shaders);
        row.off();
        pingPong->Unbind();
        return ReadTexture(*target);
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_TRUE(glaro::testing::ImageNear(after(row, false), after(row, true), 0, 0, "clear-target"));
    }
    // The comparison above would also hold if neither the clear nor the fill wrote anything, so
    // the resting state is checked against real zeros as well.
    EXPECT_PIXEL_NEAR(after(rows[0], false), 7, 7, {0, 0, 0, 0});

    // The caller's clear colour and scissor box survive; the viewport is the texture's, no program.
    Gl().ClearColor(0.25f, 0.5f, 0.75f, 1.0f);
    Gl().Scissor(1, 2, 3, 4);
    // The 2 x 2 viewport is smaller than the texture, so the 8 read back below can come only from
    // the clear.
    Gl().Viewport(0, 0, 2, 2);
    pingPong->Bind();
    pingPong->Clear(*shaders);
    pingPong->Unbind();
    GLfloat colour[4];
    GLint box[4], viewport[4], program = -1;
    glGetFloatv(GL_COLOR_CLEAR_VALUE, colour);
    glGetIntegerv(GL_SCISSOR_BOX, box);
    glGetIntegerv(GL_VIEWPORT, viewport);
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    // One component stands for each setting: 0.5 is the caller's green and 3 the caller's scissor
    // width, both of which a clear might have replaced.
    EXPECT_EQ(colour[1], 0.5f);
    EXPECT_EQ(box[2], 3);
    EXPECT_EQ(viewport[2], 8);
    EXPECT_EQ(program, 0);
    EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
    Gl().ClearColor(0, 0, 0, 0);
}

// The bounded clear blanks the request's used area at the downsample and its margin (2 texels and
// a fiftieth of the used extent) within the texture, and leaves every other texel's picture; with
// the bounded clears switched off it blanks the whole texture.
TEST_F(PingPongPair, ClearingTheUsedAreaBlanksItAndItsMarginOnly) {
    // The last two fields give the size of the rectangle expected to be blank, measured from texel
    // (0, 0). A row with bounded set to false expects the whole 128 x 128 texture.
    struct Row {
        const char* name;
        std::int32_t width, height;
        int downsample;
        bool bounded;
        int clearedWidth, clearedHeight;
    };
    // At downsample 2, 100 x 10 gives 100 + 2 + 2 = 104 by 10 + 2 + 0 = 12. At downsample 1 the
    // used width is 50, so 50 + 2 + 1 = 53. A 200 x 300 request is scaled by 128 / 300 to a width
    // of 85.3, rounded up to 86, and 86 + 2 + 1 = 89; its height stops at 128. An empty request
    // leaves just the margin of 2.
    const Row rows[] = {
        {"small request", 3, 2, 3, true, 5, 4},  {"margin grows with the extent", 100, 10, 2, true, 104, 12},
        {"half size", 100, 40, 1, true, 53, 22}, {"larger than the texture", 200, 300, 3, true, 89, 128},
        {"nothing in use", 0, 5, 3, true, 2, 2}, {"switched off", 3, 2, 3, false, 128, 128},
    };
    pingPong->Bind();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const CanvasPtr canvas = NewCanvas(128, 90);
        // The fresh canvas is exchanged in as the target, and the second AttachTarget below gives
        // it its texture back. Without that second call the read at the end would look at the
        // pair's own texture.
        pingPong->AttachTarget(canvas);
        settings->boundedClears = row.bounded;
        pingPong->Clear(*shaders, ClearArea::Used(row.width, row.height, row.downsample));
        // The settings object is shared with the pair, so the switch goes back on before the next
        // row and before the source clear after the loop.
        settings->boundedClears = true;
        GLint viewport[4];
        glGetIntegerv(GL_VIEWPORT, viewport);
        EXPECT_EQ(viewport[2], 128) << "the viewport is the texture's, as after a whole clear";
        pingPong->AttachTarget(canvas);
        ImageRGBA8 expected(128, 128, 90);
        for (int y = 0; y < row.clearedHeight; ++y)
            for (int x = 0; x < row.clearedWidth; ++x)
                std::fill_n(expected.At(x, y), 4, std::uint8_t(0));
        EXPECT_TRUE(glaro::testing::ImageNear(ReadTexture(*canvas->Texture()), expected, 0, 0, "clear-used"));
    }

    // The source's variant clears canvas A the same way and leaves canvas B alone.
    glaro::testing::WriteTexture(*pingPong->CanvasA()->Texture(), ImageRGBA8(8, 8, 50));
    glaro::testing::WriteTexture(*pingPong->Target()->Texture(), ImageRGBA8(8, 8, 60));
    pingPong->Clear(*shaders, ClearArea::Used(3, 2, 3), PingPongCanvas::Source);
    pingPong->Unbind();
    const ImageRGBA8 a = ReadTexture(*pingPong->CanvasA()->Texture());
    // The 3 x 2 request clears 5 x 4 texels, as in the first row above. Texel (4, 3) is the last
    // one inside; (5, 3) and (4, 4) are the first ones beyond it on each axis.
    EXPECT_PIXEL_NEAR(a, 4, 3, {0, 0, 0, 0});
    EXPECT_PIXEL_NEAR(a, 5, 3, {50, 50, 50, 50});
    EXPECT_PIXEL_NEAR(a, 4, 4, {50, 50, 50, 50});
    EXPECT_PIXEL_NEAR(ReadTexture(*pingPong->Target()->Texture()), 0, 0, {60, 60, 60, 60});
}

// Around a picture that its draw then covers, the clear leaves the used area alone and blanks the
// margin beside and above it (or the rest of the texture); under a state in which the draw would
// not overwrite, or with the bounded clears switched off, it clears the used area as well. A colour
// mask keeps its channels in the bounded clears as in a glClear.
TEST_F(PingPongPair, ClearingAroundTheUsedAreaLeavesItToTheDraw) {
    // The used size marks the hole the clear leaves for the draw, and the cleared size the outer
    // edge of the blanked area. With usedCleared set there is no hole.
    struct Row {
        const char* name;
        std::int32_t width, height;
        bool wholeTexture, bounded, blending, maskAlpha;
        int usedWidth, usedHeight, clearedWidth, clearedHeight;
        bool usedCleared;
    };
    // For 100 x 10 the margin reaches 104 x 12 around the hole. The 300 x 5 request is scaled by
    // 128 / 300: its height of 2.13 rounds up to 3 and the margin takes it to 5, while its width
    // fills the texture and leaves no room beside it.
    const Row rows[] = {
        {"margin", 100, 10, false, true, false, false, 100, 10, 104, 12, false},
        {"whole texture", 30, 20, true, true, false, false, 30, 20, 128, 128, false},
        {"nothing in use", 0, 5, false, true, false, false, 0, 0, 2, 2, true},
        {"request beyond the texture", 300, 5, false, true, false, false, 128, 3, 128, 5, false},
        {"blending", 100, 10, false, true, true, false, 100, 10, 128, 128, true},
        {"switched off", 100, 10, false, false, false, false, 100, 10, 128, 128, true},
        {"alpha masked", 100, 10, false, true, false, true, 100, 10, 104, 12, false},
    };
    pingPong->Bind();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const CanvasPtr canvas = NewCanvas(128, 90);
        pingPong->AttachTarget(canvas);
        settings->boundedClears = row.bounded;
        // These factors still amount to a plain overwrite, so the clear can blank the texels. The
        // row shows that having blending enabled is enough to make it take in the used area and
        // the whole texture.
        if (row.blending) {
            Gl().Enable(GL_BLEND);
            glBlendFunc(GL_ONE, GL_ZERO);
        }
        if (row.maskAlpha)
            Gl().ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
        pingPong->Clear(*shaders, ClearArea::AroundUsed(row.width, row.height, 2, row.wholeTexture));
        // The mask and blending are reset before the next row writes its picture, since they are
        // context state and would carry over.
        Gl().ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        Gl().Disable(GL_BLEND);
        settings->boundedClears = true;
        pingPong->AttachTarget(canvas);
        ImageRGBA8 expected(128, 128, 90);
        // The expected picture is 90 everywhere, with the cleared rectangle blanked except for the
        // hole. Under the alpha mask three bytes are zeroed per texel, which leaves alpha at 90.
        for (int y = 0; y < row.clearedHeight; ++y)
            for (int x = 0; x < row.clearedWidth; ++x)
                if (row.usedCleared || x >= row.usedWidth || y >= row.usedHeight)
                    std::fill_n(expected.At(x, y), row.maskAlpha ? 3 : 4, std::uint8_t(0));
        EXPECT_TRUE(
            glaro::testing::ImageNear(ReadTexture(*canvas->Texture()), expected, 0, 0, "clear-around"));
    }
    pingPong->Unbind();
}

// A target readied for a pass: what was asked of it cleared and nothing else, the viewport over its
// used area, the projection spanning its requested frame (which a downsized texture holds smaller).
TEST_F(PingPongPair, ReadyingTheTargetClearsWhatIsAskedAndFramesThePass) {
    // An empty optional asks for no clear at all, so the canvas keeps its 90s; that differs from a
    // clear with an empty area.
    const struct {
        const char* name;
        std::optional<ClearArea> clear;
        std::uint8_t left;
    } rows[] = {{"nothing cleared", std::nullopt, 90}, {"cleared whole", ClearArea::Whole(), 0}};
    pingPong->Bind();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const CanvasPtr canvas = NewCanvas(16, 90);
        // Twice the texture's width asked for: a scale of one half, 16 x 4 texels in use.
        canvas->SetDimensions(32, 8, 2);
        pingPong->AttachTarget(canvas);
        // The viewport and the projection start with values that cannot pass the checks, so both
        // must have been set by ReadyTarget.
        glViewport(0, 0, 1, 1);
        float projection[16] = {};
        pingPong->ReadyTarget(*shaders, row.clear, projection);
        GLint viewport[4] = {};
        glGetIntegerv(GL_VIEWPORT, viewport);
        EXPECT_EQ(std::vector<GLint>(viewport, viewport + 4), (std::vector<GLint>{0, 0, 16, 4}));
        // Column-major: the requested frame's corners go to the clip space's.
        for (const auto& [x, y, clipX, clipY] : {std::array<float, 4>{0, 0, -1, -1}, {32, 8, 1, 1}}) {
            // The projection spans the requested 32 x 8 frame, not the 16 x 4 texels in use: x =
            // 32 has to give 1, as in 32 * 2 / 32 - 1. Draws can thus keep the request's
            // coordinates while the viewport does the downsizing.
            EXPECT_NEAR(projection[0] * x + projection[4] * y + projection[12], clipX, 1e-5);
            EXPECT_NEAR(projection[1] * x + projection[5] * y + projection[13], clipY, 1e-5);
        }
        pingPong->AttachTarget(canvas);
        // Texel (15, 15) is outside the 16 x 4 used area, so a value of 0 there shows that the
        // whole texture was cleared, while 90 shows that nothing touched it.
        EXPECT_PIXEL_NEAR(ReadTexture(*canvas->Texture()), 15, 15, {row.left, row.left, row.left, row.left});
    }
    pingPong->Unbind();
}

TEST_F(PingPongPair, FillRectangleWithBlendingOffOverwritesTheCoveredTexels) {
    pingPong->Bind();
    glaro::testing::WriteTexture(*pingPong->Target()->Texture(), ImageRGBA8(8, 8, 90));
    // With blending off, a transparent colour is written like any other, so this fill erases the 4
    // x 4 corner instead of leaving it as it was.
    FillRectangle(4, 4, *shaders, 0, 0, 0, 0, 0, 0);
    FillRectangle(8, 8, *shaders, 4, 4, 1, 0.5f, 0, 1); // the rectangle is 8 x 8 from (4, 4): clipped
    pingPong->Unbind();
    const ImageRGBA8 image = ReadTexture(*pingPong->Target()->Texture());
    EXPECT_PIXEL_NEAR(image, 0, 0, {0, 0, 0, 0});
    EXPECT_PIXEL_NEAR(image, 3, 3, {0, 0, 0, 0});
    // Column 4 is past the first rectangle and row 3 is below the second, so this texel keeps its
    // 90.
    EXPECT_PIXEL_NEAR(image, 4, 3, {90, 90, 90, 90});
    EXPECT_PIXEL_NEAR(image, 5, 5, {255, 128, 0, 255});
    EXPECT_FALSE(shaders->CurrentProgram());

    // An array buffer left bound by someone else: the corners still come from client memory.
    pingPong->Bind();
    {
        // While an array buffer is bound, GL reads a vertex pointer as an offset into that buffer.
        // The fill has to deal with the stray binding itself for its corners to arrive.
        glaro::testing::StrayArrayBuffer stray;
        FillRectangle(8, 8, *shaders, 0, 0, 0, 0, 1, 1);
        EXPECT_EQ(stray.Misses(), 0);
    }
    pingPong->Unbind();
    EXPECT_PIXEL_NEAR(ReadTexture(*pingPong->Target()->Texture()), 6, 2, {0, 0, 255, 255});
}

TEST_F(PingPongPair, AMultisampleDrawIsResolvedIntoTheTarget) {
    pingPong->Bind();
    GLint maxSamples = 0;
    glGetIntegerv(GL_MAX_SAMPLES_EXT, &maxSamples);
    // The sample count is capped by what the context offers, so the test also runs where fewer
    // than 4 samples are supported.
    const KtRenderBufferPtr buffer = caches->CreateRenderBuffer(std::min(4, maxSamples), GL_RGBA, 8, 8);
    // Attaching also makes the multisample framebuffer the bound one, so the glClear below stands
    // in for a draw into the render buffer and not into the target.
    pingPong->AttachMultisample(buffer, GL_COLOR_ATTACHMENT0_EXT);
    EXPECT_EQ(glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT), GLenum(GL_FRAMEBUFFER_COMPLETE_EXT));
    Gl().ClearColor(0.2f, 0.4f, 0.6f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    Gl().ClearColor(0, 0, 0, 0);
    // Resolving copies the samples into the target's texture, detaches the render buffer and binds
    // the ordinary framebuffer again, so that later draws reach the target. The colour arrives as
    // 0.2 * 255 = 51, 102 and 153.
    pingPong->ResolveMultisample(GL_COLOR_ATTACHMENT0_EXT);
    EXPECT_FALSE(pingPong->MultisampleFrameBuffer()->RenderBufferAt(GL_COLOR_ATTACHMENT0_EXT));
    GLint bound = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &bound);
    EXPECT_EQ(GLuint(bound), pingPong->FrameBuffer()->Id());
    pingPong->Unbind();
    EXPECT_PIXEL_NEAR(ReadTexture(*pingPong->Target()->Texture()), 3, 3, {51, 102, 153, 255});
}

// LogBlit has to fit a plain GL function pointer and cannot capture anything, so the log lives in
// a static. It outlasts a single case and must be emptied before each one.
std::vector<std::array<GLint, 4>>& LoggedBlits() {
    static std::vector<std::array<GLint, 4>> blits; // destination x0, y0, x1, y1
    return blits;
}
void GLAPIENTRY LogBlit(GLint x0, GLint y0, GLint x1, GLint y1, GLint dx0, GLint dy0, GLint dx1, GLint dy1,
                        GLbitfield mask, GLenum filter) {
    // The resolve must copy a rectangle onto the same place in the target, neither moved nor
    // scaled.
    EXPECT_EQ((std::array<GLint, 4>{x0, y0, x1, y1}), (std::array<GLint, 4>{dx0, dy0, dx1, dy1}));
    LoggedBlits().push_back({dx0, dy0, dx1, dy1});
    // The real function is called as well, so the pixels are resolved and can be checked alongside
    // the log.
    RealGl().BlitFramebuffer(x0, y0, x1, y1, dx0, dy0, dx1, dy1, mask, filter);
}

// A resolve region limits the blit to its clipped rectangle and leaves the rest of the target as
// it was; an empty region blits nothing; clearing it resolves the whole target again.
TEST_F(PingPongPair, AResolveRegionLimitsTheBlit) {
    struct Case {
        std::optional<PixelRect> region;
        std::vector<std::array<GLint, 4>> blits;
    };
    // A region is given as x, y, width and height, whereas the log holds two corners: {2, 1, 3, 4}
    // becomes 2, 1 to 5, 5. The region {-3, 6, 20, 20} reaches from x -3 to 17 and y 6 to 26, and
    // is cut to 0, 6 to 8, 8.
    const Case cases[] = {
        {PixelRect{2, 1, 3, 4}, {{2, 1, 5, 5}}},
        {PixelRect{-3, 6, 20, 20}, {{0, 6, 8, 8}}}, // clipped to the 8 x 8 target
        {PixelRect{9, 0, 2, 2}, {}},                // wholly outside
        {PixelRect{1, 1, 0, 5}, {}},                // empty
        {std::nullopt, {{0, 0, 8, 8}}},
    };
    GLint maxSamples = 0;
    glGetIntegerv(GL_MAX_SAMPLES_EXT, &maxSamples);
    for (const Case& c : cases) {
        // The trace packs the region into one number to tell the cases apart: {2, 1, 3, 4} reads
        // 2134, and -1 means no region.
        SCOPED_TRACE(
            c.region ? c.region->x * 1000 + c.region->y * 100 + c.region->width * 10 + c.region->height : -1);
        // The target starts at 90 in each case, so texels outside the region can be told from the
        // resolved colour.
        glaro::testing::WriteTexture(*pingPong->Target()->Texture(), ImageRGBA8(8, 8, 90));
        pingPong->Bind();
        const KtRenderBufferPtr buffer = caches->CreateRenderBuffer(std::min(4, maxSamples), GL_RGBA, 8, 8);
        pingPong->AttachMultisample(buffer, GL_COLOR_ATTACHMENT0_EXT);
        Gl().ClearColor(0.2f, 0.4f, 0.6f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        Gl().ClearColor(0, 0, 0, 0);
        pingPong->SetResolveRegion(c.region);
        LoggedBlits().clear();
        {
            // The patch is confined to this block, so that just the resolve goes through LogBlit.
            GlApiPatch patch;
            patch.Table().BlitFramebuffer = LogBlit;
            pingPong->ResolveMultisample(GL_COLOR_ATTACHMENT0_EXT);
        }
        // The region stays with the pair until it is replaced, so it is removed before the next
        // case.
        pingPong->SetResolveRegion(std::nullopt);
        // The render buffer is detached even when the region is empty and nothing was blitted.
        EXPECT_FALSE(pingPong->MultisampleFrameBuffer()->RenderBufferAt(GL_COLOR_ATTACHMENT0_EXT));
        pingPong->Unbind();
        EXPECT_EQ(LoggedBlits(), c.blits);
        const ImageRGBA8 image = ReadTexture(*pingPong->Target()->Texture());
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                // The upper bounds are exclusive: a blit to 5, 5 covers texels up to 4. With no
                // blits the search finds nothing, so the whole target is expected to keep its 90s.
                const bool inside = std::any_of(c.blits.begin(), c.blits.end(), [&](const auto& b) {
                    return x >= b[0] && y >= b[1] && x < b[2] && y < b[3];
                });
                if (inside)
                    EXPECT_PIXEL_NEAR(image, x, y, {51, 102, 153, 255});
                else
                    EXPECT_PIXEL_NEAR(image, x, y, {90, 90, 90, 90});
            }
    }
}

} // namespace
