// One picture for one document: a composite shot exported as a PNG sequence on the program's own
// engine twice in one run, on two lanes and on four, gives the same pixels each time; and the
// viewer's picture of each frame is the same drawn on the program's thread as on the pane's lane,
// also when the pane draws a scene it built again. An editor sequence whose clip carries modules
// that read its other frames exports the same on one, two and four lanes.
// Each row of the table is one small shot made by one fixture function; one more kind of document
// is one more function and one more row.

#include "ExportTestSupport.h"
#include "PlacedClip.h"
#include "RenderEngine.h"
#include "ToolMedia.h"

#include <viewer/PaneRenderLane.h>

#include <common/document/PluginHostServices.h>
#include <glaro/Glaro.h>
#include <glaro/GlaroCanvas.h>
#include <glaro/GlaroView.h>
#include <project/AbstractPlugin.h>
#include <project/AbstractPluginManager.h>
#include <project/CameraLayer.h>
#include <project/EffectInstance.h>
#include <project/KeyFrame.h>
#include <project/KeyFrameList.h>
#include <project/Mask.h>
#include <project/MediaManager.h>
#include <project/SequenceTracks.h>
#include <project/TextLayer.h>
#include <project/VisualObject.h>
#include <tovik/PluginManager.h>

#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace exporttest;
using namespace oxel;
using kcore::matl::KtPoint3_32f;

constexpr int kWidth = 64;
constexpr int kHeight = 36;
constexpr int kFrames = 8;

using PluginsPtr = std::shared_ptr<project::AbstractPluginManager>;

// A picture as four bytes a pixel, in whichever order and row order both sides of a comparison share.
using Picture = std::vector<std::uint8_t>;

std::shared_ptr<project::AbstractPlugin> FindPlugin(const project::AbstractPluginManager& plugins,
                                                    const std::wstring& name) {
    for (const auto& plugin : plugins.Plugins())
        if (plugin->Name() == name)
            return plugin;
    return nullptr;
}

// What a fixture builds: the shot, in a project of its own with the real effect modules.
struct Shot {
    project::ProjectPtr project;
    project::CompositionAssetPtr composition;
};

project::CompositionAssetPtr NewShot(const project::ProjectPtr& project) {
    return AddComposition(project, kWidth, kHeight, kFrames);
}

project::AssetLayerPtr AddLayer(const Shot& shot, kcore::KtColorRGBA_32f colour, int width, int height) {
    auto solid = project::SolidAsset::Create(L"Solid", colour, width, height, project::PAR_Square);
    shot.project->Assets().AddAsset(solid);
    auto layer = project::AssetLayer::Create(solid);
    layer->SetParentComposition(shot.composition);
    layer->SetStartFrame(0);
    layer->SetEndFrame(kFrames);
    // Index 0 is the top of the stack: each layer goes over the ones before it.
    shot.composition->InsertLayer(0, layer);
    return layer;
}

// The layer moves from one position to the other over the shot.
void Slide(const project::LayerPtr& layer, KtPoint3_32f from, KtPoint3_32f to) {
    layer->Animation().AddKeyFrame(project::keys::kPosition, project::KeyFrame(0, from));
    layer->Animation().AddKeyFrame(project::keys::kPosition, project::KeyFrame(kFrames * 40, to));
}

// A flat layer's centre moves from `from` to `to` pixels right of the frame's centre.
void SlideFlat(const project::LayerPtr& layer, float from, float to) {
    const float cx = kWidth * 0.5f, cy = kHeight * 0.5f;
    Slide(layer, KtPoint3_32f(cx + from, cy, 0.0f), KtPoint3_32f(cx + to, cy, 0.0f));
}

