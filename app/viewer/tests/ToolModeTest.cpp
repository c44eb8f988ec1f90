// The tool modes' shared part over a real composite-shot pane and layer pane: the controls each tool
// registers, its rubber band, keys offered to the controls, the panel shortcuts it turns on or off,
// and the panel's shortcut actions.

#include <viewer/CompositionViewModel.h>
#include <viewer/GraphicsScene.h>
#include <viewer/LayerViewModel.h>
#include <viewer/ToolMode.h>
#include <viewer/ViewerData.h>

#include "CompositionTestKit.h"
#include "RenderEngine.h"
#include "SinglePane.h"

#include <kit/ShortcutsController.h>
#include <model/CommandProcessor.h>
#include <model/SignalSlotController.h>

#include <viewer/AbstractContextMenu.h>
#include <viewer/CameraController.h>
#include <viewer/ViewportMapping.h>

#include <project/PropertyKeys.h>
#include <project/TextLayer.h>

#include <QDialog>
#include <QSignalSpy>
#include <QUndoStack>

#include <QAction>
#include <QKeyEvent>
#include <QSignalMapper>
#include <QWidget>

#include <gtest/gtest.h>

#include <map>

namespace {

using namespace comptest;
using namespace oxel::ui::viewer;
using Registry = std::map<int, int>;
using kcore::matl::KtPoint2_32f;
using kcore::matl::KtPoint3_32f;

// Maps a DataType number to the control type made for it: in the text tool's row below, {1506, 19}
// gives text layers control 19.
const Registry kObjects = {{1203, 1},  {1506, 18}, {1500, 2},  {1504, 2},
                           {1502, 30}, {1503, 32}, {1505, 11}, {1501, 9}};

// A panel part that hears its shortcuts.
class ShortcutTarget : public QWidget {
    Q_OBJECT
public slots:
    // Keeps the ids in the order they arrive, so a test can check both which shortcut fired and
    // when.
    void SlotShortcutTriggered(int id) { heard << id; }

public:
    QList<int> heard;
};

// Offers one shot pane and one layer pane over the same model and viewer data. The scene belongs
// to the shot pane, yet the tests also pass it to tools made for the layer pane.
class ToolModeTest : public ::testing::Test, public ShotFixture {
protected:
    ToolModeTest() {
        // Start comes first, since the lines below use the document, project and shot.
        Start();
        apptest::UseEngine(document, project);
        // Each panel state gets its single pane before the view models are made, as both are built
        // for pane index 0.
        viewertest::AddSinglePane(shot->ViewerPanelState());
        viewertest::AddSinglePane(shot->LayerPanelState());
        for (const project::LayerPtr& layer : shot->Layers())
            layer->SetEndFrame(250);
        // The tests register the panel's shortcut actions under this id.
        data->panelId = KtID::Generate();
        shotPane = std::make_shared<CompositionViewModel>(model, 0, data);
        layerPane = std::make_shared<LayerViewModel>(model, 0, data);
        scene = std::make_unique<GraphicsScene>(shotPane);
    }
    std::shared_ptr<ViewerData> data = std::make_shared<ViewerData>();
    std::shared_ptr<CompositionViewModel> shotPane;
    std::shared_ptr<LayerViewModel> layerPane;
    // Declared last and so destroyed first, while the panes and the viewer data still exist.
    std::unique_ptr<GraphicsScene> scene;
};

TEST_F(ToolModeTest, EachToolRegistersItsControlsForItsPane) {
    // One row for each tool id, with the registry expected in the shot pane, the one in the layer
    // pane, and whether the tool has a rubber band in the shot pane.
    const struct {
        int id;
        Registry shot;
        Registry layer;
        bool rubberBand;
    } cases[] = {
        {1001, kObjects, {{1500, 2}}, true},
        {1002, kObjects, {{1500, 2}}, false},
        {1003, {{1506, 19}}, {{1506, 19}}, true},
        {1004, {{1500, 27}, {1506, 27}, {1504, 27}}, {{1500, 27}}, false},
        {1005, {{1500, 27}, {1506, 27}, {1504, 27}}, {{1500, 27}}, false},
        {1006, {{1500, 22}, {1506, 22}, {1504, 22}}, {{1500, 22}}, false},
        {1007, kObjects, kObjects, false},
    };
    // The whole maps are compared, so a control registered in excess fails as surely as a missing
    // one.
    for (const auto& c : cases) {
        const auto inShot = CreateToolMode(scene.get(), shotPane, c.id);
        EXPECT_EQ(inShot->Selection().Controls().ControlTypes(), c.shot) << c.id;
        EXPECT_EQ(inShot->IsRubberBandShown(), c.rubberBand) << c.id;
        const auto inLayer = CreateToolMode(scene.get(), layerPane, c.id);
        EXPECT_EQ(inLayer->Selection().Controls().ControlTypes(), c.layer) << c.id;
    }

    // The registry is applied at once: the selection tool gives the shot's asset and grade layers
    // their controls.
    const auto selection = CreateToolMode(scene.get(), shotPane, ToolSelection);
    EXPECT_TRUE(selection->Selection().Controls().Find(asset->ID()));
    EXPECT_TRUE(selection->Selection().Controls().Find(grade->ID()));
}

TEST_F(ToolModeTest, RubberBandsKeysAndRefreshes) {
    // Both colours are out parameters. The variables are reused for the second tool, whose
    // expected values differ from the first, so stale values would fail.
    QColor outline, fill;
    const auto selection = CreateToolMode(scene.get(), shotPane, ToolSelection);
    selection->GetRubberBandColours(outline, fill);
    EXPECT_EQ(outline, QColor(255, 255, 255, 255));
    EXPECT_EQ(fill, QColor(255, 255, 255, 64));
    const auto text = CreateToolMode(scene.get(), shotPane, ToolText);
    text->GetRubberBandColours(outline, fill);
    EXPECT_EQ(outline, QColor(0, 127, 255, 255));
    // Alpha 0 leaves the text tool's band unfilled, while the selection tool fills its own at
    // alpha 64 of 255.
    EXPECT_EQ(fill, QColor(255, 255, 255, 0));
    // The view changes after the tool was made, so the tool must read the pane's state on each
    // question and not keep an early answer.
    shotPane->ViewState().type = oxel::project::PanelRenderState::ViewTop;
    EXPECT_FALSE(text->IsRubberBandShown()) << "no text is placed in a free view";

    // Nobody takes a key in a tool without controls; a refresh asks for a redraw.
    const auto textInLayer = CreateToolMode(scene.get(), layerPane, ToolText);
    QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);
    textInLayer->HandleKeyPress(&key);
    EXPECT_TRUE(textInLayer->Selection().Controls().IsIdle());
    int redraws = 0;
    // Counts the signal itself; the tool asks for the redraw and leaves the drawing to whoever
    // listens.
    QObject::connect(textInLayer.get(), &ToolMode::RefreshView, [&] { ++redraws; });
    textInLayer->HandleRefresh();
    EXPECT_EQ(redraws, 1);
}

