/*
 * Gives every effect built on it an identity and a property store: its own generated ID, the ID of
 * its effect kind, the layer it belongs to and the manager of its animated properties.
 */
#include <pyrel/Basic3DEffect.h>

#include <project/PropertyManager.h>

namespace oxel::pyrel {

using kcore::KtID;

Basic3DEffect::Basic3DEffect(const KtID& effectID)
    : id_(KtID::Generate()), effectID_(effectID), animation_(project::PropertyManager::Create()) {}

// A copy counts as a new effect: it gets a fresh ID but keeps the kind and the parent layer. Its
// properties go through PropertyManager::Copy instead of sharing the pointer.
Basic3DEffect::Basic3DEffect(const Basic3DEffect& other)
    : project::Abstract3DEffect(other), id_(KtID::Generate()), effectID_(other.effectID_),
      parentLayerID_(other.parentLayerID_), animation_(project::PropertyManager::Copy(*other.animation_)) {}

const KtID& Basic3DEffect::ID() const {
    return id_;
}
const KtID& Basic3DEffect::EffectID() const {
    return effectID_;
}
const KtID& Basic3DEffect::ParentLayerID() const {
    return parentLayerID_;
}
void Basic3DEffect::SetParentLayerID(const KtID& layer) {
    parentLayerID_ = layer;
}
void Basic3DEffect::ClearParentLayerID() {
    parentLayerID_.Clear();
}
project::PropertyManager& Basic3DEffect::Animation() {
    return *animation_;
}
const project::PropertyManager& Basic3DEffect::Animation() const {
    return *animation_;
}

// Overwrites the ID generated at construction, so that an effect can take back a known one.
void Basic3DEffect::RestoreIdentity(const KtID& id, const KtID& parentLayerID) {
    id_ = id;
    parentLayerID_ = parentLayerID;
}
// The pointer must not be null, since Animation() dereferences it unchecked.
void Basic3DEffect::ReplaceAnimation(project::PropertyManagerPtr animation) {
    animation_ = std::move(animation);
}
const project::PropertyManagerPtr& Basic3DEffect::SharedAnimation() const {
    return animation_;
}

} // namespace oxel::pyrel