template <typename Layer>
project::EffectInstancePtr AddEffect(const PluginsPtr& plugins, const Layer& layer,
                                     const std::wstring& name) {
    const auto plugin = FindPlugin(*plugins, name);
    if (!plugin)
        throw std::runtime_error("no module " + std::string(name.begin(), name.end()));
    auto effect = project::EffectInstance::Create(plugin);
    effect->SetParent(layer->ID(), layer->ParentCompositionID());
    layer->AddEffect(effect);
    return effect;
}

// A layer larger than the frame under a feathered mask, moving: its edges cross the frame.
Shot MaskedShot(const PluginsPtr& plugins) {
    Shot shot{project::Project::Create(plugins), nullptr};
    shot.composition = NewShot(shot.project);
    AddLayer(shot, {0.1f, 0.2f, 0.9f, 1.0f}, kWidth, kHeight);
    const auto layer = AddLayer(shot, {1.0f, 0.8f, 0.1f, 1.0f}, 150, 90);
    const auto mask = project::Mask::Create(L"Mask");
    mask->EditPath([&](auto& path) { path.SetParentID(mask->ID()); });
    for (const auto& [x, y] : {std::pair{-50.0f, -30.0f}, {40.0f, -25.0f}, {45.0f, 30.0f}, {-35.0f, 20.0f}})
        mask->EditPath(
            [&](auto& path) { path.Points().Append(project::PathPoint::Create(x, y, mask->Path().ID())); });
    mask->EditPath([&](auto& path) { path.SetClosed(true); });
    mask->Animation().SetStaticValue(project::keys::kFeather, 6.0f);
    layer->AddMask(mask);
    SlideFlat(layer, -20.0f, 20.0f);
    return shot;
}

// A 3D plane larger than the frame that moves fast under the shot's motion blur.
Shot BlurredPlaneShot(const PluginsPtr& plugins) {
    Shot shot{project::Project::Create(plugins), nullptr};
    shot.composition = NewShot(shot.project);
    AddLayer(shot, {0.0f, 0.0f, 0.0f, 1.0f}, kWidth, kHeight);
    const auto plane = AddLayer(shot, {0.9f, 0.9f, 0.9f, 1.0f}, 120, 60);
    plane->SetDimensions(project::LayerDimensions::Plane3D);
    plane->SetMotionBlur(true);
    plane->Animation().SetStaticValue(project::keys::kRotationZ, 20.0f);
    Slide(plane, KtPoint3_32f(-50.0f, 4.0f, 10.0f), KtPoint3_32f(50.0f, -4.0f, 10.0f));
    auto camera = project::CameraLayer::Create(L"Camera", 0, 100, 100, 0);
    camera->Animation().SetStaticValue(project::keys::kPosition, KtPoint3_32f(0, 0, 100));
    camera->Animation().SetStaticValue(project::keys::kTarget, KtPoint3_32f(0, 0, 0));
    camera->SetParentComposition(shot.composition);
    camera->SetStartFrame(0);
    camera->SetEndFrame(kFrames);
    shot.composition->InsertLayer(0, camera);
    shot.composition->RenderSettings().SetMotionBlurEnabled(true);
    shot.composition->RenderSettings().SetShutterAngle(180);
    return shot;
}

project::TextLayerPtr AddText(const Shot& shot, const std::string& words, int size = 14) {
    auto text = project::TextLayer::Create(L"Words", shot.composition->Settings().Width(),
                                           shot.composition->Settings().Height());
    auto format = std::make_shared<project::TextLayer::Format>();
    format->Family = L"DejaVu Sans";
    format->Style = L"DejaVu Sans";
    format->Size = size;
    format->FillColor = kcore::KtColorRGBA_32f{1, 1, 1, 1};
    const project::TextLayer::FormatPtr& shared = text->GetOrAddFormat(format);
    text->AppendToken(
        project::TextLayer::CreateParagraphToken(project::TextLayer::Left, kcore::KtID::Generate()));
    for (const char c : words)
        text->AppendToken(project::TextLayer::CreateCharToken(static_cast<unsigned short>(c), shared,
                                                              kcore::KtID::Generate()));
    text->SetParentComposition(shot.composition);
    text->SetStartFrame(0);
    text->SetEndFrame(kFrames);
    shot.composition->InsertLayer(0, text);
    return text;
}

