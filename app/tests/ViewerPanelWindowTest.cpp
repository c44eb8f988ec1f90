// The viewer as a person meets it in the running program: a new project, the edit and effects
// screen, and the viewer panel's pane drawing the editor sequence under the tool bar and above the
// transport strip; then an opened project's composite shot drawn, played with its sound, scrubbed
// and shown in four panes (pictures of the panel are saved beside the test's output); a composite
// shot's layer selected there and dragged by its x arrow with the pointer; a plane made from the
// shot's New Layer menu, clicked to select it, given a mask with the mask tools and edited with
// undo; text typed into a layer made with the text tool, one undo step per run of keys, and still
// into the text after the tool was picked again; a mask point taken away from its right-click menu;
// and a particle effect let go over the shot's timeline, whose layers end with the shot.

#include "LayerPoint.h"
#include "MainWindowFixture.h"
#include "WidgetTestSupport.h"

#include <ScriptedPrompts.h>
#include <common/application/ProjectFile.h>
#include <common/dialogs/PlaneSettingsDialog.h>
#include <composition/CompositionActions.h>
#include <composition/CompositionModel.h>
#include <composition/CompositionPanel.h>
#include <composition/LayerTimelineGpxView.h>
#include <docking/WindowSystemModel.h>
#include <effects/EffectDragFormats.h>
#include <kit/Button.h>
#include <kit/LineEdit.h>
#include <kit/SplitButton.h>
#include <kit/ToolButton.h>
#include <media/MediaModel.h>
#include <media/MediaPanelWidget.h>
#include <model/AssetMetaTypes.h>
#include <model/CommandProcessor.h>
#include <model/LayerMetaTypes.h>
#include <model/MaskMetaTypes.h>
#include <model/ScreenType.h>
#include <model/SequenceMetaTypes.h>
#include <model/ValueMetaTypes.h>
#include <panels/CompositionTimelinePanel.h>
#include <panels/EffectsPanelManager.h>
#include <panels/ViewerPanel.h>
#include <pyrel/EffectGUID.h>
#include <screens/EffectsScreen.h>
#include <viewer/Control.h>
#include <viewer/ControlManager.h>
#include <viewer/GraphicsScene.h>
#include <viewer/GraphicsView.h>
#include <viewer/PlaybackWidget.h>
#include <viewer/ToolMode.h>
#include <viewer/TransformControls.h>
#include <viewer/ViewerController.h>
#include <viewer/ViewerPanelTools.h>
#include <viewer/ViewerPanelWidget.h>
#include <viewer/ViewerToolBar.h>
#include <window/EventFilter.h>
#include <window/MainAppWindow.h>
#include <window/ScreenManager.h>

#include <project/AssetLayer.h>
#include <project/CompositionAsset.h>
#include <project/ImageAsset.h>
#include <project/Mask.h>
#include <project/MotionPath.h>
#include <project/SolidAsset.h>
#include <project/TextLayer.h>

#include <glaro/Glaro.h>
#include <project/EditorSequence.h>
#include <project/MediaManager.h>
#include <project/Project.h>
#include <project/PropertyKeys.h>

#include <SoundClip.h>
#include <vimra/PlaybackEngine.h>
#include <vimra/Vimra.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <QAction>
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QOpenGLWidget>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>
#include <QUndoStack>

#include <gtest/gtest.h>

#include <boost/variant/get.hpp>

#include <cmath>

using namespace oxel;
using namespace oxel::ui;
using namespace oxel::ui::common;

