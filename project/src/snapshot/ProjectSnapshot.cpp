/*
 * Takes copies of a project that share whatever did not change since the one before, builds a
 * project from such a copy, and brings a project built earlier up to a newer copy. Take compares
 * identifiers and revisions of assets, layers, tracks and clips with the previous snapshot and
 * reuses the entries that match, so equal pointers in two snapshots mean an unchanged part. Follow
 * relies on that to replace just what differs. The clips, layers and plain assets in a snapshot
 * are copied as data alone, and a project receives further copies of them. Assets come before the
 * sequence in both directions, since clips are linked to assets.
 */
#include <project/ProjectSnapshot.h>

#include <project/AbstractLayer.h>
#include <project/AbstractPluginManager.h>
#include <project/AssetLayer.h>
#include <project/AudioObject.h>
#include <project/BasicSequenceObject.h>
#include <project/CompositionAsset.h>
#include <project/EditorSequence.h>
#include <project/EffectInstance.h>
#include <project/GradeLayer.h>
#include <project/Project.h>
#include <project/PropertyManager.h>
#include <project/SequenceObjectList.h>
#include <project/SequenceTracks.h>
#include <project/TextLayer.h>
#include <project/Transition.h>
#include <project/VisualObject.h>

#include "../assets/AssetInstanceComposition.h"
#include "../document/ProjectImpl.h"
#include "../sequence/SequenceObjectData.h"

#include <algorithm>
#include <iterator>
#include <stdexcept>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace oxel::project {

namespace {

// Chosen by the type of the track, so that TakeTracks serves both kinds. The fields of the other
// kind keep their defaults in the entry.
void TakeOwnValues(const VideoTrack& track, ProjectSnapshot::TrackEntry& entry) {
    entry.visible = track.IsVisible();
}
void TakeOwnValues(const AudioTrack& track, ProjectSnapshot::TrackEntry& entry) {
    entry.muted = track.IsMuted();
    entry.level = track.Level();
}
// The counterpart of TakeOwnValues, used when a copy follows. Comparing first means that no setter
// runs for a value that already agrees.
void GiveOwnValues(VideoTrack& track, const ProjectSnapshot::TrackEntry& entry) {
    if (track.IsVisible() != entry.visible)
        track.SetVisible(entry.visible);
}
void GiveOwnValues(AudioTrack& track, const ProjectSnapshot::TrackEntry& entry) {
    if (track.IsMuted() != entry.muted)
        track.SetMuted(entry.muted);
    if (track.Level() != entry.level)
        track.SetLevel(entry.level);
}

// Gives one entry for each track that is not null, in the order of the list. With previous null
// nothing can be shared and the clips are copied afresh; copied is raised by one for each clip
// copied.
template <typename TrackList>
std::vector<ProjectSnapshot::TrackEntry> TakeTracks(const TrackList& tracks,
                                                    const std::vector<ProjectSnapshot::TrackEntry>* previous,
                                                    std::size_t& copied) {
    // Points into *previous, which has to stay unchanged until the entries have been taken.
    std::unordered_map<kcore::KtID, const ProjectSnapshot::TrackEntry*> before;
    if (previous)
        for (const ProjectSnapshot::TrackEntry& entry : *previous)
            before.emplace(entry.id, &entry);
    std::vector<ProjectSnapshot::TrackEntry> taken;
    taken.reserve(tracks.size());
    for (const auto& track : tracks) {
        if (!track)
            continue;
        const std::uint64_t revision = track->Revision();
        const auto old = before.find(track->ID());
        // The track as a whole is unchanged: copying its entry shares the list of clips by
        // pointer, and FollowTracks later knows an untouched track by that same pointer.
        if (old != before.end() && old->second->revision == revision) {
            taken.push_back(*old->second);
            continue;
        }
        // Some clip of the track changed (or the track is new): its unchanged clips are shared.
        // Clips mostly stand where they stood, so the one at the same place is tried first and the
        // table of all is made only when the order changed.
        const std::vector<ProjectSnapshot::ClipEntry>* oldClips =
            old != before.end() ? old->second->clips.get() : nullptr;
        std::unordered_map<kcore::KtID, const ProjectSnapshot::ClipEntry*> clipsBefore;
        bool tabled = false;
        auto clips = std::make_shared<std::vector<ProjectSnapshot::ClipEntry>>();
        const SequenceObjectList& objects = track->Objects();
        clips->reserve(objects.Count());
        for (std::uint32_t i = 0; i < objects.Count(); ++i) {
            const ConstSequenceObjectPtr clip = objects[i];
            if (!clip)
                continue;
            const std::uint64_t clipRevision = clip->Revision();
            const ProjectSnapshot::ClipEntry* kept = nullptr;
            // The place i counts empty places of the list too, while the old entries have none, so
            // after an empty place the two no longer line up. The identifier is compared for that
            // reason, and the table below finds the clips that are out of step.
            if (oldClips && i < oldClips->size() && (*oldClips)[i].id == clip->ID()) {
                kept = &(*oldClips)[i];
            } else if (oldClips) {
                if (!tabled) {
                    for (const ProjectSnapshot::ClipEntry& entry : *oldClips)
                        clipsBefore.emplace(entry.id, &entry);
                    tabled = true;
                }
                const auto found = clipsBefore.find(clip->ID());
                if (found != clipsBefore.end())
                    kept = found->second;
            }
            // An entry found by identifier is reused only at the same revision. With clips A, B
            // and C of which B was edited, A and C share their old copies, B is copied again and
            // copied rises by 1.
            if (kept && kept->revision == clipRevision) {
                clips->push_back(*kept);
                continue;
            }
            clips->push_back(
                {clip->ID(), clipRevision, ProjectSnapshot::CopyClip(*clip, EffectCopy::DataOnly)});
            ++copied;
        }
        ProjectSnapshot::TrackEntry entry{track->ID(), revision, std::move(clips)};
        TakeOwnValues(*track, entry);
        taken.push_back(std::move(entry));
    }
    return taken;
}

// Notes who uses an asset as plain identifiers, not as pointers, so that the snapshot holds no
// live object and RestoreUsers can look up the counterparts in another project.
std::shared_ptr<const std::vector<ProjectSnapshot::AssetUser>> TakeUsers(const AbstractAsset& asset,
                                                                         const AssetList& assets) {
    auto users = std::make_shared<std::vector<ProjectSnapshot::AssetUser>>();
    for (const AssetInstanceWeakPtr& link : asset.Instances()) {
        // The links are weak: a user that is already gone is left out.
        const AssetInstancePtr user = link.lock();
        if (!user)
            continue;
        ProjectSnapshot::AssetUser taken{user->AssetInstanceType(), user->ID(), kcore::KtID()};
        // A layer is not found through the sequence, as a clip is, so it also needs its
        // composition and its place there. A layer whose composition cannot be found, or no longer
        // lists it, is left out.
        if (taken.type == AbstractAssetInstance::AssetLayerInstance) {
            if (!AssetLayerCompositionID(*user, taken.composition))
                continue;
            const auto composition =
                std::dynamic_pointer_cast<CompositionAsset>(assets.GetByID(taken.composition));
            if (!composition)
                continue;
            const ConstPtrView<LayerList> layers = std::as_const(*composition).Layers();
            const auto at = std::find_if(layers.begin(), layers.end(), [&](const auto& layer) {
                return layer && layer->ID() == user->ID();
            });
            if (at == layers.end())
                continue;
            taken.layer = static_cast<std::size_t>(std::distance(layers.begin(), at));
        }
        users->push_back(taken);
    }
    return users;
}

// A walk from the front; null when nothing matches. The pointer leads into the vector and holds
// only as long as that is not changed.
template <typename Entry>
auto FindEntry(const std::vector<Entry>& entries, const kcore::KtID& id) -> const Entry* {
    for (const Entry& entry : entries)
        if (entry.id == id)
            return &entry;
    return nullptr;
}

} // namespace