TEST_F(ToolModeTest, TheTextToolTakesThePanelShortcutsAwayAndTheOthersGiveThemBack) {
    const auto controller = document->GetShortcutsController();
    ASSERT_TRUE(controller);
    ShortcutTarget panel;
    RegisterShortcutActions(data->panelId,
                            {common::ShortcutViewerSelectionTool, common::ShortcutViewerHandTool},
                            controller.get(), &panel);
    // Tool modes reach the panel's actions through the viewer data, so the list must be filled
    // before a tool is activated.
    data->shortcutActions = panel.actions();
    ASSERT_EQ(data->shortcutActions.size(), 2);
    // Remembers the keys now, because activating the text tool empties them and the hand tool must
    // bring back the same ones.
    const QList<QKeySequence> keys = data->shortcutActions[0]->shortcuts();
    ASSERT_FALSE(keys.isEmpty()) << "the selection tool's shortcut has a key";

    // The mode is a temporary that is gone by the end of this line. The next check shows that
    // destroying it does not restore the shortcuts; activating another tool does.
    CreateToolMode(scene.get(), shotPane, ToolText)->HandleActivate();
    EXPECT_TRUE(data->shortcutActions[0]->shortcuts().isEmpty());
    CreateToolMode(scene.get(), shotPane, ToolHand)->HandleActivate();
    EXPECT_EQ(data->shortcutActions[0]->shortcuts(), keys);

    // Triggered actions reach the panel with their ids; an empty list makes only the mapper.
    data->shortcutActions[1]->trigger();
    data->shortcutActions[0]->trigger();
    EXPECT_EQ(panel.heard, (QList<int>{5001, 5000}));
    ShortcutTarget empty;
    RegisterShortcutActions(data->panelId, {}, controller.get(), &empty);
    EXPECT_TRUE(empty.actions().isEmpty());
    EXPECT_EQ(empty.findChildren<QSignalMapper*>().size(), 1);
}

