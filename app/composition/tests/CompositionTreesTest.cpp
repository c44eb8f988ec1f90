// The two property trees of a composite shot in a real window over the real model: the widget
// each row gets, the reactions to the model's notifications and to commands and their undo, the
// selection both ways, double clicks and context menus, transactions, and the rows that carry
// texture lists, levels and colours.

#include "TreeTestKit.h"

#include <composition/CompositionFlyweights.h>
#include <composition/KeyFrameCommands.h>
#include <composition/ObjectListCommands.h>
#include <composition/PropertyDataCommands.h>
#include <composition/RemoveLayerCmd.h>
#include <composition/TextureListWidget.h>

#include <kit/AbstractControl.h>
#include <kit/ColorChannelWidget.h>
#include <kit/ToolButton.h>
#include <model/CommandProcessor.h>
#include <model/PropertyValues.h>
#include <model/SignalSlotController.h>
#include <propertytree/PropertyTreeLabel.h>
#include <propertytree/TreeItemCache.h>

#include <project/CompositionAsset.h>
#include <project/PropertyKeys.h>
#include <project/testing/TestTreeBuilder.h>
#include <pyrel/PyrelTexture.h>

#include <QContextMenuEvent>
#include <QPointer>
#include <QSignalSpy>

#include <algorithm>

namespace comptest {
namespace {

using composition::LayerFlyweight;

// Commands go through the processor, which also keeps the transaction state, while the tests undo
// and redo on the stack directly.
void Push(QUndoCommand* command) {
    common::CommandProcessor::Instance().Push(command);
}

// Both trees are attached to one model, so a single notice or command can be checked in each of
// them. The timeline is shown and unfolded for every test; the Controls tree stays hidden and is
// filled when a test selects a layer.
class CompositionTreesTest : public testing::Test {
protected:
    void SetUp() override {
        nestedLayer = project::AssetLayer::Create(nested);
        // The nested composition becomes a project asset and its layer gets its parent before the
        // trees attach, so the layer is the fifth top-level row from the start.
        nestedLayer->SetParentComposition(f.shot);
        f.project->Assets().AddAsset(nested);
        f.shot->AddLayer(nestedLayer);
        // The actions must be in place before the trees attach, because attaching connects the
        // timeline to their rename signal; the rename test below relies on that connection.
        f.model->SetActions(std::make_shared<CompositionActions>(f.model, nullptr, KtID::Generate()));
        timeline.Attach(f.model);
        controls.Attach(f.model);
        f.Start(false);
        ASSERT_TRUE(timeline.Show());
        timeline.ExpandAll();
    }
    CompositionActions& Actions() { return *f.model->Actions(); }
    // The item found here is the one both trees are asked about: its object ID leads to the row,
    // and the row to its cell and widget.
    common::TreeItemPtr Property(const KtID& owner, const std::string& key) {
        return f.model->PropertyItem(owner, key);
    }
    // Group rows such as masks or tracks have object IDs of their own, so they are found by type
    // below their layer.
    common::TreeItemPtr Group(const KtID& layer, common::DataType type) {
        return common::FindItemOfDataType(f.model->FindObjectInfo(layer), type);
    }
    // Shows the layer in the Controls panel's tree and unfolds all of it.
    void ShowInControls(const KtID& layer, common::DataType type) {
        // The Controls tree takes its content from the model's selection. Calling this therefore
        // also changes what is selected in the model and in the timeline.
        f.model->Select({{type, {layer}}}, type, layer);
        controls.ExpandAll();
    }