// Drop Shadow on a text whose shadow grows with time.
Shot ShadowedTextShot(const PluginsPtr& plugins) {
    Shot shot{project::Project::Create(plugins), nullptr};
    shot.composition = NewShot(shot.project);
    AddLayer(shot, {0.3f, 0.5f, 0.3f, 1.0f}, kWidth, kHeight);
    const auto text = AddText(shot, "Lorem");
    const auto shadow = AddEffect(plugins, text, L"Drop Shadow");
    shadow->Animation().AddKeyFrame("distance", project::KeyFrame(0, 1));
    shadow->Animation().AddKeyFrame("distance", project::KeyFrame(kFrames * 40, 12));
    shadow->Animation().SetStaticValue("opacity", 1.0f);
    shadow->Animation().SetStaticValue("radius", 3);
    Slide(text, KtPoint3_32f(-6.0f, 0.0f, 0.0f), KtPoint3_32f(6.0f, 4.0f, 0.0f));
    // Under motion blur the text's scene is built at each sample of the shutter.
    text->SetMotionBlur(true);
    shot.composition->RenderSettings().SetMotionBlurEnabled(true);
    shot.composition->RenderSettings().SetShutterAngle(180);
    return shot;
}

// Displacement whose map is another layer that carries a Drop Shadow.
Shot DisplacedByShadowShot(const PluginsPtr& plugins) {
    Shot shot{project::Project::Create(plugins), nullptr};
    shot.composition = NewShot(shot.project);
    const auto map = AddLayer(shot, {0.9f, 0.1f, 0.6f, 1.0f}, 30, 20);
    const auto shadow = AddEffect(plugins, map, L"Drop Shadow");
    shadow->Animation().SetStaticValue("distance", 9);
    shadow->Animation().SetStaticValue("radius", 4);
    shadow->Animation().SetStaticValue("opacity", 1.0f);
    shadow->Animation().SetStaticValue("shadowColor", kcore::KtColorRGBA_32f{1.0f, 1.0f, 1.0f, 1.0f});
    SlideFlat(map, -14.0f, 14.0f);
    // Smaller than the frame: its edges show where it is displaced.
    const auto plate = AddLayer(shot, {0.2f, 0.7f, 0.9f, 1.0f}, 40, 24);
    const auto displaced = AddEffect(plugins, plate, L"Displacement");
    displaced->Animation().SetStaticValue("sourceLayer", map->ID());
    displaced->Animation().SetStaticValue("maxHorizontalDisplacement", 12.0f);
    displaced->Animation().SetStaticValue("maxVerticalDisplacement", 8.0f);
    return shot;
}

// Displacement of a text by a layer the frame's size that carries a Drop Shadow: a map read at
// another place, size or margin moves the letters, where a plate of one colour would not show it.
Shot DisplacedTextShot(const PluginsPtr& plugins) {
    Shot shot{project::Project::Create(plugins), nullptr};
    shot.composition = NewShot(shot.project);
    AddLayer(shot, {0.1f, 0.1f, 0.1f, 1.0f}, kWidth, kHeight);
    const auto map = AddLayer(shot, {0.9f, 0.1f, 0.6f, 1.0f}, kWidth, kHeight);
    const auto shadow = AddEffect(plugins, map, L"Drop Shadow");
    shadow->Animation().SetStaticValue("distance", 9);
    shadow->Animation().SetStaticValue("radius", 4);
    shadow->Animation().SetStaticValue("opacity", 1.0f);
    shadow->Animation().SetStaticValue("shadowColor", kcore::KtColorRGBA_32f{1.0f, 1.0f, 1.0f, 1.0f});
    SlideFlat(map, -4.0f, 4.0f);
    const auto text =
        AddText(shot, "Lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do eiusmod");
    const auto displaced = AddEffect(plugins, text, L"Displacement");
    displaced->Animation().SetStaticValue("sourceLayer", map->ID());
    displaced->Animation().SetStaticValue("maxHorizontalDisplacement", 8.0f);
    displaced->Animation().SetStaticValue("maxVerticalDisplacement", 6.0f);
    return shot;
}

