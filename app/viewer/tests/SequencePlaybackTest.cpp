// The editor sequence played in a real viewer panel, with the program's engine, its sound on SDL's
// dummy device and a clip that Debian's ffmpeg wrote (H.264 and AAC, one key frame in the clip):
// the pane shows nearly every frame and says so, a stop leaves the clock's frame on screen, and
// the pictures decoded ahead go when playback stops or their clip is deleted while it plays. A
// composite shot over the same clip plays with the clip decoded once. A clip of 2160 lines starts
// with its first frames ready before the clock reaches them.

#include <viewer/GraphicsScene.h>
#include <viewer/GraphicsView.h>
#include <viewer/PaneRenderLane.h>
#include <viewer/PlaybackWidget.h>
#include <viewer/ViewerController.h>
#include <viewer/ViewerPanelWidget.h>

#include "ClipInViewer.h"

#include <composition/CompositionModel.h>

#include <sequence/ObjectCommands.h>
#include <sequence/SequenceModel.h>

#include <common/application/OxelApplication.h>
#include <common/document/OxelDocument.h>
#include <kit/FrameTimeEdit.h>
#include <kit/ShortcutsController.h>
#include <kit/ToolButton.h>
#include <kit/TrimmerWidget.h>
#include <model/CommandProcessor.h>

#include <codec/PictureReader.h>
#include <glaro/Glaro.h>
#include <project/AssetLayer.h>
#include <project/AudioObject.h>
#include <project/CompositionAsset.h>
#include <project/EditorSequence.h>
#include <project/MediaAsset.h>
#include <project/MediaManager.h>
#include <project/Project.h>
#include <project/SequenceTracks.h>
#include <project/VisualObject.h>
#include <vimra/PlaybackEngine.h>
#include <vimra/Vimra.h>

#include <PlaybackClock.h>

#include <RenderEngine.h>
#include <ToolMedia.h>
#include <WidgetTestSupport.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QOpenGLWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUndoStack>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

namespace {

using namespace oxel;
using namespace oxel::ui;
using namespace oxel::ui::viewer;

constexpr int kFrames = 125;
constexpr int kWidth = 320;
constexpr int kHeight = 180;
constexpr int kBits = 7;

class SequencePlayback : public ::testing::Test, protected viewertest::ClipInViewer {
protected:
    static void SetUpTestSuite() {
        clipFolder = new QTemporaryDir;
        // A moving picture and, along its top, the frame's number in seven black or white blocks
        // (lowest bit on the left), with a tone; small, so that the render costs little.
        const std::string bits = "255*mod(floor(N/pow(2\\,floor(X*" + std::to_string(kBits) + "/W)))\\,2)";
        std::string errors;
        ASSERT_TRUE(
            mediatest::RunFfmpegTool({"-f",
                                      "lavfi",
                                      "-i",
                                      "testsrc2=s=320x180:r=25:d=5",
                                      "-f",
                                      "lavfi",
                                      "-i",
                                      "color=c=black:s=320x30:r=25:d=5,format=gray,geq=lum='" + bits + "'",
                                      "-f",
                                      "lavfi",
                                      "-i",
                                      "sine=frequency=440:sample_rate=48000:duration=5",
                                      "-filter_complex",
                                      "[0:v][1:v]overlay=0:0[v]",
                                      "-map",
                                      "[v]",
                                      "-map",
                                      "2:a",
                                      "-c:v",
                                      "libx264",
                                      "-g",
                                      "250",
                                      "-pix_fmt",
                                      "yuv420p",
                                      "-c:a",
                                      "aac",
                                      clipFolder->filePath(QStringLiteral("clip.mp4")).toStdString()},
                                     &errors))
            << "Debian's ffmpeg (scripts/packages.txt) must write the clip: " << errors;
    }
    static void TearDownTestSuite() {
        delete clipFolder;
        clipFolder = nullptr;
    }

    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(PutClip(clipFolder->filePath(QStringLiteral("clip.mp4")), kFrames, true));
        ASSERT_NO_FATAL_FAILURE(ShowViewerSettled());
    }
    void TearDown() override { PutAway(QStringLiteral("viewer-") + TestName()); }

