// Layers of each kind drawn through the engine with their motion blur switch on, in an export and
// in the viewer at the active camera: a layer that does not move draws as without the switch, and a
// moving one draws over the places it passes while the shutter is open, and not elsewhere.

#include "EngineTestSupport.h"
#include "GlTest.h"
#include "GlTestContext.h"
#include "MaterialTestSupport.h"

#include <glaro/Glaro.h>
#include <glaro/GlaroCanvas.h>
#include <glaro/GlaroView.h>

#include <glcontext/GlContext.h>
#include <project/AssetLayer.h>
#include <project/CameraLayer.h>
#include <project/CompositionAsset.h>
#include <project/CompositionRenderSettings.h>
#include <project/GradeLayer.h>
#include <project/ImageAsset.h>
#include <project/KeyFrame.h>
#include <project/PropertyKeys.h>
#include <project/SolidAsset.h>
#include <project/TextLayer.h>

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QTemporaryDir>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

using namespace oxel::glaro;
using kcore::matl::KtPoint3_32f;
using oxel::project::LayerDimensions;
namespace keys = oxel::project::keys;

namespace {

constexpr int kWidth = 160;
constexpr int kHeight = 90;
constexpr int kFrames = 20;
constexpr int kFrameMs = 40;
// The frame checked, and the two before it, which the shutter spans when it opens two frames before
// the frame's time and stays open for two frames (720 degrees from -360): its middle is the frame
// before.
constexpr int kFrame = 10;
// On screen, pixels a moving layer travels in a frame.
constexpr float kStep = 3.0f;
// The viewer's qualities (the view's Qu).
constexpr Downsample kHalf = 1, kFull = 2, kAntiAliased = 3;

// One frame as packed BGRA rows.
struct Frame {
    std::vector<std::uint8_t> pixels;
    int width = 0;

    std::uint8_t Alpha(std::size_t i) const { return pixels[4 * i + 3]; }
    // The alpha of the pixel, or of the one beside it on its row at `dx`, whichever is larger.
    std::uint8_t AlphaBeside(std::size_t i, int dx) const {
        const int x = int(i % std::size_t(width)) + dx;
        const std::uint8_t beside = x >= 0 && x < width ? Alpha(std::size_t(std::ptrdiff_t(i) + dx)) : 0;
        return std::max(Alpha(i), beside);
    }
    std::size_t Count() const { return pixels.size() / 4; }
    long Lit() const {
        long lit = 0;
        for (std::size_t i = 0; i < Count(); ++i)
            lit += Alpha(i) > 0;
        return lit;
    }
};

enum class Path { Export, Viewer };

struct PathCase {
    const char* name;
    Path path;
    Downsample quality;
};

enum class Kind { Solid, Image, Text, Grade, NestedFlat, NestedCollapsed, PlaneUnderCamera };

struct KindCase {
    const char* name;
    Kind kind;
    // A grade is drawn by a pass of its own, which takes its first motion sample alone: moving, it is
    // drawn where it is at the shutter's middle.
    bool sampled;
};

class LayerMotionBlur : public glaro::testing::GlTest {
protected:
    static void SetUpTestSuite() {
        folder = std::make_unique<QTemporaryDir>();
        ASSERT_TRUE(folder->isValid());
        // A picture smaller than the frame, with a transparent corner, drawn from a texture of its own.
        QImage picture(70, 36, QImage::Format_ARGB32);
        picture.fill(QColor(40, 200, 250, 255));
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 10; ++x)
                picture.setPixelColor(x, y, QColor(0, 0, 0, 0));
        ASSERT_TRUE(picture.save(folder->filePath("picture.png"), "PNG"));
    }
    static void TearDownTestSuite() { folder.reset(); }

    void SetUp() override {
        GlTest::SetUp();
        own = glcontext::Current();
    }
    void TearDown() override {
        glcontext::MakeCurrent(own);
        engine.reset();
        glaro::testing::MakeTestContextCurrent();
        GlTest::TearDown();
    }