// Null for an unknown identifier. For a composition this is the copy of its values alone; its
// layers are in the table of the entry.
std::shared_ptr<const AbstractAsset> ProjectSnapshot::Asset(const kcore::KtID& id) const {
    const AssetEntry* entry = FindEntry(assets_, id);
    return entry ? entry->asset : nullptr;
}

// Video tracks are searched before audio tracks, and the first clip with the identifier is
// returned.
std::shared_ptr<const AbstractSequenceObject> ProjectSnapshot::Clip(const kcore::KtID& id) const {
    for (const auto* tracks : {&videoTracks_, &audioTracks_})
        for (const TrackEntry& track : *tracks)
            if (const ClipEntry* entry = FindEntry(*track.clips, id))
                return entry->clip;
    return nullptr;
}

namespace {

// A fresh table is cut in runs of this many layers; a run that grows by inserts is cut at twice as
// many. Small enough that one layer changed copies little of a shot of thousands, large enough that
// the list of runs stays short.
constexpr std::size_t kRunLength = 32;

// The next layer of the list from it on (a composition's list may hold an empty place).
using LayerWalk = ConstPtrView<LayerList>::const_iterator;

// The end is tested before the place is read, so a list that ends in empty places gives end.
LayerWalk SkipEmpty(LayerWalk it, const LayerWalk& end) {
    while (it != end && !*it)
        ++it;
    return it;
}

// Whether the layers from it on are those of run, each at the revision the run copied it at; at is
// then moved past them.
bool RunStandsAt(const ProjectSnapshot::LayerTable::Run& run, LayerWalk& at, const LayerWalk& end) {
    LayerWalk it = at;
    for (const ProjectSnapshot::LayerEntry& entry : run) {
        it = SkipEmpty(it, end);
        if (it == end || (*it)->ID() != entry.id || (*it)->Revision() != entry.revision)
            return false;
        ++it;
    }
    at = it;
    return true;
}

} // namespace

