// The layer timeline's own mouse handling in a real window: the slice tool with its cut frame and
// indicator, a double click on a key frame moving the playhead, right presses and the context
// menus, and the view's meta-object as the panel and the model reach it.

#include "LayerTimelineViewKit.h"

#include <model/CommandProcessor.h>
#include <model/KtIDMetaType.h>

#include <common/timeline/Snapping.h>

#include <project/GradeLayer.h>
#include <project/KeyFrame.h>
#include <project/PropertyKeys.h>

#include <QContextMenuEvent>
#include <QMetaMethod>

namespace comptest {
namespace {

using common::CommandProcessor;

class LayerTimelineGesturesTest : public WideLayerTimelineFixture {
protected:
    QStringList Spans() const {
        QStringList spans;
        for (const project::LayerPtr& layer : f.shot->Layers())
            spans << QStringLiteral("%1-%2").arg(layer->StartFrame()).arg(layer->EndFrame());
        return spans;
    }
    QPoint GlobalOf(const QPoint& viewportPoint) const {
        return view->viewport()->mapToGlobal(viewportPoint);
    }
    // The entries of the menu a context-menu event at the viewport point opens.
    QStringList MenuAt(const QPoint& at) {
        return ReadPopup([&] {
            QContextMenuEvent event(QContextMenuEvent::Mouse, at, GlobalOf(at));
            QApplication::sendEvent(view->viewport(), &event);
        });
    }
    // A move of the pointer as the X server delivers it, no button held.
    void Hover(const QPoint& at) {
        kittest::SendMouse(view->viewport(), QEvent::MouseMove, at, Qt::NoButton);
    }
    QStringList MenuOf(int type, const common::TreeItemPtr& row) {
        return ReadPopup([&] { f.model->Actions()->ShowContextMenu(type, row, GlobalOf(QPoint(20, 20))); });
    }
};

TEST_F(LayerTimelineGesturesTest, TheSliceToolCutsAtThePointerOrAtANearbyEdgeOfAnotherLayer) {
    f.model->SetToolMode(common::CompositionToolSlice);
    EXPECT_EQ(view->viewport()->cursor().shape(), Qt::CrossCursor);
    const QStringList before = Spans(); // A, camera, grade
    struct Case {
        const char* what;
        double frame;
        Qt::KeyboardModifiers modifiers;
        const char* step;
        QStringList after;
    };
    for (const Case& c :
         {Case{"no target near", 80, Qt::NoModifier, "Slice Layer", {"0-100", "0-250", "40-80", "80-120"}},
          Case{"near A's end", 99, Qt::NoModifier, "Slice Layer", {"0-100", "0-250", "40-100", "100-120"}},
          Case{
              "near its own start", 41, Qt::NoModifier, "Slice Layer", {"0-100", "0-250", "40-41", "41-120"}},
          Case{"with Alt",
               80,
               Qt::AltModifier,
               "Slice All Layers",
               {"0-80", "80-100", "0-80", "80-250", "40-80", "80-120"}}}) {
        const QStringList steps = NewSteps([&] {
            QTest::mouseClick(view->viewport(), Qt::LeftButton, c.modifiers, OnRow(f.grade->ID(), c.frame));
        });
        EXPECT_EQ(steps, QStringList{c.step}) << c.what;
        EXPECT_EQ(Spans(), c.after) << c.what;
        for (const project::LayerPtr& layer : f.shot->Layers())
            EXPECT_NE(Row(layer->ID()), nullptr) << c.what;
        CommandProcessor::Instance().Undo();
        EXPECT_EQ(Spans(), before) << c.what;
        CommandProcessor::Instance().Redo();
        EXPECT_EQ(Spans(), c.after) << c.what;
        CommandProcessor::Instance().Undo();
    }
    // A press beside every bar cuts nothing.
    EXPECT_TRUE(NewSteps([&] {
                    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier,
                                      OnRow(f.grade->ID(), 150));
                }).isEmpty());

    // Back to selecting, a press on a bar selects and cuts nothing.
    f.model->SetToolMode(common::CompositionToolSelection);
    EXPECT_NE(view->viewport()->cursor().shape(), Qt::CrossCursor);
    EXPECT_TRUE(NewSteps([&] {
                    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier,
                                      OnRow(f.grade->ID(), 80));
                }).isEmpty());
    EXPECT_EQ(f.Selection().selection.value(common::DataTypeGradeLayer), QList<KtID>{f.grade->ID()});
}

