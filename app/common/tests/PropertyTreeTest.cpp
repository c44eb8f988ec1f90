// The property tree on a real window: rows mirrored from items, deferred building and trimming,
// removal and moves, selection picked by name and mirrored from the model without echo, rename,
// double-click expansion, the drag payloads and the drop indicator.

#include "PropertyTreeTestSupport.h"

#include <common/document/PluginHostServices.h>
#include <kit/ColorControlWidget.h>
#include <kit/RotationControlWidget.h>
#include <kit/ToolButton.h>
#include <model/DragMimeType.h>
#include <propertytree/DropManager.h>
#include <propertytree/HistogramLevelsWidget.h>
#include <propertytree/InLineEdit.h>
#include <propertytree/PropertyTreeLabel.h>
#include <propertytree/PropertyTreeTitleWidget.h>
#include <settings/ApplicationSettings.h>

#include <QCursor>
#include <QDataStream>
#include <QDrag>
#include <QMimeData>
#include <QPointer>
#include <QTimer>

#include <memory>

using namespace proptest;

namespace {

// A Qt message handler is a plain function pointer that cannot carry state, so the captured
// messages have to live in a global. The test that reads them clears the list before it installs
// the handler.
QStringList g_trace;
void CaptureTrace(QtMsgType, const QMessageLogContext&, const QString& message) {
    g_trace.append(message);
}

// The objects of one payload, in the order written.
QList<std::pair<int, QString>> ReadPayload(const QByteArray& bytes) {
    // The read is checked with EXPECT rather than ASSERT, because a fatal assertion can only be
    // used in a function returning void. After a failed read the caller still gets whatever list
    // came back and goes on to its own comparisons.
    QList<std::pair<int, QString>> objects;
    bool ok = false;
    const auto read = DropManager::ReadObjectPayload(bytes, &ok);
    EXPECT_TRUE(ok);
    // Ids are turned into strings so that expected values can be written as plain pairs, such as
    // type 1900 with the text of an item's id.
    for (const auto& [type, id] : read)
        objects.append({type, QString::fromStdString(id.ToStdString())});
    return objects;
}

// The parent enters twice: its id is handed over when the item is created, and AppendChild then
// links the item into the model. This touches the model alone; a row appears once the view is told
// through AddItem, ShowLayer or an expansion.
TreeItemPtr AddObject(const TreeItemPtr& parent, DataType type, const QString& name) {
    auto item =
        TreeItem::CreateObjectItem(type, name, kBothTrees, kcore::KtID::Generate(), parent->ObjectID());
    parent->AppendChild(item);
    return item;
}

} // namespace

// Three descendants probe the filter: a mask for the list, a mask for the controls tree, and an
// effect that both trees may show but that sits below the controls-only mask.
TEST(PropertyTree, RowsMirrorTheItemsTheTreeShows) {
    TreeHost h(PropertyTree::ListMode);
    auto layer = AddLayer(h.root, QStringLiteral("Layer"));
    layer->SetCacheKey(QStringLiteral("k1"));
    auto listOnly =
        TreeItem::CreateObjectItem(DataTypeMask, QStringLiteral("Shown"), TreeItem::ShownInListTree,
                                   kcore::KtID::Generate(), layer->ObjectID());
    layer->AppendChild(listOnly);
    auto controlsOnly =
        TreeItem::CreateObjectItem(DataTypeMask, QStringLiteral("Hidden"), TreeItem::ShownInControlsTree,
                                   kcore::KtID::Generate(), layer->ObjectID());
    layer->AppendChild(controlsOnly);
    auto below = AddObject(controlsOnly, DataTypeVisualEffect, QStringLiteral("Below"));
    // The flag has to be set before AddItem, since the new row takes its expansion from the item
    // while it is being built.
    layer->SetExpanded(true);
    h.tree->AddItem(layer);

    QTreeWidgetItem* row = h.tree->TreeWidgetItem(layer->ObjectID());
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->type(), 2500);
    // The cache key appears in brackets in the row's text alone; the tooltip keeps the bare name.
    EXPECT_EQ(row->text(0), QStringLiteral("Layer [k1]"));
    EXPECT_EQ(row->toolTip(0), QStringLiteral("Layer"));
    // The user data is spread over the columns: column 0 holds the data type, column 1 the item's
    // own id and column 2 the id of its owner.
    EXPECT_EQ(row->data(0, Qt::UserRole).value<DataType>(), DataTypeAssetLayer);
    EXPECT_EQ(row->data(1, Qt::UserRole).value<kcore::KtID>(), layer->ObjectID());
    EXPECT_EQ(row->data(2, Qt::UserRole).value<kcore::KtID>(), layer->OwnerID());
    EXPECT_EQ(row->flags(),
              Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled);
    EXPECT_TRUE(row->isFirstColumnSpanned());
    EXPECT_TRUE(row->isExpanded()); // mode 1000 expands from the item's flag
    EXPECT_NE(h.tree->TreeWidgetItem(listOnly->ObjectID()), nullptr);
    EXPECT_EQ(h.tree->TreeWidgetItem(controlsOnly->ObjectID()), nullptr);
    // This item is meant for both trees, yet it has no row here because its parent has none:
    // leaving out an item leaves out everything below it.
    EXPECT_EQ(h.tree->TreeWidgetItem(below->ObjectID()), nullptr);

    // Adding again reuses rows and widgets.
    QWidget* widget = h.tree->RowWidget(layer->ObjectID(), 0);
    h.tree->AddItem(layer);
    EXPECT_EQ(h.tree->TreeWidgetItem(layer->ObjectID()), row);
    EXPECT_EQ(h.tree->RowWidget(layer->ObjectID(), 0), widget);
    // The recorder saw one creation after two AddItem calls, so the second call did not even build
    // a widget to throw away.
    EXPECT_EQ(h.recorder.Count("Create Layer"), 1);

    // The list never trims, and hides rows whose items are not visible.
    listOnly->SetVisible(false);
    h.tree->UpdateRowVisibility(listOnly, listOnly->IsVisible());
    EXPECT_TRUE(h.tree->TreeWidgetItem(listOnly->ObjectID())->isHidden());
}

