// The editor sequence playing in a real viewer panel while a timer writes the clip's values ten
// times a second, with no press to stop the playback and no notice of the writes: what the sound
// device pulls and what the pane shows follow every write, in order, and no picture of the
// document before a write is shown once the pane has heard of it. The playback thread mixes a
// copy of its own and the lane renders one, so that neither reads what the timer writes (the
// ThreadSanitizer run of this suite holds them to it).

#include <viewer/GraphicsScene.h>
#include <viewer/GraphicsView.h>
#include <viewer/PaneRenderLane.h>
#include <viewer/PlaybackWidget.h>
#include <viewer/ViewerController.h>
#include <viewer/ViewerPanelWidget.h>

#include "ClipInViewer.h"

#include <common/document/DocumentWatch.h>
#include <kit/ToolButton.h>

#include <project/AudioObject.h>
#include <project/Project.h>
#include <project/VisualObject.h>
#include <vimra/PlaybackEngine.h>
#include <vimra/Vimra.h>

#include <SoundTap.h>
#include <ToolMedia.h>
#include <WidgetTestSupport.h>

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QOpenGLWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

namespace {

using namespace oxel;
using namespace oxel::ui;
using namespace oxel::ui::viewer;

constexpr int kFrames = 200; // 8 s at 25 fps
constexpr int kWrites = 20;

class PlaybackFollowsWrites : public ::testing::Test, protected viewertest::ClipInViewer {
protected:
    static void SetUpTestSuite() {
        clipFolder = new QTemporaryDir;
        std::string errors;
        // A flat red picture and a steady tone, so that a value's step shows in both.
        ASSERT_TRUE(
            mediatest::RunFfmpegTool({"-f", "lavfi", "-i", "color=c=red:s=320x180:r=25:d=8", "-f", "lavfi",
                                      "-i", "sine=frequency=440:sample_rate=48000:duration=8", "-c:v",
                                      "libx264", "-g", "250", "-pix_fmt", "yuv420p", "-c:a", "aac", "-ac",
                                      "2", clipFolder->filePath(QStringLiteral("red.mp4")).toStdString()},
                                     &errors))
            << "Debian's ffmpeg (scripts/packages.txt) must write the clip: " << errors;
    }
    static void TearDownTestSuite() {
        delete clipFolder;
        clipFolder = nullptr;
    }

    void SetUp() override {
        qputenv("LORVEX_VIEWER_LANE", "1");
        ASSERT_NO_FATAL_FAILURE(PutClip(clipFolder->filePath(QStringLiteral("red.mp4")), kFrames, true));
        // The program's engine made again over SDL's dummy device, with a record of its pulls.
        int code = 0;
        audioout::AudioSystemPtr sdl = audioout::CreateSdlAudioSystem(&code);
        ASSERT_NE(sdl, nullptr) << code;
        tap = std::make_shared<apptest::SoundTap>(std::move(sdl));
        ASSERT_EQ(vimra::VimraTestAccess::Engine(*vimra, tap), 0);
        tap->Watch(vimra->Playback().get());
        ASSERT_NO_FATAL_FAILURE(ShowViewer());
        ASSERT_TRUE(kittest::WaitFor([&] { return !pane->Scene()->LanePictures().empty(); }, 8000));
        // The strip takes a press of Play only after its first half second.
        QTest::qWait(600);
    }
    void TearDown() override { PutAway(QStringLiteral("playback-follows-writes")); }

    QColor Shown() const {
        const QImage picture = static_cast<QOpenGLWidget*>(pane->Widget()->viewport())->grabFramebuffer();
        return picture.pixelColor(picture.width() * 3 / 10, picture.height() * 7 / 10);
    }

