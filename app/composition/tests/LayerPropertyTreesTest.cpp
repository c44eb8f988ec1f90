// The Controls panel's tree of the selected layer (the shown layer, the fifteen held ones, the
// five signals) and the tree beside the layer timeline (scroll link, rubber band, expansion
// notices, its border line), each in a real window over the real model.

#include "TreeTestKit.h"

#include <composition/ObjectListCommands.h>
#include <composition/PropertyDataCommands.h>
#include <composition/RemoveLayerCmd.h>

#include <kit/Theme.h>
#include <model/CommandProcessor.h>
#include <propertytree/DropManager.h>

#include <project/PointLayer.h>

#include <QScrollBar>
#include <QSignalSpy>

namespace comptest {
namespace {

// The tests look at the outcome as soon as this returns, so a command has to take effect within
// the push. The undo in a later test goes through the undo stack of this same process-wide
// instance.
void Push(QUndoCommand* command) {
    common::CommandProcessor::Instance().Push(command);
}

// The helpers ask the tree both for its rows and for its current object, so a test can tell the
// layer that is shown from one whose rows are only held.
class LayerPropertyTreeTest : public testing::Test {
protected:
    void SetUp() override {
        // The tree is connected before Start runs and shown last. A failed Show is a fatal failure
        // in SetUp, and GoogleTest then skips the test body.
        controls.Attach(f.model);
        f.Start();
        ASSERT_TRUE(controls.Show());
    }
    // Names one object twice, in the map of selected ids and as the single type and id after it.
    // Tests that select several objects call the model directly, with DataTypeNone and a default
    // KtID in those places.
    void Select(common::DataType type, const KtID& id) { f.model->Select({{type, {id}}}, type, id); }
    // QSignalSpy can be neither copied nor moved, so this compiles only because the returned
    // temporary is built in place; a named local would break it. A spy counts from its creation
    // on, so it has to exist before the step it measures.
    QSignalSpy Spy(void (LayerPropertyTree::*signal)()) { return QSignalSpy(controls.tree, signal); }
    // True only when the layer's row exists, is not hidden itself and belongs to the tree's
    // current object. The null checks matter because a layer without rows and an empty page are
    // both ordinary answers here.
    bool Shows(const KtID& layer) {
        QTreeWidgetItem* row = controls.Row(layer);
        return row != nullptr && !row->isHidden() && controls.tree->CurrentObjectItem() &&
               controls.tree->CurrentObjectItem()->ObjectID() == layer;
    }
    static KtID RowIdOf(const QTreeWidgetItem* row) { return row->data(1, Qt::UserRole).value<KtID>(); }
    // A row of the layer that is built only when the layer's rows are.
    QTreeWidgetItem* PropertiesRow(const KtID& layer) {
        // The tree finds rows by object id, so the group's id is first looked up in the model. The
        // layer must be in the model and have this group; the answer is null when the tree holds
        // no row for it.
        const common::TreeItemPtr group =
            common::FindItemOfDataType(f.model->FindObjectInfo(layer), common::DataTypeLayerPropertiesGroup);
        return controls.Row(group->ObjectID());
    }