TEST(PropertyTree, ControlsTreeDefersRowsBelowCollapsedOnes) {
    // Everything below depends on deferred building being switched on, so the test stops here if
    // the setting says otherwise.
    ASSERT_TRUE(GetDeferPropertyTreeWidgetConstruction());
    TreeHost h(PropertyTree::ControlsMode);
    auto layer = AddLayer(h.root, QStringLiteral("Layer"));
    auto mask = AddObject(layer, DataTypeMask, QStringLiteral("Mask"));
    h.tree->AddItem(layer);
    h.tree->SetCurrentObjectItem(layer);
    QTreeWidgetItem* row = h.tree->TreeWidgetItem(layer->ObjectID());
    ASSERT_NE(row, nullptr);
    EXPECT_FALSE(row->isExpanded());
    // The layer's row is collapsed, so its mask exists in the model but has neither a row nor a
    // widget yet. The lookup by id returns null for such an item.
    EXPECT_EQ(h.tree->TreeWidgetItem(mask->ObjectID()), nullptr);
    EXPECT_EQ(h.recorder.Count("Refresh"), 0);

    // Unfolding through the row's arrow builds the children and refreshes the layer.
    ASSERT_TRUE(kittest::ShowExposed(h.window));
    auto* arrow = h.Cell(layer, 0)->ExpandButton();
    ASSERT_NE(arrow, nullptr);
    QTest::mouseClick(arrow, Qt::LeftButton);
    EXPECT_TRUE(row->isExpanded());
    EXPECT_NE(h.tree->TreeWidgetItem(mask->ObjectID()), nullptr);
    EXPECT_TRUE(h.recorder.calls.contains(QStringLiteral("Refresh Layer")));
    EXPECT_TRUE(h.recorder.calls.contains(QStringLiteral("Expansion Layer 1")));
    // The arrow's checked state has to follow the row's expansion, and the freshly built child
    // must not start out hidden.
    EXPECT_TRUE(arrow->isChecked());
    EXPECT_FALSE(h.tree->TreeWidgetItem(mask->ObjectID())->isHidden());
}

