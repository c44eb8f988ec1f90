// The over-life list, the curve graph and the curve presets, shown in a real window over the
// particle shot and driven with the mouse, as a user edits a curve.

#include "ParticleEditorKit.h"

#include <composition/CurvePreset.h>
#include <composition/LifeTimeGraph.h>
#include <composition/OverlifeListWidget.h>

#include <kit/CheckBox.h>
#include <kit/ColoredCheckBox.h>
#include <model/ValueMetaTypes.h>

#include <QContextMenuEvent>
#include <QHoverEvent>
#include <QSignalSpy>

namespace comptest {
namespace {

using composition::CurvePreset;
using composition::LifeTimeGraph;
using composition::OverlifeListState;
using composition::OverlifeListWidget;
using project::KeyFrame;
using KtPoint2_32f = kcore::matl::KtPoint2_32f;

// --- over-life list ------------------------------------------------------------------------------

class OverlifeListTest : public ParticleEditorTest {
protected:
    // The list is a child of the fixture's window, which deletes it, so no test or destructor here
    // may delete it as well. The geometry is set by hand because no layout manages the list.
    OverlifeListTest() {
        list = new OverlifeListWidget(&window);
        list->setGeometry(0, 0, 300, 400);
    }
    // Walks the items in list order and skips the hidden ones, so comparing the result checks the
    // order and the visibility of the rows together.
    QStringList VisibleLabels() const {
        QStringList labels;
        for (int i = 0; i < list->count(); ++i)
            if (!list->item(i)->isHidden())
                labels << list->item(i)->text();
        return labels;
    }
    OverlifeListWidget* list = nullptr;
};

// Expects 18 rows ordered by the text the user sees, not by key: spinOverlife stands last because
// its label is "Texture Angle Per Second".
TEST_F(OverlifeListTest, RowsAreSortedByLabelAndAnswerLabelsAndColourPageKeys) {
    EXPECT_EQ(VisibleLabels(),
              QStringList({"Acceleration (X)", "Acceleration (Y)", "Acceleration (Z)", "Alpha",
                           "Center of Mass (X)", "Center of Mass (Y)", "Center of Mass (Z)", "Color",
                           "Rotation (X)", "Rotation (Y)", "Rotation (Z)", "Rotation Per Second (X)",
                           "Rotation Per Second (Y)", "Rotation Per Second (Z)", "Scale", "Speed",
                           "Texture Angle", "Texture Angle Per Second"}));
    EXPECT_EQ(list->LabelOf("spinOverlife"), "Texture Angle Per Second");
    // An unknown key gets a fixed text instead of an empty label or an exception.
    EXPECT_EQ(list->LabelOf("nope"), "Error!");
    // The order counts here as well: colour comes before alpha, although the labels sort the other
    // way round.
    EXPECT_EQ(list->ColourPageKeys(), QList<std::string>({"colorOverlife", "alphaOverlife"}));
    // The last key in key order closes the column of check boxes.
    for (composition::OverlifeWidget* row : list->Rows())
        EXPECT_EQ(row->CheckBox()->Edges(), row->Key() == "spinOverlife" ? 1 : 9) << row->Key();
}

// One row is checked beforehand so that the restore has something to clear. The recall uses a
// newly generated identifier, for which nothing has been remembered.
TEST_F(OverlifeListTest, AFirstShowUnchecksEverythingSelectsTheFirstRowAndReportsNoChecks) {
    list->Row("scaleOverlife")->SetChecked(true);
    QSignalSpy selection(list, &OverlifeListWidget::SignalSelectionChanged);
    QSignalSpy checks(list, &OverlifeListWidget::SignalCheckChanged);
    list->RestoreState(list->RecallState(KtID::Generate()));
    for (composition::OverlifeWidget* row : list->Rows())
        EXPECT_FALSE(row->IsChecked()) << row->Key();
    // A restore may emit more than once on the way, so a minimum count is asserted and just the
    // last emission is judged. The assertion also keeps last() from being called on an empty spy.
    ASSERT_GE(selection.count(), 1);
    EXPECT_EQ(selection.last().at(0).value<std::string>(), "accelerationOverlifeX");
    ASSERT_GE(checks.count(), 1);
    EXPECT_TRUE(checks.last().at(0).value<QList<std::string>>().isEmpty());
    EXPECT_TRUE(list->CheckedKeys().isEmpty());
}

// Clicks the inner check boxes as a user would. Each of the four clicks gives one report of the
// whole set: speed, then scale, then angle are added, and the fourth click takes speed out again,
// which leaves scale and angle.
TEST_F(OverlifeListTest, ChecksAreReportedInCheckOrderWithTheirColours) {
    QSignalSpy checks(list, &OverlifeListWidget::SignalCheckChanged);
    list->Row("speedOverlife")->CheckBox()->InnerCheckBox()->click();
    list->Row("scaleOverlife")->CheckBox()->InnerCheckBox()->click();
    list->Row("angleOverlife")->CheckBox()->InnerCheckBox()->click();
    list->Row("speedOverlife")->CheckBox()->InnerCheckBox()->click();
    ASSERT_EQ(checks.count(), 4);
    EXPECT_EQ(checks.last().at(0).value<QList<std::string>>(),
              QList<std::string>({"scaleOverlife", "angleOverlife"}));
    // The second argument runs parallel to the first: the colour at index 0 belongs to
    // scaleOverlife and the one at index 1 to angleOverlife. Unchecking a row must drop its entry
    // from both lists.
    EXPECT_EQ(checks.last().at(1).value<QList<QColor>>(),
              QList<QColor>({QColor(0, 194, 177), QColor(25, 163, 25)}));
}

TEST_F(OverlifeListTest, StatesAreRememberedForTheLastTenSystems) {
    // This record plus the nine from the loop make ten, so the oldest one is just still held when
    // it is recalled.
    const KtID first = KtID::Generate();
    list->RememberState(OverlifeListState{first, "speedOverlife", {"alphaOverlife", "scaleOverlife"}});
    for (int i = 0; i < 9; ++i)
        list->RememberState(OverlifeListState{KtID::Generate(), "scaleOverlife", {}});
    const OverlifeListState kept = list->RecallState(first);
    EXPECT_EQ(kept.id, first);
    QSignalSpy selection(list, &OverlifeListWidget::SignalSelectionChanged);
    QSignalSpy checks(list, &OverlifeListWidget::SignalCheckChanged);
    // Applies the recalled record to the widget. The spies are created after the recall, so they
    // see what the restore itself reports.
    list->RestoreState(kept);
    ASSERT_GE(selection.count(), 1);
    EXPECT_EQ(selection.last().at(0).value<std::string>(), "speedOverlife");
    // List order, not the order of the record.
    EXPECT_EQ(checks.last().at(0).value<QList<std::string>>(),
              QList<std::string>({"alphaOverlife", "scaleOverlife"}));
    // The eleventh record pushes out the oldest. Having been recalled in between does not renew a
    // record, and a forgotten system is answered with a state whose identifier is null.
    list->RememberState(OverlifeListState{KtID::Generate(), "scaleOverlife", {}});
    EXPECT_TRUE(list->RecallState(first).id.IsNull());
}

// Modes 1 and 2 both leave 18 - 4 = 14 rows, and mode 0 brings the hidden ones back. Rows are
// hidden rather than removed, which is why the labels are gathered through VisibleLabels.
TEST_F(OverlifeListTest, FreeEmitterModeHidesTheRowsSuchSystemsDoNotUse) {
    list->SetFreeEmitterMode(1);
    EXPECT_EQ(VisibleLabels().size(), 14);
    for (const char* label : {"Texture Angle", "Texture Angle Per Second", "Color", "Alpha"})
        EXPECT_FALSE(VisibleLabels().contains(label)) << label;
    list->SetFreeEmitterMode(2);
    EXPECT_EQ(VisibleLabels().size(), 14);
    list->SetFreeEmitterMode(0);
    EXPECT_EQ(VisibleLabels().size(), 18);
}

TEST_F(OverlifeListTest, RowsPaintSelectionAndHoverOutsideTheCheckBoxColumn) {
    ASSERT_TRUE(kittest::ShowExposed(window));
    // Restoring an unknown state selects the first row, Acceleration (X), so that row is painted
    // as selected and the one after it serves as the plain row to compare with.
    list->RestoreState(list->RecallState(KtID::Generate()));
    composition::OverlifeWidget* selected = list->Row("accelerationOverlifeX");
    composition::OverlifeWidget* other = list->Row("accelerationOverlifeY");
    // A point near the right end of the row, so that the sampled colour is the background and not
    // the check box at the left.
    const QPoint middle(selected->width() - 30, 10);
    QImage picture = kittest::Grab(*selected);
    EXPECT_TRUE(PixelNear(picture, middle, QColor(64, 127, 255), 2));
    // The selection colour stops short of the row's last pixel line, which keeps the colour of an
    // unselected row.
    EXPECT_TRUE(PixelNear(picture, QPoint(middle.x(), selected->height() - 1), QColor(70, 70, 70), 2));
    EXPECT_TRUE(PixelNear(kittest::Grab(*other), middle, QColor(70, 70, 70), 2));
    EXPECT_EQ(selected->LabelWidget()->Color(), QColor(Qt::white));
    EXPECT_EQ(other->LabelWidget()->Color(), QColor(191, 191, 191));

    // Sends the hover event straight to the row, so the result does not depend on where the real
    // mouse pointer is.
    const auto hover = [&](QEvent::Type type, const QPoint& at) {
        QHoverEvent event(type, QPointF(at), other->mapToGlobal(QPointF(at)), QPointF(at));
        QApplication::sendEvent(other, &event);
    };
    // Entering the widget is not enough: x = 10 lies in the check box column and does not count as
    // hovering, while x = 40 lies beyond it and does.
    hover(QEvent::HoverEnter, QPoint(10, 10));
    hover(QEvent::HoverMove, QPoint(10, 10));
    EXPECT_FALSE(other->IsHovered());
    hover(QEvent::HoverMove, QPoint(40, 10));
    EXPECT_TRUE(other->IsHovered());
    EXPECT_TRUE(PixelNear(kittest::Grab(*other), middle, QColor(116, 116, 116), 2));
    // Leaving clears the mark whatever position the event carries; here it is the same point that
    // had just set it.
    hover(QEvent::HoverLeave, QPoint(40, 10));
    EXPECT_FALSE(other->IsHovered());
}

// --- graph ---------------------------------------------------------------------------------------

class LifeTimeGraphTest : public ParticleEditorTest {
protected:
    // Builds the graph with a hidden list as its partner. At 1007 pixels wide the plot has 1000
    // pixels for the 1000 thousandths of a life, so in most tests one pixel is one time unit and a
    // time can be hit exactly. The height of 150 leaves 143 pixels for the values from 10 down to
    // -10, about 0.14 per pixel, which is why values read back after mouse input are compared with
    // a tolerance.
    LifeTimeGraphTest() {
        list = new OverlifeListWidget(&window);
        list->hide();
        graph = new LifeTimeGraph(KtID::Generate(), list, &window);
        graph->setGeometry(10, 10, 1007, 150);
        graph->SetModel(f.model, {common::DataTypeParticleSystemLifeTime},
                        common::CommonModel::kDeferredObserver);
        graph->SetParticleSystem(particles.system);
    }
    // Takes the graph off the model while the model still exists: this body runs before the
    // members of the base fixture are destroyed, and the graph itself lives until its parent
    // window goes.
    ~LifeTimeGraphTest() override { graph->SetModel(nullptr); }

