#pragma once
// An unchanging view of a project at one revision, for readers on other threads (render lanes,
// exports): no later write of the document reaches it. A snapshot holds a copy of each asset, of
// each layer of a composition and of each clip of the editor sequence, and the next snapshot of the
// same project shares every copy whose object has not changed since, so that taking one costs the
// objects changed in between: one value of one layer copies that layer and the run of the layer
// table that holds it (LayerTable), not its composition's other layers nor a table of them all.
//
// The copies are the model's kept copies (AbstractAsset::Keep, AbstractLayer::Keep,
// VisualObject::Keep, AudioObject::Keep), which keep the identifiers of the document (so that their
// references among each other hold) and hold no link to any object of the document: nothing read
// through a snapshot reaches the live document. Their effect instances are data alone
// (EffectCopy::DataOnly): taking, copying and dropping a snapshot call no effect module and wait
// for no render. Taking one only reads the document. A render lane keeps a project of its own that
// follows the snapshots (Follow), copying again only the layers and clips that changed, set up for
// its own renders.

#include <project/AbstractAsset.h>
#include <project/AbstractAssetInstance.h>
#include <project/AbstractSequenceObject.h>
#include <project/AudioVideoSettings.h>
#include <project/EffectInstance.h>
#include <project/ProjectApi.h>
#include <project/ProjectSettings.h>

#include <kcore/KtID.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

namespace oxel::project {

class AbstractLayer;
class AssetList;
class CompositionAsset;
class EditorSequence;
class Project;
class ProjectSnapshot;
using ProjectSnapshotPtr = std::shared_ptr<const ProjectSnapshot>;

class PROJECT_API ProjectSnapshot {
public:
    // A user of an asset as the asset's copy cannot hold it (a copy keeps no link): a clip by its
    // identifier, a layer by its composition and its place there.
    struct AssetUser {
        AbstractAssetInstance::Type type;
        kcore::KtID id;
        kcore::KtID composition;
        std::size_t layer = 0;
    };
    struct LayerEntry {
        kcore::KtID id;
        std::uint64_t revision; // the layer's revision when it was copied
        std::shared_ptr<const AbstractLayer> layer;
    };
    // A composition's layers in its order, held in runs of layers that stand together: the next
    // snapshot shares every run whose layers all stayed as they were, so that one layer changed
    // copies its run and the list of runs, not an entry for every layer of the shot.
    class LayerTable {
    public:
        using Run = std::vector<LayerEntry>;
        class const_iterator {
        public:
            using iterator_category = std::forward_iterator_tag;
            using value_type = LayerEntry;
            using difference_type = std::ptrdiff_t;
            using pointer = const LayerEntry*;
            using reference = const LayerEntry&;
            const_iterator() = default;
            reference operator*() const { return (*(*runs_)[run_])[at_]; }
            pointer operator->() const { return &**this; }
            const_iterator& operator++() {
                if (++at_ == (*runs_)[run_]->size()) {
                    ++run_;
                    at_ = 0;
                }
                return *this;
            }
            const_iterator operator++(int) {
                const_iterator was = *this;
                ++*this;
                return was;
            }
            friend bool operator==(const const_iterator& a, const const_iterator& b) {
                return a.run_ == b.run_ && a.at_ == b.at_;
            }

        private:
            friend class LayerTable;
            const_iterator(const std::vector<std::shared_ptr<const Run>>* runs, std::size_t run)
                : runs_(runs), run_(run) {}
            const std::vector<std::shared_ptr<const Run>>* runs_ = nullptr;
            std::size_t run_ = 0;
            std::size_t at_ = 0;
        };

        std::size_t size() const { return size_; }
        bool empty() const { return size_ == 0; }
        const_iterator begin() const { return {&runs_, 0}; }
        const_iterator end() const { return {&runs_, runs_.size()}; }
        // None is empty.
        const std::vector<std::shared_ptr<const Run>>& Runs() const { return runs_; }

    private:
        friend class ProjectSnapshot;
        std::vector<std::shared_ptr<const Run>> runs_;
        std::size_t size_ = 0;
    };
    struct AssetEntry {
        kcore::KtID id;         // the asset's identifier in the document
        std::uint64_t revision; // the asset's revision when it was copied
        // A composition's copy holds its own values and no layers: they are in layers. CopyAsset of
        // the entry gives the whole composition.
        std::shared_ptr<const AbstractAsset> asset;
        std::shared_ptr<const std::vector<AssetUser>> users; // in the asset's order
        // A composition's layers, in its order, each copy shared with the snapshot before while the
        // layer did not change. Null for the other kinds.
        std::shared_ptr<const LayerTable> layers;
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
        // The track's own values: visible for a video track, muted and level for an audio one.
        bool visible = true;
        bool muted = false;
        float level = 0.0f;
    };

    // The project's revision when the snapshot was taken.
    std::uint64_t Revision() const { return revision_; }
    const std::vector<AssetEntry>& Assets() const { return assets_; }
    // The copy of the asset with that identifier (a composition's with its values alone), or null.
    std::shared_ptr<const AbstractAsset> Asset(const kcore::KtID& id) const;
    const std::vector<TrackEntry>& VideoTracks() const { return videoTracks_; }
    const std::vector<TrackEntry>& AudioTracks() const { return audioTracks_; }
    std::shared_ptr<const AbstractSequenceObject> Clip(const kcore::KtID& id) const;

