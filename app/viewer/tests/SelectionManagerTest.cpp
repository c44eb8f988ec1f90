// Click, release and rubber-band selection over a real composite-shot pane: what reaches the view
// model, the controls that shield or select, and picking what the engine drew.

#include <viewer/CompositionViewModel.h>
#include <viewer/SelectionManager.h>
#include <viewer/ViewportMapping.h>

#include "CompositionTestKit.h"
#include "RenderEngine.h"
#include "SinglePane.h"

#include <gtest/gtest.h>

namespace {

using namespace comptest;
using namespace oxel::ui::viewer;
using PanelState = oxel::project::PanelRenderState;

// A control over a rectangle of the pane, selectable in the 2D view.
class Area : public Control {
public:
    // An object ID and a data type of the caller's choice let a test put a control on screen for
    // something other than the object's own kind, such as a path point on a layer.
    Area(ControlManager* manager, const TimelineObjectPtr& object, const KtID& id, int dataType, QRect area)
        : Control(manager, object, id, dataType, ControlPlain, 6), area(area) {
        // Both settings are needed: the tests press and drag in the 2D view, and the rubber band
        // should take these areas too.
        Settings().SelectViews = {PanelState::View2D};
        Settings().RubberBandSelectable = true;
    }
    bool IsInside(int x, int y) override { return area.contains(x, y); }
    // The band has to enclose the whole area, edges included; one that only overlaps it does not
    // count. A band over 0 to 29 takes an area over 10 to 14, but not one over 40 to 44.
    bool IsInsideRect(const QRect& rect) override { return rect.contains(area); }
    QRect area;
};

// Each test gets a fresh shot, view model and selection manager. Changes are checked on two sides:
// the model's selection as it stands, and the "select" lines in the recorder, which show how often
// a selection was handed over.
class SelectionManagerTest : public ::testing::Test, public ShotFixture {
protected:
    SelectionManagerTest() {
        Start();
        apptest::UseEngine(document, project);
        viewertest::AddSinglePane(shot->ViewerPanelState());
        for (const project::LayerPtr& layer : shot->Layers())
            layer->SetEndFrame(250);
        viewModel = std::make_shared<CompositionViewModel>(model, 0, nullptr);
        selection = std::make_unique<SelectionManager>(viewModel, ToolSelection);
        // The lambda reads the member whenever it is called, so a test changes the held keys by
        // assigning to modifiers. It captures this, which is why the destructor has to take it out
        // again before the fixture goes.
        SetKeyboardModifiersSource([this] { return modifiers; });
    }
    ~SelectionManagerTest() override { SetKeyboardModifiersSource(nullptr); }

    // A null id falls back to the layer's ID and a dataType of 0 to the object's own type, so the
    // plain call makes a control that stands for the layer itself.
    std::shared_ptr<Area> AddArea(const project::LayerPtr& layer, QRect area, const KtID& id = KtID(),
                                  int dataType = 0) {
        const auto object = TimelineObject::Create(layer);
        auto control = std::make_shared<Area>(&selection->Controls(), object, id.IsNull() ? layer->ID() : id,
                                              dataType == 0 ? object->DataType() : dataType, area);
        // The control goes into the top-level list and is registered as well, before any press or
        // band is tried on it.
        selection->Controls().TopLevelControls().push_back(control);
        selection->Controls().Register(control);
        return control;
    }
    // A type with nothing selected has no entry, which value() turns into an empty list.
    QList<KtID> Selected(int type) const {
        return model->Selection().selection.value(common::DataType(type));
    }
    // Counts from the start of the test or the last recorder.Clear(), so clear first where only
    // later handovers matter.
    int Handovers() const { return recorder.Lines(QStringLiteral("select")).size(); }
    // The state itself carries no modifier; Shift reaches the manager through the source set in
    // the constructor.
    MouseState At(int x, int y) {
        MouseState state;
        state.Press(x, y, Qt::LeftButton, Qt::NoModifier);
        return state;
    }