    // The sound ends on the audio thread, which the engine says at once; the pane hears of it at
    // its next poll and only then puts the playhead on the clock's last frame.
    bool WaitForTheEnd() {
        return WaitWhilePlaying([&] { return !viewer->IsPlaying() && !pane->Scene()->IsPlaying(); }, 20000);
    }
    void ClickPlay() {
        QTest::mouseClick(static_cast<QWidget*>(viewer->Playback()->PlayButton()), Qt::LeftButton);
    }
    const vimra::PlaybackEnginePtr& Engine() const { return vimra->Playback(); }
    glaro::Glaro& Engine3D() const { return *document->GetGlaro(); }
    // What the engine that renders the pane reads ahead: its lane's, or the program's without one.
    int ReadAheadPictures() const {
        const PaneRenderLane* lane = pane->Scene()->RenderLane();
        return lane ? lane->ReadAheadPictures() : Engine3D().PlaybackReadAheadPictures();
    }
    int ReadAheadClips() const {
        const PaneRenderLane* lane = pane->Scene()->RenderLane();
        return lane ? lane->ReadAheadClips() : Engine3D().PlaybackReadAheadClips();
    }
    // The lane lets go of them on its own thread, soon after Stop.
    bool NothingReadAhead() const {
        return kittest::WaitFor([&] { return ReadAheadClips() == 0 && ReadAheadPictures() == 0; }, 2000);
    }

    // The frame number the pane shows, read from the blocks along the picture's top; -1 when
    // a block is neither black nor white.
    int ShownFrame() const {
        auto* viewport = static_cast<QOpenGLWidget*>(pane->Widget()->viewport());
        const QImage shown = viewport->grabFramebuffer();
        const double scale = pane->Scene()->ViewModel()->ViewState().textureScale;
        const double cx = shown.width() / 2.0;
        const double cy = shown.height() / 2.0;
        int frame = 0;
        for (int bit = 0; bit < kBits; ++bit) {
            const double x = (bit + 0.5) * kWidth / kBits;
            // The blocks' middle row: the strip is the top sixth of the picture.
            const QColor c = shown.pixelColor(int(cx + (x - kWidth / 2.0) * scale),
                                              int(cy + (kHeight / 12.0 - kHeight / 2.0) * scale));
            if (c.red() > 200 && c.green() > 200 && c.blue() > 200)
                frame |= 1 << bit;
            else if (c.red() > 50 || c.green() > 50 || c.blue() > 50)
                return -1;
        }
        return frame;
    }

    static QTemporaryDir* clipFolder;
};

QTemporaryDir* SequencePlayback::clipFolder = nullptr;

