// A picture layer bound from its own texture, drawn through the engine's export with the working
// canvases' clears that nothing reads left out, against the same frame with every clear: the same
// picture, and the clears left out exactly where no mask, motion blur, 3D draw or blend program reads
// a canvas the clear was for (each left clear one glClear fewer). Then the first layer's draw over
// the frame's clear written unblended against the same draw blended, and a layer's draw at its own
// pixels by the lean program against the general one.

#include "EngineTestSupport.h"
#include "GlTest.h"
#include "GlTestContext.h"
#include "MaterialTestSupport.h"

#include <core/Renderer.h>

#include <glaro/Glaro.h>

#include <glcontext/GlContext.h>
#include <pluginapi/OxelPluginAPI.h>
#include <project/AssetLayer.h>
#include <project/CameraLayer.h>
#include <project/CompositionAsset.h>
#include <project/CompositionRenderSettings.h>
#include <project/ImageAsset.h>
#include <project/KeyFrame.h>
#include <project/Mask.h>
#include <project/PropertyKeys.h>
#include <project/testing/FakePlugin.h>

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

using namespace oxel::glaro;
namespace keys = oxel::project::keys;

namespace {

constexpr int kWidth = 64;
constexpr int kHeight = 36;
constexpr int kFrames = 10;

// A per-pixel module whose stage scales the colour; it never draws a pass of its own in these frames.
class GainStage : public oxel::project::testsupport::BasicFakePlugin<oxel::project::AbstractPlugin2D> {
public:
    explicit GainStage(float gain_)
        : BasicFakePlugin(oxel::project::AbstractPlugin::TypeVideoEffect), gain(gain_) {
        stage.kind = OxelStageColour;
        stage.variants = {"uniform float STAGE_gain;\n"
                          "vec4 STAGE_Apply(vec4 c)\n"
                          "{\n"
                          "\treturn vec4(c.rgb * STAGE_gain, c.a);\n"
                          "}\n"};
    }
    int GetRenderGrowth(oxel::project::EffectInstance*, const tagOxelTexture&, int, int, float, float, bool,
                        int, int* left, int* right, int* top, int* bottom) override {
        *left = *right = *top = *bottom = 0;
        return 0;
    }
    int Render(oxel::project::EffectInstance*, oxel::project::PluginRenderHandle*, unsigned int,
               const tagOxelTexture&, const tagOxelTexture&, int, int, float, float, bool, float*, float*,
               float*, float*, float*, int, int, int, int, int) override {
        ++ownPasses;
        return 0;
    }
    const oxel::project::PixelStage* Stage() const override { return &stage; }
    bool StageValuesFor(oxel::project::EffectInstance*, oxel::project::PluginRenderHandle*,
                        const tagOxelTexture&, const tagOxelTexture&, int, int, float, float, bool, float*,
                        float*, float*, float*, float*, int, int, int, int, int,
                        oxel::project::StageValues& values) override {
        oxel::project::StageUniform uniform;
        uniform.name = "STAGE_gain";
        uniform.type = OxelUniformFloat;
        uniform.floats[0] = gain;
        values.uniforms = {uniform};
        return true;
    }

    float gain;
    int ownPasses = 0;
    oxel::project::PixelStage stage;
};

enum class Switch { None, Opacity, Screen, Mask, MotionBlur, ThreeD, HalfPixel, SecondLayer, Scaled, Fog };

struct Case {
    const char* name;
    int modules;
    Switch with;
    // Clears left out in one frame: the scratch canvas's for a first batch drawn in place and
    // single-sampled, the two effect canvases' for a layer with effects.
    std::uint64_t clearsLeft;
};

class CanvasClears : public glaro::testing::GlTest {
protected:
    static void SetUpTestSuite() {
        folder = std::make_unique<QTemporaryDir>();
        ASSERT_TRUE(folder->isValid());
        // Colour everywhere but a transparent corner, smaller than the frame: the frame outside it
        // shows what the target held before the layer's draw.
        QImage picture(44, 26, QImage::Format_ARGB32);
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                picture.setPixelColor(
                    x, y, x < 8 && y < 6 ? QColor(0, 0, 0, 0) : QColor(40 + 4 * x, 250 - 6 * y, 90, 255));
        ASSERT_TRUE(picture.save(folder->filePath("picture.png"), "PNG"));
    }
    static void TearDownTestSuite() { folder.reset(); }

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