    // Declared before the tree and so destroyed after it: the tree goes while the fixture that
    // holds the model still stands.
    ShotFixture f;
    ShownTree<LayerPropertyTree> controls;
};

TEST_F(LayerPropertyTreeTest, ConstructionSettingsOfBothTrees) {
    EXPECT_FALSE(controls.tree->isSortingEnabled());
    EXPECT_TRUE(controls.tree->dragEnabled());
    EXPECT_EQ(controls.tree->horizontalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
    EXPECT_EQ(controls.tree->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(controls.tree->TreeMode(), 1001);

    LayerTimelinePropertyTree timeline(KtID::Generate());
    EXPECT_EQ(timeline.TreeMode(), 1000);
    EXPECT_FALSE(timeline.isSortingEnabled());
    EXPECT_TRUE(timeline.dragEnabled());
    EXPECT_EQ(timeline.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(timeline.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(timeline.minimumSize(), QSize(330, 20));
    EXPECT_EQ(timeline.frameShape(), QFrame::NoFrame);
    // The question goes by class name through Qt's meta-object system, so a base that moc was not
    // told about would give null here.
    EXPECT_NE(controls.tree->qt_metacast("CompositionModelObserver"), nullptr);
}

TEST_F(LayerPropertyTreeTest, ShowsTheLayerOfTheSelectedObjectAndKeepsTheOthersBuilt) {
    QSignalSpy valid = Spy(&LayerPropertyTree::SignalValidSelection);
    Select(common::DataTypeGradeLayer, f.grade->ID());
    EXPECT_TRUE(Shows(f.grade->ID()));
    EXPECT_EQ(valid.count(), 1);
    QTreeWidgetItem* gradeRows = PropertiesRow(f.grade->ID());
    ASSERT_NE(gradeRows, nullptr);

    // A mask of another layer: that layer's rows are built, the grade's hidden.
    Select(common::DataTypeMask, f.mask0->ID());
    EXPECT_TRUE(Shows(f.asset->ID()));
    // A row can be out of sight by its own hidden flag or through a hidden or folded parent, which
    // leaves its visual rectangle empty. Either will do.
    EXPECT_TRUE(gradeRows->isHidden() || controls.tree->visualItemRect(gradeRows).height() == 0);
    EXPECT_EQ(valid.count(), 2);
    QTreeWidgetItem* assetRows = PropertiesRow(f.asset->ID());
    ASSERT_NE(assetRows, nullptr);
    EXPECT_FALSE(assetRows->isHidden());

    // Back to the grade: its own rows again, not new ones.
    Select(common::DataTypeGradeLayer, f.grade->ID());
    EXPECT_TRUE(Shows(f.grade->ID()));
    EXPECT_EQ(PropertiesRow(f.grade->ID()), gradeRows);
    EXPECT_FALSE(gradeRows->isHidden());
    EXPECT_TRUE(assetRows->isHidden());
    EXPECT_EQ(valid.count(), 3);
    EXPECT_EQ(controls.tree->BuiltObjectItems().size(), 2);

    // Several objects at once, or of two kinds, keep the page.
    f.model->Select({{common::DataTypeMask, {f.mask0->ID(), f.mask1->ID()}}}, common::DataTypeNone, KtID());
    EXPECT_TRUE(Shows(f.grade->ID()));
    f.model->Select(
        {{common::DataTypeMask, {f.mask0->ID()}}, {common::DataTypeCameraLayer, {f.camera->ID()}}},
        common::DataTypeNone, KtID());
    EXPECT_TRUE(Shows(f.grade->ID()));
}

TEST_F(LayerPropertyTreeTest, RowsBuiltLaterAreSelectedWhenTheModelHasThemSelected) {
    Select(common::DataTypeMask, f.mask1->ID());
    ASSERT_TRUE(Shows(f.asset->ID()));
    // The masks' rows are built when their group unfolds, after the selection was applied.
    const common::TreeItemPtr masks =
        common::FindItemOfDataType(f.model->FindObjectInfo(f.asset->ID()), common::DataTypeMasksGroup);
    ASSERT_EQ(controls.Row(f.mask1->ID()), nullptr);
    // The rows have to be built within this call, as no events are processed before the next
    // lookup.
    controls.Row(masks->ObjectID())->setExpanded(true);
    ASSERT_NE(controls.Row(f.mask1->ID()), nullptr);
    EXPECT_TRUE(controls.Row(f.mask1->ID())->isSelected());
    EXPECT_FALSE(controls.Row(f.mask0->ID())->isSelected());
}

TEST_F(LayerPropertyTreeTest, ItsDropManagerDrawsTheDropIndicator) {
    auto* manager = qobject_cast<common::DropManager*>(controls.tree->GetDropManager());
    ASSERT_NE(manager, nullptr);
    common::DropManager::DropData data;
    // The line stands where the tree's drop rules put it, not under the pointer.
    data.GlobalPosition = controls.tree->viewport()->mapToGlobal(QPoint(50, 200));
    data.IndicatorPosition = controls.tree->viewport()->mapToGlobal(QPoint(50, 60));
    emit manager->SignalDragMoved(data);
    EXPECT_TRUE(controls.tree->DropIndicator()->isVisible());
    EXPECT_TRUE(controls.tree->DropIndicator()->geometry().contains(QPoint(50, 60)));
    emit manager->SignalDragRejected();
    EXPECT_FALSE(controls.tree->DropIndicator()->isVisible());
    // The rejection has hidden the indicator, so it is brought back first; otherwise the
    // acceptance could not be seen to hide it.
    emit manager->SignalDragMoved(data);
    emit manager->SignalDragAccepted();
    EXPECT_FALSE(controls.tree->DropIndicator()->isVisible());
}

TEST_F(LayerPropertyTreeTest, HoldsTheRowsOfTheLastFifteenLayersShown) {
    QList<KtID> layers;
    for (int i = 0; i < 16; ++i) {
        const project::LayerPtr layer =
            project::PointLayer::Create(QStringLiteral("P%1").arg(i).toStdWString());
        layer->SetParentComposition(f.shot);
        f.shot->AddLayer(layer);
        f.model->NotifyInserted(common::DataTypePointLayer, layer->ID(), Hold(layer));
        layers << layer->ID();
    }
    // Sixteen selections against room for fifteen: showing P15 pushes out P0, the one shown
    // longest ago, and P1 to P15 keep their rows.
    for (const KtID& id : layers)
        Select(common::DataTypePointLayer, id);
    EXPECT_EQ(controls.tree->BuiltObjectItems().size(), 15);
    EXPECT_EQ(controls.Row(layers.first()), nullptr);
    for (int i = 1; i < 16; ++i)
        EXPECT_NE(controls.Row(layers[i]), nullptr) << i;
    EXPECT_TRUE(Shows(layers.last()));
}

TEST_F(LayerPropertyTreeTest, OnlyNoticesAboutHeldLayersReachTheRows) {
    QSignalSpy names = Spy(&LayerPropertyTree::SignalSelectionNameChanged);
    QSignalSpy empty = Spy(&LayerPropertyTree::SignalEmptySelection);
    Select(common::DataTypeAssetLayer, f.asset->ID());

    Push(new SetDataCmd(f.model, common::DataTypeGradeLayer, f.grade->ID(), common::DataFieldLayerName,
                        QStringLiteral("Not held")));
    EXPECT_EQ(names.count(), 0);
    Push(new SetDataCmd(f.model, common::DataTypeAssetLayer, f.asset->ID(), common::DataFieldLayerName,
                        QStringLiteral("Held")));
    EXPECT_EQ(names.count(), 1);

    // A mask of a layer that is not held gets rows only when that layer is shown.
    const project::GradeLayerPtr grade = f.grade;
    const project::MaskPtr mask = project::Mask::Create(L"Later");
    Push(new InsertMaskCmd(f.model, grade, mask, 0));
    EXPECT_EQ(controls.Row(mask->ID()), nullptr);
    Select(common::DataTypeGradeLayer, grade->ID());
    // A mask's row is built only when its group unfolds, so without this a null row would say
    // nothing about the layer.
    controls.ExpandAll();
    EXPECT_NE(controls.Row(mask->ID()), nullptr);

    // A sub-object's removal takes its rows only; the shown layer's removal empties the page.
    Push(new RemoveMaskCmd(f.model, mask->ID()));
    EXPECT_EQ(controls.Row(mask->ID()), nullptr);
    EXPECT_EQ(empty.count(), 0);
    Push(new RemoveLayerCmd(f.model, grade, {}));
    EXPECT_EQ(empty.count(), 1);
    EXPECT_FALSE(controls.tree->CurrentObjectItem());
    EXPECT_EQ(controls.Row(grade->ID()), nullptr);
    // Undo brings the layer back selected, and so shown.
    common::CommandProcessor::Instance().GetUndoStack()->undo();
    EXPECT_TRUE(Shows(grade->ID()));
}

TEST_F(LayerPropertyTreeTest, RowNoticesOfAHeldLayerKeepItsRowsHidden) {
    Select(common::DataTypeGradeLayer, f.grade->ID());
    Select(common::DataTypeAssetLayer, f.asset->ID());
    QTreeWidgetItem* gradeRows = PropertiesRow(f.grade->ID());
    ASSERT_NE(gradeRows, nullptr);
    ASSERT_TRUE(gradeRows->isHidden());
    const KtID group = RowIdOf(gradeRows);
    // The notice carries true for a row that is hidden because another layer is shown. Taking it
    // at its word would mix the grade's rows into the asset's page.
    f.model->NotifyDataChanged(common::DataTypeLayerPropertiesGroup, group, common::DataFieldRowVisible, 1,
                               true);
    EXPECT_TRUE(gradeRows->isHidden());
    // The shown layer's rows follow the notice.
    QTreeWidgetItem* assetRows = PropertiesRow(f.asset->ID());
    // The flag is set on the model's row and also carried by the notice, so the two agree
    // whichever of them the tree reads.
    f.model->FindObjectInfo(RowIdOf(assetRows))->SetVisible(false);
    f.model->NotifyDataChanged(common::DataTypeLayerPropertiesGroup, RowIdOf(assetRows),
                               common::DataFieldRowVisible, 1, false);
    EXPECT_TRUE(assetRows->isHidden());
}

TEST_F(LayerPropertyTreeTest, TheLifeTimeObjectAsksForItsPageAndLeavesTheRows) {
    QSignalSpy lifeTime = Spy(&LayerPropertyTree::SignalLifeTimeSelection);
    QSignalSpy valid = Spy(&LayerPropertyTree::SignalValidSelection);
    Select(common::DataTypeGradeLayer, f.grade->ID());
    const KtID anything = KtID::Generate();
    // This goes straight to the tree's handler, since the id is made up and names no object of the
    // model.
    controls.tree->ModelSelectionChanged({{common::DataTypeParticleSystemLifeTime, {anything}}},
                                         common::DataTypeParticleSystemLifeTime, anything);
    EXPECT_EQ(lifeTime.count(), 1);
    EXPECT_EQ(valid.count(), 1);
    EXPECT_TRUE(Shows(f.grade->ID()));
}

TEST_F(LayerPropertyTreeTest, ANewModelStartsFromItsSelection) {
    QSignalSpy empty = Spy(&LayerPropertyTree::SignalEmptySelection);
    Select(common::DataTypeGradeLayer, f.grade->ID());
    const auto other = std::make_shared<CompositionModel>(f.document, f.shot);
    other->Initialize();
    controls.Attach(other);
    EXPECT_EQ(controls.tree->topLevelItemCount(), 0);
    EXPECT_EQ(empty.count(), 1);

    // The camera is selected only in the other model. The first one has kept its own selection
    // meanwhile, so going back to it must show the grade.
    other->Select({{common::DataTypeCameraLayer, {f.camera->ID()}}}, common::DataTypeCameraLayer,
                  f.camera->ID());
    controls.Attach(f.model);
    EXPECT_TRUE(Shows(f.grade->ID()));
    // Detaching clears the rows without the empty signal; the one counted came from the new model
    // above.
    controls.Attach(nullptr);
    EXPECT_EQ(controls.tree->topLevelItemCount(), 0);
    EXPECT_EQ(empty.count(), 1);
}

// --- the tree beside the layer timeline ---------------------------------------------------------

class LayerTimelinePropertyTreeTest : public testing::Test {
protected:
    void SetUp() override {
        timeline.Attach(f.model);
        f.Start();
        ASSERT_TRUE(timeline.Show());
        timeline.ExpandAll();
    }
    ShotFixture f;
    ShownTree<LayerTimelinePropertyTree> timeline;
};

TEST_F(LayerTimelinePropertyTreeTest, ScrollsWithTheTimelineWithoutEcho) {
    QSignalSpy scrolledY(timeline.tree, &LayerTimelinePropertyTree::SignalScrolledY);
    QSignalSpy scrolledX(timeline.tree, &LayerTimelinePropertyTree::SignalScrolledX);
    // A scroll bar clamps its value to its range, so in a shorter tree the jump to 30 could not be
    // checked.
    ASSERT_GT(timeline.tree->verticalScrollBar()->maximum(), 30);
    // This is the timeline's side of the link. If the tree answered with its own signals, the two
    // views could keep sending each other their positions.
    timeline.tree->SlotScrollY(30);
    EXPECT_EQ(timeline.tree->verticalScrollBar()->value(), 30);
    EXPECT_EQ(scrolledY.count(), 0);
    EXPECT_EQ(scrolledX.count(), 0);

    // The tree's own scrolling tells the timeline, vertical first.
    QList<int> order;
    // Only the vertical bar is moved below, yet both signals come. Each handler leaves its number,
    // so the list shows 1 before 2.
    QObject::connect(timeline.tree, &LayerTimelinePropertyTree::SignalScrolledY, [&](int) { order << 1; });
    QObject::connect(timeline.tree, &LayerTimelinePropertyTree::SignalScrolledX, [&](int) { order << 2; });
    timeline.tree->verticalScrollBar()->setValue(10);
    ASSERT_EQ(scrolledY.count(), 1);
    EXPECT_EQ(scrolledY.takeFirst().at(0).toInt(), 10);
    EXPECT_EQ(order, (QList<int>{1, 2}));
}

TEST_F(LayerTimelinePropertyTreeTest, ARubberBandSelectsTheRowsItCoversAndPublishesThem) {
    timeline.CollapseLayers();
    QWidget* viewport = timeline.tree->viewport();
    const QRect last = timeline.tree->visualItemRect(timeline.tree->topLevelItem(2));
    const QPoint below(40, last.bottom() + 30);
    ASSERT_EQ(timeline.tree->itemAt(below), nullptr);
    // From empty space up over the last two layer rows.
    const QRect camera = timeline.tree->visualItemRect(timeline.Row(f.camera->ID()));
    QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, below);
    // The band ends at the middle of the camera's row, so a row need not be covered in full to be
    // selected, and the asset's row stays outside.
    QTest::mouseMove(viewport, QPoint(60, camera.center().y()));
    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, QPoint(60, camera.center().y()));
    EXPECT_TRUE(timeline.Row(f.camera->ID())->isSelected());
    EXPECT_FALSE(timeline.Row(f.asset->ID())->isSelected());
    EXPECT_EQ(f.Selection().selection.value(common::DataTypeCameraLayer), QList<KtID>{f.camera->ID()});

    // Over no row at all: nothing selected, and the model hears so.
    f.recorder.Clear();
    QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, below);
    QTest::mouseMove(viewport, below + QPoint(80, 10));
    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, below + QPoint(80, 10));
    EXPECT_TRUE(timeline.tree->selectedItems().isEmpty());
    const QList<Delivery> selections = f.recorder.Of("select");
    ASSERT_FALSE(selections.isEmpty());
    // The map may still hold types whose list has become empty, so the lists are checked one by
    // one and not the map itself.
    for (auto it = selections.last().selection.cbegin(); it != selections.last().selection.cend(); ++it)
        EXPECT_TRUE(it.value().isEmpty()) << it.key();
}

TEST_F(LayerTimelinePropertyTreeTest, CollapsingARowStoresItAndTellsEveryoneButTheTree) {
    // Notes whether the tree itself was listening when the notice went out.
    struct Listener : CommonModel::Observer {
        LayerTimelinePropertyTree* tree = nullptr;
        QList<bool> treeBlocked;
        void OnDataChanged(const CommonModel::Notification& n) override {
            if (n.field == common::DataFieldIgnored)
                treeBlocked << tree->IsBlocked();
        }
    } listener;
    listener.tree = timeline.tree;
    listener.SetModel(f.model);
    const common::TreeItemPtr row = f.model->FindObjectInfo(f.asset->ID());
    ASSERT_TRUE(timeline.Row(f.asset->ID())->isExpanded());
    timeline.Row(f.asset->ID())->setExpanded(false);
    EXPECT_FALSE(row->IsExpanded());
    // One entry means the notice went out once, and true means the tree was blocked at that
    // moment.
    EXPECT_EQ(listener.treeBlocked, QList<bool>{true});
    const QList<Delivery> notices = f.recorder.Of("data");
    ASSERT_FALSE(notices.isEmpty());
    EXPECT_EQ(notices.last().field, common::DataFieldIgnored);
    EXPECT_EQ(notices.last().id, f.asset->ID());
    EXPECT_EQ(notices.last().mode, 1);
    EXPECT_FALSE(notices.last().value.isValid());

    // Another view's expansion notice unfolds the row here.
    row->SetExpanded(true);
    f.model->NotifyDataChanged(row->ObjectType(), row->ObjectID(), common::DataFieldIgnored, 1, QVariant());
    EXPECT_TRUE(timeline.Row(f.asset->ID())->isExpanded());
    listener.SetModel(nullptr);
}

TEST_F(LayerTimelinePropertyTreeTest, DrawsItsBorderLineDownTheLeftEdge) {
    timeline.CollapseLayers();
    QCoreApplication::processEvents();
    const QImage image = kittest::Grab(*timeline.tree);
    const QRect last = timeline.tree->visualItemRect(timeline.tree->topLevelItem(2));
    // The image covers the whole tree widget while row rectangles count from the viewport, so this
    // offset leads from one to the other.
    const QPoint origin = timeline.tree->viewport()->mapTo(timeline.tree, QPoint(0, 0));
    // Both heights lie in the empty space under the folded rows, one near the last row and one
    // near the bottom, so the line must not end where the rows do.
    for (int y : {last.bottom() + 20, timeline.tree->viewport()->height() - 30}) {
        EXPECT_TRUE(kittest::PixelIs(image, origin + QPoint(0, y), common::BorderGreyColor(), 2,
                                     "timeline-border-" + std::to_string(y)));
        // Three pixels further in the grey must be gone, so a filled area does not pass for a
        // line.
        EXPECT_FALSE(kittest::CloseTo(image.pixelColor(origin + QPoint(3, y)), common::BorderGreyColor(), 2));
    }
}

} // namespace
} // namespace comptest
