// The viewer's pictures rendered on a render lane, in a real window with the program's engine: a
// value dragged on the real property row leaves the pane showing the last value and no superseded
// value after it; a jump of the playhead shows the new time's picture; a still the lane finishes
// after a newer picture was asked for (of the lane or of the program's thread) is never shown; an
// edit while the sequence plays shows the edited picture at once, never one rendered before the
// edit after it.

#include <viewer/GraphicsScene.h>
#include <viewer/GraphicsView.h>
#include <viewer/PaneRenderLane.h>
#include <viewer/PlaybackWidget.h>
#include <viewer/ViewerController.h>
#include <viewer/ViewerPanelWidget.h>

#include "ClipInViewer.h"
#include "PanelShot.h"
#include "TreeTestKit.h"

#include <sequence/ObjectCommands.h>
#include <sequence/SequenceModel.h>

#include <kit/LabelScrubber.h>
#include <kit/ShortcutsController.h>
#include <kit/SliderControl.h>
#include <kit/ToolButton.h>
#include <model/CommandProcessor.h>
#include <model/SequenceMetaTypes.h>
#include <settings/ApplicationSettings.h>

#include <glaro/GlaroCamera.h>

#include <project/AssetLayer.h>
#include <project/AudioObject.h>
#include <project/EditorSequence.h>
#include <project/MediaAsset.h>
#include <project/MediaManager.h>
#include <project/PropertyKeys.h>
#include <project/SequenceTracks.h>
#include <project/VisualObject.h>
#include <vimra/PlaybackEngine.h>
#include <vimra/Vimra.h>

#include <PlaybackClock.h>
#include <ToolMedia.h>
#include <WidgetTestSupport.h>

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QMouseEvent>
#include <QOpenGLWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QUndoStack>

#include <algorithm>
#include <chrono>
#include <functional>
#include <iostream>
#include <memory>
#include <string>

namespace {

using namespace oxel;
using namespace oxel::ui;
using namespace oxel::ui::viewer;

QImage PaneImage(const ViewPtr& pane) {
    return static_cast<QOpenGLWidget*>(pane->Widget()->viewport())->grabFramebuffer();
}

// A point of the picture away from its middle, where a selected layer's controls are drawn.
QColor Centre(const QImage& picture) {
    return picture.pixelColor(picture.width() * 3 / 10, picture.height() * 7 / 10);
}

void SaveOnFailure(QWidget* window) {
    if (!::testing::Test::HasFailure() || !window)
        return;
    const QString file = QDir::temp().filePath(
        QStringLiteral("viewer-lane-%1.png")
            .arg(QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name())));
    window->grab().save(file);
    std::cerr << "screenshot: " << file.toStdString() << "\n";
}

// Pictures the pane took: each of a revision at least the one before's.
::testing::AssertionResult InOrder(const std::vector<LanePicture>& pictures) {
    for (std::size_t i = 1; i < pictures.size(); ++i)
        if (pictures[i].revision < pictures[i - 1].revision)
            return ::testing::AssertionFailure() << "picture " << i << " of revision " << pictures[i].revision
                                                 << " came after one of " << pictures[i - 1].revision;
    return ::testing::AssertionSuccess();
}

// No revision's picture is taken twice: a change that wrote nothing since the picture on screen
// (the release of a drag) shows that picture, not a new one of it.
::testing::AssertionResult EachOnce(const std::vector<LanePicture>& pictures) {
    for (std::size_t i = 1; i < pictures.size(); ++i)
        if (pictures[i].revision == pictures[i - 1].revision && pictures[i].frame == pictures[i - 1].frame)
            return ::testing::AssertionFailure() << "pictures " << i - 1 << " and " << i
                                                 << " are both of revision " << pictures[i].revision;
    return ::testing::AssertionSuccess();
}

