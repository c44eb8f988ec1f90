#pragma once
// The user-built particle effect: the root of an element tree of emitter systems, forces and
// deflectors, with three effect-wide properties ("preview", "timeShift" in seconds, "timeScale" in
// percent), hosted by a 3D effect layer. Edits go through the elements and the lists; the host
// calls DataChanged afterwards so that the next evaluation simulates from the start again.

#include <kcore/KtID.h>
#include <kcore/KtList.h>
#include <pyrel/Basic3DEffect.h>
#include <pyrel/Deflector.h>
#include <pyrel/EmitterShape.h>
#include <pyrel/EmitterSystem.h>
#include <pyrel/Force.h>
#include <pyrel/PyrelApi.h>

#include <cstddef>
#include <memory>
#include <string>

namespace oxel::pyrel {

class ParticleSolver;
struct Particle;
using EmitterSystemPtrList = kcore::KtList<EmitterSystemPtr>;
using ForcePtrList = kcore::KtList<ForcePtr>;
using DeflectorPtrList = kcore::KtList<DeflectorPtr>;

class PYREL_API Particle3DEffect : public Basic3DEffect {
public:
    static const unsigned SERIALIZE_VERSION;

    // A new effect with one emitter system of that shape kind, no forces, no deflectors and a
    // solver marked for restart. A shape kind the factory does not make throws
    // std::invalid_argument.
    static project::Effect3DPtr Create(EmitterShape::ShapeType shape);
    // Reads the text of a "Particle3DEffect" element (versions 0 and 1; version 0 gets "timeScale" 100
    // when it lacks one) with its emitter systems, forces and deflectors, and makes its solver.
    // Throws the readers' errors; never returns an empty pointer.
    static project::Effect3DPtr CreateFromXml(const std::wstring& text,
                                              project::ProjectTextureImageCache& cache);

    ~Particle3DEffect() override;

    // A fresh identity, the same kind and parent layer, copies of the properties and of every
    // element (held by the copy, in the same order), and a solver of its own.
    project::Effect3DPtr Clone() const override;
    // Bring the simulation to the frame (or, with motion blur, to lastFrame with the particles'
    // states at firstFrame kept; frame is not used) and replace the output with one record per live
    // particle, in particle order. The output is left empty when the composition's frame rate gives
    // no frame duration (one diagnostic line) and when an error is thrown; an error also makes the
    // next evaluation start the simulation again.
    void GetParticleLayers(const std::shared_ptr<project::Project>& project,
                           const std::shared_ptr<project::CompositionAsset>& composition,
                           const std::shared_ptr<project::Effect3DLayer>& layer, int firstFrame,
                           int lastFrame, int frame, std::vector<project::ParticleLayerPtr>& output) override;
    void GetParticleLayers(const std::shared_ptr<project::Project>& project,
                           const std::shared_ptr<project::CompositionAsset>& composition,
                           const std::shared_ptr<project::Effect3DLayer>& layer, int frame,
                           std::vector<project::ParticleLayerPtr>& output) override;
    void DataChanged() override;
    // The "Particle3DEffect" element as a standalone text.
    std::wstring Serialize(const project::ProjectTextureImageCache& textureCache) const override;

    // One entry per emitter system (its shape's "layerID") and per deflector with a layer collider.
    project::ObjectPropertyLists LayerReferencePropertyNames() override;
    // Redirects every reference whose text is a key. Every mapped text is parsed first: one that is
    // not an identifier throws std::runtime_error and nothing changes.
    void ChangeLayerReferences(const project::LayerRedirectionMap& newIdentifiers) override;
    // Sets every reference whose text is not a key to the null identifier; an empty map clears all.
    void ClearInvalidLayerReferences(const project::LayerValidSet& validLayers) override;
    // True when a reference names the layer or a layer it is a parent or further ancestor of.
    bool IsLayerReferenced(const std::shared_ptr<project::CompositionAsset>& composition,
                           const kcore::KtID& layer) const override;
    // True when a drawn particle system uses that texture list.
    bool IsTextureListReferenced(const kcore::KtID& textureList) const override;

