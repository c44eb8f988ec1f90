// An export's pictures depend on the document alone: not on how many render lanes share the frames,
// nor on what the program evaluated or cached before. Expressions whose values carry from one
// evaluation to the next (a global counter, the layer time `thisComp.layer()` leaves) and a still
// replaced on disk, exported as PNG sequences on one lane twice, two and four lanes, and on an
// engine that heard nothing of the change, compared pixel for pixel.

#include "ExportTestSupport.h"
#include "RenderEngine.h"

#include <exportscreen/ExportActiveObject.h>
#include <exportscreen/ExportJobs.h>

#include <common/document/NotifyUtilities.h>
#include <common/expressions/ExpressionEngine.h>
#include <common/gl/EngineRecipe.h>
#include <glaro/Glaro.h>
#include <project/ImageAsset.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace exporttest;
using oxel::ui::exportscreen::ExportEngines;
using oxel::ui::exportscreen::ImageSequenceData;

constexpr int kWidth = 64;
constexpr int kHeight = 36;
constexpr int kFrames = 10;

class ExportDocumentState : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        project = MakeProject(25.0, kFrames);
        composition = AddComposition(project, kWidth, kHeight, kFrames);
        previous = Document()->GetProject();
    }
    void Open() {
        Document()->SetProject(project);
        apptest::UseEngine(Document(), project);
    }
    void TearDown() override {
        Document()->SetProject(previous);
        Document()->GetRenderContext()->MakeCurrent();
    }

    // The composition's frames as written by an export on the lanes (through the engines, when
    // given), as 32-bit pixels.
    std::vector<QImage> Export(int lanes, std::shared_ptr<ExportEngines> engines = nullptr) {
        const QString into = folder.filePath(QStringLiteral("export%1").arg(++exports));
        EXPECT_TRUE(QDir().mkpath(into));
        ImageSequenceData images;
        images.width = kWidth;
        images.height = kHeight;
        images.prefix = QStringLiteral("frame_");
        images.imageFormat = oxel::ui::exportscreen::ImageFormatPNG;
        images.colorDepth = 1002;
        Reports reports;
        {
            ExportActiveObject worker(Document(), nullptr, nullptr, reports.Callback(), std::move(engines),
                                      ExportActiveObject::kPipelineDepth, lanes);
            worker.ExportImageSequence(composition, into, oxel::ui::exportscreen::EntireTimeline, images);
            EXPECT_TRUE(reports.WaitForEnd(60000));
        }
        EXPECT_EQ(reports.Last(), (Report{ExportActiveObject::Finished, 100.0, -1, ExportActiveObject::Ok}));
        std::vector<QImage> frames;
        for (const QString& name : QDir(into).entryList(QDir::Files, QDir::Name))
            frames.push_back(QImage(QDir(into).filePath(name)).convertToFormat(QImage::Format_ARGB32));
        EXPECT_EQ(frames.size(), std::size_t(kFrames));
        return frames;
    }

    // A solid layer over the whole shot whose opacity is the expression.
    void AddExpressionSolid(kcore::KtColorRGBA_32f colour, const std::string& expression) {
        AddSolid(project, composition, colour);
        composition->Layers().Back()->Animation().SetExpression(oxel::project::keys::kOpacity, expression);
    }

    QTemporaryDir folder;
    oxel::project::ProjectPtr project;
    oxel::project::ProjectPtr previous;
    oxel::project::CompositionAssetPtr composition;
    int exports = 0;
};

// The frames at which two exports differ.
std::vector<int> Differing(const std::vector<QImage>& a, const std::vector<QImage>& b) {
    std::vector<int> frames;
    for (std::size_t f = 0; f < std::max(a.size(), b.size()); ++f)
        if (f >= a.size() || f >= b.size() || a[f] != b[f])
            frames.push_back(static_cast<int>(f));
    return frames;
}

