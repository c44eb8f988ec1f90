#pragma once
// An unchanging view of a project at one revision, for readers on other threads (render lanes,
// exports): no later write of the document reaches it. A snapshot holds a copy of each asset and
// of each clip of the editor sequence, and the next snapshot of the same project shares every copy
// whose object has not changed since, so that taking one costs the objects changed in between.
//
// The copies are the model's own (AbstractAsset::Clone, VisualObject::Copy, AudioObject::Copy):
// they carry fresh identifiers, so a snapshot is looked up by the identifiers of the document.

#include <project/AbstractAsset.h>
#include <project/AbstractSequenceObject.h>
#include <project/ProjectApi.h>

#include <kcore/KtID.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace oxel::project {

class Project;
class ProjectSnapshot;
using ProjectSnapshotPtr = std::shared_ptr<const ProjectSnapshot>;

class PROJECT_API ProjectSnapshot {
public:
    struct AssetEntry {
        kcore::KtID id;         // the asset's identifier in the document
        std::uint64_t revision; // the asset's revision when it was copied
        std::shared_ptr<const AbstractAsset> asset;
    };
    struct ClipEntry {
        kcore::KtID id;
        std::uint64_t revision;
        std::shared_ptr<const AbstractSequenceObject> clip;
    };
    struct TrackEntry {
        kcore::KtID id;
        std::uint64_t revision;
        // Shared whole with the snapshot before while no clip of the track changed.
        std::shared_ptr<const std::vector<ClipEntry>> clips;
    };

    // The project's revision when the snapshot was taken.
    std::uint64_t Revision() const { return revision_; }
    const std::vector<AssetEntry>& Assets() const { return assets_; }
    std::shared_ptr<const AbstractAsset> Asset(const kcore::KtID& id) const;
    const std::vector<TrackEntry>& VideoTracks() const { return videoTracks_; }
    const std::vector<TrackEntry>& AudioTracks() const { return audioTracks_; }
    std::shared_ptr<const AbstractSequenceObject> Clip(const kcore::KtID& id) const;

    // How many assets and clips this snapshot copied; the rest it shares with the one before.
    std::size_t CopiedAssets() const { return copiedAssets_; }
    std::size_t CopiedClips() const { return copiedClips_; }

    // The snapshot of project now, sharing with previous (of the same project, or null) every copy
    // whose object's revision is unchanged. On the thread that edits the project.
    static ProjectSnapshotPtr Take(const Project& project, const ProjectSnapshotPtr& previous);

private:
    std::uint64_t revision_ = 0;
    std::vector<AssetEntry> assets_;
    std::vector<TrackEntry> videoTracks_;
    std::vector<TrackEntry> audioTracks_;
    std::size_t copiedAssets_ = 0;
    std::size_t copiedClips_ = 0;
};

} // namespace oxel::project
