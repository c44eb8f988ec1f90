// Preset particle layers drawn through the engine with their layer's switches, in the export's
// pipelined frame render and in the viewer: with motion blur on, a frame where the layer draws
// without the switch still draws, in about the same place and with about the same coverage, spread
// along the motion rather than gone; the viewer's qualities and a collapsed or flat nested shot
// change none of that.

#include "EngineTestSupport.h"
#include "GlTest.h"
#include "GlTestContext.h"

#include <glaro/Glaro.h>
#include <glaro/GlaroCanvas.h>
#include <glaro/GlaroView.h>

#include <glcontext/GlContext.h>
#include <project/AssetLayer.h>
#include <project/CameraLayer.h>
#include <project/CompositionAsset.h>
#include <project/Effect3DLayer.h>
#include <project/ProjectTextureImageCache.h>
#include <pyrel/EffectGUID.h>
#include <pyrel/PyrelFactory.h>
#include <pyreltextures/PresetTextures.h>

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

using namespace oxel::glaro;
using oxel::project::LayerDimensions;

namespace {

constexpr int kWidth = 160;
constexpr int kHeight = 120;
constexpr int kFrames = 50;
const int kSampledFrames[] = {10, 25, 40};
// The viewer's qualities (the view's Qu).
constexpr Downsample kHalf = 1, kFull = 2, kAntiAliased = 3;

// What a frame shows: which pixels carry colour, and the sum of their coverage.
struct Coverage {
    std::vector<bool> litPixels;
    long lit = 0;
    double alpha = 0;

    // From packed four-channel rows: the colour channels are only tested for zero.
    static Coverage Of(const std::vector<std::uint8_t>& pixels) {
        Coverage c;
        c.litPixels.assign(pixels.size() / 4, false);
        for (std::size_t i = 0; i < c.litPixels.size(); ++i) {
            const std::uint8_t* p = &pixels[4 * i];
            if (p[0] + p[1] + p[2] == 0)
                continue;
            c.litPixels[i] = true;
            ++c.lit;
            c.alpha += p[3] / 255.0;
        }
        return c;
    }
    // The share of this frame's lit pixels that are lit in `other` too.
    double LitIn(const Coverage& other) const {
        long both = 0;
        for (std::size_t i = 0; i < litPixels.size() && i < other.litPixels.size(); ++i)
            both += litPixels[i] && other.litPixels[i];
        return lit > 0 ? double(both) / double(lit) : 0.0;
    }
};

enum class Path { Export, Viewer };

// How the particle shot is shown: directly, or as the layer of an outer shot.
enum class Nesting { None, Flat, Collapsed };

struct SwitchCase {
    const char* name;
    Path path;
    Downsample quality;
    Nesting nesting;
};

struct PresetCase {
    const kcore::KtID* kind;
    const char* name;
    // Falling fast enough that a blurred frame lights clearly more pixels than a sharp one.
    bool streaks;
};

class ParticleLayerSwitches : public glaro::testing::GlTest {
protected:
    static void SetUpTestSuite() {
        textures = std::make_unique<QTemporaryDir>();
        ASSERT_TRUE(textures->isValid());
        ASSERT_EQ(oxel::pyrel::textures::WritePresetTextures(textures->path(), 64), "");
    }
    static void TearDownTestSuite() { textures.reset(); }

    void SetUp() override {
        GlTest::SetUp();
        own = glcontext::Current();
        project = std::make_shared<oxel::project::Project>();
        project->TextureImageCache().SetTexturesFolderPath((textures->path() + "/").toStdWString());
    }
    void TearDown() override {
        glcontext::MakeCurrent(own);
        engine.reset();
        glaro::testing::MakeTestContextCurrent();
        GlTest::TearDown();
    }

    oxel::project::CompositionAssetPtr NewShot() {
        auto shot = oxel::project::CompositionAsset::Create(
            L"Shot", oxel::project::AudioVideoSettings::Preset_None, kFrames);
        shot->Settings().SetWidth(kWidth);
        shot->Settings().SetHeight(kHeight);
        shot->Settings().SetFrameRate(25);
        project->Assets().AddAsset(shot);
        return shot;
    }
    template <class Layer> void Place(const oxel::project::CompositionAssetPtr& shot, const Layer& layer) {
        layer->SetParentComposition(shot);
        layer->SetStartFrame(0);
        layer->SetEndFrame(kFrames);
        shot->InsertLayer(0, layer);
    }
    // The camera a shot made from the effects panel gets.
    void AddCamera(const oxel::project::CompositionAssetPtr& shot) {
        const float zoom = oxel::project::CameraLayer::CalculateLensZoom(
            oxel::project::CameraLayer::HorizontalFieldOfView(oxel::project::CameraLayer::Lens35mm), kWidth,
            shot->Settings().PixelAspectRatioValue());
        Place(shot, oxel::project::CameraLayer::Create(L"Camera", 17.72f, zoom, zoom, 100.0f));
    }

    // The shot of the preset with its camera, inside an outer shot with a camera of its own when
    // nested. Answers the shot to render; `effect` is the preset's layer.
    oxel::project::CompositionAssetPtr Build(const kcore::KtID& kind, Nesting nesting,
                                             oxel::project::Effect3DLayerPtr& effect) {
        const auto particles = NewShot();
        effect = oxel::pyrel::PyrelFactory::Create(kind, project->TextureImageCache());
        Place(particles, effect);
        AddCamera(particles);
        if (nesting == Nesting::None)
            return particles;
        const auto outer = NewShot();
        const auto nested = oxel::project::AssetLayer::Create(particles);
        nested->SetDimensions(nesting == Nesting::Collapsed ? LayerDimensions::Unrolled3D
                                                            : LayerDimensions::Dimensions2D);
        Place(outer, nested);
        AddCamera(outer);
        return outer;
    }