std::shared_ptr<const AbstractAsset>
ProjectSnapshot::TakeComposition(const CompositionAsset& composition, const AssetEntry* previous,
                                 std::shared_ptr<const LayerTable>& table, std::size_t& copied) {
    // Something lasting for the reference below to bind to when there is no table before, so that
    // the rest needs no special case for null.
    static const std::vector<std::shared_ptr<const LayerTable::Run>> none;
    const std::vector<std::shared_ptr<const LayerTable::Run>>& before =
        previous && previous->layers ? previous->layers->runs_ : none;
    auto taken = std::make_shared<LayerTable>();
    // A guess at the number of runs: 100 new layers give 100 / 32 + 1 = 4.
    taken->runs_.reserve(std::max<std::size_t>(before.size(), composition.Layers().size() / kRunLength + 1));

    // Where the layers reached stand in the table before, were nothing inserted or removed: the run
    // next expected and the place in it. A layer's entry is looked for there first, then by
    // identifier among all (a table made only when a layer moved, came or went).
    std::size_t run = 0;
    std::size_t place = 0;
    std::unordered_map<kcore::KtID, const LayerEntry*> byId;
    bool tabled = false;
    const auto entryBefore = [&](const AbstractLayer& layer) -> const LayerEntry* {
        if (run < before.size() && place < before[run]->size() && (*before[run])[place].id == layer.ID())
            return &(*before[run])[place];
        if (before.empty())
            return nullptr;
        if (!tabled) {
            for (const std::shared_ptr<const LayerTable::Run>& each : before)
                for (const LayerEntry& entry : *each)
                    byId.emplace(entry.id, &entry);
            tabled = true;
        }
        const auto found = byId.find(layer.ID());
        return found == byId.end() ? nullptr : found->second;
    };

    // The run being filled with single layers. Closing it counts its layers and hands it to the
    // table as const, so it is not altered afterwards. An empty run is not added, hence the runs
    // of a table hold at least one layer.
    std::shared_ptr<LayerTable::Run> open;
    const auto close = [&] {
        if (open && !open->empty()) {
            taken->size_ += open->size();
            taken->runs_.push_back(std::move(open));
        }
        open.reset();
    };
    const ConstPtrView<LayerList> layers = composition.Layers();
    const LayerWalk end = layers.end();
    LayerWalk it = SkipEmpty(layers.begin(), end);
    // With old runs of 32 and 32 layers and a new one inserted at place 5, the first run no longer
    // stands. Its layers are taken one by one into an open run, 31 of them still found at the run
    // expected, the last one a step later. Then the second run stands whole: the open run is
    // closed with 33 layers, the second is shared, and one layer has been copied.
    while (it != end) {
        // A run of the table before that stands here whole is shared: the one expected, or when
        // layers were inserted or removed in it, one of the next two.
        bool shared = false;
        for (std::size_t k = run; !shared && k < before.size() && k < run + 3; ++k)
            if (RunStandsAt(*before[k], it, end)) {
                // The single layers gathered so far stand before this run, so they must go into
                // the table first or the order of the layers would change.
                close();
                taken->size_ += before[k]->size();
                taken->runs_.push_back(before[k]);
                // The layers after this run are expected at the start of the next one. Runs
                // skipped over by the search are not tried as a whole again, but their layers can
                // still be found by identifier.
                run = k + 1;
                place = 0;
                shared = true;
            }
        if (shared) {
            it = SkipEmpty(it, end);
            continue;
        }
        const AbstractLayer& layer = **it;
        const LayerEntry* kept = entryBefore(layer);
        // The revision of the project's own layer is what goes into the entry, not that of the
        // copy, since a later Take compares it with the project's layer again.
        const std::uint64_t revision = layer.Revision();
        if (!open) {
            open = std::make_shared<LayerTable::Run>();
            open->reserve(std::min(kRunLength, layers.size()));
        }
        // The old entry brings its layer pointer along, and FollowComposition takes equal pointers
        // as unchanged.
        if (kept && kept->revision == revision) {
            open->push_back(*kept);
        } else {
            LayerPtr own = layer.Keep(EffectCopy::DataOnly);
            // Readers find the composition through the layer, which a layer placed by hand may not
            // name.
            if (own->ParentCompositionID() != composition.ID())
                own->SetParentComposition(composition.ID());
            open->push_back({layer.ID(), revision, std::move(own)});
            ++copied;
        }
        // One layer taken moves the expected place on by one, also for a layer that is new. The
        // place may then be off, which costs a lookup by identifier but gives no wrong entry.
        if (run < before.size() && ++place >= before[run]->size()) {
            ++run;
            place = 0;
        }
        // 32 layers in a first table, 64 once there is one before, so the run of 33 in the example
        // stays in one piece and can be shared whole next time.
        if (open->size() >= (before.empty() ? kRunLength : 2 * kRunLength))
            close();
        it = SkipEmpty(++it, end);
    }
    close();
    table = std::move(taken);
    // The values alone: the layers are the table's.
    return composition.KeepLayers([](const AbstractLayer&) { return LayerPtr(); });
}

