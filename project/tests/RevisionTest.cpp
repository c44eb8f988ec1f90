#include <project/testing/EffectTestSupport.h>
#include <project/testing/SequenceTestSupport.h>

#include <project/AssetLayer.h>
#include <project/CompositionAsset.h>
#include <project/EffectInstance.h>
#include <project/KeyFrame.h>
#include <project/Mask.h>
#include <project/ProjectSnapshot.h>
#include <project/PropertyKeys.h>
#include <project/Transition.h>

#include <boost/variant/get.hpp>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace sequencetest;

namespace {

using Reading = std::function<std::uint64_t()>;

// A project of a composition holding a layer of the solid, a second solid nobody uses, and a clip of the
// solid with a glow on the first video track.
class Revisions : public SequenceFixture {
protected:
    Revisions() {
        plugins->Add(glow);
        composition->Layers().Append(layer);
        layer->Masks().Append(mask);
        project->Assets().All().Append(composition);
        project->Assets().All().Append(other);
        clip = AddVideo(Video(), 10, 30);
        effect = EffectInstance::Create(glow);
        effect->SetParent(clip->ID(), sequence->ID());
        clip->Effects().Append(effect);
        // Links what went in through the lists, as the first snapshot of any project does; a
        // snapshot does not reach masks, which the layer's next use of its list links.
        project->Snapshot();
        layer->Masks();
    }

    double LayerOpacity(const AbstractAsset& asset) const {
        const auto& copy = static_cast<const CompositionAsset&>(asset);
        return boost::get<double>(copy.Layers().Front()->Animation().StaticValue(keys::kOpacity));
    }

    std::shared_ptr<testsupport::FakePlugin> glow = MakeGlow();
    CompositionAssetPtr composition = CompositionAsset::Create(L"Comp", AudioVideoSettings::Preset_None, 100);
    AssetLayerPtr layer = AssetLayer::Create(solid);
    MaskPtr mask = Mask::Create(L"Mask");
    SolidAssetPtr other = SolidAsset::Create(L"Other", {1, 0, 0, 1}, 16, 16, PAR_Square);
    VisualObjectPtr clip;
    EffectInstancePtr effect;
};

struct WriteCase {
    const char* name;
    std::function<void()> write;
    // What must rise, and what must stay, besides the project (which always rises) and the unused solid
    // (which never does).
    std::vector<Reading> rise;
    std::vector<Reading> stay;
};

} // namespace

