// The window system toolkit's own GL work on the program's thread (a window's GL widgets made,
// drawn and composed) goes to the software rasteriser in the driver's turn, which the lanes' calls
// take too: the rasteriser looks through every context's state without a lock, and a window drawn
// while a lane draws fell over inside the driver now and then. The widgets painted by the CPU inside
// that work, and the pane's own work in its paint, let go of the turn, so that a viewer played,
// stopped and sought while lanes keep the turn busy never waits for ever.

#include <viewer/GraphicsScene.h>
#include <viewer/GraphicsView.h>
#include <viewer/PaneRenderLane.h>
#include <viewer/PlaybackWidget.h>
#include <viewer/ViewerPanelWidget.h>

#include "ClipInViewer.h"
#include "EngineScenes.h"

#include <common/lanes/RenderLane.h>
#include <kit/ToolButton.h>
#include <kit/TrimmerWidget.h>

#include <glaro/gl/GlTurn.h>

#include <ToolMedia.h>
#include <WidgetTestSupport.h>

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QOpenGLFunctions>
#include <QOpenGLWidget>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace oxel::ui;
using namespace oxel::ui::viewer;
using kcore::gl::GlTurn;

// A GL widget that draws with the toolkit's own GL functions as a lane draws through the engine's:
// textures sampled, some uploaded anew every scene, each scene flushed. It notes each of its steps
// that ran outside the turn.
class ToolkitScenes : public QOpenGLWidget, protected QOpenGLFunctions {
public:
    std::set<std::string> outOfTurn;
    int paints = 0;

    void Note(const char* step) {
        if (!GlTurn::Held())
            outOfTurn.insert(step);
    }

protected:
    void initializeGL() override {
        Note("initializeGL");
        initializeOpenGLFunctions();
        glGenTextures(GLsizei(m_sources.size()), m_sources.data());
        for (const GLuint source : m_sources) {
            glBindTexture(GL_TEXTURE_2D, source);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 16, 16, 0, GL_RGBA, GL_UNSIGNED_BYTE, m_texels.data());
        }
        glGenTextures(1, &m_target);
        glBindTexture(GL_TEXTURE_2D, m_target);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 64, 64, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glGenFramebuffers(1, &m_framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_target, 0);
        glBindFramebuffer(GL_FRAMEBUFFER, defaultFramebufferObject());
    }
    void resizeGL(int, int) override { Note("resizeGL"); }
    void paintGL() override {
        Note("paintGL");
        ++paints;
        static const GLfloat quad[] = {-1, -1, 1, -1, -1, 1, 1, 1};
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, quad);
        glEnableVertexAttribArray(0);
        glEnable(GL_TEXTURE_2D);
        // Small draws: the scenes, not the pixels, are what the driver races on.
        glViewport(0, 0, 16, 16);
        for (int scene = 0; scene < 20; ++scene) {
            // Each scene into a target of its own, bound anew, then the widget's framebuffer again.
            glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
            for (std::size_t i = 0; i < m_sources.size(); ++i) {
                glBindTexture(GL_TEXTURE_2D, m_sources[i]);
                if (i % 8 == 0) {
                    m_texels[0] = std::uint8_t(paints + scene);
                    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 16, 16, GL_RGBA, GL_UNSIGNED_BYTE,
                                    m_texels.data());
                }
                glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
            }
            glFlush();
            glBindFramebuffer(GL_FRAMEBUFFER, defaultFramebufferObject());
        }
        glViewport(0, 0, width(), height());
        glDisable(GL_TEXTURE_2D);
        glDisableVertexAttribArray(0);
        glBindTexture(GL_TEXTURE_2D, 0);
    }

private:
    std::array<GLuint, 40> m_sources{};
    GLuint m_target = 0;
    GLuint m_framebuffer = 0;
    std::vector<std::uint8_t> m_texels = std::vector<std::uint8_t>(16 * 16 * 4, 120);
};