// When the project's revision has not moved, the previous snapshot itself is returned, so a caller
// can tell by the pointer that nothing changed. Otherwise a new one is built, and without a
// previous one everything in it is copied.
ProjectSnapshotPtr ProjectSnapshot::Take(const Project& project, const ProjectSnapshotPtr& previous) {
    if (previous && previous->revision_ == project.Revision())
        return previous;
    auto taken = std::make_shared<ProjectSnapshot>();
    taken->revision_ = project.Revision();

    std::unordered_map<kcore::KtID, const AssetEntry*> before;
    bool tabled = false;
    const AssetPtrList& assets = project.Assets().All();
    taken->assets_.reserve(assets.size());
    for (const AssetPtr& asset : assets) {
        if (!asset)
            continue;
        const std::uint64_t revision = asset->Revision();
        const AssetEntry* kept = nullptr;
        // Counts the entries taken and not the places of the list. Empty places are skipped in
        // both snapshots, so unchanged assets line up even behind one.
        const std::size_t at = taken->assets_.size();
        if (previous && at < previous->assets_.size() && previous->assets_[at].id == asset->ID()) {
            kept = &previous->assets_[at];
        } else if (previous) {
            if (!tabled) {
                for (const AssetEntry& entry : previous->assets_)
                    before.emplace(entry.id, &entry);
                tabled = true;
            }
            const auto found = before.find(asset->ID());
            if (found != before.end())
                kept = found->second;
        }
        if (kept && kept->revision == revision) {
            taken->assets_.push_back(*kept);
            continue;
        }
        const AbstractAsset& source = *asset;
        // Entered with the asset and the layers still null; the branch below fills the asset and,
        // for a composition, the table of layers as well.
        AssetEntry entry{asset->ID(), revision, nullptr, TakeUsers(source, project.Assets()), nullptr};
        // A changed composition still gets its old entry handed in, although the revisions differ:
        // that is how its unchanged runs and layers are shared. Other assets are copied whole.
        if (source.Type() == AssetType::CompositionAsset)
            entry.asset =
                TakeComposition(static_cast<const CompositionAsset&>(source),
                                kept && kept->layers ? kept : nullptr, entry.layers, taken->copiedLayers_);
        else
            entry.asset = CopyAsset(source, EffectCopy::DataOnly);
        taken->assets_.push_back(std::move(entry));
        ++taken->copiedAssets_;
    }

    taken->colorBitDepth_ = project.Settings().ColorBitDepth();
    taken->projectId_ = project.ID();
    taken->projectName_ = project.Name();
    // Without a sequence the frame and the settings stay null, which AssembleSequence and
    // CanFollow read as a project that has none.
    if (const std::shared_ptr<const EditorSequence> sequence = project.Sequence()) {
        const EditorSequence& edited = *sequence;
        taken->sequenceFrame_ = edited.CopyWithoutClips();
        // Equal settings share one object with the previous snapshot.
        if (previous && previous->sequenceSettings_ && *previous->sequenceSettings_ == edited.Settings())
            taken->sequenceSettings_ = previous->sequenceSettings_;
        else
            taken->sequenceSettings_ = std::make_shared<const AudioVideoSettings>(edited.Settings());
        taken->videoTracks_ = TakeTracks(edited.VideoTracks(), previous ? &previous->videoTracks_ : nullptr,
                                         taken->copiedClips_);
        taken->audioTracks_ = TakeTracks(edited.AudioTracks(), previous ? &previous->audioTracks_ : nullptr,
                                         taken->copiedClips_);
    }
    return taken;
}

AssetPtr ProjectSnapshot::CopyAsset(const AbstractAsset& asset, EffectCopy effects) {
    return asset.Keep(effects);
}