namespace {

class ViewerPanelWindow : public apptest::MainWindowFixture {
protected:
    void SetUp() override {
        apptest::MainWindowFixture::SetUp();
        app->SetMainWindow(&window);
        window.ConnectFileMenu();
    }
    // File → New, then the edit and effects screen.
    void ShowNewProjectsEffectsScreen() {
        window.resize(1600, 1000);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        window.SlotNewProject();
        window.Model()->SetCurrentScreen(ScreenTypeEffects);
        window.Model()->NotifyWindow(FieldShowCurrentScreen);
    }
    EffectsScreen* Effects() {
        return static_cast<EffectsScreen*>(window.GetScreenManager().Screen(ScreenTypeEffects));
    }
    // A square-pixel shot of the current project, known to the media bin.
    project::CompositionAssetPtr AddShot() {
        const project::ProjectPtr project = app->GetDocument()->GetProject();
        const auto shot =
            project::CompositionAsset::Create(L"Shot", project::AudioVideoSettings::Preset_PAL, 250);
        shot->Settings().SetPixelAspectRatio(project::PAR_Square);
        project->Assets().AddAsset(shot);
        return shot;
    }
    // The shot opened on the effects screen and shown in the viewer's one pane, settled at its size.
    void ShowShot(const project::CompositionAssetPtr& shot) {
        EffectsScreen* effects = Effects();
        ASSERT_TRUE(effects);
        effects->GetPanelManager()
            ->Model(EffectsPanelManager::ModelMedia)
            .value<media::MediaModelPtr>()
            ->Populate();
        effects->SlotOpenCompositionPanel(shot->ID());
        ASSERT_TRUE(kittest::WaitFor(
            [&] {
                viewerPanel = window.findChild<viewer::ViewerPanelWidget*>();
                return viewerPanel && viewerPanel->isVisible() && viewerPanel->Controller() &&
                       viewerPanel->Controller()->Kind() == viewer::ViewModelType::Composition &&
                       !viewerPanel->Controller()->Panes().empty();
            },
            8000))
            << "the viewer shows the opened composite shot";
        pane = viewerPanel->Controller()->Panes().front();
        viewport = pane->Widget()->viewport();
        ASSERT_TRUE(kittest::WaitFor(
            [&] {
                const int* size = pane->Scene()->ViewModel()->ViewportSize();
                return !pane->Scene()->IsResizing() && size[0] == viewport->width() &&
                       size[1] == viewport->height();
            },
            8000));
        shotModel = effects->GetPanelManager()
                        ->CompositionModel(shot->ID())
                        .value<composition::CompositionModelPtr>();
        ASSERT_TRUE(shotModel);
    }
    // A point of the layer's plane in the pane's pixels; centred points count from the layer's middle.
    QPoint PanePoint(const project::LayerPtr& layer, const kcore::matl::KtPoint2_32f& p,
                     bool centred = true) const {
        return apptest::LayerPointInPane(pane->Scene()->ViewModel(), layer, p, centred);
    }
    // A click on the viewer's tool bar button of the tool, as a person picks it.
    void ClickTool(int index) {
        QAction* action = viewerPanel->ToolBar()->ToolActions()[index];
        for (common::ToolButton* button : viewerPanel->ToolBar()->findChildren<common::ToolButton*>())
            if (button->toolTip() == action->toolTip()) {
                QTest::mouseClick(button, Qt::LeftButton);
                return;
            }
        ADD_FAILURE() << "no button for " << action->text().toStdString();
    }
    ::testing::AssertionResult ActivateWindow() {
        window.raise();
        return kittest::Activate(window);
    }
    // Keys as the window system gives them to the program's window.
    void Type(const char* typed) {
        for (const char* c = typed; *c; ++c)
            QTest::keyClick(window.windowHandle(), *c);
    }
    void Drag(const QPoint& from, const QPoint& to) {
        QTest::mousePress(viewport, Qt::LeftButton, {}, from);
        QTest::mouseMove(viewport, (from + to) / 2);
        QTest::mouseMove(viewport, to);
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, to);
    }
    // The text tool's rubber band across the pane's middle makes the shot's first layer, a text
    // layer, and starts editing it.
    void DrawTextLayer(const project::CompositionAssetPtr& shot, std::shared_ptr<project::TextLayer>& text) {
        ASSERT_EQ(pane->Scene()->ToolMode()->Type(), viewer::ToolText);
        const QPoint centre = viewport->rect().center();
        Drag(centre - QPoint(200, 60), centre + QPoint(200, 60));
        ASSERT_TRUE(kittest::WaitFor([&] { return shot->Layers().Count() == 1u; }));
        text = std::dynamic_pointer_cast<project::TextLayer>(shot->Layers()[0]);
        ASSERT_TRUE(text);
        ASSERT_TRUE(kittest::WaitFor([&] { return text->IsEditingMode(); }))
            << "the new layer is being edited";
    }
    // The program's filter, which makes a panel active when something in it takes the focus.
    void MakePanelsActiveOnFocus() {
        qApp->installEventFilter(&panelActivation);
        panelActivationInstalled = true;
    }
    void TearDown() override {
        if (HasFailure())
            window.grab().save(QStringLiteral("viewer-window-%1.png")
                                   .arg(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        if (panelActivationInstalled)
            qApp->removeEventFilter(&panelActivation);
        apptest::MainWindowFixture::TearDown();
    }

    ui::EventFilter panelActivation;
    bool panelActivationInstalled = false;

    MainAppWindow window;
    viewer::ViewerPanelWidget* viewerPanel = nullptr;
    viewer::ViewPtr pane;
    QWidget* viewport = nullptr;
    composition::CompositionModelPtr shotModel;
};

::testing::AssertionResult Near(QColor got, QColor want) {
    if (std::abs(got.red() - want.red()) <= 2 && std::abs(got.green() - want.green()) <= 2 &&
        std::abs(got.blue() - want.blue()) <= 2)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << got.name().toStdString() << " instead of " << want.name().toStdString();
}

TEST_F(ViewerPanelWindow, ANewProjectsEffectsScreenShowsTheSequenceInTheViewer) {
    ASSERT_NO_FATAL_FAILURE(ShowNewProjectsEffectsScreen());

    viewer::ViewerPanelWidget* viewer = nullptr;
    ASSERT_TRUE(kittest::WaitFor(
        [&] {
            viewer = window.findChild<viewer::ViewerPanelWidget*>();
            return viewer != nullptr && viewer->isVisible() && viewer->Controller() != nullptr;
        },
        5000))
        << "the effects screen hosts the viewer panel, showing the editor sequence";
    EXPECT_EQ(viewer->Controller()->Kind(), viewer::ViewModelType::Sequence);
    ASSERT_EQ(viewer->Controller()->Panes().size(), 1u);
    EXPECT_TRUE(viewer->ToolBar()->isVisible());
    EXPECT_TRUE(viewer->Playback()->isVisible());
    // The sequence has the selection and hand tools only.
    int shown = 0;
    for (QAction* action : viewer->ToolBar()->ToolActions())
        shown += action->isVisible() ? 1 : 0;
    EXPECT_EQ(shown, 2);

    const viewer::ViewPtr pane = viewer->Controller()->Panes().front();
    auto* viewport = static_cast<QOpenGLWidget*>(pane->Widget()->viewport());
    // The pane settles after its last resize and draws the sequence's (empty, black) frame fitted
    // with grey beside it.
    QImage picture;
    const bool drawn = kittest::WaitFor(
        [&] {
            picture = viewport->grabFramebuffer();
            if (picture.isNull() || pane->Scene()->IsResizing())
                return false;
            const QColor centre = picture.pixelColor(picture.width() / 2, picture.height() / 2);
            return qGray(centre.rgb()) < 10 && picture.width() > 200;
        },
        8000);
    EXPECT_TRUE(drawn);
    viewer->grab().save(QStringLiteral("viewer-panel.png"));
    std::printf("the viewer panel: viewer-panel.png\n");
}

TEST_F(ViewerPanelWindow, DraggingALayersXArrowMovesItInOneUndoStep) {
    ASSERT_NO_FATAL_FAILURE(ShowNewProjectsEffectsScreen());
    // One solid layer, known to the media bin.
    const project::ProjectPtr project = app->GetDocument()->GetProject();
    ASSERT_TRUE(project);
    const auto shot = AddShot();
    const auto solid = project::SolidAsset::Create(L"Solid", {1, 0, 0, 1}, 200, 100, project::PAR_Square);
    project->Assets().AddAsset(solid);
    const auto layer = project::AssetLayer::Create(solid);
    layer->SetParentComposition(shot);
    layer->SetEndFrame(250);
    layer->Animation().SetStaticValue(project::keys::kPosition, kcore::matl::KtPoint3_32f(0, 0, 0));
    shot->AddLayer(layer);
    ASSERT_NO_FATAL_FAILURE(ShowShot(shot));
    viewer::ViewerPanelWidget* panel = viewerPanel;
    const composition::CompositionModelPtr model = shotModel;
    model->Select({{common::DataTypeAssetLayer, {layer->ID()}}}, common::DataTypeAssetLayer, layer->ID());

    viewer::ArrowControl* arrow = nullptr;
    ASSERT_TRUE(kittest::WaitFor(
        [&] {
            arrow = nullptr;
            for (const viewer::ControlPtr& control :
                 pane->Scene()->ControlManager().ControlsOfType(viewer::ControlArrow))
                if (auto* found = dynamic_cast<viewer::ArrowControl*>(control.get());
                    found && found->Axis() == 0 && found->IsActive())
                    arrow = found;
            // The pane has settled at its widget's size.
            return arrow != nullptr && arrow->ViewWidth() == viewport->width() &&
                   arrow->ViewHeight() == viewport->height();
        },
        8000))
        << "the selected layer shows its arrows";
    const kcore::matl::KtPoint3_32f a = arrow->ArrowPoint(30), b = arrow->ArrowPoint(40);
    const kcore::matl::KtPoint2_32f head =
        arrow->WorldToWidget(kcore::matl::KtPoint3_32f((a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2));
    const QPoint at(int(std::lround(head.x)), int(std::lround(head.y)));
    const auto start =
        boost::get<kcore::matl::KtPoint3_32f>(layer->Animation().StaticValue(project::keys::kPosition));
    // The pane fits the shot, so 40 pixels are what the pane's zoom makes of them.
    const float expected = arrow
                               ->ViewAlignedLocalPan(float(at.x()), float(at.y()), float(at.x() + 40),
                                                     float(at.y()), arrow->WorldPosition())
                               .x;
    ASSERT_GT(expected, 5.0f);
    QUndoStack& stack = *CommandProcessor::Instance().GetUndoStack();
    const int steps = stack.count();

    ASSERT_TRUE(viewport->rect().contains(at)) << at.x() << "," << at.y();
    QTest::mousePress(viewport, Qt::LeftButton, {}, at);
    QString pressed;
    for (const viewer::ControlPtr& control : pane->Scene()->ControlManager().Controls())
        if (control->IsPressed())
            pressed += QString::number(control->Type()) + QLatin1Char(' ');
    for (int dx = 5; dx <= 40; dx += 5)
        QTest::mouseMove(viewport, at + QPoint(dx, dx / 2));
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, at + QPoint(40, 20));

    const auto now =
        boost::get<kcore::matl::KtPoint3_32f>(layer->Animation().StaticValue(project::keys::kPosition));
    EXPECT_NEAR(now.x - start.x, expected, 0.05f * expected)
        << "along the arrow, by the step's part along it";
    EXPECT_FLOAT_EQ(now.y, start.y) << "pressed: " << pressed.toStdString() << " at " << at.x() << ","
                                    << at.y() << " viewport " << viewport->width() << "x"
                                    << viewport->height();
    ASSERT_EQ(stack.count(), steps + 1);
    EXPECT_EQ(stack.text(stack.count() - 1), QStringLiteral("Edit position"));
    stack.undo();
    EXPECT_EQ(boost::get<kcore::matl::KtPoint3_32f>(layer->Animation().StaticValue(project::keys::kPosition)),
              start);
    if (HasFailure())
        panel->grab().save(QStringLiteral("viewer-arrow-drag.png"));
}

TEST_F(ViewerPanelWindow, AnOpenedShotIsDrawnPlaysWithSoundScrubsAndSplitsIntoFourPanes) {
    // A project on disk: a composite shot with a red solid over the frame and a small movie with
    // sound in its middle.
    QTemporaryDir folder;
    const QString clip = folder.filePath(QStringLiteral("clip.avi"));
    apptest::WriteSoundClip(clip);
    kcore::KtID shotId;
    {
        const auto made = oxel::project::Project::Create(document->GetPluginManager());
        made->SetSequence(
            oxel::project::EditorSequence::Create(oxel::project::AudioVideoSettings::Preset_PAL, 100));
        const auto shot = oxel::project::CompositionAsset::Create(
            L"Shot", oxel::project::AudioVideoSettings::Preset_PAL, 50);
        const auto red = oxel::project::SolidAsset::Create(L"Red", {1.0f, 0.0f, 0.0f, 1.0f}, 720, 576,
                                                           oxel::project::PAR_Square);
        const oxel::project::AssetPtr media = made->Media().CreateMediaAsset(clip.toStdWString());
        ASSERT_TRUE(media);
        for (const oxel::project::AssetPtr& asset : {oxel::project::AssetPtr(red), media}) {
            const auto layer = oxel::project::AssetLayer::Create(asset);
            layer->SetParentComposition(shot);
            layer->SetEndFrame(shot->Settings().FrameCount());
            shot->AddLayer(layer);
        }
        made->Assets().AddAsset(red);
        made->Assets().AddAsset(media);
        made->Assets().AddAsset(shot);
        made->Assets().Bin().AddAsset(std::weak_ptr<oxel::project::AbstractAsset>(shot));
        shotId = shot->ID();
        ASSERT_EQ(WriteProjectFile(folder.filePath("shot.lvjp"), made, QString(), QString(), QString(), "2"),
                  ProjectFileOk);
    }
    // As the program starts it.
    ASSERT_EQ(document->GetVimra()->InitializePlaybackEngine(nullptr), 0);

    window.resize(1600, 1000);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.SlotLoadProject(folder.filePath("shot.lvjp"));
    ASSERT_NE(document->GetProject(), nullptr) << (messages.empty() ? "" : messages.front());
    window.Model()->SetCurrentScreen(ScreenTypeEffects);
    window.Model()->NotifyWindow(FieldShowCurrentScreen);
    auto* screen = window.findChild<EffectsScreen*>();
    ASSERT_NE(screen, nullptr);
    screen->SlotOpenCompositionPanel(shotId);

    viewer::ViewerPanelWidget* viewer = nullptr;
    ASSERT_TRUE(kittest::WaitFor(
        [&] {
            viewer = window.findChild<viewer::ViewerPanelWidget*>();
            return viewer != nullptr && viewer->isVisible() && viewer->Controller() != nullptr &&
                   viewer->Controller()->Kind() == viewer::ViewModelType::Composition;
        },
        5000))
        << "opening the shot shows it in the viewer";
    ASSERT_EQ(viewer->Controller()->Panes().size(), 1u);
    const auto shot = std::dynamic_pointer_cast<oxel::project::CompositionAsset>(
        document->GetProject()->Assets().GetByID(shotId));
    ASSERT_NE(shot, nullptr);

    // The red solid beside the movie, the grey of the viewer beside the frame.
    const viewer::ViewPtr pane = viewer->Controller()->Panes().front();
    auto* viewport = static_cast<QOpenGLWidget*>(pane->Widget()->viewport());
    QImage picture;
    const bool drawn = kittest::WaitFor(
        [&] {
            picture = viewport->grabFramebuffer();
            if (picture.isNull() || pane->Scene()->IsResizing())
                return false;
            return bool(
                Near(picture.pixelColor(picture.width() / 2 - picture.height() / 4, picture.height() / 2),
                     QColor(255, 0, 0)));
        },
        8000);
    ASSERT_TRUE(drawn) << "beside the centre: "
                       << picture.pixelColor(picture.width() / 2 - picture.height() / 4, picture.height() / 2)
                              .name()
                              .toStdString();
    EXPECT_TRUE(Near(picture.pixelColor(1, picture.height() / 2), QColor(77, 77, 77)));
    viewer->grab().save(QStringLiteral("viewer-panel-shot.png"));
    std::printf("the viewer panel with the shot: viewer-panel-shot.png\n");

    // Play with the strip's button: the shot's sound runs on the dummy device and the pane shows
    // the frames the engine publishes. The strip ignores play for its first half second.
    QTest::qWait(600);
    QTest::mouseClick(static_cast<QWidget*>(viewer->Playback()->PlayButton()), Qt::LeftButton);
    const bool playing = viewer->IsPlaying();
    EXPECT_TRUE(playing);
    if (playing) {
        EXPECT_TRUE(kittest::WaitFor([&] { return shot->CurrentTimeIndicator() > 0; }, 5000));
        QTest::qWait(600);
        QTest::mouseClick(static_cast<QWidget*>(viewer->Playback()->PlayButton()), Qt::LeftButton);
    }
    EXPECT_TRUE(kittest::WaitFor([&] { return !viewer->IsPlaying() && !pane->Scene()->IsPlaying(); }, 2000));

    // A scrub sounds each new frame once; the same frame again sounds only after 100 ms. Which
    // owner the engine was last made ready for tells whether the viewer asked it to sound.
    const oxel::vimra::PlaybackEnginePtr& engine = document->GetVimra()->Playback();
    ASSERT_NE(engine, nullptr);
    auto now = std::chrono::steady_clock::now().time_since_epoch();
    viewer->Controller()->SetClock([&now] { return now; });
    const auto model =
        screen->GetPanelManager()->CompositionModel(shotId).value<composition::CompositionModelPtr>();
    ASSERT_NE(model, nullptr);
    const auto forget = [&] {
        engine->Initialize(document->GetProject(), document->GetProject()->Sequence());
        ASSERT_EQ(engine->InitializedType(), oxel::vimra::PlaybackEngine::Sequence);
    };
    // Intermediate changes reach the viewer at most once per refresh interval, so each answer is
    // awaited: a sound within a second, or none after a wait longer than the interval.
    const auto sounded = [&] {
        return kittest::WaitFor(
            [&] { return engine->InitializedType() == oxel::vimra::PlaybackEngine::Composition; }, 1000);
    };
    const auto scrubTo = [&](int frame) {
        // A frame's sound lasts a frame: the viewer does not sound over a sound still playing.
        EXPECT_TRUE(kittest::WaitFor([&] { return !engine->IsPlaying(); }, 2000));
        shot->SetCurrentTimeIndicator(frame);
        model->NotifyDataChanged(DataTypeCompositionAsset, shotId, DataFieldCompositionCti, 0, QVariant());
        return sounded();
    };
    forget();
    EXPECT_TRUE(scrubTo(10)) << "a new frame sounds";
    forget();
    now += std::chrono::milliseconds(99);
    EXPECT_FALSE(scrubTo(10)) << "the same frame within 100 ms stays silent";
    EXPECT_TRUE(scrubTo(11)) << "the next frame sounds at once";
    forget();
    now += std::chrono::milliseconds(100);
    EXPECT_TRUE(scrubTo(11)) << "the same frame after 100 ms sounds again";

    // Four panes from the panel's views menu, and back to one: no pane is left behind.
    auto* panel = window.findChild<ViewerPanel*>();
    ASSERT_NE(panel, nullptr);
    QAction* four = panel->Tools()->EntryAction(0, oxel::project::PanelRenderState::LayoutFour);
    QAction* one = panel->Tools()->EntryAction(0, oxel::project::PanelRenderState::LayoutOne);
    ASSERT_NE(four, nullptr);
    ASSERT_NE(one, nullptr);
    four->trigger();
    EXPECT_EQ(viewer->Controller()->Panes().size(), 4u);
    QTest::qWait(10);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(viewer->findChildren<viewer::GraphicsView*>().size(), 4);
    viewer->grab().save(QStringLiteral("viewer-panel-four.png"));
    one->trigger();
    QTest::qWait(10);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(viewer->Controller()->Panes().size(), 1u);
    EXPECT_EQ(viewer->findChildren<viewer::GraphicsView*>().size(), 1);
}

// The text with "|" after the caret's token and the selection in brackets.
QString Markup(const project::TextLayerPtr& text) {
    QString out;
    if (text->CursorPosition() == nullptr)
        out += QLatin1Char('|');
    for (project::TextLayer::TokenPtr t = text->Text().First(); t; t = t->Next()) {
        if (t == text->SelectionStart())
            out += QLatin1Char('[');
        if (t->Type() != project::TextLayer::Paragraph)
            out += QChar(t->Character());
        if (t == text->SelectionEnd())
            out += QLatin1Char(']');
        if (t == text->CursorPosition())
            out += QLatin1Char('|');
    }
    return out;
}

TEST_F(ViewerPanelWindow, APlaneMadeInTheShotGetsAMaskDrawnInTheViewerAndEditedWithUndo) {
    ASSERT_NO_FATAL_FAILURE(ShowNewProjectsEffectsScreen());
    const auto shot = AddShot();
    ASSERT_NO_FATAL_FAILURE(ShowShot(shot));
    QUndoStack& stack = *CommandProcessor::Instance().GetUndoStack();

    // New Layer ▸ Plane, as the shot's menu offers it: a plane smaller than the frame.
    const std::shared_ptr<composition::CompositionActions> actions = shotModel->Actions();
    ASSERT_TRUE(actions) << "the shot's panel made its actions";
    QAction* newPlane = nullptr;
    for (QAction* action : actions->InsertLayerGroup()->actions())
        if (action->text() == QLatin1String("Plane"))
            newPlane = action;
    ASSERT_NE(newPlane, nullptr);
    newPlane->trigger();
    common::PlaneSettingsDialog* dialog = nullptr;
    ASSERT_TRUE(kittest::WaitFor(
        [&] { return (dialog = window.findChild<common::PlaneSettingsDialog*>()) != nullptr; }));
    dialog->WidthEdit()->setText("400");
    dialog->HeightEdit()->setText("300");
    dialog->OkButton()->click();
    ASSERT_TRUE(kittest::WaitFor([&] { return shot->Layers().Count() == 1u; }));
    const auto plane = std::dynamic_pointer_cast<project::AssetLayer>(shot->Layers()[0]);
    ASSERT_TRUE(plane);

    // Selected with the selection tool by a click on it in the viewer.
    ASSERT_EQ(pane->Scene()->ToolMode()->Type(), viewer::ToolSelection);
    const QPoint middle = PanePoint(plane, {0, 0});
    QTest::mouseClick(viewport, Qt::LeftButton, {}, middle);
    ASSERT_TRUE(kittest::WaitFor([&] {
        return shotModel->SelectedIds({common::DataTypeAssetLayer}).contains(plane->ID());
    })) << "the click selected the plane";
    const int steps = stack.count();

    ClickTool(3);
    ASSERT_EQ(pane->Scene()->ToolMode()->Type(), viewer::ToolRectangleMask);
    Drag(PanePoint(plane, {-120, -90}), PanePoint(plane, {120, 90}));
    ASSERT_EQ(plane->Masks().Count(), 1u) << "the rectangle tool drew a mask";
    const project::MaskPtr mask = plane->Masks()[0];
    ASSERT_EQ(mask->PathPoints().Count(), 4u);
    EXPECT_EQ(stack.count(), steps + 1);

    ClickTool(5);
    ASSERT_EQ(pane->Scene()->ToolMode()->Type(), viewer::ToolFreehandMask);
    const project::PathPointPtr corner = mask->PathPoints()[2];
    const auto position = [&] {
        return boost::get<kcore::matl::KtPoint2_32f>(
            corner->Animation().StaticValue(project::keys::kPosition));
    };
    const kcore::matl::KtPoint2_32f before = position();
    const kcore::matl::KtPoint2_32f target(before.x + 50, before.y + 40);
    Drag(PanePoint(plane, before), PanePoint(plane, target));
    const float pixel = float(1.0 / pane->Scene()->ViewModel()->ViewState().textureScale);
    EXPECT_NEAR(position().x, target.x, 2.0f * pixel);
    EXPECT_NEAR(position().y, target.y, 2.0f * pixel);
    ASSERT_EQ(stack.count(), steps + 2);

    stack.undo();
    EXPECT_EQ(position(), before);
    stack.undo();
    EXPECT_EQ(plane->Masks().Count(), 0u);
    EXPECT_EQ(shot->Layers().Count(), 1u) << "the plane stays";
}

TEST_F(ViewerPanelWindow, TextIsTypedIntoALayerInTheViewerOneUndoStepPerRunOfKeys) {
    MakePanelsActiveOnFocus();
    ASSERT_NO_FATAL_FAILURE(ShowNewProjectsEffectsScreen());
    const auto shot = AddShot();
    ASSERT_NO_FATAL_FAILURE(ShowShot(shot));
    ASSERT_TRUE(ActivateWindow());
    QUndoStack& stack = *CommandProcessor::Instance().GetUndoStack();

    ClickTool(2);
    std::shared_ptr<project::TextLayer> text;
    ASSERT_NO_FATAL_FAILURE(DrawTextLayer(shot, text));
    const int made = stack.count();

    QWindow* keys = window.windowHandle();
    const auto type = [&](const char* typed) { Type(typed); };
    const auto press = [&](Qt::Key key, Qt::KeyboardModifiers modifiers = {}, int times = 1) {
        for (int i = 0; i < times; ++i)
            QTest::keyClick(keys, key, modifiers);
    };
    const auto plain = [&] {
        QString out = Markup(text);
        out.remove(QLatin1Char('|')).remove(QLatin1Char('[')).remove(QLatin1Char(']'));
        return out;
    };
    ASSERT_TRUE(pane->Widget()->hasFocus())
        << "picking the tool made the viewer active and gave its view the keys";

    type("Hello world");
    EXPECT_EQ(Markup(text), "Hello world|");
    press(Qt::Key_Backspace, {}, 5);
    EXPECT_EQ(Markup(text), "Hello |");
    type("there");
    EXPECT_EQ(Markup(text), "Hello there|");
    EXPECT_EQ(stack.count(), made + 3) << "one step per run of typing or deleting";
    EXPECT_EQ(stack.text(made), "Insert Token");
    EXPECT_EQ(stack.text(made + 1), "Backspace Token");
    // A word back, then a selection grown to the left; typing replaces it.
    press(Qt::Key_Left, Qt::ControlModifier);
    EXPECT_EQ(Markup(text), "Hello |there");
    press(Qt::Key_Left, Qt::ShiftModifier, 6);
    EXPECT_EQ(Markup(text), "|[Hello ]there");
    type("Oh ");
    EXPECT_EQ(Markup(text), "Oh |there");
    ASSERT_EQ(stack.count(), made + 5);
    EXPECT_EQ(stack.text(made + 3), "Replace character");

    // A double click in the middle of a word selects the word.
    project::TextLayer::TokenPtr e = text->Text().First();
    for (int i = 0; e && i < 5; ++i) // "Oh the"
        e = e->Next();
    ASSERT_TRUE(e);
    kcore::matl::KtPoint2_32f a, b;
    ASSERT_TRUE(document->GetGlaro()->GetCursorPosition(text, e, a, b));
    const QPoint inWord = PanePoint(text, {(a.x + b.x) / 2, (a.y + b.y) / 2}, false);
    // QtTest's double click is a press and the double-click event; the release that ends it is the
    // window system's.
    QTest::mouseClick(viewport, Qt::LeftButton, {}, inWord);
    QTest::mouseDClick(viewport, Qt::LeftButton, {}, inWord);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, inWord);
    EXPECT_EQ(plain(), "Oh there");
    EXPECT_EQ(Markup(text).count(QLatin1Char('[')), 1);
    EXPECT_TRUE(Markup(text).contains("[there]")) << Markup(text).toStdString();
    type("!");
    EXPECT_EQ(plain(), "Oh !");

    // Each step comes back off whole, in order, and goes back on.
    const QStringList before{"Oh there", "Othere", "Hello there", "Hello ", "Hello world", ""};
    const int steps = stack.count();
    for (const QString& expected : before) {
        stack.undo();
        EXPECT_EQ(plain(), expected) << "after undoing to step " << stack.index();
    }
    EXPECT_EQ(stack.index(), made);
    while (stack.index() < steps)
        stack.redo();
    EXPECT_EQ(plain(), "Oh !");
}

TEST_F(ViewerPanelWindow, TheTextToolPickedAgainLeavesTheKeysToTheText) {
    MakePanelsActiveOnFocus();
    ASSERT_NO_FATAL_FAILURE(ShowNewProjectsEffectsScreen());
    const auto shot = AddShot();
    ASSERT_NO_FATAL_FAILURE(ShowShot(shot));
    ASSERT_TRUE(ActivateWindow());
    // Away from the shot's start, so that an In or Out point set by a key would show.
    shot->SetCurrentTimeIndicator(40);
    const int in = shot->InPoint();
    const int out = shot->OutPoint();

    ClickTool(2);
    ClickTool(2);
    std::shared_ptr<project::TextLayer> text;
    ASSERT_NO_FATAL_FAILURE(DrawTextLayer(shot, text));
    // Each key is waited for in the text.
    const auto typeIntoText = [&](const std::string& typed) {
        for (const char c : typed) {
            const QString want = Markup(text).chopped(1) + QLatin1Char(c) + QLatin1Char('|');
            QTest::keyClick(window.windowHandle(), c);
            ASSERT_TRUE(kittest::WaitFor([&] { return Markup(text) == want; }, 1500))
                << "'" << c << "' did not reach the text, which reads " << Markup(text).toStdString();
        }
    };
    // i, o and space are the shot's In, Out and play keys everywhere but in text.
    ASSERT_NO_FATAL_FAILURE(typeIntoText("io oi"));
    EXPECT_EQ(Markup(text).toStdString(), "io oi|");
    // Picked again in the middle of the typing.
    ClickTool(2);
    ASSERT_NO_FATAL_FAILURE(typeIntoText(" io"));
    EXPECT_EQ(Markup(text).toStdString(), "io oi io|");
    EXPECT_EQ(shot->InPoint(), in);
    EXPECT_EQ(shot->OutPoint(), out);
}

TEST_F(ViewerPanelWindow, KeysTypedIntoTextWhileTheShotPlaysStopItAndReachTheText) {
    MakePanelsActiveOnFocus();
    // As the program starts it.
    ASSERT_EQ(document->GetVimra()->InitializePlaybackEngine(nullptr), 0);
    ASSERT_NO_FATAL_FAILURE(ShowNewProjectsEffectsScreen());
    const auto shot = AddShot();
    ASSERT_NO_FATAL_FAILURE(ShowShot(shot));
    ASSERT_TRUE(ActivateWindow());
    ClickTool(2);
    std::shared_ptr<project::TextLayer> text;
    ASSERT_NO_FATAL_FAILURE(DrawTextLayer(shot, text));
    Type("x");
    ASSERT_EQ(Markup(text), "x|");

    // Play from the transport strip, which ignores play for its first half second; the click takes
    // the keys to its button.
    QTest::qWait(600);
    QTest::mouseClick(static_cast<QWidget*>(viewerPanel->Playback()->PlayButton()), Qt::LeftButton);
    ASSERT_TRUE(viewerPanel->IsPlaying());
    ASSERT_TRUE(kittest::WaitFor([&] { return shot->CurrentTimeIndicator() > 0; }, 5000)) << "the shot plays";
    // The key that stops the shot is typed too, where the caret is, and so are the others.
    Type("a");
    EXPECT_FALSE(viewerPanel->IsPlaying()) << "the first key stopped the shot";
    EXPECT_EQ(Markup(text), "xa|");
    Type("bc");
    EXPECT_TRUE(kittest::WaitFor([&] { return !pane->Scene()->IsPlaying(); }, 2000));
    EXPECT_EQ(Markup(text), "xabc|");
    EXPECT_TRUE(text->IsEditingMode());
}

TEST_F(ViewerPanelWindow, DeleteInAMaskPointsMenuTakesThePointAwayInOneUndoStep) {
    MakePanelsActiveOnFocus();
    ASSERT_NO_FATAL_FAILURE(ShowNewProjectsEffectsScreen());
    const auto shot = AddShot();
    const project::ProjectPtr project = app->GetDocument()->GetProject();
    const project::SolidAssetPtr red =
        project::SolidAsset::Create(L"Red", {1.0f, 0.0f, 0.0f, 1.0f}, 400, 300, project::PAR_Square);
    project->Assets().AddAsset(red);
    const project::AssetLayerPtr plane = project::AssetLayer::Create(red);
    plane->SetParentComposition(shot);
    plane->SetEndFrame(250);
    shot->AddLayer(plane);
    ASSERT_NO_FATAL_FAILURE(ShowShot(shot));
    ASSERT_TRUE(ActivateWindow());
    QUndoStack& stack = *CommandProcessor::Instance().GetUndoStack();

    QTest::mouseClick(viewport, Qt::LeftButton, {}, PanePoint(plane, {0, 0}));
    ASSERT_TRUE(kittest::WaitFor(
        [&] { return shotModel->SelectedIds({common::DataTypeAssetLayer}).contains(plane->ID()); }));
    ClickTool(3);
    Drag(PanePoint(plane, {-120, -90}), PanePoint(plane, {120, 90}));
    ASSERT_EQ(plane->Masks().Count(), 1u);
    const project::MaskPtr mask = plane->Masks()[0];
    ASSERT_EQ(mask->PathPoints().Count(), 4u);
    ClickTool(5);
    ASSERT_EQ(pane->Scene()->ToolMode()->Type(), viewer::ToolFreehandMask);
    const project::PathPointPtr corner = mask->PathPoints()[2];
    const QPoint at = PanePoint(plane, boost::get<kcore::matl::KtPoint2_32f>(
                                           corner->Animation().StaticValue(project::keys::kPosition)));
    QTest::mouseClick(viewport, Qt::LeftButton, {}, at);
    ASSERT_EQ(shotModel->SelectedPathPoints(), QList<kcore::KtID>{corner->ID()});
    const int steps = stack.count();

    // The menu runs modally: its "Delete" is clicked once it shows.
    QStringList offered;
    QTimer chooser;
    chooser.setInterval(20);
    QObject::connect(&chooser, &QTimer::timeout, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu || !menu->isVisible())
            return;
        chooser.stop();
        for (QAction* action : menu->actions())
            offered << action->text();
        for (QAction* action : menu->actions())
            if (action->text() == QLatin1String("Delete"))
                QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
    });
    chooser.start();
    QTest::mouseClick(viewport, Qt::RightButton, {}, at);
    ASSERT_TRUE(kittest::WaitFor([&] { return !chooser.isActive(); })) << "no menu over the point";
    EXPECT_EQ(offered,
              (QStringList{"Make Curved Locked", "Make Curved Unlocked", "Make Linear", "", "Delete"}));

    ASSERT_TRUE(kittest::WaitFor([&] { return mask->PathPoints().Count() == 3u; }))
        << "the menu's Delete took no point away";
    for (const project::PathPointPtr& point : mask->PathPoints())
        EXPECT_NE(point, corner);
    ASSERT_EQ(stack.count(), steps + 1);
    EXPECT_EQ(stack.text(steps), "Delete selected mask points");
    EXPECT_EQ(shot->Layers().Count(), 1u) << "the plane stays";
    stack.undo();
    ASSERT_EQ(mask->PathPoints().Count(), 4u);
    EXPECT_EQ(mask->PathPoints()[2], corner);
}