struct Case {
    const char* name;
    Shot (*make)(const PluginsPtr&);
};

const Case kCases[] = {
    {"a composite shot with a feathered mask", &MaskedShot},
    {"a 3D plane under motion blur", &BlurredPlaneShot},
    {"a text with Drop Shadow", &ShadowedTextShot},
    {"Displacement reading a layer with Drop Shadow", &DisplacedByShadowShot},
    {"Displacement of a text by a frame-sized layer with Drop Shadow", &DisplacedTextShot},
};

// Shots whose layer is displaced by another. From its third draw a scene reads the pictures it kept
// of its plain solids, and the layers drawn after them are handed in other textures than in the
// scene's first draw: the displaced layer must not move by another amount for that.
const Case kDisplacedCases[] = {
    {"Displacement reading a layer with Drop Shadow", &DisplacedByShadowShot},
    {"Displacement of a text by a frame-sized layer with Drop Shadow", &DisplacedTextShot},
};

// Where two pictures differ: how many pixels, by how many levels at most.
std::string Difference(const Picture& a, const Picture& b) {
    if (a.size() != b.size())
        return "sizes " + std::to_string(a.size()) + " and " + std::to_string(b.size());
    int pixels = 0, levels = 0;
    for (std::size_t i = 0; i < a.size(); i += 4) {
        int most = 0;
        for (std::size_t c = 0; c < 4; ++c)
            most = std::max(most, std::abs(int(a[i + c]) - int(b[i + c])));
        pixels += most > 0 ? 1 : 0;
        levels = std::max(levels, most);
    }
    return pixels == 0 ? std::string()
                       : std::to_string(pixels) + " pixels, up to " + std::to_string(levels) + " levels";
}

// Every frame of each run against the first run's: one line for each frame that differs.
std::string Differences(const std::vector<std::pair<std::string, std::vector<Picture>>>& runs) {
    std::ostringstream out;
    const auto& [firstName, first] = runs.front();
    for (std::size_t r = 1; r < runs.size(); ++r) {
        const auto& [name, pictures] = runs[r];
        if (pictures.size() != first.size()) {
            out << name << ": " << pictures.size() << " frames, " << firstName << " " << first.size() << "\n";
            continue;
        }
        for (std::size_t f = 0; f < first.size(); ++f)
            if (const std::string difference = Difference(pictures[f], first[f]); !difference.empty())
                out << name << " against " << firstName << ", frame " << f << ": " << difference << "\n";
    }
    return out.str();
}

Picture Pixels(const QImage& image) {
    const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
    Picture bytes;
    for (int y = 0; y < rgba.height(); ++y)
        bytes.insert(bytes.end(), rgba.constScanLine(y), rgba.constScanLine(y) + rgba.width() * 4);
    return bytes;
}

Picture ViewPixels(const glaro::GlaroView& view) {
    const glaro::GlaroCanvas& canvas = *view.Canvas();
    Picture bytes(canvas.GetBufferSize(kstw::media::BGRA));
    canvas.GetBuffer(1000, kstw::media::BGRA, std::uint32_t(bytes.size()), bytes.data());
    return bytes;
}

