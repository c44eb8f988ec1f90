// One picture for one document: a composite shot exported as a PNG sequence on the program's own
// engine twice in one run, on two lanes and on four, gives the same pixels each time; and the
// viewer's picture of each frame is the same drawn on the program's thread as on the pane's lane,
// also when the pane draws a scene it built again. An editor sequence whose clip carries modules
// that read its other frames exports the same on one, two and four lanes. Expressions that read the
// time show the same on the lane, inline and exported, after playheads moved and after reopening.
// Each row of the table is one small shot made by one fixture function; one more kind of document
// is one more function and one more row.

#include "DriverCallWatch.h"
#include "ExportTestSupport.h"
#include "PlacedClip.h"
#include "RenderEngine.h"
#include "ToolMedia.h"

#include <viewer/PaneRenderLane.h>

#include <common/application/ProjectFile.h>
#include <common/document/PluginHostServices.h>
#include <common/expressions/ExpressionEngine.h>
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
#include <initializer_list>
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

// The clip of the case, of a file written into `file`, on an editor sequence of its own, opened in
// the document; null when it could not be made.
project::EditorSequencePtr OpenEditedClip(const EditCase& c, const QString& file, const PluginsPtr& plugins) {
    std::string errors;
    if (!mediatest::RunFfmpegTool(
            {"-f", "lavfi", "-i",
             "testsrc2=s=" + std::to_string(kWidth) + "x" + std::to_string(kHeight) + ":r=25", "-frames:v",
             std::to_string(c.frames), "-c:v", "libx264", "-pix_fmt", "yuv420p", file.toStdString()},
            &errors)) {
        ADD_FAILURE() << errors;
        return nullptr;
    }
    auto project = project::Project::Create(plugins);
    auto sequence = project::EditorSequence::Create(project::AudioVideoSettings::Preset_None, c.frames);
    sequence->Settings().SetWidth(kWidth);
    sequence->Settings().SetHeight(kHeight);
    sequence->Settings().SetFrameRate(25);
    project->SetSequence(sequence);
    const auto asset = project->Media().CreateMediaAsset(file.toStdWString());
    project->Assets().AddAsset(asset);
    const auto clip = apptest::PlaceClip<project::VisualObject>(sequence, *sequence->VideoTracks().Front(),
                                                                asset, 0, c.frames);
    for (const auto& [name, value] : c.effects) {
        const auto plugin = FindPlugin(*plugins, name);
        if (!plugin) {
            ADD_FAILURE() << "no module " << std::string(name.begin(), name.end());
            return nullptr;
        }
        auto effect = project::EffectInstance::Create(plugin);
        effect->SetParent(clip->ID(), clip->ParentSequenceID());
        if (value.first != nullptr)
            effect->Animation().SetStaticValue(value.first, value.second);
        clip->AddEffect(effect);
    }
    Document()->SetProject(project);
    apptest::UseEngine(Document(), project);
    return sequence;
}