    oxel::project::CompositionAssetPtr NewShot(const wchar_t* name) {
        auto shot = oxel::project::CompositionAsset::Create(
            name, oxel::project::AudioVideoSettings::Preset_None, kFrames);
        shot->Settings().SetWidth(kWidth);
        shot->Settings().SetHeight(kHeight);
        shot->Settings().SetFrameRate(1000.0 / kFrameMs);
        project->Assets().AddAsset(shot);
        return shot;
    }
    template <class Layer> Layer Place(const oxel::project::CompositionAssetPtr& shot, Layer layer) {
        layer->SetParentComposition(shot);
        layer->SetStartFrame(0);
        layer->SetEndFrame(kFrames);
        shot->InsertLayer(0, layer);
        return layer;
    }
    oxel::project::AssetLayerPtr Solid(const oxel::project::CompositionAssetPtr& shot,
                                       kcore::KtColorRGBA_32f c, int width, int height) {
        auto solid = oxel::project::SolidAsset::Create(L"Solid", c, width, height, oxel::project::PAR_Square);
        project->Assets().AddAsset(solid);
        return Place(shot, oxel::project::AssetLayer::Create(solid));
    }
    void AddCamera(const oxel::project::CompositionAssetPtr& shot) {
        const float zoom = oxel::project::CameraLayer::CalculateLensZoom(
            oxel::project::CameraLayer::HorizontalFieldOfView(oxel::project::CameraLayer::Lens35mm), kWidth,
            shot->Settings().PixelAspectRatioValue());
        Place(shot, oxel::project::CameraLayer::Create(L"Camera", 17.72f, zoom, zoom, 100.0f));
    }

    // The shot to render with the layer of the kind, turned a little so that its corners are not on
    // whole pixels; `moved` is the layer that moves, `switched` the layers whose switch the case sets.
    oxel::project::CompositionAssetPtr Build(Kind kind, oxel::project::LayerPtr& moved,
                                             std::vector<oxel::project::LayerPtr>& switched) {
        const auto shot = NewShot(L"Shot");
        oxel::project::LayerPtr layer;
        switch (kind) {
        case Kind::Solid:
            layer = Solid(shot, {0.9f, 0.5f, 0.2f, 1.0f}, 90, 50);
            break;
        case Kind::Image: {
            const auto image =
                oxel::project::ImageAsset::Create(folder->filePath("picture.png").toStdWString());
            project->Assets().AddAsset(image);
            layer = Place(shot, oxel::project::AssetLayer::Create(image));
            break;
        }
        case Kind::Text: {
            auto text = oxel::project::TextLayer::Create(L"Words", 120, 40);
            auto format = std::make_shared<oxel::project::TextLayer::Format>();
            format->Family = L"DejaVu Sans";
            format->Style = L"DejaVu Sans";
            format->Size = 30;
            format->FillColor = kcore::KtColorRGBA_32f{1, 1, 1, 1};
            const oxel::project::TextLayer::FormatPtr& shared = text->GetOrAddFormat(format);
            text->AppendToken(oxel::project::TextLayer::CreateParagraphToken(oxel::project::TextLayer::Left,
                                                                             kcore::KtID::Generate()));
            for (const char c : std::string("HIMBO"))
                text->AppendToken(oxel::project::TextLayer::CreateCharToken(static_cast<unsigned short>(c),
                                                                            shared, kcore::KtID::Generate()));
            layer = Place(shot, text);
            break;
        }
        case Kind::Grade: {
            // Its effect paints its whole picture: the grade's area shows where it lies.
            auto grade = oxel::project::GradeLayer::Create(L"Grade", 84, 46);
            const auto plugin = materialtest::NewPlugin();
            plugin->colour = {0.2f, 0.9f, 0.3f, 1.0f};
            plugins.push_back(plugin);
            grade->AddEffect(materialtest::NewEffect(plugin));
            layer = Place(shot, grade);
            break;
        }
        case Kind::NestedFlat:
        case Kind::NestedCollapsed: {
            const auto inner = NewShot(L"Inner");
            const auto plane = Solid(inner, {0.3f, 0.4f, 1.0f, 1.0f}, 80, 40);
            const bool collapsed = kind == Kind::NestedCollapsed;
            const auto nested = Place(shot, oxel::project::AssetLayer::Create(inner));
            if (collapsed) {
                // Of a collapsed shot's layers only the 3D ones follow its layer, seen through the
                // camera of the shot that holds it.
                plane->SetDimensions(LayerDimensions::Plane3D);
                nested->SetDimensions(LayerDimensions::Unrolled3D);
                AddCamera(shot);
                switched.push_back(plane);
            }
            layer = nested;
            break;
        }
        case Kind::PlaneUnderCamera:
            layer = Solid(shot, {0.9f, 0.8f, 0.1f, 1.0f}, 80, 44);
            layer->SetDimensions(LayerDimensions::Plane3D);
            AddCamera(shot);
            break;
        }
        layer->Animation().SetStaticValue(keys::kRotationZ, 12.0f);
        moved = layer;
        switched.push_back(layer);
        shot->RenderSettings().SetMotionBlurEnabled(true);
        return shot;
    }

