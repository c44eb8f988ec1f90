// The model's object caches, rows and the notification sequences of Initialize, insertion and
// removal, over a small shot built in the test.

#include "CompositionTestKit.h"

#include <composition/CompositionFactory.h>
#include <composition/CompositionObservers.h>
#include <composition/CompositionPluginInstanceData.h>

#include <project/PropertyKeys.h>

namespace comptest {
namespace {

using common::TreeItemPtr;

// GoogleTest constructs a new fixture for each test, so every case starts with its own shot and a
// model that has not been initialized yet. Start() leaves the model initialized and the recorder
// empty, which is why log sizes and indices below count only what the test itself triggers.
// CommandProcessor is a singleton and outlives the fixture.
class CompositionModelTest : public ::testing::Test {
protected:
    ShotFixture f;
};

// Calls Initialize directly instead of f.Start(), because the sequence sent during initialization
// is itself what gets compared. The recorder must therefore be attached by hand beforehand.
TEST_F(CompositionModelTest, SilentUntilInitializeWhichAnnouncesEveryObjectInOrder) {
    f.recorder.SetModel(f.model);
    // The recorder is already attached, so an empty log here means the model held the notification
    // back, not that nobody was listening.
    f.model->NotifyDataChanged(common::DataTypeCompositionAsset, f.shot->ID(),
                               common::DataFieldCompositionCti, 1, {});
    EXPECT_TRUE(f.recorder.log.isEmpty());

    bool buildingSeen = false;
    // A local struct cannot use the function's automatic variables, so the flag is reached through
    // a pointer. OnInserted keeps the flag set once any insertion has arrived while IsBuilding()
    // was true.
    struct BuildingProbe : CommonModel::Observer {
        CompositionModel* model = nullptr;
        bool* seen = nullptr;
        void OnInserted(const CommonModel::Notification&) override { *seen = *seen || model->IsBuilding(); }
    } probe;
    probe.model = f.model.get();
    probe.seen = &buildingSeen;
    probe.SetModel(f.model);

    f.model->Initialize();
    EXPECT_TRUE(buildingSeen);
    EXPECT_FALSE(f.model->IsBuilding());
    // Objects arrive depth first: layer 1500 with its key frames, its tracker and two tracking
    // points, two masks and the effect, and only then the other two top rows, 1502 and 1504. The
    // composition's own fields follow once all rows exist. The early f5013 entry is the one
    // SetToolMode also produces.
    const QStringList expected = {
        "select",          "data 1404 f5013", "insert 1500",     "kf+ 1500 opacity", "kf+ 1500 opacity",
        "insert 2400",     "insert 2401",     "insert 2401",     "insert 1600",      "insert 1600",
        "insert 1900",     "insert 1502",     "insert 1504",     "data 1404 f2619",  "data 1404 f2618",
        "data 1404 f2604", "data 1404 f2601", "data 1404 f2609", "data 1404 f2607",  "data 1404 f2608"};
    EXPECT_EQ(f.recorder.Lines(), expected);
    // Of("insert") drops the other kinds, so the indices count insertions only: 0 is the layer, 1
    // the tracker, 2 and 3 its points, 4 and 5 the masks.
    const QList<Delivery> inserts = f.recorder.Of("insert");
    EXPECT_EQ(inserts[0].id, f.asset->ID());
    // The variant carries the base LayerPtr even for an asset layer, so observers must extract
    // that type and not the concrete layer's pointer.
    EXPECT_EQ(inserts[0].value.metaType(), QMetaType::fromType<project::LayerPtr>());
    EXPECT_EQ(inserts[4].id, f.mask0->ID());
    EXPECT_EQ(inserts[5].id, f.mask1->ID());
    EXPECT_EQ(f.model->GetLayer(f.asset->ID()), f.asset);
    EXPECT_EQ(f.model->ToolMode(), 1000);
    // Detached while model and probe both exist; the probe is a local and goes away before the
    // fixture's model does.
    probe.SetModel(nullptr);
}

TEST_F(CompositionModelTest, InitializeTwiceStartsAfreshAndBracketsItselfAsATransaction) {
    f.Start();
    // Plants leftovers in the selected points and the key frame index, so the checks below can
    // tell a real reset from state that was merely empty all along.
    f.model->SelectedPathPoints() = {f.mask0->PathPoints()[0]->ID()};
    f.model->KeyFrameIndex().Insert("k", KtID::Generate(), 5);
    auto& processor = common::CommandProcessor::Instance();
    int begins = 0;
    int ends = 0;
    // Receiver of both connections. Qt drops them when it is destroyed, and being declared after
    // the counters it goes first, so the long-lived processor never calls a lambda whose captured
    // references are dead.
    QObject context;
    QObject::connect(&processor, &common::CommandProcessor::SignalTransactionBegin, &context,
                     [&] { ++begins; });
    QObject::connect(&processor, &common::CommandProcessor::SignalTransactionEnd, &context, [&] { ++ends; });

    // Caches refuse duplicates, so a second run that kept the old entries would throw "item
    // already cached" here.
    ASSERT_NO_THROW(f.model->Initialize());
    EXPECT_EQ(begins, 1);
    EXPECT_EQ(ends, 1);
    EXPECT_TRUE(f.model->SelectedPathPoints().isEmpty());
    EXPECT_FALSE(f.model->KeyFrameIndex().Contains("k", 5));
    EXPECT_EQ(f.model->RootItem()->Children().size(), 3);
    EXPECT_FALSE(f.model->CurrentLayerItem());

    {
        // Inside an open transaction Initialize must not close the one it finds: the processor
        // still has to report a transaction afterwards.
        common::ScopedTransaction outer("Outer");
        f.model->Initialize();
        EXPECT_TRUE(processor.IsInTransaction());
    }
    // Read after the outer scope has closed. The count is still the 1 from the standalone call, so
    // neither the nested Initialize nor leaving the scope emitted the end signal.
    EXPECT_EQ(ends, 1);
}

TEST_F(CompositionModelTest, CachesAreStrict) {
    f.Start();
    const KtID unknown = KtID::Generate();
    // Two lookup styles: the typed getter throws for an unknown id, while FindObjectInfo returns
    // an empty pointer that callers have to test.
    EXPECT_EQ(ErrorOf<std::domain_error>([&] { f.model->GetMask(unknown); }), "item id not cached");
    EXPECT_FALSE(f.model->FindObjectInfo(unknown));
    EXPECT_EQ(ErrorOf<std::domain_error>([&] {
                  f.model->NotifyInserted(common::DataTypeAssetLayer, f.asset->ID(),
                                          Hold(project::LayerPtr(f.asset)));
              }),
              "item already cached");
    const project::PathPointPtr stray = project::PathPoint::Create(0, 0, KtID::Generate());
    EXPECT_EQ(ErrorOf<std::domain_error>(
                  [&] { f.model->NotifyRemoved(common::DataTypePathPoint, stray->ID(), Hold(stray)); }),
              "item not cached");
}

TEST_F(CompositionModelTest, ObjectAsVariantAndOwnerLayerServeTheObjectsThatHaveRows) {
    f.Start();
    const QVariant layer = f.model->ObjectAsVariant(f.asset->ID());
    EXPECT_EQ(layer.metaType(), QMetaType::fromName("oxel::project::LayerPtr"));
    EXPECT_EQ(layer.value<project::LayerPtr>(), f.asset);
    const QVariant point = f.model->ObjectAsVariant(f.tracker->PrimaryTrackingPoint()->ID());
    EXPECT_EQ(point.metaType(), QMetaType::fromName("oxel::project::TrackingPointPtr"));
    const TreeItemPtr tracks =
        common::FindItemOfDataType(f.model->FindObjectInfo(f.asset->ID()), common::DataTypeTracksGroup);
    ASSERT_TRUE(tracks);
    // A group row has an id of its own but stands for no project object, so it can be found as a
    // row and still not be turned into a variant.
    EXPECT_EQ(ErrorOf<std::domain_error>([&] { f.model->ObjectAsVariant(tracks->ObjectID()); }),
              "Unknown object type");

    // Covers objects at different depths: masks, effect and tracker belong to the layer directly,
    // whereas a path point is reached through its mask and a tracking point through its tracker.
    // All must resolve to the same layer.
    const struct {
        common::DataType type;
        QVariant object;
    } owned[] = {
        {common::DataTypeMask, Hold(f.mask1)},
        {common::DataTypePathPoint, Hold(f.mask0->PathPoints()[2])},
        {common::DataTypeVisualEffect, Hold(f.effect)},
        {common::DataTypeTracker, Hold(f.tracker)},
        {common::DataTypeTrackingPoint, Hold(f.tracker->SecondaryTrackingPoint())},
    };
    for (const auto& c : owned)
        EXPECT_EQ(f.model->OwnerLayer(c.type, c.object), f.asset) << c.type;
    EXPECT_EQ(ErrorOf<std::domain_error>([&] { f.model->OwnerLayer(common::DataTypeKeyFrame, QVariant()); }),
              "Unknown object type");
}

TEST_F(CompositionModelTest, ToolModeIsStoredAndAnnounced) {
    f.Start();
    f.model->SetToolMode(common::CompositionToolHand);
    // The named constant goes in and 1001 comes out, which pins the numeric value next to the 1000
    // that holds after Initialize.
    EXPECT_EQ(f.model->ToolMode(), 1001);
    ASSERT_EQ(f.recorder.log.size(), 1);
    const Delivery& d = f.recorder.log[0];
    EXPECT_EQ(d.Line(), "data 1404 f5013");
    EXPECT_EQ(d.id, f.shot->ID());
    EXPECT_EQ(d.mode, 1);
    // The notification carries no value, so an observer has to read the new mode from the model.
    EXPECT_FALSE(d.value.isValid());
}

TEST_F(CompositionModelTest, RowsArePlacedUnderTheirGroups) {
    f.Start();
    const TreeItemPtr root = f.model->RootItem();
    ASSERT_EQ(root->Children().size(), 3);
    EXPECT_EQ(root->Children()[0]->ObjectID(), f.asset->ID());
    EXPECT_EQ(root->Children()[1]->ObjectID(), f.camera->ID());
    const TreeItemPtr layerRow = f.model->FindObjectInfo(f.asset->ID());
    const TreeItemPtr masks = common::FindItemOfDataType(layerRow, common::DataTypeMasksGroup);
    ASSERT_EQ(masks->Children().size(), 2);
    EXPECT_EQ(masks->Children()[0]->ObjectID(), f.mask0->ID());
    EXPECT_EQ(masks->Children()[1]->ObjectID(), f.mask1->ID());
    // Parent() is a weak link and must be locked to be used; the row tree keeps parents alive
    // through the root, not through their children.
    EXPECT_EQ(f.model->FindObjectInfo(f.effect->ID())->Parent().lock()->ObjectType(),
              common::DataTypeEffectsGroup);
    const TreeItemPtr trackerRow = f.model->FindObjectInfo(f.tracker->ID());
    EXPECT_EQ(trackerRow->Parent().lock()->ObjectType(), common::DataTypeTracksGroup);
    ASSERT_EQ(trackerRow->Children().size(), 2);
    EXPECT_EQ(trackerRow->Children()[0]->Name(), "Tracking Point 1");
    EXPECT_EQ(trackerRow->Children()[1]->Name(), "Tracking Point 2");
    EXPECT_TRUE(trackerRow->Children()[0]->IsVisible());
    // The second point's row takes its visibility from the point itself, so the expectation is
    // read from the project object instead of being fixed.
    EXPECT_EQ(trackerRow->Children()[1]->IsVisible(), f.tracker->SecondaryTrackingPoint()->IsVisible());
    EXPECT_NE(f.model->PropertyItem(f.asset->ID(), project::keys::kOpacity), root);
}

TEST_F(CompositionModelTest, ObjectsMissingFromTheirListsAreRefusedWithoutARow) {
    f.Start();
    const project::LayerPtr outsider = project::GradeLayer::Create(L"Outsider", 10, 10);
    // The layer was never added to the shot, so it has no position from which to place a row.
    // std::domain_error derives from std::logic_error, so the message is what separates this
    // failure from the cache errors.
    EXPECT_EQ(ErrorOf<std::logic_error>([&] {
                  f.model->NotifyInserted(common::DataTypeGradeLayer, outsider->ID(), Hold(outsider));
              }),
              "index invalid");
    EXPECT_FALSE(f.model->FindObjectInfo(outsider->ID()));
    // The refusal must also leave the layer cache untouched; a leftover entry would make a later,
    // valid insertion fail as a duplicate.
    EXPECT_EQ(ErrorOf<std::domain_error>([&] { f.model->GetLayer(outsider->ID()); }), "item id not cached");

    const project::MaskPtr mask = project::Mask::Create(L"Stray");
    // The mask names an existing layer as its parent but is absent from that layer's mask list, so
    // the failure comes from the missing list entry and not from an unknown parent.
    mask->SetParentLayerID(f.asset->ID());
    EXPECT_EQ(ErrorOf<std::logic_error>(
                  [&] { f.model->NotifyInserted(common::DataTypeMask, mask->ID(), Hold(mask)); }),
              "index invalid");
    EXPECT_FALSE(f.model->FindObjectInfo(mask->ID()));
    EXPECT_FALSE(f.model->HasMotionPath(mask->Path().ID()));
}

TEST_F(CompositionModelTest, PathPointsAreCachedWithTheirMaskAndSelectedWhenInserted) {
    f.Start();
    for (const project::PathPointPtr& point : f.mask0->PathPoints())
        EXPECT_TRUE(f.model->HasPathPoint(point->ID()));
    EXPECT_EQ(f.model->MaskIdOfPath(f.mask0->Path().ID()), f.mask0->ID());

    const project::PathPointPtr added = project::PathPoint::Create(1, 1, f.mask0->Path().ID());
    // The project list is changed first and the model told afterwards, the order used for removal
    // below as well.
    f.mask0->EditPath([&](auto& path) { path.Points().Append(added); });
    f.model->NotifyInserted(common::DataTypePathPoint, added->ID(), Hold(added));
    EXPECT_EQ(f.model->SelectedPathPoints(), QList<KtID>{added->ID()});

    f.recorder.Clear();
    f.mask0->EditPath([&](auto& path) { path.Points().Remove(added); });
    f.model->NotifyRemoved(common::DataTypePathPoint, added->ID(), Hold(added));
    EXPECT_TRUE(f.model->SelectedPathPoints().isEmpty());
    // The point selection empties without a "select" entry: the removal is the sole notification,
    // so observers of selected points cannot wait for a selection change.
    EXPECT_EQ(f.recorder.Lines(), QStringList{"remove 1602"});
    EXPECT_FALSE(f.model->HasPathPoint(added->ID()));
}

TEST_F(CompositionModelTest, RemovingALayerWithdrawsItsChildrenLastFirstAfterClearingTheSelection) {
    f.Start();
    f.model->NotifyRemoved(common::DataTypeAssetLayer, f.asset->ID(), Hold(project::LayerPtr(f.asset)));
    // Children leave before their parent and in reverse within each group: second tracking point,
    // first, then the tracker; mask1, then mask0. The groups themselves keep the insertion order
    // of tracks, masks, effects, and the layer goes last.
    EXPECT_EQ(f.recorder.Lines("remove"),
              QStringList({"remove 2401", "remove 2401", "remove 2400", "remove 1600", "remove 1600",
                           "remove 1900", "remove 1500"}));
    const QList<Delivery> removals = f.recorder.Of("remove");
    EXPECT_EQ(removals[0].id, f.tracker->SecondaryTrackingPoint()->ID());
    EXPECT_EQ(removals[3].id, f.mask1->ID());
    EXPECT_EQ(f.recorder.Lines().first(), "kf- 1500 opacity");
    // Counted from the end so that the number of key frame entries at the start does not matter;
    // exactly one notification follows the selection change.
    EXPECT_EQ(f.recorder.log.at(f.recorder.log.size() - 2).kind, "select");
    EXPECT_EQ(f.model->RootItem()->Children().size(), 2);
    EXPECT_FALSE(f.model->FindObjectInfo(f.mask0->ID()));
    EXPECT_FALSE(f.model->HasPathPoint(f.mask0->PathPoints()[0]->ID()));
    EXPECT_EQ(ErrorOf<std::domain_error>([&] { f.model->GetEffectInstance(f.effect->ID()); }),
              "item id not cached");
}

TEST_F(CompositionModelTest, OnlyTheTopLevelInsertionIsSelectedAndEffectsGetTheModelsInstanceData) {
    f.Start();
    // Compares addresses: the effect must hold the very object the model hands out, not an equal
    // one.
    EXPECT_EQ(f.effect->HostInstanceData(), static_cast<common::PluginHostServices::InstanceCallbackData*>(
                                                f.model->PluginInstanceData().get()));

    const project::GradeLayerPtr grade = project::GradeLayer::Create(L"New", 10, 10);
    const project::MaskPtr mask = project::Mask::Create(L"New mask");
    // The mask is in place before the layer is announced, so inserting the layer brings a nested
    // object along. The selection below must then list the grade layer alone.
    grade->AddMask(mask);
    grade->SetParentComposition(f.shot);
    f.shot->AddLayer(grade);
    f.model->NotifyInserted(common::DataTypeGradeLayer, grade->ID(), Hold(project::LayerPtr(grade)));
    const CommonModel::DataRecord selection = f.Selection();
    EXPECT_EQ(selection.selection.keys(), QList<common::DataType>{common::DataTypeGradeLayer});
    EXPECT_EQ(selection.selection.value(common::DataTypeGradeLayer), QList<KtID>{grade->ID()});
    EXPECT_EQ(f.model->CurrentLayerItem(), f.model->FindObjectInfo(grade->ID()));
    EXPECT_EQ(f.model->GetTransactionObserver().Pending().type, common::DataTypeNone);

    f.recorder.Clear();
    // A random id and an empty variant are enough for this type: the insertion is passed on to
    // observers and no selection follows.
    f.model->NotifyInserted(common::DataTypeParticleTexture, KtID::Generate(), QVariant());
    EXPECT_EQ(f.recorder.Lines(), QStringList{"insert 1708"});
}

TEST_F(CompositionModelTest, ExpandToObjectUnfoldsTheAncestorsFromTheRootDown) {
    f.Start();
    f.model->ExpandToObject(f.tracker->SecondaryTrackingPoint()->ID());
    const QList<Delivery> changes = f.recorder.Of("data");
    // Three ancestors lie above the point: layer, tracks group and tracker. Neither the root nor
    // the point itself is announced.
    ASSERT_EQ(changes.size(), 3);
    EXPECT_EQ(changes[0].id, f.asset->ID());
    EXPECT_EQ(changes[1].type, common::DataTypeTracksGroup);
    EXPECT_EQ(changes[2].id, f.tracker->ID());
    for (const Delivery& d : changes) {
        EXPECT_EQ(d.field, common::DataFieldRowExpanded);
        EXPECT_EQ(d.value, QVariant(true));
    }
    EXPECT_TRUE(f.model->FindObjectInfo(f.tracker->ID())->IsExpanded());
}

} // namespace
} // namespace comptest

namespace comptest {
namespace {

// Initialize has to restore its state on the exception path too. A transaction left open in the
// shared processor would carry over into whatever runs next in the same process.
TEST(CompositionModelFailureTest, AFailingInitializeStillEndsItsBuildingAndItsTransaction) {
    ShotFixture f;
    // A mask listed twice cannot be cached twice.
    f.asset->AddMask(f.mask0);
    int ends = 0;
    QObject context;
    QObject::connect(&common::CommandProcessor::Instance(), &common::CommandProcessor::SignalTransactionEnd,
                     &context, [&] { ++ends; });
    EXPECT_EQ(ErrorOf<std::domain_error>([&] { f.model->Initialize(); }), "item already cached");
    EXPECT_FALSE(f.model->IsBuilding());
    EXPECT_FALSE(common::CommandProcessor::Instance().IsInTransaction());
    EXPECT_EQ(ends, 1);
}

} // namespace
} // namespace comptest