TEST_F(LayerTimelineGesturesTest, TheSliceIndicatorShowsWhereANearbyEdgeWouldCut) {
    f.model->SetToolMode(common::CompositionToolSlice);
    const QColor red(255, 0, 0);
    Hover(OnRow(f.grade->ID(), 99));
    EXPECT_TRUE(LineAt(100, red));
    // Away from every target, and at the bar's own edge, nothing is drawn.
    Hover(OnRow(f.grade->ID(), 80));
    EXPECT_FALSE(LineAt(100, red));
    EXPECT_FALSE(LineAt(80, red));
    Hover(OnRow(f.grade->ID(), 41));
    EXPECT_FALSE(LineAt(40, red));
    // Nor does it stay once the tool is put away.
    Hover(OnRow(f.grade->ID(), 99));
    ASSERT_TRUE(LineAt(100, red));
    f.model->SetToolMode(common::CompositionToolSelection);
    EXPECT_FALSE(LineAt(100, red));
}

TEST_F(LayerTimelineGesturesTest, ARangeMeetingALayerOfItsLengthSnapsAtBothEdgesAndABarNeverCollapses) {
    const project::LayerPtr twin = project::GradeLayer::Create(L"Twin", 10, 10);
    twin->SetStartFrame(150);
    twin->SetEndFrame(230);
    f.AddLayer(twin);
    const QColor red(255, 0, 0);
    // The grade (40-120) moved to start one frame short of the twin: both of its edges meet the twin's.
    int snapped = 0;
    EXPECT_EQ(view->SnapStart(149, 40, 120, snapped, false), common::SnapLayer);
    EXPECT_EQ(snapped, 150);
    EXPECT_EQ(view->StartSnapFlags().ids, QList<KtID>{twin->ID()});
    EXPECT_EQ(view->EndSnapFlags().flags, common::SnapLayer);
    EXPECT_EQ(view->EndSnapFlags().frame, 230);
    EXPECT_EQ(view->EndSnapFlags().ids, QList<KtID>{twin->ID()});
    EXPECT_TRUE(LineAt(150, red));
    EXPECT_TRUE(LineAt(230, red));
    // Pictures above and below the twin's bar at each of its edges.
    const int w = view->SnapOverlay()->IndicatorSize().width();
    for (const auto& [record, frame] :
         {std::pair{view->StartSnapFlags(), 150}, std::pair{view->EndSnapFlags(), 230}}) {
        const QList<common::SnapIndicator> markers = view->SnapMarkers(record);
        ASSERT_EQ(markers.size(), 2) << frame;
        EXPECT_EQ(markers[0].type, 0);
        EXPECT_EQ(markers[1].type, 1);
        const int x = view->viewport()->mapTo(view.get(), At(frame, 0)).x();
        EXPECT_NEAR(markers[0].position.x(), x - w / 2.0 + 1, 1.5) << frame;
        EXPECT_LT(markers[0].position.y(), markers[1].position.y());
    }

    // The grade's start dragged onto its own end snaps to nothing rather than leaving no frames.
    snapped = -1;
    EXPECT_EQ(view->SnapStart(119, 40, 120, snapped, true), 0);
    EXPECT_EQ(snapped, -1);
    EXPECT_EQ(view->StartSnapFlags().flags, 0);
    EXPECT_EQ(view->EndSnapFlags().flags, 0);
    EXPECT_FALSE(LineAt(120, red));
}

TEST_F(LayerTimelineGesturesTest, ADoubleClickOnAKeyFrameMovesThePlayheadThereButNotPastTheShot) {
    const KtID opacityRow = f.model->PropertyItem(f.asset->ID(), project::keys::kOpacity)->ObjectID();
    Expand(f.asset, true, common::DataFieldRowExpanded);
    const double y = Row(opacityRow)->y() + 10;
    const KtID late =
        f.AddKeyFrame(f.asset, project::keys::kOpacity, project::KeyFrame(10400, 1.0f)); // frame 260
    ASSERT_NE(LayerTimelineGpxView::FindItem(view->KeyFrameItems(), late, false), nullptr);
    struct Case {
        double frame;
        int expected;
    };
    for (const Case& c : {Case{10, 10}, Case{260, 250}}) {
        f.recorder.Clear();
        const int steps = Stack().count();
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, At(c.frame, y));
        EXPECT_EQ(f.shot->CurrentTimeIndicator(), c.expected) << c.frame;
        const QList<Delivery> data = f.recorder.Of(QStringLiteral("data"));
        ASSERT_EQ(data.size(), 1) << c.frame;
        EXPECT_EQ(data[0].type, common::DataTypeCompositionAsset);
        EXPECT_EQ(data[0].id, f.shot->ID());
        EXPECT_EQ(data[0].field, common::DataFieldCompositionCti);
        EXPECT_EQ(data[0].mode, 1);
        EXPECT_EQ(data[0].value.toInt(), c.expected);
        EXPECT_EQ(Stack().count(), steps) << "the playhead is no edit";
    }
    // A double click beside the icons leaves the playhead.
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, At(150, y));
    EXPECT_EQ(f.shot->CurrentTimeIndicator(), 250);
}