    Frame Render(const oxel::project::CompositionAssetPtr& shot, int frame, const PathCase& c) {
        Frame out;
        out.pixels.assign(4 * std::size_t(kWidth) * kHeight, 0);
        out.width = kWidth;
        if (c.path == Path::Export) {
            engine->BeginExport();
            engine->RenderFrame(shot, frame, 1000, kstw::media::BGRA, ScaleFit, AspectSquare, kWidth, kHeight,
                                std::uint32_t(out.pixels.size()), out.pixels.data());
            engine->EndExport();
            return out;
        }
        // The active camera: a view without a camera of its own, motion blur on in its options.
        const GlaroViewPtr view = GlaroView::Create(kWidth, kHeight, c.quality, 1000);
        view->Options().quality = std::int32_t(c.quality);
        view->Options().motionBlur = true;
        view->Options().floorPlane = false;
        engine->SetComposition(shot, frame, view);
        engine->Render(view);
        const GlaroCanvas& canvas = *view->Canvas();
        std::vector<std::uint8_t> shown(canvas.GetBufferSize(kstw::media::BGRA));
        canvas.GetBuffer(1000, kstw::media::BGRA, std::uint32_t(shown.size()), shown.data());
        out.pixels = std::move(shown);
        out.width = int(canvas.RenderedWidth());
        return out;
    }

    static std::unique_ptr<QTemporaryDir> folder;
    glcontext::ContextHandle own;
    std::shared_ptr<oxel::project::Project> project;
    std::vector<std::shared_ptr<materialtest::RecordingPlugin>> plugins;
    GlaroPtr engine;
};

std::unique_ptr<QTemporaryDir> LayerMotionBlur::folder;

const KindCase kKinds[] = {
    {"a solid", Kind::Solid, true},
    {"an image", Kind::Image, true},
    {"a text", Kind::Text, true},
    {"a grade layer", Kind::Grade, false},
    {"a nested shot, flat", Kind::NestedFlat, true},
    {"a nested shot, collapsed", Kind::NestedCollapsed, true},
    {"a 3D plane under a camera", Kind::PlaneUnderCamera, true},
};

// The paths a moving layer is checked on; half quality shows its motion at too few pixels to tell
// where it passed.
const PathCase kPaths[] = {
    {"export", Path::Export, kFull},
    {"viewer at full quality", Path::Viewer, kFull},
    {"viewer anti-aliased", Path::Viewer, kAntiAliased},
};
const PathCase kHalfQuality{"viewer at half quality", Path::Viewer, kHalf};

