#pragma once
// What the particle effect and the presets over it keep alike: an identity, the kind's identifier,
// the layer holding the effect and the animatable properties, with the interface's accessors over
// them.

#include <kcore/KtID.h>
#include <project/Abstract3DEffect.h>
#include <pyrel/PyrelApi.h>

#include <memory>

namespace oxel::project {
class PropertyManager;
}

namespace oxel::pyrel {

class PYREL_API Basic3DEffect : public project::Abstract3DEffect {
public:
    const kcore::KtID& ID() const override;
    const kcore::KtID& EffectID() const override;
    const kcore::KtID& ParentLayerID() const override;
    void SetParentLayerID(const kcore::KtID& layer) override;
    void ClearParentLayerID() override;
    project::PropertyManager& Animation() override;
    const project::PropertyManager& Animation() const override;

protected:
    // A fresh identity of the kind, no parent layer and an empty property set.
    explicit Basic3DEffect(const kcore::KtID& effectID);
    // A clone's start: a fresh identity, the same kind and parent layer and copied properties.
    Basic3DEffect(const Basic3DEffect& other);
    Basic3DEffect& operator=(const Basic3DEffect&) = delete;

    // For readers: the identity and parent layer as stored, and the stored properties in place of
    // the declared ones.
    void RestoreIdentity(const kcore::KtID& id, const kcore::KtID& parentLayerID);
    void ReplaceAnimation(std::shared_ptr<project::PropertyManager> animation);
    const std::shared_ptr<project::PropertyManager>& SharedAnimation() const;

private:
    kcore::KtID id_;
    kcore::KtID effectID_;
    kcore::KtID parentLayerID_;
    std::shared_ptr<project::PropertyManager> animation_;
};

} // namespace oxel::pyrel