TEST_F(ToolModeTest, TheSelectionToolSelectsClicksAndRubberBands) {
    // The shot's layers get their stand-in controls, which cover nothing; selection then comes
    // from what the engine drew: the plane in the middle of the frame (the grade layer, which
    // would cover the whole frame above it, is hidden).
    grade->SetVisible(false);
    // With the viewport as large as the shot, half the width and height are the middle of the
    // frame in pane pixels.
    shotPane->SetViewportSize(shot->Width(), shot->Height());
    shotPane->CreateView(unsigned(shot->Width()), unsigned(shot->Height()), 2);
    // Selection asks the engine what was drawn, so the shot is handed over before the first click.
    shotPane->HandOverToGlaro();
    const auto tool = CreateToolMode(scene.get(), shotPane, ToolSelection);
    const int cx = shot->Width() / 2;
    const int cy = shot->Height() / 2;

    MouseState state;
    // Press and release on the same pixel make a click, as opposed to the rubber band below.
    state.Press(cx, cy, Qt::LeftButton, Qt::NoModifier);
    tool->HandleMousePress(state);
    state.Release(cx, cy, Qt::LeftButton, Qt::NoModifier);
    tool->HandleMouseRelease(state);
    EXPECT_EQ(model->Selection().selection.value(common::DataTypeAssetLayer), QList<KtID>{asset->ID()});

    // A click beside the plane selects nothing.
    state.Press(5, 5, Qt::LeftButton, Qt::NoModifier);
    tool->HandleMousePress(state);
    state.Release(5, 5, Qt::LeftButton, Qt::NoModifier);
    tool->HandleMouseRelease(state);
    EXPECT_TRUE(model->Selection().selection.isEmpty());

    // A rubber band from a corner over the middle catches the plane, and its release keeps it.
    state.Press(2, 2, Qt::LeftButton, Qt::NoModifier);
    tool->HandleMousePress(state);
    state.Move(cx + 20, cy + 20, Qt::NoModifier);
    tool->HandleMouseMove(state);
    state.Release(cx + 20, cy + 20, Qt::LeftButton, Qt::NoModifier);
    tool->HandleMouseRelease(state);
    EXPECT_EQ(model->Selection().selection.value(common::DataTypeAssetLayer), QList<KtID>{asset->ID()});
}

TEST_F(ToolModeTest, TheHandPansWithTheLeftOrMiddleButtonOnly) {
    const auto hand = CreateToolMode(scene.get(), shotPane, ToolHand);
    int heard = 0;
    // Counts how often the pane is told of a camera change; the check at the end of the loop wants
    // one for each mouse event.
    QObject::connect(scene->CameraController().get(), &CameraController::SignalCameraChanged,
                     [&] { ++heard; });
    const struct {
        Qt::MouseButton button;
        bool pans;
    } cases[] = {{Qt::LeftButton, true}, {Qt::MiddleButton, true}, {Qt::RightButton, false}};
    for (const auto& c : cases) {
        // Pan and counter are set back for each button, because the pane keeps its state from one
        // case to the next.
        shotPane->ViewState().texturePosition = {0, 0};
        heard = 0;
        MouseState state;
        state.Press(100, 100, c.button, Qt::NoModifier);
        hand->HandleMousePress(state);
        state.Move(110, 95, Qt::NoModifier);
        hand->HandleMouseMove(state);
        state.Release(110, 95, c.button, Qt::NoModifier);
        hand->HandleMouseRelease(state);
        // The pointer goes from (100, 100) to (110, 95), that is 10 right and 5 up. Texture y
        // grows upwards, so the pan is (10, 5) and not (10, -5).
        const KtPoint2_32f expected = c.pans ? KtPoint2_32f(10, 5) : KtPoint2_32f(0, 0);
        EXPECT_EQ(shotPane->ViewState().texturePosition, expected) << c.button;
        EXPECT_EQ(heard, c.pans ? 3 : 0) << "press, move and release each tell the pane";
    }
}