// The asset of a composition's entry carries no layers, so they are put back here: the values are
// copied first, then a copy of each layer in the table is appended in order. A table exists only
// for a composition, which is what makes the cast below valid.
AssetPtr ProjectSnapshot::CopyAsset(const AssetEntry& entry, EffectCopy effects) {
    if (!entry.layers)
        return CopyAsset(*entry.asset, effects);
    const auto& values = static_cast<const CompositionAsset&>(*entry.asset);
    CompositionAssetPtr copy = values.KeepLayers([](const AbstractLayer&) { return LayerPtr(); });
    LayerList layers;
    for (const LayerEntry& layer : *entry.layers)
        layers.Append(layer.layer->Keep(effects));
    copy->SetLayers(layers);
    return copy;
}

// Whatever is not visual is cast to audio unchecked, so a further kind of clip needs a branch of
// its own before it can come here.
SequenceObjectPtr ProjectSnapshot::CopyClip(const AbstractSequenceObject& clip, EffectCopy effects) {
    if (clip.Type() == ObjectType_Visual)
        return VisualObject::Keep(static_cast<const VisualObject&>(clip), effects);
    return AudioObject::Keep(static_cast<const AudioObject&>(clip), effects);
}

namespace {

// Compares identifiers and order alone; the clips and values of the tracks may differ.
bool SameTracks(const std::vector<ProjectSnapshot::TrackEntry>& a,
                const std::vector<ProjectSnapshot::TrackEntry>& b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].id != b[i].id)
            return false;
    return true;
}

// Holds when the project's tracks are those of the entries, place by place. An empty place fails
// the test, because FollowTracks steps through both with one index and reads each track.
template <typename TrackList>
bool TracksStandAs(const TrackList& tracks, const std::vector<ProjectSnapshot::TrackEntry>& entries) {
    if (tracks.size() != entries.size())
        return false;
    std::size_t i = 0;
    for (const auto& track : tracks)
        if (!track || track->ID() != entries[i++].id)
            return false;
    return true;
}

} // namespace

// The copy's own composition brought to the snapshot's in place: its values, and a copy set up for
// this copy of each layer whose snapshot copy the two entries do not share. Null, changing nothing,
// when the copy holds no such composition.
AssetPtr ProjectSnapshot::FollowComposition(const AssetPtr& own, const AssetEntry& from,
                                            const AssetEntry& to) {
    // Gives null both for a missing asset and for one of another type; Follow then makes a fresh
    // copy.
    const auto composition = std::dynamic_pointer_cast<CompositionAsset>(own);
    if (!composition)
        return nullptr;
    const LayerList& mineNow = composition->Layers();
    // Mostly one value of a layer or two changed and every layer stands where it stood: those are
    // swapped one by one, the others not even looked up.
    if (from.layers->size() == to.layers->size() && mineNow.size() == to.layers->size()) {
        // Place and new layer of those that differ. Nothing is replaced during the walk, so an
        // order that turns out different near the end has not touched the composition yet.
        std::vector<std::pair<std::size_t, const AbstractLayer*>> changed;
        bool sameOrder = true;
        auto mine = mineNow.begin();
        auto before = from.layers->begin();
        auto after = to.layers->begin();
        for (std::size_t i = 0; sameOrder && after != to.layers->end(); ++i, ++mine, ++before, ++after) {
            sameOrder = before->id == after->id && *mine && (*mine)->ID() == after->id;
            if (sameOrder && before->layer != after->layer)
                changed.emplace_back(i, after->layer.get());
        }
        // Up to 8 changed layers are replaced in place: 3 changed among 500 mean three new copies.
        // From 9 on, or when the order differs, the list is put together anew below, still reusing
        // the unchanged layers.
        if (sameOrder && changed.size() <= 8) {
            composition->FollowValues(static_cast<const CompositionAsset&>(*to.asset));
            for (const auto& [i, layer] : changed)
                composition->ReplaceLayer(i, layer->Keep(EffectCopy::SetUp));
            return composition;
        }
    }
    std::unordered_map<kcore::KtID, const AbstractLayer*> shared;
    for (const LayerEntry& entry : *from.layers)
        shared.emplace(entry.id, entry.layer.get());
    // Holds the layers themselves, so those to be reused live on while the list is replaced.
    std::unordered_map<kcore::KtID, LayerPtr> held;
    for (const LayerPtr& layer : composition->Layers())
        if (layer)
            held.emplace(layer->ID(), layer);
    LayerList layers;
    for (const LayerEntry& entry : *to.layers) {
        const auto was = shared.find(entry.id);
        const auto mine = held.find(entry.id);
        // A layer is reused when both snapshots share its copy and this composition still holds
        // it. Going from A, B, C to A, a changed C and D, A is reused, C and D are copied and set
        // up, and B drops out.
        if (was != shared.end() && was->second == entry.layer.get() && mine != held.end())
            layers.Append(mine->second);
        else
            layers.Append(entry.layer->Keep(EffectCopy::SetUp));
    }
    composition->FollowValues(static_cast<const CompositionAsset&>(*to.asset));
    composition->SetLayers(layers);
    return composition;
}