class LaneShot : public ::testing::Test, public viewertest::PanelShot {
protected:
    void SetUp() override {
        qputenv("LORVEX_VIEWER_LANE", "1");
        window = std::make_unique<QWidget>();
        window->resize(700, 560);
        window->move(0, 0);
        auto* layout = new QGridLayout(window.get());
        viewer = new ViewerPanelWidget(document->GetShortcutsController().get(), kcore::KtID::Generate());
        layout->addWidget(viewer);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        viewer->SetComposition(model);
        ASSERT_TRUE(viewer->Controller() && !viewer->Controller()->Panes().empty());
        pane = viewer->Controller()->Panes().front();
        ASSERT_TRUE(kittest::WaitFor([&] { return Near(Centre(PaneImage(pane)), 255); }, 8000))
            << "the red shot is shown: " << Centre(PaneImage(pane)).name().toStdString();
        ASSERT_NE(pane->Scene()->RenderLane(), nullptr) << "the pane renders on a lane";
    }
    void TearDown() override {
        SaveOnFailure(window.get());
        window.reset();
        QTest::qWait(10);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // The shot rendered 72 x 58 by a lane of the test's own.
    PaneRenderLane::Target ShotTarget() const {
        PaneRenderLane::Target target;
        target.sequence = false;
        target.composition = shot->ID();
        target.width = 72;
        target.height = 58;
        return target;
    }
    static bool Near(QColor colour, int red) {
        return std::abs(colour.red() - red) <= 4 && colour.green() <= 4 && colour.blue() <= 4;
    }
    // Waits until the pane took the picture of the document's revision the model knows and drew it:
    // a grab before that paint holds the picture taken before it.
    bool Settled(int timeoutMs = 8000) {
        return kittest::WaitFor(
            [&] {
                const std::vector<LanePicture> pictures = pane->Scene()->LanePictures();
                return !pictures.empty() && pictures.back().drawn &&
                       pictures.back().revision == pane->Scene()->ViewModel()->DocumentRevision();
            },
            timeoutMs);
    }

    // Shots nested three deep over the red layer, twelve layers each, make a still slow (1,728
    // solids drawn, with a layer between two of them to give up at) while the document stays small
    // enough for the lane. Gives the top shot's twelve layers.
    std::vector<project::AssetLayerPtr> NestOverRed() {
        std::vector<project::AssetLayerPtr> top;
        project::AssetPtr inner = red;
        for (int depth = 0; depth < 3; ++depth) {
            const bool last = depth == 2;
            project::CompositionAssetPtr nest =
                last
                    ? shot
                    : project::CompositionAsset::Create(L"Nest", project::AudioVideoSettings::Preset_PAL, 50);
            if (!last) {
                nest->Settings().SetPixelAspectRatio(project::PAR_Square);
                project->Assets().AddAsset(nest);
            }
            for (int i = 0; i < 12; ++i) {
                const project::AssetLayerPtr layer = project::AssetLayer::Create(inner);
                layer->SetParentComposition(nest);
                layer->SetEndFrame(nest->Settings().FrameCount());
                nest->AddLayer(layer);
                if (last)
                    top.push_back(layer);
            }
            inner = nest;
        }
        return top;
    }

    // The shot's property rows beside the viewer, down to the red layer's opacity control.
    struct OpacityRow {
        comptest::ShownTree<composition::LayerTimelinePropertyTree> timeline;
        common::SliderControl* slider = nullptr;
    };
    void ShowOpacityRow(OpacityRow& row) {
        row.timeline.window.move(720, 0);
        row.timeline.Attach(model);
        model->Initialize();
        ASSERT_TRUE(row.timeline.Show());
        row.timeline.ExpandAll();
        composition::CompositionPropertyTreeControlWidget* opacity =
            row.timeline.Cell(model->PropertyItem(redLayer->ID(), project::keys::kOpacity));
        ASSERT_NE(opacity, nullptr);
        row.slider = qobject_cast<common::SliderControl*>(dynamic_cast<QWidget*>(opacity->ValueControl()));
        ASSERT_NE(row.slider, nullptr);
    }

    std::unique_ptr<QWidget> window;
    ViewerPanelWidget* viewer = nullptr;
    ViewPtr pane;
};

TEST_F(LaneShot, AValueDraggedOverTwentyStepsEndsOnTheLastValueWithNoSupersededPictureAfterIt) {
    OpacityRow row;
    ASSERT_NO_FATAL_FAILURE(ShowOpacityRow(row));
    common::SliderControl* slider = row.slider;
    QWidget* scrubber = row.slider->Scrubber();
    project::PropertyManager& properties = redLayer->Animation();
    ASSERT_TRUE(properties.IsStatic(project::keys::kOpacity));
    const PaneRenderLane& lane = *pane->Scene()->RenderLane();
    const std::uint64_t startedBefore = lane.RendersStarted();
    const std::size_t picturesBefore = pane->Scene()->LanePictures().size();

    // Leftwards: each step lowers the opacity; the events come as fast as the loop takes them.
    const QPoint at(60, 8);
    kittest::SendMouse(scrubber, QEvent::MouseButtonPress, at, Qt::LeftButton);
    std::vector<float> values;
    for (int step = 1; step <= 20; ++step) {
        const QPoint to = at - QPoint(2 * step, 0);
        QMouseEvent move(QEvent::MouseMove, QPointF(to), QPointF(scrubber->mapToGlobal(to)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(scrubber, &move);
        // The control holds the pointer's value as soon as the move is handled, render or not.
        values.push_back(boost::get<float>(properties.StaticValue(project::keys::kOpacity)));
        EXPECT_FLOAT_EQ(float(slider->Value().toDouble()), values.back()) << "step " << step;
        QCoreApplication::processEvents();
    }
    const QPoint end = at - QPoint(40, 0);
    QMouseEvent up(QEvent::MouseButtonRelease, QPointF(end), QPointF(scrubber->mapToGlobal(end)),
                   Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(scrubber, &up);
    ASSERT_LT(values.back(), values.front()) << "the drag changed the value";
    ASSERT_LT(values.back(), 70.0f);

    ASSERT_TRUE(Settled()) << "the pane takes the picture of the last value";
    const std::vector<LanePicture> all = pane->Scene()->LanePictures();
    const std::vector<LanePicture> drag(all.begin() + std::ptrdiff_t(picturesBefore), all.end());
    EXPECT_TRUE(InOrder(drag)) << "no superseded value is shown after a newer one";
    EXPECT_TRUE(EachOnce(drag));
    EXPECT_LE(lane.RendersStarted() - startedBefore, 22u) << "at most one render per step and the release";
    const QImage shown = PaneImage(pane);
    const std::size_t settled = pane->Scene()->LanePictures().size();
    QTest::qWait(300);
    EXPECT_EQ(pane->Scene()->LanePictures().size(), settled) << "nothing older arrives after the last value";

    // The same value set by one step, with no drag before it, gives the same picture.
    const QColor dragged = Centre(shown);
    EXPECT_FALSE(Near(dragged, 255)) << "the picture changed with the value";
    comptest::Stack().undo();
    ASSERT_TRUE(Settled());
    EXPECT_TRUE(kittest::WaitFor([&] { return Near(Centre(PaneImage(pane)), 255); }, 3000))
        << "undone: " << Centre(PaneImage(pane)).name().toStdString() << " after "
        << dragged.name().toStdString() << ", opacity "
        << boost::get<float>(properties.StaticValue(project::keys::kOpacity));
    comptest::Stack().redo();
    ASSERT_FLOAT_EQ(boost::get<float>(properties.StaticValue(project::keys::kOpacity)), values.back());
    ASSERT_TRUE(Settled());
    EXPECT_TRUE(kittest::WaitFor([&] { return Centre(PaneImage(pane)) == dragged; }, 3000))
        << Centre(PaneImage(pane)).name().toStdString() << " against " << dragged.name().toStdString();
    comptest::Stack().undo();
}

// The control's preview writes send no notice of their own: the revision each one makes is what
// brings the pane its picture, step by step, and the release's command adds none.
TEST_F(LaneShot, AValueDraggedStepByStepShowsEachValueWithNoNoticeOfItsOwn) {
    OpacityRow row;
    ASSERT_NO_FATAL_FAILURE(ShowOpacityRow(row));
    QWidget* scrubber = row.slider->Scrubber();
    project::PropertyManager& properties = redLayer->Animation();
    ASSERT_TRUE(Settled());
    const std::size_t picturesBefore = pane->Scene()->LanePictures().size();
    const QPoint at(60, 8);
    kittest::SendMouse(scrubber, QEvent::MouseButtonPress, at, Qt::LeftButton);
    int lastRed = Centre(PaneImage(pane)).red();
    QPoint to = at;
    for (int step = 1; step <= 4; ++step) {
        to -= QPoint(8, 0);
        QMouseEvent move(QEvent::MouseMove, QPointF(to), QPointF(scrubber->mapToGlobal(to)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(scrubber, &move);
        const float value = boost::get<float>(properties.StaticValue(project::keys::kOpacity));
        const std::uint64_t written = document->GetProject()->Revision();
        ASSERT_TRUE(
            kittest::WaitFor([&] { return pane->Scene()->ViewModel()->DocumentRevision() >= written; }, 3000))
            << "step " << step << ": the pane hears of the write";
        ASSERT_TRUE(Settled()) << "step " << step << ": the pane shows opacity " << value;
        const int red = Centre(PaneImage(pane)).red();
        EXPECT_LT(red, lastRed) << "step " << step << ": the picture follows opacity " << value;
        lastRed = red;
    }
    QMouseEvent up(QEvent::MouseButtonRelease, QPointF(to), QPointF(scrubber->mapToGlobal(to)),
                   Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(scrubber, &up);
    ASSERT_TRUE(Settled());
    QTest::qWait(300);
    const std::vector<LanePicture> all = pane->Scene()->LanePictures();
    const std::vector<LanePicture> drag(all.begin() + std::ptrdiff_t(picturesBefore), all.end());
    EXPECT_EQ(drag.size(), 4u) << "one picture per step and none for the release";
    EXPECT_TRUE(EachOnce(drag));
    EXPECT_EQ(Centre(PaneImage(pane)).red(), lastRed) << "the release keeps the last step's picture";
    comptest::Stack().undo();
}

// A value changed while the pane shows the lane's picture asks the lane for the new one at once and
// repaints the pane only when it comes: a repaint over the old picture would wait for the
// rasteriser the lane's render keeps busy, at each step of a drag, and draw the controls ahead of
// their picture.
TEST_F(LaneShot, AValueChangedRepaintsThePaneOnlyWithItsNewPicture) {
    OpacityRow row;
    ASSERT_NO_FATAL_FAILURE(ShowOpacityRow(row));
    QWidget* scrubber = row.slider->Scrubber();
    // The model's start counts as a change of the document with no picture asked for: the one on
    // screen is drawn.
    const auto drawn = [&] {
        return kittest::WaitFor(
            [&] {
                const std::vector<LanePicture> pictures = pane->Scene()->LanePictures();
                return !pictures.empty() && pictures.back().drawn;
            },
            8000);
    };

    // The pictures the pane had taken at each of its paints.
    struct PaintWatch : QObject {
        GraphicsScene* scene = nullptr;
        std::vector<std::size_t> taken;
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::Paint)
                taken.push_back(scene->LanePictures().size());
            return false;
        }
    } watch;
    watch.scene = pane->Scene();
    const QPoint at(60, 8);
    kittest::SendMouse(scrubber, QEvent::MouseButtonPress, at, Qt::LeftButton);
    // The first move of the drag selects the layer, whose controls the pane draws at once over its
    // picture: a change of the controls alone, which asks for no picture.
    QTest::qWait(200);
    for (int step = 1; step <= 4; ++step) {
        ASSERT_TRUE(drawn());
        const std::size_t before = pane->Scene()->LanePictures().size();
        const std::uint64_t revision = pane->Scene()->ViewModel()->DocumentRevision();
        watch.taken.clear();
        pane->Widget()->viewport()->installEventFilter(&watch);
        const QPoint to = at - QPoint(10 * step, 0);
        QMouseEvent move(QEvent::MouseMove, QPointF(to), QPointF(scrubber->mapToGlobal(to)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(scrubber, &move);
        // The change reaches the pane as a notice of its own: until it has, the old picture is the
        // document's as the pane knows it, and would pass for settled.
        EXPECT_TRUE(
            kittest::WaitFor([&] { return pane->Scene()->ViewModel()->DocumentRevision() > revision; }, 8000))
            << "step " << step << ": the change reaches the pane";
        EXPECT_TRUE(Settled()) << "step " << step << ": the new picture comes";
        pane->Widget()->viewport()->removeEventFilter(&watch);
        EXPECT_FALSE(watch.taken.empty()) << "step " << step << ": the pane shows the new picture";
        for (const std::size_t taken : watch.taken) {
            if (step > 1) {
                EXPECT_GT(taken, before) << "step " << step << ": the pane repainted over the old picture";
            }
        }
    }
    kittest::SendMouse(scrubber, QEvent::MouseButtonRelease, at - QPoint(40, 0), Qt::LeftButton);
    ASSERT_TRUE(Settled());
    comptest::Stack().undo();
    ASSERT_TRUE(Settled());
}

// Pictures the pane has not let go of yet (taken, or still on their way in calls it has not run)
// hold their views: a still asked for meanwhile is rendered all the same, into a view of its own.
TEST_F(LaneShot, AStillAskedForWhilePicturesAreHeldIsRenderedIntoAViewOfItsOwn) {
    PaneRenderLane lane(document);
    ASSERT_TRUE(lane.IsAvailable());
    PaneRenderLane::Target target = ShotTarget();
    std::vector<PaneRenderLane::Picture> held;
    QObject::connect(&lane, &PaneRenderLane::SignalStillReady,
                     [&](const PaneRenderLane::Picture& picture) { held.push_back(picture); });
    // More than the views a still's pool keeps (one shown, one on its way, one spare).
    constexpr std::size_t kAsked = 6;
    for (std::size_t i = 0; i < kAsked; ++i) {
        // Each of another frame: the picture held of the same frame and document would answer.
        const double before =
            std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
        const std::uint64_t request = lane.Ask(target, int(i));
        ASSERT_TRUE(kittest::WaitFor([&] { return held.size() == i + 1; }, 8000))
            << "request " << request << " brought no picture";
        EXPECT_EQ(held.back().request, request);
        // The times a benchmark splits a picture's wait by, in the order they happen.
        const PaneRenderLane::Picture& p = held.back();
        EXPECT_LE(before, p.askedAt) << "the idle lane's document is read at the ask";
        EXPECT_LE(p.askedAt, p.begunAt);
        EXPECT_LE(p.begunAt, p.renderedAt);
    }
    for (std::size_t i = 0; i < held.size(); ++i)
        for (std::size_t j = i + 1; j < held.size(); ++j)
            EXPECT_NE(held[i].view.get(), held[j].view.get())
                << "pictures " << i << " and " << j << " share a view";
    EXPECT_EQ(lane.RendersStarted(), kAsked);

    // Let go, the pool shrinks back and goes on rendering.
    held.clear();
    lane.Ask(target, 0);
    EXPECT_TRUE(kittest::WaitFor([&] { return held.size() == 1 && held.back().view; }, 8000));
}

// Asked for again of the same frame, target and document, the still under way or handed over
// answers, with the new request: nothing is rendered or given up. Anything else the
// picture depends on renders anew.
TEST_F(LaneShot, AStillAskedForAgainOfTheSameDocumentIsAnsweredByTheOneRenderedUnlessAnythingDiffers) {
    PaneRenderLane lane(document);
    ASSERT_TRUE(lane.IsAvailable());
    PaneRenderLane::Target target = ShotTarget();
    target.camera = glaro::GlaroCamera::Create({0.0f, 0.0f, 100.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f},
                                               -36.0f, 36.0f, -29.0f, 29.0f, 1.0f, 1000.0f, 72, 58, 1.0f);
    std::vector<PaneRenderLane::Picture> handed;
    QObject::connect(&lane, &PaneRenderLane::SignalStillReady,
                     [&](const PaneRenderLane::Picture& picture) { handed.push_back(picture); });
    const auto answered = [&](std::uint64_t request) {
        return kittest::WaitFor([&] { return !handed.empty() && handed.back().request == request; }, 8000);
    };

    for (const bool underWay : {true, false}) {
        SCOPED_TRACE(underWay ? "under way" : "handed over");
        const int frame = underWay ? 3 : 4;
        handed.clear();
        const std::uint64_t started = lane.RendersStarted();
        const std::uint64_t givenUp = lane.RendersGivenUp();
        const std::uint64_t first = lane.Ask(target, frame);
        // Under way: asked again before the event loop runs, so before the first could arrive.
        if (!underWay) {
            ASSERT_TRUE(answered(first));
        }
        const std::uint64_t again = lane.Ask(target, frame);
        ASSERT_NE(again, first);
        ASSERT_TRUE(answered(again));
        QTest::qWait(50);
        ASSERT_EQ(handed.size(), underWay ? 1u : 2u);
        EXPECT_EQ(handed.back().request, again);
        EXPECT_EQ(handed.back().revision, project->Revision());
        EXPECT_EQ(handed.back().frame, frame);
        ASSERT_NE(handed.back().view, nullptr);
        EXPECT_EQ(handed.back().view.get(), handed.front().view.get());
        EXPECT_EQ(lane.RendersStarted(), started + 1);
        EXPECT_EQ(lane.RendersGivenUp(), givenUp);
    }

    const struct {
        const char* name;
        std::function<void(PaneRenderLane::Target&, int&)> change;
    } changes[] = {
        {"another frame", [](PaneRenderLane::Target&, int& frame) { ++frame; }},
        {"another width", [](PaneRenderLane::Target& t, int&) { t.width += 2; }},
        {"another downsample", [](PaneRenderLane::Target& t, int&) { t.downsample = 1; }},
        {"other options", [](PaneRenderLane::Target& t, int&) { t.options.channels = 2; }},
        // The copy shares the camera it was made of, as the pane's targets share the view's: the
        // camera of the picture held moves with it.
        {"a camera zoomed",
         [](PaneRenderLane::Target& t, int&) {
             t.camera = std::make_shared<glaro::GlaroCamera>(*t.camera);
             t.camera->SetZoom(2.0f);
         }},
        {"no camera", [](PaneRenderLane::Target& t, int&) { t.camera = nullptr; }},
        {"a write of the document", [&](PaneRenderLane::Target&, int&) { blueLayer->SetVisible(true); }},
        {"a flush", [&](PaneRenderLane::Target&, int&) { lane.Flush(); }},
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.name);
        blueLayer->SetVisible(false);
        const std::uint64_t base = lane.Ask(target, 0);
        ASSERT_TRUE(answered(base));
        // Held, as the pane holds the picture on screen.
        const PaneRenderLane::Picture held = handed.back();
        const std::uint64_t started = lane.RendersStarted();
        const std::uint64_t revision = project->Revision();
        PaneRenderLane::Target changed = target;
        int frame = 0;
        c.change(changed, frame);
        const std::uint64_t asked = lane.Ask(changed, frame);
        ASSERT_TRUE(answered(asked));
        EXPECT_EQ(lane.RendersStarted(), started + 1);
        EXPECT_NE(handed.back().view.get(), held.view.get());
        if (std::string(c.name) == "a write of the document") {
            EXPECT_GT(project->Revision(), revision);
        }
    }
}

// A still the lane has under way when a newer picture is asked for, of the lane or rendered on
// the program's thread (which flushes the lane), is older than what the pane shows next: it is
// never handed over, whenever it comes.
TEST_F(LaneShot, AStillUnderWayWhenANewerPictureIsAskedForIsNeverHandedOver) {
    PaneRenderLane lane(document);
    ASSERT_TRUE(lane.IsAvailable());
    PaneRenderLane::Target target = ShotTarget();
    std::vector<PaneRenderLane::Picture> handed;
    QObject::connect(&lane, &PaneRenderLane::SignalStillReady,
                     [&](const PaneRenderLane::Picture& picture) { handed.push_back(picture); });
    // Without running the event loop, so that the still begun cannot be handed over before the
    // newer picture is asked for, however soon it is done.
    const auto begun = [&](std::uint64_t renders) {
        QElapsedTimer waited;
        waited.start();
        while (lane.RendersStarted() <= renders && waited.elapsed() < 8000)
            QThread::usleep(200);
        return lane.RendersStarted() > renders;
    };
    // A still given up comes to no picture, and the newer one is only taken up once the lane is idle:
    // the lane is idle for a moment before it begins the newer one, so the pictures due are awaited.
    const auto allDone = [&](std::size_t due) {
        const bool done = kittest::WaitFor(
            [&] { return handed.size() >= due && lane.RendersFinished() == lane.RendersStarted(); }, 8000);
        // The calls that hand the pictures over run after the lane finished them.
        QTest::qWait(100);
        return done;
    };

    lane.Ask(target, 0);
    ASSERT_TRUE(begun(0));
    const std::uint64_t newer = lane.Ask(target, 5);
    ASSERT_TRUE(allDone(1));
    ASSERT_EQ(handed.size(), 1u) << "the still asked for before the newer one was handed over too";
    EXPECT_EQ(handed.front().request, newer);
    EXPECT_EQ(handed.front().frame, 5);

    handed.clear();
    const std::uint64_t renders = lane.RendersStarted();
    lane.Ask(target, 10);
    ASSERT_TRUE(begun(renders));
    // As the pane does before it renders a picture itself.
    lane.Flush();
    ASSERT_TRUE(allDone(0));
    EXPECT_TRUE(handed.empty()) << "a still flushed while under way was handed over";
}

// A value dragged faster than the lane renders: each step asks for a still of the same frame while
// the one before is under way. Given up while it has done less than half the last still's time, the
// one under way costs little and the newer begins at once; past half, it runs to its end and is
// handed over before the newer one (it is newer than the picture on screen); never two given up in a
// row, or a value moving on would show nothing until it stops. The release gives it up past half
// too: nothing comes after it. Every drag ends on its last value.
TEST_F(LaneShot, AStillOfTheSameFrameUnderWayIsGivenUpBeforeHalfItsTimeAndShownAfterButNeverGivenUpTwice) {
    // The pane's own lane would render every write too, and share the rasteriser with this one.
    window->hide();
    NestOverRed();
    PaneRenderLane lane(document);
    ASSERT_TRUE(lane.IsAvailable());
    const PaneRenderLane::Target target = ShotTarget();
    std::vector<PaneRenderLane::Picture> handed;
    QObject::connect(&lane, &PaneRenderLane::SignalStillReady, [&](const PaneRenderLane::Picture& picture) {
        handed.push_back(picture);
        // As the pane does once the picture is on screen.
        lane.PictureShown();
    });
    // Polled without running the event loop, so that nothing is handed over meanwhile.
    const auto begun = [&](std::uint64_t renders) {
        QElapsedTimer waited;
        waited.start();
        while (lane.RendersStarted() <= renders && waited.elapsed() < 8000)
            QThread::usleep(100);
        return lane.RendersStarted() > renders;
    };
    // Softpipe, which a ThreadSanitizer run renders on, takes seconds for each still of the shot.
    const auto idle = [&](std::uint64_t last) {
        const bool done = kittest::WaitFor(
            [&] {
                return !handed.empty() && handed.back().request == last &&
                       lane.RendersFinished() == lane.RendersStarted();
            },
            120000);
        QTest::qWait(50);
        return done;
    };
    float opacity = 100.0f;
    // A step of the drag (or its release): the value written, then the still asked for.
    const auto step = [&](bool release = false) {
        opacity -= 5.0f;
        redLayer->Animation().SetStaticValue(project::keys::kOpacity, project::PropertyValue(opacity));
        return std::make_pair(lane.Ask(target, 0, release), project->Revision());
    };

    // The lane learns how long a still of the shot takes (the first one also fills the caches).
    for (int warm = 0; warm < 2; ++warm)
        ASSERT_TRUE(idle(step().first));
    // The lane times each step against the last still that ran to its end; so does the test.
    const auto lastStillMs = [&] { return (handed.back().renderedAt - handed.back().begunAt) * 1000.0; };
    ASSERT_GE(lastStillMs(), 30.0) << "the still is slow enough to be asked for again part way";

    const struct {
        const char* name;
        // Milliseconds after the first step's render began that the second step comes, as a share of
        // the still's time; a negative share: at once, and a third step at once after the second's
        // render began.
        double share;
        bool release;
        bool firstShown;
        std::uint64_t givenUp;
    } cases[] = {
        {"past half: run to its end and shown", 0.6, false, true, 0},
        {"before half: given up", 0.0, false, false, 1},
        {"given up, then the next runs to its end", -1.0, false, false, 1},
        {"the release past half: given up", 0.6, true, false, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const double stillMs = lastStillMs();
        handed.clear();
        const std::uint64_t givenUp = lane.RendersGivenUp();
        const std::uint64_t renders = lane.RendersStarted();
        const auto [a, aRevision] = step();
        ASSERT_TRUE(begun(renders));
        QElapsedTimer since;
        since.start();
        if (c.share > 0.0) {
            while (double(since.nsecsElapsed()) / 1e6 < c.share * stillMs)
                QThread::usleep(100);
            ASSERT_LT(lane.RendersFinished(), lane.RendersStarted()) << "still under way at the next step";
        }
        const auto [b, bRevision] = step(c.release);
        std::vector<std::pair<std::uint64_t, std::uint64_t>> asked{{a, aRevision}, {b, bRevision}};
        if (c.share < 0.0) {
            ASSERT_TRUE(begun(renders + 1)) << "the second step's still begins";
            asked.push_back(step());
        }
        const std::uint64_t last = asked.back().first;
        ASSERT_TRUE(idle(last));
        EXPECT_EQ(lane.RendersGivenUp() - givenUp, c.givenUp);
        // The stills handed over, oldest first, each of the revision asked for.
        std::vector<std::uint64_t> expected;
        if (c.firstShown)
            expected.push_back(a);
        if (c.share < 0.0)
            expected.push_back(b);
        expected.push_back(last);
        std::vector<std::uint64_t> requests;
        for (const PaneRenderLane::Picture& picture : handed) {
            requests.push_back(picture.request);
            EXPECT_NE(picture.view, nullptr);
            for (const auto& [request, revision] : asked)
                if (request == picture.request) {
                    EXPECT_EQ(picture.revision, revision) << "request " << request;
                }
        }
        EXPECT_EQ(requests, expected);
        ASSERT_FALSE(handed.empty());
        EXPECT_EQ(handed.back().revision, project->Revision()) << "the drag ends on its last value";
    }
}

// Through the real property row and pane: a step of a drag that comes while the still of the step
// before is past half its render takes the lane's picture of that step first (it is newer than the
// one on screen), then the picture of its own value.
TEST_F(LaneShot, ADragsStepPastHalfTheStillBeforeItShowsThatStillThenItsOwn) {
    OpacityRow row;
    ASSERT_NO_FATAL_FAILURE(ShowOpacityRow(row));
    QWidget* scrubber = row.slider->Scrubber();
    NestOverRed();
    // Softpipe, which a ThreadSanitizer run renders on, takes seconds for each still of the shot.
    constexpr int kSlowMs = 120000;
    const PaneRenderLane& lane = *pane->Scene()->RenderLane();
    const QPoint at(60, 8);
    QPoint to = at;
    const auto move = [&] {
        to -= QPoint(4, 0);
        QMouseEvent event(QEvent::MouseMove, QPointF(to), QPointF(scrubber->mapToGlobal(to)), Qt::NoButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(scrubber, &event);
        return document->GetProject()->Revision();
    };
    // Spinning the event loop, as the program does between two pointer moves.
    const auto spinUntil = [&](const std::function<bool()>& done) {
        QElapsedTimer waited;
        waited.start();
        while (!done() && waited.elapsed() < kSlowMs)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        return done();
    };
    kittest::SendMouse(scrubber, QEvent::MouseButtonPress, at, Qt::LeftButton);
    // The first step's still, timed as the lane times it.
    const std::uint64_t started = lane.RendersStarted();
    move();
    ASSERT_TRUE(spinUntil([&] { return lane.RendersStarted() > started; }));
    QElapsedTimer render;
    render.start();
    ASSERT_TRUE(spinUntil([&] { return lane.RendersFinished() > started; }));
    const double stillMs = double(render.nsecsElapsed()) / 1e6;
    ASSERT_TRUE(Settled(kSlowMs));
    ASSERT_GE(stillMs, 30.0) << "the still is slow enough to be asked for again part way";

    const std::size_t picturesBefore = pane->Scene()->LanePictures().size();
    const std::uint64_t before = lane.RendersStarted();
    const std::uint64_t givenUp = lane.RendersGivenUp();
    const std::uint64_t first = move();
    ASSERT_TRUE(spinUntil([&] { return lane.RendersStarted() > before; }));
    render.restart();
    ASSERT_TRUE(spinUntil([&] { return double(render.nsecsElapsed()) / 1e6 >= 0.6 * stillMs; }));
    ASSERT_EQ(lane.RendersFinished(), before) << "the first step's still is under way at the second";
    const std::uint64_t second = move();
    ASSERT_TRUE(Settled(kSlowMs));
    const std::vector<LanePicture> all = pane->Scene()->LanePictures();
    const std::vector<LanePicture> shown(all.begin() + std::ptrdiff_t(picturesBefore), all.end());
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown.front().revision, first);
    EXPECT_TRUE(shown.front().drawn);
    EXPECT_EQ(shown.back().revision, second);
    EXPECT_EQ(lane.RendersGivenUp(), givenUp);
    kittest::SendMouse(scrubber, QEvent::MouseButtonRelease, to, Qt::LeftButton);
    ASSERT_TRUE(Settled(kSlowMs));
    comptest::Stack().undo();
}

// The pane renders on the program's thread once the document's text costs more than a frame:
// a still of the lane under way then is older than the picture on screen and never replaces it.
TEST_F(LaneShot, AStillUnderWayWhenTheDocumentGrowsNeverReplacesTheNewerPicture) {
    blueLayer->SetVisible(true);
    redLayer->SetEndFrame(30);
    model->NotifyDataChanged(common::DataTypeAssetLayer, blueLayer->ID(), common::DataFieldLayerVisible, 1,
                             QVariant());
    ASSERT_TRUE(Settled());
    const PaneRenderLane& lane = *pane->Scene()->RenderLane();
    ASSERT_TRUE(kittest::WaitFor([&] { return lane.RendersStarted() == lane.RendersFinished(); }, 8000));
    const std::uint64_t renders = lane.RendersStarted();
    const std::size_t picturesBefore = pane->Scene()->LanePictures().size();
    const auto jump = [&](int frame) {
        shot->SetCurrentTimeIndicator(frame);
        model->NotifyDataChanged(common::DataTypeCompositionAsset, shot->ID(),
                                 common::DataFieldCompositionCti, 1, QVariant());
    };
    // A slow still: it is under way when the next picture is asked for.
    const std::vector<project::AssetLayerPtr> slow = NestOverRed();
    // Frame 5 (red) goes to the lane.
    jump(5);
    ASSERT_TRUE(kittest::WaitFor([&] { return lane.RendersStarted() > renders; }, 8000))
        << "the pane asked the lane for frame 5";
    ASSERT_LT(lane.RendersFinished(), lane.RendersStarted()) << "the still of frame 5 is under way";
    // Frame 40 (blue, the nested shots off) of a document grown by five hundred layers is the
    // newer still: the one of frame 5 under way never lands after it.
    for (const project::AssetLayerPtr& layer : slow)
        layer->SetVisible(false);
    std::vector<project::AssetLayerPtr> extra;
    for (int i = 0; i < 500; ++i) {
        const project::AssetLayerPtr layer = project::AssetLayer::Create(red);
        layer->SetParentComposition(shot);
        layer->SetEndFrame(shot->Settings().FrameCount());
        layer->SetVisible(false);
        shot->AddLayer(layer);
        extra.push_back(layer);
    }
    jump(40);
    const auto blue = [](QColor c) { return c.blue() >= 251 && c.red() <= 4; };
    ASSERT_TRUE(kittest::WaitFor([&] { return blue(Centre(PaneImage(pane))); }, 8000))
        << "frame 40 is shown: " << Centre(PaneImage(pane)).name().toStdString();
    ASSERT_FALSE(pane->Scene()->LanePictures().empty());
    EXPECT_EQ(pane->Scene()->LanePictures().back().frame, 40) << "rendered on the lane";
    ASSERT_TRUE(kittest::WaitFor([&] { return lane.RendersFinished() == lane.RendersStarted(); }, 8000));
    QTest::qWait(300);
    for (std::size_t i = picturesBefore; i < pane->Scene()->LanePictures().size(); ++i)
        EXPECT_NE(pane->Scene()->LanePictures()[i].frame, 5) << "the lane's older still was shown";
    const QColor shown = Centre(PaneImage(pane));
    EXPECT_TRUE(blue(shown)) << "frame 40 stays, not " << shown.name().toStdString();
    for (const project::AssetLayerPtr& layer : extra)
        shot->RemoveLayer(layer);
}

TEST_F(LaneShot, AJumpOfThePlayheadShowsTheNewTimesPicture) {
    // The red layer ends at frame 30 and the blue one under it shows from then on.
    blueLayer->SetVisible(true);
    redLayer->SetEndFrame(30);
    model->NotifyDataChanged(common::DataTypeAssetLayer, blueLayer->ID(), common::DataFieldLayerVisible, 1,
                             QVariant());
    ASSERT_TRUE(Settled());
    EXPECT_TRUE(Near(Centre(PaneImage(pane)), 255));
    const struct {
        int frame;
        QColor colour;
    } jumps[] = {{40, QColor(0, 0, 255)}, {5, QColor(255, 0, 0)}, {49, QColor(0, 0, 255)}};
    for (const auto& jump : jumps) {
        SCOPED_TRACE(jump.frame);
        // As the time bar moves the playhead.
        shot->SetCurrentTimeIndicator(jump.frame);
        model->NotifyDataChanged(common::DataTypeCompositionAsset, shot->ID(),
                                 common::DataFieldCompositionCti, 1, QVariant());
        QImage shown;
        EXPECT_TRUE(kittest::WaitFor(
            [&] {
                const std::vector<LanePicture> pictures = pane->Scene()->LanePictures();
                shown = PaneImage(pane);
                const QColor c = Centre(shown);
                return !pictures.empty() && pictures.back().frame == jump.frame &&
                       std::abs(c.red() - jump.colour.red()) <= 4 &&
                       std::abs(c.blue() - jump.colour.blue()) <= 4;
            },
            5000))
            << "the pane shows " << Centre(shown).name().toStdString();
    }
}

TEST_F(LaneShot, AShotOfHundredsOfLayersRendersOnTheLaneWhoseCopyFollowsWithoutTheText) {
    // The lane's copy is read from the text once; every picture after it renders from the copy as
    // it stands at the document's snapshot, whatever the document's size: a move of the playhead
    // changes nothing the copy holds, an edit brings it to the new snapshot, and the pane never
    // renders on the program's thread.
    blueLayer->SetVisible(true);
    redLayer->SetEndFrame(30);
    std::vector<project::AssetLayerPtr> extra;
    for (int i = 0; i < 500; ++i) {
        const project::AssetLayerPtr layer = project::AssetLayer::Create(red);
        layer->SetParentComposition(shot);
        layer->SetEndFrame(shot->Settings().FrameCount());
        layer->SetVisible(false);
        shot->AddLayer(layer);
        extra.push_back(layer);
    }
    const auto jump = [&](int frame) {
        shot->SetCurrentTimeIndicator(frame);
        model->NotifyDataChanged(common::DataTypeCompositionAsset, shot->ID(),
                                 common::DataFieldCompositionCti, 1, QVariant());
    };
    const PaneRenderLane& lane = *pane->Scene()->RenderLane();
    // The layers came in without a notice: the document's wake-up has the pane show them.
    ASSERT_TRUE(kittest::WaitFor(
        [&] {
            const std::vector<LanePicture> pictures = pane->Scene()->LanePictures();
            return !pictures.empty() && pictures.back().drawn &&
                   pictures.back().revision == project->Revision() &&
                   lane.RendersStarted() == lane.RendersFinished();
        },
        8000));
    const std::uint64_t renders = lane.RendersStarted();
    const std::uint64_t copies = lane.Copies();
    const std::uint64_t follows = lane.Follows();
    const auto shows = [&](int frame, bool blue) {
        return kittest::WaitFor(
            [&] {
                const std::vector<LanePicture> pictures = pane->Scene()->LanePictures();
                const QColor c = Centre(PaneImage(pane));
                return !pictures.empty() && pictures.back().frame == frame && pictures.back().drawn &&
                       (blue ? c.blue() >= 251 && c.red() <= 4 : Near(c, 255));
            },
            5000);
    };
    for (const auto& [frame, blue] : {std::pair{40, true}, std::pair{5, false}, std::pair{45, true}}) {
        SCOPED_TRACE(frame);
        jump(frame);
        EXPECT_TRUE(shows(frame, blue)) << "the pane shows " << Centre(PaneImage(pane)).name().toStdString();
    }
    EXPECT_GE(lane.RendersStarted(), renders + 3);
    EXPECT_EQ(lane.Copies(), copies) << "no text was read again";
    EXPECT_EQ(lane.Follows(), follows) << "the playhead's moves changed nothing the copy holds";

    for (const project::AssetLayerPtr& layer : extra)
        shot->RemoveLayer(layer);
    jump(10);
    EXPECT_TRUE(shows(10, false)) << "the pane shows " << Centre(PaneImage(pane)).name().toStdString();
    EXPECT_EQ(lane.Copies(), copies);
    EXPECT_GE(lane.Follows(), follows + 1) << "the copy follows the layers taken out";
}

constexpr int kFrames = 125;
constexpr int kWidth = 320;
constexpr int kHeight = 180;

class LanePlayback : public ::testing::Test, protected viewertest::ClipInViewer {
protected:
    static void SetUpTestSuite() {
        clipFolder = new QTemporaryDir;
        std::string errors;
        ASSERT_TRUE(mediatest::RunFfmpegTool(
            {"-f", "lavfi", "-i", "testsrc2=s=320x180:r=25:d=5", "-f", "lavfi", "-i",
             "sine=frequency=440:sample_rate=48000:duration=5", "-c:v", "libx264", "-g", "250", "-pix_fmt",
             "yuv420p", "-c:a", "aac", clipFolder->filePath(QStringLiteral("clip.mp4")).toStdString()},
            &errors))
            << "Debian's ffmpeg (scripts/packages.txt) must write the clip: " << errors;
    }
    static void TearDownTestSuite() {
        delete clipFolder;
        clipFolder = nullptr;
    }

    void SetUp() override {
        qputenv("LORVEX_VIEWER_LANE", "1");
        ASSERT_NO_FATAL_FAILURE(PutClip(clipFolder->filePath(QStringLiteral("clip.mp4")), kFrames, true));
        ASSERT_NO_FATAL_FAILURE(ShowViewer());
        ASSERT_TRUE(kittest::WaitFor([&] { return !pane->Scene()->LanePictures().empty(); }, 8000));
        // The strip takes a press of Play only after its first half second.
        QTest::qWait(600);
    }
    void TearDown() override { PutAway(QStringLiteral("viewer-lane-") + TestName()); }

    static QTemporaryDir* clipFolder;
};

QTemporaryDir* LanePlayback::clipFolder = nullptr;

// A sequence of ten thousand clips renders on the lane like a short one: the program's thread
// writes the project's text when the tracks change and never for an edit of a clip after that.
TEST_F(LanePlayback, ASequenceOfTenThousandClipsRendersOnTheLaneAndItsCopyFollowsItsEdits) {
    constexpr int kClips = 10000;
    const auto upper = project::VideoTrack::Create(sequence, L"Video 2");
    sequence->AddVideoTrack(upper);
    sequence->Settings().SetFrameCount(kClips);
    std::vector<project::VisualObjectPtr> clips;
    for (int c = 0; c < kClips; ++c) {
        const project::VisualObjectPtr clip = project::VisualObject::Create(media, sequence);
        clip->SetEndFrame(c + 1);
        upper->Objects().Insert(clip, c);
        clip->SetParentTrackID(upper->ID());
        media->AddInstance(project::AssetInstanceWeakPtr(clip));
        clips.push_back(clip);
    }
    model->Refresh();
    const PaneRenderLane& lane = *pane->Scene()->RenderLane();
    const auto shownAfter = [&](std::uint64_t revision) {
        return kittest::WaitFor(
            [&] {
                const std::vector<LanePicture> pictures = pane->Scene()->LanePictures();
                return !pictures.empty() && pictures.back().drawn && pictures.back().revision >= revision;
            },
            20000);
    };
    const auto lit = [&] {
        const QColor c = Centre(PaneImage(pane));
        return c.red() + c.green() + c.blue() > 60;
    };
    // The clip under them goes: what shows is the upper track's.
    common::CommandProcessor::Instance().Push(new sequence::RemoveObjectCmd(model, picture->ID()));
    const std::uint64_t started = lane.RendersStarted();
    ASSERT_TRUE(shownAfter(pane->Scene()->ViewModel()->DocumentRevision()));
    EXPECT_GT(lane.RendersStarted(), started) << "rendered on the lane";
    EXPECT_TRUE(lit()) << "the upper track's clip is shown, not "
                       << Centre(PaneImage(pane)).name().toStdString();
    const std::uint64_t copies = lane.Copies();
    const std::uint64_t follows = lane.Follows();

    // The clip at the playhead goes too: the lane's copy follows, from no new text.
    const int frame = sequence->CurrentTimeIndicator();
    ASSERT_GE(frame, 0);
    ASSERT_LT(frame, kClips);
    common::CommandProcessor::Instance().Push(new sequence::RemoveObjectCmd(model, clips[frame]->ID()));
    ASSERT_TRUE(shownAfter(pane->Scene()->ViewModel()->DocumentRevision()));
    EXPECT_TRUE(kittest::WaitFor([&] { return !lit(); }, 5000))
        << "nothing is left at the playhead, yet " << Centre(PaneImage(pane)).name().toStdString()
        << " shows";
    EXPECT_EQ(lane.Copies(), copies);
    EXPECT_GT(lane.Follows(), follows);
}

TEST_F(LanePlayback, AnEditWhilePlayingShowsTheEditedPictureAndNothingOlderAfterIt) {
    QTest::mouseClick(static_cast<QWidget*>(viewer->Playback()->PlayButton()), Qt::LeftButton);
    ASSERT_TRUE(viewer->IsPlaying());
    ASSERT_TRUE(WaitWhilePlaying([&] { return sequence->CurrentTimeIndicator() >= 30; }, 8000));
    const std::size_t before = pane->Scene()->LanePictures().size();
    ASSERT_GT(before, 5u) << "the pictures of playback come from the lane";
    const QColor playing = Centre(PaneImage(pane));

    // The clip goes: the pictures after the edit are the empty sequence's.
    const std::uint64_t unedited = pane->Scene()->ViewModel()->DocumentRevision();
    common::CommandProcessor::Instance().Push(new sequence::RemoveObjectCmd(model, picture->ID()));
    const std::uint64_t edited = pane->Scene()->ViewModel()->DocumentRevision();
    ASSERT_GT(edited, unedited) << "the pane heard of the edit";
    ASSERT_TRUE(WaitWhilePlaying(
        [&] {
            const std::vector<LanePicture> pictures = pane->Scene()->LanePictures();
            return pictures.back().revision >= edited;
        },
        3000))
        << "the edited sequence's picture comes while it plays";
    ASSERT_TRUE(viewer->IsPlaying());
    const std::vector<LanePicture> after = pane->Scene()->LanePictures();
    int olderShown = 0;
    bool editedSeen = false;
    for (std::size_t i = before; i < after.size(); ++i) {
        if (after[i].revision >= edited)
            editedSeen = true;
        else if (editedSeen)
            ADD_FAILURE() << "frame " << after[i].frame << " from before the edit came after the edited one";
        else
            ++olderShown;
    }
    EXPECT_LE(olderShown, 2) << "at most the two pictures already on their way before the edit";
    QColor shown;
    EXPECT_TRUE(WaitWhilePlaying(
        [&] {
            shown = Centre(PaneImage(pane));
            return shown.red() + shown.green() + shown.blue() <= 12;
        },
        1000))
        << "the empty sequence is shown, not " << shown.name().toStdString() << " (before the edit "
        << playing.name().toStdString() << ")";
    WaitWhilePlaying([&] { return false; }, 300);
    EXPECT_TRUE(InOrder(pane->Scene()->LanePictures()));
}

// The still on screen when Play is pressed is the playhead's frame as the document stands: it is
// the first frame of playback, and the lane begins with the frame after it instead of rendering
// that one again while the clock runs on.
TEST_F(LanePlayback, PlayShowsTheStillOnScreenAsItsFirstFrameAndTheLaneBeginsWithTheNext) {
    constexpr int kStart = 20;
    sequence->SetCurrentTimeIndicator(kStart);
    model->NotifyDataChanged(common::DataTypeSequence, sequence->ID(), common::DataFieldSequenceCti, 1,
                             QVariant());
    ASSERT_TRUE(kittest::WaitFor(
        [&] {
            const std::vector<LanePicture> pictures = pane->Scene()->LanePictures();
            return pictures.back().frame == kStart && pictures.back().drawn &&
                   pictures.back().revision == pane->Scene()->ViewModel()->DocumentRevision();
        },
        5000))
        << "the still of frame " << kStart << " is on screen";
    const std::size_t before = pane->Scene()->LanePictures().size();

    QTest::mouseClick(static_cast<QWidget*>(viewer->Playback()->PlayButton()), Qt::LeftButton);
    ASSERT_TRUE(viewer->IsPlaying());
    ASSERT_TRUE(WaitWhilePlaying(
        [&] {
            const std::vector<LanePicture> pictures = pane->Scene()->LanePictures();
            return pictures.size() > before + 3 && pictures.back().drawn;
        },
        5000));
    const std::vector<LanePicture> pictures = pane->Scene()->LanePictures();
    const PlaybackStatistics statistics = pane->Scene()->PlaybackStatisticsSincePlay();
    EXPECT_GT(pictures[before].frame, kStart) << "the lane rendered the frame on screen again";
    // Every frame from the still's to the last one shown is counted once, the still's among them.
    EXPECT_EQ(statistics.framesShown + statistics.framesDropped, pictures.back().frame - kStart + 1);
    EXPECT_GE(statistics.framesShown, 4);
}

// Play pressed at once after a step, while the stepped frame's sound still sounds: it plays, and
// goes on playing once that sound has ended.
TEST_F(LanePlayback, PlayPressedWhileASteppedFramesSoundStillSoundsPlays) {
    common::SetPlayAudioDuringScrub(true);
    QTest::mouseClick(static_cast<QWidget*>(viewer->Playback()->ForwardButton()), Qt::LeftButton);
    QTest::mouseClick(static_cast<QWidget*>(viewer->Playback()->PlayButton()), Qt::LeftButton);
    ASSERT_TRUE(viewer->IsPlaying());
    const int from = sequence->CurrentTimeIndicator();
    EXPECT_TRUE(WaitWhilePlaying([&] { return sequence->CurrentTimeIndicator() >= from + 5; }, 8000))
        << "the playhead stopped at " << sequence->CurrentTimeIndicator();
    EXPECT_TRUE(viewer->IsPlaying());
}

TEST_F(LanePlayback, TheLaneRendersAheadIntoAQueueBoundedByThreePicturesALane) {
    const PaneRenderLane* lane = pane->Scene()->RenderLane();
    ASSERT_NE(lane, nullptr);
    // Two finished a lane while it renders the next; three once it waits for the clock.
    const int depth = PaneRenderLane::PlaybackDepth();
    ASSERT_EQ(depth, 3 * PaneRenderLane::kLanes);
    QTest::mouseClick(static_cast<QWidget*>(viewer->Playback()->PlayButton()), Qt::LeftButton);
    ASSERT_TRUE(viewer->IsPlaying());
    // The lane, fast on a 720-line clip, fills its queue and then waits for the clock, so the most
    // it holds is the bound itself.
    std::size_t most = 0;
    WaitWhilePlaying(
        [&] {
            most = std::max(most, lane->ReadyFrames().size());
            return sequence->CurrentTimeIndicator() >= 40;
        },
        8000);
    ASSERT_TRUE(viewer->IsPlaying());
    EXPECT_GE(most, 2u) << "the lane rendered frames after the playhead before the clock asked";
    EXPECT_LE(most, std::size_t(depth));
}

// Paints slower than the frames (each held up 100 ms, two and a half frame periods at 25 fps, as a
// software rasteriser on few threads makes them): every picture the pane takes is painted before
// the next replaces it, and the lane renders only about the frames the paints can show instead of
// every frame, whose renders would only take the rasteriser from the paints.
TEST_F(LanePlayback, PaintsSlowerThanTheFramesPaintEveryPictureTakenAndTheLaneRendersOnlyThose) {
    struct SlowPaints : QObject {
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::Paint)
                QThread::msleep(100);
            return false;
        }
    } slow;
    const PaneRenderLane* lane = pane->Scene()->RenderLane();
    ASSERT_NE(lane, nullptr);
    QTest::mouseClick(static_cast<QWidget*>(viewer->Playback()->PlayButton()), Qt::LeftButton);
    ASSERT_TRUE(viewer->IsPlaying());
    ASSERT_TRUE(WaitWhilePlaying([&] { return vimra->Playback()->CurrentPlaybackVideoFrame() >= 5; }, 8000));
    pane->Widget()->viewport()->installEventFilter(&slow);
    const std::size_t before = pane->Scene()->LanePictures().size();
    const int from = vimra->Playback()->CurrentPlaybackVideoFrame();
    WaitWhilePlaying([&] { return vimra->Playback()->CurrentPlaybackVideoFrame() >= from + 50; }, 8000);
    pane->Widget()->viewport()->removeEventFilter(&slow);
    ASSERT_TRUE(viewer->IsPlaying());
    const int to = vimra->Playback()->CurrentPlaybackVideoFrame();
    const std::vector<LanePicture> pictures = pane->Scene()->LanePictures();
    ASSERT_GT(pictures.size(), before + 3) << "the pane goes on showing pictures";
    // The first paint after the filter may find two taken: it measures the first slow paint.
    for (std::size_t i = before + 1; i + 1 < pictures.size(); ++i)
        EXPECT_TRUE(pictures[i].drawn) << "frame " << pictures[i].frame << " was taken and never painted";
    EXPECT_GT(lane->PlaybackStride(), 1);
    int rendered = 0;
    for (const PaneRenderLane::FrameTrail& trail : lane->PlaybackTrail())
        if (trail.frame > from + 10 && trail.frame <= to && trail.begunAt >= 0.0)
            ++rendered;
    EXPECT_LE(rendered, (to - from - 10) * 2 / 3) << "of " << to - from - 10 << " frames the clock passed";
}

// The program's thread busy between a take and its paint (90 ms, more than two frame periods at
// 25 fps) while paints otherwise keep up: the picture taken is painted before a newer one replaces
// it, however far the clock went on meanwhile.
TEST_F(LanePlayback, ABusyMomentBeforeAPaintNeverLeavesAPictureTakenAndUnpainted) {
    QTest::mouseClick(static_cast<QWidget*>(viewer->Playback()->PlayButton()), Qt::LeftButton);
    ASSERT_TRUE(viewer->IsPlaying());
    ASSERT_TRUE(WaitWhilePlaying([&] { return vimra->Playback()->CurrentPlaybackVideoFrame() >= 5; }, 8000));
    const std::size_t before = pane->Scene()->LanePictures().size();
    int busyMoments = 0;
    int nextBusyAt = 0;
    // Each busy moment comes once the pictures after the last one have let the paints' running
    // mean come down again.
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        const std::vector<LanePicture> pictures = pane->Scene()->LanePictures();
        if (busyMoments == 6 || pictures.back().drawn || pictures.back().frame < nextBusyAt)
            return;
        QThread::msleep(90);
        // The poll comes before the paint.
        pane->Scene()->SlotPlaybackUpdate();
        ++busyMoments;
        nextBusyAt = pictures.back().frame + 12;
    });
    watch.start(1);
    WaitWhilePlaying([&] { return busyMoments == 6; }, 12000);
    watch.stop();
    ASSERT_TRUE(viewer->IsPlaying());
    ASSERT_EQ(busyMoments, 6) << "the clip ended first";
    WaitWhilePlaying([&] { return pane->Scene()->LanePictures().back().drawn; }, 1000);
    const std::vector<LanePicture> pictures = pane->Scene()->LanePictures();
    for (std::size_t i = before; i < pictures.size(); ++i)
        EXPECT_TRUE(pictures[i].drawn) << "frame " << pictures[i].frame << " was taken and never painted";
}

// A lane of the test's own playing from frame 0 with its queue full (frames 0, 1 and 2 finished),
// then taken at the clock's frames of a row, without the lane's later pictures coming in between:
// a picture one frame behind the clock is still shown before the clock's own, one further behind
// goes, and after a jump the lane goes on from the frame after the clock's, rendering none of the
// frames the clock passed.
TEST_F(LanePlayback, TakesShowAPictureOneFrameLateBeforeTheNextAndGoOnAfterTheClocksFrame) {
    struct Step {
        int clock;
        // The frame taken, -1 for none.
        int taken;
        // Whether the lane's pictures asked for since come in first.
        bool waitForTheLane = false;
    };
    struct Row {
        const char* name;
        std::vector<Step> steps;
    };
    const Row rows[] = {
        {"in time", {{0, 0}, {0, -1}, {1, 1}}},
        {"the clock one frame ahead", {{1, 0}, {1, 1}, {2, 2}}},
        {"the clock two frames ahead", {{2, 1}, {2, 2}}},
        {"a jump past every picture", {{6, 2}, {7, 7, true}, {8, 8, true}}},
    };
    PaneRenderLane::Target target;
    target.width = kWidth;
    target.height = kHeight;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        PaneRenderLane lane(document);
        ASSERT_TRUE(lane.IsAvailable());
        lane.Play(target, 0, kFrames - 1, 3);
        const auto filled = [&](int frame) {
            return kittest::WaitFor(
                [&] {
                    const std::vector<int> ready = lane.ReadyFrames();
                    return std::find(ready.begin(), ready.end(), frame) != ready.end();
                },
                8000);
        };
        ASSERT_TRUE(filled(2)) << "the lane renders its queue ahead of the clock";
        for (const Step& step : row.steps) {
            if (step.waitForTheLane) {
                ASSERT_TRUE(filled(step.taken)) << "frame " << step.taken << " is asked for and rendered";
            }
            PaneRenderLane::Picture picture;
            const bool taken = lane.Take(step.clock, picture);
            EXPECT_EQ(taken ? picture.frame : -1, step.taken) << "taken at the clock's frame " << step.clock;
            EXPECT_EQ(taken, picture.view != nullptr);
        }
        lane.EndPlayback();
    }
}

} // namespace