    // The editor sequence's settings (null when the project has none) and the project's depth.
    const std::shared_ptr<const AudioVideoSettings>& SequenceSettings() const { return sequenceSettings_; }
    BPC ColorBitDepth() const { return colorBitDepth_; }

    // The project's identifier and name, and its sequence's own values and tracks with no clip on
    // them (null when the project has none): with the copies, all a project assembled from the
    // snapshot needs (Project::CreateFromSnapshot).
    const kcore::KtID& ProjectID() const { return projectId_; }
    const std::wstring& ProjectName() const { return projectName_; }
    const std::shared_ptr<const EditorSequence>& SequenceFrame() const { return sequenceFrame_; }

    // How many assets, layers and clips this snapshot copied; the rest it shares with the one
    // before. A composition that changed counts as an asset copied, with only its changed layers.
    std::size_t CopiedAssets() const { return copiedAssets_; }
    std::size_t CopiedLayers() const { return copiedLayers_; }
    std::size_t CopiedClips() const { return copiedClips_; }

    // The snapshot of project now, sharing with previous (of the same project, or null) every copy
    // whose object's revision is unchanged. On the thread that edits the project.
    static ProjectSnapshotPtr Take(const Project& project, const ProjectSnapshotPtr& previous);

    // A copy of its own of an asset or a clip, keeping its identifiers and linked to nothing: how a
    // snapshot copies (DataOnly), and how a reader makes a copy it may change (wake, render) of one
    // it holds (SetUp). A media asset's copy has its streams closed until it is woken.
    static AssetPtr CopyAsset(const AbstractAsset& asset, EffectCopy effects = EffectCopy::SetUp);
    // The same of an asset the snapshot holds: a composition with a copy of each of its layers.
    static AssetPtr CopyAsset(const AssetEntry& entry, EffectCopy effects = EffectCopy::SetUp);
    static SequenceObjectPtr CopyClip(const AbstractSequenceObject& clip,
                                      EffectCopy effects = EffectCopy::SetUp);

    // Whether a project that stood as `from` shows can be brought to `to` by Follow: both have the
    // same tracks in the same order (the project read from text otherwise).
    static bool CanFollow(const ProjectSnapshot& from, const ProjectSnapshot& to);
    // Brings copy, a project of its own that stands as `from` shows (read from the text taken with
    // it, or brought there by Follow), to `to`: every asset and clip whose revision changed in
    // between is swapped for a copy of its own, which prepare is given once it is in the copy (to
    // wake it); the others stay as they are, with whatever their readers decoded. A composition
    // that both snapshots hold stays the copy's own object: its values follow, and only the layers
    // whose copies the two snapshots do not share come in as copies of its own. On the thread that
    // uses the copy; false, changing nothing, when CanFollow is false.
    static bool Follow(Project& copy, const ProjectSnapshot& from, const ProjectSnapshot& to,
                       const std::function<void(const AssetPtr&)>& prepare);

private:
    friend class Project;

    // The editor sequence of a project assembled from the snapshot: the frame's copy with a copy of
    // its own of every clip; null when the snapshot has no sequence.
    static std::shared_ptr<EditorSequence> AssembleSequence(const ProjectSnapshot& snapshot);
    // Gives every asset of project (assembled from the snapshot) the users the snapshot records.
    static void RestoreUsers(Project& project, const ProjectSnapshot& snapshot);
    static AssetPtr FollowComposition(const AssetPtr& own, const AssetEntry& from, const AssetEntry& to);
    // A composition's copy with its values alone and the table of its layers, sharing the runs
    // and the layer copies that did not change with previous (the composition's entry in the
    // snapshot before, or null); copied counts the layers copied.
    static std::shared_ptr<const AbstractAsset> TakeComposition(const CompositionAsset& composition,
                                                                const AssetEntry* previous,
                                                                std::shared_ptr<const LayerTable>& table,
                                                                std::size_t& copied);
    // The clip remembers the asset of assets it names in place of the one it held.
    static void RelinkAssetOf(const AbstractSequenceObject& clip, const AssetList& assets);
    template <typename TrackList>
    static void FollowTracks(TrackList& tracks, const std::vector<TrackEntry>& from,
                             const std::vector<TrackEntry>& to,
                             const std::unordered_set<kcore::KtID>& swapped, const AssetList& assets);

    std::uint64_t revision_ = 0;
    std::vector<AssetEntry> assets_;
    std::vector<TrackEntry> videoTracks_;
    std::vector<TrackEntry> audioTracks_;
    std::shared_ptr<const AudioVideoSettings> sequenceSettings_;
    std::shared_ptr<const EditorSequence> sequenceFrame_;
    kcore::KtID projectId_;
    std::wstring projectName_;
    BPC colorBitDepth_ = BPC_8BitInteger;
    std::size_t copiedAssets_ = 0;
    std::size_t copiedLayers_ = 0;
    std::size_t copiedClips_ = 0;
};

} // namespace oxel::project