TEST_F(Revisions, EachWriteRaisesItsObjectItsHoldersAndTheProjectOnly) {
    const Reading layerValues = [&] { return layer->Animation().Revision(); };
    const Reading layerOpacity = [&] {
        const AbstractLayer& readOnly = *layer;
        return readOnly.Animation().Revision(keys::kOpacity);
    };
    const Reading layerObject = [&] { return layer->Revision(); };
    const Reading comp = [&] { return composition->Revision(); };
    const Reading clipValues = [&] {
        const AbstractSequenceObject& readOnly = *clip;
        return readOnly.Properties().Revision();
    };
    const Reading clipObject = [&] { return clip->Revision(); };
    const Reading effectObject = [&] { return effect->Revision(); };
    // Read through the const sequence: the modifiable track lists raise it.
    const EditorSequence& readOnly = *sequence;
    const Reading track = [&] { return readOnly.VideoTracks()[0]->Revision(); };
    const Reading audioTrack = [&] { return readOnly.AudioTracks()[0]->Revision(); };
    const Reading seq = [&] { return sequence->Revision(); };
    const Reading solidAsset = [&] { return solid->Revision(); };
    const std::vector<Reading> compositionSide{layerValues, layerObject, comp};
    const std::vector<Reading> sequenceSide{clipValues, clipObject, effectObject, track, seq, audioTrack};
    const KeyFrame key(500, PropertyValue(0.25));

    const std::vector<WriteCase> cases = {
        {"layer SetStaticValue",
         [&] { layer->Animation().SetStaticValue(keys::kOpacity, PropertyValue(0.5)); },
         {layerOpacity, layerValues, layerObject, comp},
         sequenceSide},
        {"layer StaticValue() =",
         [&] { layer->Animation().StaticValue(keys::kOpacity) = PropertyValue(0.5); },
         {layerOpacity, layerValues, layerObject, comp},
         sequenceSide},
        {"layer SetExpression",
         [&] { layer->Animation().SetExpression(keys::kOpacity, "0.5"); },
         {layerOpacity, layerValues, layerObject, comp},
         sequenceSide},
        {"layer Expression() =",
         [&] { layer->Animation().Expression(keys::kOpacity) = "0.5"; },
         {layerOpacity, layerValues, layerObject, comp},
         sequenceSide},
        {"layer AddKeyFrame",
         [&] { layer->Animation().AddKeyFrame(keys::kOpacity, key); },
         {layerOpacity, layerValues, comp},
         sequenceSide},
        {"layer SetKeyFrame",
         [&] { layer->Animation().SetKeyFrame(keys::kOpacity, 40, PropertyValue(0.1)); },
         {layerOpacity, layerValues, comp},
         sequenceSide},
        {"layer KeyFrames().Set",
         [&] { layer->Animation().KeyFrames(keys::kOpacity).Set(40, PropertyValue(0.1)); },
         {layerOpacity, layerValues, comp},
         sequenceSide},
        {"layer RemoveKeyFramesAt",
         [&] { layer->Animation().RemoveKeyFramesAt(keys::kOpacity, 40); },
         {layerOpacity, layerValues, comp},
         sequenceSide},
        {"layer SetName", [&] { layer->SetName(L"Renamed"); }, {layerObject, comp}, sequenceSide},
        {"mask value",
         [&] { mask->Animation().SetStaticValue(keys::kOpacity, PropertyValue(50.0f)); },
         {layerObject, comp},
         {layerValues, clipObject, seq}},
        {"mask inserted",
         [&] { layer->Masks().Append(Mask::Create(L"M")); },
         {layerObject, comp},
         sequenceSide},
        {"layer inserted",
         [&] { composition->Layers().Append(AssetLayer::Create(solid)); },
         {comp},
         sequenceSide},
        {"layer removed", [&] { composition->Layers().Remove(layer); }, {comp}, sequenceSide},
        {"composition renamed", [&] { composition->SetName(L"Renamed"); }, {comp}, sequenceSide},
        {"clip SetStaticValue",
         [&] { clip->Properties().SetStaticValue(keys::kOpacity, PropertyValue(0.5)); },
         {clipValues, clipObject, track, seq},
         {layerValues, comp, audioTrack, effectObject, solidAsset}},
        {"clip StaticValue() =",
         [&] { clip->Properties().StaticValue(keys::kOpacity) = PropertyValue(0.5); },
         {clipValues, clipObject, track, seq},
         {layerValues, comp, audioTrack, effectObject}},
        {"clip SetEndFrame", [&] { clip->SetEndFrame(40); }, {clipObject, track, seq}, {clipValues, comp}},
        {"effect parameter",
         [&] { effect->Properties().SetStaticValue("radius", PropertyValue(9.0f)); },
         {effectObject, clipObject, track, seq},
         {clipValues, comp}},
        {"effect switched off",
         [&] { effect->SetEnabled(false); },
         {effectObject, clipObject, track},
         {clipValues}},
        {"effect inserted",
         [&] { clip->Effects().Append(EffectInstance::Create(glow)); },
         {clipObject, track},
         {clipValues, effectObject, comp}},
        {"clip inserted", [&] { AddVideo(Video(), 50, 60); }, {track, seq}, {clipObject, audioTrack, comp}},
        {"clip removed",
         [&] { Video().Objects().Remove(clip); },
         {track, seq},
         {clipObject, audioTrack, comp}},
        {"track renamed", [&] { Video().SetName(L"V"); }, {track, seq}, {clipObject, audioTrack, comp}},
        {"asset inserted",
         [&] { project->Assets().All().Append(SolidAsset::Create(L"New", {}, 8, 8, PAR_Square)); },
         {},
         {layerValues, comp, clipObject, seq}},
        {"project settings", [&] { project->Settings(); }, {}, {comp, seq}},
        {"project renamed", [&] { project->SetName(L"Renamed"); }, {}, {comp, seq, solidAsset}},
    };
    for (const WriteCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::uint64_t> risen;
        for (const Reading& r : c.rise)
            risen.push_back(r());
        std::vector<std::uint64_t> stayed;
        for (const Reading& r : c.stay)
            stayed.push_back(r());
        const std::uint64_t projectBefore = project->Revision();
        const std::uint64_t otherBefore = other->Revision();
        c.write();
        for (std::size_t i = 0; i < c.rise.size(); ++i)
            EXPECT_GT(c.rise[i](), risen[i]) << "rising " << i;
        for (std::size_t i = 0; i < c.stay.size(); ++i)
            EXPECT_EQ(c.stay[i](), stayed[i]) << "staying " << i;
        EXPECT_GT(project->Revision(), projectBefore);
        EXPECT_EQ(other->Revision(), otherBefore);
    }
}