    std::shared_ptr<CompositionViewModel> viewModel;
    // Declared after the view model, so it is destroyed first.
    std::unique_ptr<SelectionManager> selection;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
};

TEST_F(SelectionManagerTest, SelectingReplacesOrAddsAndTheTextToolTakesTextLayersOnly) {
    selection->Select(asset->ID(), false);
    EXPECT_EQ(Selected(1500), QList<KtID>{asset->ID()});
    EXPECT_EQ(Handovers(), 2) << "a replacing selection goes out empty first";
    selection->Select(grade->ID(), true);
    EXPECT_EQ(Selected(1504), QList<KtID>{grade->ID()});
    EXPECT_EQ(Selected(1500), QList<KtID>{asset->ID()});
    selection->Select(grade->ID(), true);
    EXPECT_EQ(Selected(1504).size(), 1) << "no repeats";
    EXPECT_EQ(ErrorOf<std::domain_error>([&] { selection->Select(KtID::Generate(), false); }),
              "item id not cached");

    SelectionManager text(viewModel, ToolText);
    // Cleared so that the count below covers the text tool alone. Its refused call asks to
    // replace, yet it must not even send the empty selection that normally goes out first.
    recorder.Clear();
    text.Select(asset->ID(), false);
    EXPECT_EQ(Handovers(), 0);
    EXPECT_EQ(Selected(1500), QList<KtID>{asset->ID()});
}

TEST_F(SelectionManagerTest, APressSelectsTheControlUnderThePointer) {
    AddArea(grade, QRect(0, 0, 20, 20));
    AddArea(asset, QRect(100, 100, 20, 20));
    KtID out;
    // The areas cover 0 to 19 and 100 to 119 on both axes, so 60, 60 lies in neither.
    MouseState miss = At(60, 60);
    EXPECT_FALSE(selection->MousePress(&miss, out));
    EXPECT_TRUE(out.IsNull());

    MouseState hit = At(105, 105);
    ASSERT_TRUE(selection->MousePress(&hit, out));
    EXPECT_EQ(out, asset->ID());
    EXPECT_EQ(Selected(1500), QList<KtID>{asset->ID()});
    modifiers = Qt::ShiftModifier;
    MouseState also = At(5, 5);
    ASSERT_TRUE(selection->MousePress(&also, out));
    EXPECT_EQ(Selected(1500), QList<KtID>{asset->ID()}) << "Shift adds";
    EXPECT_EQ(Selected(1504), QList<KtID>{grade->ID()});

    // A path point takes the press itself; the document's selection stays as it was.
    const project::PathPointPtr point = mask0->PathPoints()[0];
    // The control sits on the asset's timeline object but carries the point's ID and type, so the
    // press must report the point and not the layer.
    const auto pointControl = AddArea(asset, QRect(200, 200, 4, 4), point->ID(), common::DataTypePathPoint);
    recorder.Clear();
    MouseState onPoint = At(201, 201);
    ASSERT_TRUE(selection->MousePress(&onPoint, out));
    EXPECT_EQ(out, point->ID());
    EXPECT_TRUE(pointControl->Selected());
    EXPECT_EQ(Handovers(), 0);
}

TEST_F(SelectionManagerTest, RubberBandsHandOverOnlyWhatChanged) {
    AddArea(grade, QRect(10, 10, 5, 5));
    AddArea(asset, QRect(40, 10, 5, 5));
    EXPECT_TRUE(selection->RubberBand(QRect(0, 0, 30, 30)));
    // Kept as a baseline: the next band is compared with this count, whatever number of handovers
    // the first one took.
    const int once = Handovers();
    EXPECT_FALSE(selection->RubberBand(QRect(0, 0, 32, 32))) << "the same objects";
    EXPECT_EQ(Handovers(), once);
    // Now 0 to 59 across, which encloses the area at 40 to 44 as well as the one at 10 to 14.
    EXPECT_TRUE(selection->RubberBand(QRect(0, 0, 60, 30)));
    EXPECT_EQ(Selected(1500), QList<KtID>{asset->ID()});
    EXPECT_EQ(Selected(1504), QList<KtID>{grade->ID()});
    // False here does not mean that nothing changed: the band holds no object, and the earlier
    // selection is emptied all the same.
    EXPECT_FALSE(selection->RubberBand(QRect(100, 100, 5, 5))) << "nothing inside any more";
    EXPECT_TRUE(model->Selection().selection.isEmpty());

    MouseState nowhere = At(300, 300);
    // Gives the release something to clear; the band above left the selection empty.
    selection->Select(asset->ID(), false);
    EXPECT_FALSE(selection->MouseRelease(&nowhere));
    EXPECT_TRUE(model->Selection().selection.isEmpty()) << "a release over nothing clears the selection";
}

TEST_F(SelectionManagerTest, PickingFindsWhatTheEngineDrewWithThePixelAspect) {
    // The pane shows the shot at zoom 1 over a widget of the shot's size; the plane layer is 320 x 180
    // in the middle of the 720 x 576 frame.
    viewModel->SetViewportSize(shot->Width(), shot->Height());
    viewModel->CreateView(unsigned(shot->Width()), unsigned(shot->Height()), 2);
    viewModel->HandOverToGlaro();
    const int cx = shot->Width() / 2;
    const int cy = shot->Height() / 2;
    // In the 720 x 576 frame the centre is 360, 288 and the plane spans about 200 to 520 across
    // and 198 to 378 down, so 8, 8 is well outside it.
    EXPECT_TRUE(SelectionManager::GetSelectedLayers(PickRect(cx, cy), viewModel).Contains(asset->ID()));
    EXPECT_FALSE(SelectionManager::GetSelectedLayers(PickRect(8, 8), viewModel).Contains(asset->ID()));

    // With wide pixels the canvas is drawn twice as wide. Find the plane's right edge on the canvas
    // by asking the engine pixel by pixel, then click just inside it as drawn: the click picks the
    // plane, though in square pixels the same widget point would lie beyond the edge.
    shot->Settings().SetPixelAspectRatio(project::PAR_Anamorphic2to1);
    // Handed over again so that the engine draws with the new pixel aspect before it is asked for
    // the edge.
    viewModel->HandOverToGlaro();
    const std::shared_ptr<glaro::Glaro> engine = document->GetGlaro();
    int edge = cx;
    // The scan runs on to the frame's right side and keeps the last hit. Without any hit, edge
    // stays at cx and the assertion after the loop stops the test.
    for (int x = cx; x < shot->Width(); ++x) {
        kcore::KtList<KtID> hit;
        engine->Select(viewModel->View(), x, cy, hit);
        if (hit.Contains(asset->ID()))
            edge = x;
    }
    ASSERT_GT(edge, cx + 10);
    const PanelState::State& state = viewModel->ViewState();
    // Three pixels inside the edge leave room for rounding, and the cast to int below drops the
    // fraction. The 2.0 has to agree with the aspect set on the shot.
    const auto widget = MapCanvasToWidget(KtPoint2_32f(float(edge - 3), float(cy)), shot->Width(),
                                          shot->Height(), shot->Width(), shot->Height(),
                                          state.texturePosition, float(state.textureScale), 2.0);
    // The same widget point taken back to the canvas with square pixels. It must land more than 10
    // pixels past the edge, or a pick that ignored the aspect would pass as well.
    const auto squareCanvas = MapPoint(widget, shot->Width(), shot->Height(), shot->Width(), shot->Height(),
                                       state.texturePosition, float(state.textureScale), 1.0);
    ASSERT_GT(squareCanvas.x, float(edge + 10)) << "the two mappings part here";
    EXPECT_TRUE(SelectionManager::GetSelectedLayers(PickRect(int(widget.x), int(widget.y)), viewModel)
                    .Contains(asset->ID()));
}

TEST(SelectionHelpers, PickRectanglesAndObjectKinds) {
    const QRect pick = PickRect(20, 30);
    EXPECT_EQ(pick, QRect(15, 25, 10, 10));
    // QRect::center() rounds down for an even size: 15 to 24 gives 19, so the centre is one less
    // than the 20 that was asked for.
    EXPECT_EQ(pick.center(), QPoint(19, 29));
    EXPECT_TRUE(SameIDs({}, {}));
    const KtID a = KtID::Generate();
    // Repeats count: the same ID once and twice are different lists.
    EXPECT_FALSE(SameIDs({a}, {a, a}));
    for (int type : {1203, 1500, 1506})
        EXPECT_TRUE(IsTimelineObjectType(type)) << type;
    // 1204 and 1507 come directly after accepted types, which pins where those ranges stop.
    for (int type : {1204, 1600, 1507})
        EXPECT_FALSE(IsTimelineObjectType(type)) << type;
}

} // namespace