// Two kinds of detail line are compared. The levels row has one widget across the full width,
// placed over the line by geometry, while the angle row has a filler in column 0 and its detail
// widget in column 1.
TEST(PropertyTree, ControlLinesHoldTheDetailWidgets) {
    TreeHost h(PropertyTree::ControlsMode);
    auto layer = AddLayer(h.root, QStringLiteral("Layer"));
    auto levels = AddProperty(layer, QStringLiteral("Levels"), "", TreeItem::ControlHistogramLevels);
    auto angle = AddProperty(layer, QStringLiteral("Angle"), "Angle", TreeItem::ControlAngle,
                             QVariant::fromValue(RotationControlFactoryData(-3600, 3600, 1)));
    h.ShowLayer(layer);
    ASSERT_TRUE(kittest::ShowExposed(h.window));

    QTreeWidgetItem* levelsRow = h.tree->TreeWidgetItem(levels->ObjectID());
    QTreeWidgetItem* angleRow = h.tree->TreeWidgetItem(angle->ObjectID());
    // Neither row was expanded by the test: a levels row starts unfolded, while an angle row waits
    // for its detail button.
    EXPECT_TRUE(levelsRow->isExpanded());
    EXPECT_FALSE(angleRow->isExpanded());
    EXPECT_FALSE(levelsRow->isFirstColumnSpanned());
    ASSERT_EQ(levelsRow->childCount(), 1);
    ASSERT_EQ(angleRow->childCount(), 1);

    QTreeWidgetItem* wide = levelsRow->child(0);
    // The detail line is a child row without a model item behind it. It has a row type and a data
    // type of its own, here 3112 and 2112, and an id that is not null.
    EXPECT_EQ(wide->type(), 3112);
    EXPECT_EQ(int(wide->data(0, Qt::UserRole).value<DataType>()), 2112);
    EXPECT_FALSE(wide->data(1, Qt::UserRole).value<kcore::KtID>().IsNull());
    // Without any flags the line can be neither selected, dragged nor dropped on, so it stays out
    // of selections and payloads.
    EXPECT_EQ(wide->flags(), Qt::NoItemFlags);
    EXPECT_TRUE(wide->isFirstColumnSpanned());
    QWidget* histogram = h.Cell<RecordingCell>(levels)->DetailWidget();
    EXPECT_EQ(wide->data(4, Qt::UserRole).value<QWidget*>(), histogram);
    EXPECT_TRUE(histogram->isVisible());
    // The line ignores the indentation of its level: it is as wide as the viewport, and the
    // histogram's top left corner must coincide with the line's.
    EXPECT_EQ(h.tree->visualItemRect(wide).width(), h.tree->viewport()->width());
    EXPECT_EQ(histogram->geometry().topLeft(), h.tree->visualItemRect(wide).topLeft());

    // The levels row takes the channel and the histograms the effect hands its control.
    auto* levelsControl = qobject_cast<HistogramLevelsWidget*>(histogram);
    ASSERT_NE(levelsControl, nullptr);
    // The data code decides how the value is read: an integer picks the channel, so 2 must come
    // back from Channel(), while a histogram code carries a shared pointer to the data.
    h.tree->SetHistogramControlValue(levels, PluginHostServices::DataCodeInteger, QVariant(2));
    EXPECT_EQ(levelsControl->Channel(), 2);
    auto data = std::make_shared<PluginHostServices::HistogramData>();
    data->count = 4;
    // The count and the length of all five arrays have to agree, here four values each.
    data->all = data->red = data->green = data->blue = data->alpha = QVector<float>{1, 2, 3, 4};
    h.tree->SetHistogramControlValue(levels, PluginHostServices::DataCodeHistogram,
                                     QVariant::fromValue(data));
    h.tree->SetHistogramControlValue(angle, PluginHostServices::DataCodeInteger,
                                     QVariant(1)); // not a levels row

    QTreeWidgetItem* line = angleRow->child(0);
    // The filler is stored under column 3 of the line's user data, whereas the full-width widget
    // above was found under column 4.
    auto* filler = line->data(3, Qt::UserRole).value<QWidget*>();
    ASSERT_NE(filler, nullptr);
    EXPECT_EQ(h.tree->itemWidget(line, 0), filler);
    EXPECT_EQ(h.tree->itemWidget(line, 1), h.Cell<RecordingCell>(angle)->DetailWidget());
    EXPECT_TRUE(filler->styleSheet().startsWith(QStringLiteral("background-color: rgb(77, 77, 77);")));
    EXPECT_TRUE(filler->styleSheet().endsWith(QStringLiteral("border-color: rgb(64,64,64);")));

    // The title's detail button unfolds the line.
    auto* title = h.Cell<PropertyTreeTitleWidget>(angle, 0);
    ASSERT_NE(title->DetailButton(), nullptr);
    QTest::mouseClick(title->DetailButton(), Qt::LeftButton);
    EXPECT_TRUE(angleRow->isExpanded());
    EXPECT_TRUE(h.Cell<RecordingCell>(angle)->DetailWidget()->isVisible());
}

// Removing the mask must also take the property below it out of the lookup. The widgets outlive
// the call, so code that is still running inside one of them does not lose its object.
TEST(PropertyTree, RemovingDefersTheDeletionButLeavesTheViewAtOnce) {
    TreeHost h(PropertyTree::ControlsMode);
    auto layer = AddLayer(h.root, QStringLiteral("Layer"));
    auto mask = AddObject(layer, DataTypeMask, QStringLiteral("Mask"));
    auto property = AddProperty(mask, QStringLiteral("P"), "P", TreeItem::ControlText);
    h.ShowLayer(layer);
    // Rows below a collapsed one are not built in a controls tree, so the mask has to be unfolded
    // before the property has a row that can be removed.
    h.tree->TreeWidgetItem(mask->ObjectID())->setExpanded(true);
    ASSERT_TRUE(kittest::ShowExposed(h.window));
    ASSERT_NE(h.tree->TreeWidgetItem(property->ObjectID()), nullptr);
    QPointer<QWidget> maskWidget = h.tree->RowWidget(mask->ObjectID(), 0);
    QPointer<QWidget> valueWidget = h.tree->RowWidget(property->ObjectID(), 1);

    h.tree->RemoveItem(mask);
    EXPECT_EQ(h.tree->TreeWidgetItem(mask->ObjectID()), nullptr);
    EXPECT_EQ(h.tree->TreeWidgetItem(property->ObjectID()), nullptr);
    EXPECT_EQ(h.tree->TreeWidgetItem(layer->ObjectID())->childCount(), 0);
    EXPECT_TRUE(maskWidget);
    EXPECT_TRUE(valueWidget);
    // Sending the posted DeferredDelete events by hand carries out the pending deleteLater calls
    // without running an event loop. The QPointers then turn null, which proves that the widgets
    // were really deleted and not leaked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(maskWidget);
    EXPECT_FALSE(valueWidget);
}