TEST_F(Revisions, EveryWriteReachesTheProjectsObserverOnce) {
    std::vector<std::uint64_t> heard;
    project->SetChangeObserver(
        [&](const RevisionNode&, std::uint64_t revision) { heard.push_back(revision); });
    layer->Animation().SetStaticValue(keys::kOpacity, PropertyValue(0.5));
    effect->Properties().SetStaticValue("radius", PropertyValue(9.0f));
    clip->SetEndFrame(40);
    ASSERT_EQ(heard.size(), 3u);
    EXPECT_EQ(heard.back(), project->Revision());
    EXPECT_LT(heard[0], heard[1]);
    // A clip taken out raises nothing of the project any more.
    Video().Objects().Remove(clip);
    heard.clear();
    clip->SetEndFrame(50);
    EXPECT_TRUE(heard.empty());
}

TEST_F(Revisions, ASnapshotTakenBeforeAWriteKeepsItsValues) {
    layer->Animation().SetStaticValue(keys::kOpacity, PropertyValue(0.75));
    clip->Properties().SetStaticValue(keys::kOpacity, PropertyValue(0.5));
    const ProjectSnapshotPtr before = project->Snapshot();
    layer->Animation().SetStaticValue(keys::kOpacity, PropertyValue(0.25));
    clip->Properties().SetStaticValue(keys::kOpacity, PropertyValue(0.125));
    composition->Layers().Clear();
    const ProjectSnapshotPtr after = project->Snapshot();

    EXPECT_DOUBLE_EQ(LayerOpacity(*before->Asset(composition->ID())), 0.75);
    EXPECT_DOUBLE_EQ(boost::get<double>(before->Clip(clip->ID())->Properties().StaticValue(keys::kOpacity)),
                     0.5);
    EXPECT_DOUBLE_EQ(boost::get<double>(after->Clip(clip->ID())->Properties().StaticValue(keys::kOpacity)),
                     0.125);
    EXPECT_TRUE(static_cast<const CompositionAsset&>(*after->Asset(composition->ID())).Layers().IsEmpty());
    EXPECT_GT(after->Revision(), before->Revision());
}