TEST_F(SequencePlayback, TheWholeClipPlaysWithNearlyEveryFrameShownAndCounted) {
    ASSERT_EQ(ShownFrame(), 0) << "the first frame before Play";
    ClickPlay();
    ASSERT_TRUE(viewer->IsPlaying());
    ASSERT_TRUE(WaitWhilePlaying([&] { return ReadAheadPictures() > 1; }, 5000))
        << "the clip's frames are decoded ahead while it plays";
    EXPECT_LE(ReadAheadPictures(), 7) << "one clip's bound";
    ASSERT_TRUE(WaitForTheEnd()) << "the sound ends and the pane stops following it";
    QTest::qWait(100);
    const PlaybackStatistics played = pane->Scene()->PlaybackStatisticsSincePlay();
    EXPECT_GE(played.framesShown, kFrames * 95 / 100) << played.framesDropped << " dropped";
    // The clock's last frame may be painted only once the sound has ended.
    EXPECT_GE(played.framesShown + played.framesDropped, sequence->CurrentTimeIndicator())
        << "every frame the clock passed is shown or counted as dropped";
    EXPECT_GE(sequence->CurrentTimeIndicator(), kFrames - 2);
    EXPECT_GT(played.worstLatenessMs, 0.0);
    // Where every frame of the clip went, each once, with its reason.
    EXPECT_EQ(played.frames.first, 0);
    EXPECT_EQ(played.frames.end, kFrames);
    EXPECT_EQ(played.frames.Total(), kFrames);
    EXPECT_EQ(played.frames.count[PlaybackFrames::Shown], played.framesShown);
    EXPECT_EQ(played.frames.count[PlaybackFrames::EndedFirst], 0) << "the clock reached every frame";
    EXPECT_TRUE(NothingReadAhead()) << "the end of playback drops what was read ahead: " << ReadAheadClips()
                                    << " clips, " << ReadAheadPictures() << " pictures";
}

TEST_F(SequencePlayback, AStopLeavesTheClocksFrameOnScreenAndReleasesWhatWasReadAhead) {
    ClickPlay();
    ASSERT_TRUE(viewer->IsPlaying());
    ASSERT_TRUE(WaitWhilePlaying([&] { return sequence->CurrentTimeIndicator() >= 40; }, 8000));
    // The pane polls the clock every few milliseconds, so a Stop would nearly always find the
    // playhead on the clock's frame already: held here for four frames, the clock runs past the
    // last frame the pane heard of, and only the clock's own frame can put the playhead right.
    const int polled = sequence->CurrentTimeIndicator();
    std::this_thread::sleep_for(std::chrono::milliseconds(160));
    ClickPlay();
    ASSERT_FALSE(viewer->IsPlaying());
    const int stoppedAt = Engine()->CurrentPlaybackVideoFrame();
    ASSERT_GE(stoppedAt, polled + 2) << "the clock ran on while the pane was held";
    EXPECT_EQ(sequence->CurrentTimeIndicator(), stoppedAt) << "the playhead is the clock's last frame";
    EXPECT_GE(stoppedAt, 40);
    EXPECT_LT(stoppedAt, kFrames - 10);
    EXPECT_TRUE(NothingReadAhead()) << ReadAheadClips() << " clips, " << ReadAheadPictures() << " pictures";
    int shown = -2;
    EXPECT_TRUE(kittest::WaitFor(
        [&] {
            shown = ShownFrame();
            return shown == stoppedAt;
        },
        3000))
        << "the pane shows frame " << shown << ", the playhead stands at " << stoppedAt;
    QTest::qWait(300);
    EXPECT_EQ(sequence->CurrentTimeIndicator(), stoppedAt) << "the playhead stays where Stop was pressed";
    EXPECT_EQ(ShownFrame(), stoppedAt);
    EXPECT_EQ(viewer->Playback()->CurrentDisplay()->Frame(), stoppedAt) << "the time shown is the picture's";
    EXPECT_EQ(viewer->Playback()->Trimmer()->Position(), stoppedAt);
}

// On a machine too busy for the lane to keep up, the pictures lag the clock: the time shown beside
// them is each picture's own, never the clock's frame beside an older picture.
TEST_F(SequencePlayback, TheTimeShownIsThatOfThePictureOnScreen) {
    ClickPlay();
    ASSERT_TRUE(viewer->IsPlaying());
    ASSERT_TRUE(WaitWhilePlaying([&] { return sequence->CurrentTimeIndicator() >= 30; }, 8000));
    ASSERT_TRUE(pane->Scene()->RenderLane()) << "the pane plays on its lane";
    // Held for four frames: the lane renders at most three pictures beyond the last one taken, so
    // the clock runs past every picture it has.
    std::this_thread::sleep_for(std::chrono::milliseconds(160));
    int looks = 0;
    std::vector<std::pair<int, int>> differing; // (picture, time shown)
    QElapsedTimer elapsed;
    elapsed.start();
    while (viewer->IsPlaying() && elapsed.elapsed() < 1000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        const std::vector<LanePicture> pictures = pane->Scene()->LanePictures();
        if (pictures.empty() || !pane->Scene()->IsPlaying())
            continue;
        ++looks;
        const int shown = viewer->Playback()->CurrentDisplay()->Frame();
        if (pictures.back().frame != shown)
            differing.emplace_back(pictures.back().frame, shown);
    }
    EXPECT_GT(looks, 0);
    EXPECT_TRUE(differing.empty()) << differing.size() << " of " << looks << " looks, the first: picture "
                                   << differing.front().first << " beside the time of frame "
                                   << differing.front().second;
}

