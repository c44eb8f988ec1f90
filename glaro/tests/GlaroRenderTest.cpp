// The viewer, layer and export renders through the engine, with stand-in scenes that paint known
// colours: where the finished frame lies, canvas sizes after a render, straight and premultiplied
// output, the export placement, the empty-scene and failure paths and the GL state left behind.

#include "EngineTestSupport.h"
#include "GlTest.h"
#include "GlTestContext.h"
#include "MaterialTestSupport.h"
#include <caches/ResourceCacheManager.h>
#include <facade/GlaroImpl.h>
#include <facade/GlaroRender.h>

#include <glaro/Glaro.h>
#include <glaro/GlaroView.h>
#include <glaro/PluginRenderServices.h>
#include <glaro/gl/KtGLexception.h>
#include <materials/SolidLayerMaterial.h>
#include <scene/CompositionLayerMaterial.h>

#include <glcontext/GlContext.h>
#include <project/AssetLayer.h>
#include <project/CameraLayer.h>
#include <project/CompositionAsset.h>
#include <project/EditorSequence.h>
#include <project/Effect3DLayer.h>
#include <project/KeyFrame.h>
#include <project/LightLayer.h>
#include <project/Mask.h>
#include <project/PropertyKeys.h>
#include <project/SolidAsset.h>
#include <project/TextLayer.h>
#include <pyrel/Deflector.h>
#include <pyrel/EmitterShape.h>
#include <pyrel/Force.h>
#include <pyrel/Particle3DEffect.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

using namespace oxel::glaro;
using glaro::testing::ImageRGBA8;
using glaro::testing::Rgba8;
using materialtest::TestMaterial;

namespace {

class Renders : public glaro::testing::GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        own = glcontext::Current();
        project = std::make_shared<oxel::project::Project>();
        engine = enginetest::NewEngine(project);
    }
    void TearDown() override {
        glcontext::MakeCurrent(own);
        engine.reset();
        glaro::testing::MakeTestContextCurrent();
        GlTest::TearDown();
    }
    lib::Renderer& Renderer() { return GlaroTestAccess::TheRenderer(*engine); }

    // An empty composition of the project, 50 frames at 25 frames a second.
    oxel::project::CompositionAssetPtr NewComposition(int width, int height) {
        auto composition = oxel::project::CompositionAsset::Create(
            L"Shot", oxel::project::AudioVideoSettings::Preset_None, 50);
        composition->Settings().SetWidth(width);
        composition->Settings().SetHeight(height);
        composition->Settings().SetFrameRate(25);
        project->Assets().AddAsset(composition);
        return composition;
    }
    // A solid asset of the project and its layer in the composition over all 50 frames; the layer is
    // returned before it is appended, so that a test can change it first.
    oxel::project::AssetLayerPtr SolidLayer(const oxel::project::CompositionAssetPtr& composition,
                                            kcore::KtColorRGBA_32f colour, int width, int height) {
        auto solid =
            oxel::project::SolidAsset::Create(L"Solid", colour, width, height, oxel::project::PAR_Square);
        project->Assets().AddAsset(solid);
        auto layer = oxel::project::AssetLayer::Create(solid);
        layer->SetParentComposition(composition);
        layer->SetStartFrame(0);
        layer->SetEndFrame(50);
        return layer;
    }

    // A 64 x 36 composition of the project that `build` fills with the fixture's solids.
    template <class Build> oxel::project::CompositionAssetPtr BuiltComposition(Build build) {
        auto composition = NewComposition(64, 36);
        build(composition, [&](kcore::KtColorRGBA_32f colour, int w, int h) {
            return SolidLayer(composition, colour, w, h);
        });
        return composition;
    }

    // A stand-in scene of the kind: the top half `top`, the bottom half `bottom` (premultiplied).
    std::shared_ptr<TestMaterial> Bind(int kind, int width, int height, std::array<float, 4> top,
                                       std::array<float, 4> bottom) {
        auto material = std::make_shared<TestMaterial>(kind, width, height);
        material->content = [=, raw = material.get()](lib::RenderContext& renderer, int downsample) {
            lib::PingPong& pingPong = *renderer.pingPong;
            pingPong.Target()->SetDimensions(raw->width, raw->height, downsample);
            const int half = raw->height / 2;
            for (const auto& [y, h, c] :
                 {std::tuple{0, half, bottom}, std::tuple{half, raw->height - half, top}}) {
                glEnable(GL_SCISSOR_TEST);
                glScissor(0, y, raw->width, h);
                lib::FillRectangle(raw->width, raw->height, *renderer.shaderManager, 0, 0, c[0], c[1], c[2],
                                   c[3]);
                glDisable(GL_SCISSOR_TEST);
            }
            pingPong.Swap();
            return 0;
        };
        Renderer().rootMaterial = material;
        return material;
    }

    static void ExpectRestingState() {
        const auto state = glaro::testing::GlStateSnapshot::Capture();
        EXPECT_EQ(state.framebuffer, 0);
        EXPECT_FALSE(state.blend);
        EXPECT_EQ(state.clearColor, (std::array<GLfloat, 4>{0, 0, 0, 0}));
        EXPECT_EQ(state.currentProgram, 0);
        EXPECT_EQ(state.activeTexture, GL_TEXTURE0);
        EXPECT_EQ(state.blendEquationRgb, GL_FUNC_ADD);
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }

    glcontext::ContextHandle Caller() const {
        glcontext::ContextHandle handle = own;
        handle.context = glaro::testing::SharedSecondContext();
        return handle;
    }

    glcontext::ContextHandle own;
    std::shared_ptr<oxel::project::Project> project;
    GlaroPtr engine;
};

constexpr std::array<float, 4> Red{1, 0, 0, 1};
constexpr std::array<float, 4> Blue{0, 0, 1, 1};

TEST_F(Renders, WithoutABoundSceneTheCanvasKeepsItsPicture) {
    const GlaroViewPtr view = GlaroView::Create(16, 8, 2, 1000);
    materialtest::FillCanvas(*view->Canvas()->Impl(), {0, 255, 0, 255});
    ASSERT_TRUE(glcontext::MakeCurrent(Caller()));
    engine->Render(view);
    EXPECT_EQ(glcontext::Current().context, Caller().context);
    glcontext::MakeCurrent(own);
    EXPECT_TRUE(materialtest::Uniform(*view->Canvas()->Texture(), {0, 255, 0, 255}));
}

// The same two-colour scene through the viewer and the export path: the picture the viewer copies
// and the one the export reads back are the finished frame, the right way up.
TEST_F(Renders, TheViewerAndTheExportReadTheSameFinishedFrame) {
    Bind(3, 64, 36, Blue, Red);
    const GlaroViewPtr view = GlaroView::Create(64, 36, 2, 1000);
    engine->Render(view);
    ExpectRestingState();
    const ImageRGBA8 shown = glaro::testing::ReadTexture(*view->Canvas()->Texture());
    EXPECT_PIXEL_NEAR(shown, 10, 2, Rgba8{255, 0, 0, 255}) << "GL row 0 is the bottom: red";
    EXPECT_PIXEL_NEAR(shown, 10, 33, Rgba8{0, 0, 255, 255});

    std::vector<std::uint8_t> frame(64 * 36 * 4 + 4, 0xEE);
    GlaroTestAccess::RenderFrameOfScene(*engine, 1000, kstw::media::BGRA, ScaleFit, AspectSquare, 64, 36,
                                        64 * 36 * 4, frame.data());
    ExpectRestingState();
    const auto at = [&](int x, int row) { return &frame[(std::size_t(row) * 64 + std::size_t(x)) * 4]; };
    EXPECT_EQ(std::vector<int>(at(10, 2), at(10, 2) + 4), (std::vector<int>{255, 0, 0, 255}))
        << "the first rows read back are the top: blue, in B, G, R, A";
    EXPECT_EQ(std::vector<int>(at(10, 33), at(10, 33) + 4), (std::vector<int>{0, 0, 255, 255}));
    EXPECT_EQ(std::vector<std::uint8_t>(frame.end() - 4, frame.end()), std::vector<std::uint8_t>(4, 0xEE));
}

