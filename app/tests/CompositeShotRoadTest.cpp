// A composite shot edited the way a person does it in the running program: a new project, Start
// Editing, the media panel's New ▸ Composite Shot, then the shot's tab: new layers from its New
// Layer button, a layer picked in the tree, in the timeline and seen picked in the viewer, a key
// frame set and dragged, a bar dragged, and every step undone and redone.

#include "MainWindowFixture.h"
#include "WidgetTestSupport.h"

#include <common/dialogs/FileMenuWidget.h>
#include <common/dialogs/PlaneSettingsDialog.h>
#include <composition/CompositionPanel.h>
#include <composition/CompositionSettingsDialog.h>
#include <composition/LayerTimelineGpxView.h>
#include <composition/LayerTimelineItems.h>
#include <composition/LayerTimelinePropertyTree.h>
#include <docking/WindowSystemModel.h>
#include <kit/Button.h>
#include <kit/FileMenuButtons.h>
#include <kit/HyperlinkButton.h>
#include <kit/KeyframeControlWidget.h>
#include <kit/ToolButton.h>
#include <media/MediaActions.h>
#include <media/MediaPanelWidget.h>
#include <panels/CompositionTimelinePanel.h>
#include <panels/EffectsPanelManager.h>
#include <panels/MediaPanel.h>
#include <screens/EffectsScreen.h>
#include <screens/ProjectScreen.h>
#include <viewer/ControlManager.h>
#include <viewer/GraphicsScene.h>
#include <viewer/ViewerController.h>
#include <viewer/ViewerPanelWidget.h>
#include <window/MainAppWindow.h>

#include <project/AbstractLayer.h>
#include <project/AssetList.h>
#include <project/CompositionAsset.h>
#include <project/KeyFrameList.h>
#include <project/Project.h>
#include <project/PropertyKeys.h>
#include <project/PropertyManager.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QUndoStack>

#include <gtest/gtest.h>

using namespace oxel;
using namespace oxel::ui;
using namespace oxel::ui::common;

namespace {

// The fixture drives one real main window with synthetic mouse input. The window is a member, so
// it is built before SetUp runs and destroyed after TearDown; whatever the base class holds is
// built earlier and goes later.
class CompositeShotRoad : public apptest::MainWindowFixture {
protected:
    void SetUp() override {
        // The base goes first because app is used on the next line. The file menu is connected
        // after the application knows the window, and the test then reaches that menu through app.
        apptest::MainWindowFixture::SetUp();
        app->SetMainWindow(&window);
        window.ConnectFileMenu();
    }
    void TearDown() override {
        // A failed ASSERT leaves the test body at once, but TearDown still runs, so the picture
        // shows the window as the failure left it. It has to be taken before the base tears down.
        // The name is relative and lands in the working directory.
        if (HasFailure())
            window.grab().save(QStringLiteral("composite-shot-road-failure.png"));
        apptest::MainWindowFixture::TearDown();
    }
    AbstractScreen* Current() const {
        return qobject_cast<AbstractScreen*>(window.Screens()->currentWidget());
    }

    // Clicks the entry of the popup menu that open shows.
    static bool Choose(const std::function<void()>& open, const QString& entry) {
        // A menu may run its own event loop inside open, which then returns once the menu has
        // closed. The choice is therefore made by a timer started before open, whose ticks also
        // arrive inside that loop.
        bool chosen = false;
        QTimer picker;
        QObject::connect(&picker, &QTimer::timeout, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            // No popup yet: the timer keeps running and looks again at the next tick. Once a popup
            // is found the timer stops first, so a click that runs further events cannot start a
            // second choice.
            if (menu == nullptr)
                return;
            picker.stop();
            // The text has to match exactly and the entry has to be enabled. Otherwise the menu is
            // closed, which lets open return, and Choose reports false.
            for (QAction* action : menu->actions())
                if (action->text() == entry && action->isEnabled()) {
                    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
                    chosen = true;
                    return;
                }
            menu->close();
        });
        picker.start(50);
        open();
        // For a menu that does not block, this wait gives the timer a chance to fire. The timer
        // dies on return, so its references to the locals here cannot outlive them.
        QTest::qWait(50);
        return chosen;
    }
    // A click where the X server would deliver it: to the deepest widget under the point.
    static void ClickAt(QWidget* root, const QPoint& point) {
        QWidget* target = root->childAt(point);
        if (target == nullptr)
            target = root;
        QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(root, point));
    }
    // What the undo history may change of the shot, layer by layer.
    static QStringList ShotState(const project::CompositionAssetPtr& shot) {
        // Undo and redo are judged by comparing two of these lists, so layer order, names, ranges
        // and opacity keys all count. An asset layer named A over frames 0 to 50 with a key at 15
        // gives "A 0-50 key 15".
        QStringList lines;
        for (const project::LayerPtr& layer : shot->Layers()) {
            QString line = QStringLiteral("%1 %2-%3")
                               .arg(QString::fromStdWString(layer->Name()))
                               .arg(layer->StartFrame())
                               .arg(layer->EndFrame());
            if (layer->Type() == project::LayerType::AssetLayer)
                for (const int time : layer->Animation().KeyFrames(project::keys::kOpacity).Locations())
                    line += QStringLiteral(" key %1").arg(time);
            lines << line;
        }
        return lines;
    }

    MainAppWindow window;
};