// The program's thread busy while the clock runs on: two polls, at the clock's next two frames,
// with no paint between them. The picture the first one took is painted before the second takes
// the next; taken over before its paint, it would never be seen.
TEST_F(SequencePlayback, EveryPictureTakenIsPaintedBeforeTheNextIsTaken) {
    ClickPlay();
    ASSERT_TRUE(viewer->IsPlaying());
    ASSERT_TRUE(WaitWhilePlaying([&] { return sequence->CurrentTimeIndicator() >= 10; }, 8000));
    const PaneRenderLane* lane = pane->Scene()->RenderLane();
    ASSERT_TRUE(lane) << "the pane plays on its lane";
    // The clock waited for until it reaches frame, without the event loop; -1 when it went past
    // (the test's thread was held up), which leaves the attempt undecided.
    const auto clockReaching = [&](int frame) {
        int now = Engine()->CurrentPlaybackVideoFrame();
        while (now < frame && viewer->IsPlaying()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            now = Engine()->CurrentPlaybackVideoFrame();
        }
        return now == frame ? frame : -1;
    };
    bool decided = false;
    for (int attempt = 0; attempt < 5 && !decided && viewer->IsPlaying(); ++attempt) {
        // In step: the clock's frame on screen, the lane's next two finished. On a loaded machine
        // the lane renders only every second or third frame (its stride follows the paints): the
        // next two it finished, not the clock's next two.
        std::vector<int> ready;
        ASSERT_TRUE(WaitWhilePlaying(
            [&] {
                const LanePicture last = pane->Scene()->LanePictures().back();
                ready = lane->ReadyFrames();
                return last.drawn && last.frame == Engine()->CurrentPlaybackVideoFrame() && ready.size() >= 2;
            },
            3000))
            << "the lane is ahead of the clock";
        const std::size_t before = pane->Scene()->LanePictures().size();
        const int first = clockReaching(ready[0]);
        if (first < 0)
            continue;
        pane->Scene()->SlotPlaybackUpdate();
        if (clockReaching(ready[1]) < 0)
            continue;
        pane->Scene()->SlotPlaybackUpdate();
        decided = true;
        WaitWhilePlaying([] { return false; }, 200);
        ASSERT_TRUE(viewer->IsPlaying());
        const std::vector<LanePicture> pictures = pane->Scene()->LanePictures();
        ASSERT_GE(pictures.size(), before + 2) << "the pictures go on after the busy moment";
        EXPECT_EQ(pictures[before].frame, first);
        // The newest may still wait for its paint.
        for (std::size_t i = before; i + 1 < pictures.size(); ++i)
            EXPECT_TRUE(pictures[i].drawn) << "frame " << pictures[i].frame << " was taken and never painted";
    }
    EXPECT_TRUE(decided) << "the test's thread was held up past a frame in every attempt";
}