TEST_F(Revisions, ASnapshotCopiesOnlyWhatChangedSinceTheLast) {
    const ProjectSnapshotPtr first = project->Snapshot();
    EXPECT_EQ(project->Snapshot(), first) << "nothing changed: the same snapshot";

    layer->Animation().SetStaticValue(keys::kOpacity, PropertyValue(0.5));
    const ProjectSnapshotPtr second = project->Snapshot();
    EXPECT_EQ(second->CopiedAssets(), 1u);
    EXPECT_EQ(second->CopiedClips(), 0u);
    EXPECT_NE(second->Asset(composition->ID()), first->Asset(composition->ID()));
    EXPECT_EQ(second->Asset(solid->ID()), first->Asset(solid->ID()));
    EXPECT_EQ(second->Asset(other->ID()), first->Asset(other->ID()));
    EXPECT_EQ(second->Clip(clip->ID()), first->Clip(clip->ID()));

    const VisualObjectPtr neighbour = AddVideo(Video(), 40, 50);
    const ProjectSnapshotPtr third = project->Snapshot();
    clip->Properties().SetStaticValue(keys::kOpacity, PropertyValue(0.5));
    const ProjectSnapshotPtr fourth = project->Snapshot();
    EXPECT_EQ(fourth->CopiedAssets(), 0u);
    EXPECT_EQ(fourth->CopiedClips(), 1u);
    EXPECT_EQ(fourth->Clip(neighbour->ID()), third->Clip(neighbour->ID()));
    EXPECT_EQ(fourth->AudioTracks()[0].clips, third->AudioTracks()[0].clips)
        << "an unchanged track is shared";

    // A clip put in through the list is linked by the snapshot after, and its writes count.
    neighbour->Effects().Append(EffectInstance::Create(glow));
    const ProjectSnapshotPtr fifth = project->Snapshot();
    neighbour->Effects().Front()->Properties().SetStaticValue("radius", PropertyValue(3.0f));
    const ProjectSnapshotPtr sixth = project->Snapshot();
    EXPECT_EQ(sixth->CopiedClips(), 1u);
    EXPECT_NE(sixth->Clip(neighbour->ID()), fifth->Clip(neighbour->ID()));
}

TEST_F(Revisions, AReaderOfASnapshotRacesNoWriteOfTheSameAsset) {
    layer->Animation().SetStaticValue(keys::kOpacity, PropertyValue(0.75));
    const ProjectSnapshotPtr held = project->Snapshot();
    std::atomic<bool> done{false};
    std::atomic<int> wrong{0};
    std::thread reader([&] {
        const std::shared_ptr<const AbstractAsset> asset = held->Asset(composition->ID());
        std::shared_ptr<AbstractExpressionEngine> noEngine;
        do {
            const auto& copy = static_cast<const CompositionAsset&>(*asset);
            const PropertyValue value =
                copy.Layers().Front()->Animation().ValueAtTime(keys::kOpacity, 200, noEngine, nullptr);
            if (boost::get<double>(value) != 0.75)
                ++wrong;
        } while (!done.load());
    });
    for (int step = 0; step < 500; ++step) {
        layer->Animation().SetStaticValue(keys::kOpacity, PropertyValue(step / 1000.0));
        layer->Animation().SetKeyFrame(keys::kOpacity, step, PropertyValue(step / 500.0));
        project->Snapshot();
    }
    done = true;
    reader.join();
    EXPECT_EQ(wrong.load(), 0);
}

TEST_F(Revisions, TheProjectFileIsTheSameWhateverTheRevisions) {
    layer->Animation().SetStaticValue(keys::kOpacity, PropertyValue(0.75));
    const std::wstring before = project->Serialize();
    // Writes of the values already there, accessors for writing, and snapshots raise revisions but change
    // nothing of the document.
    layer->Animation().SetStaticValue(keys::kOpacity, PropertyValue(0.75));
    clip->Properties().StaticValue(keys::kOpacity);
    composition->Layers();
    project->Snapshot();
    clip->SetEndFrame(clip->EndFrame());
    EXPECT_EQ(project->Serialize(), before);
}