TEST_F(Renders, TheViewCanvasReportsTheSceneSizeAtTheViewsQuality) {
    Bind(3, 1920, 1080, Red, Red);
    const GlaroViewPtr view = GlaroView::Create(960, 540, 2, 1000);
    const struct {
        int quality;
        float scale;
        std::uint32_t rendered;
        float top;
    } cases[] = {{2, 0.5f, 960, 1.0f}, {1, 0.25f, 480, 0.5f}};
    for (const auto& c : cases) {
        view->Options().quality = c.quality;
        engine->Render(view);
        const GlaroCanvas& canvas = *view->Canvas();
        EXPECT_EQ(canvas.AssetWidth(), 1920u);
        EXPECT_EQ(canvas.AssetHeight(), 1080u);
        EXPECT_FLOAT_EQ(canvas.Scale(), c.scale);
        EXPECT_EQ(canvas.RenderedWidth(), c.rendered);
        EXPECT_FLOAT_EQ(canvas.TopRight().x, c.top);
    }
    const ImageRGBA8 shown = glaro::testing::ReadTexture(*view->Canvas()->Texture());
    EXPECT_PIXEL_NEAR(shown, 100, 100, Rgba8{255, 0, 0, 255});
}

TEST_F(Renders, FourChannelOutputIsStraightAndThreeChannelOutputPremultiplied) {
    Bind(3, 16, 8, {0.5f, 0, 0, 0.5f}, {0.5f, 0, 0, 0.5f});
    std::vector<std::uint8_t> bgra(16 * 8 * 4);
    GlaroTestAccess::RenderFrameOfScene(*engine, 1000, kstw::media::BGRA, ScaleFit, AspectSquare, 16, 8,
                                        static_cast<std::uint32_t>(bgra.size()), bgra.data());
    const std::size_t middle = (4 * 16 + 8) * 4;
    for (int c = 0; c < 4; ++c)
        EXPECT_NEAR(bgra[middle + std::size_t(c)], (std::array<int, 4>{0, 0, 255, 128})[c], 1) << c;

    std::vector<std::uint8_t> rgb(16 * 8 * 3);
    GlaroTestAccess::RenderFrameOfScene(*engine, 1000, kstw::media::RGB, ScaleFit, AspectSquare, 16, 8,
                                        static_cast<std::uint32_t>(rgb.size()), rgb.data());
    const std::size_t middle3 = (4 * 16 + 8) * 3;
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(rgb[middle3 + std::size_t(c)], (std::array<int, 3>{128, 0, 0})[c], 1) << c;

    // Floats: the size counts channel values, so four floats a pixel; nothing after them.
    std::vector<float> floats(16 * 8 * 4 + 2, -1.0f);
    GlaroTestAccess::RenderFrameOfScene(*engine, 1001, kstw::media::BGRA, ScaleFit, AspectSquare, 16, 8,
                                        16 * 8 * 4, floats.data());
    EXPECT_NEAR(floats[middle + 2], 1.0f, 1e-2f);
    EXPECT_NEAR(floats[middle + 3], 0.5f, 1e-2f);
    EXPECT_EQ(floats[16 * 8 * 4], -1.0f);
    EXPECT_EQ(floats[16 * 8 * 4 + 1], -1.0f);
}

TEST_F(Renders, ExportPlacementFitsFillsStretchesAndCentres) {
    const struct {
        ScaleMode mode;
        AspectMode aspect;
        int sw, sh;
        double par;
        int w, h;
        OutputPlacement expected;
    } cases[] = {
        {ScaleFit, AspectSquare, 1920, 1080, 1.0, 1920, 1080, {1920, 1080, 1.0f, 0, 0}},
        {ScaleFit, AspectSquare, 1280, 720, 1.0, 720, 576, {1280, 720, 0.5625f, 0, 85.5f}},
        {ScaleFill, AspectSquare, 1280, 720, 1.0, 720, 576, {1280, 720, 1024.0f / 1280.0f, -152, 0}},
        {ScaleNone, AspectSquare, 1920, 1080, 1.0, 720, 576, {1920, 1080, 1.0f, -600, -252}},
        {ScaleStretch, AspectSquare, 1280, 720, 1.0, 720, 576, {720, 576, 1.0f, 0, 0}},
        {ScaleMode(7), AspectSquare, 64, 36, 1.0, 720, 576, {64, 36, 1.0f, 0, 0}},
        {ScaleNone, AspectWiden, 720, 576, 1.4545, 720, 576, {1047, 576, 1.0f, -163.5f, 0}},
    };
    for (const auto& c : cases) {
        const OutputPlacement p = ComputeOutputPlacement(c.mode, c.aspect, c.sw, c.sh, c.par, c.w, c.h);
        EXPECT_FLOAT_EQ(p.u, c.expected.u) << c.mode << " " << c.sw << " -> " << c.w;
        EXPECT_FLOAT_EQ(p.v, c.expected.v);
        EXPECT_NEAR(p.s, c.expected.s, 1e-6f);
        EXPECT_FLOAT_EQ(p.tx, c.expected.tx);
        EXPECT_FLOAT_EQ(p.ty, c.expected.ty);
    }
    // Fill: the scaled picture is 1024 wide.
    const OutputPlacement fill = ComputeOutputPlacement(ScaleFill, AspectSquare, 1280, 720, 1.0, 720, 576);
    EXPECT_FLOAT_EQ(fill.u * fill.s, 1024.0f);
}

TEST_F(Renders, AFittedPictureLeavesItsBandsTransparent) {
    Bind(3, 64, 32, Red, Red);
    std::vector<std::uint8_t> out(64 * 64 * 4, 0xEE);
    GlaroTestAccess::RenderFrameOfScene(*engine, 1000, kstw::media::BGRA, ScaleFit, AspectSquare, 64, 64,
                                        static_cast<std::uint32_t>(out.size()), out.data());
    const auto pixel = [&](int x, int row) {
        const std::uint8_t* p = &out[(std::size_t(row) * 64 + std::size_t(x)) * 4];
        return std::vector<int>(p, p + 4);
    };
    EXPECT_EQ(pixel(30, 4), (std::vector<int>{0, 0, 0, 0}));
    EXPECT_EQ(pixel(30, 32), (std::vector<int>{0, 0, 255, 255}));
    EXPECT_EQ(pixel(30, 60), (std::vector<int>{0, 0, 0, 0}));
}

