/*
 * Implements the state and behaviour the layer kinds share: identity, frame range, switches, links
 * to a composition and a parent layer, and the common XML element. Links are held as identifiers,
 * with weak pointers as caches that lookups fill through the asset list. Times are milliseconds
 * counted from the layer's start frame, so a step up the parent chain converts the time before
 * asking the parent for its matrix. The world matrix is composed from the parent's matrix, the
 * layer's transformation and its origin, the last two supplied by the concrete kind.
 */
#include <project/AbstractLayer.h>

#include "layers/LayerReaders.h"

#include <project/AssetList.h>
#include <project/AudioVideoSettings.h>
#include <project/CompositionAsset.h>
#include <project/LayerHelper.h>
#include <project/Project.h>
#include <project/PropertyKeys.h>
#include <project/PropertyManager.h>
#include <project/TransformationHelper.h>
#include <project/XmlHelpers.h>

#include <QDomDocument>

#include <boost/variant/get.hpp>

#include <algorithm>
#include <mutex>
#include <set>
#include <stdexcept>
#include <vector>

namespace oxel::project {

using kcore::KtID;
using kcore::matl::KtPoint3_32f;

// Keeps the layer's data in one record, so that copying and loading can replace it with a single
// assignment.
struct AbstractLayer::AbstractLayer_Impl {
    KtID id;
    PropertyManagerPtr animation;
    std::wstring name;
    // Guards the two caches (and the identifiers while a cache is filled), which const lookups
    // fill on whatever thread evaluates the layer.
    mutable std::mutex linkMutex;
    // Weak, so that a layer does not keep its composition or parent alive. An expired cache counts
    // as empty, and the identifier is looked up again.
    mutable std::weak_ptr<CompositionAsset> compositionCache;
    mutable std::weak_ptr<AbstractLayer> parentCache;
    // The identifiers are the lasting form of the links and the form written to XML. Whoever
    // changes one must reset or replace the matching cache, since lookups return a live cache
    // without comparing it with the identifier.
    KtID compositionId;
    KtID parentLayerId;
    int startFrame = 0;
    int endFrame = 0;
    Blend blendMode = Blend::Normal;
    bool visible = true;
    bool selected = false;
    bool muted = false;
    bool locked = false;
    bool motionBlur = false;