class OnePicture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        previous = Document()->GetProject();
        previousPlugins = Document()->GetPluginManager();
        Document()->GetRenderContext()->MakeCurrent();
        plugins = tovik::PluginManager::Create(Document()->GetRenderContext(), LORVEX_PLUGIN_FOLDER,
                                               L"Lorvex", ui::common::PluginHostServices::CallbackTable(),
                                               tovik::PluginManager::LogErrors, false);
        Document()->SetPluginManager(plugins);
    }
    void TearDown() override {
        Document()->SetProject(previous);
        Document()->SetPluginManager(previousPlugins);
        Document()->GetRenderContext()->MakeCurrent();
    }

    void Open(const Shot& shot) {
        Document()->SetProject(shot.project);
        apptest::UseEngine(Document(), shot.project);
    }

    template <typename TimelinePtr>
    std::vector<Picture> Export(const TimelinePtr& timeline, int lanes, const QString& name,
                                std::size_t frames = kFrames) {
        ui::exportscreen::ImageSequenceData images;
        images.width = kWidth;
        images.height = kHeight;
        images.prefix = QStringLiteral("frame_");
        images.imageFormat = ui::exportscreen::ImageFormatPNG;
        images.colorDepth = 1002;
        const QString into = folder.filePath(name);
        EXPECT_TRUE(QDir().mkpath(into));
        Reports reports;
        {
            ExportActiveObject worker(Document(), nullptr, nullptr, reports.Callback(), nullptr,
                                      ExportActiveObject::kPipelineDepth, lanes);
            EXPECT_EQ(worker.LaneCount(), lanes > 1 ? lanes : 0);
            worker.ExportImageSequence(timeline, into, ui::exportscreen::EntireTimeline, images);
            EXPECT_TRUE(reports.WaitForEnd(60000));
        }
        std::vector<Picture> pictures;
        for (const QString& file : QDir(into).entryList(QDir::Files, QDir::Name))
            pictures.push_back(Pixels(QImage(QDir(into).filePath(file))));
        EXPECT_EQ(pictures.size(), frames) << name.toStdString();
        return pictures;
    }
    std::vector<Picture> Export(const Shot& shot, int lanes, const QString& name) {
        return Export(shot.composition, lanes, name);
    }

    // The viewer's pictures as the pane draws them on the program's thread: the scene of each frame
    // drawn `draws` times, as the pane draws it again without building it anew when only the view
    // changed (its size or quality).
    std::vector<Picture> ViewInline(const Shot& shot, int draws = 1,
                                    glaro::Downsample downsample = kViewDownsample) {
        Document()->GetRenderContext()->MakeCurrent();
        const auto engine = Document()->GetGlaro();
        const auto view = glaro::GlaroView::Create(shot.composition->Settings().Width(),
                                                   shot.composition->Settings().Height(), downsample, 1000);
        std::vector<Picture> pictures;
        for (int frame = 0; frame < kFrames; ++frame) {
            engine->SetComposition(shot.composition, frame, view);
            for (int draw = 0; draw < draws; ++draw)
                engine->Render(view);
            Document()->GetRenderContext()->MakeCurrent();
            pictures.push_back(ViewPixels(*view));
        }
        return pictures;
    }

    // The same pictures from the pane's render lane.
    std::vector<Picture> ViewOnLane(const Shot& shot, glaro::Downsample downsample = kViewDownsample) {
        ui::viewer::PaneRenderLane lane(Document());
        EXPECT_TRUE(lane.IsAvailable());
        ui::viewer::PaneRenderLane::Target target;
        target.sequence = false;
        target.composition = shot.composition->ID();
        target.width = std::uint32_t(shot.composition->Settings().Width());
        target.height = std::uint32_t(shot.composition->Settings().Height());
        target.downsample = downsample;
        std::vector<Picture> pictures;
        for (int frame = 0; frame < kFrames; ++frame) {
            std::shared_ptr<glaro::GlaroView> shown;
            const auto connection = QObject::connect(
                &lane, &ui::viewer::PaneRenderLane::SignalStillReady,
                [&](const ui::viewer::PaneRenderLane::Picture& picture) { shown = picture.view; });
            lane.Ask(target, frame);
            EXPECT_TRUE(ProcessUntil([&] { return shown != nullptr; })) << "frame " << frame;
            QObject::disconnect(connection);
            Document()->GetRenderContext()->MakeCurrent();
            pictures.push_back(shown ? ViewPixels(*shown) : Picture());
        }
        return pictures;
    }

    static constexpr glaro::Downsample kViewDownsample = 2;
    QTemporaryDir folder;
    project::ProjectPtr previous;
    std::shared_ptr<project::AbstractPluginManager> plugins;
    std::shared_ptr<project::AbstractPluginManager> previousPlugins;
};

