/*
 * Implements a layer that shows an asset of the project, held by identifier with a weak cache.
 * Facts about the asset are remembered, so that the layer can still answer while no asset is
 * cached. Trackers, effects and masks belong to the layer and are edited through helpers that tie
 * them to its revision node; copying and loading fill the lists directly and therefore call
 * LinkParts afterwards. Matrices that depend on the asset's frame go through PlacementOf, which
 * comes back empty for an asset that is missing or has no video.
 */
#include <project/AssetLayer.h>

#include "layers/AssetPlacement.h"
#include "layers/LayerKinds.h"
#include <project/ListEdits.h>

#include <project/AbstractPlugin.h>
#include <project/AssetList.h>
#include <project/EffectsHelper.h>
#include <project/LayerHelper.h>
#include <project/Project.h>
#include <project/XmlHelpers.h>

#include <QDomDocument>

#include <mutex>
#include <stdexcept>

namespace oxel::project {

using kcore::KtID;
using kcore::matl::KtPoint2_32f;

// Holds what an asset layer adds to the shared layer data. As in the base, the mutex forces a
// handwritten copy, so a new field must also be added to the assignment.
struct AssetLayer::AssetLayer_Impl {
    // Guards the asset cache and the facts remembered from it, which const lookups refresh.
    mutable std::mutex assetMutex;
    // Does not keep the asset alive. Once the asset is gone, its identifier is used to find it
    // again.
    mutable std::weak_ptr<AbstractAsset> assetCache;
    KtID assetId;
    int assetInstanceStart = 0;
    // These follow the asset: lookups refresh them, also through const methods, hence mutable.
    mutable bool hasVideo = false;
    mutable bool hasAudio = false;
    // These are set when the layer is created or loaded and are not refreshed by lookups, so they
    // can differ from the live pair above.
    bool assetHadVideo = false;
    bool assetHadAudio = false;
    mutable project::AssetType assetType = project::AssetType::MediaAsset;
    LayerDimensions dimensions = LayerDimensions::Dimensions2D;
    AutoOrient autoOrientation = AutoOrient::None;
    bool promoteLights = false;
    TrackerList trackers;
    EffectInstanceList effects;
    MaskList masks;

    AssetLayer_Impl() = default;
    AssetLayer_Impl(const AssetLayer_Impl& other) { *this = other; }

