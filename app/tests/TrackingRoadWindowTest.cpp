// A point tracked through a clip the way a person does it in the running program: a project whose
// composite shot shows a 4K clip that Debian's ffmpeg made (a patterned square moving across a dark
// ground), a tracker added with the "+" of the layer's Tracks row, its point clicked and dragged
// onto the square in the Layer viewer, then the tracking panel's "Track forward": every frame's
// position is recorded, up to the layer's end or to the frame where the square is gone, and the
// panel says which ended the pass. Then the window closed as each test's tear-down closes it and
// the next one opened, whose new render engine must start.

#include "LayerPoint.h"
#include "MainWindowFixture.h"
#include "WidgetTestSupport.h"

#include <ToolMedia.h>
#include <common/application/ProjectFile.h>
#include <composition/CompositionModel.h>
#include <composition/CompositionPanel.h>
#include <composition/FeatureTrackingManager.h>
#include <composition/FeatureTrackingPanelWidget.h>
#include <composition/LayerTimelinePropertyTree.h>
#include <kit/ToolButton.h>
#include <media/MediaModel.h>
#include <model/CommandProcessor.h>
#include <model/ScreenType.h>
#include <panels/CompositionTimelinePanel.h>
#include <panels/EffectsPanelManager.h>
#include <propertytree/PropertyTreeWidget.h>
#include <screens/EffectsScreen.h>
#include <viewer/GraphicsScene.h>
#include <viewer/GraphicsView.h>
#include <viewer/LayerPanelWidget.h>
#include <window/MainAppWindow.h>
#include <window/ScreenManager.h>

#include <project/AssetLayer.h>
#include <project/AssetList.h>
#include <project/CompositionAsset.h>
#include <project/EditorSequence.h>
#include <project/KeyFrameList.h>
#include <project/MediaManager.h>
#include <project/Project.h>
#include <project/PropertyKeys.h>
#include <project/PropertyManager.h>
#include <project/Tracker.h>
#include <project/TrackingPoint.h>

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUndoStack>

#include <gtest/gtest.h>

#include <boost/variant/get.hpp>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>

#include <malloc.h>

using namespace oxel;
using namespace oxel::ui;
using namespace oxel::ui::common;
using kcore::matl::KtPoint2_32f;
using project::TrackingActiveObject;