    ShotFixture f;
    // Built from the shot fixture, so it has to be declared after it.
    ParticleShot p{f};
    project::CompositionAssetPtr nested =
        project::CompositionAsset::Create(L"Nested", project::AudioVideoSettings::Preset_PAL, 100);
    project::AssetLayerPtr nestedLayer;
    // The trees come last among the members and are destroyed first, while the model and the
    // objects their rows show still exist.
    ShownTree<LayerTimelinePropertyTree> timeline;
    ShownTree<LayerPropertyTree> controls;
};

TEST_F(CompositionTreesTest, EveryRowGetsTheWidgetOfItsKind) {
    // The rows follow the order of the shot's layers: asset, camera, grade, particle layer, and
    // the nested layer that SetUp added.
    ASSERT_EQ(timeline.tree->topLevelItemCount(), 5);
    const QList<KtID> order = {f.asset->ID(), f.camera->ID(), f.grade->ID(), p.layer->ID(),
                               nestedLayer->ID()};
    for (int i = 0; i < order.size(); ++i)
        EXPECT_EQ(timeline.tree->topLevelItem(i), timeline.Row(order[i])) << i;

    // The timeline shows layer rows bound to their layers; the Controls panel needs none.
    auto* layerRow =
        qobject_cast<composition::LayerPropertyTreeLayerWidget*>(timeline.ObjectWidget(f.asset->ID()));
    ASSERT_NE(layerRow, nullptr);
    // Other code reaches a row through its flyweight, so the same widget must be found under both
    // types.
    EXPECT_EQ(qobject_cast<LayerFlyweight*>(timeline.ObjectWidget(f.asset->ID())), layerRow);
    EXPECT_EQ(layerRow->Data(), f.asset);
    ShowInControls(f.asset->ID(), common::DataTypeAssetLayer);
    ASSERT_NE(controls.Row(f.asset->ID()), nullptr);
    EXPECT_EQ(controls.ObjectWidget(f.asset->ID()), nullptr);

    // The widgets are compared by the class name in their meta-object, which tells the exact
    // class; a cast would also accept a class derived from it.
    const struct {
        KtID id;
        const char* widget;
    } objects[] = {
        {f.mask0->ID(), "oxel::ui::composition::LayerPropertyTreeMaskWidget"},
        {f.tracker->ID(), "oxel::ui::composition::TrackerWidget"},
        {f.effect->ID(), "oxel::ui::composition::LayerPropertyTreeEffect2DWidget"},
        {Group(f.asset->ID(), common::DataTypeMasksGroup)->ObjectID(),
         "oxel::ui::composition::LayerPropertyTreeMaskGroupWidget"},
        {Group(f.asset->ID(), common::DataTypeTracksGroup)->ObjectID(),
         "oxel::ui::composition::TrackerGroupWidget"},
        {p.emitter->ID(), "oxel::ui::composition::LayerPropertyTreeEmitterSystemWidget"},
        {p.emitter->Shape()->ID(), "oxel::ui::composition::LayerPropertyTreeEmitterShapeWidget"},
        {p.system->ID(), "oxel::ui::composition::LayerPropertyTreeParticleSystemWidget"},
        {p.force->Strategy()->ID(), "oxel::ui::composition::LayerPropertyTreeForceStrategyWidget"},
        {p.deflector->Shape()->ID(), "oxel::ui::composition::LayerPropertyTreeDeflectorColliderWidget"},
        {Group(p.layer->ID(), common::DataTypeForcesGroup)->ObjectID(),
         "oxel::ui::composition::ForceGroupWidget"},
    };
    for (const auto& o : objects) {
        QWidget* widget = timeline.ObjectWidget(o.id);
        // Stops at a missing widget, since the next line would otherwise call through a null
        // pointer; the message names the class that was expected.
        ASSERT_NE(widget, nullptr) << o.widget;
        EXPECT_STREQ(widget->metaObject()->className(), o.widget);
    }
    // No widget: the 3D effect's row and the free emitter, which its particle system's row shows.
    EXPECT_NE(timeline.Row(p.effect->ID()), nullptr);
    EXPECT_EQ(timeline.ObjectWidget(p.effect->ID()), nullptr);
    const KtID freeEmitter = p.freeSystem->FreeEmitterSystem()->ID();
    EXPECT_NE(timeline.Row(freeEmitter), nullptr);
    EXPECT_EQ(timeline.ObjectWidget(freeEmitter), nullptr);
    // "Layer Properties" and its data rows belong to the Controls panel only.
    const common::TreeItemPtr properties = Group(f.asset->ID(), common::DataTypeLayerPropertiesGroup);
    // The Controls tree still shows the asset layer selected above, so the same group can be
    // looked up in both trees.
    EXPECT_EQ(timeline.Row(properties->ObjectID()), nullptr);
    EXPECT_NE(controls.ObjectWidget(properties->ObjectID()), nullptr);
}

TEST_F(CompositionTreesTest, ControlRowsAnswerForTheirOwnerNotForTheirRow) {
    const common::TreeItemPtr opacity = Property(f.asset->ID(), project::keys::kOpacity);
    auto* cell = timeline.Cell(opacity);
    ASSERT_NE(cell, nullptr);
    // The cell is reached through its general type, and the flyweight is another base of the same
    // object, so a dynamic cast is needed to get from one to the other.
    auto* flyweight = dynamic_cast<LayerFlyweight*>(cell);
    ASSERT_NE(flyweight, nullptr);
    EXPECT_EQ(flyweight->Type(), common::DataTypeAssetLayer);
    EXPECT_EQ(flyweight->ID(), f.asset->ID());
    EXPECT_EQ(flyweight->Data(), f.asset);
    // The object is handed out as the common layer pointer even though this layer is an asset
    // layer, so a reader of the variant needs to know one type for layers of all kinds.
    EXPECT_EQ(cell->Object().metaType(), QMetaType::fromName("oxel::project::LayerPtr"));

    // The numbers are values of common::DataType, cast where they are used. Each line pairs a
    // property row with the object that owns the property, which is what the cell must answer
    // with.
    const struct {
        common::TreeItemPtr row;
        int type;
        KtID id;
    } owners[] = {
        {Property(f.mask0->ID(), project::keys::kOpacity), 1600, f.mask0->ID()},
        {Property(p.system->ID(), "life"), 1703, p.system->ID()},
        {Property(p.effect->ID(), "timeScale"), 1603, p.effect->ID()},
        {Property(p.force->Strategy()->ID(), "strength"), 1802, p.force->Strategy()->ID()},
        {Property(f.effect->ID(), "amount"), 1900, f.effect->ID()},
    };
    for (const auto& o : owners) {
        auto* ownerCell = timeline.Cell(o.row);
        ASSERT_NE(ownerCell, nullptr) << o.type;
        // The visitor calls the lambda with the flyweight of the given type, so the lambda is
        // generic. If no flyweight matches, the lambda and its checks never run, which is why the
        // result is tested as well.
        bool found = composition::VisitFlyweight(ownerCell, common::DataType(o.type), [&](auto& part) {
            EXPECT_EQ(part.Type(), o.type);
            EXPECT_EQ(part.ID(), o.id);
        });
        EXPECT_TRUE(found) << o.type;
    }

    // A data row re-reads its own field, whatever field the notice names.
    ShowInControls(f.asset->ID(), common::DataTypeAssetLayer);
    const common::TreeItemPtr visible = f.model->FieldItem(f.asset->ID(), common::DataFieldLayerVisible);
    auto* visibleCell = controls.Cell(visible);
    ASSERT_NE(visibleCell, nullptr);
    // The layer is changed directly and no notice is sent, so the control can only learn of the
    // change from the refresh below.
    f.asset->SetVisible(false);
    const int before = visibleCell->ReceivedRefreshes().fields;
    // The notice names motion blur while the row shows visibility. The control must turn to false
    // all the same, which proves that the row read its own field.
    dynamic_cast<LayerFlyweight*>(visibleCell)->RefreshField(common::DataFieldLayerMotionBlur);
    EXPECT_EQ(visibleCell->ReceivedRefreshes().fields, before + 1);
    EXPECT_EQ(visibleCell->ValueControl()->Value(), QVariant(false));
    // The panel's layer link rows are listed once each.
    const common::TreeItemPtr parent = f.model->FieldItem(f.asset->ID(), common::DataFieldLayerParent);
    EXPECT_EQ(controls.tree->LayerLinkRows().count(parent->ObjectID()), 1);
}

TEST_F(CompositionTreesTest, TheCurrentTimeRefreshesOnlyKeyFramableRows) {
    auto* opacity = timeline.Cell(Property(f.asset->ID(), project::keys::kOpacity));
    auto* maskOpacity = timeline.Cell(Property(f.mask0->ID(), project::keys::kOpacity));
    auto* illuminated = timeline.Cell(Property(f.asset->ID(), project::keys::kIlluminated));
    ASSERT_TRUE(opacity && maskOpacity && illuminated);
    const int staticBefore = illuminated->ReceivedRefreshes().times;
    const int animatedBefore = opacity->ReceivedRefreshes().times;
    // The layer now starts at frame 5, so shot time and layer time differ. At frame 15 the layer
    // is at (15 - 5) * 1000 / 25 = 400 ms, where a row using shot time would be given 600 ms.
    f.asset->MoveLayer(5);
    f.shot->SetCurrentTimeIndicator(15);
    f.model->NotifyDataChanged(common::DataTypeCompositionAsset, f.shot->ID(),
                               common::DataFieldCompositionCti, 1, 15);
    ASSERT_EQ(opacity->ReceivedRefreshes().times, animatedBefore + 1);
    // Ten frames after the layer's start at 25 frames per second.
    EXPECT_EQ(opacity->ReceivedRefreshes().lastTime, 400);
    // A mask has no start of its own here: its rows are given the time of the layer that holds it.
    EXPECT_EQ(maskOpacity->ReceivedRefreshes().lastTime, 400);
    // This property can't be key-framed, so its value is the same at every time and a refresh
    // would be wasted work.
    EXPECT_EQ(illuminated->ReceivedRefreshes().times, staticBefore);
    // The control shows the key-framed value at that time (50 at 0 ms, 80 at 400 ms).
    EXPECT_FLOAT_EQ(opacity->ValueControl()->Value().toFloat(), 80.0f);
}

// Rows keep their property's place in its manager between time changes; a manager emptied and
// made again in another order, first without one of the row's properties and then with it, must
// never be read at the places kept from before. And a key-frame button turned by anything but the
// row (a click the model refused) shows the property's state again at the next time change.
TEST_F(CompositionTreesTest, RowsFollowTheirManagerWhenItIsEmptiedAndMadeAgain) {
    // A reference, not a copy: the test empties and refills the very manager the rows read from.
    project::PropertyManager& manager = f.asset->Animation();
    // Setting the time on the shot changes the data, and the notice is what makes the tree refresh
    // its rows, so both are needed and in this order.
    const auto moveTo = [&](int frame) {
        f.shot->SetCurrentTimeIndicator(frame);
        f.model->NotifyDataChanged(common::DataTypeCompositionAsset, f.shot->ID(),
                                   common::DataFieldCompositionCti, 1, frame);
    };
    const auto toggle = [&](const std::string& key) -> QAbstractButton* {
        auto* title = qobject_cast<common::PropertyTreeTitleWidget*>(
            timeline.ObjectWidget(Property(f.asset->ID(), key)->ObjectID()));
        // Gives null when the row has no title widget; the test checks this once for opacity
        // before it relies on the button.
        return title ? title->KeyFrameToggle() : nullptr;
    };
    // Every key-framable row of the layer whose property the manager holds shows its static value.
    const auto expectRowsShowTheManager = [&](const char* when) {
        int rows = 0;
        // The names come from the manager as it stands now, so a property left out when it was
        // made again is not asked for.
        for (const std::string& key : manager.PropertyNames()) {
            const common::TreeItemPtr item = Property(f.asset->ID(), key);
            auto* cell = timeline.Cell(item);
            if (cell == nullptr || !(item->RowOptions() & common::TreeItem::CanKeyFrame) ||
                cell->ValueControl() == nullptr)
                continue;
            ++rows;
            // The static value is what a row should show at any time, because the manager is made
            // again without its key frames.
            const QVariant expected =
                common::DataUtilities::GetPropertyStaticValue(manager, item->ControlType(), key);
            EXPECT_TRUE(common::DataUtilities::ValuesEqual(item->ControlType(), cell->ValueControl()->Value(),
                                                           expected))
                << when << ": " << key << " shows " << cell->ValueControl()->Value().toString().toStdString();
        }
        // Rows without a cell, a control or key frames are skipped above, so a minimum is needed
        // to keep the check from passing with nothing compared.
        EXPECT_GE(rows, 5) << when;
    };
    ASSERT_NE(toggle(project::keys::kOpacity), nullptr);
    moveTo(5);
    // Opacity has key frames in the small shot, so its button starts out turned on; the check
    // after the property is taken away needs this.
    ASSERT_TRUE(toggle(project::keys::kOpacity)->isChecked());

    // The copy is taken before the manager is emptied and is the source for types, defaults and
    // static values each time it is made again.
    const project::PropertyManagerPtr before = project::PropertyManager::Copy(manager);
    std::vector<std::string> names = manager.PropertyNames();
    // Turning the order round gives nearly every property a new place, so a row still reading at
    // its old place would show the value of some other property.
    std::reverse(names.begin(), names.end());
    const auto makeAgain = [&](bool withOpacity) {
        manager.Clear();
        for (const std::string& name : names) {
            const char* n = name.c_str();
            if (name == project::keys::kOpacity && !withOpacity)
                continue;
            // Whether a property can be animated has to be carried over, because rows that can be
            // key-framed are the ones a time change refreshes.
            const auto type = before->CanAnimate(n) ? project::PropertyManager::Animatable
                                                    : project::PropertyManager::StaticSwitch;
            // Spatial properties have a creation call of their own; the copy tells which kind each
            // name was.
            if (before->IsSpatial(n))
                manager.CreateSpatialProperty(n, before->DefaultValue(n), type);
            else
                manager.CreateProperty(n, before->DefaultValue(n), type);
            // Only the static value is brought back. Key frames are left out on purpose, which is
            // why no button should be on afterwards.
            manager.SetStaticValue(n, before->StaticValue(n));
        }
    };
    makeAgain(false);
    moveTo(6);
    // Looking for the missing opacity must not have produced any message during the time change
    // either.
    EXPECT_TRUE(f.messages.isEmpty()) << f.messages.join(u'\n').toStdString();
    EXPECT_FALSE(toggle(project::keys::kOpacity)->isChecked())
        << "a row whose property is gone shows no animation";
    expectRowsShowTheManager("made again without opacity");

    // The cell is looked up again on each call, so the value comes from whatever row is there at
    // that moment.
    const auto shownOpacity = [&] {
        return timeline.Cell(Property(f.asset->ID(), project::keys::kOpacity))
            ->ValueControl()
            ->Value()
            .toFloat();
    };
    // Added later, without emptying: the row that lacked it finds it.
    manager.CreateProperty(project::keys::kOpacity, before->DefaultValue(project::keys::kOpacity),
                           project::PropertyManager::Animatable);
    // 30 here and 40 further down differ from each other, so a value kept from the earlier step
    // can't pass for the new one.
    manager.SetStaticValue(project::keys::kOpacity, 30.0f);
    moveTo(7);
    EXPECT_FLOAT_EQ(shownOpacity(), 30.0f);

    // This empties the manager a second time, including the opacity just added, and now puts
    // opacity at its reversed place among the others.
    makeAgain(true);
    manager.SetStaticValue(project::keys::kOpacity, 40.0f);
    moveTo(8);
    EXPECT_TRUE(f.messages.isEmpty()) << f.messages.join(u'\n').toStdString();
    expectRowsShowTheManager("made again in reverse order");
    EXPECT_FLOAT_EQ(shownOpacity(), 40.0f);

    // A button turned behind the row's back is turned back.
    manager.AddKeyFrame(project::keys::kOpacity, project::KeyFrame(0, 10.0f));
    // The frame is the same as at the last change. The row must still look at its property again,
    // because the key frame was added without a notice.
    moveTo(8);
    EXPECT_TRUE(toggle(project::keys::kOpacity)->isChecked());
    // Turns the button from code while the property keeps its key frame, so button and property
    // now disagree.
    toggle(project::keys::kOpacity)->setChecked(false);
    moveTo(8);
    EXPECT_TRUE(toggle(project::keys::kOpacity)->isChecked());
    // The opposite case: this property has no key frames since the manager was made again, so the
    // button must go off again.
    toggle(project::keys::kRotationZ)->setChecked(true);
    moveTo(9);
    EXPECT_FALSE(toggle(project::keys::kRotationZ)->isChecked());
}

// A time change keeps what it found among the rows for the next one: rows made since must be
// reached, and rows gone since (their widgets deleted) must not be touched.
TEST_F(CompositionTreesTest, ATimeChangeReachesTheRowsMadeSinceTheLastAndNoneThatWent) {
    const auto moveTo = [&](int frame) {
        f.shot->SetCurrentTimeIndicator(frame);
        f.model->NotifyDataChanged(common::DataTypeCompositionAsset, f.shot->ID(),
                                   common::DataFieldCompositionCti, 1, frame);
    };
    // Widgets given up with deleteLater live on until their deferred delete event is handled.
    // Sending those events here makes the deletion happen at a known point in the test.
    const auto deleteGone = [] { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); };
    // This first change lets the tree collect its rows before the mask exists, so the rows made
    // below are new to what it kept.
    moveTo(3);
    const project::MaskPtr mask = project::Mask::Create(L"New");
    Push(new InsertMaskCmd(f.model, f.asset, mask, 2));
    // The new mask's property rows have to be unfolded before their cells are looked up.
    timeline.ExpandAll();
    auto* maskOpacity = timeline.Cell(Property(mask->ID(), project::keys::kOpacity));
    ASSERT_NE(maskOpacity, nullptr);
    // Making the row may already have refreshed it, so the count is taken now and compared with
    // the one after the time change.
    const int made = maskOpacity->ReceivedRefreshes().times;
    moveTo(12);
    EXPECT_EQ(maskOpacity->ReceivedRefreshes().times, made + 1);
    // The layer starts at frame 0 in this test, so frame 12 is 12 * 40 = 480 ms; in the same way
    // 13 gives 520 and 14 gives 560.
    EXPECT_EQ(maskOpacity->ReceivedRefreshes().lastTime, 480);

