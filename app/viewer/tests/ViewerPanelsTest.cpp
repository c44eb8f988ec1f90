// The viewer and layer panels as a person meets them: real panes under the X server, drawn by the
// render engine, the tool bar and the transport strip around them.

#include <viewer/ControlManager.h>
#include <viewer/GraphicsScene.h>
#include <viewer/GraphicsView.h>
#include <viewer/LayerPanelWidget.h>
#include <viewer/PaneRenderLane.h>
#include <viewer/PlaybackWidget.h>
#include <viewer/ViewerController.h>
#include <viewer/ViewerPanelWidget.h>
#include <viewer/ViewerToolBar.h>

#include <composition/CompositionModel.h>
#include <composition/LayerCommands.h>

#include <sequence/SequenceModel.h>

#include <common/application/OxelApplication.h>
#include <common/document/OxelDocument.h>
#include <kit/BreadCrumbTrail.h>
#include <kit/ShortcutsController.h>
#include <model/CommandProcessor.h>
#include <settings/ApplicationSettings.h>

#include <project/AssetLayer.h>
#include <project/CompositionAsset.h>
#include <project/EditorSequence.h>
#include <project/Project.h>
#include <project/SolidAsset.h>

#include "PanelShot.h"
#include "SettingsSandbox.h"

#include <RenderEngine.h>
#include <WidgetTestSupport.h>

#include <kit/ToolButton.h>
#include <model/AssetMetaTypes.h>
#include <model/SequenceMetaTypes.h>

#include <SoundClip.h>
#include <vimra/PlaybackEngine.h>
#include <vimra/Vimra.h>

#include <PlaybackClock.h>

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <QAction>
#include <QDir>
#include <QGridLayout>
#include <QOpenGLWidget>
#include <QSignalSpy>
#include <QSplitter>
#include <QTest>
#include <QUndoStack>