    template <class Layer> Layer Place(const oxel::project::CompositionAssetPtr& shot, Layer layer) {
        layer->SetParentComposition(shot);
        layer->SetStartFrame(0);
        layer->SetEndFrame(kFrames);
        shot->InsertLayer(0, layer);
        return layer;
    }

    oxel::project::CompositionAssetPtr Build(const Case& c) {
        auto shot = oxel::project::CompositionAsset::Create(
            L"Shot", oxel::project::AudioVideoSettings::Preset_None, kFrames);
        shot->Settings().SetWidth(kWidth);
        shot->Settings().SetHeight(kHeight);
        shot->Settings().SetFrameRate(25);
        project->Assets().AddAsset(shot);
        const auto image = oxel::project::ImageAsset::Create(folder->filePath("picture.png").toStdWString());
        project->Assets().AddAsset(image);
        const auto layer = Place(shot, oxel::project::AssetLayer::Create(image));
        for (int i = 0; i < c.modules; ++i) {
            stages.push_back(std::make_shared<GainStage>(0.95f - 0.1f * float(i)));
            layer->AddEffect(materialtest::NewEffect(stages.back()));
        }
        switch (c.with) {
        case Switch::None:
            break;
        case Switch::Opacity:
            layer->Animation().SetStaticValue(keys::kOpacity, 60.0f);
            break;
        case Switch::Screen:
            layer->SetBlendMode(oxel::project::Blend::Screen);
            break;
        case Switch::Mask: {
            const auto mask = oxel::project::Mask::Create(L"Mask");
            mask->EditPath([&](auto& path) { path.SetParentID(mask->ID()); });
            for (const auto& [x, y] :
                 {std::pair{-15.0f, -9.0f}, {18.0f, -10.0f}, {14.0f, 11.0f}, {-12.0f, 8.0f}})
                mask->EditPath([&](auto& path) {
                    path.Points().Append(oxel::project::PathPoint::Create(x, y, mask->Path().ID()));
                });
            mask->EditPath([&](auto& path) { path.SetClosed(true); });
            layer->AddMask(mask);
            break;
        }
        case Switch::MotionBlur:
            layer->SetMotionBlur(true);
            layer->Animation().AddKeyFrame(
                keys::kPosition, oxel::project::KeyFrame(0, kcore::matl::KtPoint3_32f(20.0f, 18.0f, 0.0f)));
            layer->Animation().AddKeyFrame(
                keys::kPosition, oxel::project::KeyFrame(400, kcore::matl::KtPoint3_32f(44.0f, 18.0f, 0.0f)));
            shot->RenderSettings().SetMotionBlurEnabled(true);
            break;
        case Switch::HalfPixel:
            layer->Animation().SetStaticValue(keys::kPosition, kcore::matl::KtPoint3_32f(0.5f, 0.0f, 0.0f));
            break;
        case Switch::SecondLayer: {
            // Off to one side on whole pixels: its transparent corner lies over the first, which shows
            // through it.
            const auto over = Place(shot, oxel::project::AssetLayer::Create(image));
            over->Animation().SetStaticValue(keys::kPosition, kcore::matl::KtPoint3_32f(6.0f, 4.0f, 0.0f));
            break;
        }
        case Switch::Scaled:
            layer->Animation().SetStaticValue(keys::kScale, oxel::project::Scale3D{50, 50, 100});
            break;
        case Switch::Fog:
            shot->RenderSettings().SetFogEnabled(true);
            shot->RenderSettings().SetFogNearDistance(0);
            shot->RenderSettings().SetFogFarDistance(120);
            [[fallthrough]];
        case Switch::ThreeD: {
            layer->SetDimensions(oxel::project::LayerDimensions::Plane3D);
            layer->Animation().SetStaticValue(keys::kRotationY, 20.0f);
            const float zoom = oxel::project::CameraLayer::CalculateLensZoom(
                oxel::project::CameraLayer::HorizontalFieldOfView(oxel::project::CameraLayer::Lens35mm),
                kWidth, shot->Settings().PixelAspectRatioValue());
            Place(shot, oxel::project::CameraLayer::Create(L"Camera", 17.72f, zoom, zoom, 100.0f));
            break;
        }
        }
        return shot;
    }

    struct Frame {
        std::vector<std::uint8_t> pixels;
        std::uint64_t clearsLeft = 0;
        std::uint64_t unblended = 0;
        std::uint64_t lean = 0;
        int glClears = 0;
    };

