#include <project/DocumentCheck.h>

#include <project/AbstractPlugin.h>
#include <project/AssetLayer.h>
#include <project/AssetList.h>
#include <project/BasicSequenceObject.h>
#include <project/BinFolder.h>
#include <project/CompositionAsset.h>
#include <project/EditorSequence.h>
#include <project/EffectInstance.h>
#include <project/GradeLayer.h>
#include <project/LayerReferences.h>
#include <project/Mask.h>
#include <project/Project.h>
#include <project/SequenceObjectList.h>
#include <project/SequenceTracks.h>
#include <project/TextLayer.h>
#include <project/Transition.h>

#include "sequence/SequenceObjectData.h"

#include <algorithm>
#include <functional>
#include <map>
#include <unordered_set>

namespace oxel::project {

using kcore::KtID;
using Kind = DocumentRepair::Kind;
using Object = DocumentRepair::Object;

namespace {

Object ObjectOf(const AbstractAsset& asset) {
    switch (asset.Type()) {
    case AssetType::ImageAsset:
        return Object::ImageAsset;
    case AssetType::SolidAsset:
        return Object::SolidAsset;
    case AssetType::CompositionAsset:
        return Object::CompositionAsset;
    case AssetType::MediaAsset:
        break;
    }
    return Object::MediaAsset;
}

// The effects and masks of the layer kinds that hold them, for the repairs to write; empty lists
// for the others.
const EffectInstanceList& EffectsOf(AbstractLayer& layer) {
    static const EffectInstanceList none;
    if (auto* asset = dynamic_cast<AssetLayer*>(&layer))
        return asset->Effects();
    if (auto* grade = dynamic_cast<GradeLayer*>(&layer))
        return grade->Effects();
    if (auto* text = dynamic_cast<TextLayer*>(&layer))
        return text->Effects();
    return none;
}

const MaskList& MasksOf(AbstractLayer& layer) {
    static const MaskList none;
    if (auto* asset = dynamic_cast<AssetLayer*>(&layer))
        return asset->Masks();
    if (auto* grade = dynamic_cast<GradeLayer*>(&layer))
        return grade->Masks();
    if (auto* text = dynamic_cast<TextLayer*>(&layer))
        return text->Masks();
    return none;
}

std::wstring NameOf(const Transition& transition) {
    const std::shared_ptr<AbstractPlugin> plugin = transition.Plugin();
    return plugin ? plugin->Name() : std::wstring();
}

template <typename Track> std::vector<SequenceObjectPtr> ClipsOf(Track& track) {
    std::vector<SequenceObjectPtr> clips;
    track.Objects().ForEach([&clips](const SequenceObjectPtr& clip) { clips.push_back(clip); });
    return clips;
}

} // namespace

// The check's passes over one project. A friend of the document's classes, whose identifiers only
// it may change.
class DocumentCheck::Pass {
public:
    explicit Pass(Project& project) : project_(project) {}

    std::vector<DocumentRepair> Run() {
        Identities();
        References();
        BinEntries();
        Users();
        Verify();
        return std::move(repairs_);
    }

private:
    // --- every object an identifier of its own -----------------------------------------------------
    // Whether the object keeps its identifier; when not, fresh receives a new one nobody holds.
    bool Keeps(const KtID& id, Object object, const std::wstring& name, const std::wstring& holder,
               KtID& fresh) {
        if (!id.IsNull() && taken_.insert(id).second)
            return true;
        repairs_.push_back(
            {id.IsNull() ? Kind::MissingIdentifier : Kind::SharedIdentifier, object, name, holder});
        do
            fresh = KtID::Generate();
        while (!taken_.insert(fresh).second);
        return false;
    }

