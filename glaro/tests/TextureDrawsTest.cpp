// Copying a texture through a table program: the background each program lays under the picture,
// and the blend state left afterwards.

#include "MaterialTestSupport.h"
#include "PassBench.h"

#include <core/TextureDraws.h>

#include <gtest/gtest.h>

using namespace materialtest;
using glaro::testing::ReadTexture;
using kcore::gl::KtShaderProgramTable;

namespace {
// Fixture for the copy tests, which draw through the renderer's own ping-pong frame buffer and
// shader manager instead of making their own. That frame buffer is shared, so a copy has to leave
// it without the target attached. Each test fills a small source, runs CopyTextureThroughProgram
// into a target and reads the target back.
class TextureCopy : public RendererTest {};
} // namespace

// The source is fully transparent, so what reaches the target is the background alone. With the
// colour below, 0.2, 0.4 and 0.6 become 51, 102 and 153 in bytes. The expected alpha is 0 in each
// case although the colour's own alpha is 0.8.
TEST_F(TextureCopy, EachProgramLaysItsBackgroundUnderATransparentPicture) {
    const auto source = std::make_shared<kcore::gl::KtTexture>(GL_TEXTURE_2D, GL_RGBA, 2, 2, GL_RGBA,
                                                               GL_UNSIGNED_BYTE, GL_NEAREST);
    FillCanvas(Canvas(source), {0, 0, 0, 0});
    const float colour[4] = {0.2f, 0.4f, 0.6f, 0.8f};
    struct Case {
        int program;
        glaro::testing::Rgba8 background;
    };
    // The single-channel programs spread one component of the colour over red, green and blue: red
    // gives 51, green 102, blue 153. The premultiplied program is expected to lay no background,
    // whatever colour it is given.
    const Case cases[] = {
        {KtShaderProgramTable::TextureRGBA, {51, 102, 153, 0}},
        {KtShaderProgramTable::TextureRRRA, {51, 51, 51, 0}},
        {KtShaderProgramTable::TextureGGGA, {102, 102, 102, 0}},
        {KtShaderProgramTable::TextureBlueA, {153, 153, 153, 0}},
        {KtShaderProgramTable::TextureRGBAPreMult, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        const auto target = std::make_shared<kcore::gl::KtTexture>(GL_TEXTURE_2D, GL_RGBA, 4, 4, GL_RGBA,
                                                                   GL_UNSIGNED_BYTE, GL_NEAREST);
        // No case expects 9 in any channel, so a draw that missed part of the target would show up
        // as leftover fill.
        FillCanvas(Canvas(target), {9, 9, 9, 9});
        CopyTextureThroughProgram(4, 4, target, source, renderer->pingPong->FrameBuffer(),
                                  *renderer->shaderManager, c.program, colour, false);
        EXPECT_TRUE(Uniform(*target, c.background)) << c.program;
        // The snapshot is taken straight after the copy, before anything else can touch GL.
        // Blending is switched off again, but the blend function stays at GL_ONE, GL_ONE: a copy
        // with a background changes it and does not put the earlier one back.
        const auto state = glaro::testing::GlStateSnapshot::Capture();
        EXPECT_FALSE(state.blend);
        EXPECT_EQ(state.blendSrcRgb, GL_ONE);
        EXPECT_EQ(state.blendDstRgb, GL_ONE);
        EXPECT_EQ(state.currentProgram, 0);
        EXPECT_EQ(state.framebuffer, 0);
        EXPECT_EQ(state.texture2DUnit0, 0);
        // The attachment is checked apart from the binding, because unbinding a frame buffer
        // object does not detach its textures.
        EXPECT_FALSE(renderer->pingPong->FrameBuffer()->TextureAt(GL_COLOR_ATTACHMENT0_EXT));
    }
}

// An all-zero colour asks for no background, so the source's bytes, alpha included, must arrive
// unchanged. The two rows differ, which makes a vertical flip visible in pixel (0, 0).
TEST_F(TextureCopy, WithoutAColourThePictureReplacesTheTargetUnblended) {
    const auto source = std::make_shared<kcore::gl::KtTexture>(GL_TEXTURE_2D, GL_RGBA, 1, 2, GL_RGBA,
                                                               GL_UNSIGNED_BYTE, GL_NEAREST);
    glaro::testing::ImageRGBA8 rows(1, 2);
    const std::uint8_t bottom[4] = {10, 20, 30, 40};
    const std::uint8_t top[4] = {50, 60, 70, 80};
    // Row 0 is the bottom row in GL's order, so an unflipped copy has {10, 20, 30, 40} at (0, 0)
    // and a flipped one has {50, 60, 70, 80} there.
    std::copy(bottom, bottom + 4, rows.At(0, 0));
    std::copy(top, top + 4, rows.At(0, 1));
    glaro::testing::WriteTexture(*source, rows);
    // This pair differs from the GL_ONE, GL_ONE that a copy with a background leaves, so a copy
    // that set the function would be noticed below.
    glBlendFunc(GL_SRC_ALPHA, GL_ZERO);
    const float none[4] = {0, 0, 0, 0};
    for (bool flip : {false, true}) {
        const auto target = std::make_shared<kcore::gl::KtTexture>(GL_TEXTURE_2D, GL_RGBA, 1, 2, GL_RGBA,
                                                                   GL_UNSIGNED_BYTE, GL_NEAREST);
        CopyTextureThroughProgram(1, 2, target, source, renderer->pingPong->FrameBuffer(),
                                  *renderer->shaderManager, KtShaderProgramTable::TextureRGBA, none, flip);
        const auto image = ReadTexture(*target);
        EXPECT_PIXEL_NEAR(image, 0, 0,
                          flip ? glaro::testing::Rgba8{50, 60, 70, 80}
                               : glaro::testing::Rgba8{10, 20, 30, 40});
        GLint blendSource = 0;
        glGetIntegerv(GL_BLEND_SRC_RGB, &blendSource);
        EXPECT_EQ(blendSource, GL_SRC_ALPHA) << "no blending, so the blend function is left alone";
    }
    // Undoes the blend function set for the loop above before the last copy runs.
    glBlendFunc(GL_ONE, GL_ONE);
    // An array buffer that the host left bound must not turn the strip into offsets into it.
    const auto target = std::make_shared<kcore::gl::KtTexture>(GL_TEXTURE_2D, GL_RGBA, 1, 2, GL_RGBA,
                                                               GL_UNSIGNED_BYTE, GL_NEAREST);
    {
        // While a buffer is bound to GL_ARRAY_BUFFER, GL reads a vertex pointer as a byte offset
        // into that buffer. The block limits the stray buffer's life to the copy, so the read-back
        // below runs after it is gone.
        glaro::testing::StrayArrayBuffer stray;
        CopyTextureThroughProgram(1, 2, target, source, renderer->pingPong->FrameBuffer(),
                                  *renderer->shaderManager, KtShaderProgramTable::TextureRGBA, none, true);
        EXPECT_EQ(stray.Misses(), 0);
    }
    EXPECT_PIXEL_NEAR(ReadTexture(*target), 0, 0, (glaro::testing::Rgba8{50, 60, 70, 80}));
}

// The premultiplied program multiplies colour by alpha: transparent white becomes {0, 0, 0, 0},
// while the opaque block keeps 51. A draw that never reached the cached target, or that skipped
// the multiplication, would therefore fail.
TEST_F(TextureCopy, CachedTexturesAskedForInBGRAOrderStillTakeProgramDraws) {
    // Transparent white around an opaque grey block, uploaded in B, G, R, A order.
    constexpr int size = 196;
    std::vector<std::uint8_t> bgra(std::size_t(size) * size * 4);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // Four bytes per pixel, rows packed without padding: pixel (30, 30) starts at byte (30
            // * 196 + 30) * 4 = 23640.
            std::uint8_t* p = &bgra[(std::size_t(y) * size + x) * 4];
            // The block covers 30 to 169 both ways, which is not centred in 196. Turned upside
            // down it would cover rows 26 to 165, so an unwanted flip is caught too.
            const bool block = x >= 30 && x < 170 && y >= 30 && y < 170;
            // Blue, green and red are equal, so the expected grey is the same in either channel
            // order.
            p[0] = p[1] = p[2] = block ? 51 : 255;
            p[3] = block ? 255 : 0;
        }
    const auto source = std::make_shared<kcore::gl::KtTexture>(GL_TEXTURE_2D, GL_RGBA, size, size, GL_BGRA,
                                                               GL_UNSIGNED_BYTE, GL_LINEAR, bgra.data());
    // A texture of the cache first asked for as a BGRA frame, drawn into later.
    const auto target = renderer->resourceCaches->CreateTexture(size, size, GL_RGBA, 1, GL_BGRA,
                                                                GL_UNSIGNED_BYTE, nullptr, 1);
    const float none[4] = {0, 0, 0, 0};
    CopyTextureThroughProgram(size, size, target, source, renderer->pingPong->FrameBuffer(),
                              *renderer->shaderManager, KtShaderProgramTable::TextureRGBAPreMult, none,
                              false);
    const auto image = ReadTexture(*target);
    // Mismatches are counted and checked once, so a failed draw gives one message instead of one
    // for each of the 38416 pixels.
    int bad = 0;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const bool block = x >= 30 && x < 170 && y >= 30 && y < 170;
            bad += glaro::testing::PixelNear(image, x, y,
                                             block ? glaro::testing::Rgba8{51, 51, 51, 255}
                                                   : glaro::testing::Rgba8{0, 0, 0, 0})
                       ? 0
                       : 1;
        }
    EXPECT_EQ(bad, 0);
}
