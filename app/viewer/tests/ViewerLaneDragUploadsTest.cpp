// A value dragged over a video clip, with the pane on its render lane: the clip's picture is decoded
// once, for the first picture, and neither decoded nor sent to GL again while only an effect's
// value changes, as the Blur radius does at each step of a drag. Each step still gives a new
// picture, and another frame of the clip is sent and shown.

#include <viewer/GraphicsScene.h>
#include <viewer/GraphicsView.h>
#include <viewer/PaneRenderLane.h>
#include <viewer/ViewerController.h>
#include <viewer/ViewerPanelWidget.h>

#include "ClipInViewer.h"
#include "LaneUploadCount.h"
#include "ProgramPlugins.h"

#include <sequence/ObjectCommands.h>
#include <sequence/SequenceModel.h>

#include <common/application/OxelApplication.h>
#include <common/document/OxelDocument.h>
#include <common/document/PluginHostServices.h>
#include <common/gl/OxelRenderContext.h>
#include <kit/ShortcutsController.h>
#include <model/CommandProcessor.h>
#include <model/DataType.h>
#include <model/LayerMetaTypes.h>
#include <model/SequenceMetaTypes.h>

#include <codec/PictureReader.h>
#include <glaro/GlaroCanvas.h>
#include <glaro/GlaroView.h>
#include <glaro/gl/KtTexture.h>
#include <project/EditorSequence.h>
#include <project/EffectInstance.h>
#include <project/MediaAsset.h>
#include <project/MediaManager.h>
#include <project/Project.h>
#include <project/PropertyManager.h>
#include <project/SequenceTracks.h>
#include <project/VisualObject.h>
#include <tovik/PluginManager.h>
#include <vimra/Vimra.h>

#include <PlaybackClock.h>
#include <RenderEngine.h>
#include <ToolMedia.h>
#include <WidgetTestSupport.h>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QOpenGLWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QUndoStack>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <memory>

namespace {

using namespace oxel;
using namespace oxel::ui;
using namespace oxel::ui::viewer;

constexpr int kFrames = 25;
constexpr int kSteps = 10;

class LaneDragOverVideo : public ::testing::Test, protected viewertest::ClipInViewer {
protected:
    static void SetUpTestSuite() {
        clipFolder = new QTemporaryDir;
        std::string errors;
        ASSERT_TRUE(mediatest::RunFfmpegTool({"-f", "lavfi", "-i", "testsrc2=s=320x180:r=25:d=1", "-c:v",
                                              "libx264", "-g", "25", "-pix_fmt", "yuv420p",
                                              clipFolder->filePath(QStringLiteral("clip.mp4")).toStdString()},
                                             &errors))
            << "Debian's ffmpeg (scripts/packages.txt) must write the clip: " << errors;
    }
    static void TearDownTestSuite() {
        delete clipFolder;
        clipFolder = nullptr;
    }

    void SetUp() override {
        qputenv("LORVEX_VIEWER_LANE", "1");
        document = common::OxelApplication::Instance()->GetDocument();
        previousPlugins = document->GetPluginManager();
        document->SetPluginManager(Plugins());
        for (const project::AbstractPluginPtr& plugin : Plugins()->Plugins())
            if (plugin->Name() == L"Blur")
                blur = project::EffectInstance::Create(plugin);
        ASSERT_NE(blur, nullptr) << "the Blur module is built beside the program";

        ASSERT_NO_FATAL_FAILURE(PutClip(clipFolder->filePath(QStringLiteral("clip.mp4")), kFrames, false,
                                        [&](const project::VisualObjectPtr& clip) {
                                            blur->SetParent(clip->ID(), sequence->ID());
                                            clip->AddEffect(blur);
                                        }));
        ASSERT_NO_FATAL_FAILURE(ShowViewer());
        ASSERT_TRUE(kittest::WaitFor([&] { return !pane->Scene()->LanePictures().empty(); }, 8000));
        ASSERT_TRUE(pane->Scene()->RenderLane() != nullptr) << "the pane renders on its lane";
    }
    void TearDown() override {
        viewertest::StopLaneUploadCount();
        PutAway(QStringLiteral("viewer-lane-drag-uploads"));
        document->SetPluginManager(previousPlugins);
    }

    std::shared_ptr<project::AbstractPluginManager> Plugins() { return viewertest::ProgramPlugins(document); }

    // Whether the lane has finished every render it started, and at least `finished` of them.
    bool Idle(std::uint64_t finished) const {
        const PaneRenderLane& lane = *pane->Scene()->RenderLane();
        return kittest::WaitFor(
            [&] {
                return lane.RendersFinished() >= finished && lane.RendersFinished() == lane.RendersStarted();
            },
            8000);
    }

