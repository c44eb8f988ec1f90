#pragma once
// The layer that places an asset of the project (a media clip, a still image, a solid or another
// composition) in a composition, with its trackers, effects and masks. It is also an asset
// instance, the interface it shares with the clips of the editor sequence. Its element is
// "AssetLayer".
//
// The asset is linked by identifier with a weak cache; the last known facts of the asset (has
// video, has audio, kind) are kept so that the layer still answers when its asset is gone. Cache
// and facts are guarded by a per-layer lock, as the render engine evaluates layers in parallel.

#include <project/AbstractAsset.h>
#include <project/AbstractAssetInstance.h>
#include <project/AbstractLayer.h>
#include <project/ConstPtrView.h>
#include <project/EffectInstance.h>
#include <project/Mask.h>
#include <project/ProjectApi.h>
#include <project/Tracker.h>

#include <kcore/KtList.h>
#include <kcore/matl/KtPoint.h>

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace oxel::project {

class AssetLayer;
using AssetLayerPtr = std::shared_ptr<AssetLayer>;
using TrackerList = kcore::KtList<TrackerPtr, std::vector>;

class PROJECT_API AssetLayer : public AbstractLayer, public AbstractAssetInstance {
public:
    // A layer showing the asset from its frame 0, flat, with the 22 transform, audio, shadow and
    // material properties. An empty pointer throws std::invalid_argument.
    static AssetLayerPtr Create(const AssetPtr& asset);
    // Reads the text of an "AssetLayer" element; throws the reader's errors.
    static AssetLayerPtr CreateFromXml(const std::wstring& text,
                                       const std::shared_ptr<AbstractPluginManager>& pluginManager);
    // The size of the asset's image once the enabled 2D effects have grown it, and how far its origin
    // moved; the asset's own size when no effect grows it, 0 x 0 without an asset.
    static void ComputePostFilterDims(const AssetPtr& asset, const EffectInstanceList& effects, int time,
                                      float aspect, bool flag, kcore::matl::KtPoint2_32f& offset, int& width,
                                      int& height);

    ~AssetLayer() override;

    // --- layer -------------------------------------------------------------------------------------
    LayerPtr Clone(const kcore::KtID& composition) const override;
    LayerPtr Keep(EffectCopy effects) const override;
    LayerType Type() const override { return LayerType::AssetLayer; }
    // The asset's answer while it is alive, else the last one seen.
    bool HasAudio() const override;
    bool HasVideo() const override;
    LayerDimensions Dimensions() const override;
    // 2 (unrolled) is taken only by a layer showing a composition.
    void SetDimensions(LayerDimensions dimensions) override;
    // T(position) . rotation . scale; the identity for an asset without video.
    KtMatrix TransformationAtTime(int time, const ProjectPtr& project, bool invertible) const override;
    // T(-a.x, -a.y, +a.z) . S(pixel aspect, 1, 1) . T(-w/2, -h/2, 0); the identity without video.
    KtMatrix OriginAtTime(int time, const ProjectPtr& project) const override;
    std::wstring Serialize(const ProjectTextureImageCache& textureCache) const override;
    // Parent chain . transformation . anchor translation: children are placed relative to the anchor,
    // without the pixel aspect or the centring.
    KtMatrix ParentingWorldTransformationAtTime(int time, const ProjectPtr& project,
                                                bool invertible) const override;
    // Parent chain . transformation . anchor translation . centring, without the pixel aspect; the
    // identity for an asset without video.
    KtMatrix WorldTransformationAtTimeToSetParent(int time, const ProjectPtr& project,
                                                  bool invertible) const override;
    KtMatrix AlignToMotion(const KtMatrix& world, int time, const ProjectPtr& project,
                           bool invertible) const override;

    // --- asset instance ----------------------------------------------------------------------------
    const kcore::KtID& ID() const override { return AbstractLayer::ID(); }
    const std::wstring& Name() const override { return AbstractLayer::Name(); }
    void SetName(const std::wstring& name) override { AbstractLayer::SetName(name); }
    const kcore::KtID& AssetID() const override;
    // The live asset's kind, else the last one seen.
    project::AssetType AssetType() const override;
    AbstractAssetInstance::Type AssetInstanceType() const override { return AssetLayerInstance; }
    int AssetInstanceStart() const override;
    void SetAssetInstanceStart(int frame) override;
    // Length + start - 1.
    int AssetInstanceEnd() const override;

    // --- own state ---------------------------------------------------------------------------------
    // The shown asset, looked up by identifier when the cache holds none (which refreshes the
    // remembered facts); empty when the list does not hold it.
    AssetPtr Asset(const AssetList& assets) const;
    bool AssetHadAudio() const;
    bool AssetHadVideo() const;
    AutoOrient AutoOrientation() const;
    // 4 (towards a target) is ignored: the layer has no target.
    void SetAutoOrientation(AutoOrient orientation);
    bool PromoteLights() const;
    // Taken only by an unrolled layer or one showing a composition.
    void SetPromoteLights(bool promote);
    KtMatrix AutoOrientAtTime(int time) const;
    // The composition's frame rate for a composition, the video stream's for media with video, 30
    // for media without video, 0 for images, solids and a missing asset.
    double AudioFrameRate(const AssetList& assets) const;

    const TrackerList& Trackers();
    ConstPtrView<TrackerList> Trackers() const;
    // The tracker edits raise the layer's revision.
    void AddTracker(const TrackerPtr& tracker);
    void InsertTracker(std::size_t index, const TrackerPtr& tracker);
    bool RemoveTracker(const TrackerPtr& tracker);
    TrackerPtr RemoveTrackerAt(std::size_t index);
    void SetTrackers(const TrackerList& trackers);
    const EffectInstanceList& Effects();
    ConstPtrView<EffectInstanceList> Effects() const;
    // The effect edits, as the composition's layer edits: each links what it puts in below
    // this object and raises its revision.
    void AddEffect(const EffectInstancePtr& item);
    void InsertEffect(std::size_t index, const EffectInstancePtr& item);
    bool RemoveEffect(const EffectInstancePtr& item);
    EffectInstancePtr RemoveEffectAt(std::size_t index);
    void MoveEffect(std::size_t from, std::size_t to);
    EffectInstancePtr ReplaceEffect(std::size_t index, const EffectInstancePtr& item);
    void SetEffects(const EffectInstanceList& items);
    const MaskList& Masks();
    ConstPtrView<MaskList> Masks() const;
    // The mask edits, as the composition's layer edits: each links what it puts in below
    // this object and raises its revision.
    void AddMask(const MaskPtr& item);
    void InsertMask(std::size_t index, const MaskPtr& item);
    bool RemoveMask(const MaskPtr& item);
    MaskPtr RemoveMaskAt(std::size_t index);
    void MoveMask(std::size_t from, std::size_t to);
    MaskPtr ReplaceMask(std::size_t index, const MaskPtr& item);
    void SetMasks(const MaskList& items);

private:
    // Puts the effects and masks below the layer (after reading or copying).
    void LinkParts() const;
    friend class LayerReaders;
    friend class ProjectSnapshot;
    friend class ParentHelperAccess;

    explicit AssetLayer(const AssetPtr& asset);
    AssetLayer(const std::wstring& text, const std::shared_ptr<AbstractPluginManager>& pluginManager);
    AssetLayer(const QDomElement& element, const std::shared_ptr<AbstractPluginManager>& pluginManager);
    AssetLayer(const AssetLayer& other);
    // Forgets the asset found through the asset list, so that the next look-up asks the list again.
    void ForgetAsset();
    // Makes the layers find their assets anew once assets have changed their identifiers.
    friend class DocumentCheck;
    void Read(const QDomElement& element, const std::shared_ptr<AbstractPluginManager>& pluginManager);
    void Serialize(void* doc, void* parent, const ProjectTextureImageCache& textureCache) const override;

    ObjectPropertyLists ChildLayerReferencePropertyNames() const override;
    void ClearChildInvalidLayerReferences(const LayerValidSet& validLayers) override;
    void ChangeChildLayerReferences(const LayerRedirectionMap& newIdentifiers) override;
    bool IsChildLayerReferenced(const CompositionAssetPtr& composition,
                                const kcore::KtID& layer) const override;

    // The origin that WorldTransformationAtTimeToSetParent puts last: anchor translation and
    // centring, without the pixel aspect; the identity without video.
    KtMatrix SetParentOriginAtTime(int time, const ProjectPtr& project) const;

    struct Placement;
    // The asset with its size, pixel aspect and whether it shows the offline placeholder; no asset
    // when it is missing or has no video.
    Placement PlacementOf(const ProjectPtr& project) const;

    struct AssetLayer_Impl;
    std::unique_ptr<AssetLayer_Impl> impl_;
};

} // namespace oxel::project