// A widget the CPU paints into the window's backing store, which the composition uploads anew.
class RasterStrip : public QWidget {
public:
    int paints = 0;
    int paintsInTurn = 0;

protected:
    void paintEvent(QPaintEvent*) override {
        ++paints;
        if (GlTurn::Held())
            ++paintsInTurn;
        QPainter painter(this);
        painter.fillRect(rect(), QColor::fromHsv((paints * 7) % 360, 200, 200));
        painter.drawText(rect(), Qt::AlignCenter, QString::number(paints));
    }
};

// Draws engine scenes on a lane of its own until it goes.
class LaneDrawing {
public:
    LaneDrawing() : m_lanes(common::RenderLane::MakeLanes(1)) {
        if (m_lanes.empty())
            return;
        m_lanes.front()->Post(
            [this](common::RenderLane&) { m_clean = viewertest::DrawEngineScenes(m_stop, m_scenes); });
    }
    ~LaneDrawing() { Stop(); }
    bool Started() const { return !m_lanes.empty(); }
    // Whether the lane's GL reported no error.
    bool Stop() {
        m_stop = true;
        if (!m_lanes.empty())
            m_lanes.front()->Drain();
        return m_clean;
    }
    int Scenes() const { return m_scenes.load(); }

private:
    std::vector<std::unique_ptr<common::RenderLane>> m_lanes;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_scenes{0};
    bool m_clean = false;
};

// Ends the process with a message when the program's thread has not run its event loop for a while:
// a thread waiting for the turn that the program's thread holds while it waits for that thread
// waits for ever, and would hold the suite up until its time runs out.
class HangWatch {
public:
    explicit HangWatch(std::chrono::seconds limit) {
        QObject::connect(&m_beat, &QTimer::timeout, [this] { ++m_beats; });
        m_beat.start(20);
        m_watch = std::thread([this, limit] {
            int seen = -1;
            auto since = std::chrono::steady_clock::now();
            while (!m_over.load()) {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                if (const int beats = m_beats.load(); beats != seen) {
                    seen = beats;
                    since = std::chrono::steady_clock::now();
                } else if (std::chrono::steady_clock::now() - since > limit) {
                    std::fprintf(stderr, "the program's thread ran no event for %lld s: it waits for ever\n",
                                 static_cast<long long>(limit.count()));
                    std::abort();
                }
            }
        });
    }
    ~HangWatch() {
        m_over = true;
        m_watch.join();
    }

private:
    QTimer m_beat;
    std::atomic<int> m_beats{0};
    std::atomic<bool> m_over{false};
    std::thread m_watch;
};

TEST(ToolkitGlInTurn, AWindowDrawnWithGlWhileALaneDrawsLeavesTheDriverWhole) {
    QWidget window;
    auto* layout = new QHBoxLayout(&window);
    auto* scenes = new ToolkitScenes;
    auto* strip = new RasterStrip;
    scenes->setMinimumSize(200, 150);
    strip->setMinimumSize(200, 150);
    layout->addWidget(scenes);
    layout->addWidget(strip);
    std::set<std::string> compositionOutOfTurn;
    QObject::connect(scenes, &QOpenGLWidget::aboutToCompose, [&] {
        if (!GlTurn::Held())
            compositionOutOfTurn.insert("aboutToCompose");
    });
    QObject::connect(scenes, &QOpenGLWidget::frameSwapped, [&] {
        if (!GlTurn::Held())
            compositionOutOfTurn.insert("frameSwapped");
    });
    window.resize(500, 240);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    LaneDrawing lane;
    ASSERT_TRUE(lane.Started());
    // The lane's pace alone, on this machine at its load now, for the message below.
    QElapsedTimer elapsed;
    elapsed.start();
    while (elapsed.elapsed() < 1000)
        QTest::qWait(20);
    const int aloneScenes = lane.Scenes();
    const qint64 aloneMs = elapsed.restart();
    // The window's framebuffers are made anew at each resize, its GL widget drawn and the window
    // composed at each update, while the lane draws all along.
    for (int step = 0; elapsed.elapsed() < 2500; ++step) {
        if (step % 20 == 0)
            window.resize(step % 40 == 0 ? 560 : 500, 240);
        scenes->update();
        strip->update();
        QCoreApplication::processEvents();
    }
    const int laneScenes = lane.Scenes() - aloneScenes;
    const qint64 besideMs = elapsed.elapsed();
    // Taken before any expectation: a failed one grabs the window for its screenshot, which draws
    // the GL widget again outside the test's loop.
    const std::set<std::string> outOfTurn = scenes->outOfTurn;
    const std::set<std::string> composedOutOfTurn = compositionOutOfTurn;
    EXPECT_TRUE(lane.Stop()) << "the lane's GL reported an error";
    EXPECT_GT(scenes->paints, 20);
    EXPECT_GT(strip->paints, 20);
    // The window's holds back to back let the lane in between, a call at least after each
    // (GlTurns.TheThreadFirstInLineTakingTheTurnBackToBackLetsAWaitingThreadInBetween counts them):
    // it goes on drawing, however slowly beside a window that draws as fast as it can.
    EXPECT_GT(aloneScenes, 0);
    EXPECT_GT(laneScenes, 0) << laneScenes << " scenes in " << besideMs << " ms beside the window, "
                             << aloneScenes << " in " << aloneMs << " ms alone";
    EXPECT_TRUE(outOfTurn.empty()) << "a GL widget step ran outside the turn: " << *outOfTurn.begin();
    EXPECT_TRUE(composedOutOfTurn.empty()) << "the window was composed outside the turn";
    EXPECT_EQ(strip->paintsInTurn, 0) << "of " << strip->paints << " paints by the CPU";
}

