#pragma once
// A 3D particle effect as the document holds it, without knowing its kind. The particle library
// implements it; a 3D effect layer owns exactly one. Effects may refer to layers of their
// composition through properties; the reference operations below find and rewrite them.

#include <kcore/KtID.h>
#include <project/LayerReferences.h>
#include <project/ParticleLayer.h>
#include <project/ProjectApi.h>

#include <memory>
#include <string>
#include <vector>

namespace oxel::project {

class Abstract3DEffect;
class CompositionAsset;
class Effect3DLayer;
class Project;
class PropertyManager;
class ProjectTextureImageCache;
using Effect3DPtr = std::shared_ptr<Abstract3DEffect>;

class PROJECT_API Abstract3DEffect {
public:
    Abstract3DEffect() = default;
    Abstract3DEffect(const Abstract3DEffect&) {}
    Abstract3DEffect& operator=(const Abstract3DEffect&) { return *this; }
    virtual ~Abstract3DEffect() {}

    // A new effect of the same class: a fresh identity, the same kind and parent layer, copies of
    // the properties and sub-objects.
    virtual Effect3DPtr Clone() const = 0;
    virtual const kcore::KtID& ID() const = 0;
    // One fixed identifier per implementing class.
    virtual const kcore::KtID& EffectID() const = 0;
    // The 3D effect layer that holds the effect; nil when none.
    virtual const kcore::KtID& ParentLayerID() const = 0;
    virtual void SetParentLayerID(const kcore::KtID& layer) = 0;
    virtual void ClearParentLayerID() = 0;
    // Brings the simulation to the shutter interval and replaces the output with its particles.
    virtual void GetParticleLayers(const std::shared_ptr<Project>& project,
                                   const std::shared_ptr<CompositionAsset>& composition,
                                   const std::shared_ptr<Effect3DLayer>& layer, int firstFrame, int lastFrame,
                                   int frame, std::vector<ParticleLayerPtr>& output) = 0;
    // Brings the simulation to the frame and replaces the output with its particles.
    virtual void GetParticleLayers(const std::shared_ptr<Project>& project,
                                   const std::shared_ptr<CompositionAsset>& composition,
                                   const std::shared_ptr<Effect3DLayer>& layer, int frame,
                                   std::vector<ParticleLayerPtr>& output) = 0;
    // The next GetParticleLayers simulates again from the first frame.
    virtual void DataChanged() = 0;
    virtual PropertyManager& Animation() = 0;
    virtual const PropertyManager& Animation() const = 0;

private:
    friend class Effect3DLayer;
    // doc is a QDomDocument*, parent a QDomElement*: appends the effect's element (tagged with its
    // class name).
    virtual void Serialize(void* doc, void* parent, const ProjectTextureImageCache& textureCache) const = 0;

public:
    virtual std::wstring Serialize(const ProjectTextureImageCache& textureCache) const = 0;

    // The defaults suit an effect that refers to no layer and draws from no texture list.
    virtual ObjectPropertyLists LayerReferencePropertyNames();
    virtual void ChangeLayerReferences(const LayerRedirectionMap& newIdentifiers);
    virtual void ClearInvalidLayerReferences(const LayerValidSet& validLayers);
    // True when a reference names the layer or a layer that the layer is an ancestor of.
    virtual bool IsLayerReferenced(const std::shared_ptr<CompositionAsset>& composition,
                                   const kcore::KtID& layer) const;
    virtual bool IsTextureListReferenced(const kcore::KtID& textureList) const;

protected:
    // True when candidate is the parent, grandparent or a further ancestor of the referenced layer
    // among the composition's layers. The walk ends at a layer without a parent, at an identifier
    // the composition does not hold, and at a layer met before (a loop in a damaged file).
    bool IsAncestorOfReferencedLayer(const std::shared_ptr<CompositionAsset>& composition,
                                     const kcore::KtID& referencedLayer, const kcore::KtID& candidate) const;
};

} // namespace oxel::project