// A move has to carry over what the view alone knows: the unfolded angle row, the hidden mask row
// and the widgets in the cells. None of these can be rebuilt from the model items as they were set
// up here.
TEST(PropertyTree, MovingALayerKeepsItsStatesAndWidgets) {
    TreeHost h(PropertyTree::ControlsMode);
    auto first = AddLayer(h.root, QStringLiteral("First"));
    auto second = AddLayer(h.root, QStringLiteral("Second"));
    auto angle = AddProperty(first, QStringLiteral("Angle"), "Angle", TreeItem::ControlAngle,
                             QVariant::fromValue(RotationControlFactoryData(-3600, 3600, 1)));
    auto hiddenMask = AddObject(first, DataTypeMask, QStringLiteral("Mask"));
    h.tree->AddItem(second);
    h.ShowLayer(first);
    ASSERT_TRUE(kittest::ShowExposed(h.window));
    QTreeWidgetItem* angleRow = h.tree->TreeWidgetItem(angle->ObjectID());
    angleRow->setExpanded(true);
    // The row is hidden directly and the item is left alone, so this state would be lost if the
    // move rebuilt the row from its item.
    h.tree->TreeWidgetItem(hiddenMask->ObjectID())->setHidden(true);
    QPointer<QWidget> title = h.tree->RowWidget(angle->ObjectID(), 0);
    QPointer<QWidget> detail = h.Cell<RecordingCell>(angle)->DetailWidget();

    // Removing and appending again turns the model order from First, Second into Second, First.
    // MoveItem is called after the model has changed and reads the new place from it, hence the
    // expected index 1.
    h.root->RemoveChild(first);
    h.root->AppendChild(first);
    h.tree->MoveItem(first);
    // Pending deletions are flushed before the checks; otherwise a widget that the move had
    // scheduled for deletion would still look alive.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    QTreeWidgetItem* firstRow = h.tree->TreeWidgetItem(first->ObjectID());
    EXPECT_EQ(h.tree->indexOfTopLevelItem(firstRow), 1);
    EXPECT_TRUE(firstRow->isExpanded());
    EXPECT_TRUE(firstRow->isFirstColumnSpanned());
    // The pointer fetched before the move is used again here, so the move has to keep the child
    // rows themselves and not create equal ones.
    EXPECT_TRUE(angleRow->isExpanded());
    EXPECT_TRUE(h.tree->TreeWidgetItem(hiddenMask->ObjectID())->isHidden());
    ASSERT_TRUE(title);
    ASSERT_TRUE(detail);
    EXPECT_EQ(h.tree->itemWidget(angleRow, 0), title.data());
    EXPECT_EQ(h.tree->itemWidget(angleRow->child(0), 1), detail.data());
    EXPECT_TRUE(kittest::WaitFor([&] { return detail->isVisible(); }));
}

// The limit is traced with 17 layers. The first 15 fit; L0 is shown and L1 is used again, so L15
// pushes out L2 and L16 pushes out L3. That leaves L0, L1 and L4 to L16, which makes 15.
TEST(PropertyTree, AControlsTreeKeepsFifteenObjectsAndNeverTrimsTheShownOne) {
    TreeHost h(PropertyTree::ControlsMode);
    QList<TreeItemPtr> layers;
    for (int i = 0; i < 17; ++i)
        layers.append(AddLayer(h.root, QStringLiteral("L%1").arg(i)));
    g_trace.clear();
    // While this handler is installed, messages go to the list and not to the usual output. No
    // assertion that could leave the test early stands before the old handler is put back.
    const QtMessageHandler previous = qInstallMessageHandler(CaptureTrace);
    for (int i = 0; i < 15; ++i)
        h.tree->AddItem(layers[i]);
    h.tree->SetCurrentObjectItem(layers[0]);
    h.tree->AddItem(layers[1]);  // a use: L1 is no longer the oldest
    h.tree->AddItem(layers[15]); // the oldest not shown goes: L2
    h.tree->AddItem(layers[16]); // then L3
    qInstallMessageHandler(previous);

    EXPECT_EQ(h.tree->BuiltObjectItems().size(), 15);
    EXPECT_NE(h.tree->TreeWidgetItem(layers[0]->ObjectID()), nullptr);
    EXPECT_NE(h.tree->TreeWidgetItem(layers[1]->ObjectID()), nullptr);
    EXPECT_EQ(h.tree->TreeWidgetItem(layers[2]->ObjectID()), nullptr);
    EXPECT_EQ(h.tree->TreeWidgetItem(layers[3]->ObjectID()), nullptr);
    const QString trace = QStringLiteral("Destroying tree for object ") +
                          QString::fromStdString(layers[2]->ObjectID().ToStdString());
    EXPECT_TRUE(g_trace.contains(trace)) << g_trace.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(h.tree->CurrentObjectItem(), layers[0]);

    // Removing the shown object clears the pointer to it.
    h.tree->RemoveItem(layers[0]);
    EXPECT_EQ(h.tree->CurrentObjectItem(), nullptr);

    TreeHost list(PropertyTree::ListMode);
    for (int i = 0; i < 17; ++i)
        list.tree->AddItem(AddLayer(list.root, QString::number(i)));
    EXPECT_EQ(list.tree->topLevelItemCount(), 17);
}