// Each export evaluates the expressions of its frames in frame order from a fresh state, whichever
// lane renders a frame: the counters count the same on every run, and the layers that read the
// layer time another expression leaves (one in a nested shot) see none only on the export's first
// frame.
TEST_F(ExportDocumentState, OrderDependentExpressionsGiveTheSamePicturesOnAnyLanesAndAfterAnyHistory) {
    AddExpressionSolid({1, 0, 0, 1}, "var count = typeof count === 'undefined' ? 0 : count + 1;\n"
                                     "thisValue = 10 + (count * 37) % 60");
    AddExpressionSolid({0, 1, 0, 1}, "thisValue = typeof currentLayerTime === 'undefined' ? 70 : 20");
    AddExpressionSolid({0, 0, 1, 1}, "thisComp.layer(0); thisValue = 40");
    // A nested shot, whose own layer reads the layer time and counts on.
    const auto inner = AddComposition(project, kWidth, kHeight, kFrames, L"Inner");
    AddSolid(project, inner, {1, 1, 0, 1});
    inner->Layers().Back()->Animation().SetExpression(
        oxel::project::keys::kOpacity,
        "var seen = typeof seen === 'undefined' ? 0 : seen + 1;\n"
        "thisValue = (typeof currentLayerTime === 'undefined' ? 60 : 15) + seen % 7");
    const auto nested = oxel::project::AssetLayer::Create(inner);
    nested->SetParentComposition(composition);
    nested->SetEndFrame(kFrames);
    nested->Animation().SetStaticValue(oxel::project::keys::kOpacity, 50.0f);
    composition->AddLayer(nested);
    inner->AddInstance(nested);
    project->SetExpressionEngine(std::make_shared<oxel::ui::common::ExpressionEngine>(project));
    Open();

    struct Run {
        const char* name;
        int lanes;
    };
    const Run runs[] = {{"one lane", 1}, {"one lane again", 1}, {"two lanes", 2}, {"four lanes", 4}};
    std::vector<std::vector<QImage>> exported;
    for (const Run& run : runs) {
        SCOPED_TRACE(run.name);
        exported.push_back(Export(run.lanes));
        // What the program evaluates meanwhile (its viewer, its controls) is none of the next export's.
        for (const auto& layer : composition->Layers())
            layer->Animation().ValueAtTime(oxel::project::keys::kOpacity, 0, project->ExpressionEngine(),
                                           composition);
    }
    ASSERT_EQ(exported[0].size(), std::size_t(kFrames));
    // The counter moves the picture from frame to frame, and the first frame alone has no layer time.
    for (int f = 1; f < kFrames; ++f)
        EXPECT_NE(exported[0][f - 1], exported[0][f]) << "frame " << f;
    for (std::size_t r = 1; r < std::size(runs); ++r)
        EXPECT_EQ(Differing(exported[r], exported[0]), std::vector<int>{}) << runs[r].name;
}

// A still replaced on disk shows as the new picture on every engine once the program has noticed,
// also on one that cached the old picture and was never told (a lane's).
TEST_F(ExportDocumentState, AStillReplacedOnDiskShowsTheNewPictureOnEveryEngine) {
    const QString path = folder.filePath(QStringLiteral("still.png"));
    const auto write = [&](QColor colour) {
        QImage image(kWidth, kHeight, QImage::Format_RGB32);
        image.fill(colour);
        return image.save(path);
    };
    ASSERT_TRUE(write(Qt::red));
    const auto still = oxel::project::ImageAsset::Create(path.toStdWString());
    project->Assets().AddAsset(still);
    const auto layer = oxel::project::AssetLayer::Create(still);
    layer->SetParentComposition(composition);
    layer->SetEndFrame(kFrames);
    composition->AddLayer(layer);
    still->AddInstance(layer);
    Open();

    const auto context = Document()->GetRenderContext();
    context->MakeCurrent();
    const auto otherEngine =
        oxel::ui::common::MakeEngine(context, project, Document()->GetFontCache(),
                                     oxel::ui::common::GetGlobalOptionsRegistryKey().toStdWString(), false);
    const auto other = std::make_shared<ExportEngines>(otherEngine);
    const auto colourOf = [](const std::vector<QImage>& frames) {
        return frames.empty() ? QColor() : frames.front().pixelColor(kWidth / 2, kHeight / 2);
    };
    ASSERT_EQ(colourOf(Export(1)), QColor(Qt::red));
    ASSERT_EQ(colourOf(Export(1, other)), QColor(Qt::red));

    // Another picture of the same size, written later.
    ASSERT_TRUE(write(Qt::blue));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(
            file.setFileTime(QFileInfo(path).lastModified().addSecs(5), QFileDevice::FileModificationTime));
    }
    oxel::ui::common::NotifyUtilities::RemovePixelData(*Document(), path.toStdWString());

    struct Case {
        const char* name;
        int lanes;
        std::shared_ptr<ExportEngines> engines;
    };
    const Case cases[] = {{"the program's engine", 1, nullptr},
                          {"an engine never told", 1, other},
                          {"two lanes", 2, nullptr},
                          {"the program's engine again", 1, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<QImage> frames = Export(c.lanes, c.engines);
        ASSERT_EQ(frames.size(), std::size_t(kFrames));
        for (const QImage& frame : frames)
            EXPECT_EQ(frame.pixelColor(kWidth / 2, kHeight / 2), QColor(Qt::blue));
    }
}

} // namespace