TEST_F(CompositeShotRoad, ANewShotIsBuiltAndEditedThroughItsTab) {
    window.resize(1600, 1000);
    ASSERT_TRUE(kittest::ShowExposed(window));
    FileMenuWidget* menu = app->GetFileMenuWidget();
    ASSERT_NE(menu, nullptr);
    menu->UpdateRecentProjects();
    menu->show();
    QTest::mouseClick(menu->Items().at(0), Qt::LeftButton);
    auto* projectScreen = qobject_cast<ProjectScreen*>(Current());
    ASSERT_NE(projectScreen, nullptr);
    QTest::mouseClick(projectScreen->ApplyButton(), Qt::LeftButton);
    auto* effects = qobject_cast<EffectsScreen*>(Current());
    ASSERT_NE(effects, nullptr) << "Start Editing leads to the edit and effects screen";
    const std::shared_ptr<EffectsPanelManager> manager = effects->GetPanelManager();
    const project::ProjectPtr project = document->GetProject();

    // MEDIA ▸ New ▸ Composite Shot, and OK in its settings window.
    auto* mediaPanel = static_cast<MediaPanel*>(manager->Panel(PanelTypeMedia));
    ASSERT_NE(mediaPanel, nullptr);
    media::MediaPanelWidget* media = mediaPanel->Widget();
    ASSERT_TRUE(Choose([&] { QTest::mouseClick(media->NewButton(), Qt::LeftButton); }, "Composite Shot"));
    CompositionSettingsDialog* settings = nullptr;
    ASSERT_TRUE(kittest::WaitFor(
        [&] { return (settings = media->findChild<CompositionSettingsDialog*>()) != nullptr; }));
    QTest::mouseClick(settings->OkButton(), Qt::LeftButton);
    project::CompositionAssetPtr shot;
    CompositionTimelinePanel* tab = nullptr;
    // The assets are searched again on every poll, since shot and tab can appear at different
    // moments. Without a shot there is no identifier to ask for, so tab stays null and the wait
    // goes on.
    ASSERT_TRUE(kittest::WaitFor([&] {
        for (const project::AssetPtr& asset : project->Assets().All())
            if (asset->Type() == project::AssetType::CompositionAsset)
                shot = std::static_pointer_cast<project::CompositionAsset>(asset);
        tab = shot ? manager->CompositionPanel(shot->ID()) : nullptr;
        return tab != nullptr && tab->isVisible();
    })) << "the new shot's tab opens";
    composition::CompositionPanel* panel = tab->Timeline();
    const composition::CompositionModelPtr model = panel->Model();
    composition::LayerTimelineGpxView* timeline = panel->LayerTimeline();
    composition::LayerTimelinePropertyTree* tree = panel->LayerTree();
    QUndoStack& stack = *CommandProcessor::Instance().GetUndoStack();
    // Whatever the stack holds by now lies below this index. The undo loop at the end stops here,
    // which leaves the shot itself in place in its first state.
    const int start = stack.index();
    const QStringList empty = ShotState(shot);

    // Three new layers from the New Layer button: a plane through its window, a grade, a camera.
    ASSERT_TRUE(Choose([&] { QTest::mouseClick(panel->NewLayerButton(), Qt::LeftButton); }, "Plane"));
    PlaneSettingsDialog* plane = nullptr;
    ASSERT_TRUE(
        kittest::WaitFor([&] { return (plane = panel->findChild<PlaneSettingsDialog*>()) != nullptr; }));
    QTest::mouseClick(plane->OkButton(), Qt::LeftButton);
    ASSERT_TRUE(kittest::WaitFor([&] { return shot->Layers().Count() == 1; }));
    // Unlike the plane, these two are read as soon as Choose returns, with no window to confirm.
    // At(0) is expected to be the newest layer, so new layers have to go in at the front of the
    // list.
    for (const char* kind : {"Grade", "Camera"}) {
        ASSERT_TRUE(Choose([&] { QTest::mouseClick(panel->NewLayerButton(), Qt::LeftButton); }, kind))
            << kind;
        // The new layer is picked everywhere, also after the Controls panel built its rows.
        const project::LayerPtr made = shot->Layers().At(0);
        // Comparing with a list of one identifier also proves that the layer made before it is no
        // longer selected.
        EXPECT_EQ(model->SelectedIds({DataTypeAssetLayer, DataTypeGradeLayer, DataTypeCameraLayer}),
                  QList<kcore::KtID>{made->ID()})
            << kind;
        EXPECT_EQ(tree->selectedItems(), QList<QTreeWidgetItem*>{tree->TreeWidgetItem(made->ID())}) << kind;
    }
    ASSERT_EQ(shot->Layers().Count(), 3u);
    for (const project::LayerPtr& layer : shot->Layers()) {
        EXPECT_NE(tree->TreeWidgetItem(layer->ID()), nullptr);
        EXPECT_NE(timeline->FindTrackItem(layer->ID()), nullptr);
    }
    project::LayerPtr planeLayer, gradeLayer;
    for (const project::LayerPtr& layer : shot->Layers()) {
        if (layer->Type() == project::LayerType::AssetLayer)
            planeLayer = layer;
        if (layer->Type() == project::LayerType::GradeLayer)
            gradeLayer = layer;
    }
    ASSERT_TRUE(planeLayer && gradeLayer);
    QTest::qWait(100);
    window.grab().save(QStringLiteral(LORVEX_ARTEFACT_DIR "/composite-shot-road-layers.png"));

    // The plane picked in the tree: its bar is picked in the timeline and it shows its arrows in the viewer.
    const QRect planeRow = tree->visualItemRect(tree->TreeWidgetItem(planeLayer->ID()));
    ClickAt(tree->viewport(), QPoint(planeRow.left() + 60, planeRow.center().y()));
    EXPECT_EQ(model->SelectedIds({DataTypeAssetLayer, DataTypeGradeLayer, DataTypeCameraLayer}),
              QList<kcore::KtID>{planeLayer->ID()});
    auto* planeBar =
        static_cast<composition::LayerTrackGpxItem*>(timeline->FindTrackItem(planeLayer->ID()))->Bar();
    auto* gradeBar =
        static_cast<composition::LayerTrackGpxItem*>(timeline->FindTrackItem(gradeLayer->ID()))->Bar();
    EXPECT_TRUE(planeBar->IsSelectedInModel());
    auto* viewer = window.findChild<viewer::ViewerPanelWidget*>();
    ASSERT_NE(viewer, nullptr);
    // Controller, kind and panes are tested in this order on every poll because the viewer may
    // still be changing over to the shot; front() needs a list that is not empty.
    EXPECT_TRUE(kittest::WaitFor(
        [&] {
            if (!viewer->Controller() || viewer->Controller()->Kind() != viewer::ViewModelType::Composition ||
                viewer->Controller()->Panes().empty())
                return false;
            const viewer::ViewPtr pane = viewer->Controller()->Panes().front();
            for (const viewer::ControlPtr& control :
                 pane->Scene()->ControlManager().ControlsOfType(viewer::ControlArrow))
                if (control->IsActive())
                    return true;
            return false;
        },
        8000))
        << "the viewer shows the picked layer's arrows";
    EXPECT_TRUE(panel->LayerPropertiesButton()->isEnabled());

    // The grade's bar picked in the timeline: the tree follows.
    const auto at = [&](double frame, double y) {
        // One frame is 40 units wide in the root item, so frame 10 lies at x 400. The point then
        // goes through the scene to viewport pixels, and the difference of two such points serves
        // as a drag distance.
        return timeline->mapFromScene(timeline->RootItem()->mapToScene(QPointF(frame * 40, y)));
    };
    const double gradeY = timeline->FindTrackItem(gradeLayer->ID())->y() + 10;
    QTest::mouseClick(timeline->viewport(), Qt::LeftButton, {}, at(gradeLayer->StartFrame() + 3, gradeY));
    EXPECT_TRUE(gradeBar->IsSelectedInModel());
    EXPECT_FALSE(planeBar->IsSelectedInModel());
    EXPECT_TRUE(tree->TreeWidgetItem(gradeLayer->ID())->isSelected());
    EXPECT_FALSE(tree->TreeWidgetItem(planeLayer->ID())->isSelected());

    // A key frame on the plane's opacity at frame 10 from the panel's key-frame button, then its
    // icon dragged 5 frames later in the timeline.
    const TreeItemPtr opacity = model->PropertyItem(planeLayer->ID(), project::keys::kOpacity);
    // The row is opened and selected first: the key-frame button is expected to be enabled for the
    // selected property, and the key's icon has to be visible further down. The button then sets
    // the key at the shot's current time, here 10.
    model->ExpandToObject(opacity->ObjectID());
    model->Select({{DataTypePropertyRow, {opacity->ObjectID()}}}, DataTypePropertyRow, opacity->ObjectID());
    ASSERT_TRUE(panel->KeyFrameControl()->isEnabled());
    shot->SetCurrentTimeIndicator(10);
    QTest::mouseClick(panel->KeyFrameControl()->ToggleButton(), Qt::LeftButton);
    const project::KeyFrameList& keys = planeLayer->Animation().KeyFrames(project::keys::kOpacity);
    ASSERT_EQ(keys.Count(), 1u);
    const kcore::KtID key = keys.Identifiers().front();
    // The key is followed by its identifier, because its time changes in the drag; -1 means that
    // the list no longer holds it.
    const auto timeOf = [&] {
        int time = -1;
        keys.Exists(key, &time);
        return time;
    };
    composition::KeyFrameGpxItem* icon =
        composition::LayerTimelineGpxView::FindItem(timeline->KeyFrameItems(), key, false);
    ASSERT_NE(icon, nullptr);
    ASSERT_TRUE(icon->isVisible());
    const QPoint iconAt = timeline->mapFromScene(icon->mapToScene(icon->boundingRect().center()));
    const int keyTime = timeOf();
    EXPECT_EQ(icon->x(), 10 * 40);
    // The icon starts at 10 * 40 = 400 and is moved by five frames, 200 units, so it has to come
    // to rest at 600.
    kittest::Drag(timeline->viewport(), iconAt, at(15, 0) - at(10, 0));
    EXPECT_GT(timeOf(), keyTime);
    EXPECT_EQ(icon->x(), 15 * 40);

    // The grade's bar dragged 20 frames later.
    const int gradeStart = gradeLayer->StartFrame();
    kittest::Drag(timeline->viewport(), at(gradeStart + 3, gradeY), at(20, 0) - at(0, 0));
    EXPECT_EQ(gradeLayer->StartFrame(), gradeStart + 20);
    EXPECT_EQ(gradeBar->x(), (gradeStart + 20) * 40);
    QTest::qWait(100);
    window.grab().save(QStringLiteral(LORVEX_ARTEFACT_DIR "/composite-shot-road-edited.png"));

    // Every step back to the empty shot, and forward again.
    const QStringList edited = ShotState(shot);
    const int end = stack.index();
    // Six steps are the least: three layers added, the key set, the key dragged and the bar
    // dragged. More are allowed, since the loops below go by the stack's index and not by a count.
    ASSERT_GE(end - start, 6);
    while (stack.index() > start)
        stack.undo();
    EXPECT_EQ(ShotState(shot), empty);
    EXPECT_EQ(timeline->TrackItems().size(), 0);
    EXPECT_EQ(tree->topLevelItemCount(), 0);
    while (stack.index() < end)
        stack.redo();
    EXPECT_EQ(ShotState(shot), edited);
    // The undo emptied the timeline, so the bar is looked up again instead of using gradeBar, and
    // the key's icon is found by the identifier that redo has to bring back.
    EXPECT_EQ(
        static_cast<composition::LayerTrackGpxItem*>(timeline->FindTrackItem(gradeLayer->ID()))->Bar()->x(),
        (gradeStart + 20) * 40);
    EXPECT_NE(composition::LayerTimelineGpxView::FindItem(timeline->KeyFrameItems(), key, false), nullptr);
    // gtest evaluates the streamed text only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(messages.empty()) << messages.front();
}

} // namespace