TEST_F(ToolModeTest, TheOrbitTurnsAboutWhatIsUnderThePointer) {
    shotPane->ViewState().type = oxel::project::PanelRenderState::ViewPerspective;
    shotPane->ViewState().cameraPosition = KtPoint3_32f(0, 0, 1000);
    shotPane->SetViewportSize(shot->Width(), shot->Height());
    // The scene is built again once the view type and camera position are set, and the view is
    // recreated from them before the orbit tool starts.
    scene = std::make_unique<GraphicsScene>(shotPane);
    scene->CameraController()->RecreateView();
    scene->SetToolMode(ToolOrbit);
    // The cast is unchecked and relies on the orbit tool having been set in the line before.
    auto& active = static_cast<OrbitToolMode&>(*scene->ToolMode());

    // Nothing three-dimensional under the pointer: the world origin.
    EXPECT_EQ(active.PickPivot(shot->Width() / 2, shot->Height() / 2), KtPoint3_32f(0, 0, 0));
    const KtPoint3_32f before = shotPane->ViewState().cameraPosition;
    MouseState state;
    // The right button makes the same movement as the left one further down, so the button is the
    // only difference between the two results.
    state.Press(300, 200, Qt::RightButton, Qt::NoModifier);
    active.HandleMousePress(state);
    state.Move(340, 200, Qt::NoModifier);
    active.HandleMouseMove(state);
    EXPECT_EQ(shotPane->ViewState().cameraPosition, before) << "the right button does nothing";
    state.Release(340, 200, Qt::RightButton, Qt::NoModifier);
    active.HandleMouseRelease(state);

    state.Press(300, 200, Qt::LeftButton, Qt::NoModifier);
    active.HandleMousePress(state);
    state.Move(340, 200, Qt::NoModifier);
    active.HandleMouseMove(state);
    // The press at (300, 200) found nothing three-dimensional either, so the turn goes about the
    // origin.
    EXPECT_EQ(active.Pivot(), KtPoint3_32f(0, 0, 0));
    EXPECT_FALSE(shotPane->ViewState().cameraPosition == before);
    // With the pivot at the origin, the length of the camera position is its distance to the
    // centre.
    const float distance = [&] {
        const KtPoint3_32f p = shotPane->ViewState().cameraPosition;
        return std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
    }();
    const float start = std::sqrt(before.x * before.x + before.y * before.y + before.z * before.z);
    // The start distance is 1000, so the orbit may drift by no more than 1.
    EXPECT_NEAR(distance, start, start * 1e-3f) << "an orbit keeps the distance to its centre";

    // A 3D layer under the pointer gives the pivot on its plane.
    grade->SetDimensions(project::LayerDimensions::Plane3D);
    grade->Animation().SetStaticValue(project::keys::kPosition, KtPoint3_32f(0, 0, -200));
    // The asset is hidden so that it can't be hit in place of the grade layer, which covers the
    // whole frame.
    asset->SetVisible(false);
    // The engine must get the changed layers before it is asked for a hit.
    shotPane->HandOverToGlaro();
    const KtPoint3_32f hit = active.PickPivot(shot->Width() / 2, shot->Height() / 2);
    // The camera has orbited and the ray comes in at a slant, so x and y are left open. The layer
    // is not rotated, so a hit anywhere on it has z -200.
    EXPECT_NEAR(hit.z, -200.0f, 1.0f);
}