TEST_F(OnePicture, EachShotExportsTheSameOnOneLaneTwiceOnTwoAndOnFourAndViewsTheSameInlineAndOnTheLane) {
    int index = 0;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const Shot shot = c.make(plugins);
        Open(shot);
        const QString tag = QString::number(index++);
        std::vector<std::pair<std::string, std::vector<Picture>>> exports;
        exports.emplace_back("one lane", Export(shot, 1, tag + QStringLiteral("-one")));
        exports.emplace_back("one lane again", Export(shot, 1, tag + QStringLiteral("-one-again")));
        exports.emplace_back("two lanes", Export(shot, 2, tag + QStringLiteral("-two")));
        exports.emplace_back("four lanes", Export(shot, 4, tag + QStringLiteral("-four")));
        // Each frame of the shot shows something of its own: a picture pushed twice would show.
        const auto& first = exports.front().second;
        ASSERT_EQ(first.size(), std::size_t(kFrames));
        EXPECT_NE(first.front(), first.back());
        EXPECT_EQ(Differences(exports), "");

        const std::vector<std::pair<std::string, std::vector<Picture>>> views = {
            {"the viewer's lane", ViewOnLane(shot)},
            {"the viewer inline", ViewInline(shot)},
            {"the viewer inline, drawn twice", ViewInline(shot, 2)},
            {"again", ViewInline(shot, 3)}};
        ASSERT_EQ(views.front().second.size(), std::size_t(kFrames));
        EXPECT_FALSE(views.front().second.front().empty());
        EXPECT_EQ(Differences(views), "");
    }
}

TEST_F(OnePicture, ADisplacedLayerDrawnAgainInlineShowsWhatTheLaneShows) {
    for (const Case& c : kDisplacedCases) {
        SCOPED_TRACE(c.name);
        const Shot shot = c.make(plugins);
        Open(shot);
        const std::vector<std::pair<std::string, std::vector<Picture>>> views = {
            {"the viewer's lane", ViewOnLane(shot)},
            {"the viewer inline, drawn three times", ViewInline(shot, 3)}};
        ASSERT_EQ(views.front().second.size(), std::size_t(kFrames));
        EXPECT_NE(views.front().second.front(), views.front().second.back());
        EXPECT_EQ(Differences(views), "");
    }
}

// A text of the shot's size under a feathered mask, with a Drop Shadow or without: width x height
// in a project of its own, or in the one given.
Shot MaskedText(const PluginsPtr& plugins, int width, int height, bool shadowed,
                project::ProjectPtr project = nullptr) {
    Shot shot{project ? project : project::Project::Create(plugins), nullptr};
    shot.composition = AddComposition(shot.project, width, height, kFrames);
    AddLayer(shot, {0.1f, 0.2f, 0.3f, 1.0f}, width, height);
    const auto text = AddText(shot, "Lorem ipsum dolor", height / 4);
    const auto mask = project::Mask::Create(L"Mask");
    mask->EditPath([&](auto& path) { path.SetParentID(mask->ID()); });
    const float w = width * 0.5f, h = height * 0.5f;
    for (const auto& [x, y] : {std::pair{-0.8f * w, -0.7f * h},
                               {0.5f * w, -0.6f * h},
                               {0.7f * w, 0.8f * h},
                               {-0.6f * w, 0.5f * h}})
        mask->EditPath(
            [&](auto& path) { path.Points().Append(project::PathPoint::Create(x, y, mask->Path().ID())); });
    mask->EditPath([&](auto& path) { path.SetClosed(true); });
    mask->Animation().SetStaticValue(project::keys::kFeather, 6.0f);
    text->AddMask(mask);
    if (shadowed) {
        const auto shadow = AddEffect(plugins, text, L"Drop Shadow");
        shadow->Animation().SetStaticValue("distance", 5);
        shadow->Animation().SetStaticValue("opacity", 1.0f);
        shadow->Animation().SetStaticValue("radius", 3);
    }
    Slide(text, KtPoint3_32f(-0.02f * width, 0.0f, 0.0f), KtPoint3_32f(0.02f * width, 0.02f * height, 0.0f));
    return shot;
}