TEST_F(LayerMotionBlur, ALayerThatDoesNotMoveDrawsAsWithoutTheSwitch) {
    std::vector<PathCase> paths(std::begin(kPaths), std::end(kPaths));
    paths.push_back(kHalfQuality);
    for (const KindCase& k : kKinds)
        for (const PathCase& c : paths) {
            SCOPED_TRACE(std::string(k.name) + ", " + c.name);
            project = std::make_shared<oxel::project::Project>();
            engine = enginetest::NewEngine(project);
            oxel::project::LayerPtr moved;
            std::vector<oxel::project::LayerPtr> switched;
            const auto shot = Build(k.kind, moved, switched);
            const Frame sharp = Render(shot, kFrame, c);
            for (const auto& layer : switched)
                layer->SetMotionBlur(true);
            const Frame blurred = Render(shot, kFrame, c);
            ASSERT_EQ(blurred.pixels.size(), sharp.pixels.size());
            if (sharp.Lit() < long(sharp.Count() / 20)) {
                ADD_FAILURE() << "the sharp layer draws " << sharp.Lit() << " pixels";
                continue;
            }
            int worst = 0;
            long off = 0;
            for (std::size_t i = 0; i < sharp.pixels.size(); ++i) {
                const int d = std::abs(int(sharp.pixels[i]) - int(blurred.pixels[i]));
                worst = std::max(worst, d);
                off += d > 2;
            }
            EXPECT_EQ(off, 0) << "channels further than 2 from the sharp frame's (worst " << worst << ")";
        }
}

TEST_F(LayerMotionBlur, AMovingLayerDrawsOverThePlacesItPassesWhileTheShutterIsOpen) {
    for (const KindCase& k : kKinds)
        for (const PathCase& c : kPaths) {
            SCOPED_TRACE(std::string(k.name) + ", " + c.name);
            project = std::make_shared<oxel::project::Project>();
            engine = enginetest::NewEngine(project);
            oxel::project::LayerPtr moved;
            std::vector<oxel::project::LayerPtr> switched;
            const auto shot = Build(k.kind, moved, switched);
            const float last = float(kFrames - 1);
            moved->Animation().AddKeyFrame(keys::kPosition,
                                           oxel::project::KeyFrame(0, KtPoint3_32f(-kStep * last / 2, 0, 0)));
            moved->Animation().AddKeyFrame(
                keys::kPosition,
                oxel::project::KeyFrame(int(last) * kFrameMs, KtPoint3_32f(kStep * last / 2, 0, 0)));
            shot->RenderSettings().SetShutterAngle(720.0f);
            shot->RenderSettings().SetShutterPhase(-360.0f);
            // Opened two frames before the frame's time and closed at it.
            const Frame opened = Render(shot, kFrame - 2, c);
            const Frame middle = Render(shot, kFrame - 1, c);
            const Frame closed = Render(shot, kFrame, c);
            for (const auto& layer : switched)
                layer->SetMotionBlur(true);
            const Frame blurred = Render(shot, kFrame, c);
            ASSERT_EQ(blurred.pixels.size(), middle.pixels.size());
            if (middle.Lit() < long(middle.Count() / 20)) {
                ADD_FAILURE() << "the sharp layer draws " << middle.Lit() << " pixels";
                continue;
            }

            // The layer moves along the frame's rows: a pixel it passes lies between two of its places a
            // frame apart, at most a pixel from one of them (the places are three pixels apart).
            long inMiddle = 0, missedInMiddle = 0, passed = 0, missed = 0, outside = 0;
            for (std::size_t i = 0; i < blurred.Count(); ++i) {
                const bool drawn = blurred.Alpha(i) > 0;
                const bool solidlyMiddle = middle.Alpha(i) >= 128;
                const bool solidlyPassed = solidlyMiddle || opened.Alpha(i) >= 128 || closed.Alpha(i) >= 128;
                bool near = false;
                for (const Frame* f : {&opened, &middle, &closed})
                    near = near || f->AlphaBeside(i, -1) > 0 || f->AlphaBeside(i, 1) > 0;
                inMiddle += solidlyMiddle;
                missedInMiddle += solidlyMiddle && !drawn;
                passed += solidlyPassed;
                missed += solidlyPassed && !drawn;
                outside += !near && blurred.Alpha(i) > 8;
            }
            EXPECT_LE(missedInMiddle, inMiddle / 200) << "black where the shutter's middle draws it";
            EXPECT_LE(outside, passed / 100) << "drawn where it never was";
            if (!k.sampled)
                continue;
            EXPECT_LE(missed, passed / 100) << "drawn over every place it passes";
            EXPECT_GT(blurred.Lit(), middle.Lit()) << "spread along the motion";
        }
}

} // namespace
