// The sequence model's caches and hooks: what a refresh announces and in which order, the cascades
// of insertions and removals, the look-ups and their errors, the asset fan-out and the effect rows.

#include "SequenceTestKit.h"

#include <sequence/SequencePluginInstanceData.h>

#include <common/document/PluginHostServices.h>
#include <model/DataType.h>

#include <QSignalSpy>

#include <project/PropertyKeys.h>

namespace seqtest {
namespace {

using Lines = std::vector<std::string>;

class SequenceModelTest : public SequenceFixture {};

// Writes down, with every delivery, whether the model said it was refreshing.
class RefreshWatcher : public CommonModel::Observer {
public:
    explicit RefreshWatcher(const SequenceModel& model) : m_model(model) {}
    void OnInserted(const CommonModel::Notification&) override { seen.push_back(m_model.IsRefreshing()); }
    void OnDataChanged(const CommonModel::Notification&) override { seen.push_back(m_model.IsRefreshing()); }
    std::vector<bool> seen;

private:
    const SequenceModel& m_model;
};

TEST_F(SequenceModelTest, RefreshAnnouncesTheWholeSequenceInTrackAndClipOrder) {
    spy.SetModel(model);
    RefreshWatcher watcher(*model);
    watcher.SetModel(model);
    QSignalSpy begins(&Processor(), &CommandProcessor::SignalTransactionBegin);
    QSignalSpy ends(&Processor(), &CommandProcessor::SignalTransactionEnd);
    model->Refresh();

    const Lines expected = {
        "changed 1200 Sequence field 4500",
        "inserted 1201 Video 1",
        "inserted 1203 V",
        "inserted 1900 B",
        "inserted 1203 W",
        // The transition comes with the second of its clips, the first time both ends are known.
        "inserted 1205 T",
        "inserted 1201 Video 2",
        "inserted 1202 Audio 1",
        "inserted 1204 A",
        "inserted 1901 E",
        "inserted 1202 Audio 2",
        "changed 1200 Sequence field 1212",
        "changed 1200 Sequence field 1213",
        "changed 1200 Sequence field 1211",
        "changed 1200 Sequence field 1210",
        "changed 1200 Sequence field 1204",
        "changed 1200 Sequence field 1205",
        "changed 1200 Sequence field 1203",
        "changed 1200 Sequence field 1201",
        "changed 1200 Sequence field 1202",
        "changed 1200 Sequence field 1209",
    };
    EXPECT_EQ(spy.Take(), expected);
    EXPECT_EQ(watcher.seen, std::vector<bool>(expected.size(), true));
    EXPECT_FALSE(model->IsRefreshing());
    EXPECT_EQ(begins.count(), 1);
    EXPECT_EQ(ends.count(), 1);

    // Everything is cached, each clip's row under the root, each effect's in its clip's group.
    EXPECT_EQ(model->GetTrack(Audio(1).ID())->ID(), Audio(1).ID());
    EXPECT_EQ(model->GetSequenceObject(w->ID()), w);
    EXPECT_EQ(model->GetTransition(t->ID()), t);
    EXPECT_EQ(model->GetEffect(e->ID()), e);
    const TreeItemPtr effectRow = model->FindCachedObject(b->ID());
    ASSERT_TRUE(effectRow);
    const TreeItemPtr group = effectRow->Parent().lock();
    ASSERT_TRUE(group);
    EXPECT_EQ(group->ObjectType(), common::DataTypeEffectsGroup);
    EXPECT_EQ(group->Parent().lock(), model->FindCachedObject(v->ID()));
    EXPECT_EQ(model->FindCachedObject(v->ID())->Parent().lock(), model->RootItem());
    EXPECT_EQ(model->PluginInstanceData().get(),
              static_cast<common::PluginHostServices::InstanceCallbackData*>(b->HostInstanceData()));

    // A second refresh starts from empty caches instead of refusing the duplicates.
    model->Refresh();
    EXPECT_EQ(spy.Take().size(), expected.size());
}

TEST_F(SequenceModelTest, AFadeInIsAnnouncedWithItsOnlyClip) {
    const auto fade = Join(nullptr, a, "F");
    Start();
    model->NotifyRemoved(common::DataTypeAudioObject, a->ID(), Hold(project::SequenceObjectPtr(a)));
    EXPECT_EQ(spy.TakeChanges(), (Lines{"removed 1901 E", "removed 1205 F", "removed 1204 A"}));
    model->NotifyInserted(common::DataTypeAudioObject, a->ID(), Hold(project::SequenceObjectPtr(a)));
    EXPECT_EQ(spy.Take(), (Lines{"inserted 1204 A", "inserted 1901 E", "inserted 1205 F"}));
}

// Checks, from inside the clip's removal, that the model still holds the clip.
class RemovalWatcher : public CommonModel::Observer {
public:
    RemovalWatcher(const SequenceModel& model, const KtID& clip) : m_model(model), m_clip(clip) {}
    void OnRemoved(const CommonModel::Notification& n) override {
        if (n.id == m_clip)
            heldDuringRemoval =
                m_model.ContainsObject(m_clip) && m_model.GetSequenceObject(m_clip) != nullptr;
    }
    bool heldDuringRemoval = false;

private:
    const SequenceModel& m_model;
    KtID m_clip;
};

TEST_F(SequenceModelTest, RemovingAClipWithdrawsItsEffectsAndTransitionsAndTheSelectionFirst) {
    Start();
    model->Select({{common::DataTypeVisualObject, {v->ID()}}}, common::DataTypeNone, KtID());
    spy.Take();
    RemovalWatcher watcher(*model, v->ID());
    watcher.SetModel(model);
    model->NotifyRemoved(common::DataTypeVisualObject, v->ID(), Hold(project::SequenceObjectPtr(v)));

    EXPECT_EQ(spy.Take(), (Lines{"selected 1000", "removed 1900 B", "selected 1000", "removed 1205 T",
                                 "selected 1000", "removed 1203 V"}));
    EXPECT_TRUE(watcher.heldDuringRemoval);
    EXPECT_EQ(ErrorOf<std::domain_error>([&] { model->GetSequenceObject(v->ID()); }),
              "Unknown sequence object id");
    EXPECT_EQ(ErrorOf<std::domain_error>([&] { model->GetEffect(b->ID()); }), "Unknown Effect id");
    EXPECT_EQ(ErrorOf<std::domain_error>([&] { model->GetTransition(t->ID()); }), "Unknown transition id");
    EXPECT_FALSE(model->FindCachedObject(v->ID()));
    EXPECT_FALSE(model->FindCachedObject(b->ID()));
    EXPECT_EQ(model->RootItem()->Children().size(), 2); // W and A are left
    EXPECT_TRUE(model->Selection().selection.isEmpty());
    // The effect no longer points at data that may go before it does.
    EXPECT_EQ(b->HostInstanceData(), nullptr);
}

TEST_F(SequenceModelTest, RemovingATrackWithdrawsItsClipsAndForgetsThemAfterTheObservers) {
    Start();
    model->NotifyRemoved(common::DataTypeVideoTrack, Video(0).ID(),
                         Hold(project::SequenceTrackPtr(sequence->VideoTracks()[0])));
    const Lines heard = spy.TakeChanges();
    // The transition goes with V, its first clip to go, since W still holds its other end.
    EXPECT_EQ(heard, (Lines{"removed 1900 B", "removed 1205 T", "removed 1203 V", "removed 1203 W",
                            "removed 1201 Video 1"}));
    EXPECT_EQ(ErrorOf<std::domain_error>([&] { model->GetTrack(Video(0).ID()); }),
              "Unknown sequence track id");
    EXPECT_FALSE(model->ContainsObject(w->ID()));
    EXPECT_TRUE(model->ContainsObject(a->ID()));
}

TEST_F(SequenceModelTest, CacheMismatchesThrowAndLeaveTheCachesAsTheyWere) {
    Start();
    const project::SequenceObjectPtr clip = v;
    const struct {
        const char* what;
        std::function<void()> call;
        std::string error;
    } cases[] = {
        {"clip twice", [&] { model->NotifyInserted(common::DataTypeVisualObject, v->ID(), Hold(clip)); },
         "Object Id already in cache."},
        {"track twice",
         [&] {
             model->NotifyInserted(common::DataTypeAudioTrack, Audio(0).ID(),
                                   Hold(project::SequenceTrackPtr(sequence->AudioTracks()[0])));
         },
         "Track Id already in cache."},
        {"transition twice", [&] { model->NotifyInserted(common::DataTypeTransition, t->ID(), Hold(t)); },
         "Transition Id already in cache."},
        {"effect twice", [&] { model->NotifyInserted(common::DataTypeVisualEffect, b->ID(), Hold(b)); },
         "Effect Id already in cache."},
        {"unknown clip",
         [&] { model->NotifyRemoved(common::DataTypeVisualObject, KtID::Generate(), QVariant()); },
         "Object Id not in cache."},
        {"unknown track",
         [&] { model->NotifyRemoved(common::DataTypeAudioTrack, KtID::Generate(), QVariant()); },
         "Track Id not in cache."},
        {"unknown transition",
         [&] { model->NotifyRemoved(common::DataTypeTransition, KtID::Generate(), QVariant()); },
         "Transition Id not in cache."},
        {"unknown effect",
         [&] { model->NotifyRemoved(common::DataTypeAudioEffect, KtID::Generate(), QVariant()); },
         "Effect Id not in cache."},
    };
    const std::string before = Snapshot();
    for (const auto& c : cases) {
        EXPECT_EQ(ErrorOf<std::domain_error>(c.call), c.error) << c.what;
        EXPECT_EQ(model->GetSequenceObject(v->ID()), v) << c.what;
        EXPECT_EQ(model->RootItem()->Children().size(), 4) << c.what;
    }
    EXPECT_EQ(Snapshot(), before);

    // An effect that is not in its clip's list has no place for its row.
    const auto stray = project::EffectInstance::Create(blur);
    stray->SetParent(w->ID(), sequence->ID());
    EXPECT_EQ(ErrorOf<std::logic_error>(
                  [&] { model->NotifyInserted(common::DataTypeVisualEffect, stray->ID(), Hold(stray)); }),
              "Index invalid");
}

TEST_F(SequenceModelTest, LookUpsAndObjectVariants) {
    Start();
    EXPECT_EQ(model->ObjectVariant(v->ID()).value<project::VisualObjectPtr>(), v);
    EXPECT_EQ(model->ObjectVariant(a->ID()).value<project::AudioObjectPtr>(), a);
    EXPECT_EQ(model->ObjectVariant(t->ID()).value<project::TransitionPtr>(), t);
    EXPECT_EQ(model->ObjectVariant(e->ID()).value<project::EffectInstancePtr>(), e);
    EXPECT_FALSE(model->ObjectVariant(KtID::Generate()).isValid());
    const TreeItemPtr group =
        common::FindItemOfDataType(model->FindCachedObject(v->ID()), common::DataTypeEffectsGroup);
    EXPECT_EQ(ErrorOf<std::domain_error>([&] { model->ObjectVariant(group->ObjectID()); }),
              "Unknown object type");
    EXPECT_FALSE(model->ContainsObject(KtID::Generate()));
    EXPECT_EQ(model->PropertyItem(v->ID(), project::keys::kOpacity)->Name(), "Opacity");
    EXPECT_EQ(model->PropertyItem(b->ID(), "amount")->Name(), "Amount");
    EXPECT_EQ(model->GetEditorSequence(), sequence);
    EXPECT_EQ(model->GetProject(), project);
    EXPECT_EQ(model->GetDocument(), document);
}

TEST_F(SequenceModelTest, TheToolModeNotifiesOnEveryCall) {
    Start();
    EXPECT_EQ(model->ToolMode(), common::SequenceToolSelection);
    model->SetToolMode(common::SequenceToolHand);
    model->SetToolMode(common::SequenceToolHand);
    EXPECT_EQ(spy.Take(), (Lines{"changed 1200 Sequence field 4500", "changed 1200 Sequence field 4500"}));
    EXPECT_EQ(model->ToolMode(), common::SequenceToolHand);
    {
        FollowPlayheadGuard guard(*model);
        EXPECT_TRUE(model->FollowPlayhead());
        { FollowPlayheadGuard inner(*model); }
        // The inner guard gives back the state it found.
        EXPECT_TRUE(model->FollowPlayhead());
    }
    EXPECT_FALSE(model->FollowPlayhead());
}

TEST_F(SequenceModelTest, AnAssetChangeReachesTheClipsThatShowIt) {
    Start();
    // V and A show the movie: a frame-rate change reaches both; the plane's colour only W.
    model->NotifyDataChanged(common::DataTypeMediaAsset, movie->ID(), common::DataFieldMediaFrameRate, 1,
                             QVariant());
    EXPECT_EQ(spy.Take(), (Lines{"changed 1203 V field 2801", "changed 1204 A field 2801",
                                 "changed 1401 Movie field 2801"}));
    model->NotifyDataChanged(common::DataTypeSolidAsset, plane->ID(), common::DataFieldPlaneColor, 1,
                             QVariant());
    EXPECT_EQ(spy.Take(), (Lines{"changed 1203 W field 2701", "changed 1403 Plane field 2701"}));
    // A field the clips do not show goes nowhere else.
    model->NotifyDataChanged(common::DataTypeMediaAsset, movie->ID(), common::DataFieldMediaName, 1,
                             QVariant());
    EXPECT_EQ(spy.Take(), (Lines{"changed 1401 Movie field 2800"}));

    // An instance that the model does not hold is a mismatch.
    auto stray = Loose<project::VisualObject>(movie, "Stray");
    movie->AddInstance(project::AssetInstanceWeakPtr(stray));
    EXPECT_EQ(ErrorOf<std::domain_error>([&] {
                  model->NotifyDataChanged(common::DataTypeMediaAsset, movie->ID(), common::DataFieldAsset, 1,
                                           QVariant());
              }),
              "Asset instance Id not in cache.");
}

TEST_F(SequenceModelTest, SelectedIdsListTheTypesInAscendingOrder) {
    Start();
    EXPECT_TRUE(model->SelectedIds({common::DataTypeVisualObject, common::DataTypeAudioObject}).isEmpty());
    model->Select(
        {{common::DataTypeAudioObject, {a->ID()}}, {common::DataTypeVisualObject, {w->ID(), v->ID()}}},
        common::DataTypeNone, KtID());
    EXPECT_EQ(model->SelectedIds({common::DataTypeAudioObject, common::DataTypeVisualObject}),
              (QList<KtID>{w->ID(), v->ID(), a->ID()}));
    EXPECT_TRUE(model->SelectedIds({common::DataTypeTransition}).isEmpty());
}

TEST_F(SequenceModelTest, TheModelReleasesTheHostDataOfItsEffectsWhenItGoes) {
    Start();
    ASSERT_NE(e->HostInstanceData(), nullptr);
    spy.SetModel(nullptr);
    model.reset();
    EXPECT_EQ(e->HostInstanceData(), nullptr);
    EXPECT_EQ(b->HostInstanceData(), nullptr);
}

} // namespace
} // namespace seqtest