// A clip kept by a follow may still hold the copy of its asset that the follow swapped: it is given
// the one the copy now holds.
void ProjectSnapshot::RelinkAssetOf(const AbstractSequenceObject& clip, const AssetList& assets) {
    // The clip is const, but its record is reached through a pointer and can be written.
    // Identifier and type come from the clip itself, so the link is asked for the same asset
    // again, now in the list given.
    ClipAssetLink& link = static_cast<const BasicSequenceObject&>(clip).data_->asset;
    link.SetStored(clip.AssetID(), clip.AssetType());
    link.Link(assets);
}

// The tracks, from and to must name the same tracks in the same order. Follow checks this
// beforehand; here they are simply read by one index.
template <typename TrackList>
void ProjectSnapshot::FollowTracks(TrackList& tracks, const std::vector<TrackEntry>& from,
                                   const std::vector<TrackEntry>& to,
                                   const std::unordered_set<kcore::KtID>& swapped, const AssetList& assets) {
    std::size_t i = 0;
    for (const auto& track : tracks) {
        const ProjectSnapshot::TrackEntry& before = from[i];
        const ProjectSnapshot::TrackEntry& after = to[i++];
        SequenceObjectList& objects = track->Objects();
        // Nothing in the track changed, yet a clip in it may use an asset that was swapped. Such
        // clips are linked anew and the rest of the track is left as it is.
        if (before.revision == after.revision && before.clips == after.clips) {
            if (!swapped.empty())
                for (std::uint32_t k = 0; k < objects.Count(); ++k)
                    if (swapped.count(objects[k]->AssetID()))
                        RelinkAssetOf(*objects[k], assets);
            continue;
        }
        GiveOwnValues(*track, after);
        std::unordered_map<kcore::KtID, std::uint64_t> revisions;
        for (const ProjectSnapshot::ClipEntry& entry : *before.clips)
            revisions.emplace(entry.id, entry.revision);
        // Keeps the present clips by identifier, so that they can still be put back after the list
        // has been cleared.
        std::unordered_map<kcore::KtID, SequenceObjectPtr> held;
        bool sameOrder = objects.Count() == after.clips->size();
        for (std::uint32_t k = 0; k < objects.Count(); ++k) {
            held.emplace(objects[k]->ID(), objects[k]);
            sameOrder = sameOrder && objects[k]->ID() == (*after.clips)[k].id;
        }
        std::vector<std::pair<SequenceObjectPtr, SequenceObjectPtr>> swaps; // kept, copy
        std::vector<SequenceObjectPtr> next;
        next.reserve(after.clips->size());
        for (const ProjectSnapshot::ClipEntry& entry : *after.clips) {
            const auto revision = revisions.find(entry.id);
            const auto found = held.find(entry.id);
            SequenceObjectPtr clip;
            // The clip of the copy stays when its revision is the same in both snapshots and the
            // track still holds it. Otherwise a new copy is made from the snapshot's, which itself
            // never goes into a project.
            if (revision != revisions.end() && revision->second == entry.revision && found != held.end()) {
                clip = found->second;
                if (swapped.count(clip->AssetID()))
                    RelinkAssetOf(*clip, assets);
            } else {
                clip = ProjectSnapshot::CopyClip(*entry.clip);
                if (found != held.end())
                    swaps.emplace_back(found->second, clip);
            }
            next.push_back(std::move(clip));
        }
        // Clips in the same order are swapped one by one, which keeps the others registered.
        if (sameOrder && swaps.size() < next.size()) {
            // With the order unchanged every clip wanted is already present under its identifier,
            // so each new copy has a counterpart in swaps and none is missed. The old clip goes
            // out before its replacement comes in at its start frame.
            for (const auto& [kept, copy] : swaps) {
                objects.Remove(kept);
                objects.Insert(copy, copy->StartFrame());
            }
            continue;
        }
        // Reached when clips came, went or moved, or when all of them changed: the track is
        // emptied and filled in the new order, reused clips included.
        objects.Clear();
        for (const SequenceObjectPtr& clip : next)
            objects.Insert(clip, clip->StartFrame());
    }
}