    // Calls the slot directly with a key, as a selection in the list would. A failed ASSERT in
    // this helper returns from the helper alone; the calling test carries on.
    void Show(const std::string& key) {
        ASSERT_TRUE(kittest::ShowExposed(window));
        graph->SlotListSelectionChanged(key);
    }
    // The widget point of a curve point.
    QPoint At(int time, float value) const {
        // TimeToX and ValueToY count from the plot's corner, which lies 3 pixels inside the widget
        // on both axes. The result depends on the graph's present size, so any resize has to come
        // before the call.
        return QPoint(graph->TimeToX(time) + 3, graph->ValueToY(value) + 3);
    }
    // Sends press and release without a context menu event, so tests can select a key frame, or
    // clear the selection, without opening the menu.
    void RightPress(const QPoint& at) {
        Mouse(graph, QEvent::MouseButtonPress, at, Qt::RightButton, Qt::RightButton);
        Mouse(graph, QEvent::MouseButtonRelease, at, Qt::RightButton, Qt::NoButton);
    }
    // Opens the context menu at a point and returns its entries. A menu that did not open gives
    // the marker "<no menu>", which keeps that case apart from a menu without entries.
    QStringList OpenMenu(const QPoint& at, const QString& trigger = QString()) {
        // Must exist before the event is sent: the menu opens and closes again inside sendEvent,
        // and the entries collected by then are read right after it.
        MenuCloser closer(trigger);
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, graph->mapToGlobal(at));
        QApplication::sendEvent(graph, &event);
        return closer.seen ? closer.entries : QStringList({"<no menu>"});
    }