    // The lists and their edits, as a layer's: each edit links what it puts in, with its whole tree,
    // below the effect (whose properties' revision then rises, and the layer's above them) and
    // unlinks what it takes out. An element put in gets the effect's identity as its holder from
    // the caller; the host calls DataChanged after.
    const EmitterSystemPtrList& EmitterSystems() const;
    void AddEmitterSystem(const EmitterSystemPtr& item);
    void InsertEmitterSystem(std::size_t index, const EmitterSystemPtr& item);
    bool RemoveEmitterSystem(const EmitterSystemPtr& item);
    EmitterSystemPtr RemoveEmitterSystemAt(std::size_t index);
    void MoveEmitterSystem(std::size_t from, std::size_t to);
    EmitterSystemPtr ReplaceEmitterSystem(std::size_t index, const EmitterSystemPtr& item);
    void SetEmitterSystems(const EmitterSystemPtrList& items);
    const ForcePtrList& Forces() const;
    void AddForce(const ForcePtr& item);
    void InsertForce(std::size_t index, const ForcePtr& item);
    bool RemoveForce(const ForcePtr& item);
    ForcePtr RemoveForceAt(std::size_t index);
    void MoveForce(std::size_t from, std::size_t to);
    ForcePtr ReplaceForce(std::size_t index, const ForcePtr& item);
    void SetForces(const ForcePtrList& items);
    const DeflectorPtrList& Deflectors() const;
    void AddDeflector(const DeflectorPtr& item);
    void InsertDeflector(std::size_t index, const DeflectorPtr& item);
    bool RemoveDeflector(const DeflectorPtr& item);
    DeflectorPtr RemoveDeflectorAt(std::size_t index);
    void MoveDeflector(std::size_t from, std::size_t to);
    DeflectorPtr ReplaceDeflector(std::size_t index, const DeflectorPtr& item);
    void SetDeflectors(const DeflectorPtrList& items);
    // Reloads the texture images of every emitter system's drawn particle systems and appends each
    // image's path, in order.
    void ReloadTextureDimensions(kcore::KtList<std::wstring>& paths);

private:
    friend struct PyrelTestAccess;
    friend class Preset3DEffect;

    struct Record;
    explicit Particle3DEffect(EmitterShape::ShapeType shape);
    Particle3DEffect(const Particle3DEffect& other);
    // The effect the reader assembled from its parts, with a solver over its lists.
    Particle3DEffect(const kcore::KtID& id, const kcore::KtID& parentLayerID,
                     EmitterSystemPtrList emitterSystems, ForcePtrList forces, DeflectorPtrList deflectors,
                     project::PropertyManagerPtr animation);
    Particle3DEffect& operator=(const Particle3DEffect&) = delete;

    // Appends the "Particle3DEffect" element. doc is a QDomDocument*, parent a QDomElement*.
    void Serialize(void* doc, void* parent,
                   const project::ProjectTextureImageCache& textureCache) const override;
    // The same into any node. doc is a QDomDocument*, parent a QDomNode*.
    void WriteElement(void* doc, void* parent, const project::ProjectTextureImageCache& textureCache) const;
    const std::shared_ptr<ParticleSolver>& Solver() const;
    // Puts every element of the lists, with its tree, below the effect.
    void LinkElements() const;
    // A curve a preset works out for the frame it draws, read in place of the "colorOverlife" of
    // one of this effect's systems by the layer buildings that follow: state of the drawing, like
    // the solver's, so that a draw writes nothing of the document. curve holds "colorOverlife".
    void DrawColorOverlifeFrom(const ParticleSystemPtr& system, project::PropertyManagerPtr curve);
    // That curve, or null when none is set for system.
    const project::PropertyManager* DrawnColorOverlife(const ParticleSystem& system) const;
    // The records of the last layer building, kept so that the next one can refill those that
    // nobody else holds any more instead of making new ones.
    std::vector<project::ParticleLayerPtr>& KeptLayers() const;
    // The number of drawn particle systems, the render numbers a restart gives out.
    std::uint64_t TotalRenderedParticleSystems() const;
    // One record per particle into output (emptied first), plain or with the motion-blur values.
    void CreateParticleLayers(const std::vector<std::shared_ptr<Particle>>& particles,
                              std::vector<project::ParticleLayerPtr>& output) const;
    void CreateParticleLayersMotionBlur(const std::vector<std::shared_ptr<Particle>>& particles,
                                        std::vector<project::ParticleLayerPtr>& output) const;
    void CreateLayers(const std::vector<std::shared_ptr<Particle>>& particles, bool motionBlur,
                      std::vector<project::ParticleLayerPtr>& output) const;

    std::unique_ptr<Record> record_;
};

} // namespace oxel::pyrel
