// Canvases and views: texture sizes under downsampling, the three sizes a canvas reports, the
// channel programs of a view, and read-back in three channel orders and two bit depths without ever
// writing past the caller's buffer.

#include "EngineTestSupport.h"
#include "GlTest.h"

#include <gl/KtFrameBuffer.h>
#include <glaro/GlaroCanvas.h>
#include <glaro/GlaroView.h>
#include <glaro/gl/KtGLexception.h>
#include <glaro/gl/KtShaderProgramTable.h>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace oxel::glaro;
using kcore::gl::KtShaderProgramTable;

namespace {

// Runs canvases and views against a live GL context and checks sizes, chosen programs and pixels
// read back. A canvas starts either empty, reporting no asset size until an update or a draw gives
// it one, or with pixels, reporting their full size at once. Depth 1000 stands for bytes and 1001
// for floats throughout, both for the texture and for the buffer that a read-back fills, and the
// two may differ. Read-back tests put marker values behind the requested size and check that they
// survive, since the size passed in is the limit for what is written.
class Canvases : public glaro::testing::GlTest {};

TEST_F(Canvases, AViewsCanvasIsDownsampledAndReportsNothingUntilUpdated) {
    const GlaroViewPtr view = GlaroView::Create(1001, 500, 0, 1000);
    const GlaroCanvasPtr& canvas = view->Canvas();
    // Downsample 0 divides each side by four and rounds up: 1001 / 4 = 250.25 becomes 251, while
    // 500 / 4 is exactly 125.
    EXPECT_EQ(canvas->Texture()->Width(), 251);
    EXPECT_EQ(canvas->Texture()->Height(), 125);
    EXPECT_EQ(canvas->Texture()->InternalFormat(), GL_RGBA);
    EXPECT_EQ(canvas->Texture()->Type(), static_cast<std::uint32_t>(GL_UNSIGNED_BYTE));
    // The asset size is what was last drawn or announced, not the texture size, so a new canvas
    // reports 0 here although its texture exists.
    EXPECT_EQ(canvas->AssetWidth(), 0u);
    EXPECT_EQ(canvas->AssetHeight(), 0u);
    EXPECT_EQ(canvas->Scale(), 1.0f);
    EXPECT_EQ(canvas->TopRight(), kcore::matl::KtPoint2_32f(0, 0));
    EXPECT_EQ(view->DownsampleValue(), 0);
    EXPECT_FALSE(view->ViewCamera());
    EXPECT_EQ(view->Options().quality, 2);
    EXPECT_EQ(view->Options().channels, 0);
    EXPECT_EQ(view->Options().backgroundColor.A, 0.0f);

    // Values 2 and 3 both leave the texture at full size.
    for (Downsample full : {2, 3})
        EXPECT_EQ(GlaroCanvas::Create(640, 360, full, 1000)->Texture()->Width(), 640);
    const GlaroCanvasPtr floats = GlaroCanvas::Create(8, 8, 1001);
    EXPECT_EQ(floats->Texture()->InternalFormat(), GL_RGBA16F_ARB);
    EXPECT_EQ(floats->Texture()->Type(), static_cast<std::uint32_t>(GL_FLOAT));
}

TEST_F(Canvases, EveryCreateFormRefusesAnUnsupportedDepth) {
    // The depth is checked in the short form, the downsampled form, the form taking pixels and the
    // view. A new form needs the same check, because the depth decides the texture's format.
    EXPECT_THROW(GlaroCanvas::Create(8u, 8u, 999), std::runtime_error);
    EXPECT_THROW(GlaroCanvas::Create(8u, 8u, 2, 1002), std::runtime_error);
    EXPECT_THROW(GlaroCanvas::Create(8, 8, 16, GL_RGBA, GL_UNSIGNED_BYTE, nullptr), std::runtime_error);
    EXPECT_THROW(GlaroView::Create(8, 8, 2, 0), std::runtime_error);
}

TEST_F(Canvases, UpdateShrinksToFitNeverEnlargesAndKeepsTheAssetSize) {
    const struct {
        std::uint32_t textureW, textureH, w, h;
        Downsample d;
        float scale;
        std::uint32_t renderedW, renderedH;
        float topS, topT;
    } cases[] = {
        {960, 540, 1920, 1080, 2, 0.5f, 960, 540, 1.0f, 1.0f},
        {1920, 1080, 640, 360, 1, 0.5f, 320, 180, 1.0f / 6.0f, 1.0f / 6.0f},
        {960, 540, 1920, 1080, 1, 0.25f, 480, 270, 0.5f, 0.5f},
    };
    for (const auto& c : cases) {
        const GlaroCanvasPtr canvas = GlaroCanvas::Create(c.textureW, c.textureH, 1000);
        canvas->Update(c.w, c.h, c.d);
        EXPECT_FLOAT_EQ(canvas->Scale(), c.scale) << c.w << " x " << c.h << " at " << c.d;
        EXPECT_EQ(canvas->RenderedWidth(), c.renderedW);
        EXPECT_EQ(canvas->RenderedHeight(), c.renderedH);
        // The top-right corner is the part of the texture in use, as a fraction, so sampling up to
        // it leaves out texels beyond the picture.
        EXPECT_FLOAT_EQ(canvas->TopRight().x, c.topS);
        EXPECT_FLOAT_EQ(canvas->TopRight().y, c.topT);
        EXPECT_EQ(canvas->BottomLeft(), kcore::matl::KtPoint2_32f(0, 0));
        EXPECT_EQ(canvas->AssetWidth(), c.w);
        EXPECT_EQ(canvas->AssetHeight(), c.h);
    }
    const GlaroCanvasPtr canvas = GlaroCanvas::Create(320, 180, 1000);
    canvas->Update(320, 180, 2);
    // Sizes are width x height x bytes per pixel: 320 x 180 x 4 = 230400, and x 3 = 172800 without
    // alpha.
    EXPECT_EQ(canvas->GetBufferSize(kstw::media::BGRA), 230400u);
    EXPECT_EQ(canvas->GetBufferSize(kstw::media::BGR), 172800u);
    EXPECT_EQ(GlaroCanvas::GetBufferSize(1920, 1080, kstw::media::BGRA), 8294400u);

    const std::vector<std::uint8_t> pixels(64 * 32 * 4, 0);
    const GlaroCanvasPtr uploaded =
        GlaroCanvas::Create(64, 32, 1000, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    // A canvas made from pixels is in use up to (1, 1) without an update.
    EXPECT_EQ(uploaded->TopRight(), kcore::matl::KtPoint2_32f(1, 1));
    EXPECT_EQ(uploaded->AssetWidth(), 64u);
    EXPECT_EQ(uploaded->AssetHeight(), 32u);
    EXPECT_EQ(uploaded->Scale(), 1.0f);
}

TEST_F(Canvases, ChannelModesPickTheirPrograms) {
    using T = KtShaderProgramTable;
    // The whole picture (0) and alpha alone (2) use one program whether or not alpha is wanted.
    // Modes 1, 3, 4 and 5 switch between two programs. Values outside the known modes, 7 and -1,
    // fall back to straight colour with alpha and ignore the flag.
    const struct {
        int channels;
        T::Program withAlpha, without;
    } cases[] = {{0, T::TextureRGBA, T::TextureRGBA},
                 {1, T::TextureRGBStraightA, T::TextureRGBStraight},
                 {2, T::TextureAAAA, T::TextureAAAA},
                 {3, T::TextureRRRA, T::TextureRRR1},
                 {4, T::TextureGGGA, T::TextureGGG1},
                 {5, T::TextureBlueA, T::TextureBBB1},
                 {7, T::TextureRGBStraightA, T::TextureRGBStraightA},
                 {-1, T::TextureRGBStraightA, T::TextureRGBStraightA}};
    const GlaroViewPtr view = GlaroView::Create(4, 4, 2, 1000);
    for (const auto& c : cases) {
        // The options are changed in place through the view's reference, and the next query has to
        // see the change without any further call.
        view->Options().channels = c.channels;
        EXPECT_EQ(view->RenderedChannelsShaderType(true), c.withAlpha) << c.channels;
        EXPECT_EQ(view->RenderedChannelsShaderType(false), c.without) << c.channels;
    }
}

// A 2 x 2 canvas: bottom row (10, 20, 30, 40), (50, 60, 70, 80); top row (90, 100, 110, 120),
// (130, 140, 150, 160).
GlaroCanvasPtr TwoByTwo() {
    // Each byte has a value of its own, 10 to 160, so a swapped channel, pixel or row shows up as
    // a definite wrong number.
    std::vector<std::uint8_t> rgba(16);
    for (int i = 0; i < 16; ++i)
        rgba[i] = static_cast<std::uint8_t>(10 * (i + 1));
    return GlaroCanvas::Create(2, 2, 1000, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
}

TEST_F(Canvases, ReadBackGivesTheThreeChannelOrdersBottomRowFirst) {
    const GlaroCanvasPtr canvas = TwoByTwo();
    const struct {
        kstw::media::KtChannelOrder order;
        std::vector<int> expected;
    } cases[] = {
        {kstw::media::BGRA, {30, 20, 10, 40, 70, 60, 50, 80, 110, 100, 90, 120, 150, 140, 130, 160}},
        {kstw::media::RGB, {10, 20, 30, 50, 60, 70, 90, 100, 110, 130, 140, 150}},
        {kstw::media::BGR, {30, 20, 10, 70, 60, 50, 110, 100, 90, 150, 140, 130}},
    };
    for (const auto& c : cases) {
        // Eight extra bytes of 0xEE follow the picture. The value 238 is not among the expected
        // ones, so an overrun cannot hide.
        std::vector<std::uint8_t> out(c.expected.size() + 8, 0xEE);
        canvas->GetBuffer(1000, c.order, static_cast<std::uint32_t>(c.expected.size()), out.data());
        EXPECT_EQ(std::vector<int>(out.begin(), out.begin() + static_cast<long>(c.expected.size())),
                  c.expected);
        EXPECT_EQ(std::vector<std::uint8_t>(out.end() - 8, out.end()), std::vector<std::uint8_t>(8, 0xEE));
    }

    // A buffer of two pixels and a byte: two whole pixels are written, nothing after them.
    std::vector<std::uint8_t> out(16, 0xEE);
    // Nine bytes hold 9 / 4 = 2 whole BGRA pixels. Index 7 is the alpha of the second pixel, and
    // the ninth byte stays 0xEE although it lies within the given size.
    canvas->GetBuffer(1000, kstw::media::BGRA, 9, out.data());
    EXPECT_EQ(out[7], 80);
    EXPECT_EQ(std::vector<std::uint8_t>(out.begin() + 8, out.end()), std::vector<std::uint8_t>(8, 0xEE));

    // Bytes to floats.
    std::vector<float> floats(4 * 4 + 1, -7.0f);
    // The size is in bytes, not in values: 16 floats are 64 bytes. The seventeenth float is the
    // marker.
    canvas->GetBuffer(1001, kstw::media::BGRA, 16 * sizeof(float), floats.data());
    EXPECT_FLOAT_EQ(floats[0], 30.0f / 255.0f);
    EXPECT_FLOAT_EQ(floats[15], 160.0f / 255.0f);
    EXPECT_EQ(floats[16], -7.0f);
}

TEST_F(Canvases, AClearedCanvasIsTransparentBlack) {
    const GlaroCanvasPtr canvas = TwoByTwo();
    canvas->Clear();
    // The buffer starts as 0xEE, so the zeros expected below can come only from the read-back.
    std::vector<std::uint8_t> out(16, 0xEE);
    canvas->GetBuffer(1000, kstw::media::BGRA, 16, out.data());
    EXPECT_EQ(out, std::vector<std::uint8_t>(16, 0));
}

TEST_F(Canvases, FloatReadBackStaysInsideItsSizeAndClampsToBytes) {
    std::vector<float> rgba(4 * 2 * 4);
    for (std::size_t i = 0; i < rgba.size(); ++i)
        rgba[i] = 0.125f * static_cast<float>(i % 8);
    // One value above 1 and one below 0 show that a float canvas keeps them, and that clamping
    // happens on the way to bytes.
    rgba[0] = 1.5f;   // red of pixel 0
    rgba[1] = -0.25f; // green of pixel 0
    const GlaroCanvasPtr canvas = GlaroCanvas::Create(4, 2, 1001, GL_RGBA, GL_FLOAT, rgba.data());

    std::vector<std::uint8_t> out(64, 0xEE);
    // A float pixel takes 16 bytes, so 32 bytes hold two of the eight pixels and the second half
    // of the buffer must stay as it was.
    canvas->GetBuffer(1001, kstw::media::BGRA, 32, out.data());
    float first[8];
    // Copying the bytes out avoids reading floats through a byte pointer, which the language's
    // aliasing rules do not allow.
    std::memcpy(first, out.data(), sizeof(first));
    EXPECT_NEAR(first[2], 1.5f, 1e-3f) << "red of pixel 0 is its third value";
    EXPECT_NEAR(first[1], -0.25f, 1e-3f);
    EXPECT_NEAR(first[4], 0.75f, 1e-3f) << "blue of pixel 1";
    EXPECT_EQ(std::vector<std::uint8_t>(out.begin() + 32, out.end()), std::vector<std::uint8_t>(32, 0xEE));

    std::vector<std::uint8_t> bytes(8 * 4 + 4, 0xEE);
    canvas->GetBuffer(1000, kstw::media::BGRA, 8 * 4, bytes.data());
    EXPECT_EQ(bytes[2], 255) << "1.5 clamps to 255";
    EXPECT_EQ(bytes[1], 0) << "-0.25 clamps to 0";
    // The conversion adds a half and cuts off: 0.75 x 255 + 0.5 = 191.75 gives 191.
    EXPECT_EQ(bytes[4], 191) << "0.75 x 255 + 0.5";
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.end() - 4, bytes.end()), std::vector<std::uint8_t>(4, 0xEE));
}

TEST_F(Canvases, AGlErrorAtReadBackThrowsBeforeAnythingIsWritten) {
    const GlaroCanvasPtr canvas = TwoByTwo();
    std::vector<std::uint8_t> out(16, 0xEE);
    {
        // The patch lives only in this block, so the failing error query is gone before the state
        // checks and the second read below.
        glaro::testing::GlApiPatch patch;
        patch.Table().GetError = []() -> GLenum { return GL_INVALID_OPERATION; };
        EXPECT_THROW(canvas->GetBuffer(1000, kstw::media::BGRA, 16, out.data()), kcore::gl::KtGLexception);
    }
    EXPECT_EQ(out, std::vector<std::uint8_t>(16, 0xEE));
    const auto state = glaro::testing::GlStateSnapshot::Capture();
    // The throw must still unbind the framebuffer and the pack buffer. With a pack buffer left
    // bound, GL would take the next caller's pointer as an offset into that buffer.
    EXPECT_EQ(state.framebuffer, 0);
    GLint pack = -1;
    glGetIntegerv(GL_PIXEL_PACK_BUFFER_BINDING, &pack);
    EXPECT_EQ(pack, 0);
    canvas->GetBuffer(1000, kstw::media::BGRA, 16, out.data());
    EXPECT_EQ(out[0], 30) << "the canvas reads back normally afterwards";
}

TEST_F(Canvases, TexturedTrianglesFillTheRenderedRegionAndLeaveNoProgram) {
    const auto engine = enginetest::NewEngine();
    std::vector<std::uint8_t> redPixels(4 * 4 * 4, 0);
    // Sets red and alpha of each pixel and leaves green and blue at 0, which makes opaque red.
    for (std::size_t i = 0; i < redPixels.size(); i += 4)
        redPixels[i] = redPixels[i + 3] = 255;
    const GlaroCanvasPtr source =
        GlaroCanvas::Create(4, 4, 1000, GL_RGBA, GL_UNSIGNED_BYTE, redPixels.data());
    const GlaroCanvasPtr target = GlaroCanvas::Create(16u, 8u, 1000);
    // Gives the target a size of 10 x 6, different from the 16 x 8 passed to the draws, so it can
    // be seen which of them updates the dimensions.
    target->Update(10, 6, 2);

    target->Render2DTexturedTriangles(nullptr, 0, GL_TRIANGLE_STRIP, 16, 8, 2, engine->Shaders(),
                                      KtShaderProgramTable::TextureRGBA);
    EXPECT_EQ(target->AssetWidth(), 10u) << "nothing to draw leaves the dimensions";

    const kcore::gl::KtFrameBuffer frameBuffer;
    frameBuffer.Bind();
    // The caller attaches the target's texture itself; the draw call below goes to whatever
    // framebuffer is bound.
    glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D,
                              target->Texture()->Id(), 0);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    glActiveTexture(GL_TEXTURE0);
    source->Bind();
    // Texel centres at the edges: GL_CLAMP blends the border in beyond them.
    const float a = 0.125f, b = 0.875f;
    // Each vertex is x, y, s, t, with positions in pixels of the 16 x 8 region. For a 4-texel side
    // the edge centres are 0.5 / 4 = 0.125 and 3.5 / 4 = 0.875.
    const float strip[16] = {0, 0, a, a, 16, 0, b, a, 0, 8, a, b, 16, 8, b, b};
    target->Render2DTexturedTriangles(strip, 4, GL_TRIANGLE_STRIP, 16, 8, 2, engine->Shaders(),
                                      KtShaderProgramTable::TextureRGBA);
    source->UnBind();
    // Detaching acts on the bound framebuffer, so it has to come before the unbinding.
    glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, 0, 0);
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    GLint program = -1;
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    EXPECT_EQ(program, 0);
    // An attribute array left enabled would be read by later draws, through a pointer to a strip
    // that no longer exists.
    for (GLuint attribute : {0u, 8u}) {
        GLint enabled = -1;
        glGetVertexAttribiv(attribute, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
        EXPECT_EQ(enabled, 0) << "attribute " << attribute;
    }
    EXPECT_EQ(target->AssetWidth(), 16u);
    const glaro::testing::ImageRGBA8 image = glaro::testing::ReadTexture(*target->Texture());
    // The cleared background is transparent black, so a pixel the strip missed would differ in red
    // and alpha.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x)
            EXPECT_PIXEL_NEAR(image, x, y, glaro::testing::Rgba8{255, 0, 0, 255});
}

} // namespace
