// The value-change, key-frame and selection hooks, the transaction and change observers with real
// timers, and the plug-in instance data.

#include "CompositionTestKit.h"

#include "SettingsSandbox.h"

#include <composition/CompositionObservers.h>
#include <composition/CompositionPluginInstanceData.h>

#include <model/AbstractCommand.h>
#include <model/FieldIdentifiers.h>

#include <QElapsedTimer>
#include <QTest>
#include <QThread>

#include <thread>

#include <project/PropertyKeys.h>

namespace comptest {
namespace {

using common::TreeItemPtr;
using Selection = CommonModel::SelectionByType;

// Each test runs on its own started ShotFixture, because gtest builds a new fixture object per
// test, so the selection, the tree and the recorded deliveries of one test cannot reach the next.
// Select sends a whole DataRecord through SetSelection, and the tests then read back what the
// model made of it.
class CompositionHooksTest : public ::testing::Test {
protected:
    void SetUp() override { f.Start(); }

    // Selects with the given flags and modifiers, as a view would.
    void Select(const Selection& selection, int flags, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        CommonModel::DataRecord record;
        record.selection = selection;
        // Zero flags travel as an invalid QVariant, not as QVariant(0), so the record then carries
        // no payload at all.
        record.payload = flags ? QVariant(flags) : QVariant();
        record.modifiers = modifiers;
        f.model->SetSelection(record);
    }
    Selection Current() const { return f.Selection().selection; }
    TreeItemPtr OpacityRow() const { return f.model->PropertyItem(f.asset->ID(), project::keys::kOpacity); }