TEST_F(ToolModeTest, TheTextToolMarksTextEditingForItsLife) {
    const auto hub = document->GetSignalSlotController();
    // The spies must exist before the tool, since the first signal is sent while the tool is being
    // made.
    QSignalSpy begun(hub.get(), &common::SignalSlotController::SignalTextEditingBegin);
    QSignalSpy ended(hub.get(), &common::SignalSlotController::SignalTextEditingEnd);
    {
        // The inner block ends the tool's life. Nothing activates it, so the signals hang on
        // construction and destruction alone.
        const auto text = CreateToolMode(scene.get(), shotPane, ToolText);
        EXPECT_EQ(begun.count(), 1);
        EXPECT_EQ(ended.count(), 0);
    }
    EXPECT_EQ(ended.count(), 1);
}

TEST_F(ToolModeTest, TheTextToolMakesNewTextFromTheDialogOrARubberBand) {
    QWidget panel;
    // The text tool's dialog becomes a child of this widget, which is how the test finds it.
    data->panel = &panel;
    shotPane->SetViewportSize(shot->Width(), shot->Height());
    const auto text = CreateToolMode(scene.get(), shotPane, ToolText);
    // The count before any text is made; later checks are relative to it, so they don't depend on
    // what the fixture puts in the shot.
    const int layers = int(shot->Layers().Count());

    // A click opens the dialog at the click; its OK makes the layer there.
    MouseState state;
    state.Press(100, 80, Qt::LeftButton, Qt::NoModifier);
    text->HandleMousePress(state);
    state.Release(100, 80, Qt::LeftButton, Qt::NoModifier);
    text->HandleMouseRelease(state);
    const auto dialogs = panel.findChildren<QDialog*>();
    ASSERT_EQ(dialogs.size(), 1);
    EXPECT_EQ(dialogs[0]->windowModality(), Qt::WindowModal) << "opened, not run";
    // The release has already returned while the dialog was open, so the layer is made in answer
    // to this accept.
    dialogs[0]->accept();
    ASSERT_EQ(int(shot->Layers().Count()), layers + 1);
    const auto made = std::dynamic_pointer_cast<project::TextLayer>(shot->Layers()[0]);
    ASSERT_TRUE(made) << "inserted at the top";
    EXPECT_EQ(made->Name(), L"New Text");
    EXPECT_EQ(made->EndFrame(), shot->Settings().FrameCount());
    // Maps the click to the world independently of the tool, for a viewport of the shot's own
    // size.
    const KtPoint3_32f corner = MapWidgetToWorld(KtPoint3_32f(100, 80, 0), shot->Width(), shot->Height(),
                                                 shot->Width(), shot->Height(), {0, 0}, 1.0f,
                                                 shotPane->PixelAspectRatio(), shotPane->ClipEyeMatrix(true));
    const KtPoint3_32f position =
        boost::get<KtPoint3_32f>(made->Animation().StaticValue(project::keys::kPosition));
    // The position is the middle of a box that runs from -200 to 200. The middle therefore lies
    // 200 right of the clicked corner and, as world y grows upwards, 200 below it.
    EXPECT_NEAR(position.x, corner.x + 200, 0.01f) << "the box's top-left corner is the click";
    EXPECT_NEAR(position.y, corner.y - 200, 0.01f);
    EXPECT_EQ(made->MinX(), -200.0f);
    EXPECT_EQ(made->MaxY(), 200.0f);
    // The stack is shared by the process and may hold earlier steps, so the last entry is read and
    // not a fixed index.
    const QUndoStack& stack = *common::CommandProcessor::Instance().GetUndoStack();
    EXPECT_EQ(stack.text(stack.count() - 1), QStringLiteral("Insert Layer"));
    EXPECT_EQ(model->Selection().selection.value(common::DataTypeTextLayer), QList<KtID>{made->ID()});

    // A rubber band makes a box of exactly its size, without a dialog.
    state.Press(200, 100, Qt::LeftButton, Qt::NoModifier);
    text->HandleMousePress(state);
    state.Move(260, 140, Qt::NoModifier);
    text->HandleMouseMove(state);
    state.Release(260, 140, Qt::LeftButton, Qt::NoModifier);
    text->HandleMouseRelease(state);
    ASSERT_EQ(int(shot->Layers().Count()), layers + 2);
    const auto boxed = std::dynamic_pointer_cast<project::TextLayer>(shot->Layers()[0]);
    ASSERT_TRUE(boxed);
    EXPECT_NEAR(boxed->MaxX() - boxed->MinX(), 60.0f, 0.01f);
    EXPECT_NEAR(boxed->MaxY() - boxed->MinY(), 40.0f, 0.01f);
    // The accepted dialog still counts among the panel's children, so one means that none was
    // added.
    EXPECT_EQ(panel.findChildren<QDialog*>().size(), 1) << "no second dialog";
    EXPECT_EQ(model->Selection().selection.value(common::DataTypeTextLayer), QList<KtID>{boxed->ID()});

    // In a free view a click only clears the selection.
    shotPane->ViewState().type = oxel::project::PanelRenderState::ViewTop;
    state.Press(50, 50, Qt::LeftButton, Qt::NoModifier);
    text->HandleMousePress(state);
    state.Release(50, 50, Qt::LeftButton, Qt::NoModifier);
    text->HandleMouseRelease(state);
    // The boxed text was selected until now, so the empty selection is the click's doing; the
    // layer and dialog counts stay as they were.
    EXPECT_TRUE(model->Selection().selection.isEmpty());
    EXPECT_EQ(int(shot->Layers().Count()), layers + 2);
    EXPECT_EQ(panel.findChildren<QDialog*>().size(), 1);
}