// Displacement of a plate by a smaller layer that carries a Drop Shadow and moves under it, at
// width x height.
Shot DisplacedOverShadow(const PluginsPtr& plugins, int width, int height, project::ProjectPtr project) {
    Shot shot{project ? project : project::Project::Create(plugins), nullptr};
    shot.composition = AddComposition(shot.project, width, height, kFrames);
    const auto map = AddLayer(shot, {0.9f, 0.1f, 0.6f, 1.0f}, width / 2, height / 2);
    const auto shadow = AddEffect(plugins, map, L"Drop Shadow");
    shadow->Animation().SetStaticValue("distance", 9);
    shadow->Animation().SetStaticValue("radius", 4);
    shadow->Animation().SetStaticValue("opacity", 1.0f);
    shadow->Animation().SetStaticValue("shadowColor", kcore::KtColorRGBA_32f{1.0f, 1.0f, 1.0f, 1.0f});
    Slide(map, KtPoint3_32f(width * 0.3f, height * 0.5f, 0.0f),
          KtPoint3_32f(width * 0.7f, height * 0.5f, 0.0f));
    const auto plate = AddLayer(shot, {0.2f, 0.7f, 0.9f, 1.0f}, width * 2 / 3, height * 2 / 3);
    const auto displaced = AddEffect(plugins, plate, L"Displacement");
    displaced->Animation().SetStaticValue("sourceLayer", map->ID());
    displaced->Animation().SetStaticValue("maxHorizontalDisplacement", 12.0f);
    displaced->Animation().SetStaticValue("maxVerticalDisplacement", 8.0f);
    return shot;
}

struct SizedCase {
    const char* name;
    Shot (*make)(const PluginsPtr&, int width, int height, project::ProjectPtr project);
};

const SizedCase kAfterLargerCases[] = {
    {"a masked text", [](const PluginsPtr& p, int w, int h,
                         project::ProjectPtr in) { return MaskedText(p, w, h, false, in); }},
    {"a masked text with Drop Shadow",
     [](const PluginsPtr& p, int w, int h, project::ProjectPtr in) { return MaskedText(p, w, h, true, in); }},
    {"Displacement over a layer with Drop Shadow", &DisplacedOverShadow},
};

// The program's engine draws every pane inline, and its mask renderer and caches keep what larger
// pictures left: a shot drawn after a larger one of its kind must be drawn in canvases of its own
// size, as on a lane whose engine drew nothing before.
TEST_F(OnePicture, AShotDrawnInlineAfterALargerOneShowsWhatTheLaneShows) {
    for (const SizedCase& c : kAfterLargerCases) {
        SCOPED_TRACE(c.name);
        const Shot shot = c.make(plugins, 640, 360, nullptr);
        Open(shot);
        ViewInline(c.make(plugins, 1920, 1080, shot.project), 1, 1);
        const std::vector<std::pair<std::string, std::vector<Picture>>> views = {
            {"the viewer's lane", ViewOnLane(shot, 1)}, {"the viewer inline", ViewInline(shot, 1, 1)}};
        ASSERT_EQ(views.front().second.size(), std::size_t(kFrames));
        EXPECT_NE(views.front().second.front(), views.front().second.back());
        EXPECT_EQ(Differences(views), "");
    }
}

