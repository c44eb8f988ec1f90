#pragma once
// What the ready-made 3D effects share. A preset shows the user a short list of its own properties
// and keeps an inner particle effect that it builds itself (Initialize) and re-tunes from those
// properties whenever they change (UpdateEffect, run by DataChanged); the renderers draw the inner
// effect. A project stores only the preset's identity, parent layer and user properties: textures
// and the inner effect are rebuilt on every read.

#include <kcore/KtID.h>
#include <pyrel/PyrelApi.h>

#include <project/PropertyManager.h>
#include <pyrel/Basic3DEffect.h>

#include <memory>
#include <string>

class QDomDocument;
class QDomElement;
class QDomNode;

namespace oxel::pyrel {

class Particle3DEffect;
class ParticleSystem;

class PYREL_API Preset3DEffect : public Basic3DEffect {
public:
    ~Preset3DEffect() override;

    // Both forms pass every argument unchanged to the inner effect.
    void GetParticleLayers(const std::shared_ptr<project::Project>& project,
                           const std::shared_ptr<project::CompositionAsset>& composition,
                           const std::shared_ptr<project::Effect3DLayer>& layer, int firstFrame,
                           int lastFrame, int frame, std::vector<project::ParticleLayerPtr>& output) override;
    void GetParticleLayers(const std::shared_ptr<project::Project>& project,
                           const std::shared_ptr<project::CompositionAsset>& composition,
                           const std::shared_ptr<project::Effect3DLayer>& layer, int frame,
                           std::vector<project::ParticleLayerPtr>& output) override;
    // Carries the user properties onto the inner effect, which then simulates from the start
    // again; it restarts also when a mapping step throws (the steps before keep their values).
    void DataChanged() override;

    // The preset element: the class name with its Version, "ID", "ParentLayerID" and the user
    // properties; nothing of the inner effect or the textures.
    std::wstring Serialize(const project::ProjectTextureImageCache& textureCache) const override;

    // Keyed on the preset's layer-reference property (LayerReferenceKey); a preset without one
    // keeps the interface's defaults. The static value is the reference; a value of another kind
    // throws boost::bad_get.
    project::ObjectPropertyLists LayerReferencePropertyNames() override;
    void ChangeLayerReferences(const project::LayerRedirectionMap& newIdentifiers) override;
    void ClearInvalidLayerReferences(const project::LayerValidSet& validLayers) override;
    // True when the reference names the layer, or a layer the layer is an ancestor of.
    bool IsLayerReferenced(const std::shared_ptr<project::CompositionAsset>& composition,
                           const kcore::KtID& layer) const override;

protected:
    // A new preset of the kind: a fresh ID, no parent layer, an empty property set.
    explicit Preset3DEffect(const kcore::KtID& effectID);
    // The clone's start: a fresh ID, the same kind and parent layer, copies of the properties and
    // the inner effect's Clone.
    Preset3DEffect(const Preset3DEffect& other);

    // The element's tag, the class name of the kind, and the version written (and the newest one
    // read).
    const char* Tag() const;
    virtual unsigned Version() const { return 0; }
    virtual void UpdateEffect() = 0;
    // The user property that names a layer the preset follows; none by default.
    virtual const char* LayerReferenceKey() const { return nullptr; }
    // Brings the properties read from an older element up to the newest version; the result of
    // declaring a property that the element already holds is ignored, so its value stays.
    virtual void UpgradeProperties(unsigned version, project::PropertyManager& read) const;
    // Builds the inner effect from the textures and properties and tunes it once (DataChanged).
    virtual void Initialize() = 0;
    // The textures a preset keeps in its element, between "ParentLayerID" and the properties; none
    // by default, as the presets rebuild their installed textures on every read. The cache makes
    // paths relative to its textures folder when writing and resolves them when reading.
    virtual void WriteTextures(QDomDocument& doc, QDomElement& element,
                               const project::ProjectTextureImageCache& cache) const;
    virtual void ReadTextures(const QDomElement& element, project::ProjectTextureImageCache& cache);

    // The ends of every preset's Create and CreateFromXml, for a preset just constructed with its
    // declarations and installed textures: Initialize it; or read the element into it (its
    // declarations are what the element must hold), then Initialize it.
    static project::Effect3DPtr Start(const std::shared_ptr<Preset3DEffect>& preset);
    static project::Effect3DPtr Read(const std::shared_ptr<Preset3DEffect>& preset, const std::wstring& text);
    // As Read, for a preset whose element holds textures (ReadTextures).
    static project::Effect3DPtr Read(const std::shared_ptr<Preset3DEffect>& preset, const std::wstring& text,
                                     project::ProjectTextureImageCache& cache);

    // Reads the preset element text into this preset: tag, version, ID, ParentLayerID, the textures
    // (with a cache) and the properties; then every property that declared holds must be present
    // with its kind (code 9 with the key). Returns the version read.
    unsigned ReadElement(const std::wstring& text, const project::PropertyManager& declared,
                         project::ProjectTextureImageCache* cache = nullptr);

    Particle3DEffect& Inner();
    void SetInner(project::Effect3DPtr inner);
    // The inner effect draws the system's colour over life from curve from now on, leaving the
    // system as it is: what a preset works out per frame drawn is no write of the document.
    void DrawInnerColorOverlifeFrom(const std::shared_ptr<ParticleSystem>& system,
                                    project::PropertyManagerPtr curve);

private:
    friend struct PresetTestAccess;
    void Serialize(void* doc, void* parent,
                   const project::ProjectTextureImageCache& textureCache) const override;
    void WriteElement(QDomDocument& doc, QDomNode& parent,
                      const project::ProjectTextureImageCache& cache) const;

    project::Effect3DPtr inner_;
};

// Create, CreateFromXml and Clone of a preset kind made from the installed textures alone: Kind is
// constructed from the texture cache and copied by its copy constructor (both private, with this
// template a friend). Base is the frame or a family's shared class.
template <class Kind, class Base = Preset3DEffect> class PresetKind : public Base {
public:
    static project::Effect3DPtr Create(project::ProjectTextureImageCache& cache) {
        return Base::Start(std::shared_ptr<Kind>(new Kind(cache)));
    }
    static project::Effect3DPtr CreateFromXml(const std::wstring& text,
                                              project::ProjectTextureImageCache& cache) {
        return Base::Read(std::shared_ptr<Kind>(new Kind(cache)), text);
    }
    project::Effect3DPtr Clone() const override {
        return project::Effect3DPtr(new Kind(static_cast<const Kind&>(*this)));
    }

protected:
    using Base::Base;
};

} // namespace oxel::pyrel