    // The guarded pointer turns null when the widget is deleted. This shows that the cell is
    // really gone before the next time change, which would otherwise have nothing stale to run
    // into.
    QPointer<QWidget> cameraCell = timeline.Cell(Property(f.camera->ID(), project::keys::kPosition));
    ASSERT_FALSE(cameraCell.isNull());
    Push(new RemoveLayerCmd(f.model, f.camera, {}));
    deleteGone();
    EXPECT_TRUE(cameraCell.isNull());
    // The tree must pass over the deleted cell and still reach the mask's row, which comes from
    // the same kept collection.
    moveTo(13);
    EXPECT_EQ(maskOpacity->ReceivedRefreshes().lastTime, 520);

    Stack().undo();
    timeline.ExpandAll();
    deleteGone();
    // Undo makes a new cell for the camera, so it has to be looked up again; the old one was
    // deleted above.
    auto* cameraPosition = timeline.Cell(Property(f.camera->ID(), project::keys::kPosition));
    ASSERT_NE(cameraPosition, nullptr);
    moveTo(14);
    EXPECT_EQ(cameraPosition->ReceivedRefreshes().lastTime, 560);
    EXPECT_EQ(maskOpacity->ReceivedRefreshes().lastTime, 560);
}

TEST_F(CompositionTreesTest, PropertyNoticesRefreshTheRowsOfThatPropertyAtTheirLayersTime) {
    // With the start at frame 2, frame 12 is (12 - 2) * 40 = 400 ms of layer time. No notice of
    // the current time is sent here, so the refreshes counted below come from the property notices
    // alone.
    f.asset->MoveLayer(2);
    f.shot->SetCurrentTimeIndicator(12);
    auto* opacity = timeline.Cell(Property(f.asset->ID(), project::keys::kOpacity));
    auto* rotation = timeline.Cell(Property(f.asset->ID(), project::keys::kRotationZ));
    auto* maskRow =
        qobject_cast<composition::LayerPropertyTreeMaskWidget*>(timeline.ObjectWidget(f.mask0->ID()));
    ASSERT_TRUE(opacity && rotation && maskRow);
    const int opacityBefore = opacity->ReceivedRefreshes().times;
    const int rotationBefore = rotation->ReceivedRefreshes().times;
    f.model->NotifyPropertyChanged(common::DataTypeAssetLayer, f.asset->ID(), project::keys::kOpacity, KtID(),
                                   common::DataFieldNone, 1);
    EXPECT_EQ(opacity->ReceivedRefreshes().times, opacityBefore + 1);
    EXPECT_EQ(opacity->ReceivedRefreshes().lastTime, 400);
    // The notice named opacity, so another property of the same layer must be left alone.
    EXPECT_EQ(rotation->ReceivedRefreshes().times, rotationBefore);
    // A mask's property reaches the mask's own row as well.
    const int maskBefore = maskRow->ReceivedRefreshes().properties;
    f.model->NotifyPropertyChanged(common::DataTypeMask, f.mask0->ID(), project::keys::kFeather, KtID(),
                                   common::DataFieldNone, 1);
    EXPECT_EQ(maskRow->ReceivedRefreshes().properties, maskBefore + 1);
    EXPECT_EQ(maskRow->ReceivedRefreshes().lastKey, project::keys::kFeather);
    EXPECT_EQ(maskRow->ReceivedRefreshes().lastTime, 400);
    // A key frame moved in time refreshes every key-framable row.
    const int rotationAfter = rotation->ReceivedRefreshes().times;
    // The notice names a key frame of opacity and says that its time changed; rotation is counted
    // because it must be refreshed too, unlike with the plain notice above.
    f.model->NotifyPropertyChanged(common::DataTypeAssetLayer, f.asset->ID(), project::keys::kOpacity,
                                   f.opacity().Identifiers().front(), common::DataFieldKeyFrameTime, 1);
    EXPECT_EQ(rotation->ReceivedRefreshes().times, rotationAfter + 1);
    // Notices about an object the model no longer holds change nothing and throw nothing.
    f.model->NotifyPropertyChanged(common::DataTypeAssetLayer, KtID::Generate(), project::keys::kOpacity,
                                   KtID(), common::DataFieldNone, 1);
}

// Counts the paint events of a widget and all its descendants.
class PaintCounter : public QObject {
public:
    // An event filter sees only the events of the object it is installed on, so each descendant
    // needs it too. Children made after this point are not counted.
    explicit PaintCounter(QWidget* widget) {
        widget->installEventFilter(this);
        for (QWidget* child : widget->findChildren<QWidget*>())
            child->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* event) override {
        paints += event->type() == QEvent::Paint ? 1 : 0;
        // Returning false lets every event go on to its widget, so counting doesn't change what is
        // painted.
        return false;
    }
    int paints = 0;
};

TEST_F(CompositionTreesTest, ARowWhoseValueStaysIsNotRepaintedWhenTheTimeMoves) {
    const common::TreeItemPtr opacity = Property(f.asset->ID(), project::keys::kOpacity);
    const common::TreeItemPtr position = Property(f.asset->ID(), project::keys::kPosition);
    // Only widgets in view get paint events. Both rows must be visible, or a count of zero for the
    // position would prove nothing.
    timeline.tree->scrollToItem(timeline.Row(opacity->ObjectID()), QAbstractItemView::PositionAtTop);
    ASSERT_TRUE(timeline.tree->viewport()->rect().intersects(
        timeline.tree->visualItemRect(timeline.Row(position->ObjectID()))));
    QCoreApplication::processEvents();
    // Painting left over from showing and scrolling must be finished before the counters start, or
    // it would be counted as caused by the time change.
    ASSERT_TRUE(timeline.RowsInViewSettle());
    auto* moving = dynamic_cast<QWidget*>(timeline.Cell(opacity)->ValueControl());
    auto* still = dynamic_cast<QWidget*>(timeline.Cell(position)->ValueControl());
    ASSERT_TRUE(moving && still && moving->isVisible() && still->isVisible());
    PaintCounter movingPaints(moving);
    PaintCounter stillPaints(still);
    // Opacity is key-framed from 50 to 80 over 400 ms; the position has no key frames.
    f.shot->SetCurrentTimeIndicator(5);
    f.model->NotifyDataChanged(common::DataTypeCompositionAsset, f.shot->ID(),
                               common::DataFieldCompositionCti, 1, 5);
    // Updates are only scheduled by the notice; the event loop has to run for a while before the
    // paint events arrive.
    QTest::qWait(50);
    EXPECT_GT(movingPaints.paints, 0);
    EXPECT_EQ(stillPaints.paints, 0);
}

TEST_F(CompositionTreesTest, CommandsAndTheirUndoChangeTheShownRows) {
    // The grade layer moves from place 2 to 0, and undo has to bring it back to exactly 2.
    Push(new MoveLayerCmd(f.model, f.grade, 0));
    EXPECT_EQ(timeline.tree->topLevelItem(0), timeline.Row(f.grade->ID()));
    Stack().undo();
    EXPECT_EQ(timeline.tree->topLevelItem(2), timeline.Row(f.grade->ID()));
    Stack().redo();
    EXPECT_EQ(timeline.tree->topLevelItem(0), timeline.Row(f.grade->ID()));

    const project::MaskPtr mask = project::Mask::Create(L"New");
    Push(new InsertMaskCmd(f.model, f.asset, mask, 2));
    QTreeWidgetItem* masks = timeline.Row(Group(f.asset->ID(), common::DataTypeMasksGroup)->ObjectID());
    ASSERT_NE(timeline.Row(mask->ID()), nullptr);
    EXPECT_EQ(timeline.Row(mask->ID())->parent(), masks);
    // The place in the group must be the one given to the command, not merely the end of whatever
    // rows the group has.
    EXPECT_EQ(masks->indexOfChild(timeline.Row(mask->ID())), 2);
    Stack().undo();
    EXPECT_EQ(timeline.Row(mask->ID()), nullptr);
    // Redo puts the same mask object back, so its ID finds the row again.
    Stack().redo();
    EXPECT_NE(timeline.Row(mask->ID()), nullptr);

    Push(new RemoveLayerCmd(f.model, f.camera, {}));
    EXPECT_EQ(timeline.Row(f.camera->ID()), nullptr);
    Stack().undo();
    ASSERT_NE(timeline.Row(f.camera->ID()), nullptr);
    // Undo has to give the row its widget again; a bare tree item would not be enough.
    EXPECT_NE(timeline.ObjectWidget(f.camera->ID()), nullptr);

    // The model's row notices reach the rows: visibility and names.
    const common::TreeItemPtr rotation = Property(f.asset->ID(), project::keys::kRotationZ);
    f.model->ObjectIndex().SetPropertyVisible(f.asset->ID(), project::keys::kRotationZ, false, f.model);
    // An invisible property keeps its row, which is only hidden, so it can be shown again without
    // being made anew.
    EXPECT_TRUE(timeline.Row(rotation->ObjectID())->isHidden());
    f.model->ObjectIndex().SetPropertyVisible(f.asset->ID(), project::keys::kRotationZ, true, f.model);
    EXPECT_FALSE(timeline.Row(rotation->ObjectID())->isHidden());
    f.model->ObjectIndex().SetPropertyName(f.asset->ID(), project::keys::kRotationZ, QStringLiteral("Spin"),
                                           f.model);
    auto* title = qobject_cast<common::PropertyTreeTitleWidget*>(timeline.ObjectWidget(rotation->ObjectID()));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->TitleLabel()->text(), QStringLiteral("Spin"));
}

