// A value dragged on the real property row beside the viewer pane, with the pane on its render lane:
// the pane paints only while the lane is idle, so that its paint never waits behind the lane's
// render for the software rasteriser, and the last picture is of the value dragged to.

#include <viewer/GraphicsScene.h>
#include <viewer/GraphicsView.h>
#include <viewer/PaneRenderLane.h>
#include <viewer/View.h>
#include <viewer/ViewerController.h>
#include <viewer/ViewerPanelWidget.h>

#include "ProgramPlugins.h"

#include <composition/CompositionModel.h>
#include <composition/CompositionPropertyTreeControlWidget.h>
#include <composition/LayerTimelinePropertyTree.h>

#include <common/application/OxelApplication.h>
#include <common/document/OxelDocument.h>
#include <common/document/PluginHostServices.h>
#include <kit/LabelScrubber.h>
#include <kit/ShortcutsController.h>
#include <kit/SliderControl.h>
#include <model/CommandProcessor.h>
#include <model/DataType.h>

#include <project/AssetLayer.h>
#include <project/CompositionAsset.h>
#include <project/EffectInstance.h>
#include <project/Project.h>
#include <project/SolidAsset.h>
#include <tovik/PluginManager.h>

#include <RenderEngine.h>
#include <WidgetTestSupport.h>

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QOpenGLWidget>
#include <QTest>
#include <QTreeWidgetItemIterator>
#include <QUndoStack>

#include <iostream>
#include <memory>

namespace {

using namespace oxel;
using namespace oxel::ui;
using namespace oxel::ui::viewer;

constexpr int kStartRadius = 40;
constexpr int kSteps = 12;

// Counts the pane's paints, and those that ran beside a render of the lane: begun while one was
// under way, or with one begun before the paint was on screen (its compose swapped).
class PanePaints : public QObject {
public:
    PanePaints(QOpenGLWidget* pane, const PaneRenderLane& lane) : m_lane(lane) {
        pane->installEventFilter(this);
        QObject::connect(pane, &QOpenGLWidget::frameSwapped, this, [this] {
            if (!m_painting)
                return;
            m_painting = false;
            if (m_besideRender || m_lane.RendersStarted() != m_startedAtPaint)
                ++besideRender;
        });
    }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            ++paints;
            m_painting = true;
            m_startedAtPaint = m_lane.RendersStarted();
            m_besideRender = m_startedAtPaint > m_lane.RendersFinished();
        }
        return false;
    }
    int paints = 0;
    int besideRender = 0;

private:
    const PaneRenderLane& m_lane;
    bool m_painting = false;
    bool m_besideRender = false;
    std::uint64_t m_startedAtPaint = 0;
};

class LaneDragPaints : public ::testing::Test {
protected:
    void SetUp() override {
        qputenv("LORVEX_VIEWER_LANE", "1");
        document = common::OxelApplication::Instance()->GetDocument();
        previousPlugins = document->GetPluginManager();
        document->SetPluginManager(Plugins());
        document->SetProject(project);
        apptest::UseEngine(document, project);
        // A full-size picture, so that a Blur render lasts several steps of the drag.
        shot->Settings().SetWidth(1920);
        shot->Settings().SetHeight(1080);
        shot->Settings().SetPixelAspectRatio(project::PAR_Square);
        project->Assets().AddAsset(shot);
        const auto solid =
            project::SolidAsset::Create(L"Solid", {0.9f, 0.4f, 0.1f, 1.0f}, 1920, 1080, project::PAR_Square);
        project->Assets().AddAsset(solid);
        layer = project::AssetLayer::Create(solid);
        layer->SetParentComposition(shot);
        layer->SetEndFrame(shot->Settings().FrameCount());
        shot->AddLayer(layer);
        for (const project::AbstractPluginPtr& plugin : Plugins()->Plugins())
            if (plugin->Name() == L"Blur")
                blur = project::EffectInstance::Create(plugin);
        ASSERT_NE(blur, nullptr) << "the Blur module is built beside the program";
        blur->SetParent(layer->ID(), shot->ID());
        layer->AddEffect(blur);
        blur->Animation().SetStaticValue("radius", project::PropertyValue(kStartRadius));

        model = std::make_shared<composition::CompositionModel>(document, shot);
        window = std::make_unique<QWidget>();
        window->resize(1200, 600);
        auto* row = new QHBoxLayout(window.get());
        viewer = new ViewerPanelWidget(document->GetShortcutsController().get(), kcore::KtID::Generate());
        row->addWidget(viewer, 2);
        tree = new composition::LayerTimelinePropertyTree(kcore::KtID::Generate(), window.get());
        tree->SetModel(model);
        model->Initialize();
        row->addWidget(tree, 1);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        ExpandTree();
        if (const common::TreeItemPtr item = model->PropertyItem(blur->ID(), "radius"))
            if (auto* cell = qobject_cast<composition::CompositionPropertyTreeControlWidget*>(
                    tree->ValueWidget(item->ObjectID())))
                if (auto* slider =
                        qobject_cast<common::SliderControl*>(dynamic_cast<QWidget*>(cell->ValueControl())))
                    scrubber = slider->Scrubber();
        ASSERT_NE(scrubber, nullptr) << "the Blur radius row shows its number control";

        viewer->SetComposition(model);
        ASSERT_TRUE(viewer->Controller() && !viewer->Controller()->Panes().empty());
        pane = viewer->Controller()->Panes().front();
        ASSERT_TRUE(kittest::WaitFor([&] { return Settled(); }, 15000)) << "the first picture is shown";
        ASSERT_NE(pane->Scene()->RenderLane(), nullptr) << "the pane renders on its lane";
    }
    void TearDown() override {
        if (HasFailure() && window) {
            const QString file = QDir::temp().filePath(QStringLiteral("viewer-lane-drag-paints.png"));
            window->grab().save(file);
            std::cerr << "screenshot: " << file.toStdString() << "\n";
        }
        window.reset();
        QTest::qWait(10);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        common::CommandProcessor::Instance().GetUndoStack()->clear();
        model.reset();
        document->SetProject(nullptr);
        document->SetPluginManager(previousPlugins);
    }