// An export frame whose placed picture spans the whole output is copied over the output's pooled
// texture without a clear under it, and the frame is the same to the byte as with the clear, over
// a texture that held another picture: for an output of the picture's size, one it fills beyond its
// edges, and (cleared) one it fits with bands above and below and one wider than it.
TEST_F(Renders, AnExportFrameSpanningItsOutputIsCopiedWithoutAClear) {
    Bind(3, 64, 32, Red, Blue);
    struct Case {
        const char* name;
        ScaleMode mode;
        int width, height;
    };
    const Case cases[] = {
        {"the picture's size", ScaleFit, 64, 32},
        {"filled beyond its edges", ScaleFill, 40, 40},
        {"fitted with bands", ScaleFit, 64, 64},
        {"narrower than the output", ScaleNone, 80, 32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto frame = [&](bool covers) {
            {
                // Released at once: the output's texture comes out of the pool holding this.
                const std::vector<std::uint8_t> stale(std::size_t(4 * c.width * c.height), 0x9f);
                std::vector<kcore::gl::KtTexturePtr> held;
                for (int i = 0; i < 4; ++i)
                    held.push_back(Renderer().resourceCaches->CreateTexture(
                        c.width, c.height, GL_RGBA, 1, GL_RGBA, GL_UNSIGNED_BYTE, stale.data(), 1));
            }
            Renderer().renderSettings->copyCoversOutput = covers;
            std::vector<std::uint8_t> out(std::size_t(c.width) * std::size_t(c.height) * 4, 0xEE);
            GlaroTestAccess::RenderFrameOfScene(*engine, 1000, kstw::media::BGRA, c.mode, AspectSquare,
                                                c.width, c.height, static_cast<std::uint32_t>(out.size()),
                                                out.data());
            Renderer().renderSettings->copyCoversOutput = true;
            return out;
        };
        const std::vector<std::uint8_t> cleared = frame(false);
        EXPECT_EQ(frame(true), cleared);
        EXPECT_EQ(std::count(cleared.begin(), cleared.end(), std::uint8_t(0x9f)), 0);
    }
}

// An 8-bit export frame that is its output unscaled is read from the finished frame's own texture,
// rows reversed, with no copy into an output texture: the same bytes as the copy's, top row first,
// over stale pooled textures. A BGRA frame (un-premultiplied by the copy), a float one, a fitted or
// scaled one and a buffer short of the frame keep the copy.
TEST_F(Renders, AnExportFrameOfItsOutputsSizeIsReadWithoutACopy) {
    Bind(3, 24, 10, Blue, {0.5f, 0.25f, 0, 0.5f});
    struct Case {
        const char* name;
        std::int32_t bpc;
        kstw::media::KtChannelOrder order;
        ScaleMode mode;
        int width, height;
        std::uint32_t shortBy; // channel values the buffer is short of a whole frame
        bool inPlace;
    };
    const Case cases[] = {
        {"BGR at the picture's size", 1000, kstw::media::BGR, ScaleFit, 24, 10, 0, true},
        {"RGB at the picture's size", 1000, kstw::media::RGB, ScaleNone, 24, 10, 0, true},
        {"BGRA at the picture's size", 1000, kstw::media::BGRA, ScaleFit, 24, 10, 0, false},
        {"float BGR", 1001, kstw::media::BGR, ScaleFit, 24, 10, 0, false},
        {"BGR fitted with bands", 1000, kstw::media::BGR, ScaleFit, 24, 16, 0, false},
        {"BGR scaled up", 1000, kstw::media::BGR, ScaleFit, 48, 20, 0, false},
        {"BGR into a short buffer", 1000, kstw::media::BGR, ScaleFit, 24, 10, 7, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t valueSize = c.bpc == 1001 ? sizeof(float) : 1;
        const std::uint32_t values =
            std::uint32_t(c.width * c.height * (c.order == kstw::media::BGRA ? 4 : 3)) - c.shortBy;
        const auto frame = [&](bool inPlace) {
            {
                const std::vector<std::uint8_t> stale(std::size_t(4 * c.width * c.height), 0x9f);
                std::vector<kcore::gl::KtTexturePtr> held;
                for (int i = 0; i < 4; ++i)
                    held.push_back(Renderer().resourceCaches->CreateTexture(
                        c.width, c.height, GL_RGBA, 1, GL_RGBA, GL_UNSIGNED_BYTE, stale.data(), 1));
            }
            Renderer().renderSettings->readFramesInPlace = inPlace;
            std::vector<std::uint8_t> out((values + 3) * valueSize, 0xEE);
            GlaroTestAccess::RenderFrameOfScene(*engine, c.bpc, c.order, c.mode, AspectSquare, c.width,
                                                c.height, values, out.data());
            Renderer().renderSettings->readFramesInPlace = true;
            ExpectRestingState();
            return out;
        };
        const std::vector<std::uint8_t> copied = frame(false);
        const std::uint64_t before = Renderer().framesReadInPlace;
        EXPECT_EQ(frame(true), copied);
        EXPECT_EQ(Renderer().framesReadInPlace - before, c.inPlace ? 1u : 0u);
        EXPECT_EQ(std::vector<std::uint8_t>(copied.end() - 3 * valueSize, copied.end()),
                  std::vector<std::uint8_t>(3 * valueSize, 0xEE));
        if (c.inPlace) {
            // Top row blue, bottom row the half-transparent orange, in the order asked for.
            const int blue = c.order == kstw::media::BGR ? 0 : 2;
            EXPECT_EQ(copied[std::size_t(blue)], 255);
            EXPECT_EQ(copied[std::size_t(2 - blue)], 0);
            const std::size_t last = std::size_t(c.width * (c.height - 1) * 3);
            EXPECT_NEAR(copied[last + std::size_t(2 - blue)], 128, 1);
            EXPECT_NEAR(copied[last + 1], 64, 1);
        }
    }
}

// A solid scene clears only its used area and a margin. The export magnifies it with linear
// filtering, which reads the texel past the edge: what the canvases held before stays out of the
// frame, which comes out as with whole-texture clears.
TEST_F(Renders, AMagnifiedSolidSceneExportsTheSameWithBoundedClears) {
    const auto solid =
        oxel::project::SolidAsset::Create(L"Solid", {1, 0.5f, 0, 1}, 5, 3, oxel::project::PAR_Square);
    Renderer().rootMaterial = std::make_shared<lib::SolidLayerMaterial>(
        solid, 1.0f, 0, 0, 0, 0, 1, 0, lib::MaskDataList{}, oxel::project::EffectInstanceList{}, 0);
    const auto exported = [&](bool bounded) {
        materialtest::FillCanvas(*Renderer().pingPong->CanvasA(), {200, 30, 90, 255});
        materialtest::FillCanvas(*Renderer().pingPong->Target(), {30, 200, 90, 255});
        Renderer().renderSettings->boundedClears = bounded;
        std::vector<std::uint8_t> out(40 * 24 * 4);
        GlaroTestAccess::RenderFrameOfScene(*engine, 1000, kstw::media::BGRA, ScaleFit, AspectSquare, 40, 24,
                                            static_cast<std::uint32_t>(out.size()), out.data());
        Renderer().renderSettings->boundedClears = true;
        return out;
    };
    const std::vector<std::uint8_t> whole = exported(false);
    EXPECT_EQ(exported(true), whole);
    const auto alpha = [&](int x, int row) {
        return int(whole[(std::size_t(row) * 40 + std::size_t(x)) * 4 + 3]);
    };
    EXPECT_EQ(alpha(20, 12), 255);
    EXPECT_LT(alpha(39, 12), 255) << "the right edge mixes in the transparent texel past it";
    EXPECT_EQ(alpha(0, 12), alpha(39, 12)) << "and the left edge the transparent border as much";
}

TEST_F(Renders, AFailingSceneLeavesTheCanvasTransparentAndTheCallerCurrent) {
    // Whatever the failed pass left switched on, the canvas is cleared whole and the state rests.
    struct Leftover {
        const char* name;
        void (*left)();
    };
    const Leftover leftovers[] = {
        {"nothing", [] {}},
        {"colour writes off", [] { kcore::gl::Gl().ColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE); }},
        {"a scissor box",
         [] {
             kcore::gl::Gl().Enable(GL_SCISSOR_TEST);
             kcore::gl::Gl().Scissor(0, 0, 2, 2);
         }},
        {"blending and a depth test",
         [] {
             kcore::gl::Gl().Enable(GL_BLEND);
             kcore::gl::Gl().Enable(GL_DEPTH_TEST);
         }},
    };
    auto material = Bind(3, 16, 8, Red, Red);
    const GlaroViewPtr view = GlaroView::Create(16, 8, 2, 1000);
    for (const Leftover& leftover : leftovers) {
        SCOPED_TRACE(leftover.name);
        material->content = [left = leftover.left](lib::RenderContext&, int) -> std::int32_t {
            left();
            throw kcore::gl::GLExceptionFor(GL_OUT_OF_MEMORY);
        };
        materialtest::FillCanvas(*view->Canvas()->Impl(), {0, 255, 0, 255});
        ASSERT_TRUE(glcontext::MakeCurrent(Caller()));
        engine->Render(view);
        EXPECT_EQ(glcontext::Current().context, Caller().context);
        glcontext::MakeCurrent(own);
        EXPECT_TRUE(materialtest::Uniform(*view->Canvas()->Texture(), {0, 0, 0, 0}));
        ExpectRestingState();
        const auto state = glaro::testing::GlStateSnapshot::Capture();
        EXPECT_EQ(state.colorMask, (std::array<GLboolean, 4>{GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE}));
        EXPECT_FALSE(state.depthTest);
        EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
    }
    material->content = [](lib::RenderContext&, int) -> std::int32_t {
        throw kcore::gl::GLExceptionFor(GL_OUT_OF_MEMORY);
    };

    // The export reports it to its caller, with the caller's context current again.
    std::vector<std::uint8_t> out(16 * 8 * 4, 0xEE);
    ASSERT_TRUE(glcontext::MakeCurrent(Caller()));
    EXPECT_THROW(GlaroTestAccess::RenderFrameOfScene(*engine, 1000, kstw::media::BGRA, ScaleFit, AspectSquare,
                                                     16, 8, static_cast<std::uint32_t>(out.size()),
                                                     out.data()),
                 kcore::gl::KtGLexception);
    EXPECT_EQ(glcontext::Current().context, Caller().context);
    glcontext::MakeCurrent(own);
    EXPECT_EQ(out, std::vector<std::uint8_t>(out.size(), 0xEE));
}

TEST_F(Renders, AViewCameraIsGivenBackToTheCompositionAfterTheRender) {
    auto composition = NewComposition(64, 36);
    const GlaroViewPtr view = GlaroView::Create(32, 32, 2, 1000);
    engine->SetComposition(composition, 0, view);
    ASSERT_TRUE(engine->HasComposition());
    auto material = std::static_pointer_cast<lib::CompositionLayerMaterial>(Renderer().rootMaterial);
    const GlaroCameraPtr own = material->camera;
    view->SetViewCamera(
        GlaroCamera::Create({0, 0, 100}, {0, 0, 0}, {0, 0, 0}, 1.0f, 1000.0f, 1.0f, 0.8f, 32, 32, 1.0f));
    engine->Render(view);
    EXPECT_EQ(view->Canvas()->AssetWidth(), 32u)
        << "through a view camera the picture is the canvas texture's size";
    EXPECT_EQ(view->Canvas()->AssetHeight(), 32u);
    EXPECT_EQ(view->Canvas()->TopRight(), kcore::matl::KtPoint2_32f(1, 1));
    EXPECT_EQ(material->camera, own);
    EXPECT_TRUE(material->ownCamera);
    EXPECT_FALSE(material->previousCamera);
    EXPECT_EQ(material->width, 64);
    EXPECT_EQ(material->height, 36);
    ExpectRestingState();
}

// A real composition of one full-frame solid, through the viewer and through the export.
TEST_F(Renders, ASolidCompositionComesOutInItsColourThroughBothPaths) {
    auto composition = NewComposition(64, 36);
    auto layer = SolidLayer(composition, {1, 0, 0, 1}, 64, 36);
    composition->AddLayer(layer);

    const GlaroViewPtr view = GlaroView::Create(64, 36, 2, 1000);
    engine->SetComposition(composition, 3, view);
    ASSERT_TRUE(engine->HasComposition());
    engine->Render(view);
    ExpectRestingState();
    const ImageRGBA8 shown = glaro::testing::ReadTexture(*view->Canvas()->Texture());
    EXPECT_PIXEL_NEAR(shown, 32, 18, Rgba8{255, 0, 0, 255});
    EXPECT_PIXEL_NEAR(shown, 2, 2, Rgba8{255, 0, 0, 255});

    std::vector<std::uint8_t> frame(64 * 36 * 4, 0xEE);
    engine->BeginExport();
    engine->RenderFrame(composition, 3, 1000, kstw::media::BGRA, ScaleFit, AspectSquare, 64, 36,
                        static_cast<std::uint32_t>(frame.size()), frame.data());
    engine->EndExport();
    ExpectRestingState();
    const std::uint8_t* middle = &frame[(18 * 64 + 32) * 4];
    EXPECT_EQ(std::vector<int>(middle, middle + 4), (std::vector<int>{0, 0, 255, 255}));
    EXPECT_EQ(std::vector<int>(frame.begin(), frame.begin() + 4), (std::vector<int>{0, 0, 255, 255}));
}

// An export of a composition nested 10,000 deep, each level holding the next as a flat layer, made
// on a worker thread with the default stack as an export worker makes it: the frame is rendered, 64
// levels deep, and the level that would go further shows the placeholder instead of the solid at
// the bottom. A chain as deep as the limit shows that solid.
TEST_F(Renders, ADeeplyNestedCompositionExportsOnAWorkerThread) {
    const auto chainOf = [&](int depth) {
        std::vector<oxel::project::CompositionAssetPtr> chain{NewComposition(64, 36)};
        for (int i = 1; i < depth; ++i) {
            chain.push_back(NewComposition(64, 36));
            auto link = oxel::project::AssetLayer::Create(chain.back());
            link->SetParentComposition(chain[chain.size() - 2]);
            link->SetStartFrame(0);
            link->SetEndFrame(50);
            chain[chain.size() - 2]->AddLayer(link);
        }
        chain.back()->AddLayer(SolidLayer(chain.back(), {0, 1, 0, 1}, 64, 36));
        return chain.front();
    };
    const auto exportOnAWorker = [&](const oxel::project::CompositionAssetPtr& composition) {
        std::vector<std::uint8_t> frame(64 * 36 * 4, 0xEE);
        // The engine's context goes to the worker for the export, current there as the caller's, and
        // comes back afterwards.
        glcontext::MakeCurrent({}, own.display);
        std::string failure;
        std::thread worker([&] {
            if (!glcontext::MakeCurrent(own)) {
                failure = "the context could not be made current on the worker";
                return;
            }
            engine->BeginExport();
            try {
                engine->RenderFrame(composition, 3, 1000, kstw::media::BGRA, ScaleFit, AspectSquare, 64, 36,
                                    static_cast<std::uint32_t>(frame.size()), frame.data());
            } catch (const std::exception& error) {
                failure = error.what();
            }
            engine->EndExport();
            glcontext::MakeCurrent({}, own.display);
        });
        worker.join();
        glcontext::MakeCurrent(own);
        EXPECT_EQ(failure, "");
        const std::uint8_t* middle = &frame[(18 * 64 + 32) * 4];
        return std::vector<int>(middle, middle + 4);
    };
    const std::vector<int> green{0, 255, 0, 255};
    EXPECT_EQ(exportOnAWorker(chainOf(static_cast<int>(lib::CompositionLayerMaterial::MaxNestingDepth))),
              green);
    ::testing::internal::CaptureStderr();
    const std::vector<int> deep = exportOnAWorker(chainOf(10000));
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(deep, green);
    EXPECT_NE(deep, (std::vector<int>{0xEE, 0xEE, 0xEE, 0xEE}));
    EXPECT_NE(said.find("deeper than 64 levels"), std::string::npos) << said;
    ExpectRestingState();
}

// A small golden: a red frame with a blue solid in its middle, fitted into a square export (bands
// above and below) and shown in a half-quality view.
TEST_F(Renders, TwoSolidsMatchTheirGoldensInTheExportAndTheView) {
    auto composition = NewComposition(64, 36);
    const auto place = [&](const oxel::project::AssetPtr& asset) {
        project->Assets().AddAsset(asset);
        auto layer = oxel::project::AssetLayer::Create(asset);
        layer->SetParentComposition(composition);
        layer->SetStartFrame(0);
        layer->SetEndFrame(50);
        // On top, as the program puts a new layer: the blue over the red.
        composition->InsertLayer(0, layer);
    };
    place(oxel::project::SolidAsset::Create(L"Red", {1, 0, 0, 1}, 64, 36, oxel::project::PAR_Square));
    place(oxel::project::SolidAsset::Create(L"Blue", {0, 0, 1, 1}, 32, 18, oxel::project::PAR_Square));

    std::vector<std::uint8_t> frame(64 * 64 * 4);
    engine->RenderFrame(composition, 0, 1000, kstw::media::BGRA, ScaleFit, AspectSquare, 64, 64,
                        static_cast<std::uint32_t>(frame.size()), frame.data());
    ImageRGBA8 exported(64, 64);
    for (int row = 0; row < 64; ++row)
        for (int x = 0; x < 64; ++x) {
            const std::uint8_t* bgra = &frame[(std::size_t(row) * 64 + std::size_t(x)) * 4];
            std::uint8_t* rgba = exported.At(x, 63 - row); // bottom row first, as GL reads
            rgba[0] = bgra[2];
            rgba[1] = bgra[1];
            rgba[2] = bgra[0];
            rgba[3] = bgra[3];
        }
    EXPECT_PIXEL_NEAR(exported, 32, 3, Rgba8{0, 0, 0, 0}) << "the band below the picture";
    EXPECT_PIXEL_NEAR(exported, 4, 20, Rgba8{255, 0, 0, 255});
    EXPECT_PIXEL_NEAR(exported, 32, 32, Rgba8{0, 0, 255, 255});
    // Band edges fall on half rows (14 rows each side): a few filtered pixels are allowed.
    EXPECT_TRUE(glaro::testing::MatchesGolden(exported, GLARO_GOLDEN_DIR, "engine-export-fit", 1, 64));

    const GlaroViewPtr view = GlaroView::Create(64, 36, 2, 1000);
    view->Options().quality = 1;
    engine->SetComposition(composition, 0, view);
    engine->Render(view);
    const ImageRGBA8 shown = glaro::testing::ReadTexture(*view->Canvas()->Texture());
    ImageRGBA8 region(32, 18);
    for (int y = 0; y < 18; ++y)
        std::memcpy(region.At(0, y), shown.At(0, y), 32 * 4);
    EXPECT_TRUE(glaro::testing::MatchesGolden(region, GLARO_GOLDEN_DIR, "engine-view-half", 1, 16));
}

// A render can leave a picture of the composition's own size (lower than the engine's buffer) in the
// pair of canvases, which then gets canvases of its own size again for the next render of the same
// kind: the textures the cache holds stay there to serve it (dropping them made every viewer frame
// make and zero its textures anew), and the picture is the first render's.
TEST_F(Renders, APairMadeAgainForTheSameKindOfRenderKeepsTheCachedTextures) {
    auto composition = NewComposition(1920, 1080);
    composition->InsertLayer(0, SolidLayer(composition, {0.2f, 0.6f, 1.0f, 1.0f}, 1920, 1080));
    composition->InsertLayer(0, SolidLayer(composition, {1.0f, 0.5f, 0.0f, 0.5f}, 640, 360));
    const GlaroViewPtr view = GlaroView::Create(960, 540, 2, 1000);
    engine->SetComposition(composition, 0, view);
    engine->Render(view);
    const ImageRGBA8 first = glaro::testing::ReadTexture(*view->Canvas()->Texture());

    lib::Renderer& renderer = Renderer();
    const auto lower = std::make_shared<lib::Canvas>(renderer.resourceCaches->CreateTexture(
        1920, 1080, GL_RGBA, 1, GL_RGBA, GL_UNSIGNED_BYTE, nullptr, 1));
    renderer.pingPong->ExchangeSource(lower);
    std::vector<kcore::gl::KtTexturePtr> cached;
    for (const auto& entry : renderer.resourceCaches->Textures().Entries())
        if (entry.resource)
            cached.push_back(entry.resource);
    ASSERT_FALSE(cached.empty());
    const kcore::gl::KtTexturePtr exchanged = renderer.pingPong->CanvasA()->Texture();
    ASSERT_NE(exchanged->Height(), renderer.pingPong->Height());

    engine->Render(view);
    EXPECT_NE(renderer.pingPong->CanvasA()->Texture(), exchanged) << "the pair has canvases of its own again";
    EXPECT_NE(renderer.pingPong->Target()->Texture(), exchanged);
    const auto& entries = renderer.resourceCaches->Textures().Entries();
    for (const kcore::gl::KtTexturePtr& texture : cached)
        EXPECT_TRUE(std::any_of(entries.begin(), entries.end(),
                                [&](const auto& entry) { return entry.resource == texture; }))
            << "texture " << texture->Id() << " left the cache";
    const ImageRGBA8 again = glaro::testing::ReadTexture(*view->Canvas()->Texture());
    EXPECT_TRUE(glaro::testing::ImageNear(again, first, 0, 0, "view-shown-again"));
}

// The camera path with a real 3D layer: a view camera straight above the middle of a red plane sees it
// in the middle of the canvas and nothing at the corners.
TEST_F(Renders, AViewCameraShowsA3DLayerAtTheCanvasTextureSize) {
    auto composition = NewComposition(64, 64);
    auto layer = SolidLayer(composition, {1, 0, 0, 1}, 32, 32);
    layer->SetDimensions(oxel::project::LayerDimensions::Plane3D);
    layer->Animation().SetStaticValue(oxel::project::keys::kPosition, kcore::matl::KtPoint3_32f(32, 32, 0));
    composition->AddLayer(layer);

    const GlaroViewPtr view = GlaroView::Create(48, 48, 2, 1000);
    view->Options().motionBlur = false;
    view->Options().depthOfField = false;
    view->Options().floorPlane = false; // no world grid
    view->SetViewCamera(
        GlaroCamera::Create({32, 32, 100}, {0, 0, 0}, {0, 0, 0}, 1.0f, 1000.0f, 1.0f, 0.8f, 48, 48, 1.0f));
    engine->SetComposition(composition, 0, view);
    engine->Render(view);
    ExpectRestingState();
    EXPECT_EQ(view->Canvas()->AssetWidth(), 48u);
    const ImageRGBA8 shown = glaro::testing::ReadTexture(*view->Canvas()->Texture());
    EXPECT_PIXEL_NEAR(shown, 24, 24, Rgba8{255, 0, 0, 255});
    EXPECT_PIXEL_NEAR(shown, 1, 1, Rgba8{0, 0, 0, 0});
    EXPECT_PIXEL_NEAR(shown, 46, 46, Rgba8{0, 0, 0, 0});
}

TEST_F(Renders, ASequenceWithoutClipsRendersTransparentThroughBothPaths) {
    auto sequence =
        oxel::project::EditorSequence::Create(oxel::project::AudioVideoSettings::Preset_None, 100);
    sequence->Settings().SetWidth(16);
    sequence->Settings().SetHeight(8);
    sequence->Settings().SetFrameRate(25);
    project->SetSequence(sequence);

    std::vector<std::uint8_t> frame(16 * 8 * 3 + 3, 0xEE);
    engine->RenderFrame(sequence, 4, 1000, kstw::media::RGB, ScaleFit, AspectSquare, 16, 8, 16 * 8 * 3,
                        frame.data());
    ExpectRestingState();
    EXPECT_EQ(std::vector<std::uint8_t>(frame.begin(), frame.end() - 3),
              std::vector<std::uint8_t>(16 * 8 * 3, 0));
    EXPECT_EQ(std::vector<std::uint8_t>(frame.end() - 3, frame.end()), std::vector<std::uint8_t>(3, 0xEE));
    EXPECT_TRUE(engine->HasSequence()) << "the frame's scene stays bound";

    const GlaroViewPtr view = GlaroView::Create(16, 8, 2, 1000);
    materialtest::FillCanvas(*view->Canvas()->Impl(), {0, 255, 0, 255});
    engine->SetSequence(sequence, 4, view);
    engine->Render(view);
    ExpectRestingState();
    EXPECT_TRUE(materialtest::Uniform(*view->Canvas()->Texture(), {0, 0, 0, 0}));
    EXPECT_EQ(view->Canvas()->AssetWidth(), 16u);
}

TEST_F(Renders, ALayerIsDrawnAloneAtItsOwnSizeOverTheBackground) {
    auto composition = NewComposition(64, 36);
    auto layer = SolidLayer(composition, {1, 0, 0, 1}, 20, 10);
    composition->AddLayer(layer);

    const GlaroViewPtr view = GlaroView::Create(32, 16, 2, 1000);
    engine->SetComposition(composition, 0, view);
    const struct {
        int channels;
        kcore::KtColorRGBA_32f background;
        Rgba8 inside;
    } cases[] = {
        {0, {0, 0, 0, 1}, {255, 0, 0, 255}},     // cleared with alpha 0, the layer blended over it
        {0, {0, 0, 0, 0}, {255, 0, 0, 255}},     // no blending: the layer replaces the clear
        {2, {0, 0, 0, 0}, {255, 255, 255, 255}}, // alpha as grey
        {7, {0, 0, 0, 0}, {255, 0, 0, 255}},     // unknown modes show straight colour
    };
    for (const auto& c : cases) {
        view->Options().channels = c.channels;
        view->Options().backgroundColor = c.background;
        materialtest::FillCanvas(*view->Canvas()->Impl(), {0, 255, 0, 255});
        const std::size_t keyed = Renderer().resourceCaches->RegisteredTextureNames().size();
        engine->RenderLayer(layer, 0, view, RenderStepContent | RenderStepMasks);
        ExpectRestingState();
        EXPECT_EQ(view->Canvas()->AssetWidth(), 20u);
        EXPECT_EQ(view->Canvas()->AssetHeight(), 10u);
        EXPECT_EQ(Renderer().resourceCaches->RegisteredTextureNames().size(), keyed)
            << "the layer's picture leaves the keyed cache with the call";
        const ImageRGBA8 shown = glaro::testing::ReadTexture(*view->Canvas()->Texture());
        EXPECT_PIXEL_NEAR(shown, 10, 5, c.inside) << "channels " << c.channels;
        EXPECT_PIXEL_NEAR(shown, 25, 12, Rgba8{0, 255, 0, 255});
    }

    // The second form takes the layer as the bound scene holds it.
    view->Options().channels = 0;
    materialtest::FillCanvas(*view->Canvas()->Impl(), {0, 255, 0, 255});
    engine->RenderLayer(layer, view, RenderStepContent | RenderStepMasks);
    ExpectRestingState();
    const ImageRGBA8 shown = glaro::testing::ReadTexture(*view->Canvas()->Texture());
    EXPECT_PIXEL_NEAR(shown, 10, 5, Rgba8{255, 0, 0, 255});
    EXPECT_EQ(view->Canvas()->AssetWidth(), 20u);
}

TEST_F(Renders, ALayerThatCannotBeRenderedFillsOnlyItsAreaWithTheBackground) {
    auto composition =
        oxel::project::CompositionAsset::Create(L"Shot", oxel::project::AudioVideoSettings::Preset_None, 50);
    composition->Settings().SetWidth(64);
    composition->Settings().SetHeight(36);
    project->Assets().AddAsset(composition);
    auto solid = oxel::project::SolidAsset::Create(L"Solid", {0, 0, 1, 1}, 20, 10, oxel::project::PAR_Square);
    project->Assets().AddAsset(solid);
    auto layer = oxel::project::AssetLayer::Create(solid);
    layer->SetParentComposition(composition);

    const GlaroViewPtr view = GlaroView::Create(32, 16, 2, 1000);
    view->Options().backgroundColor = {0.0f, 0.0f, 1.0f, 1.0f};
    materialtest::FillCanvas(*view->Canvas()->Impl(), {0, 255, 0, 255});
    const std::size_t keyed = Renderer().resourceCaches->RegisteredTextureNames().size();
    engine->RenderLayer(layer, 0, view, RenderStepContent | RenderStepMasks);
    ExpectRestingState();
    EXPECT_EQ(view->Canvas()->AssetWidth(), 20u);
    EXPECT_EQ(view->Canvas()->AssetHeight(), 10u);
    EXPECT_EQ(Renderer().resourceCaches->RegisteredTextureNames().size(), keyed);
    const ImageRGBA8 shown = glaro::testing::ReadTexture(*view->Canvas()->Texture());
    EXPECT_PIXEL_NEAR(shown, 5, 5, Rgba8{0, 0, 255, 0}) << "the background for program 3, alpha 0";
    EXPECT_PIXEL_NEAR(shown, 25, 12, Rgba8{0, 255, 0, 255}) << "outside the layer's area nothing changes";

    // At half quality the picture area is the 10 x 5 rendered region.
    view->Options().quality = 1;
    materialtest::FillCanvas(*view->Canvas()->Impl(), {0, 255, 0, 255});
    engine->RenderLayer(layer, 0, view, RenderStepContent | RenderStepMasks);
    const ImageRGBA8 half = glaro::testing::ReadTexture(*view->Canvas()->Texture());
    EXPECT_PIXEL_NEAR(half, 8, 3, Rgba8{0, 0, 255, 0});
    EXPECT_PIXEL_NEAR(half, 14, 3, Rgba8{0, 255, 0, 255});
    view->Options().quality = 2;

    // A camera layer has no picture: nothing is drawn and the canvas is sized 0 x 0.
    auto camera = oxel::project::CameraLayer::Create(L"Camera", 35, 1, 100, 0);
    materialtest::FillCanvas(*view->Canvas()->Impl(), {0, 255, 0, 255});
    engine->RenderLayer(camera, 0, view, RenderStepContent | RenderStepMasks);
    EXPECT_EQ(view->Canvas()->AssetWidth(), 0u);
    EXPECT_TRUE(materialtest::Uniform(*view->Canvas()->Texture(), {0, 255, 0, 255}));
}

// Fills a composition with a scene whose solids the given maker makes.
using SolidMaker = std::function<oxel::project::AssetLayerPtr(kcore::KtColorRGBA_32f, int, int)>;
using SceneBuilder = void (*)(const oxel::project::CompositionAssetPtr&, const SolidMaker&);

// A solid the frame's size under a larger solid that a feathered mask cuts, moving across the frame.
void MaskedOverSolid(const oxel::project::CompositionAssetPtr& composition, const SolidMaker& solid) {
    composition->InsertLayer(0, solid({0.1f, 0.2f, 0.9f, 1.0f}, 64, 36));
    const auto layer = solid({1.0f, 0.8f, 0.1f, 1.0f}, 150, 90);
    const auto mask = oxel::project::Mask::Create(L"Mask");
    mask->EditPath([&](auto& path) { path.SetParentID(mask->ID()); });
    for (const auto& [x, y] : {std::pair{-50.0f, -30.0f}, {40.0f, -25.0f}, {45.0f, 30.0f}, {-35.0f, 20.0f}})
        mask->EditPath([&](auto& path) {
            path.Points().Append(oxel::project::PathPoint::Create(x, y, mask->Path().ID()));
        });
    mask->EditPath([&](auto& path) { path.SetClosed(true); });
    mask->Animation().SetStaticValue(oxel::project::keys::kFeather, 6.0f);
    layer->AddMask(mask);
    layer->Animation().AddKeyFrame(oxel::project::keys::kPosition,
                                   oxel::project::KeyFrame(0, kcore::matl::KtPoint3_32f(12.0f, 18.0f, 0.0f)));
    layer->Animation().AddKeyFrame(
        oxel::project::keys::kPosition,
        oxel::project::KeyFrame(800, kcore::matl::KtPoint3_32f(52.0f, 18.0f, 0.0f)));
    composition->InsertLayer(0, layer);
}

// A 3D plane larger than the frame, seen by a camera, moving fast under the composition's motion
// blur over a solid the frame's size.
void BlurredPlaneOverSolid(const oxel::project::CompositionAssetPtr& composition, const SolidMaker& solid) {
    composition->InsertLayer(0, solid({0.0f, 0.0f, 0.0f, 1.0f}, 64, 36));
    const auto plane = solid({0.9f, 0.9f, 0.9f, 1.0f}, 120, 60);
    plane->SetDimensions(oxel::project::LayerDimensions::Plane3D);
    plane->SetMotionBlur(true);
    plane->Animation().SetStaticValue(oxel::project::keys::kRotationZ, 20.0f);
    plane->Animation().AddKeyFrame(
        oxel::project::keys::kPosition,
        oxel::project::KeyFrame(0, kcore::matl::KtPoint3_32f(-50.0f, 4.0f, 10.0f)));
    plane->Animation().AddKeyFrame(
        oxel::project::keys::kPosition,
        oxel::project::KeyFrame(800, kcore::matl::KtPoint3_32f(50.0f, -4.0f, 10.0f)));
    composition->InsertLayer(0, plane);
    auto camera = oxel::project::CameraLayer::Create(L"Camera", 0, 100, 100, 0);
    camera->Animation().SetStaticValue(oxel::project::keys::kPosition, kcore::matl::KtPoint3_32f(0, 0, 100));
    camera->Animation().SetStaticValue(oxel::project::keys::kTarget, kcore::matl::KtPoint3_32f(0, 0, 0));
    camera->SetParentComposition(composition);
    camera->SetStartFrame(0);
    camera->SetEndFrame(50);
    composition->InsertLayer(0, camera);
    composition->RenderSettings().SetMotionBlurEnabled(true);
    composition->RenderSettings().SetShutterAngle(180);
}

// The viewer draws a scene it built before again when only the view changed, and builds the next
// frame's scene while it keeps pictures of the solids it drew: each draw shows the picture an engine
// that kept nothing draws of that frame once.
TEST_F(Renders, ASceneDrawnAgainShowsThePictureOfItsFirstDraw) {
    const std::pair<const char*, SceneBuilder> scenes[] = {
        {"a masked layer over a solid", &MaskedOverSolid},
        {"a blurred 3D plane over a solid", &BlurredPlaneOverSolid}};
    for (const auto& [name, build] : scenes) {
        SCOPED_TRACE(name);
        const auto composition = BuiltComposition(build);
        const GlaroPtr fresh = enginetest::NewEngine(project);
        const GlaroViewPtr once = GlaroView::Create(64, 36, 2, 1000);
        const GlaroViewPtr view = GlaroView::Create(64, 36, 2, 1000);
        // An export before leaves the texture cache with free textures of its sizes, which the
        // view's work canvases are then lent.
        std::vector<std::uint8_t> exported(64 * 36 * 4);
        engine->RenderFrame(composition, 0, 1000, kstw::media::BGRA, ScaleFit, AspectSquare, 64, 36,
                            static_cast<std::uint32_t>(exported.size()), exported.data());
        for (int frame = 0; frame < 3; ++frame) {
            fresh->SetComposition(composition, frame * 10, once);
            fresh->Render(once);
            const ImageRGBA8 first = glaro::testing::ReadTexture(*once->Canvas()->Texture());
            engine->SetComposition(composition, frame * 10, view);
            for (int draw = 1; draw <= 3; ++draw) {
                engine->Render(view);
                const ImageRGBA8 again = glaro::testing::ReadTexture(*view->Canvas()->Texture());
                EXPECT_TRUE(glaro::testing::ImageNear(again, first, 0, 0, "drawn-again"))
                    << "frame " << frame * 10 << ", draw " << draw;
            }
        }
    }
}

// A flat solid sliding fast across the frame under the composition's motion blur over a solid the
// frame's size.
void SlidingSolidOverSolid(const oxel::project::CompositionAssetPtr& composition, const SolidMaker& solid) {
    composition->InsertLayer(0, solid({0.0f, 0.0f, 0.0f, 1.0f}, 64, 36));
    const auto layer = solid({0.9f, 0.6f, 0.2f, 1.0f}, 20, 12);
    layer->SetMotionBlur(true);
    layer->Animation().AddKeyFrame(oxel::project::keys::kPosition,
                                   oxel::project::KeyFrame(0, kcore::matl::KtPoint3_32f(4.0f, 18.0f, 0.0f)));
    layer->Animation().AddKeyFrame(
        oxel::project::keys::kPosition,
        oxel::project::KeyFrame(800, kcore::matl::KtPoint3_32f(60.0f, 18.0f, 0.0f)));
    composition->InsertLayer(0, layer);
    composition->RenderSettings().SetMotionBlurEnabled(true);
    composition->RenderSettings().SetShutterAngle(180);
}

// The motion blur reads its velocity map texel for texel from a texture the cache lent. Given back
// still set so, the texture served the next request (a picture drawn at the view's downsample, a
// module's blur) unfiltered, and a scene drawn again showed other pixels than its first draw.
// A particle shot whose particles bounce off a layer and a box, and are hidden behind both, played
// through on an engine leaves nothing behind that changes the next shot's picture: a masked solid
// with text on it comes out as a fresh engine draws it.
TEST_F(Renders, AShotOfDeflectedParticlesLeavesTheNextShotAsAFreshEngineDrawsIt) {
    auto next = NewComposition(64, 36);
    MaskedOverSolid(next, [&](kcore::KtColorRGBA_32f c, int w, int h) { return SolidLayer(next, c, w, h); });
    {
        auto text = oxel::project::TextLayer::Create(L"Words", 60, 30);
        auto format = std::make_shared<oxel::project::TextLayer::Format>();
        format->Family = L"DejaVu Sans";
        format->Style = L"DejaVu Sans";
        format->Size = 20;
        format->FillColor = kcore::KtColorRGBA_32f{1, 1, 1, 1};
        const oxel::project::TextLayer::FormatPtr& shared = text->GetOrAddFormat(format);
        text->AppendToken(oxel::project::TextLayer::CreateParagraphToken(oxel::project::TextLayer::Left,
                                                                         kcore::KtID::Generate()));
        for (const char c : std::string("Hey"))
            text->AppendToken(oxel::project::TextLayer::CreateCharToken(static_cast<unsigned short>(c),
                                                                        shared, kcore::KtID::Generate()));
        text->SetParentComposition(next);
        text->SetEndFrame(50);
        next->InsertLayer(0, text);
    }
    const GlaroViewPtr view = GlaroView::Create(64, 36, 2, 1000);
    const auto picture = [&](const GlaroPtr& drawing) {
        drawing->SetComposition(next, 3, view);
        drawing->Render(view);
        return glaro::testing::ReadTexture(*view->Canvas()->Texture());
    };
    const ImageRGBA8 fresh = picture(enginetest::NewEngine(project));

    auto shot = NewComposition(320, 240);
    shot->Settings().SetFrameCount(100);
    const auto place = [&](const oxel::project::LayerPtr& layer) {
        layer->SetParentComposition(shot);
        layer->SetEndFrame(100);
        shot->AddLayer(layer);
        return layer;
    };
    const auto ground = SolidLayer(shot, {0, 1, 0, 1}, 320, 240);
    ground->SetDimensions(oxel::project::LayerDimensions::Plane3D);
    ground->Animation().SetStaticValue(oxel::project::keys::kRotationX, 90.0f);
    ground->Animation().SetStaticValue(oxel::project::keys::kPosition, kcore::matl::KtPoint3_32f(0, 100, 0));
    place(ground);
    place(oxel::project::CameraLayer::Create(L"Camera", 0, 1080, 1000, 0));
    const auto light = oxel::project::LightLayer::Create(L"Light", oxel::project::LightLayer::Point);
    light->Animation().SetStaticValue(oxel::project::keys::kPosition,
                                      kcore::matl::KtPoint3_32f(0, -200, -300));
    place(light);
    const auto effect = std::static_pointer_cast<oxel::pyrel::Particle3DEffect>(
        oxel::pyrel::Particle3DEffect::Create(oxel::pyrel::EmitterShape::Point));
    const auto onGround = oxel::pyrel::Deflector::Create(oxel::pyrel::Collider::Layer);
    onGround->Shape()->Animation().SetStaticValue("layerID", ground->ID());
    const auto box = oxel::pyrel::Deflector::Create(oxel::pyrel::Collider::Cuboid);
    for (const oxel::pyrel::DeflectorPtr& deflector : {onGround, box}) {
        deflector->Shape()->Animation().SetStaticValue("mask", true);
        effect->AddDeflector(deflector);
    }
    const auto gravity =
        oxel::pyrel::Force::Create(oxel::pyrel::Collider::Global, oxel::pyrel::ForceStrategy::Directional);
    effect->AddForce(gravity);
    place(oxel::project::Effect3DLayer::Create(effect, L"Particles"));

    const GlaroPtr used = enginetest::NewEngine(project);
    const GlaroViewPtr shotView = GlaroView::Create(320, 240, 2, 1000);
    for (int frame = 0; frame < 100; frame += 9) {
        used->SetComposition(shot, frame, shotView);
        used->Render(shotView);
    }
    EXPECT_FALSE(GlaroTestAccess::Impl(*used).renderFailureLogged) << "the particle shot rendered";
    EXPECT_TRUE(glaro::testing::ImageNear(picture(used), fresh, 0, 0, "after-deflected-particles"));
}

TEST_F(Renders, TexturesGivenBackAfterAMotionBlurredDrawSampleWithTheFilterTheyWereLentWith) {
    const std::pair<const char*, SceneBuilder> scenes[] = {
        {"a flat solid sliding", &SlidingSolidOverSolid},
        {"a blurred 3D plane over a solid", &BlurredPlaneOverSolid}};
    for (const auto& [name, build] : scenes) {
        SCOPED_TRACE(name);
        const auto composition = BuiltComposition(build);
        const GlaroViewPtr view = GlaroView::Create(64, 36, 2, 1000);
        engine->SetComposition(composition, 10, view);
        engine->Render(view);
        int textures = 0;
        for (const auto& entry : Renderer().resourceCaches->Textures().Entries()) {
            if (!entry.resource)
                continue;
            ++textures;
            glBindTexture(GL_TEXTURE_2D, entry.resource->Id());
            GLint minFilter = 0, magFilter = 0;
            glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
            glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &magFilter);
            EXPECT_EQ(minFilter, entry.resource->Filter()) << "texture " << entry.resource->Id();
            EXPECT_EQ(magFilter, entry.resource->Filter()) << "texture " << entry.resource->Id();
        }
        glBindTexture(GL_TEXTURE_2D, 0);
        EXPECT_GT(textures, 0);
    }
}

