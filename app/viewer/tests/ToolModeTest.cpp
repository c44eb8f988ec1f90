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

#include <common/ShortcutsController.h>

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

const Registry kObjects = {{1203, 1},  {1506, 18}, {1500, 2},  {1504, 2},
                           {1502, 30}, {1503, 32}, {1505, 11}, {1501, 9}};

// A panel part that hears its shortcuts.
class ShortcutTarget : public QWidget {
    Q_OBJECT
public slots:
    void SlotShortcutTriggered(int id) { heard << id; }

public:
    QList<int> heard;
};

class ToolModeTest : public ::testing::Test, public ShotFixture {
protected:
    ToolModeTest() {
        Start();
        apptest::UseEngine(document, project);
        viewertest::AddSinglePane(shot->ViewerPanelState());
        viewertest::AddSinglePane(shot->LayerPanelState());
        for (const project::LayerPtr& layer : shot->Layers())
            layer->SetEndFrame(250);
        data->panelId = KtID::Generate();
        shotPane = std::make_shared<CompositionViewModel>(model, 0, data);
        layerPane = std::make_shared<LayerViewModel>(model, 0, data);
        scene = std::make_unique<GraphicsScene>(shotPane);
    }
    std::shared_ptr<ViewerData> data = std::make_shared<ViewerData>();
    std::shared_ptr<CompositionViewModel> shotPane;
    std::shared_ptr<LayerViewModel> layerPane;
    std::unique_ptr<GraphicsScene> scene;
};

TEST_F(ToolModeTest, EachToolRegistersItsControlsForItsPane) {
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
    QColor outline, fill;
    const auto selection = CreateToolMode(scene.get(), shotPane, ToolSelection);
    selection->GetRubberBandColours(outline, fill);
    EXPECT_EQ(outline, QColor(255, 255, 255, 255));
    EXPECT_EQ(fill, QColor(255, 255, 255, 64));
    const auto text = CreateToolMode(scene.get(), shotPane, ToolText);
    text->GetRubberBandColours(outline, fill);
    EXPECT_EQ(outline, QColor(0, 127, 255, 255));
    EXPECT_EQ(fill, QColor(255, 255, 255, 0));
    shotPane->ViewState().type = oxel::project::PanelRenderState::ViewTop;
    EXPECT_FALSE(text->IsRubberBandShown()) << "no text is placed in a free view";

    // Nobody takes a key in a tool without controls; a refresh asks for a redraw.
    const auto textInLayer = CreateToolMode(scene.get(), layerPane, ToolText);
    QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);
    textInLayer->HandleKeyPress(&key);
    EXPECT_TRUE(textInLayer->Selection().Controls().IsIdle());
    int redraws = 0;
    QObject::connect(textInLayer.get(), &ToolMode::RefreshView, [&] { ++redraws; });
    textInLayer->HandleRefresh();
    EXPECT_EQ(redraws, 1);
}

TEST_F(ToolModeTest, TheTextToolTakesThePanelShortcutsAwayAndTheOthersGiveThemBack) {
    const auto controller = document->GetShortcutsController();
    ASSERT_TRUE(controller);
    ShortcutTarget panel;
    RegisterShortcutActions(data->panelId, {5000, 5001}, controller, &panel);
    data->shortcutActions = panel.actions();
    ASSERT_EQ(data->shortcutActions.size(), 2);
    const QList<QKeySequence> keys = data->shortcutActions[0]->shortcuts();
    ASSERT_FALSE(keys.isEmpty()) << "the selection tool's shortcut has a key";

    CreateToolMode(scene.get(), shotPane, ToolText)->HandleActivate();
    EXPECT_TRUE(data->shortcutActions[0]->shortcuts().isEmpty());
    CreateToolMode(scene.get(), shotPane, ToolHand)->HandleActivate();
    EXPECT_EQ(data->shortcutActions[0]->shortcuts(), keys);

    // Triggered actions reach the panel with their ids; an empty list makes only the mapper.
    data->shortcutActions[1]->trigger();
    data->shortcutActions[0]->trigger();
    EXPECT_EQ(panel.heard, (QList<int>{5001, 5000}));
    ShortcutTarget empty;
    RegisterShortcutActions(data->panelId, {}, controller, &empty);
    EXPECT_TRUE(empty.actions().isEmpty());
    EXPECT_EQ(empty.findChildren<QSignalMapper*>().size(), 1);
}

TEST_F(ToolModeTest, TheSelectionToolSelectsClicksAndRubberBands) {
    // The shot's layers get their stand-in controls, which cover nothing; selection then comes
    // from what the engine drew: the plane in the middle of the frame (the grade layer, which
    // would cover the whole frame above it, is hidden).
    grade->SetVisible(false);
    shotPane->SetViewportSize(shot->Width(), shot->Height());
    shotPane->CreateView(unsigned(shot->Width()), unsigned(shot->Height()), 2);
    shotPane->HandOverToGlaro();
    const auto tool = CreateToolMode(scene.get(), shotPane, ToolSelection);
    const int cx = shot->Width() / 2;
    const int cy = shot->Height() / 2;

    MouseState state;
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

} // namespace

#include "ToolModeTest.moc"