TEST(PropertyTree, ClearDeletesEveryRowButKeepsThePickedProperties) {
    TreeHost h(PropertyTree::ControlsMode);
    auto layer = AddLayer(h.root, QStringLiteral("Layer"));
    auto color = AddProperty(layer, QStringLiteral("Colour"), "Colour", TreeItem::ControlColor);
    h.ShowLayer(layer);
    ASSERT_TRUE(kittest::ShowExposed(h.window));
    QPointer<QWidget> cell = h.tree->RowWidget(color->ObjectID(), 1);
    // The depth is set once while the colour row exists and once after it was removed, so the tree
    // has to cope with a colour row that has gone in between.
    h.tree->SetColorBitDepth(1001);
    // qobject_cast needs a QObject pointer, so the value control is first cast across to QWidget.
    // If either cast fails the result is null, which the assertion below catches.
    auto* control = qobject_cast<ColorControlWidget*>(
        dynamic_cast<QWidget*>(h.Cell<RecordingCell>(color)->ValueControl()));
    ASSERT_NE(control, nullptr);
    h.tree->RemoveItem(color);
    h.tree->SetColorBitDepth(1000); // the removed row is dropped without harm
    h.tree->Clear();
    EXPECT_EQ(h.tree->topLevelItemCount(), 0);
    EXPECT_TRUE(h.tree->BuiltObjectItems().isEmpty());
    EXPECT_EQ(h.tree->CurrentObjectItem(), nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(cell);
}

namespace {

// A layer list with two layers, a mask and a property row per layer, all built.
struct SelectionFixture {
    // Members are initialised in the order they are declared, so the host has to stay first: the
    // items below are built from its root, and the mask and property from the layer.
    TreeHost h{PropertyTree::ControlsMode};
    TreeItemPtr layer = AddLayer(h.root, QStringLiteral("Layer"));
    TreeItemPtr mask = AddObject(layer, DataTypeMask, QStringLiteral("Mask"));
    TreeItemPtr property = AddProperty(layer, QStringLiteral("Opacity"), "Opacity", TreeItem::ControlFloat);
    SelectionFixture() {
        // The property is registered with the manager before ShowLayer builds the rows, so its
        // value is already there when the row for it is made.
        h.manager.CreateProperty("Opacity", project::PropertyValue(1.0f),
                                 project::PropertyManager::Animatable);
        h.ShowLayer(layer);
    }
};

} // namespace

TEST(PropertyTree, PickingAPropertyByItsName) {
    SelectionFixture f;
    ASSERT_TRUE(kittest::ShowExposed(f.h.window));
    auto* title = f.h.Cell<PropertyTreeTitleWidget>(f.property, 0);
    PropertyTreeLabel* label = title->TitleLabel();
    ASSERT_FALSE(label->TextRect().isNull());
    QTreeWidgetItem* row = f.h.tree->TreeWidgetItem(f.property->ObjectID());
    // Selecting the mask first gives the click beside the name something to clear; with an empty
    // selection the check would prove nothing.
    f.h.tree->TreeWidgetItem(f.mask->ObjectID())->setSelected(true);

    // Beside the name: the selection is cleared and nothing is picked.
    const QPoint beside(label->width() - 2, label->height() / 2);
    // The point lies two pixels inside the label's right edge. The assertion makes sure that the
    // text ends before it, as a longer name or a narrower label would turn this into a click on
    // the name.
    ASSERT_GT(beside.x(), label->TextRect().right());
    QTest::mouseClick(label, Qt::LeftButton, Qt::NoModifier, beside);
    EXPECT_TRUE(f.h.tree->selectedItems().isEmpty());
    EXPECT_TRUE(f.h.tree->SelectedProperties().isEmpty());

    // On the name: the row is picked and reported, and its owner is highlighted.
    f.h.tree->propertySelections.clear();
    QTest::mouseClick(label, Qt::LeftButton, Qt::NoModifier, label->TextRect().center());
    EXPECT_TRUE(row->isSelected());
    EXPECT_TRUE(f.h.tree->SelectedProperties().contains(f.property->ObjectID()));
    // A single click may be reported more than once, so the test looks at the last report, which
    // has to hold exactly the one picked property.
    ASSERT_FALSE(f.h.tree->propertySelections.isEmpty());
    EXPECT_EQ(f.h.tree->propertySelections.last(), QList<kcore::KtID>{f.property->ObjectID()});
    EXPECT_TRUE(f.h.tree->HighlightedOwners().contains(f.layer->ObjectID()));
    EXPECT_TRUE(f.h.Cell(f.layer, 0)->NameWidget()->IsHighlighted());
}

TEST(PropertyTree, TheModelsSelectionIsMirroredWithoutEcho) {
    SelectionFixture f;
    ASSERT_TRUE(kittest::ShowExposed(f.h.window));
    QTreeWidgetItem* maskRow = f.h.tree->TreeWidgetItem(f.mask->ObjectID());
    maskRow->setSelected(true);
    // Selecting the mask row may already have produced calls, so the recorder is emptied to make
    // the later comparisons exact.
    f.h.recorder.calls.clear();

    PropertyTree::Selection keyFramesOnly;
    // A key frame has no row in this tree. A model selection made up of key frames alone must
    // therefore leave the selected rows as they are and report nothing.
    keyFramesOnly[DataTypeKeyFrame] = {kcore::KtID::Generate()};
    f.h.tree->ApplyModelSelection(keyFramesOnly, DataTypeKeyFrame, kcore::KtID());
    EXPECT_TRUE(maskRow->isSelected());
    EXPECT_TRUE(f.h.recorder.calls.isEmpty());

    PropertyTree::Selection layers;
    layers[DataTypeAssetLayer] = {f.layer->ObjectID()};
    f.h.tree->ApplyModelSelection(layers, DataTypeAssetLayer, f.layer->ObjectID());
    EXPECT_FALSE(maskRow->isSelected());
    EXPECT_TRUE(f.h.tree->TreeWidgetItem(f.layer->ObjectID())->isSelected());
    EXPECT_EQ(f.h.tree->currentItem(), f.h.tree->TreeWidgetItem(f.layer->ObjectID()));
    // The whole list is compared, not searched: had the mirrored selection been sent back as if
    // the user had made it, a second entry would show up here.
    EXPECT_EQ(f.h.recorder.calls, QStringList{QStringLiteral("ModelSelectionChanged")});
    // Both states must be back to normal afterwards, or the tree would stop painting or no longer
    // report the user's own selections.
    EXPECT_TRUE(f.h.tree->updatesEnabled());
    EXPECT_FALSE(f.h.tree->signalsBlocked());
}

TEST(PropertyTree, RenameAndItsCancellation) {
    SelectionFixture f;
    ASSERT_TRUE(kittest::ShowExposed(f.h.window));
    auto* maskRow = f.h.tree->TreeWidgetItem(f.mask->ObjectID());
    auto* edit = f.h.Cell(f.mask, 0)->NameWidget();
    ASSERT_NE(edit, nullptr);
    edit->SetText(QStringLiteral("Mask"));
    // Making the row current also selects it. The assertion that follows pins this down to exactly
    // one selected row before the rename is tried.
    f.h.tree->setCurrentItem(maskRow);
    ASSERT_EQ(f.h.tree->selectedItems().size(), 1);
    f.h.tree->SetActive(false);
    f.h.tree->SlotRenameAction();
    EXPECT_TRUE(edit->isReadOnly()); // an inactive tree does not rename
    f.h.tree->SetActive(true);
    f.h.tree->SlotRenameAction();
    ASSERT_FALSE(edit->isReadOnly());
    QTest::keyClicks(edit, QStringLiteral("Other"));
    // Moving to another row in the middle of an edit cancels it: the typed text is dropped, the
    // field is read-only again and the committed name comes back.
    f.h.tree->setCurrentItem(f.h.tree->TreeWidgetItem(f.layer->ObjectID()));
    EXPECT_TRUE(edit->isReadOnly());
    EXPECT_EQ(edit->CommittedText(), QStringLiteral("Mask"));
    EXPECT_EQ(edit->text(), QStringLiteral("Mask"));
}

TEST(PropertyTree, DoubleClickTogglesOnlyNonLayerRowsOfAControlsTree) {
    for (const int mode : {TreeModeList, TreeModeControls}) {
        TreeHost h(mode);
        auto layer = AddLayer(h.root, QStringLiteral("Layer"));
        auto mask = AddObject(layer, DataTypeMask, QStringLiteral("Mask"));
        AddObject(mask, DataTypeVisualEffect, QStringLiteral("Effect"));
        layer->SetExpanded(true);
        mask->SetExpanded(true);
        h.ShowLayer(layer);
        // The row is also expanded directly, since the item's flag alone need not open it in both
        // modes. The assertions below make sure that both start unfolded.
        h.tree->TreeWidgetItem(mask->ObjectID())->setExpanded(true);
        QTreeWidgetItem* layerRow = h.tree->TreeWidgetItem(layer->ObjectID());
        QTreeWidgetItem* maskRow = h.tree->TreeWidgetItem(mask->ObjectID());
        ASSERT_TRUE(layerRow->isExpanded());
        ASSERT_TRUE(maskRow->isExpanded());
        // Emitting the signal runs the tree's own handler without a mouse event, so the view's
        // built-in expansion on double click plays no part in the result.
        emit h.tree->itemDoubleClicked(layerRow, 0);
        EXPECT_TRUE(layerRow->isExpanded()) << mode;
        emit h.tree->itemDoubleClicked(maskRow, 0);
        // In list mode the mask row stays expanded, so both sides are true; in controls mode it
        // folds, so both are false.
        EXPECT_EQ(maskRow->isExpanded(), mode == TreeModeList) << mode;
    }
}

TEST(PropertyTree, DragPayloadsByGroup) {
    TreeHost h(PropertyTree::ListMode);
    auto a = AddLayer(h.root, QStringLiteral("A"), DataTypeTextLayer);
    auto b = AddLayer(h.root, QStringLiteral("B"));
    auto mask = AddObject(a, DataTypeMask, QStringLiteral("Mask"));
    auto visual = AddObject(b, DataTypeVisualEffect, QStringLiteral("Visual"));
    auto audio = AddObject(b, DataTypeAudioEffect, QStringLiteral("Audio"));
    auto force = AddObject(b, DataTypeForce, QStringLiteral("Force"));
    a->SetExpanded(true);
    b->SetExpanded(true);
    h.tree->AddItem(a);
    h.tree->AddItem(b);
    // The old selection is cleared first, so each call replaces it. Every item needs a built row,
    // which is why both layers are expanded before they are added.
    const auto select = [&](std::initializer_list<TreeItemPtr> items) {
        h.tree->clearSelection();
        for (const auto& item : items)
            h.tree->TreeWidgetItem(item->ObjectID())->setSelected(true);
    };
    const auto text = [](const TreeItemPtr& item) {
        return QString::fromStdString(item->ObjectID().ToStdString());
    };

    // With nothing selected there is no payload at all: the result is null and not an empty
    // object.
    EXPECT_EQ(h.tree->CreateDragMimeData(), nullptr);

    // The mask is selected together with the layers but does not travel: the formats below hold
    // the layer payload and the tree's id as text, nothing else.
    select({b, mask, a});
    std::unique_ptr<QMimeData> mime(h.tree->CreateDragMimeData());
    ASSERT_TRUE(mime);
    EXPECT_EQ(mime->formats(),
              QStringList({DragMimeType(QStringLiteral("composition-layer")), QStringLiteral("text/plain")}));
    EXPECT_EQ(mime->text(), QString::fromStdString(h.tree->TreeID().ToStdString()));
    const auto layers = ReadPayload(mime->data(DragMimeType(QStringLiteral("composition-layer"))));
    // One block per type, each in the tree's order.
    ASSERT_EQ(layers.size(), 2);
    EXPECT_TRUE(layers.contains(std::make_pair(int(DataTypeTextLayer), text(a))));
    EXPECT_TRUE(layers.contains(std::make_pair(int(DataTypeAssetLayer), text(b))));

    select({audio, visual});
    mime.reset(h.tree->CreateDragMimeData());
    ASSERT_TRUE(mime);
    // Although audio was selected first, each kind of effect gets a format of its own, so the
    // order between the two does not matter.
    EXPECT_EQ(ReadPayload(mime->data(DragMimeType(QStringLiteral("composition-visual-effect-instance")))),
              (QList<std::pair<int, QString>>{{1900, text(visual)}}));
    EXPECT_EQ(ReadPayload(mime->data(DragMimeType(QStringLiteral("composition-audio-effect-instance")))),
              (QList<std::pair<int, QString>>{{1901, text(audio)}}));

    // The effects travel with the first particle group.
    select({visual, force});
    mime.reset(h.tree->CreateDragMimeData());
    ASSERT_TRUE(mime);
    EXPECT_TRUE(mime->hasFormat(DragMimeType(QStringLiteral("composition-force"))));
    EXPECT_TRUE(mime->hasFormat(DragMimeType(QStringLiteral("composition-visual-effect-instance"))));
}

TEST(DropManager, ObjectPayloadReaderRefusesBrokenData) {
    QByteArray good;
    {
        QDataStream out(&good, QIODevice::WriteOnly);
        // Reader and writer must agree on the stream version, because it fixes how the values are
        // encoded. Each block here is a count, a type number and an id string, so two blocks with
        // a count of 1 give two objects.
        out.setVersion(QDataStream::Qt_4_6);
        out << quint32(1) << qint32(1600) << QStringLiteral("00000000-0000-0000-0000-000000000001");
        out << quint32(1) << qint32(1500) << QStringLiteral("00000000-0000-0000-0000-000000000002");
    }
    bool ok = false;
    EXPECT_EQ(DropManager::ReadObjectPayload(good, &ok).size(), 2);
    EXPECT_TRUE(ok);

    QByteArray huge;
    {
        QDataStream out(&huge, QIODevice::WriteOnly);
        out.setVersion(QDataStream::Qt_4_6);
        // The count claims 2147483647 entries, but the data ends right after the type. The reader
        // must fail when the data runs out and not rely on the count.
        out << quint32(0x7fffffff) << qint32(1600);
    }
    QByteArray badId;
    {
        QDataStream out(&badId, QIODevice::WriteOnly);
        out.setVersion(QDataStream::Qt_4_6);
        out << quint32(1) << qint32(1600) << QStringLiteral("not an id");
    }
    // Cutting three bytes damages only the last id, yet the result must be empty: a valid first
    // block is not handed out on its own. The last array has two bytes, too few for the four-byte
    // count, and needs its length spelled out because zeros would end the string.
    for (const QByteArray& bytes : {huge, badId, good.left(good.size() - 3), QByteArray("\x00\x00", 2)}) {
        // The flag is set to true before each call, so a reader that forgot to write it on failure
        // would be noticed.
        ok = true;
        EXPECT_TRUE(DropManager::ReadObjectPayload(bytes, &ok).isEmpty());
        EXPECT_FALSE(ok);
    }
}

TEST(PropertyTree, StartDragOnlyFromDraggableRows) {
    TreeHost h(PropertyTree::ListMode);
    auto layer = AddLayer(h.root, QStringLiteral("Layer"));
    auto property = AddProperty(layer, QStringLiteral("P"), "P", TreeItem::ControlText);
    layer->SetExpanded(true);
    h.tree->setDragEnabled(true);
    h.tree->AddItem(layer);
    // The test moves the server's pointer: its window lies where no other test window does.
    h.window.move(1300, 40);
    h.window.resize(520, 300);
    ASSERT_TRUE(kittest::ShowExposed(h.window));
    QTreeWidgetItem* layerRow = h.tree->TreeWidgetItem(layer->ObjectID());
    QTreeWidgetItem* propertyRow = h.tree->TreeWidgetItem(property->ObjectID());
    // The layer stays selected for both attempts, so the refusal over the property row comes from
    // the row under the pointer and not from an empty selection.
    layerRow->setSelected(true);
    // Moving the pointer goes through the window system and may take effect later, so the helper
    // waits until the row under the pointer is the wanted one. It returns false if that never
    // happens.
    const auto pointAt = [&](QTreeWidgetItem* row) {
        QCursor::setPos(h.tree->viewport()->mapToGlobal(h.tree->visualItemRect(row).center()));
        return kittest::WaitFor(
            [&] { return h.tree->itemAt(h.tree->viewport()->mapFromGlobal(QCursor::pos())) == row; });
    };

    // Over a property row, which is not drag-enabled, nothing starts.
    ASSERT_TRUE(pointAt(propertyRow));
    h.tree->StartDrag();
    EXPECT_EQ(h.tree->findChild<QDrag*>(), nullptr);

    // Over the layer the drag runs in its own loop until a timer cancels it.
    QStringList formats;
    // The running drag is found as a child of the tree. The formats are kept from the first time
    // they can be read, so calling this again after the drag does no harm.
    const auto takeFormats = [&] {
        if (QDrag* drag = h.tree->findChild<QDrag*>(); drag != nullptr && formats.isEmpty())
            formats = drag->mimeData()->formats();
    };
    ASSERT_TRUE(pointAt(layerRow));
    // StartDrag does not return while the drag is running, so the timer has to be started
    // beforehand; it fires inside the drag's own loop. With the tree as its context, it is dropped
    // if the tree goes first.
    QTimer::singleShot(50, h.tree, [&] {
        takeFormats();
        QDrag::cancel();
    });
    h.tree->StartDrag();
    takeFormats(); // when the server refused the drag, it ended at once
    EXPECT_TRUE(formats.contains(DragMimeType(QStringLiteral("composition-layer"))))
        << formats.join(", ").toStdString();
}

TEST(PropertyTree, DropIndicatorSpansTheViewportAtTheDropLine) {
    TreeHost h(PropertyTree::ControlsMode);
    // A child counts as visible only when its window is shown, so without this step the later
    // check for a visible indicator could not succeed.
    ASSERT_TRUE(kittest::ShowExposed(h.window));
    QWidget* indicator = h.tree->DropIndicator();
    EXPECT_EQ(indicator->objectName(), QStringLiteral("PropertyTreeDropIndicator"));
    EXPECT_FALSE(indicator->isVisible());
    // No real drag takes place: the manager serves only as the sender of the two signals, which
    // the test emits itself.
    DropManager manager(kcore::KtID(), nullptr, nullptr);
    QObject::connect(&manager, &DropManager::SignalDragMoved, h.tree, &PropertyTree::SlotShowDropIndicator);
    QObject::connect(&manager, &DropManager::SignalDragRejected, h.tree,
                     &PropertyTree::SlotHideDropIndicator);
    DropManager::DropData data;
    // The line stands where the drop would land, not under the pointer.
    data.GlobalPosition = h.tree->viewport()->mapToGlobal(QPoint(30, 60));
    data.IndicatorPosition = h.tree->viewport()->mapToGlobal(QPoint(30, 20));
    emit manager.SignalDragMoved(data);
    EXPECT_TRUE(indicator->isVisible());
    // The indicator is 11 pixels high and starts 6 above the drop line: a line at y 20 gives 14 to
    // 24. The x of 30 plays no part, as the bar runs from x 1 to the viewport's right edge.
    EXPECT_EQ(indicator->geometry(), QRect(1, 14, h.tree->viewport()->width() - 1, 11));
    emit manager.SignalDragRejected();
    EXPECT_FALSE(indicator->isVisible());
}