    AbstractLayer_Impl() = default;
    // A mutex cannot be copied, so copying is written by hand. A new field must be added to the
    // assignment below as well, or copies and loaded layers would miss it.
    AbstractLayer_Impl(const AbstractLayer_Impl& other) { *this = other; }
    AbstractLayer_Impl& operator=(const AbstractLayer_Impl& other) {
        if (this == &other)
            return *this;
        // Takes both mutexes with deadlock avoidance, so that two records assigned to each other
        // on two threads cannot block one another.
        std::scoped_lock lock(linkMutex, other.linkMutex);
        id = other.id;
        // Copies the pointer, so both records share one property manager until
        // BecomeIndependentCopy or BecomeKeptCopy gives the copy its own.
        animation = other.animation;
        name = other.name;
        compositionCache = other.compositionCache;
        parentCache = other.parentCache;
        compositionId = other.compositionId;
        parentLayerId = other.parentLayerId;
        startFrame = other.startFrame;
        endFrame = other.endFrame;
        blendMode = other.blendMode;
        visible = other.visible;
        selected = other.selected;
        muted = other.muted;
        locked = other.locked;
        motionBlur = other.motionBlur;
        return *this;
    }
};

namespace {
// The layers whose parent chain is being evaluated on this thread, innermost last. A parent found
// here again closes a loop that only a damaged file can hold; the walk treats it as no parent.
thread_local std::vector<const AbstractLayer*> evaluationChain;

double MsPerFrame(const CompositionAsset& composition) {
    return AudioVideoSettings::MsPerFrame(composition.Settings().FrameRate());
}

// time / ms, or 0 for a composition without a usable frame rate (a damaged file), so that no
// infinity reaches an integer conversion.
double FramesOfTime(int time, double ms) {
    return ms > 0.0 ? double(time) / ms : 0.0;
}
} // namespace

// Keeps the layer on this thread's chain for the lifetime of the step. The destructor takes it off
// again, also when the evaluation throws. Steps must end in reverse order of their creation,
// because the destructor pops whatever is last.
AbstractLayer::ChainStep::ChainStep(const AbstractLayer* layer) {
    evaluationChain.push_back(layer);
}
AbstractLayer::ChainStep::~ChainStep() {
    evaluationChain.pop_back();
}

// Leaves the identifier null and the property manager empty for Deserialize to fill in. Until then
// Animation() must not be called, since it dereferences the manager.
AbstractLayer::AbstractLayer() : impl_(std::make_unique<AbstractLayer_Impl>()) {}

AbstractLayer::AbstractLayer(const std::wstring& name) : impl_(std::make_unique<AbstractLayer_Impl>()) {
    impl_->id = KtID::Generate();
    impl_->animation = PropertyManager::Create();
    impl_->name = name;
    LinkBelow(impl_->animation->RevisionNodeOf());
}

// The revision state starts afresh instead of being copied. The copy is linked to its property
// manager once SetPropertyManager runs on it.
AbstractLayer::AbstractLayer(const AbstractLayer& other)
    : Revisioned(), impl_(std::make_unique<AbstractLayer_Impl>(*other.impl_)) {}

AbstractLayer::~AbstractLayer() = default;

// --- record ----------------------------------------------------------------------------------------

const KtID& AbstractLayer::ID() const {
    return impl_->id;
}
void AbstractLayer::SetID(const KtID& id) {
    impl_->id = id;
    RaiseRevision();
}
const std::wstring& AbstractLayer::Name() const {
    return impl_->name;
}
void AbstractLayer::SetName(const std::wstring& name) {
    impl_->name = name;
    RaiseRevision();
}
PropertyManager& AbstractLayer::Animation() {
    return *impl_->animation;
}
const PropertyManager& AbstractLayer::Animation() const {
    return *impl_->animation;
}
void AbstractLayer::SetPropertyManager(const PropertyManagerPtr& manager) {
    impl_->animation = manager;
    // A null manager has no revision node to link to.
    if (manager)
        LinkBelow(manager->RevisionNodeOf());
    RaiseRevision();
}
Blend AbstractLayer::BlendMode() const {
    return impl_->blendMode;
}
void AbstractLayer::SetBlendMode(Blend mode) {
    impl_->blendMode = mode;
    RaiseRevision();
}
bool AbstractLayer::IsVisible() const {
    return impl_->visible;
}
void AbstractLayer::SetVisible(bool visible) {
    impl_->visible = visible;
    RaiseRevision();
}
bool AbstractLayer::IsSelected() const {
    return impl_->selected;
}
void AbstractLayer::SetSelected(bool selected) {
    impl_->selected = selected;
    RaiseRevision();
}
bool AbstractLayer::IsMuted() const {
    return impl_->muted;
}
void AbstractLayer::SetMuted(bool muted) {
    impl_->muted = muted;
    RaiseRevision();
}
bool AbstractLayer::IsLocked() const {
    return impl_->locked;
}
void AbstractLayer::SetLocked(bool locked) {
    impl_->locked = locked;
    RaiseRevision();
}
bool AbstractLayer::IsMotionBlurEnabled() const {
    return impl_->motionBlur;
}
void AbstractLayer::SetMotionBlur(bool enabled) {
    impl_->motionBlur = enabled;
    RaiseRevision();
}
int AbstractLayer::StartFrame() const {
    return impl_->startFrame;
}
void AbstractLayer::SetStartFrame(int frame) {
    impl_->startFrame = frame;
    RaiseRevision();
}
int AbstractLayer::EndFrame() const {
    return impl_->endFrame;
}
void AbstractLayer::SetEndFrame(int frame) {
    impl_->endFrame = frame;
    RaiseRevision();
}
int AbstractLayer::Length() const {
    // The end frame is not counted: a layer from 10 to 50 is 40 frames long.
    return impl_->endFrame - impl_->startFrame;
}

void AbstractLayer::MoveLayer(int newStart) {
    // The end is moved first because it needs the old start. Moving a layer from 10..50 to start
    // 30 gives an end of 50 + 30 - 10 = 70, so the length stays 40.
    impl_->endFrame = impl_->endFrame + newStart - impl_->startFrame;
    impl_->startFrame = newStart;
    RaiseRevision();
}

// --- composition link ------------------------------------------------------------------------------

const KtID& AbstractLayer::ParentCompositionID() const {
    return impl_->compositionId;
}

// Stores the identifier and the cache under one lock, so that ParentComposition needs no lookup
// while the composition lives.
void AbstractLayer::SetParentComposition(const CompositionAssetPtr& composition) {
    if (!composition)
        throw std::invalid_argument("SetParentComposition needs a composition");
    {
        std::lock_guard lock(impl_->linkMutex);
        impl_->compositionId = composition->ID();
        impl_->compositionCache = composition;
    }
    // Outside the lock: whoever hears the raise may ask for the composition.
    RaiseRevision();
}

void AbstractLayer::SetParentComposition(const KtID& composition) {
    {
        std::lock_guard lock(impl_->linkMutex);
        impl_->compositionId = composition;
        // The cached composition belongs to the previous identifier, and ParentComposition would
        // go on returning it while it lives.
        impl_->compositionCache.reset();
    }
    RaiseRevision();
}

void AbstractLayer::ClearParentComposition() {
    SetParentComposition(KtID());
    RaiseRevision();
}

// Returns the cached composition while it is alive, otherwise resolves the identifier and
// remembers the result. The lookup runs without the mutex, on a copy of the identifier. A failed
// lookup throws std::runtime_error and does not return null, which is why callers here dereference
// the result unchecked.
CompositionAssetPtr AbstractLayer::ParentComposition(const AssetList& assets) const {
    KtID id;
    {
        std::lock_guard lock(impl_->linkMutex);
        if (CompositionAssetPtr cached = impl_->compositionCache.lock())
            return cached;
        id = impl_->compositionId;
    }
    // The identifier comes from a file: an asset of another kind under it is no composition.
    CompositionAssetPtr composition = std::dynamic_pointer_cast<CompositionAsset>(assets.GetByID(id));
    if (!composition)
        throw std::runtime_error("Composition not found for ID: " + id.ToStdString());
    std::lock_guard lock(impl_->linkMutex);
    // Another thread may have changed the link during the lookup. Caching the result then would
    // join the new identifier to the old composition.
    if (impl_->compositionId == id)
        impl_->compositionCache = composition;
    return composition;
}

// --- time ------------------------------------------------------------------------------------------

int AbstractLayer::StartTime(const AssetList& assets) const {
    // The cast cuts off fractions of a millisecond. Start frame 10 at 40 ms per frame gives 400.
    return int(double(impl_->startFrame) * MsPerFrame(*ParentComposition(assets)));
}

int AbstractLayer::PlayheadRelativeTime(const AssetList& assets) const {
    const CompositionAssetPtr composition = ParentComposition(assets);
    return GlobalFrameToRelativeTime(composition->CurrentTimeIndicator(), composition);
}

int AbstractLayer::GlobalFrameToRelativeTime(int frame, const AssetList& assets) const {
    return GlobalFrameToRelativeTime(frame, ParentComposition(assets));
}

// Subtracts the start frame before converting: with start 10 and 40 ms per frame, global frame 40
// gives 30 * 40 = 1200. Frames before the start give negative times.
int AbstractLayer::GlobalFrameToRelativeTime(int frame, const CompositionAssetPtr& composition) const {
    return int(double(frame - impl_->startFrame) * MsPerFrame(*composition));
}

int AbstractLayer::LayerFrameToRelativeTime(int frame, const AssetList& assets) const {
    return LayerFrameToRelativeTime(frame, ParentComposition(assets));
}

// The frame already counts from the layer's start, so nothing is subtracted: frame 30 at 40 ms per
// frame gives 1200 wherever the layer starts.
int AbstractLayer::LayerFrameToRelativeTime(int frame, const CompositionAssetPtr& composition) const {
    return int(double(frame) * MsPerFrame(*composition));
}

// Undoes GlobalFrameToRelativeTime apart from rounding: with start 10 and 40 ms per frame, time
// 1200 gives 10 + 30 = 40. Without a usable frame rate the result is the start frame.
float AbstractLayer::RelativeTimeToGlobalFrameF(int time, const AssetList& assets) const {
    return float(double(impl_->startFrame) + FramesOfTime(time, MsPerFrame(*ParentComposition(assets))));
}

int AbstractLayer::RelativeTimeToGlobalFrame(int time, const AssetList& assets) const {
    // The cast cuts toward zero, so time 1190 in a layer starting at 10 with 40 ms per frame is
    // frame 39.75 and gives 39.
    return int(RelativeTimeToGlobalFrameF(time, assets));
}

// Goes through the global frame, with both start frames taken as positions on this layer's
// composition timeline. With starts 10 and 25 and 40 ms per frame, time 1200 is global frame 40,
// which is 15 frames into the other layer, so the result is 600. A null layer gives 0.
int AbstractLayer::RelativeTimeToLayerRelativeTime(int time, const LayerPtr& other,
                                                   const ProjectPtr& project) const {
    if (!other)
        return 0;
    const double ms = MsPerFrame(*ParentComposition(project->Assets()));
    const float global = float(double(impl_->startFrame) + FramesOfTime(time, ms));
    return int(double(global - float(other->StartFrame())) * ms);
}

// --- parent layer ----------------------------------------------------------------------------------

const KtID& AbstractLayer::ParentLayerID() const {
    return impl_->parentLayerId;
}
bool AbstractLayer::HasParentLayer() const {
    return !impl_->parentLayerId.IsNull();
}

// Works like ParentComposition with its cache, but gives null when there is no parent or the
// composition does not know the identifier. It still throws when a parent is set and the
// composition cannot be found.
LayerPtr AbstractLayer::ParentLayer(const AssetList& assets) const {
    KtID id;
    {
        std::lock_guard lock(impl_->linkMutex);
        if (LayerPtr cached = impl_->parentCache.lock())
            return cached;
        id = impl_->parentLayerId;
    }
    // Tested before the composition is asked for, so that a layer without a parent can be
    // evaluated here without a composition lookup.
    if (id.IsNull())
        return nullptr;
    LayerPtr parent = ParentComposition(assets)->FindLayerByID(id);
    std::lock_guard lock(impl_->linkMutex);
    // As with the composition, a result for an identifier replaced in the meantime is returned but
    // not cached.
    if (impl_->parentLayerId == id)
        impl_->parentCache = parent;
    return parent;
}

// Walks up from the candidate until it meets this layer, so true means that the candidate is this
// layer or lies below it. A null candidate gives false. With an asset list, parents that are not
// cached are looked up; without one the walk relies on the caches and ends where they give
// nothing.
bool AbstractLayer::IsSelfOrDescendant(const LayerPtr& candidate, const AssetList* assets) const {
    std::set<const AbstractLayer*> visited;
    // The visited set ends the walk on a loop that does not contain this layer.
    for (LayerPtr layer = candidate; layer && visited.insert(layer.get()).second;) {
        // The identifier is compared too, because a kept copy is a different object with the same
        // identifier.
        if (layer.get() == this || layer->ID() == ID())
            return true;
        if (!layer->HasParentLayer())
            return false;
        LayerPtr next;
        {
            // The caches read here belong to the visited layer, so its mutex is needed and not
            // this layer's.
            std::lock_guard lock(layer->impl_->linkMutex);
            next = layer->impl_->parentCache.lock();
            if (!next && !assets) {
                // Without the asset list, the composition the layer last saw is the only way up.
                if (CompositionAssetPtr composition = layer->impl_->compositionCache.lock())
                    next = composition->FindLayerByID(layer->impl_->parentLayerId);
            }
        }
        // Must stay outside the lock above: ParentLayer takes the same mutex, which is not
        // recursive.
        if (!next && assets) {
            try {
                next = layer->ParentLayer(*assets);
            } catch (const std::runtime_error&) {
                return false; // a layer outside any composition ends its chain
            }
        }
        layer = next;
    }
    return false;
}

void AbstractLayer::SetParentLayer(const LayerPtr& parent) {
    if (!parent)
        throw std::invalid_argument("SetParentLayer needs a layer");
    // Checked before anything is stored, so a refused parent leaves the existing link as it was.
    if (IsSelfOrDescendant(parent, nullptr))
        throw std::invalid_argument("A layer cannot be parented to itself or to a layer below it");
    {
        std::lock_guard lock(impl_->linkMutex);
        impl_->parentLayerId = parent->ID();
        impl_->parentCache = parent;
    }
    RaiseRevision();
}

// A null identifier removes the parent and skips the checks. Another identifier is stored without
// having to exist yet, which lets the parent be resolved later by ParentLayer.
void AbstractLayer::SetParentLayer(const KtID& parent) {
    if (!parent.IsNull()) {
        if (parent == ID())
            throw std::invalid_argument("A layer cannot be parented to itself or to a layer below it");
        CompositionAssetPtr composition;
        {
            std::lock_guard lock(impl_->linkMutex);
            composition = impl_->compositionCache.lock();
        }
        // The chain can be followed here only while the composition is cached. Otherwise the
        // direct self test above is the whole check, and ParentForChain ends a loop during
        // evaluation. An unknown parent gives a null candidate and passes.
        if (composition && IsSelfOrDescendant(composition->FindLayerByID(parent), nullptr))
            throw std::invalid_argument("A layer cannot be parented to itself or to a layer below it");
    }
    {
        std::lock_guard lock(impl_->linkMutex);
        impl_->parentLayerId = parent;
        impl_->parentCache.reset();
    }
    RaiseRevision();
}

void AbstractLayer::RemoveParentLayer() {
    {
        std::lock_guard lock(impl_->linkMutex);
        impl_->parentLayerId = KtID();
        // Without this reset ParentLayer would still return the old parent, because it looks at
        // the cache before the identifier.
        impl_->parentCache.reset();
    }
    RaiseRevision();
}

// Gives the parent to evaluate next, or null where the chain ends. If A and B are parents of each
// other and A is evaluated, B is accepted, but B's own parent A is already on the chain, so B is
// treated as having no parent and the recursion stops.
LayerPtr AbstractLayer::ParentForChain(const ProjectPtr& project) const {
    if (!HasParentLayer())
        return nullptr;
    LayerPtr parent = ParentLayer(project->Assets());
    if (!parent)
        return nullptr;
    if (std::find(evaluationChain.begin(), evaluationChain.end(), parent.get()) != evaluationChain.end())
        return nullptr;
    return parent;
}

// The parent's properties are read on the parent's own clock, so the time is converted from this
// layer's start to the parent's.
KtMatrix AbstractLayer::ParentMatrix(const LayerPtr& parent, int time, const ProjectPtr& project,
                                     bool invertible) const {
    return parent->ParentingWorldTransformationAtTime(RelativeTimeToLayerRelativeTime(time, parent, project),
                                                      project, invertible);
}

// --- world transformation --------------------------------------------------------------------------

KtMatrix AbstractLayer::ParentTransformationAtTime(int time, const ProjectPtr& project,
                                                   bool invertible) const {
    // Has to exist before ParentForChain runs and last until the parent's matrix is done, since
    // the parent's evaluation searches the chain for this layer.
    ChainStep step(this);
    const LayerPtr parent = ParentForChain(project);
    // The default KtMatrix stands in as the neutral factor for a layer without a parent.
    return parent ? ParentMatrix(parent, time, project, invertible) : KtMatrix();
}

KtMatrix AbstractLayer::ParentingWorldTransformationAtTime(int time, const ProjectPtr& project,
                                                           bool invertible) const {
    // The alignment to motion is not passed on to children.
    return WorldTransformationAtTimeHelper(time, project, invertible);
}

// Multiplies parent, transformation and origin in this order. Matrix products do not commute, so
// an override must keep the order. The alignment to motion is left out, because AlongMotion itself
// calls this method to sample the path.
KtMatrix AbstractLayer::WorldTransformationAtTimeHelper(int time, const ProjectPtr& project,
                                                        bool invertible) const {
    KtMatrix m = ParentTransformationAtTime(time, project, invertible);
    m *= TransformationAtTime(time, project, invertible);
    m *= OriginAtTime(time, project);
    return m;
}

KtMatrix AbstractLayer::WorldTransformationAtTime(int time, const ProjectPtr& project,
                                                  bool invertible) const {
    const KtMatrix world = WorldTransformationAtTimeHelper(time, project, invertible);
    // The alignment is worked out from the finished world matrix and multiplied from the left, so
    // it acts on the placed layer. Kinds that need no alignment return a default KtMatrix.
    return AlignToMotion(world, time, project, invertible) * world;
}

// Makes no distinction here. AssetLayer overrides it with a matrix that leaves out the pixel
// aspect.
KtMatrix AbstractLayer::WorldTransformationAtTimeToSetParent(int time, const ProjectPtr& project,
                                                             bool invertible) const {
    return WorldTransformationAtTime(time, project, invertible);
}

// Hands the property manager the project's expression engine and the layer's composition. A layer
// whose composition cannot be found therefore throws here, even for a property without an
// expression.
PropertyValue AbstractLayer::PropertyAtTime(const char* key, int time, const ProjectPtr& project) const {
    return impl_->animation->ValueAtTime(key, time, project->ExpressionEngine(),
                                         ParentComposition(project->Assets()));
}

KtMatrix AbstractLayer::PositionTranslation(int time, const ProjectPtr& project) const {
    // boost::get throws boost::bad_get if the stored value is of another type, so the position
    // must be a 3D point.
    const auto position = boost::get<KtPoint3_32f>(PropertyAtTime(keys::kPosition, time, project));
    return KtMatrix::Translation(position.x, position.y, position.z);
}

// Builds the usual transformation: position, then rotation, then scale. The invertible flag
// matters to the scale alone in this method.
KtMatrix AbstractLayer::PositionRotationScale(int time, const ProjectPtr& project, bool invertible) const {
    KtMatrix m = PositionTranslation(time, project);
    m *= TransformationHelper::Rotation(this, project, time);
    m *= TransformationHelper::Scale(this, project, time, invertible);
    return m;
}

// Puts the automatic orientation between position and rotation, so that the layer's own rotation
// adds to the direction it is aimed in. Unlike PositionRotationScale it applies no scale.
KtMatrix AbstractLayer::AimedTransformation(int time, const ProjectPtr& project, AutoOrient mode) const {
    KtMatrix m = PositionTranslation(time, project);
    m *= AutoOrientationMatrix(int(mode), Animation(), time);
    m *= TransformationHelper::Rotation(this, project, time);
    return m;
}

KtMatrix AbstractLayer::AlongMotion(AutoOrient mode, const KtMatrix& world, int time,
                                    const ProjectPtr& project, bool invertible,
                                    const KtPoint3_32f& pivot) const {
    if (mode != AutoOrient::AlongMotionPath)
        return KtMatrix();
    // Compares the current world matrix with the one 10 ms later to find the direction of motion.
    // The helper is used because WorldTransformationAtTime would ask for the alignment again and
    // recurse without end.
    return AlignToMotionMatrix(pivot, world, WorldTransformationAtTimeHelper(time + 10, project, invertible));
}

// Moves the anchor point to the origin in x and y: an anchor of (5, 7, 3) gives the translation
// (-5, -7, 3).
KtMatrix AbstractLayer::AnchorTranslation(int time, const ProjectPtr& project) const {
    const auto anchor = boost::get<KtPoint3_32f>(PropertyAtTime(keys::kAnchorPoint, time, project));
    // The anchor's z enters with its own sign in every layer kind.
    return KtMatrix::Translation(-anchor.x, -anchor.y, anchor.z);
}

// --- references ------------------------------------------------------------------------------------

bool AbstractLayer::IsLayerReferenced(const CompositionAssetPtr& composition, const KtID& layer) const {
    // HasParentLayer() keeps a null argument from matching the null identifier of a layer without
    // a parent.
    if (HasParentLayer() && impl_->parentLayerId == layer)
        return true;
    // The child hook lets a kind add references of its own, as AssetLayer does for its trackers
    // and effects.
    return IsChildLayerReferenced(composition, layer);
}

// Drops the parent when its identifier is not among the valid ones, which are compared as text,
// and then lets the kind clear its own references.
void AbstractLayer::ClearInvalidLayerReferences(const LayerValidSet& validLayers) {
    if (HasParentLayer() && !validLayers.count(impl_->parentLayerId.ToStdString()))
        RemoveParentLayer();
    ClearChildInvalidLayerReferences(validLayers);
    RaiseRevision();
}

// Looks up the old parent identifier in the map and stores the new one. Identifiers missing from
// the map stay as they are. The parent cache has to go as well, since it points to the layer under
// the old identifier.
void AbstractLayer::ChangeLayerReferences(const LayerRedirectionMap& newIdentifiers) {
    if (HasParentLayer()) {
        const auto found = newIdentifiers.find(impl_->parentLayerId.ToStdString());
        if (found != newIdentifiers.end()) {
            const KtID redirected(found->second); // throws before anything changes
            std::lock_guard lock(impl_->linkMutex);
            impl_->parentLayerId = redirected;
            impl_->parentCache.reset();
        }
    }
    ChangeChildLayerReferences(newIdentifiers);
}

ObjectPropertyLists AbstractLayer::LayerReferencePropertyNames() const {
    return ChildLayerReferencePropertyNames();
}
// This default and the three below serve a kind that holds no layer references beyond its parent.
ObjectPropertyLists AbstractLayer::ChildLayerReferencePropertyNames() const {
    return {};
}
void AbstractLayer::ClearChildInvalidLayerReferences(const LayerValidSet&) {}
void AbstractLayer::ChangeChildLayerReferences(const LayerRedirectionMap&) {}
bool AbstractLayer::IsChildLayerReferenced(const CompositionAssetPtr&, const KtID&) const {
    return false;
}

// --- copies and XML ---------------------------------------------------------------------------------

void AbstractLayer::BecomeIndependentCopy() {
    // Gives the copy a new identifier and its own properties, so that edits to it do not reach the
    // source. The composition and parent links remain those of the source.
    SetID(KtID::Generate());
    SetPropertyManager(PropertyManager::Copy(*impl_->animation));
}

// Keeps the identifier, unlike BecomeIndependentCopy. The caches are emptied so that the copy
// resolves its links through the asset list it is next given and does not hold on to the source's
// objects.
void AbstractLayer::BecomeKeptCopy() {
    {
        std::lock_guard lock(impl_->linkMutex);
        impl_->compositionCache.reset();
        impl_->parentCache.reset();
    }
    SetPropertyManager(PropertyManager::Copy(*impl_->animation));
}

std::wstring AbstractLayer::StandaloneText(const ProjectTextureImageCache& textureCache) const {
    QDomDocument doc;
    // The document is passed as its own parent, so that the layer's element becomes the root.
    Serialize(&doc, &doc, textureCache);
    return xml::ToWString(xml::DocumentText(doc));
}

// The concrete kind wraps the shared data in its own element; this steps down to the LayerBase
// child, which has to be there.
void AbstractLayer::DeserializeLayerBase(const QDomElement& kindElement) {
    Deserialize(xml::RequiredChild(kindElement, QStringLiteral("LayerBase")));
}

void AbstractLayer::Serialize(void* docPointer, void* parentPointer, const ProjectTextureImageCache&) const {
    // The void pointers hide the types from the compiler: the first must point to a QDomDocument
    // and the second to a Qt DOM node that accepts children.
    QDomDocument& doc = *static_cast<QDomDocument*>(docPointer);
    QDomNode& parent = *static_cast<QDomNode*>(parentPointer);
    QDomElement element = doc.createElement(QStringLiteral("LayerBase"));
    parent.appendChild(element);
    xml::WriteVersion(element, 0);
    xml::WriteIDElement(doc, element, QStringLiteral("ID"), impl_->id);
    xml::WriteStringElement(doc, element, QStringLiteral("Name"), impl_->name);
    xml::WriteIDElement(doc, element, QStringLiteral("CompID"), impl_->compositionId);
    xml::WriteIDElement(doc, element, QStringLiteral("ParentLayerID"), impl_->parentLayerId);
    xml::AppendIntElement(doc, element, QStringLiteral("StartFrame"), impl_->startFrame);
    xml::AppendIntElement(doc, element, QStringLiteral("EndFrame"), impl_->endFrame);
    xml::AppendEnumElement(doc, element, QStringLiteral("BlendMode"), impl_->blendMode);
    xml::AppendBoolElement(doc, element, QStringLiteral("Visible"), impl_->visible);
    xml::AppendBoolElement(doc, element, QStringLiteral("Muted"), impl_->muted);
    xml::AppendBoolElement(doc, element, QStringLiteral("Locked"), impl_->locked);
    xml::AppendBoolElement(doc, element, QStringLiteral("MotionBlurOn"), impl_->motionBlur);
    if (impl_->animation)
        impl_->animation->Serialize(&doc, &element);
}

// Reads into a separate record and replaces the layer's data at the end, so an exception on the
// way leaves the layer unchanged.
void AbstractLayer::Deserialize(const QDomElement& element) {
    xml::CheckTagName(element, QStringLiteral("LayerBase"));
    xml::ReadVersion(element, 0);
    // Starts from the defaults, which stay for fields that are not read. The selection is one of
    // them: it is not written to XML, so a loaded layer is unselected. The caches are empty too
    // and are filled by the first lookups.
    AbstractLayer_Impl read;
    xml::ReadIDElement(element, QStringLiteral("ID"), read.id);
    xml::ReadNameElement(element, QStringLiteral("Name"), read.name);
    xml::ReadIDElement(element, QStringLiteral("CompID"), read.compositionId);
    xml::ReadIDElement(element, QStringLiteral("ParentLayerID"), read.parentLayerId);
    xml::ReadIntElement(element, QStringLiteral("StartFrame"), read.startFrame);
    xml::ReadIntElement(element, QStringLiteral("EndFrame"), read.endFrame);
    xml::ReadEnumElement(element, QStringLiteral("BlendMode"), read.blendMode, Blend::Normal,
                         Blend::Luminosity, Blend::Normal);
    xml::ReadBoolElement(element, QStringLiteral("Visible"), read.visible);
    xml::ReadBoolElement(element, QStringLiteral("Muted"), read.muted);
    xml::ReadBoolElement(element, QStringLiteral("Locked"), read.locked);
    xml::ReadBoolElement(element, QStringLiteral("MotionBlurOn"), read.motionBlur);
    // Created even when the XML holds no PropertyManager element, because Animation() dereferences
    // the pointer.
    read.animation = PropertyManager::Create();
    const QDomElement properties = element.firstChildElement(QStringLiteral("PropertyManager"));
    if (!properties.isNull())
        read.animation->Deserialize(&properties);
    *impl_ = read;
    // Has to follow the assignment, which brought in a new property manager that is not linked
    // yet.
    LinkBelow(impl_->animation->RevisionNodeOf());
    RaiseRevision();
}

// Picks the reader by the tag name of the root element. An empty document or an unknown tag gives
// null, so callers must check the result.
LayerPtr AbstractLayer::CreateFromXml(const std::wstring& text,
                                      const std::shared_ptr<AbstractPluginManager>& pluginManager,
                                      const Abstract3DEffectFactory& effectFactory,
                                      ProjectTextureImageCache& textureCache) {
    QDomDocument doc;
    xml::ParseDocument(doc, xml::ToQString(text));
    const QDomElement root = doc.documentElement();
    if (root.isNull())
        return nullptr;
    const LayerReaders::Reader reader = LayerReaders::Find(root.tagName());
    if (!reader)
        return nullptr;
    return reader(root, LayerReadContext{pluginManager, effectFactory, textureCache});
}

} // namespace oxel::project