TEST_F(SequencePlayback, DeletingTheClipWhilePlayingReleasesItsPicturesAtOnce) {
    ClickPlay();
    ASSERT_TRUE(viewer->IsPlaying());
    ASSERT_TRUE(kittest::WaitFor([&] { return ReadAheadPictures() > 1; }, 5000));
    common::CommandProcessor::Instance().Push(new sequence::RemoveObjectCmd(model, picture->ID()));
    EXPECT_TRUE(kittest::WaitFor([&] { return ReadAheadClips() == 0; }, 2000))
        << ReadAheadClips() << " clips still read ahead";
    EXPECT_EQ(ReadAheadPictures(), 0);
    EXPECT_TRUE(viewer->IsPlaying()) << "the sound plays on";
}

// The clip as the one layer of a composite shot of its size, shown in the viewer.
class ShotPlayback : public SequencePlayback {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(PutClip(clipFolder->filePath(QStringLiteral("clip.mp4")), kFrames, true));
        shot = project::CompositionAsset::Create(L"Shot", project::AudioVideoSettings::Preset_None, kFrames);
        shot->Settings().SetWidth(kWidth);
        shot->Settings().SetHeight(kHeight);
        shot->Settings().SetFrameRate(25.0);
        shot->Settings().SetPixelAspectRatio(project::PAR_Square);
        const project::AssetLayerPtr layer = project::AssetLayer::Create(media);
        layer->SetParentComposition(shot);
        layer->SetEndFrame(kFrames);
        shot->AddLayer(layer);
        project->Assets().AddAsset(shot);
        vimra->SetProject(project, {}, true);
        shotModel = std::make_shared<composition::CompositionModel>(document, shot);
        shotModel->Initialize();

        window = std::make_unique<QWidget>();
        window->resize(400, 300);
        auto* layout = new QGridLayout(window.get());
        viewer = new ViewerPanelWidget(document->GetShortcutsController().get(), kcore::KtID::Generate());
        layout->addWidget(viewer);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        viewer->SetComposition(shotModel);
        ASSERT_TRUE(viewer->Controller() && !viewer->Controller()->Panes().empty());
        pane = viewer->Controller()->Panes().front();
        ASSERT_TRUE(kittest::WaitFor(
            [&] {
                const std::vector<LanePicture> pictures = pane->Scene()->LanePictures();
                return !pane->Scene()->IsResizing() && !pictures.empty() && pictures.back().drawn;
            },
            8000))
            << "the shot's first picture is on screen";
        QTest::qWait(600);
    }
    void TearDown() override {
        SequencePlayback::TearDown();
        shotModel.reset();
    }

    project::CompositionAssetPtr shot;
    composition::CompositionModelPtr shotModel;
};

// Every frame played moves the shot's playhead, a change of the shot that the lane's copy follows
// with a copy of the shot anew: the clip's layer keeps its decoder and what was decoded ahead through
// those copies, so the clip (one key frame) is decoded once from its start, not again from its key
// frame at every frame.
TEST_F(ShotPlayback, TheClipUnderTheShotIsDecodedOnceWhilePlaying) {
    ASSERT_TRUE(pane->Scene()->RenderLane()) << "the pane plays on its lane";
    const codec::PictureReaderStatistics before = codec::PictureReaderTotals();
    ClickPlay();
    ASSERT_TRUE(viewer->IsPlaying());
    ASSERT_TRUE(WaitForTheEnd()) << "the sound ends and the pane stops following it";
    const PlaybackStatistics played = pane->Scene()->PlaybackStatisticsSincePlay();
    ASSERT_GE(played.framesShown, 10) << "too few frames rendered to tell";
    EXPECT_GE(shot->CurrentTimeIndicator(), kFrames - 2) << "the playhead moved at every frame";
    // Each picture once, and the few a decoder gives past the last one asked for.
    const codec::PictureReaderStatistics after = codec::PictureReaderTotals();
    EXPECT_LE(after.decoded - before.decoded, kFrames + kFrames / 10)
        << played.framesShown << " frames shown, " << after.seeks - before.seeks << " seeks";
}

