#include <project/ProjectSnapshot.h>

#include <project/AbstractLayer.h>
#include <project/AudioObject.h>
#include <project/CompositionAsset.h>
#include <project/EditorSequence.h>
#include <project/Project.h>
#include <project/PropertyManager.h>
#include <project/VisualObject.h>

#include <unordered_map>

namespace oxel::project {

namespace {

// Parts put into a container through its modifiable list are linked when the container's list is
// next reached, and here: the container changed when they went in (its list accessor raised it),
// so the snapshot that copies it links them, and their writes raise it from then on.
void LinkParts(const Revisioned& owner, const PropertyManager& properties,
               const EffectInstanceList* effects) {
    properties.RevisionNodeOf()->LinkTo(owner.RevisionNodeOf());
    if (effects)
        for (const EffectInstancePtr& effect : *effects)
            if (effect) {
                effect->RevisionNodeOf()->LinkTo(owner.RevisionNodeOf());
                effect->Properties().RevisionNodeOf()->LinkTo(effect->RevisionNodeOf());
            }
}

void LinkAssetParts(const AbstractAsset& asset) {
    if (asset.Type() != AssetType::CompositionAsset)
        return;
    for (const LayerPtr& layer : static_cast<const CompositionAsset&>(asset).Layers())
        if (layer) {
            layer->RevisionNodeOf()->LinkTo(asset.RevisionNodeOf());
            LinkParts(*layer, layer->Animation(), nullptr);
        }
}

std::shared_ptr<const AbstractSequenceObject> CopyClip(const SequenceObjectPtr& clip) {
    if (clip->Type() == ObjectType_Visual)
        return VisualObject::Copy(std::static_pointer_cast<VisualObject>(clip), true);
    return AudioObject::Copy(std::static_pointer_cast<AudioObject>(clip), true);
}

template <typename TrackList>
std::vector<ProjectSnapshot::TrackEntry> TakeTracks(const TrackList& tracks,
                                                    const std::vector<ProjectSnapshot::TrackEntry>* previous,
                                                    std::size_t& copied) {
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
            const SequenceObjectPtr& clip = objects[i];
            if (!clip)
                continue;
            clip->RevisionNodeOf()->LinkTo(track->RevisionNodeOf());
            const AbstractSequenceObject& readOnly = *clip;
            LinkParts(readOnly, readOnly.Properties(), &readOnly.Effects());
            const std::uint64_t clipRevision = clip->Revision();
            const ProjectSnapshot::ClipEntry* kept = nullptr;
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
            if (kept && kept->revision == clipRevision) {
                clips->push_back(*kept);
                continue;
            }
            clips->push_back({clip->ID(), clipRevision, CopyClip(clip)});
            ++copied;
        }
        taken.push_back({track->ID(), revision, std::move(clips)});
    }
    return taken;
}

template <typename Entry>
auto FindEntry(const std::vector<Entry>& entries, const kcore::KtID& id) -> const Entry* {
    for (const Entry& entry : entries)
        if (entry.id == id)
            return &entry;
    return nullptr;
}

} // namespace

std::shared_ptr<const AbstractAsset> ProjectSnapshot::Asset(const kcore::KtID& id) const {
    const AssetEntry* entry = FindEntry(assets_, id);
    return entry ? entry->asset : nullptr;
}

std::shared_ptr<const AbstractSequenceObject> ProjectSnapshot::Clip(const kcore::KtID& id) const {
    for (const auto* tracks : {&videoTracks_, &audioTracks_})
        for (const TrackEntry& track : *tracks)
            if (const ClipEntry* entry = FindEntry(*track.clips, id))
                return entry->clip;
    return nullptr;
}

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
        // An asset put in through the list after its last modifiable use is linked here, so that
        // its writes reach the project from now on.
        asset->RevisionNodeOf()->LinkTo(project.RevisionNodeOf());
        LinkAssetParts(*asset);
        const std::uint64_t revision = asset->Revision();
        const AssetEntry* kept = nullptr;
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
        taken->assets_.push_back({asset->ID(), revision, asset->Clone()});
        ++taken->copiedAssets_;
    }

    if (const EditorSequencePtr sequence = project.Sequence()) {
        const EditorSequence& edited = *sequence;
        taken->videoTracks_ = TakeTracks(edited.VideoTracks(), previous ? &previous->videoTracks_ : nullptr,
                                         taken->copiedClips_);
        taken->audioTracks_ = TakeTracks(edited.AudioTracks(), previous ? &previous->audioTracks_ : nullptr,
                                         taken->copiedClips_);
    }
    return taken;
}

} // namespace oxel::project