    static QTemporaryDir* clipFolder;
    std::shared_ptr<apptest::SoundTap> tap;
};

QTemporaryDir* PlaybackFollowsWrites::clipFolder = nullptr;

TEST_F(PlaybackFollowsWrites, ATimersWritesWhilePlayingAreHeardAndSeenInOrderAndNoOlderPictureAfterThem) {
    QTest::mouseClick(static_cast<QWidget*>(viewer->Playback()->PlayButton()), Qt::LeftButton);
    ASSERT_TRUE(viewer->IsPlaying());
    const vimra::PlaybackEnginePtr engine = vimra->Playback();

    // Write k lowers the picture's opacity by 4 % and the sound's level by 1 dB.
    int written = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (written == kWrites) {
            timer.stop();
            return;
        }
        ++written;
        picture->SetOpacity(100.0f - 4.0f * float(written));
        sound->SetLevels(-float(written));
    });
    ASSERT_TRUE(kittest::WaitFor([&] { return sequence->CurrentTimeIndicator() >= 10; }, 5000));
    const std::size_t heardBefore = tap->Blocks().size();
    timer.start(100);

    // What the pane shows, looked at now and then while the values move and after.
    std::vector<int> reds;
    QElapsedTimer looked;
    looked.start();
    const auto playUntil = [&](const std::function<bool()>& done, int milliseconds) {
        QElapsedTimer elapsed;
        elapsed.start();
        while (!done() && elapsed.elapsed() < milliseconds) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            if (looked.elapsed() >= 150) {
                reds.push_back(Shown().red());
                looked.restart();
            }
        }
        return done();
    };
    ASSERT_TRUE(playUntil([&] { return written == kWrites; }, 10000)) << "the timer wrote every value";
    const std::uint64_t last = project->Revision();
    EXPECT_TRUE(playUntil([&] { return engine->MixedRevision() == last; }, 3000))
        << "the playback's copy follows the last write while it plays";
    // The sound queued before the last write plays out: up to two seconds of it.
    EXPECT_TRUE(playUntil([&] { return sequence->CurrentTimeIndicator() >= 180; }, 8000));
    ASSERT_TRUE(viewer->IsPlaying()) << "no write stopped the playback";
    viewer->StopPlayback();

    // The sound: each block's level as steps of 1 dB below the one before the first write.
    const std::vector<apptest::SoundTap::Block> blocks = tap->Blocks();
    ASSERT_GT(blocks.size(), heardBefore + 50);
    const double loudest = blocks[heardBefore].peak;
    ASSERT_GT(loudest, 1000.0) << "the tone is heard";
    std::vector<int> steps;
    for (std::size_t i = heardBefore; i < blocks.size(); ++i)
        steps.push_back(int(std::lround(-20.0 * std::log10(std::max(blocks[i].peak, 1) / loudest))));
    for (std::size_t i = 1; i < steps.size(); ++i)
        ASSERT_GE(steps[i], steps[i - 1]) << "block " << i << ": an older level was heard after a newer one";
    EXPECT_EQ(steps.back(), kWrites) << "the last write is heard";
    EXPECT_GE(std::set<int>(steps.begin(), steps.end()).size(), std::size_t(kWrites / 2))
        << "the sound follows the writes one after the other, not only the last";

    // The pictures: the red of the flat clip over black, down by each write, never back up.
    ASSERT_FALSE(reds.empty());
    for (std::size_t i = 1; i < reds.size(); ++i)
        EXPECT_LE(reds[i], reds[i - 1] + 6)
            << "look " << i << ": an older picture was shown after a newer one";
    EXPECT_NEAR(reds.back(), 254 * (100 - 4 * kWrites) / 100, 8) << "the last write is seen";
    std::set<int> levels;
    for (const int red : reds)
        levels.insert((red + 5) / 10);
    EXPECT_GE(levels.size(), 5u) << "the picture follows the writes, not only the last";
    const PlaybackStatistics statistics = pane->Scene()->PlaybackStatisticsSincePlay();
    EXPECT_EQ(statistics.staleFrames, 0) << "of " << statistics.framesShown << " pictures shown";
    EXPECT_GT(statistics.framesShown, 25);
    const std::vector<LanePicture> pictures = pane->Scene()->LanePictures();
    for (std::size_t i = 1; i < pictures.size(); ++i)
        EXPECT_GE(pictures[i].revision, pictures[i - 1].revision) << "picture " << i;
}

// The lane's pictures rendered ahead of the clock are of the document before a write: once the pane
// has heard of it, the next poll of the clock, even before any paint, takes none of them.
TEST_F(PlaybackFollowsWrites, PicturesRenderedAheadOfAWriteAreNotTakenOnceThePaneHeardOfIt) {
    QTest::mouseClick(static_cast<QWidget*>(viewer->Playback()->PlayButton()), Qt::LeftButton);
    ASSERT_TRUE(viewer->IsPlaying());
    GraphicsScene& scene = *pane->Scene();
    const PaneRenderLane& lane = *scene.RenderLane();
    for (int attempt = 0; attempt < 3; ++attempt) {
        SCOPED_TRACE(attempt);
        // Pictures waiting ahead of the clock, and the one taken last on screen: the next poll may take.
        ASSERT_TRUE(kittest::WaitFor(
            [&] {
                const std::vector<LanePicture> pictures = scene.LanePictures();
                return !lane.ReadyFrames().empty() && pictures.back().drawn;
            },
            5000));
        picture->SetOpacity(90.0f - 10.0f * float(attempt));
        // Only the document's wake-up: no paint runs before the polls.
        QCoreApplication::sendPostedEvents(&document->GetDocumentWatch(), QEvent::MetaCall);
        ASSERT_EQ(scene.ViewModel()->DocumentRevision(), project->Revision())
            << "the pane heard of the write";
        const std::size_t taken = scene.LanePictures().size();
        QElapsedTimer polled;
        polled.start();
        while (polled.elapsed() < 200) {
            scene.SlotPlaybackUpdate();
            QThread::msleep(5);
        }
        const std::vector<LanePicture> after = scene.LanePictures();
        for (std::size_t i = taken; i < after.size(); ++i)
            EXPECT_GE(after[i].revision, project->Revision())
                << "frame " << after[i].frame << " is of before";
        EXPECT_EQ(scene.PlaybackStatisticsSincePlay().staleFrames, 0);
        QTest::qWait(300);
    }
    ASSERT_TRUE(viewer->IsPlaying());
}

} // namespace