namespace {

constexpr int kWidth = 3840, kHeight = 2160, kFrames = 30;
// The square is drawn on the frames before this one and is gone from it on.
constexpr int kSquareFrames = 24;
// Its top-left corner in frame n is (kLeft + kStepX n, kTop + kStepY n), in rows from the top; even
// numbers, which 4:2:0 pictures keep exactly.
constexpr int kLeft = 1300, kTop = 1200, kStepX = 12, kStepY = 6, kSide = 120;

// Where the square's two inner squares meet in frame n, in the layer's pixels from its centre with
// y up: the picture has structure both ways there.
KtPoint2_32f SquareAt(int n) {
    return KtPoint2_32f(float(kLeft + 70 + kStepX * n - kWidth / 2),
                        float(kHeight / 2 - (kTop + 70 + kStepY * n)));
}

const QString& Clip() {
    static QTemporaryDir folder;
    static const QString path = [] {
        const QString file = folder.filePath(QStringLiteral("square.mp4"));
        const std::string size = std::to_string(kWidth) + "x" + std::to_string(kHeight);
        const std::string square = "[1]drawbox=x=30:y=30:w=40:h=40:color=red:t=fill,drawbox=x=70:y=70:w=30:h="
                                   "30:color=black:t=fill[s];"
                                   "[0][s]overlay=x='" +
                                   std::to_string(kLeft) + "+" + std::to_string(kStepX) +
                                   "*round(t*25)':y='" + std::to_string(kTop) + "+" + std::to_string(kStepY) +
                                   "*round(t*25)':enable='lt(n," + std::to_string(kSquareFrames) + ")'";
        std::string errors;
        if (!mediatest::RunFfmpegTool(
                {"-f", "lavfi", "-i",
                 "color=c=0x303040:size=" + size + ":rate=25:duration=" + std::to_string(kFrames / 25.0),
                 "-f", "lavfi", "-i",
                 "color=c=white:size=" + std::to_string(kSide) + "x" + std::to_string(kSide) + ":rate=25",
                 "-filter_complex", square, "-frames:v", std::to_string(kFrames), "-c:v", "libx264",
                 "-pix_fmt", "yuv420p", file.toStdString()},
                &errors)) {
            ADD_FAILURE() << "ffmpeg: " << errors;
            return QString();
        }
        return file;
    }();
    return path;
}

class TrackingRoad : public apptest::MainWindowFixture {
protected:
    void SetUp() override {
        apptest::MainWindowFixture::SetUp();
        app->SetMainWindow(&window);
        window.ConnectFileMenu();
    }
    void TearDown() override {
        if (HasFailure() && owned)
            window.grab().save(QStringLiteral("tracking-road-%1.png")
                                   .arg(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        apptest::MainWindowFixture::TearDown();
    }

    // A project on disk whose shot shows the clip from its first frame for layerFrames frames,
    // opened on the edit and effects screen with the shot's tab.
    void OpenShot(int layerFrames) {
        ASSERT_FALSE(Clip().isEmpty());
        const QString file = folder.filePath(QStringLiteral("tracking-%1.lvjp").arg(layerFrames));
        {
            const auto made = project::Project::Create(document->GetPluginManager());
            made->SetSequence(project::EditorSequence::Create(project::AudioVideoSettings::Preset_PAL, 100));
            const auto shot =
                project::CompositionAsset::Create(L"Shot", project::AudioVideoSettings::Preset_PAL, kFrames);
            const project::AssetPtr media = made->Media().CreateMediaAsset(Clip().toStdWString());
            ASSERT_TRUE(media);
            const auto layer = project::AssetLayer::Create(media);
            layer->SetParentComposition(shot);
            layer->SetEndFrame(layerFrames);
            shot->AddLayer(layer);
            made->Assets().AddAsset(media);
            made->Assets().AddAsset(shot);
            made->Assets().Bin().AddAsset(std::weak_ptr<project::AbstractAsset>(shot));
            shotId = shot->ID();
            ASSERT_EQ(WriteProjectFile(file, made, QString(), QString(), QString(), "2"), ProjectFileOk);
        }
        window.resize(1600, 1000);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        window.SlotLoadProject(file);
        ASSERT_NE(document->GetProject(), nullptr) << (messages.empty() ? "" : messages.front());
        window.Model()->SetCurrentScreen(ScreenTypeEffects);
        window.Model()->NotifyWindow(FieldShowCurrentScreen);
        auto* screen = static_cast<EffectsScreen*>(window.GetScreenManager().Screen(ScreenTypeEffects));
        ASSERT_NE(screen, nullptr);
        // The media panel lists the project's shot, as it does before a person opens one there.
        screen->GetPanelManager()
            ->Model(EffectsPanelManager::ModelMedia)
            .value<media::MediaModelPtr>()
            ->Populate();
        screen->SlotOpenCompositionPanel(shotId);
        CompositionTimelinePanel* tab = nullptr;
        ASSERT_TRUE(kittest::WaitFor([&] {
            tab = screen->GetPanelManager()->CompositionPanel(shotId);
            return tab != nullptr && tab->isVisible();
        }));
        model = tab->Timeline()->Model();
        tree = tab->Timeline()->LayerTree();
        shot = model->Composition();
        layer = std::dynamic_pointer_cast<project::AssetLayer>(shot->Layers()[0]);
        ASSERT_TRUE(layer);
    }

    // The layer's row opened with its arrow, then the "+" of its Tracks row.
    void InsertTracker() {
        PropertyTreeWidget* row = nullptr;
        ASSERT_TRUE(kittest::WaitFor([&] {
            row = qobject_cast<PropertyTreeWidget*>(tree->RowWidget(layer->ID(), 0));
            return row != nullptr && row->isVisible();
        })) << "the layer's row is in the shot's tree";
        ASSERT_NE(row->ExpandButton(), nullptr);
        QTest::mouseClick(row->ExpandButton(), Qt::LeftButton);
        ToolButton* plus = nullptr;
        ASSERT_TRUE(kittest::WaitFor([&] {
            for (ToolButton* button : tree->viewport()->findChildren<ToolButton*>())
                if (button->toolTip() == QLatin1String("Insert Tracker") && button->isVisible())
                    plus = button;
            return plus != nullptr;
        })) << "the layer's Tracks row offers a new tracker";
        QTest::mouseClick(plus, Qt::LeftButton);
        ASSERT_EQ(layer->Trackers().Count(), 1u);
        tracker = layer->Trackers()[0];
        panel = window.findChild<composition::FeatureTrackingPanelWidget*>();
        ASSERT_NE(panel, nullptr);
        layerPanel = window.findChild<viewer::LayerPanelWidget*>();
        ASSERT_NE(layerPanel, nullptr);
        ASSERT_TRUE(kittest::WaitFor(
            [&] {
                return panel->isVisible() && panel->BoundTracker() == tracker && layerPanel->isVisible() &&
                       layerPanel->ShownLayer() == layer && layerPanel->Pane() &&
                       !layerPanel->Pane()->Scene()->IsResizing();
            },
            8000))
            << "the tracking panel shows the new tracker and the Layer viewer its layer";
        viewport = layerPanel->Pane()->Widget()->viewport();
    }

    QPoint InPane(const KtPoint2_32f& p) const {
        return apptest::LayerPointInPane(layerPanel->Pane()->Scene()->ViewModel(), layer, p);
    }
    // Layer pixels per pane pixel.
    float LayerPixelsPerPanePixel() const {
        const QPoint a = InPane({0, 0}), b = InPane({1000, 0});
        return 1000.0f / float(b.x() - a.x());
    }
    KtPoint2_32f Point(const char* key) const {
        return boost::get<KtPoint2_32f>(tracker->PrimaryTrackingPoint()->Animation().StaticValue(key));
    }
    void Drag(const QPoint& from, const QPoint& to) {
        QTest::mousePress(viewport, Qt::LeftButton, {}, from);
        QTest::mouseMove(viewport, (from * 2 + to) / 3);
        QTest::mouseMove(viewport, (from + to * 2) / 3);
        QTest::mouseMove(viewport, to);
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, to);
    }
    // The tracking panel's button of that action, clicked.
    void ClickTrackButton(const char* text) {
        for (ToolButton* button : panel->findChildren<ToolButton*>())
            if (button->toolTip() == QLatin1String(text)) {
                QTest::mouseClick(button, Qt::LeftButton);
                return;
            }
        ADD_FAILURE() << "no button " << text;
    }

    QTemporaryDir folder;
    // Owned apart, so that a test can close its window and open the next one.
    std::unique_ptr<MainAppWindow> owned = std::make_unique<MainAppWindow>();
    MainAppWindow& window = *owned;
    kcore::KtID shotId;
    composition::CompositionModelPtr model;
    composition::LayerTimelinePropertyTree* tree = nullptr;
    project::CompositionAssetPtr shot;
    project::AssetLayerPtr layer;
    project::TrackerPtr tracker;
    composition::FeatureTrackingPanelWidget* panel = nullptr;
    viewer::LayerPanelWidget* layerPanel = nullptr;
    QWidget* viewport = nullptr;
};

TEST_F(TrackingRoad, ThePointDraggedOntoTheSquareIsTrackedFrameByFrameUntilSomethingEndsIt) {
    struct Case {
        const char* what;
        int layerFrames;
        TrackingActiveObject::FinishReason reason;
        const char* outcome;
    };
    const Case cases[] = {
        {"a layer that ends while the square is there", kSquareFrames, TrackingActiveObject::NoMoreFrames,
         "There are no more frames to track."},
        {"a layer that goes on after the square is gone", kFrames, TrackingActiveObject::PointsLost,
         "The tracking point(s) were lost."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(OpenShot(c.layerFrames));
        ASSERT_NO_FATAL_FAILURE(InsertTracker());
        QUndoStack& stack = *CommandProcessor::Instance().GetUndoStack();

        // The new point sits in the layer's middle, smaller on screen than its cross-hair: a click
        // picks it, a drag from its middle carries it onto the square.
        const KtPoint2_32f start = Point(project::keys::kFeaturePosition);
        QTest::mouseClick(viewport, Qt::LeftButton, {}, InPane(start));
        ASSERT_TRUE(kittest::WaitFor([&] {
            return model->SelectedIds({DataTypeTrackingPoint})
                .contains(tracker->PrimaryTrackingPoint()->ID());
        })) << "the click picked the tracking point";
        const int steps = stack.count();
        Drag(InPane(start), InPane(SquareAt(0)));
        ASSERT_EQ(stack.count(), steps + 1);
        EXPECT_EQ(stack.text(steps), QStringLiteral("Edit Feature Area"));
        const KtPoint2_32f placed = Point(project::keys::kFeaturePosition);
        const float pixel = LayerPixelsPerPanePixel();
        EXPECT_NEAR(placed.x, SquareAt(0).x, 1.5f * pixel);
        EXPECT_NEAR(placed.y, SquareAt(0).y, 1.5f * pixel);
        EXPECT_EQ(Point(project::keys::kFeatureOffset), KtPoint2_32f(0, 0)) << "the offset stays";
        if (c.reason == TrackingActiveObject::NoMoreFrames)
            window.grab().save(QStringLiteral(LORVEX_ARTEFACT_DIR "/tracking-road-placed.png"));

        QSignalSpy ended(&panel->Manager(), &composition::FeatureTrackingManager::SignalTrackingEnded);
        ClickTrackButton("Track forward");
        ASSERT_TRUE(ended.count() == 1 || ended.wait(90000)) << "the pass ends";
        EXPECT_EQ(ended.front().front().value<TrackingActiveObject::FinishReason>(), c.reason);
        EXPECT_EQ(panel->Outcome(), QString::fromLatin1(c.outcome));
        EXPECT_TRUE(messages.empty()) << messages.front();

        // Every frame of the square, each where the square went from where the point was put.
        const project::KeyFrameList& keys =
            tracker->PrimaryTrackingPoint()->Animation().KeyFrames(project::keys::kFeaturePosition);
        const std::vector<int> times = keys.Locations();
        ASSERT_EQ(times.size(), std::size_t(kSquareFrames + (c.reason == TrackingActiveObject::PointsLost)));
        for (int f = 0; f < kSquareFrames; ++f) {
            const KtPoint2_32f p = boost::get<KtPoint2_32f>(keys.At(times[std::size_t(f)]).Value());
            EXPECT_NEAR(p.x, placed.x + float(SquareAt(f).x - SquareAt(0).x), 1.0f) << "frame " << f;
            EXPECT_NEAR(p.y, placed.y + float(SquareAt(f).y - SquareAt(0).y), 1.0f) << "frame " << f;
        }
        EXPECT_EQ(shot->CurrentTimeIndicator(), int(times.size()) - 1) << "the playhead followed the pass";
        ASSERT_EQ(stack.count(), steps + 2);
        EXPECT_EQ(stack.text(steps + 1), QStringLiteral("Insert Tracking Point KeyFrames"));
        if (c.reason == TrackingActiveObject::NoMoreFrames) {
            QTest::qWait(200);
            window.grab().save(QStringLiteral(LORVEX_ARTEFACT_DIR "/tracking-road-tracked.png"));
        }
        stack.clear();
    }
}

// Ends the process with a message when a stretch it watches has not ended in time: a test that
// would otherwise hang until the runner's limit.
class HangWatch {
public:
    HangWatch(const char* what, std::chrono::seconds limit)
        : m_thread([this, what, limit] {
              std::unique_lock lock(m_mutex);
              if (!m_changed.wait_for(lock, limit, [&] { return m_done; })) {
                  std::fprintf(stderr, "%s did not end within %lld s\n", what,
                               static_cast<long long>(limit.count()));
                  std::abort();
              }
          }) {}
    ~HangWatch() {
        {
            const std::lock_guard lock(m_mutex);
            m_done = true;
        }
        m_changed.notify_all();
        m_thread.join();
    }
    HangWatch(const HangWatch&) = delete;
    HangWatch& operator=(const HangWatch&) = delete;

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_done = false;
    std::thread m_thread;
};

// The window suites run in one process, each test with a main window and a render engine of its
// own, dropped before its window closes. A window whose Layer viewer had shown the clip's frames
// closed so left the next window's new engine writing into freed memory in its first draw: a
// crash, or a hang on a lock in that memory. Freed memory is scribbled over meanwhile, so that
// the fault shows every time rather than now and then.
TEST_F(TrackingRoad, TheNextWindowAfterOneThatShowedALayersFramesMakesItsEngine) {
    ASSERT_NO_FATAL_FAILURE(OpenShot(kFrames));
    ASSERT_NO_FATAL_FAILURE(InsertTracker());
    // A few frames stepped through with the Layer viewer showing them.
    for (int frame = 1; frame <= 3; ++frame) {
        layerPanel->Pane()->Scene()->ViewModel()->SetCurrentTimeIndicator(frame);
        ASSERT_EQ(shot->CurrentTimeIndicator(), frame);
        QTest::qWait(200);
    }

    constexpr int kScribble = 0xa5;
    mallopt(M_PERTURB, kScribble);
    const HangWatch watch("Closing the window and making the next one's engine", std::chrono::seconds(120));
    // As every test's tear-down leaves it.
    document->GetRenderContext()->MakeCurrent();
    CommandProcessor::Instance().GetUndoStack()->clear();
    model.reset();
    shot.reset();
    layer.reset();
    tracker.reset();
    document->SetProject(nullptr);
    document->SetGlaro(nullptr);
    app->SetMainWindow(nullptr);
    owned.reset();
    QCoreApplication::processEvents();

    MainAppWindow next;
    app->SetMainWindow(&next);
    next.resize(1600, 1000);
    next.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&next));
    next.SlotNewProject();
    mallopt(M_PERTURB, 0);
    ASSERT_NE(document->GetGlaro(), nullptr) << (messages.empty() ? "" : messages.front());
    next.Model()->SetCurrentScreen(ScreenTypeEffects);
    next.Model()->NotifyWindow(FieldShowCurrentScreen);
    QTest::qWait(500);
    EXPECT_TRUE(messages.empty()) << messages.front();
}

} // namespace