// A clip of 2160 lines takes the lane longer to decode and upload than a frame lasts. Play holds
// the clock until the lane's queue is full, so that the frames after the still are each rendered
// and back before the clock reaches the first of them, not skipped while the lane begins.
class LargeClipPlayback : public SequencePlayback {
protected:
    static constexpr int kLargeFrames = 50;

    static void SetUpTestSuite() {
        largeFolder = new QTemporaryDir;
        std::string errors;
        ASSERT_TRUE(mediatest::RunFfmpegTool(
            {"-f", "lavfi", "-i", "testsrc2=s=3840x2160:r=25:d=2", "-c:v", "libx264", "-preset", "veryfast",
             "-pix_fmt", "yuv420p", largeFolder->filePath(QStringLiteral("large.mp4")).toStdString()},
            &errors))
            << "Debian's ffmpeg (scripts/packages.txt) must write the clip: " << errors;
    }
    static void TearDownTestSuite() {
        delete largeFolder;
        largeFolder = nullptr;
    }

    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(
            PutClip(largeFolder->filePath(QStringLiteral("large.mp4")), kLargeFrames, false));
        ASSERT_NO_FATAL_FAILURE(ShowViewer());
        ASSERT_TRUE(kittest::WaitFor(
            [&] {
                const std::vector<LanePicture> pictures = pane->Scene()->LanePictures();
                return !pane->Scene()->IsResizing() && !pictures.empty() && pictures.back().drawn;
            },
            8000))
            << "the first picture is on screen";
        QTest::qWait(600);
    }

    static QTemporaryDir* largeFolder;
};

QTemporaryDir* LargeClipPlayback::largeFolder = nullptr;

TEST_F(LargeClipPlayback, TheFramesAfterTheStillAreReadyBeforeTheClockReachesThem) {
    const PaneRenderLane* lane = pane->Scene()->RenderLane();
    ASSERT_TRUE(lane) << "the pane plays on its lane";
    ClickPlay();
    ASSERT_TRUE(viewer->IsPlaying());
    // When the clock was first seen past the still's frame: looked at on every pass of the loop,
    // so at most a pass late, which only makes the check below easier to pass.
    double clockPassedStill = -1.0;
    const auto seconds = [] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    };
    ASSERT_TRUE(WaitWhilePlaying(
        [&] {
            const int frame = Engine()->CurrentPlaybackVideoFrame();
            if (frame >= 1 && clockPassedStill < 0.0)
                clockPassedStill = seconds();
            return frame >= 12;
        },
        10000))
        << "the clock runs";
    const std::vector<PaneRenderLane::FrameTrail> trails = lane->PlaybackTrail();
    ClickPlay();
    for (int frame = 1; frame <= PaneRenderLane::PlaybackDepth(); ++frame) {
        const auto trail =
            std::find_if(trails.begin(), trails.end(),
                         [&](const PaneRenderLane::FrameTrail& t) { return t.frame == frame; });
        ASSERT_NE(trail, trails.end()) << "frame " << frame << " was never asked for";
        ASSERT_GE(trail->arrivedAt, 0.0) << "frame " << frame << " never came back from the lane";
        EXPECT_GE(trail->renderedAt, 0.0) << "frame " << frame << " was skipped before its render";
        EXPECT_LT(trail->arrivedAt, clockPassedStill)
            << "frame " << frame << " came " << int((trail->arrivedAt - clockPassedStill) * 1000.0)
            << " ms after the clock had left the still";
        // Ready in time, it is taken for the screen; a paint slower than a frame (a loaded machine)
        // may still pass over it for the next, which the pane counts as a drop like any other.
        EXPECT_TRUE(trail->fate == PaneRenderLane::FrameTrail::Fate::Taken ||
                    trail->fate == PaneRenderLane::FrameTrail::Fate::PassedOver)
            << "frame " << frame << " ready, then " << int(trail->fate);
    }
}

} // namespace
