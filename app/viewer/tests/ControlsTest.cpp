// The control base, the control manager and the factory over a real composite-shot pane: dispatch
// with its guards and busy state, the two orders, population by the tool's registry, notifications
// during a drag, modifier gathering, and the object animations.

#include <viewer/CompositionViewModel.h>
#include <viewer/Control.h>
#include <viewer/ControlFactory.h>
#include <viewer/ControlManager.h>
#include <viewer/LayerViewModel.h>

#include "CompositionTestKit.h"
#include "RenderEngine.h"
#include "SinglePane.h"

#include <glaro/gl/KtTexture.h>
#include <project/PropertyKeys.h>

#include <QKeyEvent>

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

namespace {

using namespace comptest;
using namespace oxel::ui::viewer;
using PanelState = oxel::project::PanelRenderState;

// A control over a rectangle of the pane that writes down what reaches it and throws on request.
class Probe : public Control {
public:
    // Passes the control type ControlPlain to the base. A lower order is tried earlier for clicks
    // and drawn later. The base gets a raw manager pointer, so a probe must not be used once the
    // fixture's manager is gone.
    Probe(ControlManager* manager, const TimelineObjectPtr& object, int order,
          QRect area = QRect(0, 0, 10, 10))
        : Control(manager, object, ControlPlain, order), area(area) {}

    void MousePress(MouseState&) override { Note("press"); }
    void MouseMove(MouseState&) override { Note("move"); }
    void MouseRelease(MouseState&) override { Note("release"); }
    void MouseDoubleClick(MouseState&) override { Note("double"); }
    void KeyPress(QKeyEvent*) override { Note("key"); }
    // Key releases, field changes and object changes are logged without going through Note, so
    // throwOn has no effect on them.
    void KeyRelease(QKeyEvent*) override { log << "key-up"; }
    void DataChanged(int field) override { log << QStringLiteral("field %1").arg(field); }
    void ObjectChanged() override { log << "changed"; }
    void RenderSelected() override { Drawn("selected"); }
    void RenderUnselected() override { Drawn("unselected"); }
    // QRect::contains counts the edges, so the default area takes x and y from 0 to 9: (5, 5)
    // hits, (30, 3) and (50, 50) miss.
    bool IsInside(int x, int y) override { return area.contains(x, y); }

    // The log keeps one probe's own history. The journal is shared between probes, and appending
    // the name there is what reveals the drawing order across controls.
    void Drawn(const char* how) {
        log << QStringLiteral("draw %1").arg(QLatin1String(how));
        if (journal)
            *journal << name;
    }
    // Logs before it throws, so a failed handler still leaves its entry and a test can tell
    // "called and failed" from "not called". With throwOn empty no label matches and nothing is
    // thrown.
    void Note(const char* what) {
        log << what;
        if (throwOn == what)
            throw std::runtime_error("cannot invert");
    }

    QRect area;
    QString throwOn;
    QStringList log;
    QString name;
    // Borrowed, not owned: it points at a list local to the test, which has to live through every
    // Render that reaches this probe.
    QStringList* journal = nullptr;
};

class ControlsTest : public ::testing::Test, public ShotFixture {
protected:
    // Start() comes first because document, project, shot and model are used right after it. The
    // single pane is added before the view model is built over index 0.
    ControlsTest() {
        Start();
        apptest::UseEngine(document, project);
        viewertest::AddSinglePane(shot->ViewerPanelState());
        // Long spans keep the layers active wherever a test puts the playhead below 250. Tests
        // that need a layer to run out shorten that one layer, as with the grade's end at 100.
        for (const project::LayerPtr& layer : shot->Layers())
            layer->SetEndFrame(250);
        viewModel = std::make_shared<CompositionViewModel>(model, 0, nullptr);
        manager = std::make_unique<ControlManager>(viewModel);
    }
    // Goes through TimelineObject::Create on every call, so two probes on the grade are related
    // through the layer's ID and not through a shared pointer handed around by the test.
    TimelineObjectPtr Grade() const { return TimelineObject::Create(project::LayerPtr(grade)); }
    // The manager keeps two lists and the probe has to enter both: TopLevelControls() holds the
    // roots, which the test pushes itself, while Register() makes the control take part in
    // dispatch and in Controls(). Tests that need dispatch alone call Register() only.
    std::shared_ptr<Probe> AddProbe(int order, QRect area = QRect(0, 0, 10, 10)) {
        auto probe = std::make_shared<Probe>(manager.get(), Grade(), order, area);
        manager->TopLevelControls().push_back(probe);
        manager->Register(probe);
        return probe;
    }
    // Gives a state that already has the left button down at the point. The same object is then
    // carried through move and release, so it keeps the history of one gesture.
    MouseState At(int x, int y) {
        MouseState state;
        state.Press(x, y, Qt::LeftButton, Qt::NoModifier);
        return state;
    }