    ShotFixture f;
};

// The steps depend on each other: each Select starts from the selection the previous one left, so
// moving or removing one changes what the later expectations mean.
TEST_F(CompositionHooksTest, SelectionMergesByModifiersAndFlags) {
    const KtID a = f.asset->ID();
    const KtID c = f.camera->ID();
    const KtID g = f.grade->ID();
    // A layer's data type is the asset layer's data type plus the layer's own type number, so the
    // two enums have to list the layer kinds in the same order.
    const auto type = [](const project::LayerPtr& l) {
        return common::DataType(common::DataTypeAssetLayer + int(l->Type()));
    };
    Select({{type(f.asset), {a}}, {type(f.camera), {c}}}, 0);

    // Ctrl-click on a selected object deselects it, others stay; with flag 8 it stays.
    Select({{type(f.camera), {c}}}, 1, Qt::ControlModifier);
    EXPECT_EQ(Current(), (Selection{{type(f.asset), {a}}}));
    Select({{type(f.asset), {a}}}, 1 | 8, Qt::ControlModifier);
    EXPECT_EQ(Current(), (Selection{{type(f.asset), {a}}}));
    // Control with an object that is not selected yet adds it, so the asset stays and the grade
    // layer joins it.
    Select({{type(f.grade), {g}}}, 0, Qt::ControlModifier);
    EXPECT_EQ(Current(), (Selection{{type(f.asset), {a}}, {type(f.grade), {g}}}));

    // A plain click on one of several selected keeps them all; on a mask it does not.
    Select({{type(f.asset), {a}}}, 1);
    EXPECT_EQ(Current(), (Selection{{type(f.asset), {a}}, {type(f.grade), {g}}}));
    // Flag 4 on top of 1 (payload 5) turns off the keeping of several: the same click that left
    // both layers selected now leaves the asset alone.
    Select({{type(f.asset), {a}}}, 1 | 4);
    EXPECT_EQ(Current(), (Selection{{type(f.asset), {a}}}));
    // With no flags and no modifier the record replaces the selection, so both masks are selected
    // and the asset is not.
    Select({{common::DataTypeMask, {f.mask0->ID(), f.mask1->ID()}}}, 0);
    Select({{common::DataTypeMask, {f.mask1->ID()}}}, 1);
    EXPECT_EQ(Current(), (Selection{{common::DataTypeMask, {f.mask1->ID()}}}));
    // Only a mask is selected here, yet the current layer is the row of the asset layer.
    EXPECT_EQ(f.model->CurrentLayerItem(), f.model->FindObjectInfo(a));
}

TEST_F(CompositionHooksTest, KeyFramesBringTheirPropertyRowAndLeaveTheSelectionWhenRemoved) {
    // A copy, so its ID can still be used after the key frame has left the animation.
    const project::KeyFrame first = f.opacity().At(0);
    Select({{common::DataTypeKeyFrame, {first.ID()}}}, 0);
    // The record named only the key frame; the row of its property was added to the selection by
    // the model.
    EXPECT_EQ(Current().value(common::DataTypePropertyRow), QList<KtID>{OpacityRow()->ObjectID()});

    f.recorder.Clear();
    // The animation is changed first and the model told afterwards, as two separate steps.
    f.asset->Animation().RemoveKeyFrame(project::keys::kOpacity, first.ID());
    f.model->NotifyKeyFrameRemoved(common::DataTypeAssetLayer, f.asset->ID(), project::keys::kOpacity,
                                   first.ID());
    const QList<Delivery> selections = f.recorder.Of("select");
    // Dropping the key frame from the selection is delivered once, not once per affected type. It
    // is an ASSERT because the next line reads element 0.
    ASSERT_EQ(selections.size(), 1);
    EXPECT_FALSE(selections[0].selection.contains(common::DataTypeKeyFrame));
    // The 0 is a time here, whereas the 0 in At(0) above is a position in the list.
    EXPECT_FALSE(f.model->KeyFrameIndex().Contains(
        common::DataUtilities::FieldIdentifier(f.asset->ID(), project::keys::kOpacity), 0));

    // A removal may be announced only once: the first notice dropped the item, so a second one for
    // the same ID throws.
    EXPECT_EQ(ErrorOf<std::domain_error>([&] {
                  f.model->NotifyKeyFrameRemoved(common::DataTypeAssetLayer, f.asset->ID(),
                                                 project::keys::kOpacity, first.ID());
              }),
              "item not cached");
}

TEST_F(CompositionHooksTest, KeyFrameIndexFollowsKeyFramesHoweverTheyArePosted) {
    // The index is keyed by layer ID and property key together, so equal times on other layers or
    // properties do not mix.
    const QString key = common::DataUtilities::FieldIdentifier(f.asset->ID(), project::keys::kOpacity);
    EXPECT_TRUE(f.model->KeyFrameIndex().Contains(key, 0));
    EXPECT_TRUE(f.model->KeyFrameIndex().Contains(key, 400));
    // Added straight into the list and told without a time, as the viewer and tracking do.
    project::KeyFrame added(800, 10.0f);
    f.asset->Animation().AddKeyFrame(project::keys::kOpacity, added);
    f.model->NotifyKeyFrameInserted(common::DataTypeAssetLayer, f.asset->ID(), project::keys::kOpacity,
                                    added.ID());
    EXPECT_TRUE(f.model->KeyFrameIndex().Contains(key, 800));
    // Moved (4000 with the new time), then removed without a time.
    f.asset->Animation().MoveKeyFrame(project::keys::kOpacity, added.ID(), 900);
    // The message holds the new time 900 and the key frame's ID but not the old time, so the entry
    // at 800 can only be found through the ID. The last argument, 1, marks the change as final.
    f.model->PostPropertyChanged({common::DataTypeAssetLayer, f.asset->ID(), 900,
                                  common::DataFieldKeyFrameTime, project::keys::kOpacity, added.ID(), 1});
    EXPECT_FALSE(f.model->KeyFrameIndex().Contains(key, 800));
    EXPECT_TRUE(f.model->KeyFrameIndex().Contains(key, 900));
    f.asset->Animation().RemoveKeyFrame(project::keys::kOpacity, added.ID());
    f.model->NotifyKeyFrameRemoved(common::DataTypeAssetLayer, f.asset->ID(), project::keys::kOpacity,
                                   added.ID());
    EXPECT_FALSE(f.model->KeyFrameIndex().Contains(key, 900));
    // Time 400 belongs to another key frame of the same property and must survive the removal.
    EXPECT_TRUE(f.model->KeyFrameIndex().Contains(key, 400));

    // Two key frames at one time (a drag): the time stays until the last one goes.
    KeyFrameRowIndex index;
    const KtID k1 = KtID::Generate(), k2 = KtID::Generate();
    // Two IDs share time 40. Removing k1 leaves k2 there, so Contains stays true; removing k2
    // empties the time and it turns false. An index that kept bare times would lose 40 at the
    // first removal.
    index.Insert("p", k1, 40);
    index.Insert("p", k2, 40);
    index.Remove("p", k1, 40);
    EXPECT_TRUE(index.Contains("p", 40));
    index.Remove("p", k2, 40);
    EXPECT_FALSE(index.Contains("p", 40));
}

TEST_F(CompositionHooksTest, IndexChangesMoveRowsAndSelectTheLayer) {
    f.recorder.Clear();
    // The fourth argument is the state, 1 for a final change and 0 for one within a burst, and the
    // fifth is the new value. This is therefore a final move to index 2, not a move from 1 to 2.
    f.model->NotifyDataChanged(common::DataTypeAssetLayer, f.asset->ID(), common::DataFieldLayerIndex, 1, 2);
    EXPECT_EQ(f.model->RootItem()->Children()[2]->ObjectID(), f.asset->ID());
    EXPECT_EQ(Current(), (Selection{{common::DataTypeAssetLayer, {f.asset->ID()}}}));

    f.model->NotifyDataChanged(common::DataTypeMask, f.mask1->ID(), common::DataFieldMaskIndex, 1, 0);
    // A row holds its parent weakly, so it has to be locked before its children can be read.
    const TreeItemPtr masks = f.model->FindObjectInfo(f.mask1->ID())->Parent().lock();
    EXPECT_EQ(masks->Children()[0]->ObjectID(), f.mask1->ID());

    // 5300 reaches the observers and nothing else.
    f.recorder.Clear();
    f.model->NotifyDataChanged(common::DataTypeAssetLayer, f.asset->ID(), common::DataFieldIgnored, 0, 1);
    EXPECT_EQ(f.recorder.Lines(), QStringList{"data 1500 f5300"});
    // The change was sent with state 0, which for an ordinary field would leave a re-delivery
    // waiting; this field must not start one.
    EXPECT_FALSE(f.model->GetChangeObserver().IsPending());
}

TEST_F(CompositionHooksTest, AssetFieldsArePassedOnToTheLayersThatShowTheAsset) {
    const project::CompositionAssetPtr inner =
        project::CompositionAsset::Create(L"Inner", project::AudioVideoSettings::Preset_PAL, 50);
    // The asset has to be in the project and the layer in the shot before the insertion is
    // announced. The recorder is cleared after that, so only the deliveries of the duration change
    // are counted.
    f.project->Assets().AddAsset(inner);
    const project::LayerPtr nested = project::AssetLayer::Create(inner);
    nested->SetParentComposition(f.shot);
    f.shot->AddLayer(nested);
    f.model->NotifyInserted(common::DataTypeAssetLayer, nested->ID(), Hold(nested));
    f.recorder.Clear();
    f.model->NotifyDataChanged(common::DataTypeCompositionAsset, inner->ID(),
                               common::DataFieldCompositionDuration, 1, QVariant());
    // One notice gives two deliveries, first for the layer that shows the asset and then for the
    // asset itself, both with the same field.
    EXPECT_EQ(f.recorder.Lines(), QStringList({"data 1500 f2601", "data 1404 f2601"}));
    EXPECT_EQ(f.recorder.log[0].id, nested->ID());
}

TEST_F(CompositionHooksTest, TrackerTypeShowsOrHidesTheSecondPoint) {
    const project::TrackingPointPtr second = f.tracker->SecondaryTrackingPoint();
    // Type 1 comes first and 0 second, so the point is first shown and then hidden again.
    for (const int type : {1, 0}) {
        f.tracker->SetType(project::Tracker::TrackerType(type));
        f.recorder.Clear();
        f.model->NotifyDataChanged(common::DataTypeTracker, f.tracker->ID(), common::DataFieldTrackerType, 1,
                                   type);
        EXPECT_EQ(second->IsVisible(), type == 1);
        // The tracking point and its tree row each have a visible flag, and the two must agree
        // after the change.
        EXPECT_EQ(f.model->FindObjectInfo(second->ID())->IsVisible(), type == 1);
        EXPECT_TRUE(f.recorder.Lines().contains("data 2401 f8000")) << type;
        // Counted, not just looked for, because the visibility change must be announced exactly
        // once per switch.
        EXPECT_EQ(f.recorder.Lines().count("data 2401 f5601"), 1) << type;
    }
}

TEST_F(CompositionHooksTest, HidingASelectedRowSelectsItsNearestVisibleAncestor) {
    const TreeItemPtr row = OpacityRow();
    Select({{common::DataTypePropertyRow, {row->ObjectID()}}}, 0);
    // The row is hidden before the notice goes out, since setting the flag and announcing it are
    // separate steps here.
    row->SetVisible(false);
    f.recorder.Clear();
    f.model->NotifyDataChanged(common::DataTypePropertyRow, row->ObjectID(), common::DataFieldRowVisible, 1,
                               false);
    // The direct parent is still visible, so the search for a visible ancestor ends there.
    const TreeItemPtr group = row->Parent().lock();
    EXPECT_EQ(Current(), (Selection{{group->ObjectType(), {group->ObjectID()}}}));
}

TEST_F(CompositionHooksTest, EffectPropertyChangesReachTheInstanceWhenFinal) {
    f.plugin->calls.clear();
    // State 0 marks an intermediate change, such as one step of a drag. The plug-in hears nothing
    // until the same change arrives with state 1.
    f.model->NotifyPropertyChanged(common::DataTypeVisualEffect, f.effect->ID(), "amount", KtID(),
                                   common::DataFieldNone, 0);
    EXPECT_EQ(f.plugin->CountOf(project::testsupport::PluginCall::NotifyPropertyChanged), 0);
    f.model->NotifyPropertyChanged(common::DataTypeVisualEffect, f.effect->ID(), "amount", KtID(),
                                   common::DataFieldNone, 1);
    EXPECT_EQ(f.plugin->CountOf(project::testsupport::PluginCall::NotifyPropertyChanged), 1);
}

TEST_F(CompositionHooksTest, PluginInstanceDataShowsRowsAndKeepsHandedValues) {
    auto data = f.model->PluginInstanceData();
    const TreeItemPtr row = f.model->PropertyItem(f.effect->ID(), "amount");
    ASSERT_TRUE(row->IsVisible());
    QVariant visible;
    EXPECT_EQ(data->GetUIState(f.effect->ID(), "amount", 5601, visible), 0);
    EXPECT_EQ(visible, QVariant(true));
    // The 42 is a marker: asking for an unknown property must leave the caller's value as it was.
    QVariant untouched(42);
    data->GetUIState(f.effect->ID(), "missing", 5601, untouched);
    EXPECT_EQ(untouched, QVariant(42));

    f.recorder.Clear();
    EXPECT_EQ(data->SetUIState(f.effect->ID(), "amount", 5601, false), 0);
    EXPECT_FALSE(row->IsVisible());
    // Checked before the delivery is taken out by position, so that there is one to take.
    ASSERT_EQ(f.recorder.Lines("data").count("data 2111 f5601"), 1);
    const Delivery hidden = f.recorder.Of("data")[0];
    EXPECT_EQ(hidden.id, row->ObjectID());
    EXPECT_EQ(hidden.value, QVariant(false));
    f.recorder.Clear();
    // Setting the state the row already has still returns 0 but delivers nothing.
    EXPECT_EQ(data->SetUIState(f.effect->ID(), "amount", 5601, false), 0);
    EXPECT_TRUE(f.recorder.log.isEmpty());

    // A handed value is stored, posted, re-announced on 6002 and dropped with the effect.
    const QVariant histogram =
        QVariant::fromValue(std::make_shared<common::PluginHostServices::HistogramData>());
    data->SetUIState(f.effect->ID(), "amount", 6001, histogram);
    EXPECT_TRUE(f.recorder.Lines().contains("property 1900 f6001 amount"));
    f.recorder.Clear();
    // This post carries an empty value. The stored histogram is sent again under 6001 first, and
    // then the 6002 change itself goes out.
    f.model->PostPropertyChanged({common::DataTypeVisualEffect, f.effect->ID(), QVariant(),
                                  common::DataFieldPluginUIAnnounce, "amount", KtID(), 1});
    EXPECT_EQ(f.recorder.Lines(), QStringList({"property 1900 f6001 amount", "property 1900 f6002 amount"}));
    EXPECT_EQ(f.recorder.Of("property")[0].value, histogram);
    f.asset->RemoveEffect(f.effect);
    // The effect is off the layer but still held by the fixture, so its ID can be used for the
    // notice and for the check after it.
    f.model->NotifyRemoved(common::DataTypeVisualEffect, f.effect->ID(), Hold(f.effect));
    EXPECT_FALSE(data->HasStoredValue(f.effect->ID()));
}

TEST_F(CompositionHooksTest, PluginCallsFromAnotherThreadAreQueuedToTheModelsThread) {
    auto data = f.model->PluginInstanceData();
    const TreeItemPtr row = f.model->PropertyItem(f.effect->ID(), "amount");
    // The 7 is a marker: a read from the worker thread returns without filling in the value.
    QVariant seen(7);
    std::thread worker([&] {
        data->GetUIState(f.effect->ID(), "amount", 5601, seen);
        data->SetUIState(f.effect->ID(), std::string("amount"), 5601, QVariant(false));
    });
    worker.join();
    EXPECT_EQ(seen, QVariant(7));
    // The worker has finished, but this thread has not run its event loop since, so the queued
    // call has not touched the row yet. processEvents delivers it.
    EXPECT_TRUE(row->IsVisible());
    QCoreApplication::processEvents();
    EXPECT_FALSE(row->IsVisible());
}

// AddLayer is public because the lambdas in the case table call it through a
// TransactionObserverTest reference. The test body is a class derived from this one, and C++ does
// not let it reach a protected member through a reference to the base.
class TransactionObserverTest : public CompositionHooksTest {
public:
    project::LayerPtr AddLayer(project::LayerPtr layer) {
        layer->SetParentComposition(f.shot);
        f.shot->AddLayer(layer);
        // The layer must already be in the shot when the model is told about it.
        f.model->NotifyInserted(common::DataType(common::DataTypeAssetLayer + int(layer->Type())),
                                layer->ID(), Hold(layer));
        return layer;
    }
};

TEST_F(TransactionObserverTest, SelectsWhatOneTransactionInsertedWhenItEnds) {
    const struct {
        const char* name;
        std::function<std::vector<KtID>(TransactionObserverTest&)> insert;
        common::DataType type;
        // How many objects of the given type wait in the observer while the transaction is still
        // open.
        int selected;
    } cases[] = {
        {"two layers of one kind",
         [](TransactionObserverTest& t) {
             return std::vector<KtID>{t.AddLayer(project::GradeLayer::Create(L"G1", 8, 8))->ID(),
                                      t.AddLayer(project::GradeLayer::Create(L"G2", 8, 8))->ID()};
         },
         common::DataTypeGradeLayer, 2},
        {"a layer, then another kind",
         [](TransactionObserverTest& t) {
             const KtID first = t.AddLayer(project::GradeLayer::Create(L"G", 8, 8))->ID();
             // The camera is left out of the returned IDs on purpose: the first kind inserted
             // decides, and objects of another kind are not selected.
             t.AddLayer(project::CameraLayer::Create(L"C", 0, 1000, 1000, 10));
             return std::vector<KtID>{first};
         },
         common::DataTypeGradeLayer, 1},
    };
    // The second case starts with the layers and the selection the first one left, so the check on
    // the keys also shows that the old selection is replaced.
    for (const auto& c : cases) {
        std::vector<KtID> expected;
        {
            common::ScopedTransaction transaction(QString::fromLatin1(c.name));
            expected = c.insert(*this);
            // Something must be pushed for the transaction to end with a step.
            common::CommandProcessor::Instance().Push(new common::AbstractCommand);
            // Read inside the scope: insertions are only collected while the transaction is open,
            // and become the selection when it closes.
            EXPECT_EQ(f.model->GetTransactionObserver().Pending().selection.value(c.type).size(), c.selected)
                << c.name;
        }
        EXPECT_EQ(Current().keys(), QList<common::DataType>{c.type}) << c.name;
        EXPECT_EQ(Current().value(c.type), QList<KtID>(expected.begin(), expected.end())) << c.name;
    }
}

TEST_F(TransactionObserverTest, KeyFramesAndUnselectableKindsAndBuilding) {
    project::KeyFrame added(1200, 3.0f);
    {
        common::ScopedTransaction transaction("Key");
        f.asset->Animation().AddKeyFrame(project::keys::kOpacity, added);
        f.model->NotifyKeyFrameInserted(common::DataTypeAssetLayer, f.asset->ID(), project::keys::kOpacity,
                                        added.ID());
        common::CommandProcessor::Instance().Push(new common::AbstractCommand);
    }
    // The selection made at the end of the transaction also brings the property row, just as
    // selecting a key frame directly does.
    EXPECT_EQ(Current().value(common::DataTypeKeyFrame), QList<KtID>{added.ID()});
    EXPECT_EQ(Current().value(common::DataTypePropertyRow), QList<KtID>{OpacityRow()->ObjectID()});

    const Selection before = Current();
    const project::PathPointPtr point = project::PathPoint::Create(0, 0, f.mask0->Path().ID());
    // The point goes into the path before the notice. Path points are not selected on insertion,
    // so the selection stays as it was and nothing is left pending.
    f.mask0->EditPath([&](auto& path) { path.Points().Append(point); });
    f.model->NotifyInserted(common::DataTypePathPoint, point->ID(), Hold(point));
    EXPECT_EQ(Current(), before);
    EXPECT_EQ(f.model->GetTransactionObserver().Pending().type, common::DataTypeNone);

    f.recorder.Clear();
    // Building the tree again must not count as inserting objects: nothing is pending afterwards,
    // and the selection is empty.
    f.model->Initialize();
    EXPECT_EQ(f.model->GetTransactionObserver().Pending().type, common::DataTypeNone);
    EXPECT_TRUE(f.model->Selection().selection.isEmpty());
}

TEST_F(CompositionHooksTest, ChangeObserverRedeliversTheLastIntermediateChangeOnce) {
    apptest::SettingsSandbox sandbox;
    // The rate has to be written before g exists, because the interval is already fixed once the
    // fixture is built; h below shows this without being started.
    sandbox.WriteSystem("GlobalOptions/DataChangeRefreshRate", 40);
    ShotFixture g;
    g.Start();
    EXPECT_EQ(g.model->GetChangeObserver().Interval(), 40);
    RecordingObserver deferred;
    deferred.SetModel(g.model, {}, CommonModel::kDeferredObserver);

    // A burst of intermediate changes; what the deferred observer heard during it does not matter.
    for (int i = 0; i < 3; ++i) {
        if (i > 0)
            QTest::qWait(5);
        g.model->NotifyDataChanged(common::DataTypeAssetLayer, g.asset->ID(), common::DataFieldLayerStart, 0,
                                   i);
    }
    // Counted after the burst, so only the re-delivery can raise the number from here on.
    const qsizetype heard = deferred.log.size();
    QElapsedTimer waited;
    waited.start();
    // Polls for up to two seconds instead of sleeping a fixed time, so a slow machine does not
    // fail the test and a fast one does not wait.
    while (deferred.log.size() == heard && waited.elapsed() < 2000)
        QTest::qWait(5);
    ASSERT_EQ(deferred.log.size(), heard + 1);
    // The loop sent 0, 1 and 2; only the last value is delivered again.
    EXPECT_EQ(deferred.log.last().value, QVariant(2));
    // Half of the 40 ms interval, which leaves room for timer inaccuracy but still rules out an
    // immediate delivery.
    EXPECT_GE(waited.elapsed(), 20);
    // Three intervals of 40 ms, long enough for a repeating timer to show itself.
    QTest::qWait(120);
    EXPECT_EQ(deferred.log.size(), heard + 1);

    // A final change cancels the pending re-delivery.
    g.model->NotifyDataChanged(common::DataTypeAssetLayer, g.asset->ID(), common::DataFieldLayerStart, 0, 5);
    // State 0 in the call before starts a re-delivery of 5; state 1 here makes it pointless, so
    // none may stay pending.
    g.model->NotifyDataChanged(common::DataTypeAssetLayer, g.asset->ID(), common::DataFieldLayerStart, 1, 6);
    EXPECT_FALSE(g.model->GetChangeObserver().IsPending());
    deferred.SetModel(nullptr);

    // A rate of 5000 and a text that is not a number are both refused, and the interval becomes
    // 33.
    for (const QVariant& rate : {QVariant(5000), QVariant("fast")}) {
        sandbox.WriteSystem("GlobalOptions/DataChangeRefreshRate", rate);
        ShotFixture h;
        EXPECT_EQ(h.model->GetChangeObserver().Interval(), 33);
    }
}

TEST_F(CompositionHooksTest, FlagGuardsAndQtNames) {
    {
        MovingToEditGuard moving(*f.model);
        SelectsOnTransactionEndBlocker blocker(*f.model);
        EXPECT_TRUE(f.model->IsMovingToEdit());
        EXPECT_FALSE(f.model->SelectsOnTransactionEnd());
        {
            // Nested guards give back the state they found, not the flag's default.
            MovingToEditGuard inner(*f.model);
            SelectsOnTransactionEndBlocker innerBlocker(*f.model);
            FollowPlayheadGuard following(*f.model);
            EXPECT_TRUE(f.model->FollowsPlayhead());
        }
        EXPECT_TRUE(f.model->IsMovingToEdit());
        EXPECT_FALSE(f.model->SelectsOnTransactionEnd());
        // The flag was false when the inner guard took it, so false is what it gives back.
        EXPECT_FALSE(f.model->FollowsPlayhead());
    }
    EXPECT_FALSE(f.model->IsMovingToEdit());
    EXPECT_TRUE(f.model->SelectsOnTransactionEnd());
    // The flag is true before the guard starts. A guard that simply cleared it at the end would
    // pass the checks above but fail here.
    f.model->SetFollowsPlayhead(true);
    { FollowPlayheadGuard following(*f.model); }
    EXPECT_TRUE(f.model->FollowsPlayhead());
    f.model->SetFollowsPlayhead(false);
    // qt_metacast returns null unless the string matches the class or one of its bases, so this
    // fixes the fully qualified names; renaming the class or its namespace breaks the test.
    EXPECT_TRUE(f.model->GetTransactionObserver().qt_metacast("oxel::ui::composition::TransactionObserver"));
    EXPECT_TRUE(f.model->GetChangeObserver().qt_metacast("oxel::ui::composition::ChangeObserver"));

    // Auto-repeat on and a count of 2 differ from QKeyEvent's defaults, so a copy that lost either
    // would be noticed.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::ShiftModifier, "A", true, 2);
    // Before any key has been stored the model returns an event of type None, not a null pointer.
    EXPECT_EQ(f.model->LastKeyEvent()->type(), QEvent::None);
    f.model->SetLastKeyEvent(press);
    // The caller owns the returned event.
    const std::unique_ptr<QKeyEvent> kept = f.model->LastKeyEvent();
    EXPECT_EQ(kept->key(), Qt::Key_A);
    EXPECT_EQ(kept->text(), "A");
    EXPECT_TRUE(kept->isAutoRepeat());
    EXPECT_EQ(kept->count(), 2);
}

} // namespace
} // namespace comptest