// A module reading past its picture's edge (a blur) must find the same texels whatever the cache
// held before: a texture lent for at least a size is exactly that size, even with larger free
// textures of the format in the cache.
TEST_F(Renders, ALentTextureIsExactlyTheSizeAskedForWhateverTheCacheHolds) {
    lib::ResourceCacheManager& caches = *Renderer().resourceCaches;
    // Taken and given back: free in the cache, larger than any request below.
    for (const auto& [w, h] : {std::pair{256, 128}, {96, 96}})
        caches.CreateTexture(w, h, GL_RGBA, 1, GL_RGBA, GL_UNSIGNED_BYTE, nullptr, 1);
    PluginRenderServices services(Renderer());
    for (const std::int32_t option : {0, 1}) {
        const PluginRenderServices::LentTexture lent =
            services.LendTexture(40, 30, GL_RGBA, option, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        EXPECT_EQ(lent.width, 40) << "option " << option;
        EXPECT_EQ(lent.height, 30) << "option " << option;
        EXPECT_TRUE(services.ReturnTexture(lent.name));
    }
}

} // namespace

// A still its caller gives up at any of the render's safe points, in a shot or in a shot nested in
// it, stops there and reports so, runs no effect after that point, and leaves nothing behind: the next render
// of the same scene on that engine is the picture a fresh engine gives.
TEST_F(Renders, ARenderGivenUpAtAnySafePointLeavesTheNextRenderAsAFreshEngineGivesIt) {
    const auto green = materialtest::NewPlugin();
    const auto halfWhite = materialtest::NewPlugin();
    halfWhite->colour = {0.5f, 0.5f, 0.5f, 0.5f};
    const auto blue = materialtest::NewPlugin();
    blue->colour = {0.0f, 0.0f, 1.0f, 1.0f};
    for (const auto& plugin : {green, halfWhite, blue})
        plugin->readTarget = false;
    auto composition = NewComposition(64, 36);
    auto back = SolidLayer(composition, {1, 0, 0, 1}, 64, 36);
    back->AddEffect(materialtest::NewEffect(green));
    back->AddEffect(materialtest::NewEffect(halfWhite));
    composition->AddLayer(back);
    auto front = SolidLayer(composition, {1, 1, 0, 1}, 20, 10);
    front->Animation().SetStaticValue(oxel::project::keys::kPosition, kcore::matl::KtPoint3_32f(10, 6, 0));
    front->AddEffect(materialtest::NewEffect(blue));
    composition->AddLayer(front);
    // A shot nested in it, whose own layer runs the half-white effect again.
    auto inner = NewComposition(24, 12);
    auto innerSolid = SolidLayer(inner, {0, 1, 1, 1}, 12, 12);
    innerSolid->AddEffect(materialtest::NewEffect(halfWhite));
    inner->AddLayer(innerSolid);
    auto nested = oxel::project::AssetLayer::Create(inner);
    nested->SetParentComposition(composition);
    nested->SetStartFrame(0);
    nested->SetEndFrame(50);
    nested->Animation().SetStaticValue(oxel::project::keys::kPosition, kcore::matl::KtPoint3_32f(-16, -8, 0));
    composition->AddLayer(nested);
    const auto effectRenders = [&] {
        return green->renders.size() + halfWhite->renders.size() + blue->renders.size();
    };

    const GlaroViewPtr view = GlaroView::Create(64, 36, 2, 1000);
    engine->SetComposition(composition, 3, view);
    int safePoints = 0;
    ASSERT_TRUE(engine->Render(view, [&] {
        ++safePoints;
        return false;
    }));
    const ImageRGBA8 fresh = glaro::testing::ReadTexture(*view->Canvas()->Texture());
    const std::size_t allEffects = effectRenders();
    ASSERT_EQ(allEffects, 4u);
    // Four layers, four effects and the draw into the canvas at least.
    ASSERT_GE(safePoints, 9);

    for (int point = 1; point <= safePoints; ++point) {
        SCOPED_TRACE("given up at safe point " + std::to_string(point));
        const GlaroPtr used = enginetest::NewEngine(project);
        materialtest::FillCanvas(*view->Canvas()->Impl(), {10, 20, 30, 255});
        used->SetComposition(composition, 3, view);
        const std::size_t effectsBefore = effectRenders();
        int asked = 0;
        ASSERT_TRUE(glcontext::MakeCurrent(Caller()));
        EXPECT_FALSE(used->Render(view, [&] { return ++asked >= point; }));
        EXPECT_EQ(glcontext::Current().context, Caller().context);
        glcontext::MakeCurrent(own);
        EXPECT_EQ(asked, point) << "asked again after it answered that the render is given up";
        if (point < safePoints) {
            EXPECT_LT(effectRenders() - effectsBefore, allEffects) << "every effect ran all the same";
        }
        EXPECT_TRUE(materialtest::Uniform(*view->Canvas()->Texture(), {10, 20, 30, 255}))
            << "a render given up drew into the canvas";
        ExpectRestingState();

        used->SetComposition(composition, 3, view);
        used->Render(view);
        const ImageRGBA8 after = glaro::testing::ReadTexture(*view->Canvas()->Texture());
        EXPECT_TRUE(glaro::testing::ImageNear(after, fresh, 0, 0, "given-up-then-rendered"));
        // And once more without binding the scene again, as a pane showing one frame renders.
        used->Render(view);
        EXPECT_TRUE(glaro::testing::ImageNear(glaro::testing::ReadTexture(*view->Canvas()->Texture()), fresh,
                                              0, 0, "given-up-then-rendered-twice"));
        glcontext::MakeCurrent(own);
    }
}