    void Identities() {
        AssetList& assets = project_.Assets();
        bool renamed = false;
        for (const AssetPtr& asset : assets.All()) {
            KtID fresh;
            const KtID old = asset->ID();
            if (!Keeps(old, ObjectOf(*asset), asset->Name(), {}, fresh)) {
                asset->CommonFields().id = fresh;
                asset->RevisionNodeOf()->Raise();
                renamedAssets_.push_back(asset);
                renamed = true;
            }
            if (const auto shot = std::dynamic_pointer_cast<CompositionAsset>(asset))
                Layers(*shot, old);
        }
        // The list's index of identifiers is built anew, and what found an asset through it finds
        // it again.
        if (renamed) {
            assets.SetAssets(AssetPtrList(assets.All()));
            ForgetAssets();
        }
        Folder(assets.Bin());
        if (const EditorSequencePtr sequence = project_.Sequence())
            Sequence(*sequence);
    }

    void ForgetAssets() {
        for (const AssetPtr& asset : project_.Assets().All())
            if (const auto shot = std::dynamic_pointer_cast<CompositionAsset>(asset))
                for (const LayerPtr& layer : shot->Layers())
                    if (const auto shows = std::dynamic_pointer_cast<AssetLayer>(layer))
                        shows->ForgetAsset();
        if (const EditorSequencePtr sequence = project_.Sequence()) {
            const auto forget = [this](const auto& list) {
                for (const auto& track : list)
                    for (const SequenceObjectPtr& clip : ClipsOf(*track)) {
                        ClipAssetLink& link = static_cast<BasicSequenceObject&>(*clip).data_->asset;
                        link.SetStored(link.ID(), link.Type());
                        link.Link(project_.Assets());
                    }
            };
            forget(sequence->VideoTracks());
            forget(sequence->AudioTracks());
        }
    }

    void Layers(CompositionAsset& shot, const KtID& oldShot) {
        // A shot's layers find each other by identifier within the shot, the first of one there.
        std::unordered_set<KtID> inShot;
        LayerRedirectionMap followed;
        for (const LayerPtr& layer : shot.Layers()) {
            // Its layers and their effects named the shot by the identifier it had.
            if (layer->ParentCompositionID() == oldShot)
                layer->SetParentComposition(shot.ID());
            for (const EffectInstancePtr& effect : EffectsOf(*layer))
                if (effect->ParentTimelineID() == oldShot)
                    effect->SetParent(effect->ParentID(), shot.ID());
            KtID fresh;
            const KtID old = layer->ID();
            const bool firstInShot = inShot.insert(old).second;
            if (!Keeps(old, Object::Layer, layer->Name(), shot.Name(), fresh)) {
                layer->SetID(fresh);
                if (firstInShot && !old.IsNull())
                    followed[old.ToStdString()] = fresh.ToStdString();
                for (const EffectInstancePtr& effect : EffectsOf(*layer))
                    if (effect->ParentID() == old)
                        effect->SetParent(fresh, effect->ParentTimelineID());
                for (const MaskPtr& mask : MasksOf(*layer))
                    if (mask->ParentLayerID() == old)
                        mask->SetParentLayerID(fresh);
            }
            Effects(EffectsOf(*layer), layer->Name());
            for (const MaskPtr& mask : MasksOf(*layer))
                if (!Keeps(mask->ID(), Object::Mask, mask->Name(), layer->Name(), fresh))
                    mask->SetIdentity(fresh);
        }
        // What in the shot named a layer that was the first there of an identifier held before it
        // elsewhere follows the layer to its new one.
        if (!followed.empty())
            shot.ChangeLayerReferences(followed);
    }

    void Effects(const EffectInstanceList& effects, const std::wstring& holder) {
        for (const EffectInstancePtr& effect : effects) {
            KtID fresh;
            if (!Keeps(effect->ID(), Object::Effect, effect->Name(), holder, fresh)) {
                effect->CommonFields().id = fresh;
                effect->RevisionNodeOf()->Raise();
            }
        }
    }