    // The sampled frames as the export renders them (started into the read-back ring and finished a
    // frame late, BGRA) or as a viewer pane at the active camera shows them.
    std::vector<Coverage> Frames(const oxel::project::CompositionAssetPtr& shot, const SwitchCase& c) {
        std::vector<Coverage> frames;
        if (c.path == Path::Export) {
            const std::size_t rowBytes = 4 * std::size_t(kWidth);
            std::vector<std::uint8_t> buffer(rowBytes * kHeight);
            engine->BeginExport();
            FrameReadBack ring(2);
            const auto finish = [&] {
                std::fill(buffer.begin(), buffer.end(), 0);
                engine->FinishRenderFrame(ring, std::uint32_t(buffer.size()), buffer.data());
                frames.push_back(Coverage::Of(buffer));
            };
            for (const int frame : kSampledFrames) {
                engine->StartRenderFrame(shot, frame, 1000, kstw::media::BGRA, ScaleFit, AspectSquare, kWidth,
                                         kHeight, ring);
                if (ring.Pending() == ring.Depth())
                    finish();
            }
            while (ring.Pending() > 0)
                finish();
            engine->ReleaseReadBack(ring);
            engine->EndExport();
            return frames;
        }
        for (const int frame : kSampledFrames) {
            const GlaroViewPtr view = GlaroView::Create(kWidth, kHeight, c.quality, 1000);
            view->Options().quality = std::int32_t(c.quality);
            // Only the layer: no floor plane in the picture.
            view->Options().floorPlane = false;
            engine->SetComposition(shot, frame, view);
            engine->Render(view);
            const GlaroCanvas& canvas = *view->Canvas();
            std::vector<std::uint8_t> shown(canvas.GetBufferSize(kstw::media::BGRA));
            canvas.GetBuffer(1000, kstw::media::BGRA, std::uint32_t(shown.size()), shown.data());
            frames.push_back(Coverage::Of(shown));
        }
        return frames;
    }

    static std::unique_ptr<QTemporaryDir> textures;
    glcontext::ContextHandle own;
    std::shared_ptr<oxel::project::Project> project;
    GlaroPtr engine;
};

std::unique_ptr<QTemporaryDir> ParticleLayerSwitches::textures;

TEST_F(ParticleLayerSwitches, AMotionBlurredPresetDrawsItsSharpPictureSpreadWhereverTheSharpOneDraws) {
    using oxel::pyrel::EffectGUID;
    const PresetCase presets[] = {
        {&EffectGUID::Particle3DEffect, "particles", false},
        {&EffectGUID::Smoke3DEffect, "smoke", false},
        {&EffectGUID::MuzzleFlash3DEffect, "muzzle flash", false},
        {&EffectGUID::Rain3DEffect, "rain", true},
    };
    const SwitchCase switches[] = {
        {"export", Path::Export, kFull, Nesting::None},
        {"viewer at full quality", Path::Viewer, kFull, Nesting::None},
        {"viewer at half quality", Path::Viewer, kHalf, Nesting::None},
        {"viewer anti-aliased", Path::Viewer, kAntiAliased, Nesting::None},
        {"export of a shot holding it collapsed", Path::Export, kFull, Nesting::Collapsed},
        {"viewer of a shot holding it flat", Path::Viewer, kFull, Nesting::Flat},
    };
    for (const PresetCase& preset : presets)
        for (const SwitchCase& c : switches) {
            SCOPED_TRACE(std::string(preset.name) + ", " + c.name);
            project = std::make_shared<oxel::project::Project>();
            project->TextureImageCache().SetTexturesFolderPath((textures->path() + "/").toStdWString());
            engine = enginetest::NewEngine(project);
            oxel::project::Effect3DLayerPtr effect;
            const auto shot = Build(*preset.kind, c.nesting, effect);
            const std::vector<Coverage> sharp = Frames(shot, c);
            effect->SetMotionBlur(true);
            const std::vector<Coverage> blurred = Frames(shot, c);
            ASSERT_EQ(blurred.size(), sharp.size());
            int drawn = 0;
            for (std::size_t f = 0; f < sharp.size(); ++f) {
                SCOPED_TRACE("frame " + std::to_string(kSampledFrames[f]));
                const Coverage& s = sharp[f];
                const Coverage& b = blurred[f];
                if (s.lit < 10)
                    continue;
                ++drawn;
                if (b.lit == 0) {
                    ADD_FAILURE() << "the blurred frame is black";
                    continue;
                }
                // The instances share the particle's opacity: coverage may thin where they overlap,
                // never vanish nor double.
                EXPECT_GT(b.alpha, 0.5 * s.alpha);
                EXPECT_LT(b.alpha, 1.5 * s.alpha);
                // The shutter closes at the frame's time: the blurred frame holds the sharp one, spread.
                EXPECT_GT(s.LitIn(b), 0.6) << "lit where the sharp frame is";
                EXPECT_GT(double(b.lit), 0.9 * double(s.lit)) << "spread, not shrunk";
                if (preset.streaks) {
                    EXPECT_GT(double(b.lit), 1.2 * double(s.lit)) << "drawn along the motion";
                }
            }
            EXPECT_GT(drawn, 0) << "the sharp layer draws something";
        }
}

} // namespace