    std::shared_ptr<CompositionViewModel> viewModel;
    // Declared after the view model it is built over, so it is destroyed before the fixture lets
    // its own reference to that view model go.
    std::unique_ptr<ControlManager> manager;
};

TEST_F(ControlsTest, ADragGrabsTheControlUnderThePointerUntilTheRelease) {
    const auto control = AddProbe(6);
    MouseState outside = At(50, 50);
    EXPECT_FALSE(manager->MousePress(&outside, KtID()));
    EXPECT_FALSE(control->IsPressed());
    EXPECT_TRUE(manager->IsIdle());

    MouseState inside = At(5, 5);
    ASSERT_TRUE(manager->MousePress(&inside, KtID()));
    EXPECT_TRUE(control->IsPressed());
    EXPECT_FALSE(manager->IsIdle());
    EXPECT_TRUE(manager->IsAnyControlPressed());
    // (80, 80) is far outside the 10 x 10 area. The move arrives because the control is pressed,
    // without any hit test deciding it.
    inside.Move(80, 80, Qt::NoModifier);
    EXPECT_TRUE(manager->MouseMove(&inside)) << "a pressed control takes every move";
    inside.Release(80, 80, Qt::LeftButton, Qt::NoModifier);
    EXPECT_TRUE(manager->MouseRelease(&inside));
    EXPECT_FALSE(control->IsPressed());
    EXPECT_TRUE(manager->IsIdle());
    // The missed press at (50, 50) left no entry, so the log holds exactly one gesture in its
    // order.
    EXPECT_EQ(control->log, (QStringList{"press", "move", "release"}));

    // Moves that no control takes mark the one under the pointer as hovered.
    MouseState hover;
    // This state never had a button pressed. MouseMove returns false for such a move, and the
    // hover mark is its only effect on the control.
    hover.Move(3, 3, Qt::NoModifier);
    EXPECT_FALSE(manager->MouseMove(&hover));
    EXPECT_TRUE(control->IsHovered());
    hover.Move(30, 3, Qt::NoModifier);
    manager->MouseMove(&hover);
    EXPECT_FALSE(control->IsHovered());

    // A grab made outside the manager's press (a tool's own editing), or one a control brings
    // along as it joins, still takes the moves.
    control->SetPressed(true);
    EXPECT_TRUE(manager->MouseMove(&hover));
    control->SetPressed(false);
    EXPECT_FALSE(manager->MouseMove(&hover));
    const auto joining = std::make_shared<Probe>(manager.get(), Grade(), 6);
    // Pressed before it is registered: the manager must notice the grab when the control joins,
    // since no later call tells it.
    joining->SetPressed(true);
    EXPECT_FALSE(manager->MouseMove(&hover)) << "not the manager's yet";
    manager->Register(joining);
    EXPECT_TRUE(manager->MouseMove(&hover));
    EXPECT_EQ(joining->log, QStringList{"move"});
    // The probe is still pressed here. Left registered, it would go on taking moves and keep the
    // manager from being judged on the first control alone.
    manager->Unregister(joining);

    // A double click grabs and lets go within the one call.
    EXPECT_FALSE(manager->MouseDoubleClick(&outside));
    // Unlike a press, no release follows: the control must be unpressed and the manager idle as
    // soon as the call returns.
    MouseState twice = At(5, 5);
    EXPECT_TRUE(manager->MouseDoubleClick(&twice));
    EXPECT_FALSE(control->IsPressed());
    EXPECT_TRUE(manager->IsIdle());
}

TEST_F(ControlsTest, AControlThatThrowsLosesTheEventAndItsGrab) {
    const auto control = AddProbe(6);
    MouseState state = At(5, 5);
    control->throwOn = QStringLiteral("press");
    // The exception stays inside the manager. The press counts as not taken, and the grab is
    // undone too, because otherwise the manager would stay busy with a drag that no release
    // belongs to.
    EXPECT_FALSE(manager->MousePress(&state, KtID()));
    EXPECT_FALSE(control->IsPressed());
    EXPECT_TRUE(manager->IsIdle());

    // throwOn holds one label at a time, so the press below succeeds again and only the move
    // fails.
    control->throwOn = QStringLiteral("move");
    ASSERT_TRUE(manager->MousePress(&state, KtID()));
    // A failed move differs from a failed press: the event is refused but the grab stays, so that
    // the later release still has a control to reach.
    EXPECT_FALSE(manager->MouseMove(&state)) << "a failed move is not taken";
    EXPECT_TRUE(control->IsPressed()) << "but the drag goes on";

    control->throwOn = QStringLiteral("release");
    // The grab ends even though the handler threw. If it ended only after a successful handler,
    // IsIdle() would stay false and the control would take every later move.
    EXPECT_FALSE(manager->MouseRelease(&state));
    EXPECT_FALSE(control->IsPressed());
    EXPECT_TRUE(manager->IsIdle());

    control->throwOn = QStringLiteral("double");
    EXPECT_FALSE(manager->MouseDoubleClick(&state));
    EXPECT_FALSE(control->IsPressed());

    // A control that went inactive while grabbed lets go at the release without its handler.
    control->throwOn.clear();
    ASSERT_TRUE(manager->MousePress(&state, KtID()));
    grade->SetVisible(false);
    // Drops the "press" entry, so the empty log at the end proves that the release handler was
    // skipped.
    control->log.clear();
    EXPECT_FALSE(manager->MouseRelease(&state));
    EXPECT_FALSE(control->IsPressed());
    EXPECT_TRUE(manager->IsIdle());
    EXPECT_TRUE(control->log.isEmpty());
}

// Controls that outlive a change (none is made afresh here) take what a hover is told from the
// document as it is at that move: the playhead, even set without a word to anyone (as a playback
// step sets it before it tells the panes), the layers' switches as their notifications report them,
// and the controls made or dropped in between.
TEST_F(ControlsTest, EachHoverSeesThePlayheadAndTheLayersAsTheyAreNow) {
    // Frame 150 is now past the grade's end but within the asset's 250, which lets the playhead
    // alone choose between the two controls.
    grade->SetEndFrame(100);
    // Both probes cover the same rectangle. Order 1 beats order 2, so the grade is hot whenever
    // its layer is active, and the asset shows through only when it is not.
    const auto onGrade = AddProbe(1);
    onGrade->name = "grade";
    const auto onAsset =
        std::make_shared<Probe>(manager.get(), TimelineObject::Create(project::LayerPtr(asset)), 2);
    onAsset->name = "asset";
    manager->TopLevelControls().push_back(onAsset);
    manager->Register(onAsset);
    std::shared_ptr<Probe> added;
    // Sets the switch and then reports it, as a change to a layer's visibility reaches the manager
    // by notification. The playhead steps below deliberately call nothing on the manager.
    const auto notifyVisible = [&](const project::LayerPtr& layer, bool visible) {
        layer->SetVisible(visible);
        manager->NotifyDataChanged(layer->ID(), int(common::DataTypeAssetLayer),
                                   common::DataFieldLayerVisible);
    };
    // The steps run in sequence on one document and each starts from what the last one left: after
    // "and back" the playhead stays at 50, where both layers are within their spans.
    const struct {
        const char* what;
        std::function<void()> change;
        QString hot;
    } steps[] = {
        {"at frame 0", [] {}, "grade"},
        {"the next move", [] {}, "grade"},
        {"the playhead past the grade's end", [&] { shot->SetCurrentTimeIndicator(150); }, "asset"},
        {"and back", [&] { shot->SetCurrentTimeIndicator(50); }, "grade"},
        {"the grade switched off", [&] { notifyVisible(grade, false); }, "asset"},
        {"both switched off", [&] { notifyVisible(asset, false); }, ""},
        {"both on again",
         [&] {
             notifyVisible(grade, true);
             notifyVisible(asset, true);
         },
         "grade"},
        {"a control made above them",
         [&] {
             // Order 0 lies below the grade's 1, so the new control goes to the front although it
             // was registered last.
             added = AddProbe(0);
             added->name = "added";
         },
         "added"},
        {"and dropped",
         [&] {
             // Unregister() leaves the list of roots alone, so the probe is taken from there by
             // hand. It is the last entry because AddProbe pushed it at the end.
             manager->Unregister(added);
             manager->TopLevelControls().pop_back();
         },
         "grade"},
    };
    int nudge = 0;
    for (const auto& step : steps) {
        step.change();
        MouseState hover;
        // x alternates between 3 and 4, so consecutive moves never repeat a position, while both
        // points lie inside every probe's area. What changes the hovered control is therefore the
        // document and not the pointer.
        hover.Move(3 + nudge++ % 2, 3, Qt::NoModifier);
        EXPECT_FALSE(manager->MouseMove(&hover)) << step.what;
        // Collects all hovered controls and not the first one: had the old control kept its mark,
        // the joined text would read "grade asset" and fail. An empty text means that nothing is
        // hovered.
        QStringList hot;
        for (const ControlPtr& control : manager->Controls())
            if (control->IsHovered())
                hot << static_cast<Probe&>(*control).name;
        EXPECT_EQ(hot.join(' '), step.hot) << step.what;
    }
}

TEST_F(ControlsTest, HandlesAreHitBeforeBodiesAndDrawnAfterThem) {
    // Registered as orders 6, 1, 6. Sorting puts the 1 first and leaves the two sixes as they
    // came, giving handle, body, second.
    const auto body = AddProbe(6);
    const auto handle = AddProbe(1);
    const auto second = AddProbe(6);
    EXPECT_EQ(manager->Controls(), (std::vector<ControlPtr>{handle, body, second}));
    EXPECT_EQ(manager->ControlAt(5, 5), handle);

    QStringList drawn;
    const struct {
        std::shared_ptr<Probe> probe;
        const char* name;
    } named[] = {{body, "body"}, {handle, "handle"}, {second, "second"}};
    for (const auto& n : named) {
        // These probes are not selected, so they are drawn only in the views listed here.
        n.probe->Settings().RenderViews = {PanelState::View2D};
        n.probe->name = QString::fromLatin1(n.name);
        n.probe->journal = &drawn;
    }
    // Drawing goes from the highest order to the lowest, so handles end up on top. It is not the
    // click list reversed: that would give second, body, handle, whereas equal orders keep their
    // sequence in both lists.
    manager->Render();
    EXPECT_EQ(drawn, (QStringList{"body", "second", "handle"}))
        << "equal orders keep their registration order";
    second->Settings().RenderViews.clear();
    second->log.clear();
    manager->Render();
    EXPECT_TRUE(second->log.isEmpty()) << "an empty RenderViews draws nothing while unselected";

    // The preferred object's controls are tried first, in click order.
    const auto mask =
        std::make_shared<Probe>(manager.get(), TimelineObject::Create(project::LayerPtr(asset)), 6);
    // By plain click order this control would come last, behind the handle of order 1 and two
    // bodies of order 6 over the same point.
    manager->Register(mask);
    MouseState state = At(5, 5);
    // The second argument names the preferred object. Its control takes the press at (5, 5) and
    // the handle, which ControlAt() found there earlier, gets nothing.
    EXPECT_TRUE(manager->MousePress(&state, asset->ID()));
    EXPECT_TRUE(mask->IsPressed());
    EXPECT_FALSE(handle->IsPressed());
}

TEST_F(ControlsTest, KeysReachChildrenFirst) {
    const auto parent = std::make_shared<Probe>(manager.get(), Grade(), 6);
    // Has to come before AddChild: an unselected parent does not accept a child whose settings
    // name no view for that case.
    parent->Select(true);
    const auto child = std::make_shared<Probe>(manager.get(), Grade(), 1);
    parent->AddChild(child);
    manager->TopLevelControls().push_back(parent);
    // Registering the parent brings the child in with it, so the child needs no call of its own.
    manager->Register(parent);
    QKeyEvent key(QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier);

    EXPECT_FALSE(manager->KeyPress(&key)) << "nobody takes keys";
    // Taking keys is opted into for each control. Only the child does so here, and it is reached
    // although the manager was given just the parent.
    child->Settings().TakesKeys = true;
    EXPECT_TRUE(manager->KeyPress(&key));
    EXPECT_EQ(child->log, QStringList{"key"});
    EXPECT_TRUE(parent->log.isEmpty());
    // A key press makes the manager busy in the same way as a grab, and it stays so until the key
    // release.
    EXPECT_FALSE(manager->IsIdle());
    EXPECT_TRUE(manager->KeyRelease(&key));
    EXPECT_TRUE(manager->IsIdle());
    child->throwOn = QStringLiteral("key");
    // Mouse handlers that throw are caught by the manager, but a key handler's exception passes
    // through KeyPress to the caller.
    EXPECT_THROW(manager->KeyPress(&key), std::runtime_error) << "key handling is not guarded";
}

TEST_F(ControlsTest, ChildrenJoinAndLeaveTheManagerWithTheirParent) {
    auto parent = std::make_shared<Probe>(manager.get(), Grade(), 6);
    auto child = std::make_shared<Probe>(manager.get(), Grade(), 1);
    ASSERT_FALSE(parent->IsSelected());
    // A refused child is dropped without an error, so a caller that needs to know has to look at
    // HasChildren().
    parent->AddChild(child);
    EXPECT_FALSE(parent->HasChildren()) << "not for this view while the parent is unselected";
    // Listing the pane's view in SelectViews admits the child even though the parent is not
    // selected.
    child->Settings().SelectViews = {PanelState::View2D};
    parent->AddChild(child);
    ASSERT_TRUE(parent->HasChildren());
    manager->Register(parent);
    EXPECT_EQ(manager->Controls().size(), 2u);
    // The parent is registered by now, so taking its children away must also take them out of the
    // manager: the count falls from 2 to 1.
    parent->RemoveAllChildren();
    EXPECT_EQ(manager->Controls().size(), 1u);
    manager->TopLevelControls().push_back(parent);

    // A sibling drag hides the children marked for it, and the release shows them again.
    auto a = std::make_shared<Probe>(manager.get(), Grade(), 1, QRect(0, 0, 10, 10));
    auto b = std::make_shared<Probe>(manager.get(), Grade(), 1, QRect(20, 20, 10, 10));
    for (const auto& c : {a, b}) {
        c->Settings().SelectViews = {PanelState::View2D};
        c->Settings().HideWhileSiblingDragged = true;
        parent->AddChild(c);
    }
    MouseState state = At(5, 5);
    ASSERT_TRUE(manager->MousePress(&state, KtID()));
    EXPECT_TRUE(a->IsPressed());
    // The dragged control carries the same flag and stays pressed; the flag hides its siblings and
    // not itself.
    EXPECT_FALSE(b->IsEnabled());
    EXPECT_TRUE(manager->MouseRelease(&state));
    EXPECT_TRUE(b->IsEnabled());
}

TEST_F(ControlsTest, DuringADragOnlyControlsThatAskAreRefreshed) {
    // A code of no field the program posts, watched by the probes beside the shot's current time.
    constexpr int kWatchedField = 1703;
    const auto dragged = AddProbe(6);
    const auto watcher = AddProbe(6, QRect(50, 50, 5, 5));
    const auto other = AddProbe(6, QRect(70, 70, 5, 5));
    // The three probes watch the same fields and differ in two things: which one is being dragged,
    // and whether it asks for refreshes during a drag.
    for (const auto& c : {dragged, watcher, other}) {
        c->Settings().WatchedFields = {common::DataFieldCompositionCti, kWatchedField};
        c->Settings().RefreshDuringDrag = true;
    }
    other->Settings().RefreshDuringDrag = false;
    MouseState state = At(5, 5);
    ASSERT_TRUE(manager->MousePress(&state, KtID()));
    // Removes the "press" entry, leaving the log to show refreshes alone.
    dragged->log.clear();

    manager->NotifyDataChanged(KtID(), 0, common::DataFieldCompositionCti);
    // The dragged control is left out although it asks for refreshes and watches the field: it is
    // the one producing the change.
    EXPECT_TRUE(dragged->log.isEmpty());
    EXPECT_EQ(watcher->log, QStringList{"field 2609"});
    EXPECT_TRUE(other->log.isEmpty());
    manager->Refresh();
    EXPECT_EQ(watcher->log, QStringList{"field 2609"}) << "no refresh while a drag runs";

    // After the release the restriction is gone, so RefreshDuringDrag no longer matters and the
    // field has to be watched for a control to hear of it.
    manager->MouseRelease(&state);
    watcher->log.clear();
    manager->NotifyDataChanged(grade->ID(), common::DataTypeGradeLayer, common::DataFieldKeyFrameTime);
    EXPECT_TRUE(watcher->log.isEmpty()) << "a field it does not watch";
    manager->NotifyDataChanged(grade->ID(), common::DataTypeGradeLayer, kWatchedField);
    EXPECT_EQ(watcher->log, QStringList{"field 1703"});
    // The same probe that was passed over during the drag hears this one, and its log shows a
    // single entry because the earlier change was not queued for it.
    EXPECT_EQ(other->log, QStringList{"field 1703"});
    // The type matches but the id is new. Had it reached the probe, ObjectChanged or DataChanged
    // would have added an entry.
    manager->NotifyChanged(KtID::Generate(), common::DataTypeGradeLayer);
    EXPECT_EQ(other->log, QStringList{"field 1703"}) << "another object's change";
}

TEST_F(ControlsTest, ModifiersAreGatheredOncePerObject) {
    // Two selected controls on one layer each bring an opacity and a position modifier. Gathering
    // must give one per object, or a single edit would be applied to the grade twice.
    const auto a = AddProbe(6);
    const auto b = AddProbe(6);
    for (const auto& c : {a, b}) {
        c->Select(true);
        c->PropertyModifiers().push_back(
            c->Animation()->MakePropertyModifier(project::keys::kOpacity, viewModel->Delegate()));
        c->PropertyModifiers().push_back(
            c->Animation()->MakePropertyModifier(project::keys::kPosition, viewModel->Delegate()));
    }
    const auto opacity = manager->PropertyModifiers(project::keys::kOpacity);
    ASSERT_EQ(opacity.size(), 1u);
    // Of the two candidates the first control's modifier is kept. Index 0 is the opacity one
    // because it was pushed first above.
    EXPECT_EQ(opacity[0], a->PropertyModifiers()[0]);
    EXPECT_EQ(manager->FlatPropertyModifiers(project::keys::kPosition).size(), 1u);
    EXPECT_TRUE(manager->PropertyModifiers3D(project::keys::kPosition).empty()) << "the grade layer is flat";
    // Only selected controls contribute, so with both deselected nothing is left to gather.
    b->Select(false);
    a->Select(false);
    EXPECT_TRUE(manager->PropertyModifiers(project::keys::kOpacity).empty());
}

TEST_F(ControlsTest, TheRegistryDecidesWhichLayersGetControls) {
    EXPECT_FALSE(manager->Asset(0) == nullptr);
    // An index without an icon gives null, not an exception.
    EXPECT_EQ(manager->Asset(7), nullptr);
    EXPECT_EQ(manager->Asset(3)->Width(), 20) << "the cross-hair icon";

    manager->Populate();
    EXPECT_TRUE(manager->Controls().empty()) << "an empty registry makes nothing";

    // Maps a layer's type code to the type of control made for it. With these two entries the
    // asset gets a control of type 2 and the grade one of type 14; layers of other types get none.
    manager->ControlTypes() = {{1500, 2}, {1504, 14}};
    // Arrows and handles exist for the selection only.
    viewModel->SetSelection({{common::DataTypeGradeLayer, {grade->ID()}}});
    manager->Populate();
    const auto& top = manager->TopLevelControls();
    ASSERT_EQ(top.size(), 2u);
    EXPECT_EQ(top[0]->ID(), asset->ID());
    EXPECT_EQ(top[0]->Type(), 2);
    EXPECT_EQ(top[1]->Type(), 14);
    EXPECT_EQ(manager->CreateControl(asset->ID()), nullptr) << "one control per object";
    // Looking up a type must not insert it. An operator[] on the map would leave a zero entry
    // behind for each layer type asked about.
    EXPECT_EQ(manager->ControlTypes().count(1502), 0u)
        << "the camera was asked about without an entry appearing";

    // The move-and-rotate group of the flat grade layer: rotation group (one handle), then the
    // arrows (two), every one of them hidden while a sibling is dragged.
    {
        // This pointer keeps the whole group alive, so it is confined to the block and gone before
        // RemoveControl() below has to let the tree go.
        const ControlPtr group = top[1];
        ASSERT_EQ(group->Children().size(), 2u);
        EXPECT_EQ(group->Children()[0]->Type(), 13);
        EXPECT_EQ(group->Children()[1]->Type(), 12);
        EXPECT_EQ(group->Children()[0]->Children().size(), 1u);
        EXPECT_EQ(group->Children()[1]->Children().size(), 2u);
        EXPECT_TRUE(group->Settings().HideWhileSiblingDragged);
        for (const auto& sub : group->Children()) {
            EXPECT_TRUE(sub->Settings().HideWhileSiblingDragged);
            for (const auto& handle : sub->Children())
                EXPECT_TRUE(handle->Settings().HideWhileSiblingDragged);
        }
        // Rotation handles and arrows belong to the same layer, and the answer is the first in
        // click order: the single rotation handle, not the group at the top.
        EXPECT_EQ(manager->Find(grade->ID()), group->Children()[0]->Children()[0])
            << "children are found too";
        EXPECT_EQ(manager->FindControls(grade->ID(), ControlArrow).size(), 2u);
    }

    // Removing the layer's control takes its whole tree out of the manager.
    manager->RemoveControl(grade->ID());
    EXPECT_EQ(manager->TopLevelControls().size(), 1u);
    EXPECT_EQ(manager->Find(grade->ID()), nullptr);
    // What stays is the asset layer's control and its own manipulators.
    for (const ControlPtr& control : manager->Controls())
        EXPECT_EQ(control->ID(), asset->ID());
}

// Looking up an object's control answers as the click order would, whatever order its controls
// came in and left in: the lowest stacking order first, the earliest registered among equals.
TEST_F(ControlsTest, LookUpsByObjectAnswerAsTheClickOrderWould) {
    const auto top = [&](const project::LayerPtr& layer, int order) {
        // Selected before anything is added, so that AddChild below accepts the handles.
        auto probe = std::make_shared<Probe>(manager.get(), TimelineObject::Create(layer), order);
        probe->Select(true);
        manager->TopLevelControls().push_back(probe);
        manager->Register(probe);
        return probe;
    };
    // Held by the manager only, so that removing it takes its tree out.
    Probe* const body = top(grade, 6).get();
    const auto assetBody = top(asset, 6);
    const auto first = std::make_shared<Probe>(manager.get(), Grade(), 2);
    const auto second = std::make_shared<Probe>(manager.get(), Grade(), 2);
    const auto tail = std::make_shared<Probe>(manager.get(), Grade(), 7);
    // The tail joins first but has order 7, above the body's 6. It must never be the answer while
    // the body is there, which shows that order counts before registration.
    for (const auto& child : {tail, first, second})
        body->AddChild(child);
    // The yardstick: a plain walk over Controls(), which is already sorted. Find() has to agree
    // with it after each change, however it does its own look-up.
    const auto firstInClickOrder = [&](const KtID& id) -> ControlPtr {
        for (const ControlPtr& control : manager->Controls())
            if (control->Object()->ID() == id)
                return control;
        return nullptr;
    };

    // The steps build on each other. A null onGrade does not mean that nothing is found: it leaves
    // the answer to the walk, as after "both handles gone", where the body itself is found.
    const struct {
        const char* what;
        std::function<void()> change;
        ControlPtr onGrade;
        ControlPtr onAsset;
    } steps[] = {
        {"as made", [] {}, first, assetBody},
        {"the first handle gone", [&] { body->RemoveChild(first); }, second, assetBody},
        {"and back after its twin", [&] { body->AddChild(first); }, second, assetBody},
        {"both handles gone",
         [&] {
             body->RemoveChild(first);
             body->RemoveChild(second);
         },
         nullptr, assetBody},
        {"the grade's tree removed", [&] { manager->RemoveControl(grade->ID()); }, nullptr, assetBody},
        {"and removed again", [&] { manager->RemoveControl(grade->ID()); }, nullptr, assetBody},
        {"a grade control made anew", [&] { top(grade, 3); }, nullptr, assetBody},
    };
    for (const auto& step : steps) {
        step.change();
        const ControlPtr onGrade = manager->Find(grade->ID());
        EXPECT_EQ(onGrade, firstInClickOrder(grade->ID())) << step.what;
        if (step.onGrade) {
            EXPECT_EQ(onGrade, step.onGrade) << step.what;
        } else if (onGrade) {
            // With no particular control expected, what is found must at least be a probe of the
            // plain type.
            EXPECT_EQ(onGrade->Type(), ControlPlain) << step.what;
        }
        EXPECT_EQ(manager->Find(asset->ID()), step.onAsset) << step.what;
    }
    ASSERT_EQ(manager->TopLevelControls().size(), 2u);
    EXPECT_EQ(manager->TopLevelControls()[0], assetBody) << "removal keeps the others in their order";
    EXPECT_EQ(manager->Find(grade->ID()), manager->TopLevelControls()[1]);
    EXPECT_EQ(manager->Find(KtID::Generate()), nullptr);
}

// Clearing lets every control and its tree go, however many there are, and a populate after it
// makes the same set again; an emptied registry leaves nothing behind.
TEST_F(ControlsTest, ClearingLetsEveryTreeGo) {
    manager->ControlTypes() = {{1500, 2}, {1504, 14}};
    viewModel->SetSelection({{common::DataTypeGradeLayer, {grade->ID()}}});
    // Two ways of emptying: round 0 calls Clear(), round 1 empties the registry and populates.
    // Round 1 starting from a cleared manager also shows that it can be filled again.
    for (int round = 0; round < 2; ++round) {
        manager->Populate();
        // A copy, so these are owning pointers. They are turned into weak ones and dropped before
        // the next Populate(), as otherwise the test itself would keep the controls alive.
        std::vector<ControlPtr> made = manager->Controls();
        const std::size_t count = made.size();
        ASSERT_GT(count, manager->TopLevelControls().size()) << "the selected grade's handles";
        ASSERT_TRUE(manager->Find(grade->ID()));
        const std::vector<std::weak_ptr<Control>> watched(made.begin(), made.end());
        made.clear();
        manager->Populate();
        EXPECT_EQ(manager->Controls().size(), count) << "a populate replaces, it does not add";
        // An unexpired pointer here would mean that something still owns a replaced control, for
        // instance a parent and child holding each other.
        for (const auto& w : watched)
            EXPECT_TRUE(w.expired()) << "the replaced set is let go, round " << round;
        if (round == 0) {
            manager->Clear();
        } else {
            manager->ControlTypes().clear();
            manager->Populate();
        }
        EXPECT_TRUE(manager->Controls().empty()) << round;
        EXPECT_TRUE(manager->TopLevelControls().empty()) << round;
        EXPECT_EQ(manager->Find(grade->ID()), nullptr) << round;
        EXPECT_EQ(manager->Find(asset->ID()), nullptr) << round;
        // Puts back the entries for the next round, which needs them whichever way the manager was
        // emptied.
        manager->ControlTypes() = {{1500, 2}, {1504, 14}};
    }
}

TEST_F(ControlsTest, GroupsFollowTheObjectsDimensions) {
    // A spatial layer has a third axis, so its groups hold three arrows or three handles, where
    // the flat grade layer had two arrows and one handle.
    asset->SetDimensions(project::LayerDimensions::Plane3D);
    const struct {
        int type;
        std::size_t children;
    } cases[] = {{12, 3}, {13, 3}, {3, 0}, {6, 0}, {5, 0}};
    viewModel->ViewState().type = PanelState::ViewActiveCamera;
    // An unselected layer's groups hold nothing: arrows and handles exist for the selection only.
    EXPECT_TRUE(CreateControlOfType(12, TimelineObject::Create(project::LayerPtr(asset)), manager.get())
                    ->Children()
                    .empty());
    viewModel->SetSelection({{common::DataTypeAssetLayer, {asset->ID()}}});
    // Zero children in the table stands for no control at all: those types are expected to give
    // null when asked for on their own.
    for (const auto& c : cases) {
        const ControlPtr control =
            CreateControlOfType(c.type, TimelineObject::Create(project::LayerPtr(asset)), manager.get());
        if (c.children == 0) {
            EXPECT_EQ(control, nullptr) << "handles and arrows exist only in groups: " << c.type;
            continue;
        }
        ASSERT_TRUE(control);
        ASSERT_EQ(control->Children().size(), c.children) << c.type;
    }
}

TEST_F(ControlsTest, ObjectsAreAnimatedByTheirKindAndPane) {
    // One animation object is kept through the changes below. IsActive() must follow the layer and
    // the playhead as they are at each call, not as they were at creation.
    const auto inShot = CreateObjectAnimation(Grade(), viewModel);
    ASSERT_TRUE(inShot);
    EXPECT_TRUE(inShot->IsActive());
    grade->SetVisible(false);
    EXPECT_FALSE(inShot->IsActive()) << "hidden";
    grade->SetVisible(true);
    // Frame 249 is still inside the span of 250; moving the grade's end to 100 then puts the same
    // frame outside it.
    shot->SetCurrentTimeIndicator(249);
    EXPECT_TRUE(inShot->IsActive());
    grade->SetEndFrame(100);
    EXPECT_FALSE(inShot->IsActive()) << "outside its time span";
    EXPECT_EQ(inShot->Width(), 320);
    EXPECT_FALSE(inShot->Is3D());
    asset->SetDimensions(project::LayerDimensions::Plane3D);
    const auto spatial = CreateObjectAnimation(TimelineObject::Create(project::LayerPtr(asset)), viewModel);
    // Dimensions() gives 1 for the spatial asset and 0 for the flat grade below.
    EXPECT_EQ(spatial->Dimensions(), 1);
    EXPECT_TRUE(spatial->Is3D());
    const auto cameraAnimation =
        CreateObjectAnimation(TimelineObject::Create(project::LayerPtr(camera)), viewModel);
    EXPECT_EQ(cameraAnimation->Width(), 0);

    viewertest::AddSinglePane(shot->LayerPanelState());
    const auto layerPane = std::make_shared<LayerViewModel>(model, 0, nullptr);
    // The grade still ends at 100 with the playhead at 249, the very state in which the shot
    // pane's animation was inactive.
    const auto alone = CreateObjectAnimation(Grade(), layerPane);
    EXPECT_TRUE(alone->IsActive()) << "the layer pane shows its layer at any time";
    EXPECT_EQ(alone->Dimensions(), 0);
    EXPECT_EQ(CreateObjectAnimation(TimelineObject::Create(mask0), viewModel), nullptr)
        << "masks follow their layer";
}

} // namespace