TEST_F(OnePicture, ASequenceClipWhoseModulesReadOtherFramesExportsTheSameOnOneTwoAndFourLanes) {
    ASSERT_TRUE(mediatest::FfmpegToolAvailable());
    int index = 0;
    for (const EditCase& c : kEditCases) {
        SCOPED_TRACE(c.name);
        const QString tag = QStringLiteral("edit%1").arg(index++);
        const project::EditorSequencePtr sequence =
            OpenEditedClip(c, folder.filePath(tag + QStringLiteral(".mp4")), plugins);
        ASSERT_TRUE(sequence);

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

TEST_F(OnePicture, TwoLanesExportingAClipWhoseModulesReadOtherFramesCallTheDriverOneAtATime) {
    ASSERT_TRUE(mediatest::FfmpegToolAvailable());
    const EditCase& trails = kEditCases[1];
    const project::EditorSequencePtr sequence =
        OpenEditedClip(trails, folder.filePath(QStringLiteral("turns.mp4")), plugins);
    ASSERT_TRUE(sequence);
    std::vector<Picture> pictures;
    exporttest::DriverCallWatch::Seen seen;
    {
        const exporttest::DriverCallWatch watch;
        pictures = Export(sequence, 2, QStringLiteral("turns-two"), std::size_t(trails.frames));
        seen = watch.SoFar();
    }
    EXPECT_EQ(pictures.size(), std::size_t(trails.frames));
    // Both lanes drew.
    EXPECT_GE(seen.threads, 2u);
    EXPECT_EQ(seen.mostInside, 1);
}

// Shots whose expressions read the time, which is the playhead of their shot. Moving a playhead
// writes nothing of the document, yet the viewer's lane, the viewer inline and an export show each
// frame the same: after the person looked at an inner shot in its own viewer (its playhead moved)
// and came back, and right after the project was saved and opened again. Each row builds one
// project; the shown timeline is a shot, or the editor sequence for the clip of a shot.
constexpr int kTimedFrames = 48;
// An opacity that grows with the layer time: every frame of the playhead shows another.
const char* const kTimeExpression = "thisComp.layer(0); thisValue = 10 + currentLayerTime / 25";

struct TimedShot {
    project::ProjectPtr project;
    // What the viewer shows and the export writes; the editor sequence when null.
    project::CompositionAssetPtr shown;
    // The shot whose playhead the person moves in its viewer, when another than the shown one.
    project::CompositionAssetPtr looked;
};

project::CompositionAssetPtr TimedComposition(const project::ProjectPtr& project, const wchar_t* name) {
    return AddComposition(project, kWidth, kHeight, kTimedFrames, name);
}

// A solid of that size over the whole shot, on top of what the shot holds.
project::AssetLayerPtr TimedSolid(const project::ProjectPtr& project,
                                  const project::CompositionAssetPtr& shot, kcore::KtColorRGBA_32f colour,
                                  int width, int height) {
    auto solid = project::SolidAsset::Create(L"Solid", colour, width, height, project::PAR_Square);
    project->Assets().AddAsset(solid);
    auto layer = project::AssetLayer::Create(solid);
    layer->SetParentComposition(shot);
    layer->SetEndFrame(kTimedFrames);
    shot->InsertLayer(0, layer);
    solid->AddInstance(layer);
    return layer;
}

project::AssetLayerPtr Dots(const project::ProjectPtr& project, const project::CompositionAssetPtr& shot,
                            const char* expression = kTimeExpression) {
    const auto dots = TimedSolid(project, shot, {1.0f, 0.8f, 0.1f, 1.0f}, 24, 16);
    dots->Animation().SetExpression(project::keys::kOpacity, expression);
    return dots;
}

// The shot on top of the other from `start` on, its time running from there.
void Nest(const project::CompositionAssetPtr& shot, const project::CompositionAssetPtr& into, int start) {
    auto layer = project::AssetLayer::Create(shot);
    layer->SetParentComposition(into);
    layer->SetStartFrame(start);
    layer->SetEndFrame(kTimedFrames);
    into->InsertLayer(0, layer);
    shot->AddInstance(layer);
}

TimedShot OuterWithBackground(const PluginsPtr& plugins) {
    TimedShot shot{project::Project::Create(plugins), nullptr, nullptr};
    shot.shown = TimedComposition(shot.project, L"Outer");
    TimedSolid(shot.project, shot.shown, {0.1f, 0.2f, 0.6f, 1.0f}, kWidth, kHeight);
    return shot;
}

TimedShot NestedTime(const PluginsPtr& plugins) {
    TimedShot shot = OuterWithBackground(plugins);
    shot.looked = TimedComposition(shot.project, L"Inner");
    Dots(shot.project, shot.looked);
    Nest(shot.looked, shot.shown, 4);
    return shot;
}

TimedShot TwoLevelsDeep(const PluginsPtr& plugins) {
    TimedShot shot = OuterWithBackground(plugins);
    const auto middle = TimedComposition(shot.project, L"Middle");
    shot.looked = TimedComposition(shot.project, L"Innermost");
    Dots(shot.project, shot.looked);
    Nest(shot.looked, middle, 2);
    Nest(middle, shot.shown, 3);
    return shot;
}

// The dots take the keyed opacity of the layer under them at the time.
TimedShot AnotherLayersValue(const PluginsPtr& plugins) {
    TimedShot shot = OuterWithBackground(plugins);
    shot.looked = TimedComposition(shot.project, L"Inner");
    const auto keyed = TimedSolid(shot.project, shot.looked, {0.0f, 1.0f, 0.0f, 1.0f}, 8, 8);
    keyed->Animation().SetKeyFrame(project::keys::kOpacity, 0, 0.0f);
    keyed->Animation().SetKeyFrame(project::keys::kOpacity, kTimedFrames * 40, 100.0f);
    keyed->SetVisible(false);
    Dots(shot.project, shot.looked, "thisValue = thisComp.layer(1).property('opacity').value");
    Nest(shot.looked, shot.shown, 0);
    return shot;
}

// The dots move with the time too.
TimedShot ShownShotsOwnLayer(const PluginsPtr& plugins) {
    TimedShot shot = OuterWithBackground(plugins);
    Dots(shot.project, shot.shown)
        ->Animation()
        .SetExpression(project::keys::kPosition,
                       "thisComp.layer(0); thisValue = {x: currentLayerTime / 40 - 20, y: 6, z: 0}");
    return shot;
}

TimedShot ClipOfAShot(const PluginsPtr& plugins) {
    TimedShot shot{project::Project::Create(plugins), nullptr, nullptr};
    auto sequence = project::EditorSequence::Create(project::AudioVideoSettings::Preset_None, kTimedFrames);
    sequence->Settings().SetWidth(kWidth);
    sequence->Settings().SetHeight(kHeight);
    sequence->Settings().SetFrameRate(25);
    shot.project->SetSequence(sequence);
    shot.looked = TimedComposition(shot.project, L"Shot");
    TimedSolid(shot.project, shot.looked, {0.1f, 0.2f, 0.6f, 1.0f}, kWidth, kHeight);
    Dots(shot.project, shot.looked);
    apptest::PlaceClip<project::VisualObject>(sequence, *sequence->VideoTracks().Front(), shot.looked, 0,
                                              kTimedFrames);
    return shot;
}

struct TimedCase {
    const char* name;
    TimedShot (*make)(const PluginsPtr&);
};

const TimedCase kTimedCases[] = {
    {"an inner shot's layer, nested in the shot shown", &NestedTime},
    {"a layer two levels of nesting down", &TwoLevelsDeep},
    {"a nested layer reading another layer's keyed value", &AnotherLayersValue},
    {"a layer of the shot shown", &ShownShotsOwnLayer},
    {"a shot's layer, the shot a clip of the editor sequence", &ClipOfAShot},
};

class OnePictureOfTime : public OnePicture {
protected:
    void Open(const TimedShot& shot) {
        Document()->SetProject(shot.project);
        apptest::UseEngine(Document(), shot.project);
    }
    // The frame as the pane draws it on the program's thread, its timeline's playhead there.
    Picture Inline(const TimedShot& shot, int frame) {
        Document()->GetRenderContext()->MakeCurrent();
        const auto engine = Document()->GetGlaro();
        const auto view = glaro::GlaroView::Create(kWidth, kHeight, kViewDownsample, 1000);
        if (shot.shown) {
            shot.shown->SetCurrentTimeIndicator(frame);
            engine->SetComposition(shot.shown, frame, view);
        } else {
            shot.project->Sequence()->SetCurrentTimeIndicator(frame);
            engine->SetSequence(shot.project->Sequence(), frame, view);
        }
        engine->Render(view);
        Document()->GetRenderContext()->MakeCurrent();
        return ViewPixels(*view);
    }
    // The frame from the pane's lane, asked for as the pane asks once its playhead moved there; the
    // picture's view stays in `held`, when given, as on the pane's screen.
    Picture OnLane(ui::viewer::PaneRenderLane& lane, const TimedShot& shot, int frame,
                   std::shared_ptr<glaro::GlaroView>* held = nullptr) {
        ui::viewer::PaneRenderLane::Target target;
        target.sequence = shot.shown == nullptr;
        if (shot.shown) {
            target.composition = shot.shown->ID();
            shot.shown->SetCurrentTimeIndicator(frame);
        } else {
            shot.project->Sequence()->SetCurrentTimeIndicator(frame);
        }
        target.width = kWidth;
        target.height = kHeight;
        target.downsample = kViewDownsample;
        std::shared_ptr<glaro::GlaroView> shown;
        const auto connection = QObject::connect(
            &lane, &ui::viewer::PaneRenderLane::SignalStillReady,
            [&](const ui::viewer::PaneRenderLane::Picture& picture) { shown = picture.view; });
        lane.Ask(target, frame);
        EXPECT_TRUE(ProcessUntil([&] { return shown != nullptr; })) << "frame " << frame;
        QObject::disconnect(connection);
        Document()->GetRenderContext()->MakeCurrent();
        if (held)
            *held = shown;
        return shown ? ViewPixels(*shown) : Picture();
    }
    // Played on the lane from `first` to `last` while the program's playhead stays where it is, as
    // the frames after it are rendered ahead: each against the viewer inline at that frame.
    void ExpectPlayedTheSame(const TimedShot& shot, ui::viewer::PaneRenderLane& lane, int first, int last) {
        ui::viewer::PaneRenderLane::Target target;
        target.sequence = shot.shown == nullptr;
        if (shot.shown)
            target.composition = shot.shown->ID();
        target.width = kWidth;
        target.height = kHeight;
        target.downsample = kViewDownsample;
        lane.Play(target, first, last, ui::viewer::PaneRenderLane::PlaybackDepth());
        std::vector<std::pair<int, Picture>> played;
        for (int frame = first; frame <= last; ++frame) {
            ui::viewer::PaneRenderLane::Picture picture;
            EXPECT_TRUE(ProcessUntil([&] {
                const std::vector<int> ready = lane.ReadyFrames();
                return std::find(ready.begin(), ready.end(), frame) != ready.end() &&
                       lane.Take(frame, picture) && picture.frame == frame;
            })) << "frame "
                << frame;
            Document()->GetRenderContext()->MakeCurrent();
            played.emplace_back(frame, picture.view ? ViewPixels(*picture.view) : Picture());
        }
        lane.EndPlayback();
        for (const auto& [frame, picture] : played)
            EXPECT_EQ(Difference(picture, Inline(shot, frame)), "") << "played on the lane, frame " << frame;
    }
    // An export's picture in the byte and row order of a view's: the rows of a view's buffer run
    // from the bottom up.
    static Picture InViewOrder(const Picture& picture) {
        const std::size_t row = std::size_t(kWidth) * 4;
        Picture view(picture.size());
        for (std::size_t y = 0; y < std::size_t(kHeight) && (y + 1) * row <= picture.size(); ++y)
            for (std::size_t i = 0; i < row; i += 4) {
                const std::uint8_t* from = &picture[y * row + i];
                std::uint8_t* to = &view[(std::size_t(kHeight) - 1 - y) * row + i];
                to[0] = from[2];
                to[1] = from[1];
                to[2] = from[0];
                to[3] = from[3];
            }
        return view;
    }
    // The lane and an export (on `lanes`) against the viewer inline at each frame.
    void ExpectTheSame(const TimedShot& shot, ui::viewer::PaneRenderLane& lane,
                       std::initializer_list<int> frames, int lanes, const QString& name) {
        std::vector<std::pair<int, Picture>> shown;
        for (const int frame : frames) {
            const Picture onLane = OnLane(lane, shot, frame);
            shown.emplace_back(frame, Inline(shot, frame));
            EXPECT_EQ(Difference(onLane, shown.back().second), "")
                << "the lane against inline, frame " << frame;
        }
        const std::vector<Picture> exported =
            shot.shown ? Export(shot.shown, lanes, name, kTimedFrames)
                       : Export(shot.project->Sequence(), lanes, name, kTimedFrames);
        ASSERT_EQ(exported.size(), std::size_t(kTimedFrames));
        for (const auto& [frame, picture] : shown)
            EXPECT_EQ(Difference(InViewOrder(exported[std::size_t(frame)]), picture), "")
                << "the export on " << lanes << " lanes against inline, frame " << frame;
    }
};

TEST_F(OnePictureOfTime,
       AnExpressionOfTheTimeShowsTheSameOnTheLaneInlineAndExportedAfterPlayheadsMoveAndReopening) {
    int index = 0;
    for (const TimedCase& c : kTimedCases) {
        SCOPED_TRACE(c.name);
        const QString tag = QStringLiteral("timed%1").arg(index++);
        TimedShot shot = c.make(plugins);
        shot.project->SetExpressionEngine(std::make_shared<ui::common::ExpressionEngine>(shot.project));
        Open(shot);
        {
            ui::viewer::PaneRenderLane lane(Document());
            ASSERT_TRUE(lane.IsAvailable());
            // The first picture makes the lane's copy of the project as it is now; it stays on screen.
            std::shared_ptr<glaro::GlaroView> onScreen;
            const Picture first = OnLane(lane, shot, 0, &onScreen);
            EXPECT_EQ(Difference(first, Inline(shot, 0)), "") << "the first picture";
            // The person looks at the inner shot further on in its own viewer, and comes back.
            if (shot.looked)
                shot.looked->SetCurrentTimeIndicator(35);
            EXPECT_NE(first, Inline(shot, 30)) << "the expression shows the time";
            // Asked for again of the frame on screen, the lane does not answer with that picture.
            ExpectTheSame(shot, lane, {0, 30, 12, 44, 30}, 1, tag);
            onScreen.reset();
            ExpectPlayedTheSame(shot, lane, 20, 25);
        }

        // Saved and opened again, each playhead as it was saved; then as before.
        const QString path = folder.filePath(tag + QStringLiteral(".lvjp"));
        ASSERT_EQ(ui::common::WriteProjectFile(path, shot.project, {}, {}, {}, {}),
                  ui::common::ProjectFileOk);
        TimedShot reopened;
        QString screen, shots, effects, exportScreen, error;
        ASSERT_EQ(ui::common::ReadProjectFile(nullptr, path, reopened.project, screen, shots, effects,
                                              exportScreen, plugins, error),
                  ui::common::ProjectFileOk)
            << error.toStdString();
        const auto find = [&](const project::CompositionAssetPtr& shotOf) {
            return shotOf ? std::dynamic_pointer_cast<project::CompositionAsset>(
                                reopened.project->Assets().GetByID(shotOf->ID()))
                          : nullptr;
        };
        reopened.shown = find(shot.shown);
        reopened.looked = find(shot.looked);
        ASSERT_EQ(reopened.shown != nullptr, shot.shown != nullptr);
        Open(reopened);
        ui::viewer::PaneRenderLane lane(Document());
        EXPECT_EQ(Difference(OnLane(lane, reopened, 30), Inline(reopened, 30)), "") << "the first picture";
        if (reopened.looked)
            reopened.looked->SetCurrentTimeIndicator(20);
        ExpectTheSame(reopened, lane, {30, 12}, 2, tag + QStringLiteral("-reopened"));
    }
}

} // namespace