    void Folder(BinFolder& folder) {
        KtID fresh;
        const KtID old = folder.ID();
        if (!Keeps(old, Object::BinFolder, folder.Name(), {}, fresh)) {
            folder.SetIdentity(fresh);
            for (const BinFolderPtr& sub : folder.Folders())
                if (sub->ParentFolderID() == old)
                    sub->SetParentFolderID(fresh);
            for (const std::weak_ptr<AbstractAsset>& filed : folder.Assets())
                if (const AssetPtr asset = filed.lock(); asset && asset->ParentFolderID() == old)
                    asset->SetParentFolderID(fresh);
        }
        for (const BinFolderPtr& sub : folder.Folders())
            Folder(*sub);
    }

    void Sequence(EditorSequence& sequence) {
        KtID fresh;
        const KtID oldSequence = sequence.ID();
        if (!Keeps(oldSequence, Object::Sequence, sequence.Name(), {}, fresh))
            sequence.SetIdentity(fresh);
        const auto tracks = [&](const auto& list) {
            for (const auto& track : list)
                Track(*track, sequence, oldSequence);
        };
        tracks(sequence.VideoTracks());
        tracks(sequence.AudioTracks());
        // Later clips of one identifier took the earlier ones' place in the sequence's index, and a
        // clip that shared one with an object of another kind stayed under it there; each is found
        // under its own now, and nothing under the one it gave up.
        sequence.IndexObjectsAnew();
    }

    template <typename TrackKind>
    void Track(TrackKind& track, EditorSequence& sequence, const KtID& oldSequence) {
        KtID fresh;
        const KtID oldTrack = track.ID();
        if (!Keeps(oldTrack, Object::Track, track.Name(), {}, fresh))
            track.SetIdentity(fresh);
        for (const SequenceObjectPtr& object : ClipsOf(track)) {
            auto& clip = static_cast<BasicSequenceObject&>(*object);
            SequenceObjectData& record = *clip.data_;
            if (record.sequenceId == oldSequence)
                record.sequenceId = sequence.ID();
            if (record.parentTrackId == oldTrack)
                record.parentTrackId = track.ID();
            for (const EffectInstancePtr& effect : record.effects)
                if (effect->ParentTimelineID() == oldSequence)
                    effect->SetParent(effect->ParentID(), sequence.ID());
            const KtID old = record.id;
            if (!Keeps(old, Object::Clip, record.name, track.Name(), fresh)) {
                record.id = fresh;
                clip.RevisionNodeOf()->Raise();
                for (const EffectInstancePtr& effect : record.effects)
                    if (effect->ParentID() == old)
                        effect->SetParent(fresh, effect->ParentTimelineID());
                if (record.incoming && record.incoming->ToObject() == old)
                    record.incoming->SetToObject(fresh);
                if (record.outgoing && record.outgoing->FromObject() == old)
                    record.outgoing->SetFromObject(fresh);
            }
            Effects(record.effects, record.name);
            // A transition between two clips is held by both.
            for (const TransitionPtr& transition : {record.incoming, record.outgoing})
                if (transition && seenTransitions_.insert(transition.get()).second &&
                    !Keeps(transition->ID(), Object::Transition, NameOf(*transition), record.name, fresh)) {
                    transition->CommonFields().id = fresh;
                    transition->RevisionNodeOf()->Raise();
                }
        }
    }

    // --- every reference leads where it should ------------------------------------------------------
    void References() {
        const AssetList& assets = project_.Assets();
        for (const AssetPtr& asset : assets.All())
            if (const auto shot = std::dynamic_pointer_cast<CompositionAsset>(asset))
                ShotReferences(*shot, assets);
        if (const EditorSequencePtr sequence = project_.Sequence())
            SequenceReferences(*sequence, assets);
    }

