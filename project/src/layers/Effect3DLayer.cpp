/*
 * Wraps one 3D effect as a layer, handing reference queries to the effect and keeping the
 * transform and surface values in the layer's own property manager. Whether a layer is made, read
 * from XML or copied, two steps attach the effect: it is given the layer's identifier, and its
 * animation's revision node is linked below the layer. The copy constructor leaves these steps
 * out, so Keep and Clone do them once the copy's identity is settled. Read checks everything
 * before it stores the effect.
 */
#include <project/Effect3DLayer.h>

#include "layers/LayerKinds.h"

#include <project/Abstract3DEffectFactory.h>
#include <project/XmlHelpers.h>

#include <QDomDocument>

#include <stdexcept>

namespace oxel::project {

using kcore::KtID;

// The methods below dereference the effect without a test. Create refuses null before construction
// and Read throws before storing one.
struct Effect3DLayer::Effect3DLayer_Impl {
    Effect3DPtr effect;
};

Effect3DLayer::Effect3DLayer(Effect3DPtr effect, const std::wstring& name)
    : AbstractLayer(name), impl_(std::make_unique<Effect3DLayer_Impl>()) {
    // The parameter is empty after this move, so the steps below go through impl_->effect.
    impl_->effect = std::move(effect);
    impl_->effect->SetParentLayerID(ID());
    LinkBelow(impl_->effect->Animation().RevisionNodeOf());
    CreateProperties(Animation(), SurfaceProperties(false));
}

Effect3DLayer::Effect3DLayer(const std::wstring& text, const Abstract3DEffectFactory& factory,
                             ProjectTextureImageCache& textureCache)
    : impl_(std::make_unique<Effect3DLayer_Impl>()) {
    QDomDocument doc;
    xml::ParseDocument(doc, xml::ToQString(text));
    Read(doc.documentElement(), factory, textureCache);
}

Effect3DLayer::Effect3DLayer(const QDomElement& element, const Abstract3DEffectFactory& factory,
                             ProjectTextureImageCache& textureCache)
    : impl_(std::make_unique<Effect3DLayer_Impl>()) {
    Read(element, factory, textureCache);
}

// The effect is cloned, not shared, but the clone is not yet attached to the new layer; whoever
// calls this must set its parent identifier and link its revision node.
Effect3DLayer::Effect3DLayer(const Effect3DLayer& other)
    : AbstractLayer(other), impl_(std::make_unique<Effect3DLayer_Impl>()) {
    impl_->effect = other.impl_->effect->Clone();
}

Effect3DLayer::~Effect3DLayer() = default;

Effect3DLayerPtr Effect3DLayer::Create(Effect3DPtr effect, const std::wstring& name) {
    // Tested before construction because the constructor dereferences the effect at once.
    if (!effect)
        throw std::invalid_argument("A 3D effect layer needs an effect");
    return Effect3DLayerPtr(new Effect3DLayer(std::move(effect), name));
}

Effect3DLayerPtr Effect3DLayer::CreateFromXml(const std::wstring& text,
                                              const Abstract3DEffectFactory& factory,
                                              ProjectTextureImageCache& textureCache) {
    return Effect3DLayerPtr(new Effect3DLayer(text, factory, textureCache));
}

// The EffectCopy choice has no influence here: the copy constructor clones the one effect in
// either case.
LayerPtr Effect3DLayer::Keep(EffectCopy) const {
    std::shared_ptr<Effect3DLayer> copy(new Effect3DLayer(*this));
    copy->BecomeKeptCopy();
    // ID() is read after BecomeKeptCopy, so the effect gets the identifier the copy ends up with.
    copy->impl_->effect->SetParentLayerID(copy->ID());
    copy->LinkBelow(copy->impl_->effect->Animation().RevisionNodeOf());
    return copy;
}

// The composition identifier is not used, unlike in GradeLayer, whose effects are told their
// timeline.
LayerPtr Effect3DLayer::Clone(const KtID&) const {
    std::shared_ptr<Effect3DLayer> copy(new Effect3DLayer(*this));
    copy->BecomeIndependentCopy();
    copy->impl_->effect->SetParentLayerID(copy->ID());
    copy->LinkBelow(copy->impl_->effect->Animation().RevisionNodeOf());
    return copy;
}

Effect3DPtr Effect3DLayer::Effect() {
    return impl_->effect;
}

std::shared_ptr<const Abstract3DEffect> Effect3DLayer::Effect() const {
    return impl_->effect;
}

KtMatrix Effect3DLayer::TransformationAtTime(int time, const ProjectPtr& project, bool invertible) const {
    return PositionRotationScale(time, project, invertible);
}

KtMatrix Effect3DLayer::OriginAtTime(int time, const ProjectPtr& project) const {
    return AnchorTranslation(time, project);
}

ObjectPropertyLists Effect3DLayer::ChildLayerReferencePropertyNames() const {
    return impl_->effect->LayerReferencePropertyNames();
}

void Effect3DLayer::ClearChildInvalidLayerReferences(const LayerValidSet& validLayers) {
    impl_->effect->ClearInvalidLayerReferences(validLayers);
}

void Effect3DLayer::ChangeChildLayerReferences(const LayerRedirectionMap& newIdentifiers) {
    impl_->effect->ChangeLayerReferences(newIdentifiers);
}

bool Effect3DLayer::IsChildLayerReferenced(const CompositionAssetPtr& composition, const KtID& layer) const {
    return impl_->effect->IsLayerReferenced(composition, layer);
}

// The casts are unchecked: docPointer must point to a QDomDocument and parentPointer to a
// QDomNode.
void Effect3DLayer::Serialize(void* docPointer, void* parentPointer,
                              const ProjectTextureImageCache& cache) const {
    QDomDocument& doc = *static_cast<QDomDocument*>(docPointer);
    QDomElement element = doc.createElement(QStringLiteral("Effect3DLayer"));
    // A QDomElement is a handle to a shared node, so what is added to it after this append still
    // lands in the document.
    static_cast<QDomNode*>(parentPointer)->appendChild(element);
    // Version 1 tells Read that the two late shadow properties are present and must not be created
    // again.
    xml::WriteVersion(element, 1);
    AbstractLayer::Serialize(&doc, &element, cache);
    QDomElement effect = doc.createElement(QStringLiteral("Effect"));
    element.appendChild(effect);
    impl_->effect->Serialize(&doc, &effect, cache);
}

std::wstring Effect3DLayer::Serialize(const ProjectTextureImageCache& textureCache) const {
    return StandaloneText(textureCache);
}

void Effect3DLayer::Read(const QDomElement& element, const Abstract3DEffectFactory& factory,
                         ProjectTextureImageCache& textureCache) {
    xml::CheckTagName(element, QStringLiteral("Effect3DLayer"));
    const unsigned version = xml::ReadVersion(element, 1);
    // The XML constructors do not call CreateProperties, so the properties checked below have to
    // come from this call.
    DeserializeLayerBase(element);
    // A layer without its effect could be neither drawn, written nor copied: refuse it like an
    // effect the factory cannot make.
    QDomElement effectElement = element.firstChildElement(QStringLiteral("Effect"));
    // A missing "Effect" element skips the factory, so it ends in the same exception as a factory
    // that returns null.
    Effect3DPtr effect =
        effectElement.isNull() ? nullptr : factory.CreateFromXml(&effectElement, textureCache);
    if (!effect)
        throw ProjectException(10, "");
    RequireProperties(Animation(), RequiredSurfaceKeys(false));
    // Version 0 gets the late shadow properties with their defaults, such as shadowColor {0, 0, 0,
    // 1}; a version 1 element without shadowColor throws code 9 instead.
    UpgradeShadowProperties(Animation(), version);
    impl_->effect = effect;
    // The effect is this layer's whatever its text names, as when it is made or copied.
    impl_->effect->SetParentLayerID(ID());
    // The effect's values are the layer's: a write of one raises the layer and its composition.
    LinkBelow(impl_->effect->Animation().RevisionNodeOf());
}

} // namespace oxel::project