TEST_F(LayerTimelineGesturesTest, RightPressesChooseARowAloneOrLeaveBarsToTheClick) {
    const common::TreeItemPtr maskRow = f.model->FindObjectInfo(f.mask0->ID());
    Reveal(f.asset, maskRow, true, common::DataFieldRowExpanded);
    ASSERT_NE(Row(f.mask0->ID()), nullptr);
    ASSERT_TRUE(Row(f.mask0->ID())->isVisible());
    Select(f.model, {{common::DataTypeGradeLayer, {f.grade->ID()}}});
    const auto rightPress = [&](const QPoint& at) {
        ReadPopup([&] { QTest::mousePress(view->viewport(), Qt::RightButton, Qt::NoModifier, at); });
        QTest::mouseRelease(view->viewport(), Qt::RightButton, Qt::NoModifier, at);
    };
    rightPress(OnRow(f.mask0->ID(), 60));
    EXPECT_EQ(f.Selection().selection.keys(), QList<common::DataType>{common::DataTypeMask});
    EXPECT_EQ(f.Selection().selection.value(common::DataTypeMask), QList<KtID>{f.mask0->ID()});
    rightPress(OnRow(f.grade->ID(), 80));
    EXPECT_EQ(f.Selection().selection.value(common::DataTypeGradeLayer), QList<KtID>{f.grade->ID()});
    EXPECT_TRUE(f.Selection().selection.value(common::DataTypeMask).isEmpty());
}

TEST_F(LayerTimelineGesturesTest, TheContextMenuIsTheOneOfTheKindUnderThePointer) {
    Select(f.model, {{common::DataTypeGradeLayer, {f.grade->ID()}}}); // as the right press before it does
    const QStringList layerMenu = MenuOf(common::DataTypeGradeLayer, LayerRow(f.grade));
    const QStringList emptyMenu = MenuOf(common::DataTypeNone, f.model->RootItem());
    ASSERT_FALSE(layerMenu.isEmpty());
    ASSERT_NE(layerMenu, emptyMenu);
    EXPECT_EQ(MenuAt(OnRow(f.grade->ID(), 80)), layerMenu);
    // On the bar's start edge its handle lies on top: still the layer's menu.
    EXPECT_EQ(MenuAt(OnRow(f.grade->ID(), 40)), layerMenu);
    EXPECT_EQ(MenuAt(At(100, view->RootItem()->boundingRect().height() + 30)), emptyMenu);
}

TEST_F(LayerTimelineGesturesTest, TheModelAndThePanelFindTheViewsInterfaceSignalsAndSlots) {
    EXPECT_EQ(view->qt_metacast("CompositionModelObserver"),
              static_cast<CompositionModelObserver*>(view.get()));
    const QMetaObject* meta = view->metaObject();
    QStringList own;
    for (int i = meta->methodOffset(); i < meta->methodCount(); ++i)
        own << QString::fromLatin1(meta->method(i).methodSignature());
    EXPECT_EQ(own, (QStringList{
                       "SignalDragAccepted()", "SignalDragMoved(oxel::ui::common::DropManager::DropData)",
                       "SignalDragRejected()", "SlotDragAccepted()",
                       "SlotDragMoved(oxel::ui::common::DropManager::DropData)", "SlotDragRejected()",
                       "SlotTransactionEnd()", "SlotObjectStartSnap(int,QPoint)", "SlotObjectStartSnap(int)",
                       "SlotObjectEndSnap(int,QPoint)", "SlotObjectEndSnap(int)"}));
    // The snap overlay covers the viewport whatever the view's size.
    view->resize(700, 150);
    QApplication::processEvents();
    EXPECT_EQ(view->SnapOverlay()->geometry(), view->viewport()->geometry());
}

} // namespace
} // namespace comptest