// Null when the snapshot has no sequence.
std::shared_ptr<EditorSequence> ProjectSnapshot::AssembleSequence(const ProjectSnapshot& snapshot) {
    if (!snapshot.sequenceFrame_)
        return nullptr;
    // Copied once more, so that the clips go into a sequence of the project's own and the
    // snapshot's frame stays empty for the next use.
    EditorSequencePtr sequence = snapshot.sequenceFrame_->CopyWithoutClips();
    const auto fill = [](const auto& tracks, const std::vector<TrackEntry>& entries) {
        std::size_t i = 0;
        for (const auto& track : tracks) {
            SequenceObjectList& objects = track->Objects();
            for (const ClipEntry& entry : *entries.at(i).clips) {
                SequenceObjectPtr clip = CopyClip(*entry.clip);
                objects.Insert(clip, clip->StartFrame());
            }
            ++i;
        }
    };
    // The filling pairs tracks and entries by place, so the counts are checked before the first
    // clip goes in.
    if (sequence->VideoTracks().size() != snapshot.videoTracks_.size() ||
        sequence->AudioTracks().size() != snapshot.audioTracks_.size())
        throw std::logic_error("The snapshot's tracks do not stand as its sequence's.");
    fill(sequence->VideoTracks(), snapshot.videoTracks_);
    fill(sequence->AudioTracks(), snapshot.audioTracks_);
    // One transition joins two clips, as a file's reader joins them: the clip it ends takes the
    // one the clip it starts from holds.
    for (const VideoTrackPtr& track : sequence->VideoTracks())
        for (std::uint32_t i = 0; i < track->Objects().Count(); ++i) {
            const SequenceObjectPtr& clip = track->Objects()[i];
            SequenceObjectData& record = *static_cast<BasicSequenceObject&>(*clip).data_;
            // A clip without an incoming transition, or with one that names no clip to start from,
            // keeps what it has.
            if (!record.incoming || record.incoming->FromObject().IsNull())
                continue;
            // Looks through the whole sequence, which is why this runs only after the tracks are
            // filled. If the clip, or its outgoing transition, is not found, the incoming one
            // stays a copy of its own.
            if (const SequenceObjectPtr from = sequence->FindObjectByID(record.incoming->FromObject()))
                if (const TransitionPtr joined = from->OutgoingTransition())
                    record.incoming = joined;
        }
    return sequence;
}

// Tells the assets of a project who uses them, from the identifiers noted by TakeUsers. Assets and
// sequence must already be in place, as the users are looked up there; a record whose asset or
// user is not found is passed over.
void ProjectSnapshot::RestoreUsers(Project& project, const ProjectSnapshot& snapshot) {
    const EditorSequencePtr sequence = project.Sequence();
    for (const AssetEntry& entry : snapshot.assets_) {
        if (!entry.users || entry.users->empty())
            continue;
        const AssetPtr asset = project.Assets().GetByID(entry.id);
        if (!asset)
            continue;
        for (const AssetUser& record : *entry.users) {
            AssetInstancePtr user;
            if (record.type == AbstractAssetInstance::VisualObjectInstance && sequence)
                user = sequence->FindVisualObjectByID(record.id);
            else if (record.type == AbstractAssetInstance::AudioObjectInstance && sequence)
                user = sequence->FindAudioObjectByID(record.id);
            else if (record.type == AbstractAssetInstance::AssetLayerInstance)
                if (const auto composition = std::dynamic_pointer_cast<CompositionAsset>(
                        project.Assets().GetByID(record.composition))) {
                    const LayerList& layers = composition->Layers();
                    // The place comes from the snapshot, so it is checked against the list before
                    // it is used.
                    if (record.layer < layers.size())
                        user = std::dynamic_pointer_cast<AbstractAssetInstance>(layers[record.layer]);
                }
            if (user)
                asset->AddInstance(user);
        }
    }
}

// Two snapshots can be followed when both or neither have a sequence and their tracks are the same
// in the same order. Assets, clips and settings may differ freely.
bool ProjectSnapshot::CanFollow(const ProjectSnapshot& from, const ProjectSnapshot& to) {
    return (from.sequenceSettings_ != nullptr) == (to.sequenceSettings_ != nullptr) &&
           SameTracks(from.videoTracks_, to.videoTracks_) && SameTracks(from.audioTracks_, to.audioTracks_);
}