TEST_F(CompositionTreesTest, LayerLinksRefreshOnceWhenTheTransactionEnds) {
    auto* row =
        qobject_cast<composition::LayerPropertyTreeLayerWidget*>(timeline.ObjectWidget(f.grade->ID()));
    ASSERT_NE(row, nullptr);
    // Showing the tree may already have refreshed the lists, so the checks compare with this count
    // and not with fixed numbers.
    int lists = row->ReceivedRefreshes().parentLists;
    const project::MaskPtr mask = project::Mask::Create(L"New");
    {
        // The transaction lasts until the closing brace, so the checks inside the block see the
        // tree while it is still holding back its work.
        common::ScopedTransaction transaction(QStringLiteral("Rename"));
        Push(new SetDataCmd(f.model, common::DataTypeAssetLayer, f.asset->ID(), common::DataFieldLayerName,
                            QStringLiteral("First")));
        Push(new SetDataCmd(f.model, common::DataTypeAssetLayer, f.asset->ID(), common::DataFieldLayerName,
                            QStringLiteral("Second")));
        // Two renames have gone through and the lists are untouched: refreshing them is put off
        // until the transaction ends.
        EXPECT_EQ(row->ReceivedRefreshes().parentLists, lists);
        // Rows inserted during the transaction are not painted one by one.
        Push(new InsertMaskCmd(f.model, f.asset, mask, 0));
        EXPECT_FALSE(timeline.tree->updatesEnabled());
    }
    EXPECT_TRUE(timeline.tree->updatesEnabled());
    // Both renames together cost one refresh, which comes at the end of the block.
    EXPECT_EQ(row->ReceivedRefreshes().parentLists, lists + 1);
    EXPECT_EQ(row->ReceivedRefreshes().lastField, common::DataFieldLayerName);
    // Undo and redo of the step are transactions of their own.
    lists = row->ReceivedRefreshes().parentLists;
    // The renames and the inserted mask make up one step, so a single undo also takes away the
    // mask's row.
    Stack().undo();
    EXPECT_EQ(timeline.Row(mask->ID()), nullptr);
    EXPECT_EQ(row->ReceivedRefreshes().parentLists, lists + 1);
    Stack().redo();
    EXPECT_NE(timeline.Row(mask->ID()), nullptr);
    EXPECT_TRUE(timeline.tree->updatesEnabled());

    lists = row->ReceivedRefreshes().parentLists;
    Push(new SetDataCmd(f.model, common::DataTypeAssetLayer, f.asset->ID(), common::DataFieldLayerName,
                        QStringLiteral("Third")));
    // Outside a transaction there is nothing to wait for, and the refresh has happened by the time
    // the push returns.
    EXPECT_EQ(row->ReceivedRefreshes().parentLists, lists + 1);

    // What a transaction held back comes on the next turn of the event loop once none is open,
    // even when its end never reached the tree.
    lists = row->ReceivedRefreshes().parentLists;
    // The flag is set on the processor directly, without any signal to the tree, to build the case
    // of a lost transaction end step by step.
    common::CommandProcessor::Instance().SetInTransaction(true);
    f.model->NotifyDataChanged(common::DataTypeAssetLayer, f.asset->ID(), common::DataFieldLayerName, 1,
                               QStringLiteral("Fourth"));
    // The tree hears of the beginning and stops its updates. The flag is then cleared without the
    // matching end, so only the tree's own check on the next event loop turn can set things right.
    timeline.tree->SlotTransactionBegin();
    common::CommandProcessor::Instance().SetInTransaction(false);
    EXPECT_FALSE(timeline.tree->updatesEnabled());
    EXPECT_EQ(row->ReceivedRefreshes().parentLists, lists);
    QCoreApplication::processEvents();
    EXPECT_TRUE(timeline.tree->updatesEnabled());
    EXPECT_EQ(row->ReceivedRefreshes().parentLists, lists + 1);
}