    std::shared_ptr<project::AbstractPluginManager> Plugins() { return viewertest::ProgramPlugins(document); }

    void ExpandTree() {
        for (int rounds = 0; rounds < 20; ++rounds) {
            bool folded = false;
            for (QTreeWidgetItemIterator it(tree); *it != nullptr; ++it)
                if (!(*it)->isExpanded()) {
                    (*it)->setExpanded(true);
                    folded = true;
                }
            QCoreApplication::processEvents();
            if (!folded)
                return;
        }
    }

    int Radius() const { return boost::get<int>(blur->Animation().StaticValue("radius")); }

    // The pane shows the lane's picture of the document as it stands.
    bool Settled() const {
        const GraphicsScene& scene = *pane->Scene();
        if (scene.ViewModel()->RenderFlags().frameDirty)
            return false;
        const std::vector<LanePicture> pictures = scene.LanePictures();
        return !pictures.empty() && pictures.back().drawn &&
               pictures.back().revision == scene.ViewModel()->DocumentRevision();
    }

    void Mouse(QEvent::Type type, const QPoint& at, Qt::MouseButton button, Qt::MouseButtons buttons) {
        QMouseEvent event(type, QPointF(at), QPointF(scrubber->mapToGlobal(at)), button, buttons,
                          Qt::NoModifier);
        QApplication::sendEvent(scrubber, &event);
    }