TEST_F(ViewerPanelWindow, AParticleEffectDroppedOnTheShotsTimelineEndsWithTheShot) {
    apptest::ScriptedPrompts prompts;
    prompts.buttons = {QMessageBox::Yes}; // the camera a 2D shot needs for a 3D effect
    ASSERT_NO_FATAL_FAILURE(ShowNewProjectsEffectsScreen());
    const auto shot = AddShot();
    ASSERT_NO_FATAL_FAILURE(ShowShot(shot));
    CompositionTimelinePanel* tab = Effects()->GetPanelManager()->CompositionPanel(shot->ID());
    ASSERT_NE(tab, nullptr);
    composition::LayerTimelineGpxView* timeline = tab->Timeline()->LayerTimeline();
    QWidget* target = timeline->viewport();
    ASSERT_TRUE(target->isVisible());

    // What the effects panel's drag of the particle effect carries, let go over the timeline's middle.
    QMimeData mime;
    mime.setData(effects::Effect3DMimeType(), effects::WriteSinglePayload(QString::fromStdString(
                                                  pyrel::EffectGUID::Particle3DEffect.ToStdString())));
    const QPoint at(target->width() / 2, 10);
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDragMoveEvent move(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &move);
    ASSERT_TRUE(move.isAccepted()) << "the timeline takes the drag there";
    QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    ASSERT_TRUE(kittest::WaitFor([&] { return shot->Layers().Count() == 2u; }))
        << "the effect's layer and a camera";
    QTest::qWait(100);
    QDir().mkpath(QStringLiteral(LORVEX_ARTEFACT_DIR));
    window.grab().save(QStringLiteral(LORVEX_ARTEFACT_DIR "/particle-drop-timeline.png"));

    const int frames = shot->Settings().FrameCount();
    for (const project::LayerPtr& layer : shot->Layers()) {
        SCOPED_TRACE(int(layer->Type()));
        EXPECT_GT(layer->StartFrame(), 0) << "placed where it was let go";
        EXPECT_LT(layer->StartFrame(), frames);
        EXPECT_EQ(layer->EndFrame(), frames) << "its bar ends with the shot";
    }
}

