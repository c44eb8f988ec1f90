// One picture for one document: a composite shot exported as a PNG sequence on the program's own
// engine twice in one run, on two lanes and on four, gives the same pixels each time; and the
// viewer's picture of each frame is the same drawn on the program's thread as on the pane's lane,
// also when the pane draws a scene it built again.
// Each row of the table is one small shot made by one fixture function; one more kind of document
// is one more function and one more row.

#include "ExportTestSupport.h"
#include "RenderEngine.h"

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
#include <project/TextLayer.h>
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

project::TextLayerPtr AddText(const Shot& shot, const std::string& words) {
    auto text = project::TextLayer::Create(L"Words", kWidth, kHeight);
    auto format = std::make_shared<project::TextLayer::Format>();
    format->Family = L"DejaVu Sans";
    format->Style = L"DejaVu Sans";
    format->Size = 14;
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

    std::vector<Picture> Export(const Shot& shot, int lanes, const QString& name) {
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
            worker.ExportImageSequence(shot.composition, into, ui::exportscreen::EntireTimeline, images);
            EXPECT_TRUE(reports.WaitForEnd(60000));
        }
        std::vector<Picture> pictures;
        for (const QString& file : QDir(into).entryList(QDir::Files, QDir::Name))
            pictures.push_back(Pixels(QImage(QDir(into).filePath(file))));
        EXPECT_EQ(pictures.size(), std::size_t(kFrames)) << name.toStdString();
        return pictures;
    }

    // The viewer's pictures as the pane draws them on the program's thread: the scene of each frame
    // drawn `draws` times, as the pane draws it again without building it anew when only the view
    // changed (its size or quality).
    std::vector<Picture> ViewInline(const Shot& shot, int draws = 1) {
        Document()->GetRenderContext()->MakeCurrent();
        const auto engine = Document()->GetGlaro();
        const auto view = glaro::GlaroView::Create(kWidth, kHeight, kViewDownsample, 1000);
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
    std::vector<Picture> ViewOnLane(const Shot& shot) {
        ui::viewer::PaneRenderLane lane(Document());
        EXPECT_TRUE(lane.IsAvailable());
        ui::viewer::PaneRenderLane::Target target;
        target.sequence = false;
        target.composition = shot.composition->ID();
        target.width = kWidth;
        target.height = kHeight;
        target.downsample = kViewDownsample;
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

} // namespace