    // Whether the pane comes to have drawn the lane's picture of that frame.
    bool Drawn(int frame) const {
        return kittest::WaitFor(
            [&] {
                const std::vector<LanePicture> pictures = pane->Scene()->LanePictures();
                return !pictures.empty() && pictures.back().frame == frame && pictures.back().drawn;
            },
            8000);
    }
    QImage Shown() const {
        return static_cast<QOpenGLWidget*>(pane->Widget()->viewport())
            ->grabFramebuffer()
            .convertToFormat(QImage::Format_RGB32);
    }
    // The largest difference of one channel between two pictures of one size.
    static int Difference(const QImage& a, const QImage& b) {
        if (a.size() != b.size())
            return 255;
        int largest = 0;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x) {
                const QRgb p = a.pixel(x, y);
                const QRgb q = b.pixel(x, y);
                largest = std::max({largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                    std::abs(qBlue(p) - qBlue(q))});
            }
        return largest;
    }

    std::shared_ptr<project::AbstractPluginManager> previousPlugins;
    project::EffectInstancePtr blur;

    static QTemporaryDir* clipFolder;
};

QTemporaryDir* LaneDragOverVideo::clipFolder = nullptr;

TEST_F(LaneDragOverVideo, TheClipIsDecodedOnceAndNotAgainAtAnyStepOfTheBlurRadius) {
    const PaneRenderLane& lane = *pane->Scene()->RenderLane();
    ASSERT_TRUE(Idle(1));
    // The count starts with the lane's engine made and its first picture, the clip's, taken.
    viewertest::StartLaneUploadCount();
    const int decodedBefore = codec::PictureReaderTotals().decoded;
    ASSERT_GT(decodedBefore, 0) << "the first picture decoded the clip";

    // Each step as the drag's command makes it: the setter, then the model's notice of the value.
    for (int step = 1; step <= kSteps; ++step) {
        SCOPED_TRACE(step);
        const std::uint64_t finished = lane.RendersFinished();
        blur->Properties().SetStaticValue("radius", project::PropertyValue(2 * step));
        model->NotifyPropertyChanged(common::DataTypeVisualEffect, blur->ID(), "radius", kcore::KtID(),
                                     common::DataFieldNone, 1);
        ASSERT_TRUE(Idle(finished + 1)) << "the step gives a new picture";
        EXPECT_EQ(codec::PictureReaderTotals().decoded, decodedBefore) << "the clip is not decoded again";
        EXPECT_EQ(viewertest::LaneUploads(), 0u) << "the clip's picture stays on GL from the first render";
    }
    EXPECT_EQ(boost::get<int>(blur->Properties().StaticValue("radius")), 2 * kSteps);
}

TEST_F(LaneDragOverVideo, AnotherFrameOfTheClipIsSentAndShownAndTheFirstAgainOnItsReturn) {
    const PaneRenderLane& lane = *pane->Scene()->RenderLane();
    ASSERT_TRUE(Idle(1));
    ASSERT_TRUE(Drawn(0));
    const QImage first = Shown();
    viewertest::StartLaneUploadCount();

    // The test pattern moves from frame to frame: a picture kept for the first frame would show
    // through at the twelfth.
    const auto showFrame = [&](int frame) {
        const std::uint64_t finished = lane.RendersFinished();
        sequence->SetCurrentTimeIndicator(frame);
        model->NotifyDataChanged(common::DataTypeSequence, sequence->ID(), common::DataFieldSequenceCti, 1,
                                 QVariant());
        return Idle(finished + 1) && Drawn(frame);
    };
    ASSERT_TRUE(showFrame(12));
    EXPECT_GE(viewertest::LaneUploads(), 1u) << "the new frame goes to GL";
    EXPECT_GT(Difference(Shown(), first), 8) << "the pane shows the twelfth frame, not the first";
    ASSERT_TRUE(showFrame(0));
    EXPECT_GE(viewertest::LaneUploads(), 2u) << "the first frame goes to GL again";
    EXPECT_LE(Difference(Shown(), first), 2) << "the pane shows the first frame again";
}