// Brings a project that stands as from to the state of to. The tests come before the first change,
// so false means that the project is untouched and has to be built anew. With one clip edited, the
// assets stay, the other tracks are left alone and that clip is swapped.
bool ProjectSnapshot::Follow(Project& copy, const ProjectSnapshot& from, const ProjectSnapshot& to,
                             const std::function<void(const AssetPtr&)>& prepare) {
    const EditorSequencePtr sequence = copy.Sequence();
    if (!CanFollow(from, to) || (sequence != nullptr) != (to.sequenceSettings_ != nullptr))
        return false;
    if (sequence && (!TracksStandAs(sequence->VideoTracks(), to.videoTracks_) ||
                     !TracksStandAs(sequence->AudioTracks(), to.audioTracks_)))
        return false;

    std::unordered_map<kcore::KtID, const AssetEntry*> before;
    for (const AssetEntry& entry : from.assets_)
        before.emplace(entry.id, &entry);
    const AssetList& assets = copy.Assets();
    AssetPtrList next;
    std::vector<AssetPtr> fresh;
    std::unordered_set<kcore::KtID> swapped;
    for (const AssetEntry& entry : to.assets_) {
        const auto previous = before.find(entry.id);
        AssetPtr asset;
        // An unchanged asset is the one the project already has. A changed composition is brought
        // up to date in place, remains the same object and so does not count as swapped. Should
        // either way give null, the copy below steps in.
        if (previous != before.end() && previous->second->revision == entry.revision)
            asset = assets.GetByID(entry.id);
        else if (previous != before.end() && previous->second->layers && entry.layers)
            asset = FollowComposition(assets.GetByID(entry.id), *previous->second, entry);
        // New assets, and changed ones that could not be updated in place. They go into swapped
        // too, because clips and layers may still hold the object they replace.
        if (!asset) {
            asset = CopyAsset(entry);
            fresh.push_back(asset);
            swapped.insert(entry.id);
        }
        next.Append(std::move(asset));
    }
    const AssetPtrList& now = assets.All();
    bool same = now.size() == next.size();
    for (std::size_t i = 0; same && i < next.size(); ++i)
        same = now[i] == next[i];
    // Assets that are going away count as swapped as well, so that their users do not hold on to
    // them. This is done before the list is replaced, while now still names them.
    for (const AssetPtr& asset : now)
        if (asset && !same && !to.Asset(asset->ID()))
            swapped.insert(asset->ID());
    // An unchanged list is not written at all.
    if (!same)
        copy.Assets().Mutate([&](AssetPtrList& list) { list = next; });
    // Layers of the assets kept may have found one swapped.
    if (!swapped.empty())
        for (const AssetPtr& asset : next)
            if (asset->Type() == AssetType::CompositionAsset)
                for (const LayerPtr& layer : static_cast<CompositionAsset&>(*asset).Layers())
                    if (layer && layer->Type() == LayerType::AssetLayer &&
                        swapped.count(static_cast<const AssetLayer&>(*layer).AssetID()))
                        static_cast<AssetLayer&>(*layer).ForgetAsset();
    // Called for fresh copies alone, once they are in the project's list; a composition updated in
    // place is not passed on.
    if (prepare)
        for (const AssetPtr& asset : fresh)
            prepare(asset);

    if (copy.Settings().ColorBitDepth() != to.colorBitDepth_)
        copy.Settings().SetColorBitDepth(to.colorBitDepth_);
    // The tracks come after the assets, since clips are linked against the new list.
    if (sequence) {
        // Read through a const reference for the comparison; the access for writing is taken only
        // when the settings differ.
        if (!(static_cast<const EditorSequence&>(*sequence).Settings() == *to.sequenceSettings_))
            sequence->Settings() = *to.sequenceSettings_;
        FollowTracks(sequence->VideoTracks(), from.videoTracks_, to.videoTracks_, swapped, copy.Assets());
        FollowTracks(sequence->AudioTracks(), from.audioTracks_, to.audioTracks_, swapped, copy.Assets());
    }
    return true;
}

// Builds a whole project from a snapshot, which is not altered: the assets and clips put in are
// copies made here. The assets and the sequence are filled in first, then LinkParts runs, and the
// users are restored last.
ProjectPtr Project::CreateFromSnapshot(const ProjectSnapshot& snapshot,
                                       const std::wstring& texturesFolderPath,
                                       const std::shared_ptr<AbstractPluginManager>& pluginManager) {
    ProjectPtr project = std::make_shared<Project>();
    Project_Impl& impl = *project->impl_;
    impl.id = snapshot.ProjectID();
    impl.name = snapshot.ProjectName();
    impl.pluginManager = pluginManager;
    impl.textureCache.SetTexturesFolderPath(texturesFolderPath);
    impl.settings.SetColorBitDepth(snapshot.ColorBitDepth());
    AssetPtrList assets;
    for (const ProjectSnapshot::AssetEntry& entry : snapshot.Assets())
        assets.Append(ProjectSnapshot::CopyAsset(entry));
    impl.assets.Mutate([&](AssetPtrList& list) { list = std::move(assets); });
    impl.sequence = ProjectSnapshot::AssembleSequence(snapshot);
    project->LinkParts();
    // Finds users through the finished project, so it cannot come before the assets and the
    // sequence are set.
    ProjectSnapshot::RestoreUsers(*project, snapshot);
    if (pluginManager)
        pluginManager->SetCurrentProject(project);
    return project;
}

// The last snapshot is kept and handed to Take as the previous one, so a call costs a copy of what
// changed in between. It is replaced only after Take has returned, because Take reads from it
// until then.
std::shared_ptr<const ProjectSnapshot> Project::Snapshot() {
    impl_->snapshot = ProjectSnapshot::Take(*this, impl_->snapshot);
    return impl_->snapshot;
}

} // namespace oxel::project