    void ShotReferences(CompositionAsset& shot, const AssetList& assets) {
        const LayerList layers = shot.Layers();
        for (const LayerPtr& layer : layers)
            if (const auto shows = std::dynamic_pointer_cast<AssetLayer>(layer);
                shows && !shows->Asset(assets)) {
                repairs_.push_back({Kind::MissingAsset, Object::Layer, layer->Name(), shot.Name()});
                shot.RemoveLayer(layer);
            }
        for (const LayerPtr& layer : shot.Layers()) {
            if (layer->ParentCompositionID() != shot.ID()) {
                repairs_.push_back({Kind::WrongHolder, Object::Layer, layer->Name(), shot.Name()});
                layer->SetParentComposition(shot.ID());
            }
            if (layer->HasParentLayer()) {
                const LayerPtr parent = shot.FindLayerByID(layer->ParentLayerID());
                if (!parent || parent == layer) {
                    repairs_.push_back({Kind::DanglingParent, Object::Layer, layer->Name(), shot.Name()});
                    layer->RemoveParentLayer();
                }
            }
            for (const EffectInstancePtr& effect : EffectsOf(*layer))
                if (effect->ParentID() != layer->ID() || effect->ParentTimelineID() != shot.ID()) {
                    repairs_.push_back({Kind::WrongHolder, Object::Effect, effect->Name(), layer->Name()});
                    effect->SetParent(layer->ID(), shot.ID());
                }
            for (const MaskPtr& mask : MasksOf(*layer))
                if (mask->ParentLayerID() != layer->ID()) {
                    repairs_.push_back({Kind::WrongHolder, Object::Mask, mask->Name(), layer->Name()});
                    mask->SetParentLayerID(layer->ID());
                }
        }
    }

    void SequenceReferences(EditorSequence& sequence, const AssetList& assets) {
        const auto drop = [&](auto& list) {
            for (const auto& track : list)
                for (const SequenceObjectPtr& clip : ClipsOf(*track))
                    if (!clip->Asset(assets)) {
                        repairs_.push_back({Kind::MissingAsset, Object::Clip, clip->Name(), track->Name()});
                        TakeOut(sequence, *track, clip);
                    }
        };
        drop(sequence.VideoTracks());
        drop(sequence.AudioTracks());
        const auto check = [&](auto& list) {
            for (const auto& track : list)
                for (const SequenceObjectPtr& clip : ClipsOf(*track))
                    ClipReferences(sequence, *track, static_cast<BasicSequenceObject&>(*clip));
        };
        check(sequence.VideoTracks());
        check(sequence.AudioTracks());
        const auto ends = [&](auto& list) {
            for (const auto& track : list)
                for (const SequenceObjectPtr& clip : ClipsOf(*track))
                    TransitionEnds(sequence, static_cast<BasicSequenceObject&>(*clip));
        };
        ends(sequence.VideoTracks());
        ends(sequence.AudioTracks());
    }

    // A transition between two clips is held by both. The far end of one a clip holds is a clip of
    // its track that holds it too, or takes it when it holds none at that end (the file's reference
    // to it was lost with a track it did not name); otherwise the transition ends at its own clip.
    void TransitionEnds(EditorSequence& sequence, BasicSequenceObject& clip) {
        if (const TransitionPtr out = clip.OutgoingTransition(); out && !out->ToObject().IsNull()) {
            BasicSequenceObject* to = Neighbour(sequence, clip, out->ToObject());
            if (to && !to->IncomingTransition())
                to->SetIncomingTransition(out);
            else if (!to || to->IncomingTransition() != out) {
                repairs_.push_back({Kind::DanglingTransition, Object::Transition, NameOf(*out), clip.Name()});
                out->ClearToObject();
            }
        }
        if (const TransitionPtr in = clip.IncomingTransition(); in && !in->FromObject().IsNull()) {
            BasicSequenceObject* from = Neighbour(sequence, clip, in->FromObject());
            if (from && !from->OutgoingTransition())
                from->SetOutgoingTransition(in);
            else if (!from || from->OutgoingTransition() != in) {
                repairs_.push_back({Kind::DanglingTransition, Object::Transition, NameOf(*in), clip.Name()});
                in->ClearFromObject();
            }
        }
    }

