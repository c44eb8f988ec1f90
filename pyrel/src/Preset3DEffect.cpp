/*
 * Wraps an inner particle effect that does the simulating and drawing, while the preset keeps its
 * own small set of user properties. A change to those properties goes through DataChanged, where
 * UpdateEffect runs and the inner effect is then told to start afresh. Saving writes the identity,
 * textures and properties, but no inner effect; loading reads them back in ReadElement, and
 * Initialize follows once they are in place. The layer reference methods all work on the one
 * property that LayerReferenceKey names, and a null key means the preset refers to no layer.
 */
#include <pyrel/Preset3DEffect.h>

#include <pyrel/EffectGUID.h>
#include <pyrel/Particle3DEffect.h>

#include "ElementReading.h"
#include "ElementSupport.h"

#include <project/AbstractLayer.h>
#include <project/CompositionAsset.h>
#include <project/XmlHelpers.h>

#include <boost/variant/get.hpp>

#include <QDomDocument>
#include <QDomElement>

#include <utility>

namespace oxel::pyrel {

using kcore::KtID;

Preset3DEffect::Preset3DEffect(const KtID& effectID) : Basic3DEffect(effectID) {}

// The copy gets its own inner effect through Clone instead of sharing the pointer, so changing or
// restarting one preset leaves the other's inner effect alone. A preset without an inner effect
// copies to one without.
Preset3DEffect::Preset3DEffect(const Preset3DEffect& other)
    : Basic3DEffect(other), inner_(other.inner_ ? other.inner_->Clone() : nullptr) {}

Preset3DEffect::~Preset3DEffect() = default;

// Looks the effect's identifier up in the table of kinds. WriteElement names the element with this
// tag and ReadElement checks against it, so a preset has to be listed in EffectKinds to be written
// under a tag of its own.
const char* Preset3DEffect::Tag() const {
    for (const EffectKind& kind : EffectKinds())
        if (*kind.ID == EffectID())
            return kind.Tag;
    return "";
}

// Needs an inner effect: SetInner must have been called before layers are asked for, as the
// pointer is used without a test here and in the overload below.
void Preset3DEffect::GetParticleLayers(const std::shared_ptr<project::Project>& project,
                                       const std::shared_ptr<project::CompositionAsset>& composition,
                                       const std::shared_ptr<project::Effect3DLayer>& layer, int firstFrame,
                                       int lastFrame, int frame,
                                       std::vector<project::ParticleLayerPtr>& output) {
    inner_->GetParticleLayers(project, composition, layer, firstFrame, lastFrame, frame, output);
}

void Preset3DEffect::GetParticleLayers(const std::shared_ptr<project::Project>& project,
                                       const std::shared_ptr<project::CompositionAsset>& composition,
                                       const std::shared_ptr<project::Effect3DLayer>& layer, int frame,
                                       std::vector<project::ParticleLayerPtr>& output) {
    inner_->GetParticleLayers(project, composition, layer, frame, output);
}

void Preset3DEffect::DataChanged() {
    // The steps that ran before a failing one changed the inner model: it must not keep a
    // simulation of the old values.
    struct Restart {
        // Taken before UpdateEffect runs and used after it, so UpdateEffect must change the inner
        // effect in place and not replace it through SetInner.
        project::Abstract3DEffect* inner;
        // Runs on a normal return as well as when UpdateEffect throws, and in both cases after the
        // inner model has its new values.
        ~Restart() {
            if (inner)
                inner->DataChanged();
        }
    } restart{inner_.get()};
    UpdateEffect();
}

std::wstring Preset3DEffect::Serialize(const project::ProjectTextureImageCache& textureCache) const {
    return detail::StandaloneText(
        [&](QDomDocument& doc, QDomNode& parent) { WriteElement(doc, parent, textureCache); });
}

void Preset3DEffect::Serialize(void* doc, void* parent,
                               const project::ProjectTextureImageCache& textureCache) const {
    // The untyped pointers must be exactly a QDomDocument and a QDomElement, since the casts check
    // nothing. Copying the element into a QDomNode copies only a handle, so the new child still
    // lands in the caller's tree.
    QDomNode node = *static_cast<QDomElement*>(parent);
    WriteElement(*static_cast<QDomDocument*>(doc), node, textureCache);
}

void Preset3DEffect::WriteElement(QDomDocument& d, QDomNode& parent,
                                  const project::ProjectTextureImageCache& textureCache) const {
    QDomElement e = detail::AppendVersionedElement(d, parent, Tag(), Version());
    project::xml::WriteIDElement(d, e, "ID", ID());
    project::xml::WriteIDElement(d, e, "ParentLayerID", ParentLayerID());
    WriteTextures(d, e, textureCache);
    detail::WriteProperties(d, e, Animation());
}

// A preset with textures of its own overrides this together with ReadTextures; by default none are
// written.
void Preset3DEffect::WriteTextures(QDomDocument&, QDomElement&,
                                   const project::ProjectTextureImageCache&) const {}

void Preset3DEffect::ReadTextures(const QDomElement&, project::ProjectTextureImageCache&) {}

unsigned Preset3DEffect::ReadElement(const std::wstring& text, const project::PropertyManager& declared,
                                     project::ProjectTextureImageCache* cache) {
    const QDomDocument doc = detail::ParseElementText(text);
    const QDomElement e = doc.documentElement();
    const unsigned version = detail::CheckElement(e, Tag(), Version());
    // Comes after CheckElement, so an element it rejects by throwing leaves the preset's identity
    // untouched.
    RestoreIdentity(detail::ReadID(e, "ID"), detail::ReadID(e, "ParentLayerID"));
    // Without a cache the texture step is skipped, and the preset keeps the textures it has.
    if (cache)
        ReadTextures(e, *cache);
    ReplaceAnimation(detail::ReadProperties(e));
    // The upgrade has to come before RequireProperties: it can add or convert what an older
    // version lacked, and the check then sees the upgraded set.
    UpgradeProperties(version, Animation());
    detail::RequireProperties(Animation(), declared);
    return version;
}

project::Effect3DPtr Preset3DEffect::Start(const std::shared_ptr<Preset3DEffect>& preset) {
    preset->Initialize();
    return preset;
}

project::Effect3DPtr Preset3DEffect::Read(const std::shared_ptr<Preset3DEffect>& preset,
                                          const std::wstring& text) {
    // Holds on to the properties the preset was constructed with, because ReadElement replaces the
    // animation and still needs them afterwards as the list of what must be present.
    const project::PropertyManagerPtr declared = preset->SharedAnimation();
    preset->ReadElement(text, *declared);
    preset->Initialize();
    return preset;
}

project::Effect3DPtr Preset3DEffect::Read(const std::shared_ptr<Preset3DEffect>& preset,
                                          const std::wstring& text,
                                          project::ProjectTextureImageCache& cache) {
    const project::PropertyManagerPtr declared = preset->SharedAnimation();
    preset->ReadElement(text, *declared, &cache);
    preset->Initialize();
    return preset;
}

// With a key, the answer is a single entry: this preset's ID with that one property. Otherwise the
// base class answers.
project::ObjectPropertyLists Preset3DEffect::LayerReferencePropertyNames() {
    const char* key = LayerReferenceKey();
    if (!key)
        return project::Abstract3DEffect::LayerReferencePropertyNames();
    return {{ID(), {key}}};
}

void Preset3DEffect::ChangeLayerReferences(const project::LayerRedirectionMap& newIdentifiers) {
    const char* key = LayerReferenceKey();
    if (!key)
        return;
    const KtID& reference = boost::get<KtID>(std::as_const(*this).Animation().StaticValue(key));
    // A layer that is not in the map keeps its old reference; the lookup is by the identifier's
    // string form.
    const auto found = newIdentifiers.find(reference.ToStdString());
    if (found != newIdentifiers.end())
        Animation().SetStaticValue(key, KtID(found->second));
}

void Preset3DEffect::ClearInvalidLayerReferences(const project::LayerValidSet& validLayers) {
    const char* key = LayerReferenceKey();
    if (!key)
        return;
    // A copy, not a reference, since it is cleared and then stored back as the new value.
    KtID reference = boost::get<KtID>(std::as_const(*this).Animation().StaticValue(key));
    if (validLayers.find(reference.ToStdString()) == validLayers.end()) {
        reference.Clear();
        Animation().SetStaticValue(key, reference);
    }
}

// True for the referenced layer and for the layers that contain it. If the property names C, whose
// parent is B, whose parent is A, then asking about C matches at once, B matches as the direct
// parent, and A is left to the ancestor search starting from B.
bool Preset3DEffect::IsLayerReferenced(const std::shared_ptr<project::CompositionAsset>& composition,
                                       const KtID& layer) const {
    const char* key = LayerReferenceKey();
    if (!key)
        return false;
    const KtID& reference = boost::get<KtID>(Animation().StaticValue(key));
    if (reference == layer)
        return true;
    // Only the direct match above works without a composition; climbing to the parents needs one
    // to find the layer in.
    if (reference.IsNull() || !composition)
        return false;
    const project::LayerPtr referenced = composition->FindLayerByID(reference);
    if (!referenced || !referenced->HasParentLayer())
        return false;
    return referenced->ParentLayerID() == layer ||
           IsAncestorOfReferencedLayer(composition, referenced->ParentLayerID(), layer);
}

void Preset3DEffect::UpgradeProperties(unsigned, project::PropertyManager&) const {}

// The cast is unchecked, so SetInner must only ever be given a Particle3DEffect.
Particle3DEffect& Preset3DEffect::Inner() {
    return static_cast<Particle3DEffect&>(*inner_);
}

void Preset3DEffect::SetInner(project::Effect3DPtr inner) {
    inner_ = std::move(inner);
}

void Preset3DEffect::DrawInnerColorOverlifeFrom(const std::shared_ptr<ParticleSystem>& system,
                                                project::PropertyManagerPtr curve) {
    Inner().DrawColorOverlifeFrom(system, std::move(curve));
}

} // namespace oxel::pyrel