TEST_F(CompositionTreesTest, ClicksSelectInTheModelAndTheModelsSelectionSelectsRows) {
    QTest::mouseClick(timeline.tree->viewport(), Qt::LeftButton, Qt::NoModifier,
                      timeline.Middle(f.asset->ID()));
    // The model keeps its selection by data type, so each kind of layer is looked up under its own
    // key.
    EXPECT_EQ(f.Selection().selection.value(common::DataTypeAssetLayer), QList<KtID>{f.asset->ID()});
    QTest::mouseClick(timeline.tree->viewport(), Qt::LeftButton, Qt::ControlModifier,
                      timeline.Middle(f.grade->ID()));
    // With Control held the second click adds to the selection: the asset layer stays under its
    // type while the grade layer appears under another.
    EXPECT_EQ(f.Selection().selection.value(common::DataTypeAssetLayer), QList<KtID>{f.asset->ID()});
    EXPECT_EQ(f.Selection().selection.value(common::DataTypeGradeLayer), QList<KtID>{f.grade->ID()});

    f.model->Select({{common::DataTypeMask, {f.mask0->ID()}}}, common::DataTypeNone, KtID());
    EXPECT_TRUE(timeline.Row(f.mask0->ID())->isSelected());
    // A selection made in the model replaces the rows selected before instead of adding to them.
    EXPECT_FALSE(timeline.Row(f.asset->ID())->isSelected());
    // A selection of key frames alone leaves the rows' selection as it was (the model itself adds
    // the key frames' property rows to such a selection).
    common::CommonModel::DataRecord keyFrames;
    keyFrames.selection[common::DataTypeKeyFrame] = {f.opacity().Identifiers().front()};
    // The tree is called directly with a record that holds key frames only, since going through
    // the model would add property rows to it.
    timeline.tree->OnSelectionChanged(keyFrames);
    EXPECT_TRUE(timeline.Row(f.mask0->ID())->isSelected());
}