    // Another clip of the clip's track that goes by id, found as the views find it: by the
    // sequence's index.
    static BasicSequenceObject* Neighbour(EditorSequence& sequence, const BasicSequenceObject& clip,
                                          const KtID& id) {
        const SequenceObjectPtr found = sequence.FindObjectByID(id);
        if (!found || found->ID() != id || found.get() == &clip ||
            found->ParentTrackID() != clip.ParentTrackID())
            return nullptr;
        return static_cast<BasicSequenceObject*>(found.get());
    }

    void ClipReferences(EditorSequence& sequence, const AbstractSequenceTrack& track,
                        BasicSequenceObject& clip) {
        // The views find a clip's row by the track it names.
        SequenceObjectData& record = *clip.data_;
        if (record.parentTrackId != track.ID() || record.sequenceId != sequence.ID()) {
            repairs_.push_back({Kind::WrongHolder, Object::Clip, clip.Name(), track.Name()});
            record.parentTrackId = track.ID();
            record.sequenceId = sequence.ID();
            clip.RevisionNodeOf()->Raise();
        }
        for (const EffectInstancePtr& effect : clip.Effects())
            if (effect->ParentID() != clip.ID() || effect->ParentTimelineID() != clip.ParentSequenceID()) {
                repairs_.push_back({Kind::WrongHolder, Object::Effect, effect->Name(), clip.Name()});
                effect->SetParent(clip.ID(), clip.ParentSequenceID());
            }
        // Two clips that name one transition at the same end (a reference to it copied): the one it
        // names keeps it.
        if (const TransitionPtr in = clip.IncomingTransition(); in && in->ToObject() != clip.ID()) {
            const BasicSequenceObject* holder = Neighbour(sequence, clip, in->ToObject());
            if (holder && holder->IncomingTransition() == in) {
                repairs_.push_back({Kind::HeldElsewhere, Object::Transition, NameOf(*in), clip.Name()});
                clip.ClearIncomingTransition();
            } else {
                repairs_.push_back({Kind::WrongHolder, Object::Transition, NameOf(*in), clip.Name()});
                in->SetToObject(clip.ID());
            }
        }
        if (const TransitionPtr out = clip.OutgoingTransition(); out && out->FromObject() != clip.ID()) {
            const BasicSequenceObject* holder = Neighbour(sequence, clip, out->FromObject());
            if (holder && holder->OutgoingTransition() == out) {
                repairs_.push_back({Kind::HeldElsewhere, Object::Transition, NameOf(*out), clip.Name()});
                clip.ClearOutgoingTransition();
            } else {
                repairs_.push_back({Kind::WrongHolder, Object::Transition, NameOf(*out), clip.Name()});
                out->SetFromObject(clip.ID());
            }
        }
        if (!clip.LinkedObjectID().IsNull()) {
            const SequenceObjectPtr partner = sequence.FindObjectByID(clip.LinkedObjectID());
            if (!partner || partner.get() == &clip) {
                repairs_.push_back({Kind::DanglingLink, Object::Clip, clip.Name(), {}});
                clip.ClearLinkedObject();
            }
        }
    }

    // Takes a clip out with what only it held: the transitions it shares with its neighbours and
    // its partner's link to it.
    template <typename TrackKind>
    static void TakeOut(EditorSequence& sequence, TrackKind& track, const SequenceObjectPtr& clip) {
        for (const SequenceObjectPtr& other : ClipsOf(track)) {
            auto& neighbour = static_cast<BasicSequenceObject&>(*other);
            if (neighbour.OutgoingTransition() &&
                neighbour.OutgoingTransition() == clip->IncomingTransition())
                neighbour.ClearOutgoingTransition();
            if (neighbour.IncomingTransition() &&
                neighbour.IncomingTransition() == clip->OutgoingTransition())
                neighbour.ClearIncomingTransition();
        }
        if (!clip->LinkedObjectID().IsNull())
            if (const SequenceObjectPtr partner = sequence.FindObjectByID(clip->LinkedObjectID());
                partner && partner->LinkedObjectID() == clip->ID())
                static_cast<BasicSequenceObject&>(*partner).ClearLinkedObject();
        track.Objects().Remove(clip);
    }