// Whatever reads a snapshot on another thread finds the document's identifiers in it (the clips,
// layers and transitions refer to each other by them) and no object of the document behind them.
TEST_F(Revisions, ASnapshotsCopiesKeepTheDocumentsIdentifiersAndReachNothingOfIt) {
    const auto dissolve = AddDissolve();
    const VisualObjectPtr next = AddVideo(Video(), 30, 50);
    const TransitionPtr joined = Transition::Create(dissolve);
    joined->SetFromObject(clip->ID());
    joined->SetToObject(next->ID());
    clip->SetOutgoingTransition(joined);
    next->SetIncomingTransition(joined);
    const ProjectSnapshotPtr taken = project->Snapshot();

    const auto& shot = static_cast<const CompositionAsset&>(*taken->Asset(composition->ID()));
    EXPECT_EQ(shot.ID(), composition->ID());
    ASSERT_EQ(shot.Layers().size(), 1u);
    EXPECT_NE(shot.Layers().Front(), layer);
    EXPECT_EQ(shot.Layers().Front()->ParentCompositionID(), composition->ID());
    EXPECT_EQ(taken->Asset(solid->ID())->ID(), solid->ID());

    const std::shared_ptr<const AbstractSequenceObject> copy = taken->Clip(clip->ID());
    ASSERT_TRUE(copy);
    EXPECT_NE(copy, clip);
    EXPECT_EQ(copy->ID(), clip->ID());
    EXPECT_EQ(copy->ParentTrackID(), clip->ParentTrackID());
    ASSERT_EQ(copy->Effects().size(), 1u);
    EXPECT_NE(copy->Effects().Front(), effect);
    EXPECT_EQ(copy->Effects().Front()->ParentID(), clip->ID());
    ASSERT_TRUE(copy->OutgoingTransition());
    EXPECT_NE(copy->OutgoingTransition(), joined);
    EXPECT_EQ(copy->OutgoingTransition()->FromObject(), clip->ID());
    EXPECT_EQ(copy->OutgoingTransition()->ToObject(), next->ID());
    ASSERT_TRUE(taken->Clip(next->ID())->IncomingTransition());
    EXPECT_EQ(taken->Clip(next->ID())->IncomingTransition()->FromObject(), clip->ID());

    // The document's clip and layer found the solid before the snapshot; their copies ask the list
    // they are given, and a list without it has none to give.
    ASSERT_EQ(clip->Asset(project->Assets()), solid);
    ASSERT_EQ(layer->Asset(project->Assets()), solid);
    const ProjectPtr elsewhere = std::make_shared<Project>();
    EXPECT_EQ(copy->Asset(elsewhere->Assets()), nullptr);
    EXPECT_EQ(static_cast<const AssetLayer&>(*shot.Layers().Front()).Asset(elsewhere->Assets()), nullptr);
}

// A project of its own, read from the text taken with one snapshot, brought to the next ones: what
// changed comes in as copies of its own, the rest stays the very object it was.
TEST_F(Revisions, AProjectOfItsOwnFollowsTheSnapshotsSwappingOnlyWhatChanged) {
    const VisualObjectPtr next = AddVideo(Video(), 40, 60);
    const ProjectSnapshotPtr first = project->Snapshot();
    const ProjectPtr own = Project::CreateFromXml(project->Serialize(), L"", plugins, assettest::NoEffects());
    const auto clipOf = [&](const VisualObjectPtr& of) { return own->Sequence()->FindObjectByID(of->ID()); };
    const SequenceObjectPtr ownClip = clipOf(clip);
    const SequenceObjectPtr ownNext = clipOf(next);
    const AssetPtr ownSolid = own->Assets().GetByID(solid->ID());
    const AssetPtr ownShot = own->Assets().GetByID(composition->ID());
    ASSERT_TRUE(ownClip && ownNext && ownSolid && ownShot);
    std::vector<kcore::KtID> prepared;
    const auto prepare = [&](const AssetPtr& asset) { prepared.push_back(asset->ID()); };

    // A value of the shot's layer: the shot comes anew, nothing else.
    layer->Animation().SetStaticValue(keys::kOpacity, PropertyValue(0.25));
    const ProjectSnapshotPtr second = project->Snapshot();
    ASSERT_TRUE(ProjectSnapshot::Follow(*own, *first, *second, prepare));
    EXPECT_EQ(prepared, std::vector<kcore::KtID>{composition->ID()});
    EXPECT_NE(own->Assets().GetByID(composition->ID()), ownShot);
    EXPECT_DOUBLE_EQ(LayerOpacity(*own->Assets().GetByID(composition->ID())), 0.25);
    EXPECT_EQ(own->Assets().GetByID(solid->ID()), ownSolid);
    EXPECT_EQ(clipOf(clip), ownClip);
    EXPECT_EQ(clipOf(next), ownNext);

    // A clip's value and a clip deleted: the changed clip comes anew, the other clips stay.
    prepared.clear();
    clip->Properties().SetStaticValue(keys::kOpacity, PropertyValue(0.5));
    Video().Objects().Remove(next);
    const ProjectSnapshotPtr third = project->Snapshot();
    ASSERT_TRUE(ProjectSnapshot::Follow(*own, *second, *third, prepare));
    EXPECT_TRUE(prepared.empty());
    ASSERT_TRUE(clipOf(clip));
    EXPECT_NE(clipOf(clip), ownClip);
    EXPECT_DOUBLE_EQ(boost::get<double>(clipOf(clip)->Properties().StaticValue(keys::kOpacity)), 0.5);
    EXPECT_EQ(clipOf(clip)->Asset(own->Assets()), ownSolid);
    EXPECT_FALSE(clipOf(next));
    EXPECT_EQ(own->Sequence()->VideoTracks().Front()->Objects().Count(), 1u);

    // A track more cannot be followed: the copy stays as it was.
    sequence->VideoTracks().Append(VideoTrack::Create(sequence, L"Video 2"));
    const ProjectSnapshotPtr fourth = project->Snapshot();
    EXPECT_FALSE(ProjectSnapshot::CanFollow(*third, *fourth));
    EXPECT_FALSE(ProjectSnapshot::Follow(*own, *third, *fourth, prepare));
    EXPECT_EQ(own->Sequence()->VideoTracks().size(), 1u);
}