// A control whose context menu writes down that it was shown.
class MenuControl : public Control {
public:
    // Counts through a pointer to the test's own variable, because the menu object is made for one
    // request and may be gone before the count is read.
    struct Menu : AbstractContextMenu {
        Menu(ControlManager* manager, int* shown) : AbstractContextMenu(manager), shown(shown) {}
        bool Show(MouseState&) override {
            ++*shown;
            return true;
        }
        int* shown;
    };
    MenuControl(ControlManager* manager, const TimelineObjectPtr& object, int* shown)
        : Control(manager, object, ControlPlain, 6), shown(shown) {
        Settings().SelectViews = {0};
    }
    std::shared_ptr<AbstractContextMenu> ContextMenu() override {
        // Makes a fresh menu on each call, and all of them share the one counter.
        return std::make_shared<Menu>(Manager(), shown);
    }
    // Covers a 20 pixel square in the corner of the pane: (10, 10) hits it and (200, 200) does
    // not.
    bool IsInside(int x, int y) override { return QRect(0, 0, 20, 20).contains(x, y); }
    int* shown;
};

TEST_F(ToolModeTest, ARightReleaseShowsTheMenuOfTheControlUnderThePointer) {
    // Two different tools are tried, to show that the menu does not depend on which of them is
    // active.
    for (const int id : {int(ToolText), int(ToolFreehandMask)}) {
        const auto tool = CreateToolMode(scene.get(), shotPane, id);
        int shown = 0;
        ControlManager& controls = tool->Selection().Controls();
        const auto control = std::make_shared<MenuControl>(
            &controls, TimelineObject::Create(project::LayerPtr(grade)), &shown);
        // The control doesn't come from the factory, so the test itself puts it into the top-level
        // list and registers it with the manager.
        controls.TopLevelControls().push_back(control);
        controls.Register(control);
        // One click on the control and one beside it: a count of 2 would mean that the hit test
        // was skipped, 0 that no menu came up.
        for (const QPoint& at : {QPoint(10, 10), QPoint(200, 200)}) {
            MouseState state;
            state.Press(at.x(), at.y(), Qt::RightButton, Qt::NoModifier);
            tool->HandleMousePress(state);
            state.Release(at.x(), at.y(), Qt::RightButton, Qt::NoModifier);
            tool->HandleMouseRelease(state);
        }
        EXPECT_EQ(shown, 1) << "only over the control: " << id;
    }
}

} // namespace

#include "ToolModeTest.moc"