    // --- each asset filed once ----------------------------------------------------------------------
    // A repeated entry stood for an asset that shared the identifier of the one it names: it goes to
    // an asset given a fresh identifier that claims the folder and is filed nowhere, else away.
    void BinEntries() {
        BinFolder& root = project_.Assets().Bin();
        std::vector<BinFolder*> folders;
        const std::function<void(BinFolder&)> collect = [&](BinFolder& folder) {
            folders.push_back(&folder);
            for (const BinFolderPtr& sub : folder.Folders())
                collect(*sub);
        };
        collect(root);
        std::unordered_set<const AbstractAsset*> filed;
        for (BinFolder* folder : folders)
            for (const std::weak_ptr<AbstractAsset>& entry : folder->Assets())
                if (const AssetPtr asset = entry.lock())
                    filed.insert(asset.get());
        std::unordered_set<const AbstractAsset*> seen;
        for (BinFolder* folder : folders) {
            AssetWeakPtrList kept;
            bool changed = false;
            for (const std::weak_ptr<AbstractAsset>& entry : folder->Assets()) {
                const AssetPtr asset = entry.lock();
                if (!asset || seen.insert(asset.get()).second) {
                    kept.Append(entry);
                    continue;
                }
                changed = true;
                const auto claims = [&](const AssetPtr& renamed) {
                    const KtID& in = renamed->ParentFolderID();
                    return !filed.count(renamed.get()) &&
                           (in == folder->ID() || (folder == &root && in.IsNull()));
                };
                const auto heir = std::find_if(renamedAssets_.begin(), renamedAssets_.end(), claims);
                if (heir != renamedAssets_.end()) {
                    filed.insert(heir->get());
                    seen.insert(heir->get());
                    kept.Append(*heir);
                } else {
                    repairs_.push_back(
                        {Kind::RepeatedBinEntry, ObjectOf(*asset), asset->Name(), folder->Name()});
                }
            }
            if (changed)
                folder->SetAssets(kept);
        }
    }

    // --- every asset knows the clips and layers that show it ----------------------------------------
    void Users() {
        const AssetList& assets = project_.Assets();
        struct Shown {
            std::vector<AssetInstancePtr> users;
            std::unordered_set<const AbstractAssetInstance*> set;
        };
        std::map<const AbstractAsset*, Shown> shown;
        const auto add = [&](const AssetPtr& asset, const AssetInstancePtr& user) {
            if (!asset)
                return;
            Shown& by = shown[asset.get()];
            by.users.push_back(user);
            by.set.insert(user.get());
        };
        for (const AssetPtr& asset : assets.All())
            if (const auto shot = std::dynamic_pointer_cast<CompositionAsset>(asset))
                for (const LayerPtr& layer : shot->Layers())
                    if (const auto shows = std::dynamic_pointer_cast<AssetLayer>(layer))
                        add(shows->Asset(assets), shows);
        if (const EditorSequencePtr sequence = project_.Sequence()) {
            const auto clips = [&](const auto& list) {
                for (const auto& track : list)
                    for (const SequenceObjectPtr& clip : ClipsOf(*track))
                        add(clip->Asset(assets), clip);
            };
            clips(sequence->VideoTracks());
            clips(sequence->AudioTracks());
        }
        for (const AssetPtr& asset : assets.All()) {
            const Shown& by = shown[asset.get()];
            // The users the file named stay in their order; those it missed follow.
            AssetInstanceList kept;
            std::unordered_set<const AbstractAssetInstance*> listed;
            for (const AssetInstanceWeakPtr& weak : asset->Instances()) {
                const AssetInstancePtr user = weak.lock();
                if (user && by.set.count(user.get()) && listed.insert(user.get()).second)
                    kept.Append(weak);
            }
            for (const AssetInstancePtr& user : by.users)
                if (listed.insert(user.get()).second)
                    kept.Append(AssetInstanceWeakPtr(user));
            const AssetInstanceList& had = asset->Instances();
            const bool same = kept.Count() == had.Count() &&
                              std::equal(kept.begin(), kept.end(), had.begin(),
                                         [](const AssetInstanceWeakPtr& a, const AssetInstanceWeakPtr& b) {
                                             return a.lock() == b.lock();
                                         });
            if (!same)
                asset->SetInstances(kept);
        }
    }

