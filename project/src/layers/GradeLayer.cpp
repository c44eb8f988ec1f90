/*
 * Keeps a layer made of a size, a dimension mode, an effect list and a mask list, with opacity and
 * a transform in its property manager. Single edits of the lists go through edits::OwnedBy
 * together with the layer's revision node, while LinkParts does the linking for lists that were
 * replaced whole. Keep and Clone start from a copy that still shares its effects and masks with
 * the source, put copied lists in their place and then link them. Read collects its values apart
 * from the layer and installs them after the checks have passed.
 */
#include <project/GradeLayer.h>

#include "layers/LayerKinds.h"
#include <project/ListEdits.h>

#include <project/EffectsHelper.h>
#include <project/LayerHelper.h>
#include <project/XmlHelpers.h>

#include <QDomDocument>

namespace oxel::project {

using kcore::KtID;

// Copied as a whole by the copy constructor and assigned as a whole by Read, so a new field
// travels with both. The lists hold pointers, so copying this struct alone shares the effects and
// masks.
struct GradeLayer::GradeLayer_Impl {
    LayerDimensions dimensions = LayerDimensions::Dimensions2D;
    int width = 0;
    int height = 0;
    EffectInstanceList effects;
    MaskList masks;
};

namespace {
// Opacity first, then the transform.
std::vector<PropertySpec> GradeProperties() {
    std::vector<PropertySpec> specs = TransformProperties();
    // Read checks the keys in this order too, and the first one missing is reported: an element
    // without opacity and position is refused with the opacity key.
    specs.insert(specs.begin(), OpacityProperty());
    return specs;
}
} // namespace

GradeLayer::GradeLayer(const std::wstring& name, int width, int height)
    : AbstractLayer(name), impl_(std::make_unique<GradeLayer_Impl>()) {
    impl_->width = width;
    impl_->height = height;
    CreateProperties(Animation(), GradeProperties());
}

GradeLayer::GradeLayer(const std::wstring& text, const std::shared_ptr<AbstractPluginManager>& pluginManager)
    : impl_(std::make_unique<GradeLayer_Impl>()) {
    QDomDocument doc;
    xml::ParseDocument(doc, xml::ToQString(text));
    Read(doc.documentElement(), pluginManager);
}

GradeLayer::GradeLayer(const QDomElement& element,
                       const std::shared_ptr<AbstractPluginManager>& pluginManager)
    : impl_(std::make_unique<GradeLayer_Impl>()) {
    Read(element, pluginManager);
}

// Only the list entries are copied here, so both layers point to the same effects and masks until
// the caller replaces the lists.
GradeLayer::GradeLayer(const GradeLayer& other)
    : AbstractLayer(other), impl_(std::make_unique<GradeLayer_Impl>(*other.impl_)) {}

GradeLayer::~GradeLayer() = default;

GradeLayerPtr GradeLayer::Create(const std::wstring& name, int width, int height) {
    return GradeLayerPtr(new GradeLayer(name, width, height));
}

GradeLayerPtr GradeLayer::CreateFromXml(const std::wstring& text,
                                        const std::shared_ptr<AbstractPluginManager>& pluginManager) {
    return GradeLayerPtr(new GradeLayer(text, pluginManager));
}

LayerPtr GradeLayer::Keep(EffectCopy effects) const {
    std::shared_ptr<GradeLayer> copy(new GradeLayer(*this));
    copy->BecomeKeptCopy();
    // The argument decides how each effect is kept. KeepEffects takes no layer identifier, so no
    // parent is set here, while the masks on the next line are given the copy's.
    copy->impl_->effects = LayerHelper::KeepEffects(impl_->effects, effects);
    copy->impl_->masks = LayerHelper::CopyMasks(impl_->masks, copy->ID());
    // Linking comes last because it must reach the new list entries, not the shared ones they
    // replaced.
    copy->LinkParts();
    return copy;
}

LayerPtr GradeLayer::Clone(const KtID& composition) const {
    std::shared_ptr<GradeLayer> copy(new GradeLayer(*this));
    copy->BecomeIndependentCopy();
    // A null composition means the clone stays where it is: its effects then take the copy's own
    // parent composition as their timeline.
    const KtID timeline = composition.IsNull() ? copy->ParentCompositionID() : composition;
    copy->impl_->effects = LayerHelper::CopyEffects(impl_->effects, copy->ID(), timeline);
    copy->impl_->masks = LayerHelper::CopyMasks(impl_->masks, copy->ID());
    copy->LinkParts();
    return copy;
}

LayerDimensions GradeLayer::Dimensions() const {
    return impl_->dimensions;
}

void GradeLayer::SetDimensions(LayerDimensions dimensions) {
    // Unrolled3D is ignored and the present value stays, though the revision is raised all the
    // same. Read names Unrolled3D as the upper end of its range, so a layer can still get that
    // value from XML.
    if (dimensions != LayerDimensions::Unrolled3D)
        impl_->dimensions = dimensions;
    RaiseRevision();
}

KtMatrix GradeLayer::TransformationAtTime(int time, const ProjectPtr& project, bool invertible) const {
    return PositionRotationScale(time, project, invertible);
}

KtMatrix GradeLayer::OriginAtTime(int time, const ProjectPtr& project) const {
    KtMatrix m = AnchorTranslation(time, project);
    // Moves the origin from the centre to the corner by half the size: 1920 by 1080 gives (-960,
    // -540, 0). The conversion to float comes before the halving, so an odd width of 5 gives -2.5
    // and not -2.
    m.Translate(float(-impl_->width) * 0.5f, float(-impl_->height) * 0.5f, 0);
    return m;
}

// Multiplies the parent's transform, this layer's and the anchor translation, in that order. It
// uses AnchorTranslation and not OriginAtTime, so the half-size shift stays out and changing the
// width or height does not move the result.
KtMatrix GradeLayer::ParentingWorldTransformationAtTime(int time, const ProjectPtr& project,
                                                        bool invertible) const {
    KtMatrix m = ParentTransformationAtTime(time, project, invertible);
    m *= TransformationAtTime(time, project, invertible);
    m *= AnchorTranslation(time, project);
    return m;
}

int GradeLayer::Width() const {
    return impl_->width;
}
// Takes the value without a range check and raises the revision even when the width is unchanged;
// SetHeight does the same.
void GradeLayer::SetWidth(int width) {
    impl_->width = width;
    RaiseRevision();
}
int GradeLayer::Height() const {
    return impl_->height;
}
void GradeLayer::SetHeight(int height) {
    impl_->height = height;
    RaiseRevision();
}
// The reference is const even for a mutable layer, so entries can be added or removed only through
// the edit methods, which know the revision node.
const EffectInstanceList& GradeLayer::Effects() {
    return impl_->effects;
}
ConstPtrView<EffectInstanceList> GradeLayer::Effects() const {
    return ConstPtrView<EffectInstanceList>(impl_->effects);
}
// The effect and mask edits below share this pattern. Code that assigns impl_->effects or
// impl_->masks directly must call LinkParts afterwards, as Keep, Clone and Read do.
void GradeLayer::AddEffect(const EffectInstancePtr& item) {
    edits::OwnedBy(impl_->effects, RevisionNodeOf()).Add(item);
}
void GradeLayer::InsertEffect(std::size_t index, const EffectInstancePtr& item) {
    edits::OwnedBy(impl_->effects, RevisionNodeOf()).Insert(index, item);
}
bool GradeLayer::RemoveEffect(const EffectInstancePtr& item) {
    return edits::OwnedBy(impl_->effects, RevisionNodeOf()).Remove(item);
}
EffectInstancePtr GradeLayer::RemoveEffectAt(std::size_t index) {
    return edits::OwnedBy(impl_->effects, RevisionNodeOf()).RemoveAt(index);
}
void GradeLayer::MoveEffect(std::size_t from, std::size_t to) {
    edits::OwnedBy(impl_->effects, RevisionNodeOf()).Move(from, to);
}
EffectInstancePtr GradeLayer::ReplaceEffect(std::size_t index, const EffectInstancePtr& item) {
    return edits::OwnedBy(impl_->effects, RevisionNodeOf()).Replace(index, item);
}
void GradeLayer::SetEffects(const EffectInstanceList& items) {
    edits::OwnedBy(impl_->effects, RevisionNodeOf()).Set(items);
}
const MaskList& GradeLayer::Masks() {
    return impl_->masks;
}
ConstPtrView<MaskList> GradeLayer::Masks() const {
    return ConstPtrView<MaskList>(impl_->masks);
}
void GradeLayer::AddMask(const MaskPtr& item) {
    edits::OwnedBy(impl_->masks, RevisionNodeOf()).Add(item);
}
void GradeLayer::InsertMask(std::size_t index, const MaskPtr& item) {
    edits::OwnedBy(impl_->masks, RevisionNodeOf()).Insert(index, item);
}
bool GradeLayer::RemoveMask(const MaskPtr& item) {
    return edits::OwnedBy(impl_->masks, RevisionNodeOf()).Remove(item);
}
MaskPtr GradeLayer::RemoveMaskAt(std::size_t index) {
    return edits::OwnedBy(impl_->masks, RevisionNodeOf()).RemoveAt(index);
}
void GradeLayer::MoveMask(std::size_t from, std::size_t to) {
    edits::OwnedBy(impl_->masks, RevisionNodeOf()).Move(from, to);
}
MaskPtr GradeLayer::ReplaceMask(std::size_t index, const MaskPtr& item) {
    return edits::OwnedBy(impl_->masks, RevisionNodeOf()).Replace(index, item);
}
void GradeLayer::SetMasks(const MaskList& items) {
    edits::OwnedBy(impl_->masks, RevisionNodeOf()).Set(items);
}
// Can be const because impl_ is a pointer, and a const method may still change what it points to.
void GradeLayer::LinkParts() const {
    edits::OwnedBy(impl_->effects, RevisionNodeOf()).LinkAll();
    edits::OwnedBy(impl_->masks, RevisionNodeOf()).LinkAll();
}

// References to other layers are looked for in the effects alone; the masks are not asked, here or
// in the three methods below.
ObjectPropertyLists GradeLayer::ChildLayerReferencePropertyNames() const {
    return LayerHelper::EffectReferencePropertyNames(impl_->effects);
}

void GradeLayer::ClearChildInvalidLayerReferences(const LayerValidSet& validLayers) {
    LayerHelper::ClearInvalidEffectReferences(impl_->effects, validLayers);
    // The helper does not report whether it cleared anything, so the revision is raised on each
    // call.
    RaiseRevision();
}

void GradeLayer::ChangeChildLayerReferences(const LayerRedirectionMap& newIdentifiers) {
    LayerHelper::ChangeEffectReferences(impl_->effects, newIdentifiers);
}

// The composition is not needed: each effect can answer from the layer identifier alone.
bool GradeLayer::IsChildLayerReferenced(const CompositionAssetPtr&, const KtID& layer) const {
    return LayerHelper::IsReferencedByEffects(impl_->effects, layer);
}

void GradeLayer::Serialize(void* docPointer, void* parentPointer,
                           const ProjectTextureImageCache& cache) const {
    QDomDocument& doc = *static_cast<QDomDocument*>(docPointer);
    QDomElement element = doc.createElement(QStringLiteral("GradeLayer"));
    static_cast<QDomNode*>(parentPointer)->appendChild(element);
    // Read has no upgrade step for this kind, so a change of the format needs a new version here
    // and in Read.
    xml::WriteVersion(element, 0);
    xml::AppendEnumElement(doc, element, QStringLiteral("Dimensions"), impl_->dimensions);
    xml::AppendIntElement(doc, element, QStringLiteral("Width"), impl_->width);
    xml::AppendIntElement(doc, element, QStringLiteral("Height"), impl_->height);
    EffectsHelper::SerializeEffects(&doc, &element, impl_->effects);
    LayerHelper::SerializeMasks(&doc, &element, impl_->masks);
    // The base part follows the layer's own elements, the reverse of Effect3DLayer; moving this
    // call changes the order of the written XML.
    AbstractLayer::Serialize(&doc, &element, cache);
}

std::wstring GradeLayer::Serialize(const ProjectTextureImageCache& textureCache) const {
    return StandaloneText(textureCache);
}

void GradeLayer::Read(const QDomElement& element,
                      const std::shared_ptr<AbstractPluginManager>& pluginManager) {
    xml::CheckTagName(element, QStringLiteral("GradeLayer"));
    xml::ReadVersion(element, 0);
    // Values gather in this local state, so an exception from any step below leaves *impl_ as it
    // was.
    GradeLayer_Impl read;
    xml::ReadEnumElement(element, QStringLiteral("Dimensions"), read.dimensions,
                         LayerDimensions::Dimensions2D, LayerDimensions::Unrolled3D, read.dimensions);
    xml::ReadIntElement(element, QStringLiteral("Width"), read.width);
    xml::ReadIntElement(element, QStringLiteral("Height"), read.height);
    EffectsHelper::DeserializeEffects(&element, read.effects, pluginManager);
    LayerHelper::DeserializeMasks(&element, read.masks);
    DeserializeLayerBase(element);
    // The base must be read by now, since it supplies the properties; a missing key throws code 9.
    RequireProperties(Animation(), KeysOf(GradeProperties()));
    *impl_ = std::move(read);
    // Must follow the assignment, because LinkParts works on the lists inside impl_.
    LinkParts();
}

} // namespace oxel::project