// A clip of Debian's ffmpeg (H.264 and AAC, small so that its render costs little) in a viewer of
// its own window.
class ViewerInTurn : public ::testing::Test, protected viewertest::ClipInViewer {
protected:
    static constexpr int kFrames = 150;

    static void SetUpTestSuite() {
        clipFolder = new QTemporaryDir;
        std::string errors;
        ASSERT_TRUE(mediatest::RunFfmpegTool(
            {"-f", "lavfi", "-i", "testsrc2=s=320x180:r=25:d=6", "-f", "lavfi", "-i",
             "sine=frequency=440:sample_rate=48000:duration=6", "-c:v", "libx264", "-pix_fmt", "yuv420p",
             "-c:a", "aac", clipFolder->filePath(QStringLiteral("clip.mp4")).toStdString()},
            &errors))
            << "Debian's ffmpeg (scripts/packages.txt) must write the clip: " << errors;
    }
    static void TearDownTestSuite() {
        delete clipFolder;
        clipFolder = nullptr;
    }
    void TearDown() override { PutAway(QStringLiteral("viewer-") + TestName()); }

    void Show() {
        ASSERT_NO_FATAL_FAILURE(PutClip(clipFolder->filePath(QStringLiteral("clip.mp4")), kFrames, true));
        ASSERT_NO_FATAL_FAILURE(ShowViewerSettled());
    }
    void Click(QWidget* widget, QPoint at = {}) {
        QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, at.isNull() ? widget->rect().center() : at);
    }

    static QTemporaryDir* clipFolder;
};

QTemporaryDir* ViewerInTurn::clipFolder = nullptr;

TEST_F(ViewerInTurn, APaneRenderingOnTheProgramsThreadTakesTheTurnForEachCallOnly) {
    // Read when the pane makes its first render.
    const QByteArray before = qgetenv("LORVEX_VIEWER_LANE");
    qputenv("LORVEX_VIEWER_LANE", "0");
    Show();
    if (before.isNull())
        qunsetenv("LORVEX_VIEWER_LANE");
    else
        qputenv("LORVEX_VIEWER_LANE", before);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(pane->Scene()->RenderLane(), nullptr);
    viewertest::StartTurnAtCallsWatch();
    for (int step = 1; step <= 4; ++step) {
        Click(viewer->Playback()->ForwardButton());
        ASSERT_EQ(sequence->CurrentTimeIndicator(), step);
        // Painted once the window is drawn next.
        QTest::qWait(150);
    }
    const viewertest::TurnAtCalls seen = viewertest::StopTurnAtCallsWatch();
    EXPECT_GT(seen.calls, 0) << "the pane rendered its frames on the program's thread";
    EXPECT_EQ(seen.heldAround, 0) << "of " << seen.calls
                                  << " draws and uploads of the render made with the turn held around them";
}