    // Frame 5 of the shot, with the clears left out or not, the canvases holding the earlier
    // frames' pictures.
    Frame Render(const oxel::project::CompositionAssetPtr& shot, bool leave, bool unblended = true,
                 bool lean = true) {
        Renderer().renderSettings->canvasesLeftUncleared = leave;
        Renderer().renderSettings->firstLayerUnblended = unblended;
        Renderer().renderSettings->leanLayerDraws = lean;
        Frame out;
        out.pixels.assign(4 * std::size_t(kWidth) * kHeight, 0);
        engine->BeginExport();
        for (const int f : {3, 4})
            engine->RenderFrame(shot, f, oxel::project::BPC_8BitInteger, kstw::media::BGRA, ScaleFit,
                                AspectSquare, kWidth, kHeight, std::uint32_t(out.pixels.size()),
                                out.pixels.data());
        const std::uint64_t before = Renderer().canvasClearsLeft;
        const std::uint64_t unblendedBefore = Renderer().layersDrawnUnblended;
        const std::uint64_t leanBefore = Renderer().layersDrawnLean;
        {
            const materialtest::DrawTargetLog log;
            engine->RenderFrame(shot, 5, oxel::project::BPC_8BitInteger, kstw::media::BGRA, ScaleFit,
                                AspectSquare, kWidth, kHeight, std::uint32_t(out.pixels.size()),
                                out.pixels.data());
            out.glClears = int(std::count_if(log.Entries().begin(), log.Entries().end(), [](const auto& e) {
                return e.kind == materialtest::DrawTargetLog::Entry::Kind::Clear;
            }));
        }
        out.clearsLeft = Renderer().canvasClearsLeft - before;
        out.unblended = Renderer().layersDrawnUnblended - unblendedBefore;
        out.lean = Renderer().layersDrawnLean - leanBefore;
        engine->EndExport();
        return out;
    }

    static std::unique_ptr<QTemporaryDir> folder;
    glcontext::ContextHandle own;
    std::shared_ptr<oxel::project::Project> project;
    std::vector<std::shared_ptr<GainStage>> stages;
    GlaroPtr engine;
};

std::unique_ptr<QTemporaryDir> CanvasClears::folder;

} // namespace