    OverlifeListWidget* list = nullptr;
    LifeTimeGraph* graph = nullptr;
};

TEST_F(LifeTimeGraphTest, MappingsBetweenCurveAndPlot) {
    ASSERT_TRUE(kittest::ShowExposed(window));
    // The plot is now 500 pixels wide, so a pixel covers two thousandths and the rounding shows:
    // 333 / 2 = 166.5 becomes 167, and 1 / 2 = 0.5 becomes 1.
    graph->resize(507, 150);
    struct {
        int time;
        int x;
    } columns[] = {{0, 0}, {1000, 500}, {333, 167}, {1, 1}, {3, 2}};
    for (const auto& c : columns)
        EXPECT_EQ(graph->TimeToX(c.time), c.x) << c.time;
    // The way back does not restore every time: 333 maps to pixel 167, and 167 * 2 gives 334.
    EXPECT_EQ(graph->XToTime(167), 334);
    EXPECT_EQ(graph->ValueToY(10.0f), 0);
    EXPECT_EQ(graph->ValueToY(-10.0f), 143);
    EXPECT_EQ(graph->ValueToY(0.0f), 72); // 71.5 rounds away from zero
    EXPECT_FLOAT_EQ(graph->YToValue(0), 10.0f);
    EXPECT_FLOAT_EQ(graph->YToValue(143), -10.0f);
    // Converts a distance, not a position: the full 143 pixels span the 20 units between -10 and
    // 10, with no offset and no change of sign.
    EXPECT_FLOAT_EQ(graph->PixelsToValue(143), 20.0f);
}

// The static value has to be set before Show, because selecting the empty curve is what creates
// the key frame and gives it that value. The undo stack stays empty, so merely looking at a curve
// leaves nothing to undo.
TEST_F(LifeTimeGraphTest, AnEmptyCurveGetsOneKeyFrameAtMidLifeWithoutAnUndoStep) {
    SetCurve("speedOverlife", {});
    particles.system->Animation().SetStaticValue("speedOverlife", 2.5f);
    Show("speedOverlife");
    EXPECT_EQ(Times("speedOverlife"), std::vector<int>({500}));
    EXPECT_FLOAT_EQ(ValueAt("speedOverlife", 500), 2.5f);
    EXPECT_EQ(Curve("speedOverlife").At(500).Type(), KeyFrame::Linear);
    EXPECT_EQ(Stack().count(), 0);
}

TEST_F(LifeTimeGraphTest, AClickOnEmptySpaceAddsALinearKeyFrameInOneStep) {
    SetCurve("speedOverlife", {{0, 0.0f}, {1000, 0.0f}});
    Show("speedOverlife");
    QSignalSpy selected(graph, &LifeTimeGraph::SignalSelectedKeyFrameChanged);
    // The value 5 falls on pixel 35.75, rounded to 36, which reads back as about 4.97. The time
    // comes back exactly, the value just within the tolerance checked below.
    const QPoint click = At(300, 5.0f);
    QTest::mouseClick(graph, Qt::LeftButton, Qt::NoModifier, click);
    EXPECT_EQ(Times("speedOverlife"), std::vector<int>({0, 300, 1000}));
    EXPECT_NEAR(ValueAt("speedOverlife", 300), 5.0f, 0.1f);
    EXPECT_EQ(Curve("speedOverlife").At(300).Type(), KeyFrame::Linear);
    ASSERT_EQ(Stack().count(), 1);
    EXPECT_EQ(Stack().text(0), "Add KeyFrame");
    EXPECT_EQ(graph->SelectedKeyFrame().Time(), 300);
    // The selection holds the identifier of the key frame stored in the curve, not of a separate
    // copy made while adding it.
    EXPECT_EQ(graph->SelectedKeyFrame().ID(), Curve("speedOverlife").At(300).ID());
    Stack().undo();
    EXPECT_EQ(Times("speedOverlife"), std::vector<int>({0, 1000}));
    Stack().redo();
    EXPECT_EQ(Times("speedOverlife"), std::vector<int>({0, 300, 1000}));
}

// Both key frames are told apart by identifier, since after the drop the time alone cannot say
// which of them survived at 800.
TEST_F(LifeTimeGraphTest, AKeyFrameDroppedOntoAnotherReplacesItInOneStep) {
    SetCurve("speedOverlife", {{200, 1.0f}, {400, 2.0f}, {800, 3.0f}});
    const KtID moved = Curve("speedOverlife").At(400).ID();
    const KtID replaced = Curve("speedOverlife").At(800).ID();
    Show("speedOverlife");
    // The drop point keeps the level of 2, so the value found at 800 afterwards shows that the
    // moved key frame brought its own value and did not take over the 3 that was there.
    LeftDrag(graph, At(400, 2.0f), At(800, 2.0f));
    EXPECT_EQ(Times("speedOverlife"), std::vector<int>({200, 800}));
    EXPECT_EQ(Curve("speedOverlife").At(800).ID(), moved);
    EXPECT_NEAR(ValueAt("speedOverlife", 800), 2.0f, 0.15f);
    ASSERT_EQ(Stack().count(), 1);
    EXPECT_EQ(Stack().text(0), "Move KeyFrame");
    // One undo has to do two things: move the dragged key frame back to 400 and bring the replaced
    // one back with its old identifier and value.
    Stack().undo();
    EXPECT_EQ(Times("speedOverlife"), std::vector<int>({200, 400, 800}));
    EXPECT_EQ(Curve("speedOverlife").At(400).ID(), moved);
    EXPECT_EQ(Curve("speedOverlife").At(800).ID(), replaced);
    EXPECT_FLOAT_EQ(ValueAt("speedOverlife", 800), 3.0f);
    Stack().redo();
    EXPECT_EQ(Times("speedOverlife"), std::vector<int>({200, 800}));
    EXPECT_EQ(Curve("speedOverlife").At(800).ID(), moved);
}

TEST_F(LifeTimeGraphTest, ANeighboursHandleShortenedByADragComesBackWithUndo) {
    SetCurve("speedOverlife", {{200, 0.0f}, {800, 0.0f}});
    EditKey("speedOverlife", 200, [](KeyFrame& shaped) {
        shaped.SetType(KeyFrame::FreeControlPoints);
        // Handle points are offsets from their key frame: from 200 this one reaches to 500. When
        // the neighbour is dropped at 300, just 100 remain between the two, and the handle is cut
        // from 300 to 100.
        shaped.SetOutgoingPoint(KtPoint2_32f(300.0f, 0.0f));
    });
    Show("speedOverlife");
    LeftDrag(graph, At(800, 0.0f), At(300, 0.0f));
    ASSERT_EQ(Times("speedOverlife"), std::vector<int>({200, 300}));
    // The handle reached past the dropped key frame: it now ends there.
    EXPECT_FLOAT_EQ(Curve("speedOverlife").At(200).OutgoingPoint().x, 100.0f);
    ASSERT_EQ(Stack().count(), 1);
    Stack().undo();
    EXPECT_EQ(Times("speedOverlife"), std::vector<int>({200, 800}));
    EXPECT_FLOAT_EQ(Curve("speedOverlife").At(200).OutgoingPoint().x, 300.0f);
    EXPECT_EQ(Curve("speedOverlife").At(200).Type(), KeyFrame::FreeControlPoints);
    // Redo has to shorten the neighbour's handle again, so that change belongs to the same command
    // as the move.
    Stack().redo();
    EXPECT_FLOAT_EQ(Curve("speedOverlife").At(200).OutgoingPoint().x, 100.0f);
}

// The neighbour at 500 has handles reaching to 400 and 600. The dragged key frame starts at 200,
// stops once inside the incoming handle, and then goes on past the outgoing one, all within one
// press.
TEST_F(LifeTimeGraphTest, ANeighbourPassedByADragGetsItsOwnHandlesBack) {
    SetCurve("speedOverlife", {{100, 0.0f}, {200, 0.0f}, {500, 0.0f}, {900, 0.0f}});
    EditKey("speedOverlife", 500, [](KeyFrame& shaped) {
        shaped.SetType(KeyFrame::FreeControlPoints);
        shaped.SetIncomingPoint(KtPoint2_32f(-100.0f, 0.0f));
        shaped.SetOutgoingPoint(KtPoint2_32f(100.0f, 0.0f));
    });
    Show("speedOverlife");
    // Walks there in steps of 4 pixels, so the drag passes through the positions in between
    // instead of jumping over the neighbour. Each call starts again from time 200, so the second
    // one first takes the key frame back there.
    const auto moveTo = [&](int time) {
        for (int x = graph->TimeToX(200); x < graph->TimeToX(time); x += 4)
            Mouse(graph, QEvent::MouseMove, QPoint(x + 3, At(0, 0.0f).y()), Qt::NoButton, Qt::LeftButton);
        // The loop stops short of the target and its steps need not meet it, so a last move lands
        // exactly on the wanted time.
        Mouse(graph, QEvent::MouseMove, At(time, 0.0f), Qt::NoButton, Qt::LeftButton);
    };
    Mouse(graph, QEvent::MouseButtonPress, At(200, 0.0f), Qt::LeftButton, Qt::LeftButton);
    // At 450 the distance to 500 is 50, less than the handle's 100, so the handle is cut to -50.
    // The cut must come from the original length on every move, or the -100 expected after passing
    // could not return.
    moveTo(450);
    // Next neighbour of the dragged key frame: its incoming handle ends at the drag.
    EXPECT_FLOAT_EQ(Curve("speedOverlife").At(500).IncomingPoint().x, -50.0f);
    moveTo(700);
    // Passed, it is the previous neighbour now, with its own handles.
    EXPECT_FLOAT_EQ(Curve("speedOverlife").At(500).IncomingPoint().x, -100.0f);
    EXPECT_FLOAT_EQ(Curve("speedOverlife").At(500).OutgoingPoint().x, 100.0f);
    Mouse(graph, QEvent::MouseButtonRelease, At(700, 0.0f), Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(Times("speedOverlife"), std::vector<int>({100, 500, 700, 900}));
    EXPECT_FLOAT_EQ(Curve("speedOverlife").At(500).IncomingPoint().x, -100.0f);
}

// The click at 300 puts one step on the stack, so there is something to undo while another key
// frame is held by the mouse.
TEST_F(LifeTimeGraphTest, AnUndoDuringADragPutsTheHeldKeyFrameBack) {
    SetCurve("speedOverlife", {{200, 1.0f}, {400, 2.0f}});
    Show("speedOverlife");
    QTest::mouseClick(graph, Qt::LeftButton, Qt::NoModifier, At(300, 0.0f));
    ASSERT_EQ(Times("speedOverlife"), std::vector<int>({200, 300, 400}));
    Mouse(graph, QEvent::MouseButtonPress, At(400, 2.0f), Qt::LeftButton, Qt::LeftButton);
    Mouse(graph, QEvent::MouseMove, At(450, 2.0f), Qt::NoButton, Qt::LeftButton);
    ASSERT_EQ(Times("speedOverlife"), std::vector<int>({200, 300})); // held out while dragged
    // Undo removes the added key frame at 300 and ends the drag: the held key frame returns to
    // 400, where it was pressed, not to 450, where the mouse is.
    Stack().undo();
    EXPECT_EQ(Times("speedOverlife"), std::vector<int>({200, 400}));
    // The release that still follows must neither move anything nor record a step.
    Mouse(graph, QEvent::MouseButtonRelease, At(450, 2.0f), Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(Times("speedOverlife"), std::vector<int>({200, 400}));
    // The index is checked and not the count, because the undone step stays on the stack for redo.
    // An index of 0 shows that nothing was pushed by the release.
    EXPECT_EQ(Stack().index(), 0);
}

// The key frame is dropped at 400, which is 200 away from the neighbour at 200 and 400 away from
// the one at 800, so the level to snap to is 4 and not -3.
TEST_F(LifeTimeGraphTest, AltSnapsADraggedKeyFrameToTheNearerNeighboursLevel) {
    SetCurve("speedOverlife", {{200, 4.0f}, {500, 0.0f}, {800, -3.0f}});
    Show("speedOverlife");
    const int level = graph->ValueToY(4.0f) + 3;
    // Pins the limit of the snapping distance: 4 pixels below the level still snaps to exactly 4,
    // 5 pixels does not.
    for (const auto& [offset, snaps] : {std::pair(4, true), std::pair(5, false)}) {
        // The drag of the previous pass has moved the key frame, so each pass sets the curve anew
        // and then selects the key again to make the graph take it up.
        SetCurve("speedOverlife", {{200, 4.0f}, {500, 0.0f}, {800, -3.0f}});
        graph->SlotListSelectionChanged("speedOverlife");
        LeftDrag(graph, At(500, 0.0f), QPoint(At(400, 0.0f).x(), level + offset), Qt::AltModifier);
        ASSERT_TRUE(Curve("speedOverlife").Exists(400)) << offset;
        if (snaps)
            EXPECT_FLOAT_EQ(ValueAt("speedOverlife", 400), 4.0f) << offset;
        else
            EXPECT_NE(ValueAt("speedOverlife", 400), 4.0f) << offset;
    }
}

TEST_F(LifeTimeGraphTest, APressWithoutDragKeepsTheSelectionAndARightPressOnEmptySpaceClearsIt) {
    SetCurve("speedOverlife", {{200, 1.0f}, {400, 2.0f}});
    Show("speedOverlife");
    // Press and release on the same point of an existing key frame select it, without adding one,
    // moving it or recording a step.
    QTest::mouseClick(graph, Qt::LeftButton, Qt::NoModifier, At(400, 2.0f));
    EXPECT_EQ(graph->CurrentMode(), LifeTimeGraph::ModeSelected);
    EXPECT_EQ(graph->SelectedKeyFrame().Time(), 400);
    EXPECT_EQ(Times("speedOverlife"), std::vector<int>({200, 400}));
    EXPECT_EQ(Stack().count(), 0);
    RightPress(At(700, -5.0f));
    EXPECT_EQ(graph->CurrentMode(), LifeTimeGraph::ModeIdle);
    // A time of -1 stands for no selection.
    EXPECT_EQ(graph->SelectedKeyFrame().Time(), -1);
}

// Pressing on empty space and pulling before the release shapes the new key frame in the same
// gesture. A move of 5 pixels is already enough to enter the mode that drags the outgoing handle.
TEST_F(LifeTimeGraphTest, PullingOutTheHandlesOfANewKeyFrameAddsAShapedKeyFrame) {
    SetCurve("speedOverlife", {{200, 0.0f}, {800, 0.0f}});
    Show("speedOverlife");
    const QPoint press = At(500, 0.0f);
    Mouse(graph, QEvent::MouseButtonPress, press, Qt::LeftButton, Qt::LeftButton);
    Mouse(graph, QEvent::MouseMove, press + QPoint(5, 0), Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(graph->CurrentMode(), LifeTimeGraph::ModeDragOutgoing);
    Mouse(graph, QEvent::MouseMove, press + QPoint(40, 0), Qt::NoButton, Qt::LeftButton);
    Mouse(graph, QEvent::MouseButtonRelease, press + QPoint(40, 0), Qt::LeftButton, Qt::NoButton);
    ASSERT_EQ(Times("speedOverlife"), std::vector<int>({200, 500, 800}));
    const KeyFrame& added = Curve("speedOverlife").At(500);
    EXPECT_EQ(added.Type(), KeyFrame::FreeControlPoints);
    EXPECT_GT(added.OutgoingPoint().x, 0.0f);
    // The incoming handle mirrors the pulled one, so the curve runs smoothly through the new key
    // frame.
    EXPECT_FLOAT_EQ(added.IncomingPoint().x, -added.OutgoingPoint().x);
    ASSERT_EQ(Stack().count(), 1);
    // Adding and shaping make a single step with the same text as a plain click, so one undo takes
    // the whole gesture back.
    EXPECT_EQ(Stack().text(0), "Add KeyFrame");
}

TEST_F(LifeTimeGraphTest, DraggedHandlesStayWithinTheNearerNeighbourAndMirrorExceptAtTheEnds) {
    struct {
        const char* name;
        std::map<int, float> curve;
        int key;
        KtPoint2_32f in;
        KtPoint2_32f out;
        float expectedIn;
        float expectedOut;
    } cases[] = {
        // The next neighbour is 100 thousandths away: a long pull stops there and the outgoing
        // point mirrors it.
        {"middle",
         {{200, 0.0f}, {500, 0.0f}, {600, 0.0f}},
         500,
         {-50.0f, 0.0f},
         {50.0f, 0.0f},
         -100.0f,
         100.0f},
        // The last key frame's outgoing point is not touched.
        {"last", {{200, 0.0f}, {800, 0.0f}}, 800, {-50.0f, 0.0f}, {0.0f, 0.0f}, -600.0f, 0.0f},
    };
    // The window is shown once here; the cases then call the slot directly instead of going
    // through Show.
    ASSERT_TRUE(kittest::ShowExposed(window));
    for (const auto& c : cases) {
        SetCurve("speedOverlife", c.curve);
        EditKey("speedOverlife", c.key, [&c](KeyFrame& shaped) {
            shaped.SetType(KeyFrame::FreeControlPoints);
            shaped.SetIncomingPoint(c.in);
            shaped.SetOutgoingPoint(c.out);
        });
        graph->SlotListSelectionChanged("speedOverlife");
        // Selects the key frame first, so that the following left press at its handle drags the
        // handle.
        RightPress(At(c.key, 0.0f));
        ASSERT_EQ(graph->SelectedKeyFrame().Time(), c.key) << c.name;
        // The handle lies at the key frame's time plus its offset: 500 - 50 = 450 in the first
        // case and 800 - 50 = 750 in the second.
        const QPoint handle = At(c.key + int(c.in.x), 0.0f);
        // Widget x = 8 is time 5, far beyond either limit. The pull asks for -495 and -795; the
        // results stop at -100, the distance from 500 to 600, and at -600, the distance from 800
        // to 200.
        LeftDrag(graph, handle, QPoint(8, handle.y()));
        const KeyFrame& result = Curve("speedOverlife").At(c.key);
        EXPECT_FLOAT_EQ(result.IncomingPoint().x, c.expectedIn) << c.name;
        EXPECT_FLOAT_EQ(result.OutgoingPoint().x, c.expectedOut) << c.name;
        // Compares just the first 17 characters, the length of the expected text, so the command
        // may append details. The newest entry is looked up because nothing here clears the stack
        // between the cases.
        EXPECT_EQ(Stack().text(Stack().count() - 1).left(17), "Set KeyFrame Data") << c.name;
    }
}

// The second argument of the setters marks the final call. Earlier calls, such as those made while
// a scrubber is being dragged, change the key frame without recording a step.
TEST_F(LifeTimeGraphTest, TheScrubberSettersEditOnlyASelectedKeyFrameAndRecordOnTheFinalCall) {
    SetCurve("speedOverlife", {{200, 1.0f}, {400, 2.0f}, {800, 3.0f}});
    Show("speedOverlife");
    // Nothing selected: a typed entry finishing late changes nothing.
    graph->SetSelectedKeyFrameTime(300, true);
    graph->SetSelectedKeyFrameValue(1.0f, true);
    EXPECT_EQ(Times("speedOverlife"), std::vector<int>({200, 400, 800}));
    EXPECT_EQ(Stack().count(), 0);

    RightPress(At(400, 2.0f));
    ASSERT_EQ(graph->SelectedKeyFrame().Time(), 400);
    graph->SetSelectedKeyFrameTime(450, false);
    EXPECT_EQ(Stack().count(), 0);
    // The selection follows the key frame through the interim move to 450, so this call still
    // edits the same one.
    graph->SetSelectedKeyFrameTime(500, true);
    EXPECT_EQ(Times("speedOverlife"), std::vector<int>({200, 500, 800}));
    ASSERT_EQ(Stack().count(), 1);
    graph->SetSelectedKeyFrameValue(1.0f, false);
    graph->SetSelectedKeyFrameValue(-0.5f, true);
    EXPECT_FLOAT_EQ(ValueAt("speedOverlife", 500), -0.5f);
    EXPECT_EQ(Stack().count(), 2);
    // The first undo takes back the value, the second the time. The time returns to 400 and not to
    // the interim 450, so the recorded step reaches back to the state before the first call.
    Stack().undo();
    Stack().undo();
    EXPECT_EQ(Times("speedOverlife"), std::vector<int>({200, 400, 800}));
    EXPECT_FLOAT_EQ(ValueAt("speedOverlife", 400), 2.0f);
}

TEST_F(LifeTimeGraphTest, TheMenuOffersWhatTheSelectedKeyFrameAllows) {
    SetCurve("speedOverlife", {{500, 1.0f}});
    Show("speedOverlife");
    RightPress(At(500, 1.0f));
    EXPECT_EQ(OpenMenu(At(500, 1.0f)), QStringList({"Convert to Smooth", "-", "Delete"}));

    // The key frame at 500 now has free control points, so the menu offers the way back to a
    // corner and a reset in place of the conversion to smooth.
    SetCurve("speedOverlife", {{200, 1.0f}, {500, 1.0f}});
    EditKey("speedOverlife", 500, [](KeyFrame& shaped) {
        shaped.SetType(KeyFrame::FreeControlPoints);
        shaped.SetIncomingPoint(KtPoint2_32f(-50.0f, 1.0f));
    });
    // The curve was replaced and edited behind the graph, so its key is selected again before the
    // right press.
    graph->SlotListSelectionChanged("speedOverlife");
    RightPress(At(500, 1.0f));
    EXPECT_EQ(OpenMenu(At(500, 1.0f)), QStringList({"Convert to Corner*", "Reset*", "-", "Delete*"}));
    // Closed again, the entries are back for their shortcuts.
    for (QAction* action : graph->MenuActions())
        EXPECT_TRUE(action->isVisible() && action->isEnabled()) << action->text().toStdString();
}

TEST_F(LifeTimeGraphTest, ARightPressWhileTheMenuIsOpenSwallowsTheNextMenu) {
    SetCurve("speedOverlife", {{200, 1.0f}, {500, 1.0f}});
    Show("speedOverlife");
    RightPress(At(500, 1.0f));
    // The timer cannot fire before OpenMenu, because control does not return to an event loop
    // until the menu runs its own. That is how the press arrives while the menu is open.
    QTimer::singleShot(0, [&] {
        // The menu is open now: a right press on the graph.
        Mouse(graph, QEvent::MouseButtonPress, At(700, 1.0f), Qt::RightButton, Qt::RightButton);
    });
    EXPECT_NE(OpenMenu(At(500, 1.0f)), QStringList({"<no menu>"}));
    // The same request at the same point opened a menu a moment ago, so the only difference is the
    // press made in between.
    EXPECT_EQ(OpenMenu(At(500, 1.0f)), QStringList({"<no menu>"}));
}

TEST_F(LifeTimeGraphTest, ConvertToCornerIsOneTransactionThatUndoesExactly) {
    SetCurve("speedOverlife", {{200, 1.0f}, {500, 1.0f}, {800, 1.0f}});
    EditKey("speedOverlife", 500, [](KeyFrame& shaped) {
        shaped.SetType(KeyFrame::FreeControlPoints);
        shaped.SetIncomingPoint(KtPoint2_32f(-100.0f, 1.0f));
        shaped.SetOutgoingPoint(KtPoint2_32f(100.0f, -1.0f));
    });
    Show("speedOverlife");
    RightPress(At(500, 1.0f));
    graph->SlotConvertCornerAction();
    ASSERT_EQ(Stack().count(), 1);
    EXPECT_EQ(Stack().text(0), "SetKeyFrameControlPoint");
    // The conversion changes the type and both handles, yet appears as a single step on the stack
    // with its parts as children.
    EXPECT_EQ(oxel::ui::common::ChildCount(Stack().command(0)), 3);
    const KeyFrame& corner = Curve("speedOverlife").At(500);
    EXPECT_EQ(corner.Type(), KeyFrame::Linear);
    EXPECT_TRUE(corner.IncomingPoint().IsZero() && corner.OutgoingPoint().IsZero());
    // Both handles and the type have to return together, including the vertical parts of the
    // offsets.
    Stack().undo();
    const KeyFrame& back = Curve("speedOverlife").At(500);
    EXPECT_EQ(back.Type(), KeyFrame::FreeControlPoints);
    EXPECT_FLOAT_EQ(back.IncomingPoint().x, -100.0f);
    EXPECT_FLOAT_EQ(back.OutgoingPoint().y, -1.0f);
}

TEST_F(LifeTimeGraphTest, ConvertToSmoothGivesHandlesAsLongAsTheNearerNeighbourAllows) {
    graph->resize(507, 150); // one pixel is two thousandths
    // The neighbours of 400 are 80 and 30 away, so both handles get a length of 30. Since a pixel
    // is worth two units here, the result also shows that the length is measured in time and not
    // in pixels.
    SetCurve("speedOverlife", {{320, 0.0f}, {400, 0.0f}, {430, 0.0f}});
    Show("speedOverlife");
    RightPress(At(400, 0.0f));
    // The key frames at 400 and 430 are just 15 pixels apart at this width, so the test makes sure
    // that the right one was picked before converting it.
    ASSERT_EQ(graph->SelectedKeyFrame().Time(), 400);
    graph->SlotConvertSmoothAction();
    const KeyFrame& middle = Curve("speedOverlife").At(400);
    EXPECT_EQ(middle.Type(), KeyFrame::FreeControlPoints);
    EXPECT_FLOAT_EQ(middle.IncomingPoint().x, -30.0f);
    EXPECT_FLOAT_EQ(middle.OutgoingPoint().x, 30.0f);
    EXPECT_FLOAT_EQ(middle.IncomingPoint().y, 0.0f);

    RightPress(At(430, 0.0f));
    graph->SlotConvertSmoothAction();
    const KeyFrame& last = Curve("speedOverlife").At(430);
    EXPECT_FALSE(last.IncomingPoint().IsZero());
    // The last key frame has no following neighbour, so it receives an incoming handle alone.
    EXPECT_TRUE(last.OutgoingPoint().IsZero());
}

TEST_F(LifeTimeGraphTest, DeletingOneOfTwoKeyFramesLeavesTheOtherLinearInOneStep) {
    SetCurve("speedOverlife", {{200, 1.0f}, {800, 2.0f}});
    EditKey("speedOverlife", 200, [](KeyFrame& shaped) {
        shaped.SetType(KeyFrame::FreeControlPoints);
        shaped.SetOutgoingPoint(KtPoint2_32f(100.0f, 1.0f));
    });
    Show("speedOverlife");
    QSignalSpy selected(graph, &LifeTimeGraph::SignalSelectedKeyFrameChanged);
    RightPress(At(800, 2.0f));
    graph->SlotDeleteKeyFrameAction();
    EXPECT_EQ(Times("speedOverlife"), std::vector<int>({200}));
    // A single key frame has no segment left to shape, so its type falls back to linear and its
    // handle is cleared within the same step as the deletion.
    EXPECT_EQ(Curve("speedOverlife").At(200).Type(), KeyFrame::Linear);
    EXPECT_TRUE(Curve("speedOverlife").At(200).OutgoingPoint().IsZero());
    ASSERT_EQ(Stack().count(), 1);
    EXPECT_EQ(Stack().text(0), "Delete Keyframe");
    ASSERT_FALSE(selected.isEmpty());
    EXPECT_EQ(selected.last().at(0).toInt(), -1);
    // The last key frame is never deleted.
    RightPress(At(200, 1.0f));
    // The call is ignored: the curve keeps its key frame and no second step is recorded, so the
    // undo below still meets the first deletion.
    graph->SlotDeleteKeyFrameAction();
    EXPECT_EQ(Times("speedOverlife"), std::vector<int>({200}));
    EXPECT_EQ(Stack().count(), 1);
    Stack().undo();
    EXPECT_EQ(Times("speedOverlife"), std::vector<int>({200, 800}));
    // The undo also has to restore the type and the handle of the key frame that was not deleted.
    EXPECT_EQ(Curve("speedOverlife").At(200).Type(), KeyFrame::FreeControlPoints);
    EXPECT_FLOAT_EQ(Curve("speedOverlife").At(200).OutgoingPoint().x, 100.0f);
}

TEST_F(LifeTimeGraphTest, UndoingARemovalSelectsTheKeyFrameAgain) {
    SetCurve("speedOverlife", {{200, 1.0f}, {500, 1.5f}, {800, 2.0f}});
    Show("speedOverlife");
    RightPress(At(500, 1.5f));
    graph->SlotDeleteKeyFrameAction();
    ASSERT_EQ(graph->SelectedKeyFrame().Time(), -1);
    // Created after the deletion, so the spy holds just what the undo reports.
    QSignalSpy selected(graph, &LifeTimeGraph::SignalSelectedKeyFrameChanged);
    Stack().undo();
    EXPECT_EQ(graph->SelectedKeyFrame().Time(), 500);
    ASSERT_FALSE(selected.isEmpty());
    EXPECT_EQ(selected.last().at(0).toInt(), 500);
    // The signal carries the time first and the value second, so both can be shown without asking
    // the graph.
    EXPECT_FLOAT_EQ(selected.last().at(1).toFloat(), 1.5f);
}

TEST_F(LifeTimeGraphTest, TheCurveFillsTheAreaBelowItAndCheckedCurvesDrawDashedOverIt) {
    SetCurve("speedOverlife", {{500, 0.0f}});
    SetCurve("scaleOverlife", {});
    // The curve has no key frames, so its line is expected flat at the static value of 5, well
    // above the filled area of the selected curve.
    particles.system->Animation().SetStaticValue("scaleOverlife", 5.0f);
    Show("speedOverlife");
    const QImage plain = kittest::Grab(*graph);
    // A single key frame is a flat line across the plot: area below, background above.
    EXPECT_TRUE(PixelNear(plain, QPoint(900, graph->ValueToY(-5.0f) + 3), QColor(74, 90, 122), 2));
    EXPECT_TRUE(PixelNear(plain, QPoint(10, graph->ValueToY(-5.0f) + 3), QColor(74, 90, 122), 2));
    EXPECT_FALSE(PixelNear(plain, QPoint(900, graph->ValueToY(5.0f) + 3), QColor(74, 90, 122), 10));

    graph->SlotListCheckChanged({"colorOverlife", "alphaOverlife"},
                                {QColor(150, 133, 116), QColor(203, 203, 203)});
    // Checking the colour and alpha keys must not change a single pixel: the graph draws no line
    // for them.
    EXPECT_EQ(kittest::Grab(*graph), plain);
    graph->SlotListCheckChanged({"scaleOverlife"}, {QColor(0, 194, 177)});
    const QImage checked = kittest::Grab(*graph);
    const int row = graph->ValueToY(5.0f) + 3;
    int teal = 0;
    // Counts matching pixels, not columns, over 990 columns and 3 pixel rows. The rows next to the
    // level catch a line that is thicker than one pixel or blurred.
    for (int x = 10; x < 1000; ++x)
        for (int y = row - 1; y <= row + 1; ++y) {
            // The line's colour has green and blue far above red. The fill does not pass this
            // test, since its green of 90 is just 16 above its red of 74.
            const QColor c = checked.pixelColor(x, y);
            teal += c.green() > c.red() + 40 && c.blue() > c.red() + 40;
        }
    // Dashes: about half the plot's width, not all of it.
    EXPECT_GT(teal, 300);
    EXPECT_LT(teal, 1500);
}

// --- presets -------------------------------------------------------------------------------------

TEST(CurvePresets, KeyFramesOverTheGraphsRange) {
    using composition::PresetCurveKeyFrames;
    // The odd digits are the rounding of the float arithmetic that maps a preset onto the range
    // from -10 to 10. The values are compared exactly, so tidying 1.0000002f to 1.0f would make
    // the test fail. A preset number without a curve gives an empty list.
    struct {
        CurvePreset preset;
        std::vector<std::pair<int, float>> points;
    } cases[] = {
        {composition::PresetConstant, {{0, 1.0000002f}, {1000, 1.0000002f}}},
        {composition::PresetFalling, {{0, 1.4999998f}, {1000, 0.49999952f}}},
        {composition::PresetRiseAndFall, {{0, 1.0000002f}, {200, 1.4999998f}, {1000, 0.49999952f}}},
        {composition::PresetRising, {{0, 0.0f}, {1000, 3.9999998f}}},
        {CurvePreset(999), {}},
    };
    for (const auto& c : cases) {
        const project::KeyFrameList list = PresetCurveKeyFrames(c.preset, -10.0f, 10.0f);
        // The times are sorted first so that the comparison does not depend on the order in which
        // the list returns them.
        std::vector<int> times = list.Locations();
        std::sort(times.begin(), times.end());
        // The sizes must agree before the loop uses one index for both.
        ASSERT_EQ(times.size(), c.points.size()) << c.preset;
        for (size_t i = 0; i < times.size(); ++i) {
            EXPECT_EQ(times[i], c.points[i].first) << c.preset;
            EXPECT_EQ(boost::get<float>(list.At(times[i]).Value()), c.points[i].second)
                << c.preset << " " << times[i];
        }
    }
    // Checks the shape as well as the points: the rising preset bends through handles, given as
    // offsets of 100 inward from both ends, while the constant one is linear.
    const project::KeyFrameList rising = PresetCurveKeyFrames(composition::PresetRising, -10.0f, 10.0f);
    EXPECT_EQ(rising.At(0).Type(), KeyFrame::FreeControlPoints);
    EXPECT_FLOAT_EQ(rising.At(0).OutgoingPoint().x, 100.0f);
    EXPECT_FLOAT_EQ(rising.At(0).OutgoingPoint().y, 5.0f);
    EXPECT_FLOAT_EQ(rising.At(1000).IncomingPoint().x, -100.0f);
    EXPECT_EQ(PresetCurveKeyFrames(composition::PresetConstant, -10.0f, 10.0f).At(0).Type(),
              KeyFrame::Linear);
}

TEST_F(LifeTimeGraphTest, APresetReplacesTheCurveInOneStepThatUndoesWithTheOwnKeyFrames) {
    SetCurve("scaleOverlife", {{0, 1.0f}, {250, 2.0f}, {500, 3.0f}, {750, 2.0f}, {1000, 1.0f}});
    EditKey("scaleOverlife", 500, [](KeyFrame& shaped) {
        shaped.SetType(KeyFrame::FreeControlPoints);
        shaped.SetOutgoingPoint(KtPoint2_32f(50.0f, 1.0f));
    });
    // The identifiers are kept to prove later that undo brings back these very key frames and not
    // new ones with equal values.
    const std::vector<KtID> ids = Curve("scaleOverlife").Identifiers();
    Show("scaleOverlife");
    // Selects a key frame of the old curve, so that the preset has a selection to clear. The spy
    // is created afterwards and does not see this selection.
    RightPress(At(250, 2.0f));
    QSignalSpy selected(graph, &LifeTimeGraph::SignalSelectedKeyFrameChanged);
    // The last argument is an empty list, yet the undo below restores all five key frames, so the
    // command gets them from the curve itself.
    common::CommandProcessor::Instance().Push(new composition::SetPresetCmd(
        f.model, common::DataTypeParticleSystemLifeTime, System(), "scaleOverlife",
        composition::PresetCurveKeyFrames(composition::PresetConstant, -10.0f, 10.0f),
        project::KeyFrameList()));
    EXPECT_EQ(Times("scaleOverlife"), std::vector<int>({0, 1000}));
    ASSERT_EQ(Stack().count(), 1);
    EXPECT_EQ(Stack().text(0), "Set Preset for scaleOverlife");
    ASSERT_FALSE(selected.isEmpty());
    EXPECT_EQ(selected.last().at(0).toInt(), -1);
    const std::vector<KtID> presetIds = Curve("scaleOverlife").Identifiers();

    // Emptied so that the check after the undo cannot be met by the signal from the push.
    selected.clear();
    Stack().undo();
    EXPECT_EQ(Times("scaleOverlife"), std::vector<int>({0, 250, 500, 750, 1000}));
    std::vector<KtID> back = Curve("scaleOverlife").Identifiers();
    // Compares the identifiers without regard to order; with both ends given, lists of different
    // length do not match either.
    EXPECT_TRUE(std::is_permutation(back.begin(), back.end(), ids.begin(), ids.end()));
    EXPECT_EQ(Curve("scaleOverlife").At(500).Type(), KeyFrame::FreeControlPoints);
    EXPECT_FLOAT_EQ(Curve("scaleOverlife").At(500).OutgoingPoint().x, 50.0f);
    ASSERT_FALSE(selected.isEmpty());
    // Unlike the undo of a deletion, this one leaves nothing selected, although 250 was selected
    // before the preset was applied.
    EXPECT_EQ(selected.last().at(0).toInt(), -1);
    Stack().redo();
    back = Curve("scaleOverlife").Identifiers();
    // Redo puts back the key frames of the first run with their identifiers instead of generating
    // new ones, so later steps that refer to them still find them.
    EXPECT_TRUE(std::is_permutation(back.begin(), back.end(), presetIds.begin(), presetIds.end()));

    // An unknown property is refused in the constructor, before there is a command to push, so the
    // stack keeps its one step.
    EXPECT_EQ(ErrorOf<std::domain_error>([&] {
                  composition::SetPresetCmd(f.model, common::DataTypeParticleSystemLifeTime, System(), "nope",
                                            project::KeyFrameList(), project::KeyFrameList());
              }),
              "Property key does not exist");
    EXPECT_EQ(Stack().count(), 1);
}

// The button carries its preset and hands it out as the signal's argument. Having no focus policy,
// it leaves the keyboard focus where it was when it is clicked.
TEST(CurveButtons, AClickEmitsTheButtonsPresetAndTakesNoFocus) {
    composition::CurveButton button(composition::PresetRiseAndFall);
    button.resize(41, 30);
    ASSERT_TRUE(kittest::ShowExposed(button));
    QSignalSpy chosen(&button, &composition::CurveButton::SignalPresetCurveSelected);
    QTest::mouseClick(&button, Qt::LeftButton);
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen.at(0).at(0).value<CurvePreset>(), composition::PresetRiseAndFall);
    EXPECT_EQ(button.focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(button.iconSize(), QSize(40, 25));
    EXPECT_FALSE(button.icon().isNull());
}

} // namespace
} // namespace comptest