// A clip of a file that ffmpeg wrote, alone on an editor sequence of its length, with the modules
// of the row (a value of each set): each reads other frames of the clip through the host. The
// file's neighbouring frames differ by odd amounts in many pixels, so that a blend of two at one
// half lands on exact halves, where the least difference in how the two are sampled (coordinates
// scaled by the textures' sizes) rounds the other way.
struct EditCase {
    const char* name;
    int frames;
    std::vector<std::pair<std::wstring, std::pair<const char*, float>>> effects;
};

const EditCase kEditCases[] = {
    {"a clip at half speed through the Speed module", 50, {{L"Speed", {"speed", 0.5f}}}},
    {"Time Reverse, Motion Trails and Pond Ripple on one clip",
     16,
     {{L"Time Reverse", {nullptr, 0.0f}},
      {L"Motion Trails", {"frameRadius", 2.0f}},
      {L"Pond Ripple", {nullptr, 0.0f}}}},
};

TEST_F(OnePicture, ASequenceClipWhoseModulesReadOtherFramesExportsTheSameOnOneTwoAndFourLanes) {
    ASSERT_TRUE(mediatest::FfmpegToolAvailable());
    int index = 0;
    for (const EditCase& c : kEditCases) {
        SCOPED_TRACE(c.name);
        const QString tag = QStringLiteral("edit%1").arg(index++);
        const QString file = folder.filePath(tag + QStringLiteral(".mp4"));
        std::string errors;
        ASSERT_TRUE(mediatest::RunFfmpegTool(
            {"-f", "lavfi", "-i",
             "testsrc2=s=" + std::to_string(kWidth) + "x" + std::to_string(kHeight) + ":r=25", "-frames:v",
             std::to_string(c.frames), "-c:v", "libx264", "-pix_fmt", "yuv420p", file.toStdString()},
            &errors))
            << errors;
        auto project = project::Project::Create(plugins);
        auto sequence = project::EditorSequence::Create(project::AudioVideoSettings::Preset_None, c.frames);
        sequence->Settings().SetWidth(kWidth);
        sequence->Settings().SetHeight(kHeight);
        sequence->Settings().SetFrameRate(25);
        project->SetSequence(sequence);
        const auto asset = project->Media().CreateMediaAsset(file.toStdWString());
        project->Assets().AddAsset(asset);
        const auto clip = apptest::PlaceClip<project::VisualObject>(
            sequence, *sequence->VideoTracks().Front(), asset, 0, c.frames);
        for (const auto& [name, value] : c.effects) {
            const auto plugin = FindPlugin(*plugins, name);
            ASSERT_TRUE(plugin);
            auto effect = project::EffectInstance::Create(plugin);
            effect->SetParent(clip->ID(), clip->ParentSequenceID());
            if (value.first != nullptr)
                effect->Animation().SetStaticValue(value.first, value.second);
            clip->AddEffect(effect);
        }
        Document()->SetProject(project);
        apptest::UseEngine(Document(), project);

        const std::size_t frames = std::size_t(c.frames);
        std::vector<std::pair<std::string, std::vector<Picture>>> exports;
        exports.emplace_back("one lane", Export(sequence, 1, tag + QStringLiteral("-one"), frames));
        exports.emplace_back("two lanes", Export(sequence, 2, tag + QStringLiteral("-two"), frames));
        exports.emplace_back("four lanes", Export(sequence, 4, tag + QStringLiteral("-four"), frames));
        ASSERT_EQ(exports.front().second.size(), frames);
        EXPECT_NE(exports.front().second.front(), exports.front().second.back());
        EXPECT_EQ(Differences(exports), "");
    }
}

} // namespace