// The pixels of a lane's picture, read on the program's context, which shares the lane's objects.
std::vector<std::uint8_t> PictureBytes(const std::shared_ptr<common::OxelDocument>& document,
                                       const PaneRenderLane::Picture& picture) {
    std::vector<std::uint8_t> bytes;
    if (!picture.view)
        return bytes;
    const kcore::gl::KtTexturePtr texture = picture.view->Canvas()->Texture();
    document->GetRenderContext()->MakeCurrent();
    QOpenGLFunctions& gl = *QOpenGLContext::currentContext()->functions();
    GLuint framebuffer = 0;
    gl.glGenFramebuffers(1, &framebuffer);
    gl.glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    gl.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, texture->Target(), texture->Id(), 0);
    bytes.resize(std::size_t(4) * std::size_t(texture->Width()) * std::size_t(texture->Height()));
    gl.glReadPixels(0, 0, texture->Width(), texture->Height(), GL_RGBA, GL_UNSIGNED_BYTE, bytes.data());
    gl.glBindFramebuffer(GL_FRAMEBUFFER, 0);
    gl.glDeleteFramebuffers(1, &framebuffer);
    return bytes;
}

// A still under way, slow with a chain of wide blurs, when a newer one is asked for: it is given up
// part way, so that the newer picture comes after less than two renders, and that picture is the
// one a lane that rendered nothing before gives for the same request.
TEST_F(LaneDragOverVideo, AStillUnderWayIsGivenUpForANewerOneWhosePictureIsThatOfAFreshLane) {
    for (int extra = 0; extra < 7; ++extra) {
        const project::EffectInstancePtr more = project::EffectInstance::Create(blur->Plugin());
        more->Properties().SetStaticValue("radius", project::PropertyValue(40));
        more->Properties().SetStaticValue("iterations", project::PropertyValue(4));
        more->SetParent(picture->ID(), sequence->ID());
        picture->AddEffect(more);
    }
    PaneRenderLane::Target target;
    target.width = 320;
    target.height = 180;
    const auto settle = [&](const PaneRenderLane& lane, std::size_t pictures,
                            const std::vector<PaneRenderLane::Picture>& handed) {
        const bool done = kittest::WaitFor(
            [&] { return handed.size() >= pictures && lane.RendersFinished() == lane.RendersStarted(); },
            8000);
        QTest::qWait(50);
        return done;
    };

    PaneRenderLane lane(document);
    ASSERT_TRUE(lane.IsAvailable());
    std::vector<PaneRenderLane::Picture> handed;
    QObject::connect(&lane, &PaneRenderLane::SignalStillReady,
                     [&](const PaneRenderLane::Picture& shown) { handed.push_back(shown); });
    // The first still makes the lane's copy and engine: the supersession is timed on a warm lane.
    lane.Ask(target, 0);
    ASSERT_TRUE(settle(lane, 1, handed));
    handed.clear();
    const std::uint64_t started = lane.RendersStarted();
    ASSERT_EQ(lane.RendersGivenUp(), 0u);

    blur->Properties().SetStaticValue("radius", project::PropertyValue(3));
    lane.Ask(target, 0);
    // Without running the event loop, so that the older still cannot end before the newer is asked.
    QElapsedTimer waited;
    waited.start();
    while (lane.RendersStarted() == started && waited.elapsed() < 8000)
        QThread::usleep(100);
    ASSERT_EQ(lane.RendersStarted(), started + 1);
    blur->Properties().SetStaticValue("radius", project::PropertyValue(30));
    const std::uint64_t newer = lane.Ask(target, 0);
    ASSERT_TRUE(settle(lane, 1, handed));
    EXPECT_EQ(lane.RendersGivenUp(), 1u) << "the older still ran to its end";
    EXPECT_EQ(lane.RendersStarted(), started + 2) << "one render of each still";
    ASSERT_EQ(handed.size(), 1u);
    EXPECT_EQ(handed.front().request, newer);
    EXPECT_EQ(handed.front().revision, project->Revision());
    const std::vector<std::uint8_t> shown = PictureBytes(document, handed.front());
    ASSERT_FALSE(shown.empty());

    PaneRenderLane fresh(document);
    std::vector<PaneRenderLane::Picture> freshPictures;
    QObject::connect(&fresh, &PaneRenderLane::SignalStillReady,
                     [&](const PaneRenderLane::Picture& one) { freshPictures.push_back(one); });
    fresh.Ask(target, 0);
    ASSERT_TRUE(settle(fresh, 1, freshPictures));
    ASSERT_EQ(freshPictures.size(), 1u);
    EXPECT_TRUE(shown == PictureBytes(document, freshPictures.front()))
        << "the newer still differs from the same still on a fresh lane";
    // The older value's picture is another: the comparison tells the two stills apart.
    blur->Properties().SetStaticValue("radius", project::PropertyValue(3));
    fresh.Ask(target, 0);
    ASSERT_TRUE(settle(fresh, 2, freshPictures));
    ASSERT_EQ(freshPictures.size(), 2u);
    EXPECT_FALSE(shown == PictureBytes(document, freshPictures.back()));
}

} // namespace