// A still replaced on disk by another program while this one stays in front: the viewer's pane
// shows the new picture once the file has settled, whether it renders on its lane or on the
// program's thread, as an export would read it.
TEST_F(ViewerPanelWindow, AStillReplacedWhileTheProgramStaysInFrontIsShownAnew) {
    const QByteArray lane = qgetenv("LORVEX_VIEWER_LANE");
    const auto restore = qScopeGuard([&] {
        if (lane.isNull())
            qunsetenv("LORVEX_VIEWER_LANE");
        else
            qputenv("LORVEX_VIEWER_LANE", lane);
    });
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("still.png"));
    const auto write = [&](QColor colour, int secondsLater) {
        QImage image(720, 576, QImage::Format_RGB32);
        image.fill(colour);
        ASSERT_TRUE(image.save(path));
        // A second file of the same size written within the same second is the same file to the
        // program, as to the engines' caches: the replacement comes later, as a person's does.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(secondsLater),
                                     QFileDevice::FileModificationTime));
    };
    for (const char* onLane : {"1", "0"}) {
        SCOPED_TRACE(std::string("LORVEX_VIEWER_LANE=") + onLane);
        qputenv("LORVEX_VIEWER_LANE", onLane);
        ASSERT_NO_FATAL_FAILURE(write(Qt::green, 0));
        ASSERT_NO_FATAL_FAILURE(ShowNewProjectsEffectsScreen());
        const project::ProjectPtr project = app->GetDocument()->GetProject();
        // Imported with the media panel's button, as a person brings it in.
        media::MediaPanelWidget* media = nullptr;
        for (media::MediaPanelWidget* panel : window.findChildren<media::MediaPanelWidget*>())
            if (panel->isVisible())
                media = panel;
        ASSERT_NE(media, nullptr);
        apptest::ScriptedPrompts prompts;
        prompts.fileLists = {{path}};
        media->ImportButton()->MainButton()->click();
        ASSERT_EQ(project->Assets().All().Count(), 1u);
        const auto still = std::dynamic_pointer_cast<project::ImageAsset>(project->Assets().All()[0]);
        ASSERT_NE(still, nullptr);
        const auto shot = AddShot();
        const auto layer = project::AssetLayer::Create(still);
        layer->SetParentComposition(shot);
        layer->SetEndFrame(shot->Settings().FrameCount());
        shot->AddLayer(layer);
        still->AddInstance(layer);
        ASSERT_NO_FATAL_FAILURE(ShowShot(shot));
        const auto shows = [&](QColor colour) {
            return kittest::WaitFor(
                [&] {
                    const QImage shown = static_cast<QOpenGLWidget*>(viewport)->grabFramebuffer();
                    return bool(Near(shown.pixelColor(shown.width() / 2, shown.height() / 2), colour));
                },
                8000);
        };
        ASSERT_TRUE(shows(Qt::green));
        EXPECT_EQ(pane->Scene()->RenderLane() != nullptr, std::string(onLane) == "1");
        ASSERT_NO_FATAL_FAILURE(write(Qt::blue, 5));
        EXPECT_TRUE(shows(Qt::blue)) << "the pane kept the picture of the file it first read";
        // Once more, the file written anew in place of the old one.
        ASSERT_TRUE(QFile::remove(path));
        ASSERT_NO_FATAL_FAILURE(write(Qt::red, 10));
        EXPECT_TRUE(shows(Qt::red));
        viewerPanel->grab().save(QStringLiteral("viewer-replaced-still-lane-%1.png").arg(onLane));
        // The next New discards the import without asking.
        CommandProcessor::Instance().GetUndoStack()->clear();
    }
}

} // namespace