TEST_F(CompositionTreesTest, SelectingAPropertyRowSelectsItsKeyFramesOnce) {
    const common::TreeItemPtr opacity = Property(f.asset->ID(), project::keys::kOpacity);
    auto* title = qobject_cast<common::PropertyTreeTitleWidget*>(timeline.ObjectWidget(opacity->ObjectID()));
    ASSERT_NE(title, nullptr);
    common::PropertyTreeLabel* label = title->TitleLabel();
    // The click goes to the middle of the label's text, on the label itself and not on the tree's
    // viewport, so the label has to pass the selection on.
    QTest::mouseClick(label, Qt::LeftButton, Qt::NoModifier, label->TextRect().center());
    const std::vector<KtID> identifiers = f.opacity().Identifiers();
    // Copied into a list because that is the type the model's selection holds; the comparison also
    // checks the order.
    const QList<KtID> keyFrames(identifiers.begin(), identifiers.end());
    ASSERT_EQ(keyFrames.size(), 2);
    EXPECT_EQ(f.Selection().selection.value(common::DataTypeKeyFrame), keyFrames);
    // Selecting the key frames must not push the property row itself out of the selection.
    EXPECT_TRUE(f.Selection().selection.value(common::DataTypePropertyRow).contains(opacity->ObjectID()));
    // Finding the same key frames again hands the model nothing.
    f.recorder.Clear();
    // The same row is reported once more. Its key frames are already selected, so passing them on
    // again would only send every listener a needless notice.
    timeline.tree->PropertySelectionChanged({opacity->ObjectID()});
    EXPECT_EQ(f.recorder.Of("select").size(), 0);
}