    // The cached asset's answer, remembered; the remembered answer while no asset is cached.
    bool LiveFact(bool& remembered, bool (AbstractAsset::*ask)() const) const {
        // The strong pointer keeps the asset alive while it is asked below, after the lock is
        // released.
        AssetPtr asset;
        {
            std::lock_guard lock(assetMutex);
            asset = assetCache.lock();
            if (!asset)
                return remembered;
        }
        const bool value = ((*asset).*ask)();
        // Locked again for the write, since the asset was asked without the mutex. The reference
        // must therefore name a field of this same record.
        std::lock_guard lock(assetMutex);
        remembered = value;
        return value;
    }
    AssetLayer_Impl& operator=(const AssetLayer_Impl& other) {
        if (this == &other)
            return *this;
        // Locks both records at once, with the same deadlock avoidance as in the base.
        std::scoped_lock lock(assetMutex, other.assetMutex);
        assetCache = other.assetCache;
        assetId = other.assetId;
        assetInstanceStart = other.assetInstanceStart;
        hasVideo = other.hasVideo;
        hasAudio = other.hasAudio;
        assetHadVideo = other.assetHadVideo;
        assetHadAudio = other.assetHadAudio;
        assetType = other.assetType;
        dimensions = other.dimensions;
        autoOrientation = other.autoOrientation;
        promoteLights = other.promoteLights;
        trackers = other.trackers;
        effects = other.effects;
        masks = other.masks;
        return *this;
    }
};

// The result of PlacementOf: the asset, which doubles as the sign that a placement exists, and its
// frame size and pixel aspect.
struct AssetLayer::Placement {
    AssetPtr asset; // empty for a missing asset or one without video: no placement of its own
    AssetFrame frame;
};

// --- construction ------------------------------------------------------------------------------------

AssetLayer::AssetLayer(const AssetPtr& asset)
    : AbstractLayer(asset->Name()), impl_(std::make_unique<AssetLayer_Impl>()) {
    // The asset is dereferenced from the initializer list on, so it must not be null. Create
    // checks this before calling.
    impl_->assetCache = asset;
    impl_->assetId = asset->ID();
    // At creation the lasting fact and the refreshed one start out equal.
    impl_->hasVideo = impl_->assetHadVideo = asset->HasVideo();
    impl_->hasAudio = impl_->assetHadAudio = asset->HasAudio();
    impl_->assetType = asset->Type();
    // Needs the property manager that the named base constructor has just created.
    CreateProperties(Animation(), SurfaceProperties(true));
}

// Uses the default base constructor, which leaves the layer without identifier and properties.
// Read supplies them from the root element of the text.
AssetLayer::AssetLayer(const std::wstring& text, const std::shared_ptr<AbstractPluginManager>& pluginManager)
    : impl_(std::make_unique<AssetLayer_Impl>()) {
    QDomDocument doc;
    xml::ParseDocument(doc, xml::ToQString(text));
    Read(doc.documentElement(), pluginManager);
}

AssetLayer::AssetLayer(const QDomElement& element,
                       const std::shared_ptr<AbstractPluginManager>& pluginManager)
    : impl_(std::make_unique<AssetLayer_Impl>()) {
    Read(element, pluginManager);
}

// Takes over the source's lists as they stand. Keep and Clone then replace them with copied parts
// before the layer is handed out.
AssetLayer::AssetLayer(const AssetLayer& other)
    : AbstractLayer(other), AbstractAssetInstance(other),
      impl_(std::make_unique<AssetLayer_Impl>(*other.impl_)) {}

AssetLayer::~AssetLayer() = default;

AssetLayerPtr AssetLayer::Create(const AssetPtr& asset) {
    // Tested here because the constructor reads the asset's name before its body runs.
    if (!asset)
        throw std::invalid_argument("An asset layer needs an asset");
    return AssetLayerPtr(new AssetLayer(asset));
}

AssetLayerPtr AssetLayer::CreateFromXml(const std::wstring& text,
                                        const std::shared_ptr<AbstractPluginManager>& pluginManager) {
    return AssetLayerPtr(new AssetLayer(text, pluginManager));
}

// Makes a copy that keeps the layer's identifier. Its properties, trackers and masks are copied,
// while the argument decides how KeepEffects treats the effects.
LayerPtr AssetLayer::Keep(EffectCopy effects) const {
    std::shared_ptr<AssetLayer> copy(new AssetLayer(*this));
    copy->BecomeKeptCopy();
    copy->impl_->trackers.Clear();
    for (const TrackerPtr& tracker : impl_->trackers) {
        TrackerPtr trackerCopy = Tracker::Copy(tracker);
        // The copy has the source's identifier, so the trackers keep naming the same layer.
        trackerCopy->SetParentLayerID(copy->ID());
        copy->impl_->trackers.Append(trackerCopy);
    }
    copy->impl_->effects = LayerHelper::KeepEffects(impl_->effects, effects);
    copy->impl_->masks = LayerHelper::CopyMasks(impl_->masks, copy->ID());
    copy->LinkParts();
    // Drops the source's cached asset, so the copy finds it anew through the asset list it is
    // given. The remembered facts stay and answer until then.
    copy->ForgetAsset();
    return copy;
}

// Makes an independent copy with a new identifier. Unlike Keep it leaves the cached asset in
// place.
LayerPtr AssetLayer::Clone(const KtID& composition) const {
    std::shared_ptr<AssetLayer> copy(new AssetLayer(*this));
    // Must come before the parts are copied: trackers, effects and masks below are given
    // copy->ID(), which is the new identifier only after this call.
    copy->BecomeIndependentCopy();
    // The argument only reaches the effects; the copy's own composition stays the source's until the
    // composition that takes it says otherwise.
    const KtID timeline = composition.IsNull() ? copy->ParentCompositionID() : composition;
    copy->impl_->trackers.Clear();
    for (const TrackerPtr& tracker : impl_->trackers) {
        TrackerPtr trackerCopy = Tracker::Copy(tracker);
        trackerCopy->SetParentLayerID(copy->ID());
        copy->impl_->trackers.Append(trackerCopy);
    }
    copy->impl_->effects = LayerHelper::CopyEffects(impl_->effects, copy->ID(), timeline);
    copy->impl_->masks = LayerHelper::CopyMasks(impl_->masks, copy->ID());
    // The copied parts were put into the lists without the editing helpers, so they are not linked
    // to the copy yet.
    copy->LinkParts();
    return copy;
}

// --- the asset -----------------------------------------------------------------------------------------

void AssetLayer::ForgetAsset() {
    std::lock_guard lock(impl_->assetMutex);
    impl_->assetCache.reset();
}

// Returns the cached asset while it lives, otherwise looks up the identifier. An unknown
// identifier gives null, not an exception, so callers must check the result.
AssetPtr AssetLayer::Asset(const AssetList& assets) const {
    KtID id;
    {
        std::lock_guard lock(impl_->assetMutex);
        if (AssetPtr cached = impl_->assetCache.lock())
            return cached;
        id = impl_->assetId;
    }
    AssetPtr asset = assets.GetByID(id);
    // Asked before the mutex is taken again, so that these calls do not run under the lock.
    const bool hasVideo = asset && asset->HasVideo();
    const bool hasAudio = asset && asset->HasAudio();
    std::lock_guard lock(impl_->assetMutex);
    // If the identifier changed during the lookup, the asset found belongs to the old one. It is
    // returned, but neither cached nor remembered.
    if (impl_->assetId != id)
        return asset;
    impl_->assetCache = asset;
    // When the asset is missing the old facts are kept, so HasVideo and HasAudio go on giving the
    // last known answer.
    if (asset) {
        impl_->hasVideo = hasVideo;
        impl_->hasAudio = hasAudio;
        impl_->assetType = asset->Type();
    }
    return asset;
}

// Asks the cached asset each time, so a change in the asset shows at once. It does not look up the
// asset itself; that takes a call to Asset.
bool AssetLayer::HasVideo() const {
    return impl_->LiveFact(impl_->hasVideo, &AbstractAsset::HasVideo);
}

bool AssetLayer::HasAudio() const {
    return impl_->LiveFact(impl_->hasAudio, &AbstractAsset::HasAudio);
}

// Falls back on the remembered type when no asset is cached.
project::AssetType AssetLayer::AssetType() const {
    std::lock_guard lock(impl_->assetMutex);
    if (AssetPtr asset = impl_->assetCache.lock())
        return asset->Type();
    return impl_->assetType;
}

const KtID& AssetLayer::AssetID() const {
    return impl_->assetId;
}
bool AssetLayer::AssetHadAudio() const {
    return impl_->assetHadAudio;
}
bool AssetLayer::AssetHadVideo() const {
    return impl_->assetHadVideo;
}
int AssetLayer::AssetInstanceStart() const {
    return impl_->assetInstanceStart;
}
void AssetLayer::SetAssetInstanceStart(int frame) {
    impl_->assetInstanceStart = frame;
    RaiseRevision();
}
int AssetLayer::AssetInstanceEnd() const {
    // The last frame shown, inclusive: a layer of 40 frames whose instance starts at 5 ends at 40
    // + 5 - 1 = 44.
    return Length() + impl_->assetInstanceStart - 1;
}

double AssetLayer::AudioFrameRate(const AssetList& assets) const {
    return AssetAudioFrameRate(Asset(assets));
}

// --- switches --------------------------------------------------------------------------------------------

LayerDimensions AssetLayer::Dimensions() const {
    return impl_->dimensions;
}

// Unrolled3D is accepted just for composition assets. For another type the call is ignored and
// raises no revision, so callers that need to know must read the value back. The test uses the
// remembered type and needs no asset list.
void AssetLayer::SetDimensions(LayerDimensions dimensions) {
    if (dimensions == LayerDimensions::Unrolled3D && impl_->assetType != project::AssetType::CompositionAsset)
        return;
    impl_->dimensions = dimensions;
    RaiseRevision();
}

AutoOrient AssetLayer::AutoOrientation() const {
    return impl_->autoOrientation;
}

void AssetLayer::SetAutoOrientation(AutoOrient orientation) {
    // This orientation is ignored for an asset layer, and the previous setting stays.
    if (orientation == AutoOrient::TowardsTarget)
        return;
    impl_->autoOrientation = orientation;
    RaiseRevision();
}

bool AssetLayer::PromoteLights() const {
    return impl_->promoteLights;
}

void AssetLayer::SetPromoteLights(bool promote) {
    // The switch is stored for unrolled layers and composition assets; otherwise the old value
    // remains. The revision is raised in both cases.
    if (impl_->dimensions == LayerDimensions::Unrolled3D ||
        impl_->assetType == project::AssetType::CompositionAsset)
        impl_->promoteLights = promote;
    RaiseRevision();
}

// The list is const even for a mutable layer, because changes have to go through the methods
// below, which keep the links to the layer's revision node in step. The effects and masks follow
// the same pattern.
const TrackerList& AssetLayer::Trackers() {
    return impl_->trackers;
}
ConstPtrView<TrackerList> AssetLayer::Trackers() const {
    return ConstPtrView<TrackerList>(impl_->trackers);
}
// The helper gets the list together with the layer's revision node, so that adding a part and
// linking it happen in one place. Adding to the list directly would leave the part unlinked.
void AssetLayer::AddTracker(const TrackerPtr& tracker) {
    edits::OwnedBy(impl_->trackers, RevisionNodeOf()).Add(tracker);
}
void AssetLayer::InsertTracker(std::size_t index, const TrackerPtr& tracker) {
    edits::OwnedBy(impl_->trackers, RevisionNodeOf()).Insert(index, tracker);
}
bool AssetLayer::RemoveTracker(const TrackerPtr& tracker) {
    return edits::OwnedBy(impl_->trackers, RevisionNodeOf()).Remove(tracker);
}
TrackerPtr AssetLayer::RemoveTrackerAt(std::size_t index) {
    return edits::OwnedBy(impl_->trackers, RevisionNodeOf()).RemoveAt(index);
}
void AssetLayer::SetTrackers(const TrackerList& trackers) {
    edits::OwnedBy(impl_->trackers, RevisionNodeOf()).Set(trackers);
}
const EffectInstanceList& AssetLayer::Effects() {
    return impl_->effects;
}
ConstPtrView<EffectInstanceList> AssetLayer::Effects() const {
    return ConstPtrView<EffectInstanceList>(impl_->effects);
}
void AssetLayer::AddEffect(const EffectInstancePtr& item) {
    edits::OwnedBy(impl_->effects, RevisionNodeOf()).Add(item);
}
void AssetLayer::InsertEffect(std::size_t index, const EffectInstancePtr& item) {
    edits::OwnedBy(impl_->effects, RevisionNodeOf()).Insert(index, item);
}
bool AssetLayer::RemoveEffect(const EffectInstancePtr& item) {
    return edits::OwnedBy(impl_->effects, RevisionNodeOf()).Remove(item);
}
EffectInstancePtr AssetLayer::RemoveEffectAt(std::size_t index) {
    return edits::OwnedBy(impl_->effects, RevisionNodeOf()).RemoveAt(index);
}
void AssetLayer::MoveEffect(std::size_t from, std::size_t to) {
    edits::OwnedBy(impl_->effects, RevisionNodeOf()).Move(from, to);
}
EffectInstancePtr AssetLayer::ReplaceEffect(std::size_t index, const EffectInstancePtr& item) {
    return edits::OwnedBy(impl_->effects, RevisionNodeOf()).Replace(index, item);
}
void AssetLayer::SetEffects(const EffectInstanceList& items) {
    edits::OwnedBy(impl_->effects, RevisionNodeOf()).Set(items);
}
const MaskList& AssetLayer::Masks() {
    return impl_->masks;
}
ConstPtrView<MaskList> AssetLayer::Masks() const {
    return ConstPtrView<MaskList>(impl_->masks);
}
void AssetLayer::AddMask(const MaskPtr& item) {
    edits::OwnedBy(impl_->masks, RevisionNodeOf()).Add(item);
}
void AssetLayer::InsertMask(std::size_t index, const MaskPtr& item) {
    edits::OwnedBy(impl_->masks, RevisionNodeOf()).Insert(index, item);
}
bool AssetLayer::RemoveMask(const MaskPtr& item) {
    return edits::OwnedBy(impl_->masks, RevisionNodeOf()).Remove(item);
}
MaskPtr AssetLayer::RemoveMaskAt(std::size_t index) {
    return edits::OwnedBy(impl_->masks, RevisionNodeOf()).RemoveAt(index);
}
void AssetLayer::MoveMask(std::size_t from, std::size_t to) {
    edits::OwnedBy(impl_->masks, RevisionNodeOf()).Move(from, to);
}
MaskPtr AssetLayer::ReplaceMask(std::size_t index, const MaskPtr& item) {
    return edits::OwnedBy(impl_->masks, RevisionNodeOf()).Replace(index, item);
}
void AssetLayer::SetMasks(const MaskList& items) {
    edits::OwnedBy(impl_->masks, RevisionNodeOf()).Set(items);
}
// Links the parts now in the lists to this layer's revision node. Needed after Keep, Clone and
// Read, which fill the lists without the editing helpers.
void AssetLayer::LinkParts() const {
    edits::OwnedBy(impl_->trackers, RevisionNodeOf()).LinkAll();
    edits::OwnedBy(impl_->effects, RevisionNodeOf()).LinkAll();
    edits::OwnedBy(impl_->masks, RevisionNodeOf()).LinkAll();
}

// --- matrices --------------------------------------------------------------------------------------------

AssetLayer::Placement AssetLayer::PlacementOf(const ProjectPtr& project) const {
    Placement placement;
    // A missing asset is placed as one without video: the layer then has no placement of its own.
    AssetPtr asset = Asset(project->Assets());
    // HasVideo is asked of the asset just resolved and not of the remembered fact, so the answer
    // and the frame come from the same object.
    if (!asset || !asset->HasVideo())
        return placement;
    placement.asset = asset;
    placement.frame = FrameOf(asset);
    return placement;
}

// Without a video asset the layer contributes a neutral matrix, and its position, rotation and
// scale are not evaluated.
KtMatrix AssetLayer::TransformationAtTime(int time, const ProjectPtr& project, bool invertible) const {
    if (!PlacementOf(project).asset)
        return KtMatrix();
    return PositionRotationScale(time, project, invertible);
}

// Combines the anchor, the pixel aspect and a shift by half the frame, which centres the picture:
// a frame of 200 by 100 is shifted by (-100, -50). The order of the three steps matters, because
// scaling and translating do not commute.
KtMatrix AssetLayer::OriginAtTime(int time, const ProjectPtr& project) const {
    const Placement placement = PlacementOf(project);
    if (!placement.asset)
        return KtMatrix();
    KtMatrix m = AnchorTranslation(time, project);
    m.Scale(placement.frame.pixelAspect, 1, 1);
    m.Translate(float(-placement.frame.width) * 0.5f, float(-placement.frame.height) * 0.5f, 0);
    return m;
}

// What child layers inherit. Unlike the base version it uses the anchor in place of the full
// origin, so neither the pixel aspect nor the half-frame shift of this layer's picture is passed
// on to children.
KtMatrix AssetLayer::ParentingWorldTransformationAtTime(int time, const ProjectPtr& project,
                                                        bool invertible) const {
    KtMatrix m = ParentTransformationAtTime(time, project, invertible);
    m *= TransformationAtTime(time, project, invertible);
    m *= AnchorTranslation(time, project);
    return m;
}

// The same as OriginAtTime but without the pixel aspect. A change to the centring has to be made
// in both.
KtMatrix AssetLayer::SetParentOriginAtTime(int time, const ProjectPtr& project) const {
    const Placement placement = PlacementOf(project);
    if (!placement.asset)
        return KtMatrix();
    KtMatrix m = AnchorTranslation(time, project);
    m.Translate(float(-placement.frame.width) * 0.5f, float(-placement.frame.height) * 0.5f, 0);
    return m;
}

// Composed like the world matrix, with SetParentOriginAtTime as the origin and no alignment to
// motion. For a layer without a video asset the result is neutral as a whole, so the parent's
// matrix is left out too.
KtMatrix AssetLayer::WorldTransformationAtTimeToSetParent(int time, const ProjectPtr& project,
                                                          bool invertible) const {
    if (!PlacementOf(project).asset)
        return KtMatrix();
    KtMatrix m = ParentTransformationAtTime(time, project, invertible);
    m *= TransformationAtTime(time, project, invertible);
    m *= SetParentOriginAtTime(time, project);
    return m;
}

KtMatrix AssetLayer::AlignToMotion(const KtMatrix& world, int time, const ProjectPtr& project,
                                   bool invertible) const {
    // Tested first, so that a layer without this orientation does not look up its asset.
    if (impl_->autoOrientation != AutoOrient::AlongMotionPath)
        return KtMatrix();
    const Placement placement = PlacementOf(project);
    if (!placement.asset)
        return KtMatrix();
    // The centre of the frame in the asset's pixels, for example (100, 50, 0) for 200 by 100. The
    // alignment turns about this point.
    const KtPoint3_32f pivot(float(placement.frame.width) * 0.5f, float(placement.frame.height) * 0.5f, 0);
    return AlongMotion(impl_->autoOrientation, world, time, project, invertible, pivot);
}

KtMatrix AssetLayer::AutoOrientAtTime(int time) const {
    return AutoOrientationMatrix(int(impl_->autoOrientation), Animation(), time);
}

// Works out how large the picture is after its effects and how far its origin has moved. An asset
// of 100 by 50 with one effect growing by 4, 6, 3 and 2 ends at 110 by 55 with offset (4, 2). The
// next effect is then asked about the larger picture, so the order of the effects can change the
// result.
void AssetLayer::ComputePostFilterDims(const AssetPtr& asset, const EffectInstanceList& effects, int time,
                                       float aspect, bool flag, KtPoint2_32f& offset, int& width,
                                       int& height) {
    // The outputs are set before the asset is tested, so a null asset yields zero sizes and no
    // stale values.
    offset = KtPoint2_32f(0, 0);
    width = height = 0;
    if (!asset)
        return;
    width = asset->Width();
    height = asset->Height();
    if (effects.IsEmpty())
        return;
    // Describes the picture to the plugins by size and format. The name stays 0, as no texture is
    // created here.
    tagOxelTexture texture;
    texture.name = 0;
    texture.type = 5121;           // GL_UNSIGNED_BYTE
    texture.internalFormat = 6408; // GL_RGBA
    texture.allocatedWidth = texture.width = width;
    texture.allocatedHeight = texture.height = height;
    texture.sMin = texture.tMin = 0.0f;
    texture.sMax = texture.tMax = 1.0f;
    // Effects that are switched off, have no plugin, or have one that is not a 2D video effect
    // leave the size unchanged.
    for (const EffectInstancePtr& effect : effects) {
        if (!effect->Enabled())
            continue;
        const std::shared_ptr<AbstractPlugin> plugin = effect->Plugin();
        if (!plugin || plugin->Type() != AbstractPlugin::TypeVideoEffect)
            continue;
        const auto plugin2D = std::dynamic_pointer_cast<AbstractPlugin2D>(plugin);
        if (!plugin2D)
            continue;
        int grow[4] = {0, 0, 0, 0};
        plugin2D->GetRenderGrowth(effect.get(), texture, width, height, 1.0f, aspect, flag, time, &grow[0],
                                  &grow[1], &grow[2], &grow[3]);
        // The first two values widen the picture and the last two heighten it. The offset takes
        // the first and the fourth, one from each pair.
        width += grow[0] + grow[1];
        height += grow[2] + grow[3];
        offset.x += float(grow[0]);
        offset.y += float(grow[3]);
        // Keeps the description equal to the running size for the next effect in the list.
        texture.allocatedWidth = texture.width = width;
        texture.allocatedHeight = texture.height = height;
    }
}

// --- references ------------------------------------------------------------------------------------------

ObjectPropertyLists AssetLayer::ChildLayerReferencePropertyNames() const {
    // Covers the effects' properties. Tracker destinations are not properties and are handled
    // directly in the methods below.
    return LayerHelper::EffectReferencePropertyNames(impl_->effects);
}

// Called by the base after it has dealt with the parent layer. A tracker whose destination is not
// among the valid layers loses it but stays in the list.
void AssetLayer::ClearChildInvalidLayerReferences(const LayerValidSet& validLayers) {
    for (const TrackerPtr& tracker : impl_->trackers)
        if (!validLayers.count(tracker->DestinationLayerID().ToStdString()))
            tracker->ClearDestinationLayerID();
    LayerHelper::ClearInvalidEffectReferences(impl_->effects, validLayers);
    RaiseRevision();
}

void AssetLayer::ChangeChildLayerReferences(const LayerRedirectionMap& newIdentifiers) {
    for (const TrackerPtr& tracker : impl_->trackers) {
        const auto found = newIdentifiers.find(tracker->DestinationLayerID().ToStdString());
        // Destinations that are not in the map remain as they are, as with the parent layer in the
        // base.
        if (found != newIdentifiers.end())
            tracker->SetDestinationLayerID(KtID(found->second));
    }
    LayerHelper::ChangeEffectReferences(impl_->effects, newIdentifiers);
}

// Looks at the trackers first and then at the effects. The parent link has already been tested by
// the base, so it is not repeated here.
bool AssetLayer::IsChildLayerReferenced(const CompositionAssetPtr&, const KtID& layer) const {
    for (const TrackerPtr& tracker : impl_->trackers)
        if (tracker->DestinationLayerID() == layer)
            return true;
    return LayerHelper::IsReferencedByEffects(impl_->effects, layer);
}

// --- XML -------------------------------------------------------------------------------------------------

void AssetLayer::Serialize(void* docPointer, void* parentPointer,
                           const ProjectTextureImageCache& cache) const {
    QDomDocument& doc = *static_cast<QDomDocument*>(docPointer);
    QDomElement element = doc.createElement(QStringLiteral("AssetLayer"));
    static_cast<QDomNode*>(parentPointer)->appendChild(element);
    // Must move together with the number in Read when the format changes, since Read decides by
    // version which elements to expect.
    xml::WriteVersion(element, 2);
    bool hasAudio, hasVideo;
    project::AssetType assetType;
    {
        // Const lookups on other threads may refresh these three facts, so they are copied under
        // one lock to be written as a matching set.
        std::lock_guard lock(impl_->assetMutex);
        hasAudio = impl_->hasAudio;
        hasVideo = impl_->hasVideo;
        assetType = impl_->assetType;
    }
    xml::WriteIDElement(doc, element, QStringLiteral("AssetID"), impl_->assetId);
    xml::AppendIntElement(doc, element, QStringLiteral("AssetInstanceStart"), impl_->assetInstanceStart);
    xml::AppendBoolElement(doc, element, QStringLiteral("AssetHasAudio"), hasAudio);
    xml::AppendBoolElement(doc, element, QStringLiteral("AssetHasVideo"), hasVideo);
    xml::AppendBoolElement(doc, element, QStringLiteral("AssetHadAudio"), impl_->assetHadAudio);
    xml::AppendBoolElement(doc, element, QStringLiteral("AssetHadVideo"), impl_->assetHadVideo);
    xml::AppendEnumElement(doc, element, QStringLiteral("AssetType"), assetType);
    xml::AppendEnumElement(doc, element, QStringLiteral("Dimensions"), impl_->dimensions);
    xml::AppendEnumElement(doc, element, QStringLiteral("AutoOrient"), impl_->autoOrientation);
    xml::AppendBoolElement(doc, element, QStringLiteral("PromoteLights"), impl_->promoteLights);
    QDomElement trackers = doc.createElement(QStringLiteral("Trackers"));
    element.appendChild(trackers);
    for (const TrackerPtr& tracker : impl_->trackers)
        tracker->Serialize(&doc, &trackers);
    EffectsHelper::SerializeEffects(&doc, &element, impl_->effects);
    LayerHelper::SerializeMasks(&doc, &element, impl_->masks);
    // Writes the shared data as a LayerBase child of this element, where DeserializeLayerBase
    // looks for it.
    AbstractLayer::Serialize(&doc, &element, cache);
}

std::wstring AssetLayer::Serialize(const ProjectTextureImageCache& textureCache) const {
    return StandaloneText(textureCache);
}

// Collects the asset layer's own fields in a separate record and stores it after the whole element
// has been read. The record's asset cache is empty, so the asset is found by its identifier on the
// first call to Asset.
void AssetLayer::Read(const QDomElement& element,
                      const std::shared_ptr<AbstractPluginManager>& pluginManager) {
    xml::CheckTagName(element, QStringLiteral("AssetLayer"));
    const unsigned version = xml::ReadVersion(element, 2);
    AssetLayer_Impl read;
    xml::ReadIDElement(element, QStringLiteral("AssetID"), read.assetId);
    xml::ReadIntElement(element, QStringLiteral("AssetInstanceStart"), read.assetInstanceStart);
    xml::ReadBoolElement(element, QStringLiteral("AssetHasAudio"), read.hasAudio);
    xml::ReadBoolElement(element, QStringLiteral("AssetHasVideo"), read.hasVideo);
    xml::ReadEnumElement(element, QStringLiteral("AssetType"), read.assetType);
    xml::ReadEnumElement(element, QStringLiteral("Dimensions"), read.dimensions,
                         LayerDimensions::Dimensions2D, LayerDimensions::Unrolled3D, read.dimensions);
    xml::ReadEnumElement(element, QStringLiteral("AutoOrient"), read.autoOrientation, AutoOrient::None,
                         AutoOrient::TowardsTarget, read.autoOrientation);
    xml::ReadBoolElement(element, QStringLiteral("PromoteLights"), read.promoteLights);
    // Elements before version 2 do not carry the two lasting facts, so the current ones stand in:
    // a version 1 layer with AssetHasAudio set is taken to have had audio too.
    if (version >= 2) {
        xml::ReadBoolElement(element, QStringLiteral("AssetHadAudio"), read.assetHadAudio);
        xml::ReadBoolElement(element, QStringLiteral("AssetHadVideo"), read.assetHadVideo);
    } else {
        read.assetHadAudio = read.hasAudio;
        read.assetHadVideo = read.hasVideo;
    }
    const QDomElement trackers = element.firstChildElement(QStringLiteral("Trackers"));
    // If there is no Trackers element, Qt returns a null element, the loop does not run and the
    // list stays empty.
    for (QDomElement tracker = trackers.firstChildElement(QStringLiteral("Tracker")); !tracker.isNull();
         tracker = tracker.nextSiblingElement(QStringLiteral("Tracker")))
        read.trackers.Append(TrackerPtr(new Tracker(&tracker, Deserializer())));
    EffectsHelper::DeserializeEffects(&element, read.effects, pluginManager);
    LayerHelper::DeserializeMasks(&element, read.masks);
    // Has to come before the two calls below: it creates the property manager, which Animation()
    // dereferences.
    DeserializeLayerBase(element);
    RequireProperties(Animation(), RequiredSurfaceKeys(true));
    // The version is passed along because the treatment of the shadow properties depends on the
    // format they were stored in.
    UpgradeShadowProperties(Animation(), version);
    *impl_ = read;
    // Has to follow the assignment, because the lists belonging to this layer hold the parts read
    // only from then on.
    LinkParts();
}

} // namespace oxel::project