TEST_F(ViewerInTurn, ThePanesLaneFinishesEachPictureThroughTheEnginesTurn) {
    ASSERT_NO_FATAL_FAILURE(Show());
    const PaneRenderLane* lane = pane->Scene()->RenderLane();
    ASSERT_NE(lane, nullptr) << "the pane renders on its lane";
    const auto idle = [&] { return lane->RendersStarted() == lane->RendersFinished(); };
    ASSERT_TRUE(kittest::WaitFor(idle, 5000));
    const std::uint64_t before = lane->RendersFinished();
    viewertest::StartLaneFinishesWatch();
    Click(viewer->Playback()->PlayButton());
    ASSERT_TRUE(viewer->IsPlaying());
    WaitWhilePlaying([&] { return sequence->CurrentTimeIndicator() >= 20; }, 5000);
    Click(viewer->Playback()->PlayButton());
    const bool rested = kittest::WaitFor(idle, 5000);
    const int finishes = viewertest::StopLaneFinishesWatch();
    ASSERT_TRUE(rested);
    const auto rendered = int(lane->RendersFinished() - before);
    ASSERT_GT(rendered, 10);
    // The pane samples each picture from its own context: the lane waits for it whole, and that wait
    // must go through the engine's table, which makes it outside the driver's turn and the flush
    // inside it. A render given up for a newer frame hands over no picture.
    EXPECT_GE(finishes, rendered / 2) << "of " << rendered << " pictures rendered";
}

TEST_F(ViewerInTurn, AViewerPlayedStoppedAndSoughtWhileALaneDrawsNeverWaitsForEver) {
    ASSERT_NO_FATAL_FAILURE(Show());
    ASSERT_NE(pane->Scene()->RenderLane(), nullptr) << "the pane renders on its lane";
    const HangWatch watch(std::chrono::seconds(20));
    LaneDrawing load;
    ASSERT_TRUE(load.Started());
    QWidget* play = viewer->Playback()->PlayButton();
    QWidget* trimmer = viewer->Playback()->Trimmer()->Slider();
    QElapsedTimer elapsed;
    elapsed.start();
    int rounds = 0;
    int shown = 0;
    for (; elapsed.elapsed() < 6000; ++rounds) {
        Click(play);
        ASSERT_TRUE(viewer->IsPlaying()) << "round " << rounds;
        const int from = sequence->CurrentTimeIndicator();
        WaitWhilePlaying([&] { return sequence->CurrentTimeIndicator() >= from + 5; }, 3000);
        Click(play);
        ASSERT_FALSE(viewer->IsPlaying()) << "round " << rounds;
        shown += pane->Scene()->PlaybackStatisticsSincePlay().framesShown;
        // A jump somewhere else along the clip and a step from there, each a still of the lane's,
        // for as long as the strip takes no press of Play after a stop.
        Click(trimmer, QPoint(trimmer->width() * (5 + (rounds * 37) % 80) / 100, trimmer->height() / 2));
        QTest::qWait(200);
        Click(rounds % 3 == 2 ? viewer->Playback()->StartButton() : viewer->Playback()->ForwardButton());
        QTest::qWait(350);
    }
    const int laneScenes = load.Scenes();
    EXPECT_TRUE(load.Stop()) << "the lane's GL reported an error";
    EXPECT_GE(rounds, 3);
    EXPECT_GT(shown, rounds) << "frames shown over " << rounds << " plays";
    EXPECT_GT(laneScenes, 0);
    // The pane comes to rest on the frame it stands on.
    const int standing = sequence->CurrentTimeIndicator();
    EXPECT_TRUE(kittest::WaitFor(
        [&] {
            const PaneRenderLane* lane = pane->Scene()->RenderLane();
            return lane->RendersStarted() == lane->RendersFinished() && !pane->Scene()->IsPlaying();
        },
        5000))
        << "the pane's lane is still rendering at frame " << standing;
}

} // namespace