namespace {

using namespace oxel;
using namespace oxel::ui;
using namespace oxel::ui::viewer;
using Panel = project::PanelRenderState;

using viewertest::PanelShot;

class ViewerPanels : public ::testing::Test, public PanelShot {
protected:
    void TearDown() override {
        if (HasFailure() && window) {
            const QString file = QDir::temp().filePath(
                QStringLiteral("viewer-%1.png")
                    .arg(QString::fromLatin1(
                        ::testing::UnitTest::GetInstance()->current_test_info()->name())));
            window->grab().save(file);
            std::cerr << "screenshot: " << file.toStdString() << "\n";
        }
        window.reset();
        // The retired panes go on the next turns of the event loop.
        QTest::qWait(10);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // A viewer panel in a window of its own, shown.
    ViewerPanelWidget* ShowViewer() {
        window = std::make_unique<QWidget>();
        window->resize(900, 700);
        auto* layout = new QGridLayout(window.get());
        auto* viewer =
            new ViewerPanelWidget(document->GetShortcutsController().get(), kcore::KtID::Generate());
        viewer->RegisterShortcuts(viewer->PanelID(), document->GetShortcutsController().get());
        layout->addWidget(viewer);
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        return viewer;
    }
    static QImage PaneImage(const ViewPtr& pane) {
        return static_cast<QOpenGLWidget*>(pane->Widget()->viewport())->grabFramebuffer();
    }
    static int Stray(QWidget* root) { return int(root->findChildren<GraphicsView*>().size()); }

    std::unique_ptr<QWidget> window;
};

::testing::AssertionResult Near(QColor got, QColor want) {
    if (std::abs(got.red() - want.red()) <= 2 && std::abs(got.green() - want.green()) <= 2 &&
        std::abs(got.blue() - want.blue()) <= 2)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << got.name().toStdString() << " instead of " << want.name().toStdString();
}

TEST_F(ViewerPanels, TheViewerShowsTheShotFittedInItsPaneWithTheBarsAround) {
    ViewerPanelWidget* viewer = ShowViewer();
    viewer->SetComposition(model);
    ASSERT_NE(viewer->Controller(), nullptr);
    ASSERT_EQ(viewer->Controller()->Panes().size(), 1u);
    const ViewPtr pane = viewer->Controller()->Panes().front();

    auto* grid = static_cast<QGridLayout*>(viewer->layout());
    EXPECT_EQ(grid->contentsMargins(), QMargins(0, 10, 0, 0));
    EXPECT_EQ(grid->horizontalSpacing(), 10);
    EXPECT_EQ(grid->verticalSpacing(), 0);
    EXPECT_EQ(grid->itemAtPosition(0, 0)->widget(), viewer->ToolBar());
    EXPECT_EQ(grid->itemAtPosition(1, 1)->widget(), viewer->Playback());
    EXPECT_EQ(grid->itemAtPosition(0, 1)->widget(), pane->Widget());
    EXPECT_EQ(pane->Widget()->viewportUpdateMode(), QGraphicsView::FullViewportUpdate);
    EXPECT_EQ(pane->Widget()->viewport()->focusPolicy(), Qt::NoFocus);

    // The picture settles after the pane's last resize, fitted with a margin of grey.
    const QColor red(255, 0, 0);
    QImage picture;
    const bool drawn = kittest::WaitFor(
        [&] {
            picture = PaneImage(pane);
            const QPoint centre(picture.width() / 2, picture.height() / 2);
            return !picture.isNull() && Near(picture.pixelColor(centre), red);
        },
        5000);
    ASSERT_TRUE(drawn) << "the centre of the pane stays "
                       << picture.pixelColor(picture.width() / 2, picture.height() / 2).name().toStdString();
    EXPECT_TRUE(Near(picture.pixelColor(1, picture.height() / 2), QColor(77, 77, 77)))
        << "the fitted canvas leaves grey beside it";
    const double scale = pane->Scene()->ViewModel()->ViewState().textureScale;
    EXPECT_GT(scale, 0.1);
    EXPECT_LT(scale * 730, picture.width() + 1.0);
}

TEST_F(ViewerPanels, SwitchingToFourPanesAndBackLeavesNoStrayPane) {
    ViewerPanelWidget* viewer = ShowViewer();
    viewer->SetComposition(model);
    Panel& panel = shot->ViewerPanelState();
    panel.SetLayout(Panel::LayoutFour);
    viewer->Controller()->BuildPanes();
    ASSERT_EQ(viewer->Controller()->Panes().size(), 4u);
    auto* outer = qobject_cast<QSplitter*>(viewer->Controller()->TopWidget());
    ASSERT_NE(outer, nullptr);
    EXPECT_EQ(outer->handleWidth(), 3);
    EXPECT_FALSE(outer->childrenCollapsible());
    EXPECT_EQ(outer->count(), 2);
    EXPECT_EQ(static_cast<QGridLayout*>(viewer->layout())->itemAtPosition(0, 1)->widget(), outer);
    QTest::qWait(10);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(Stray(window.get()), 4);

    panel.SetLayout(Panel::LayoutFixed);
    viewer->Controller()->BuildPanes();
    QTest::qWait(10);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(viewer->Controller()->Panes().size(), 1u);
    EXPECT_EQ(Stray(window.get()), 1);
    EXPECT_EQ(static_cast<QGridLayout*>(viewer->layout())->itemAtPosition(0, 1)->widget(),
              viewer->Controller()->Panes().front()->Widget());
}

TEST_F(ViewerPanels, TheToolBarChoosesThePanesToolAndFollowsItSilently) {
    ViewerPanelWidget* viewer = ShowViewer();
    viewer->SetComposition(model);
    ViewerToolBar* bar = viewer->ToolBar();
    ASSERT_EQ(bar->ToolActions().size(), 7);
    QSignalSpy chosen(bar, &ViewerToolBar::ToolModeChanged);

    // A click on the hand button gives every pane the hand.
    bar->ToolActions()[1]->trigger();
    ASSERT_EQ(chosen.size(), 1);
    EXPECT_EQ(chosen[0][0].toInt(), ToolHand);
    EXPECT_EQ(viewer->Controller()->Panes().front()->Scene()->ToolMode()->Type(), ToolHand);

    // A pane that switches by itself only moves the check.
    viewer->Controller()->Panes().front()->Scene()->SetToolMode(ToolOrbit);
    EXPECT_TRUE(bar->ToolActions()[6]->isChecked());
    EXPECT_EQ(chosen.size(), 1);

    // The tool keys reach the bar through the panel's shortcut actions, and only visible tools.
    // The strip binds no key of its own (the timeline it shows serves Space, j, k and l): the
    // panel's actions are the bar's seven tools.
    ASSERT_EQ(viewer->Actions().size(), 7);
    const QList<QAction*> actions = viewer->Actions();
    actions[2]->trigger();
    EXPECT_EQ(chosen.last()[0].toInt(), ToolText);
    viewer->SetSequence(nullptr);
    bar->SetMode(0);
    EXPECT_EQ(chosen.last()[0].toInt(), ToolSelection) << "the text tool does not exist for the sequence";
    const int before = int(chosen.size());
    actions[2]->trigger();
    EXPECT_EQ(chosen.size(), before);
}

// The program's own playback engine on SDL's dummy device: play runs with the shot's sound, the
// pane follows the engine's frame, and a stop gives the play button back.
TEST_F(ViewerPanels, PlayRunsWithSoundAndThePaneFollowsTheEnginesFrame) {
    QTemporaryDir folder;
    const QString clip = folder.filePath(QStringLiteral("clip.avi"));
    apptest::WriteSoundClip(clip);
    const project::AssetPtr media = project->Media().CreateMediaAsset(clip.toStdWString());
    ASSERT_TRUE(media);
    const auto mediaLayer = project::AssetLayer::Create(media);
    mediaLayer->SetParentComposition(shot);
    mediaLayer->SetEndFrame(shot->Settings().FrameCount());
    shot->AddLayer(mediaLayer);

    std::string error;
    const auto vimra = apptest::UsePlaybackEngine(document, project, folder.path(), error);
    ASSERT_NE(vimra, nullptr) << error;

    ViewerPanelWidget* viewer = ShowViewer();
    viewer->SetComposition(model);
    // The strip ignores play for 500 ms after it was made or stopped.
    auto now = std::chrono::steady_clock::now().time_since_epoch();
    viewer->Playback()->SetClock([&now] { return now; });
    now += std::chrono::milliseconds(499);
    viewer->PlayPause();
    EXPECT_FALSE(viewer->IsPlaying()) << "too soon after the strip was made";
    now += std::chrono::milliseconds(1);
    GraphicsScene* pane = viewer->Controller()->Panes().front()->Scene();
    viewer->PlayPause();
    const bool playing = viewer->IsPlaying();
    EXPECT_TRUE(playing) << "the shot's sound plays on the dummy device";
    if (playing) {
        EXPECT_EQ(viewer->Playback()->PlayIcon(), QStringLiteral(":/Icons/16/control-stop-square.png"));
        EXPECT_TRUE(pane->IsPlaying()) << "the pane polls the engine";
        EXPECT_TRUE(kittest::WaitFor([&] { return shot->CurrentTimeIndicator() > 0; }, 5000))
            << "the pane shows the frames the engine publishes";
        viewer->StopPlayback();
    }
    EXPECT_FALSE(viewer->IsPlaying());
    EXPECT_EQ(viewer->Playback()->PlayIcon(), QStringLiteral(":/Icons/16/play.png"));
    EXPECT_TRUE(kittest::WaitFor([&] { return !pane->IsPlaying(); }, 1000)) << "the poll stops itself";
    window.reset();
    vimra->ShutdownCache();
    document->SetVimra(nullptr);
}

// A moved playhead with scrub audio on plays its frame on the engine, first turning the engine to
// the viewer's own object when it holds another (for a shot viewer another shot is another object,
// for the sequence viewer any shot is); with scrub audio off or the playhead past the end the
// engine is left as it was.
TEST_F(ViewerPanels, AMovedPlayheadTurnsTheEngineToTheShownObjectOnlyWhenItScrubs) {
    apptest::SettingsSandbox settings;
    QTemporaryDir folder;
    std::string error;
    const auto vimra = apptest::UsePlaybackEngine(document, project, folder.path(), error);
    ASSERT_NE(vimra, nullptr) << error;
    const vimra::PlaybackEnginePtr engine = vimra->Playback();
    const auto other =
        project::CompositionAsset::Create(L"Other", project::AudioVideoSettings::Preset_PAL, 50);
    project->Assets().AddAsset(other);
    const auto sequence = project::EditorSequence::Create(project::AudioVideoSettings::Preset_PAL, 50);
    project->SetSequence(sequence);
    const auto sequenceModel = std::make_shared<sequence::SequenceModel>(document);
    sequenceModel->Refresh();
    ViewerPanelWidget* viewer = ShowViewer();

    const struct {
        bool sequence;
        bool scrub;
        int frame;
        bool turned;
    } cases[] = {{false, true, 5, true}, {false, false, 5, false}, {false, true, 50, false},
                 {true, true, 5, true},  {true, false, 5, false},  {true, true, 50, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << (c.sequence ? "sequence" : "shot") << " scrub " << c.scrub << " frame " << c.frame);
        if (c.sequence)
            viewer->SetSequence(sequenceModel);
        else
            viewer->SetComposition(model);
        common::SetPlayAudioDuringScrub(c.scrub);
        ASSERT_EQ(engine->Initialize(project, other), vimra::PlaybackEngine::Ok);
        if (c.sequence) {
            sequence->SetCurrentTimeIndicator(c.frame);
            sequenceModel->NotifyDataChanged(common::DataTypeSequence, sequence->ID(),
                                             common::DataFieldSequenceCti, 1, QVariant());
        } else {
            shot->SetCurrentTimeIndicator(c.frame);
            model->NotifyDataChanged(common::DataTypeCompositionAsset, shot->ID(),
                                     common::DataFieldCompositionCti, 1, QVariant());
        }
        const auto turned = [&] {
            return c.sequence ? engine->InitializedType() == vimra::PlaybackEngine::Sequence
                              : engine->InitializedObjectID() == shot->ID();
        };
        if (c.turned) {
            EXPECT_TRUE(kittest::WaitFor(turned, 2000));
        } else {
            // The deferred observer has had its turns by then.
            QTest::qWait(200);
            EXPECT_FALSE(turned());
            EXPECT_EQ(engine->InitializedObjectID(), other->ID());
        }
        sequence->SetCurrentTimeIndicator(0);
        shot->SetCurrentTimeIndicator(0);
    }
    window.reset();
    vimra->ShutdownCache();
    document->SetVimra(nullptr);
}

TEST(ViewerToolBarModes, EachModeShowsItsTools) {
    ViewerToolBar bar(nullptr);
    const struct {
        int mode;
        std::vector<bool> visible; // selection, hand, text, rectangle, ellipse, freehand, orbit
    } cases[] = {{0, {true, true, false, false, false, false, false}},
                 {1, {true, true, true, true, true, true, true}},
                 {2, {true, true, false, true, true, true, false}}};
    for (const auto& c : cases) {
        bar.SetMode(c.mode);
        for (int i = 0; i < 7; ++i)
            EXPECT_EQ(bar.ToolActions()[i]->isVisible(), c.visible[std::size_t(i)]) << c.mode << " " << i;
    }
    // Without a key the text is the name alone.
    EXPECT_EQ(bar.ToolActions()[0]->text(), QStringLiteral("Selection Tool"));
    QSignalSpy chosen(&bar, &ViewerToolBar::ToolModeChanged);
    bar.CheckToolMode(ToolHand);
    constexpr int kNoSuchToolMode = 4711;
    bar.CheckToolMode(kNoSuchToolMode);
    EXPECT_TRUE(bar.ToolActions()[1]->isChecked());
    EXPECT_TRUE(chosen.isEmpty());
}

TEST_F(ViewerPanels, SleepBeforeTheFirstShotIsRememberedAndAWakeRefreshes) {
    ViewerPanelWidget* viewer = ShowViewer();
    viewer->SlotAssetWakeStateChanged(false);
    viewer->SetComposition(model);
    const ViewPtr pane = viewer->Controller()->Panes().front();
    const ToolMode* before = pane->Scene()->ToolMode().get();
    EXPECT_TRUE(viewer->AssetsAsleep());
    // An asleep pane takes no input: a press does not make it the active pane or reach the tool.
    QTest::mousePress(pane->Widget()->viewport(), Qt::MiddleButton, {}, QPoint(100, 100));
    EXPECT_EQ(pane->Scene()->ToolMode().get(), before) << "no temporary hand while asleep";
    QTest::mouseRelease(pane->Widget()->viewport(), Qt::MiddleButton, {}, QPoint(100, 100));
    viewer->SlotAssetWakeStateChanged(true);
    EXPECT_FALSE(viewer->AssetsAsleep());
    QTest::mousePress(pane->Widget()->viewport(), Qt::MiddleButton, {}, QPoint(100, 100));
    EXPECT_EQ(pane->Scene()->ToolMode()->Type(), ToolHand) << "the middle button lends the hand";
    QTest::mouseRelease(pane->Widget()->viewport(), Qt::MiddleButton, {}, QPoint(100, 100));
    EXPECT_EQ(pane->Scene()->ToolMode()->Type(), ToolSelection);
}

// The pointer resting over the frame while the playhead moves and layers come and go: each move
// lights the control of the layer shown there now, never one of a layer the playhead has left or
// one that is gone, and the pointer keeps the tool's shape.
TEST_F(ViewerPanels, TheControlUnderThePointerFollowsThePlayheadAndTheLayers) {
    redLayer->SetEndFrame(25);
    const project::SolidAssetPtr green =
        project::SolidAsset::Create(L"Green", {0.0f, 1.0f, 0.0f, 1.0f}, 720, 576, project::PAR_Square);
    project->Assets().AddAsset(green);
    const project::AssetLayerPtr greenLayer = project::AssetLayer::Create(green);
    greenLayer->SetEndFrame(shot->Settings().FrameCount());
    shot->SetCurrentTimeIndicator(10);
    ViewerPanelWidget* viewer = ShowViewer();
    viewer->SetComposition(model);
    const ViewPtr pane = viewer->Controller()->Panes().front();
    GraphicsScene* scene = pane->Scene();
    ASSERT_EQ(scene->ToolMode()->Type(), ToolSelection);
    QWidget* viewport = pane->Widget()->viewport();
    // Once the picture is up, the pane has its last size and the frame its fitted scale.
    ASSERT_TRUE(kittest::WaitFor(
        [&] {
            const QImage picture = PaneImage(pane);
            return !picture.isNull() &&
                   Near(picture.pixelColor(picture.width() / 2, picture.height() / 2), QColor(255, 0, 0));
        },
        5000));
    // Inside the fitted frame, clear of the gizmo around its centre.
    const double scale = scene->ViewModel()->ViewState().textureScale;
    const QPoint spot = viewport->rect().center() + QPoint(int(-0.3 * 720 * scale), int(0.1 * 576 * scale));
    const auto hot = [&] {
        std::vector<std::pair<kcore::KtID, int>> lit;
        for (const ControlPtr& control : scene->ControlManager().Controls())
            if (control->IsHovered())
                lit.emplace_back(control->ID(), control->Type());
        return lit;
    };
    using Lit = std::vector<std::pair<kcore::KtID, int>>;
    int nudge = 0;
    // Through the program's own input handling, not the server's pointer.
    const auto rest = [&] {
        EXPECT_TRUE(kittest::HoverOver(*viewport, spot + QPoint(nudge++ % 2, 0)));
        QTest::qWait(20);
    };
    const auto playhead = [&](int frame) {
        scene->ViewModel()->SetCurrentTimeIndicator(frame);
        QTest::qWait(20);
    };

    rest();
    EXPECT_EQ(hot(), (Lit{{redLayer->ID(), ControlQuad}})) << "the red layer's frame at frame 10";
    rest();
    EXPECT_EQ(hot(), (Lit{{redLayer->ID(), ControlQuad}})) << "and on the next move";
    playhead(30);
    rest();
    EXPECT_EQ(hot(), Lit{}) << "the red layer has ended by frame 30, the blue one is switched off";
    common::CommandProcessor::Instance().Push(new composition::InsertLayerCmd(model, greenLayer, 0));
    QTest::qWait(20);
    rest();
    EXPECT_EQ(hot(), (Lit{{greenLayer->ID(), ControlQuad}})) << "a layer put in under the pointer";
    common::CommandProcessor::Instance().GetUndoStack()->undo();
    QTest::qWait(20);
    rest();
    EXPECT_EQ(hot(), Lit{}) << "and taken out again";
    playhead(10);
    rest();
    EXPECT_EQ(hot(), (Lit{{redLayer->ID(), ControlQuad}})) << "back on the red layer's frames";
    EXPECT_EQ(viewport->cursor().shape(), Qt::ArrowCursor);
}

class LayerPanels : public ViewerPanels {
protected:
    LayerPanelWidget* ShowLayerPanel() {
        window = std::make_unique<QWidget>();
        window->resize(800, 600);
        auto* layout = new QGridLayout(window.get());
        auto* panel = new LayerPanelWidget(document, kcore::KtID::Generate());
        layout->addWidget(panel);
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        return panel;
    }
};

TEST_F(LayerPanels, TheSelectedLayerIsShownByItselfUnderItsName) {
    LayerPanelWidget* panel = ShowLayerPanel();
    EXPECT_EQ(panel->HeadingCrumbs(), (QStringList{"No Composite Shot selected", "No selection"}));
    panel->SetComposition(model);
    ASSERT_TRUE(panel->Pane());
    auto* grid = static_cast<QGridLayout*>(panel->layout());
    EXPECT_EQ(grid->itemAtPosition(0, 1)->widget(), static_cast<QWidget*>(panel->Heading()));
    EXPECT_EQ(grid->itemAtPosition(1, 0)->widget(), panel->ToolBar());
    EXPECT_EQ(grid->itemAtPosition(1, 1)->widget(), panel->Pane()->Widget());
    EXPECT_EQ(grid->itemAtPosition(2, 1)->widget(), panel->Playback());
    EXPECT_EQ(panel->HeadingCrumbs(), (QStringList{"Shot", "No selection"}));
    EXPECT_FALSE(panel->ToolBar()->isEnabled());

    // The blue layer is switched off in the shot but is shown in the layer panel.
    Select({blueLayer});
    EXPECT_EQ(panel->ShownLayer(), blueLayer);
    EXPECT_EQ(panel->HeadingCrumbs(), (QStringList{"Shot", "Blue"}));
    EXPECT_TRUE(panel->ToolBar()->isEnabled());
    QImage picture;
    const bool drawn = kittest::WaitFor(
        [&] {
            picture = PaneImage(panel->Pane());
            return !picture.isNull() &&
                   Near(picture.pixelColor(picture.width() / 2, picture.height() / 2), QColor(0, 0, 255));
        },
        5000);
    EXPECT_TRUE(drawn) << picture.pixelColor(picture.width() / 2, picture.height() / 2).name().toStdString();

    // An empty selection keeps the layer; two layers blank the pane.
    Select({});
    EXPECT_EQ(panel->ShownLayer(), blueLayer);
    Select({redLayer, blueLayer});
    EXPECT_EQ(panel->ShownLayer(), nullptr);
    EXPECT_EQ(panel->HeadingCrumbs(), (QStringList{"Shot", "Multi selection"}));
    EXPECT_FALSE(panel->ToolBar()->isEnabled());
}

// The layer pane renders on a render lane of its own, from the lane's copy of the project, as the
// viewer's panes do: a write of the layer shown is seen though no notice tells of it, and outside
// the layer's frames the pane keeps its grey, with nothing of the lane drawn over it.
TEST_F(LayerPanels, TheLayerShownRendersOnALaneAndFollowsAWriteNoNoticeTellsOf) {
    qputenv("LORVEX_VIEWER_LANE", "1");
    LayerPanelWidget* panel = ShowLayerPanel();
    panel->SetComposition(model);
    Select({blueLayer});
    const ViewPtr pane = panel->Pane();
    ASSERT_TRUE(pane);
    const auto centre = [&] {
        const QImage picture = PaneImage(pane);
        return picture.isNull() ? QColor() : picture.pixelColor(picture.width() / 2, picture.height() / 2);
    };
    ASSERT_TRUE(kittest::WaitFor([&] { return Near(centre(), QColor(0, 0, 255)); }, 5000))
        << centre().name().toStdString();
    const PaneRenderLane* lane = pane->Scene()->RenderLane();
    ASSERT_NE(lane, nullptr) << "the layer pane renders on a lane";
    const std::uint64_t renders = lane->RendersStarted();

    blue->SetColor({0.0f, 1.0f, 0.0f, 1.0f});
    EXPECT_TRUE(kittest::WaitFor([&] { return Near(centre(), QColor(0, 255, 0)); }, 5000))
        << "the write is seen: " << centre().name().toStdString();
    EXPECT_GT(lane->RendersStarted(), renders) << "rendered on the lane";

    blueLayer->SetEndFrame(20);
    pane->Scene()->ViewModel()->SetCurrentTimeIndicator(30);
    EXPECT_TRUE(kittest::WaitFor([&] { return Near(centre(), QColor(77, 77, 77)); }, 5000))
        << "past the layer's end: " << centre().name().toStdString();
    QTest::qWait(300);
    EXPECT_TRUE(Near(centre(), QColor(77, 77, 77))) << "and nothing of the lane comes over it";
    pane->Scene()->ViewModel()->SetCurrentTimeIndicator(10);
    EXPECT_TRUE(kittest::WaitFor([&] { return Near(centre(), QColor(0, 255, 0)); }, 5000))
        << "back inside: " << centre().name().toStdString();
}

} // namespace