// A reader on its own thread keeps a project of its own that follows every snapshot handed to it,
// copying what changed from the snapshot's copies, while this thread goes on writing the same layer
// and clip and taking the snapshots: each value it reads is one this thread wrote.
TEST_F(Revisions, AProjectFollowingTheSnapshotsOnAnotherThreadRacesNoWriteOfTheDocument) {
    // The fake module logs every copy of an instance in a list of its own that is not made for two
    // threads: the clip goes without its effect here.
    clip->Effects().Clear();
    const ProjectSnapshotPtr first = project->Snapshot();
    const ProjectPtr own = Project::CreateFromXml(project->Serialize(), L"", plugins, assettest::NoEffects());
    std::mutex mutex;
    ProjectSnapshotPtr handed = first;
    std::atomic<bool> done{false};
    std::atomic<int> followed{0};
    std::atomic<int> wrong{0};
    std::thread reader([&] {
        ProjectSnapshotPtr at = first;
        std::shared_ptr<AbstractExpressionEngine> noEngine;
        for (;;) {
            // Looked at before the snapshot: once done, the one handed last is there to be seen.
            const bool finishing = done.load();
            ProjectSnapshotPtr next;
            {
                const std::lock_guard lock(mutex);
                next = handed;
            }
            if (next != at) {
                if (!ProjectSnapshot::Follow(*own, *at, *next, nullptr))
                    ++wrong;
                at = next;
                ++followed;
                const auto& shot =
                    static_cast<const CompositionAsset&>(*own->Assets().GetByID(composition->ID()));
                const double opacity = boost::get<double>(
                    shot.Layers().Front()->Animation().ValueAtTime(keys::kOpacity, 0, noEngine, nullptr));
                const SequenceObjectPtr ownClip = own->Sequence()->FindObjectByID(clip->ID());
                const double clipOpacity =
                    boost::get<double>(ownClip->Properties().StaticValue(keys::kOpacity));
                // Both written together below: the clip's value is the layer's halved.
                if (opacity < 0.0 || opacity > 1.0 || clipOpacity != opacity / 2)
                    ++wrong;
            } else if (finishing) {
                return;
            }
        }
    });
    for (int step = 1; step <= 300; ++step) {
        layer->Animation().SetStaticValue(keys::kOpacity, PropertyValue(step / 1000.0));
        clip->Properties().SetStaticValue(keys::kOpacity, PropertyValue(step / 2000.0));
        const ProjectSnapshotPtr taken = project->Snapshot();
        const std::lock_guard lock(mutex);
        handed = taken;
    }
    done = true;
    reader.join();
    EXPECT_GT(followed.load(), 0);
    EXPECT_EQ(wrong.load(), 0);
    const auto& shot = static_cast<const CompositionAsset&>(*own->Assets().GetByID(composition->ID()));
    EXPECT_DOUBLE_EQ(boost::get<double>(shot.Layers().Front()->Animation().StaticValue(keys::kOpacity)), 0.3)
        << "the last snapshot is followed";
}