TEST_F(CompositionTreesTest, DoubleClicksOpenWhatTheRowStandsFor) {
    QStringList heard;
    common::SignalSlotController* hub = f.document->GetSignalSlotController().get();
    // The connections end with this receiver. It is declared after the list the lambdas write to,
    // so it is destroyed before that list.
    QObject receiver;
    QObject::connect(
        hub, &common::SignalSlotController::SignalOpenComposition, &receiver,
        [&](const KtID& id) { heard << QStringLiteral("open ") + QString::fromStdString(id.ToStdString()); });
    QObject::connect(hub, &common::SignalSlotController::SignalOpenPanelFromType, &receiver,
                     [&](int type) { heard << QStringLiteral("panel %1").arg(type); });
    QObject::connect(
        hub, QOverload<common::PanelType>::of(&common::SignalSlotController::SignalSetPanelActive), &receiver,
        [&](common::PanelType type) { heard << QStringLiteral("active %1").arg(type); });
    QObject::connect(hub, &common::SignalSlotController::SignalSetCurrentPanel, &receiver,
                     [&](common::PanelType type) { heard << QStringLiteral("current %1").arg(type); });
    QObject::connect(hub, &common::SignalSlotController::SignalSetControlPanelActiveItem, &receiver,
                     [&](const KtID& id) {
                         heard << QStringLiteral("controls ") + QString::fromStdString(id.ToStdString());
                     });
    // Each call starts with an empty list and returns a copy, so one double click is never blamed
    // for signals of the one before.
    const auto doubleClick = [&](const QPoint& at) {
        heard.clear();
        // A double click begins as a click.
        QTest::mouseClick(timeline.tree->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseDClick(timeline.tree->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        return heard;
    };
    // The ID expected is that of the nested composition and not of the layer that shows it in this
    // shot.
    const QString text = [](const KtID& id) {
        return QString::fromStdString(id.ToStdString());
    }(nested->ID());
    EXPECT_EQ(doubleClick(timeline.Middle(nestedLayer->ID())), QStringList{QStringLiteral("open ") + text});
    EXPECT_EQ(doubleClick(timeline.Middle(f.asset->ID())), QStringList());
    // The whole list is compared, so the order counts too: the panel is opened, then made active,
    // and then the current panel is set.
    EXPECT_EQ(doubleClick(timeline.Middle(f.tracker->ID())),
              (QStringList{QStringLiteral("panel 1024"), QStringLiteral("active 1024"),
                           QStringLiteral("current 512")}));
    EXPECT_EQ(doubleClick(timeline.Middle(f.mask0->ID())),
              QStringList{QStringLiteral("controls ") + QString::fromStdString(f.mask0->ID().ToStdString())});
    // Folding the layers leaves five short rows and free space below them, where the last double
    // click lands 40 pixels under the bottom row and must do nothing.
    timeline.CollapseLayers();
    const QRect last = timeline.tree->visualItemRect(timeline.tree->topLevelItem(4));
    EXPECT_EQ(doubleClick(QPoint(20, last.bottom() + 40)), QStringList());
}

TEST_F(CompositionTreesTest, ContextMenusAskTheActionsForTheRowUnderThePointer) {
    // The visible entries of the menu a right-click runs.
    QPoint shownAt;
    // Takes either tree, and returns the entries of the popup that the event brings up; the place
    // where it appeared is left in shownAt.
    const auto rightClick = [&](auto& shown, const QPoint& at) {
        return ReadPopup(
            [&] {
                // The event carries the position twice, in the viewport to find the row and on the
                // screen to place the menu.
                QContextMenuEvent event(QContextMenuEvent::Mouse, at,
                                        shown.tree->viewport()->mapToGlobal(at));
                QCoreApplication::sendEvent(shown.tree->viewport(), &event);
            },
            &shownAt);
    };
    timeline.CollapseLayers();
    const QRect last = timeline.tree->visualItemRect(timeline.tree->topLevelItem(4));
    const QPoint empty(20, last.bottom() + 40);
    EXPECT_EQ(rightClick(timeline, empty), (QStringList{"New Layer", "-", "Paste"}));
    // The menu must open at the pointer itself, given in screen coordinates.
    EXPECT_EQ(shownAt, timeline.tree->viewport()->mapToGlobal(empty));
    Select(f.model, {{1504, {f.grade->ID()}}});
    const QStringList grade = rightClick(timeline, timeline.Middle(f.grade->ID()));
    // A menu over a layer offers what can be done to it and must not mix in the entry for empty
    // space.
    EXPECT_TRUE(grade.contains("Blend") && grade.contains("Remove") && !grade.contains("New Layer"))
        << grade.join(',').toStdString();
    // The Controls panel offers none over empty space.
    ASSERT_TRUE(controls.Show());
    // An empty list stands for no menu at all, so the tree must not show one with nothing in it.
    EXPECT_EQ(rightClick(controls, QPoint(20, controls.tree->viewport()->height() - 10)), QStringList());
}

TEST_F(CompositionTreesTest, RenameRequestsFollowTheModelTheTreeIsAttachedTo) {
    // Disconnecting returns true only if the connection existed, which makes it a way to ask
    // whether the tree is connected. It also removes the connection, so the next call has to
    // restore it before the other model is attached.
    EXPECT_TRUE(QObject::disconnect(f.model->Actions().get(), &CompositionActions::SignalRename,
                                    timeline.tree, &common::PropertyTree::SlotRenameAction));
    QObject::connect(f.model->Actions().get(), &CompositionActions::SignalRename, timeline.tree,
                     &common::PropertyTree::SlotRenameAction);
    const auto other = std::make_shared<CompositionModel>(f.document, nested);
    timeline.Attach(other);
    // After the change of model the old actions must no longer reach the tree, so this time there
    // is nothing left to disconnect.
    EXPECT_FALSE(QObject::disconnect(f.model->Actions().get(), &CompositionActions::SignalRename,
                                     timeline.tree, &common::PropertyTree::SlotRenameAction));
}

TEST_F(CompositionTreesTest, LevelsRowsAskForTheirHistogramWhenMade) {
    auto plugin = std::make_shared<project::testsupport::FakePlugin>();
    std::vector<std::string> keys;
    std::vector<const char*> keyTexts;
    for (int i = 0; i < 25; ++i)
        keys.push_back("level" + std::to_string(i));
    // The pointers are gathered in a second loop, after the list of keys is complete. Adding a key
    // can move the strings already there, and pointers taken earlier would then be left dangling.
    for (const std::string& key : keys)
        keyTexts.push_back(key.c_str());
    project::testsupport::TestTreeBuilder(*plugin->properties, plugin->ui)
        .DefineHistogram(L"Levels", "levels", 0, keyTexts.data());
    const project::EffectInstancePtr levels = project::EffectInstance::Create(plugin);
    levels->SetParent(f.asset->ID(), f.shot->ID());
    f.asset->AddEffect(levels);
    f.model->NotifyInserted(common::DataTypeVisualEffect, levels->ID(), Hold(levels));
    // Inserting the effect may itself cause property notices; clearing here leaves only those sent
    // while the Controls rows are made.
    f.recorder.Clear();
    ShowInControls(f.asset->ID(), common::DataTypeAssetLayer);
    const QList<Delivery> requests = f.recorder.Of("property");
    int asked = 0;
    for (const Delivery& d : requests)
        if (d.field == common::DataFieldPluginUIAnnounce) {
            ++asked;
            EXPECT_EQ(d.type, common::DataTypeVisualEffect);
            EXPECT_EQ(d.id, levels->ID());
            EXPECT_EQ(d.mode, 1);
        }
    // All 25 keys belong to one histogram, so one request for the effect is expected and not one
    // per level.
    EXPECT_EQ(asked, 1);
}

TEST_F(CompositionTreesTest, TextureListsFollowTheInsertionsOfTheirOwnTextures) {
    // A texture the list already holds is shown when the row is filled.
    const auto held =
        pyrel::PyrelTexture::Create(L"/nowhere/smoke.png", f.project->TextureImageCache(), 1, false);
    held->SetParentID(p.system->TextureList()->ID());
    p.system->TextureList()->AddTexture(held);
    ShowInControls(p.layer->ID(), common::DataType3DEffectLayer);
    const common::TreeItemPtr row = f.model->FieldItem(p.system->ID(), common::DataFieldParticleTextureCount);
    auto* cell = controls.Cell(row);
    ASSERT_NE(cell, nullptr);
    auto* list = qobject_cast<composition::TextureListWidget*>(cell->DetailWidget());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->Textures(), p.system->TextureList());
    // A second entry for the same row would make the list handle each texture notice twice.
    EXPECT_EQ(controls.tree->TextureRows().count(row->ObjectID()), 1);

    // Makes a texture as the program would hold it: its parent ID names the list it belongs to,
    // and that list holds it. No notice is sent, so the widget doesn't know of it yet.
    const auto texture = [&](const pyrel::TextureListPtr& holder) {
        auto made =
            pyrel::PyrelTexture::Create(L"/nowhere/spark.png", f.project->TextureImageCache(), 1, false);
        made->SetParentID(holder->ID());
        holder->AddTexture(made);
        return made;
    };
    const pyrel::PyrelTexturePtr own = texture(p.system->TextureList());
    const pyrel::PyrelTexturePtr other = texture(p.freeSystem->TextureList());
    // Three notices but one new line: the second texture belongs to another system's list, and the
    // third notice repeats a texture already shown. With the one held from the start that makes
    // two.
    f.model->NotifyInserted(common::DataTypeParticleTexture, own->ID(), QVariant::fromValue(own));
    f.model->NotifyInserted(common::DataTypeParticleTexture, other->ID(), QVariant::fromValue(other));
    f.model->NotifyInserted(common::DataTypeParticleTexture, own->ID(), QVariant::fromValue(own));
    ASSERT_EQ(list->ListView()->topLevelItemCount(), 2);
    EXPECT_EQ(list->ListView()->topLevelItem(0)->text(0), QStringLiteral("smoke.png"));
    EXPECT_EQ(list->ListView()->topLevelItem(1)->text(0), QStringLiteral("spark.png"));
    // The texture is still in the system's own list, so the line goes because of the notice, and
    // only the line of the texture it names.
    f.model->NotifyRemoved(common::DataTypeParticleTexture, own->ID(), QVariant::fromValue(own));
    ASSERT_EQ(list->ListView()->topLevelItemCount(), 1);
    EXPECT_EQ(list->ListView()->topLevelItem(0)->text(0), QStringLiteral("smoke.png"));

    // Texture rows whose widget has gone leave the list at the next texture notice.
    controls.tree->Clear();
    // Clearing the tree deletes the rows but leaves their IDs in this list for now, which is the
    // state the next notice has to cope with.
    EXPECT_FALSE(controls.tree->TextureRows().isEmpty());
    f.model->NotifyInserted(common::DataTypeParticleTexture, own->ID(), QVariant::fromValue(own));
    EXPECT_TRUE(controls.tree->TextureRows().isEmpty());
}

TEST_F(CompositionTreesTest, TheProjectsColourDepthReachesTheColourRowsOfBothTrees) {
    ShowInControls(p.layer->ID(), common::DataType3DEffectLayer);
    const common::TreeItemPtr alpha = Property(p.system->ID(), "alpha");
    // Works for both kinds of tree, and gives null when the row has no cell or its control is not
    // a colour channel; the checks below rule that out before the pointer is used.
    const auto channel = [&](auto& shown) {
        auto* cell = shown.Cell(alpha);
        return cell ? qobject_cast<common::ColorChannelWidget*>(dynamic_cast<QWidget*>(cell->ValueControl()))
                    : nullptr;
    };
    ASSERT_NE(channel(controls), nullptr);
    ASSERT_NE(channel(timeline), nullptr);
    EXPECT_EQ(channel(controls)->ColorBitDepth(), project::BPC_8BitInteger);
    f.project->Settings().SetColorBitDepth(project::BPC_16BitFloat);
    // The notice has neither an object ID nor a value, so the trees must get the new depth from
    // the project's settings, which are therefore changed first.
    f.model->NotifyDataChanged(common::DataTypeProject, KtID(), common::DataFieldProjectColorBitDepth, 1,
                               QVariant());
    EXPECT_EQ(channel(controls)->ColorBitDepth(), project::BPC_16BitFloat);
    EXPECT_EQ(channel(timeline)->ColorBitDepth(), project::BPC_16BitFloat);
}

} // namespace
} // namespace comptest