    // --- what the passes promise, checked ----------------------------------------------------------
    // A repair of one reference can undo what was checked of another (a clip taken out with its
    // transitions, a transition's far end taken up), and the views follow each reference between
    // clips by identifier and throw where one leads nowhere. The last pass follows them as the
    // views do and clears each that does not hold, so that a gap the passes above leave is a repair
    // named, not an exception in a view. Each round that clears one takes a reference away, so the
    // rounds end.
    void Verify() {
        const EditorSequencePtr sequence = project_.Sequence();
        if (!sequence)
            return;
        for (bool cleared = true; cleared;) {
            cleared = false;
            const auto check = [&](const auto& list) {
                for (const auto& track : list)
                    for (const SequenceObjectPtr& clip : ClipsOf(*track))
                        cleared |= VerifyClip(*sequence, static_cast<BasicSequenceObject&>(*clip));
            };
            check(sequence->VideoTracks());
            check(sequence->AudioTracks());
        }
    }

    // Whether a reference of the clip was cleared: its partner is another clip of the sequence, and
    // a transition it holds starts (ends) at it and ends (starts) nowhere or at a clip of its track
    // that holds it at that end.
    bool VerifyClip(EditorSequence& sequence, BasicSequenceObject& clip) {
        bool cleared = false;
        if (const KtID& link = clip.LinkedObjectID(); !link.IsNull()) {
            const SequenceObjectPtr partner = sequence.FindObjectByID(link);
            if (!partner || partner->ID() != link || partner.get() == &clip) {
                repairs_.push_back({Kind::DanglingLink, Object::Clip, clip.Name(), {}});
                clip.ClearLinkedObject();
                cleared = true;
            }
        }
        if (const TransitionPtr out = clip.OutgoingTransition()) {
            if (out->FromObject() != clip.ID()) {
                repairs_.push_back({Kind::HeldElsewhere, Object::Transition, NameOf(*out), clip.Name()});
                clip.ClearOutgoingTransition();
                cleared = true;
            } else if (const KtID& to = out->ToObject(); !to.IsNull()) {
                const BasicSequenceObject* next = Neighbour(sequence, clip, to);
                if (!next || next->IncomingTransition() != out) {
                    repairs_.push_back(
                        {Kind::DanglingTransition, Object::Transition, NameOf(*out), clip.Name()});
                    out->ClearToObject();
                    cleared = true;
                }
            }
        }
        if (const TransitionPtr in = clip.IncomingTransition()) {
            if (in->ToObject() != clip.ID()) {
                repairs_.push_back({Kind::HeldElsewhere, Object::Transition, NameOf(*in), clip.Name()});
                clip.ClearIncomingTransition();
                cleared = true;
            } else if (const KtID& from = in->FromObject(); !from.IsNull()) {
                const BasicSequenceObject* previous = Neighbour(sequence, clip, from);
                if (!previous || previous->OutgoingTransition() != in) {
                    repairs_.push_back(
                        {Kind::DanglingTransition, Object::Transition, NameOf(*in), clip.Name()});
                    in->ClearFromObject();
                    cleared = true;
                }
            }
        }
        return cleared;
    }

    Project& project_;
    std::vector<DocumentRepair> repairs_;
    std::unordered_set<KtID> taken_;
    std::unordered_set<const Transition*> seenTransitions_;
    std::vector<AssetPtr> renamedAssets_;
};

std::vector<DocumentRepair> DocumentCheck::Repair(Project& project) {
    return Pass(project).Run();
}

} // namespace oxel::project