TEST_F(CanvasClears, AreLeftOutOnlyWhereNothingReadsTheCanvasAndThePictureStaysTheSame) {
    const Case cases[] = {
        {"no module", 0, Switch::None, 1},
        {"one module", 1, Switch::None, 3},
        {"two modules", 2, Switch::None, 3},
        {"four modules", 4, Switch::None, 3},
        {"two modules at 60% opacity", 2, Switch::Opacity, 3},
        // The screen's program draws over a copy of the frame in the scratch canvas.
        {"two modules screened", 2, Switch::Screen, 2},
        {"two modules under a mask", 2, Switch::Mask, 0},
        {"two modules, motion blurred", 2, Switch::MotionBlur, 2},
        {"two modules on a 3D plane under a camera", 2, Switch::ThreeD, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        stages.clear();
        const auto shot = Build(c);
        const Frame all = Render(shot, false);
        const Frame left = Render(shot, true);
        EXPECT_EQ(all.clearsLeft, 0u);
        EXPECT_EQ(left.clearsLeft, c.clearsLeft);
        EXPECT_EQ(all.glClears - left.glClears, int(c.clearsLeft));
        int worst = 0;
        long lit = 0;
        for (std::size_t i = 0; i < all.pixels.size(); ++i) {
            worst = std::max(worst, std::abs(int(all.pixels[i]) - int(left.pixels[i])));
            lit += all.pixels[i] != 0;
        }
        EXPECT_LE(worst, 1);
        EXPECT_GT(lit, 0);
        for (const auto& stage : stages)
            EXPECT_EQ(stage->ownPasses, 0);
    }
}

// The first layer's draw over the frame's clear, written with blending off, against the same draw
// blended: the same picture, and unblended exactly where the normal blend draws in place over a target
// nothing has touched since its clear. The picture's transparent corner and the frame around it show
// a target that held anything but zero.
TEST_F(CanvasClears, FirstLayerOverTheClearIsWrittenUnblendedOnlyWhereTheBlendAddsNothing) {
    struct Unblended {
        const char* name;
        int modules;
        Switch with;
        // Layer draws written unblended in one frame.
        std::uint64_t draws;
        // Drawn without the multisample buffer, as a preview draws: every later layer goes in place too.
        bool singleSampled = false;
    };
    const Unblended cases[] = {
        {"no module", 0, Switch::None, 1},
        {"one module", 1, Switch::None, 1},
        {"two modules", 2, Switch::None, 1},
        {"four modules", 4, Switch::None, 1},
        {"two modules at 60% opacity", 2, Switch::Opacity, 1},
        // Off the grid the export draws it through the multisample buffer, not into the target.
        {"a layer half a pixel off the grid", 0, Switch::HalfPixel, 0},
        {"a layer half a pixel off the grid, single-sampled", 0, Switch::HalfPixel, 1, true},
        {"a second layer over the first", 1, Switch::SecondLayer, 1},
        {"a second layer over the first, single-sampled", 1, Switch::SecondLayer, 1, true},
        {"two modules screened", 2, Switch::Screen, 0},
        {"two modules under a mask", 2, Switch::Mask, 0},
        {"two modules, motion blurred", 2, Switch::MotionBlur, 0},
        {"two modules on a 3D plane under a camera", 2, Switch::ThreeD, 0},
    };
    for (const Unblended& c : cases) {
        SCOPED_TRACE(c.name);
        stages.clear();
        const auto shot = Build(Case{c.name, c.modules, c.with, 0});
        const std::int32_t samples = Renderer().renderSettings->maxSamples;
        if (c.singleSampled)
            Renderer().renderSettings->maxSamples = 0;
        const Frame blended = Render(shot, true, false);
        const Frame unblended = Render(shot, true, true);
        Renderer().renderSettings->maxSamples = samples;
        EXPECT_EQ(blended.unblended, 0u);
        EXPECT_EQ(unblended.unblended, c.draws);
        int worst = 0;
        long lit = 0;
        for (std::size_t i = 0; i < blended.pixels.size(); ++i) {
            worst = std::max(worst, std::abs(int(blended.pixels[i]) - int(unblended.pixels[i])));
            lit += blended.pixels[i] != 0;
        }
        EXPECT_LE(worst, 1);
        EXPECT_GT(lit, 0);
    }
}

// The lean program of a draw that reads its picture texel for texel, against the general program on
// the same frame: the same picture, and the lean one taken for every such draw of the normal blend
// with at most the layer's opacity after the fetch (the fused run of modules folded in), never for a
// blend program, a resampled picture or a fogged 3D plane.
TEST_F(CanvasClears, LeanDrawsAreTakenExactlyWhereTheLayerIsDrawnTexelForTexel) {
    struct Lean {
        const char* name;
        int modules;
        Switch with;
        // Lean layer draws in one frame.
        std::uint64_t draws;
        bool singleSampled = false;
    };
    const Lean cases[] = {
        {"no module", 0, Switch::None, 1},
        {"one module", 1, Switch::None, 1},
        {"two modules", 2, Switch::None, 1},
        {"four modules", 4, Switch::None, 1},
        {"two modules at 60% opacity", 2, Switch::Opacity, 1},
        {"two modules screened", 2, Switch::Screen, 0},
        {"a layer half a pixel off the grid", 0, Switch::HalfPixel, 0},
        {"a layer half a pixel off the grid, single-sampled", 1, Switch::HalfPixel, 0, true},
        {"a layer scaled to half", 1, Switch::Scaled, 0},
        // The second lies off the frame's centre, which the engine samples bilinearly even on whole
        // pixels: only the first is drawn lean.
        {"a second layer over the first", 1, Switch::SecondLayer, 1},
        {"a second layer over the first, single-sampled", 1, Switch::SecondLayer, 1, true},
        // The plane is drawn fogged by the general program; the batch's picture it went into is then
        // composited at its own pixels.
        {"two modules on a 3D plane under a camera, fogged", 2, Switch::Fog, 1},
    };
    for (const Lean& c : cases) {
        SCOPED_TRACE(c.name);
        stages.clear();
        const auto shot = Build(Case{c.name, c.modules, c.with, 0});
        const std::int32_t samples = Renderer().renderSettings->maxSamples;
        if (c.singleSampled)
            Renderer().renderSettings->maxSamples = 0;
        const Frame general = Render(shot, true, true, false);
        const Frame lean = Render(shot, true, true, true);
        Renderer().renderSettings->maxSamples = samples;
        EXPECT_EQ(general.lean, 0u);
        EXPECT_EQ(lean.lean, c.draws);
        int worst = 0;
        long lit = 0;
        for (std::size_t i = 0; i < general.pixels.size(); ++i) {
            worst = std::max(worst, std::abs(int(general.pixels[i]) - int(lean.pixels[i])));
            lit += general.pixels[i] != 0;
        }
        EXPECT_LE(worst, 1);
        EXPECT_GT(lit, 0);
        for (const auto& stage : stages)
            EXPECT_EQ(stage->ownPasses, 0);
    }
}