    // Presses the number control and moves it at once, as a quick hand does: the first move selects
    // the layer, whose controls the pane draws anew, and changes the value. Then one step every
    // 16 ms (each handled and the control repainted before the next), and lets go.
    void Drag() {
        const QPoint at(60, 8);
        Mouse(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
        for (int step = 1; step <= kSteps; ++step) {
            Mouse(QEvent::MouseMove, at + QPoint(3 * step, 0), Qt::NoButton, Qt::LeftButton);
            QTest::qWait(16);
        }
        Mouse(QEvent::MouseButtonRelease, at + QPoint(3 * kSteps, 0), Qt::LeftButton, Qt::NoButton);
    }

    std::shared_ptr<common::OxelDocument> document;
    std::shared_ptr<project::AbstractPluginManager> previousPlugins;
    project::ProjectPtr project = project::Project::Create(nullptr);
    project::CompositionAssetPtr shot =
        project::CompositionAsset::Create(L"Shot", project::AudioVideoSettings::Preset_None, 100);
    project::AssetLayerPtr layer;
    project::EffectInstancePtr blur;
    composition::CompositionModelPtr model;
    std::unique_ptr<QWidget> window;
    composition::LayerTimelinePropertyTree* tree = nullptr;
    QWidget* scrubber = nullptr;
    ViewerPanelWidget* viewer = nullptr;
    ViewPtr pane;
};

TEST_F(LaneDragPaints, ThePanePaintsOnlyWhileTheLaneIsIdleAndEndsOnTheValueDraggedTo) {
    const PaneRenderLane& lane = *pane->Scene()->RenderLane();
    auto* paneWidget = qobject_cast<QOpenGLWidget*>(pane->Widget()->viewport());
    ASSERT_NE(paneWidget, nullptr);
    PanePaints panePaints(paneWidget, lane);
    const std::uint64_t started = lane.RendersStarted();

    Drag();
    ASSERT_TRUE(kittest::WaitFor([&] { return Settled(); }, 30000)) << "the last value's picture is shown";

    EXPECT_GE(lane.RendersStarted() - started, 2u) << "the drag's values are rendered on the way";
    EXPECT_GE(panePaints.paints, 2) << "the pane shows the pictures that come on the way";
    // The selection the first move made repainted the pane after the lane had begun that move's
    // value, and its swap waited behind the render for the rasteriser; so did the paint of a
    // picture come while the lane began the change asked for during its render.
    EXPECT_EQ(panePaints.besideRender, 0) << "of " << panePaints.paints << " paints of the pane";
    const std::vector<LanePicture> pictures = pane->Scene()->LanePictures();
    ASSERT_FALSE(pictures.empty());
    EXPECT_EQ(pictures.back().revision, pane->Scene()->ViewModel()->DocumentRevision())
        << "the picture on screen is of the value dragged to";
    EXPECT_EQ(Radius(), kStartRadius + 3 * kSteps);
}

// The release of a drag writes nothing: the still of the last value, under way or on screen, is
// the picture of the document after it, and no render follows. A change made at release time (an
// undo at once) is rendered.
TEST_F(LaneDragPaints, TheReleaseIsAnsweredByTheLastValuesPictureUnlessTheDocumentChanged) {
    const PaneRenderLane& lane = *pane->Scene()->RenderLane();
    const struct {
        const char* name;
        bool pictureOnScreen;
        bool undoAtRelease;
    } cases[] = {
        {"release while the last value renders", false, false},
        {"release with the last value on screen", true, false},
        {"undo at the release", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int first = Radius();
        const QPoint at(60, 8);
        Mouse(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
        Mouse(QEvent::MouseMove, at + QPoint(3, 0), Qt::NoButton, Qt::LeftButton);
        ASSERT_TRUE(kittest::WaitFor([&] { return Settled(); }, 30000)) << "the first value's picture";
        // The lane is idle: the last value's render begins as soon as it is asked for.
        const std::uint64_t before = lane.RendersStarted();
        const std::uint64_t givenUp = lane.RendersGivenUp();
        Mouse(QEvent::MouseMove, at + QPoint(9, 0), Qt::NoButton, Qt::LeftButton);
        const int last = Radius();
        ASSERT_NE(last, first);
        ASSERT_TRUE(kittest::WaitFor([&] { return lane.RendersStarted() == before + 1; }, 30000));
        if (c.pictureOnScreen) {
            ASSERT_TRUE(kittest::WaitFor([&] { return Settled(); }, 30000)) << "the last value's picture";
        }
        const std::uint64_t revision = pane->Scene()->ViewModel()->DocumentRevision();
        Mouse(QEvent::MouseButtonRelease, at + QPoint(9, 0), Qt::LeftButton, Qt::NoButton);
        if (c.undoAtRelease)
            common::CommandProcessor::Instance().GetUndoStack()->undo();
        // The release writes nothing; an undo at once reaches the pane before it can pass for
        // settled on the last value's picture.
        if (c.undoAtRelease)
            ASSERT_GT(pane->Scene()->ViewModel()->DocumentRevision(), revision)
                << "the undo reaches the pane";
        else
            EXPECT_EQ(pane->Scene()->ViewModel()->DocumentRevision(), revision)
                << "the release writes nothing";
        ASSERT_TRUE(kittest::WaitFor([&] { return Settled(); }, 30000)) << "the pane settles";
        // Nothing more may come: a render asked for late would show here.
        QTest::qWait(50);
        EXPECT_TRUE(Settled());

        const std::vector<LanePicture> pictures = pane->Scene()->LanePictures();
        ASSERT_FALSE(pictures.empty());
        EXPECT_EQ(pictures.back().revision, pane->Scene()->ViewModel()->DocumentRevision());
        if (c.undoAtRelease) {
            EXPECT_EQ(Radius(), first);
            EXPECT_GE(lane.RendersStarted(), before + 2) << "the value undone is rendered";
        } else {
            EXPECT_EQ(Radius(), last);
            EXPECT_EQ(lane.RendersStarted(), before + 1) << "no render after the release";
            EXPECT_EQ(lane.RendersGivenUp(), givenUp) << "the last value's render is not given up";
        }
    }
}

// The release of a drag whose last value came while the still of an older value was under way: the
// pane asks for the last value at once, the older still is given up and never shown, and the last
// value's picture, of the document as it is, comes after one render. When the still under way is
// already of the last value, it answers the release: nothing is given up, nothing more renders. A
// change that ends no drag (each press of a key held down a whole edit) is taken as a drag's step
// is: the still under way, only just begun, is given up, and the next one would not be (never two in
// a row), so that pictures keep coming while the key is held.
// The renders are made slow (a chain of wide blurs), so that the still asked for is still under way
// at the release.
TEST_F(LaneDragPaints, TheReleaseGivesUpAnOlderValuesStillAndRendersOnlyTheLastValue) {
    for (int extra = 0; extra < 3; ++extra) {
        const project::EffectInstancePtr more = project::EffectInstance::Create(blur->Plugin());
        more->Properties().SetStaticValue("radius", project::PropertyValue(40));
        more->Properties().SetStaticValue("iterations", project::PropertyValue(4));
        more->SetParent(layer->ID(), shot->ID());
        layer->AddEffect(more);
    }
    const PaneRenderLane& lane = *pane->Scene()->RenderLane();
    const QPoint at(60, 8);
    // The notice of a whole edit of the radius, and an edit outside a drag as a command makes it.
    const auto notify = [&] {
        model->NotifyPropertyChanged(common::DataTypeVisualEffect, blur->ID(), "radius", kcore::KtID(),
                                     common::DataFieldNone, 1);
    };
    const auto setRadius = [&](int radius) {
        blur->Animation().SetStaticValue("radius", project::PropertyValue(radius));
        notify();
    };
    enum class End { ReleaseAfterAnotherStep, ReleaseAtTheSameStep, AnotherWholeEdit };
    const struct {
        const char* name;
        End end;
        std::uint64_t givenUp;
        // Renders begun from the one under way at the end, and pictures shown after the end.
        std::uint64_t renders;
        std::size_t shown;
    } cases[] = {
        {"an older value's still under way at the release", End::ReleaseAfterAnotherStep, 1, 2, 1},
        {"the last value's still under way at the release", End::ReleaseAtTheSameStep, 0, 1, 1},
        {"a whole edit while the still of the one before is under way", End::AnotherWholeEdit, 1, 2, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const bool drag = c.end != End::AnotherWholeEdit;
        if (drag) {
            Mouse(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
            Mouse(QEvent::MouseMove, at + QPoint(3, 0), Qt::NoButton, Qt::LeftButton);
        } else {
            setRadius(Radius() + 3);
        }
        ASSERT_TRUE(kittest::WaitFor([&] { return Settled(); }, 60000)) << "the first value's picture";
        const std::uint64_t started = lane.RendersStarted();
        const std::uint64_t givenUp = lane.RendersGivenUp();
        // The lane is idle: the next value's render begins, and lasts well beyond the poll.
        if (drag)
            Mouse(QEvent::MouseMove, at + QPoint(6, 0), Qt::NoButton, Qt::LeftButton);
        else
            setRadius(Radius() + 3);
        ASSERT_TRUE(kittest::WaitFor([&] { return lane.RendersStarted() > started; }, 30000));
        ASSERT_EQ(lane.RendersStarted(), started + 1) << "the second value's render begins";
        // Under way when the last step comes; once it has come, the lane may give it up at once.
        ASSERT_EQ(lane.RendersFinished(), started)
            << "the second value's render is under way at the last step";
        QPoint end = at + QPoint(6, 0);
        if (c.end == End::ReleaseAfterAnotherStep) {
            end = at + QPoint(9, 0);
            Mouse(QEvent::MouseMove, end, Qt::NoButton, Qt::LeftButton);
        }
        if (drag)
            Mouse(QEvent::MouseButtonRelease, end, Qt::LeftButton, Qt::NoButton);
        else
            setRadius(Radius() + 3);
        const int last = Radius();
        const std::size_t shownAtEnd = pane->Scene()->LanePictures().size();
        ASSERT_TRUE(kittest::WaitFor([&] { return Settled(); }, 60000)) << "the pane settles";
        // Nothing more may come: a render asked for late would show here.
        QTest::qWait(50);
        EXPECT_TRUE(Settled());

        EXPECT_EQ(Radius(), last);
        const std::vector<LanePicture> pictures = pane->Scene()->LanePictures();
        ASSERT_FALSE(pictures.empty());
        EXPECT_EQ(pictures.back().revision, pane->Scene()->ViewModel()->DocumentRevision());
        EXPECT_EQ(lane.RendersGivenUp(), givenUp + c.givenUp);
        EXPECT_EQ(lane.RendersStarted(), started + c.renders);
        EXPECT_EQ(pictures.size(), shownAtEnd + c.shown);
        // The picture on screen is of the document as it is: a notice that writes nothing is
        // answered by it, without a render.
        const std::uint64_t startedAfter = lane.RendersStarted();
        notify();
        ASSERT_TRUE(kittest::WaitFor([&] { return Settled(); }, 60000));
        QTest::qWait(50);
        EXPECT_EQ(lane.RendersStarted(), startedAfter) << "the picture shown is of an older revision";
    }
}

} // namespace
