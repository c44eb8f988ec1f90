#pragma once
// An emitter system: where particles are born (its emitter shape), in which direction they start
// (its direction strategy) and what is emitted (its particle systems, and the carriers of free
// emitter systems in FreeEmitters). A root emitter system belongs to an effect; a free emitter
// system belongs to a particle system whose every particle carries it.

#include <kcore/KtID.h>
#include <kcore/KtList.h>
#include <project/LayerReferences.h>
#include <pyrel/DirectionStrategy.h>
#include <pyrel/EmitterShape.h>
#include <pyrel/Part.h>
#include <pyrel/ParticleSystem.h>
#include <pyrel/PyrelApi.h>

#include <cstddef>
#include <memory>
#include <string>

namespace oxel::project {
class ProjectTextureImageCache;
class PropertyManager;
} // namespace oxel::project

namespace oxel::pyrel {

using ParticleSystemPtrList = kcore::KtList<ParticleSystemPtr>;

class PYREL_API EmitterSystem : public NamedPart {
public:
    static const unsigned SERIALIZE_VERSION;

    // A root emitter system named "Emitter" with a shape of that kind, a random direction strategy,
    // "active" on and one new particle system. A kind the shape factory does not make throws
    // std::invalid_argument.
    static EmitterSystemPtr Create(EmitterShape::ShapeType shape);
    // A deep copy with a fresh identity and the source's holder, name and root flag: cloned shape
    // and strategy, copied properties and particle systems, all held by the copy. An empty pointer
    // gives an empty pointer.
    static EmitterSystemPtr Copy(const EmitterSystemPtr& source);
    // Reads the text of an "EmitterSystem" element as a root emitter system. With a non-empty set of
    // valid layers (keys are identifier texts) a shape "layerID" that is not a key becomes the null
    // identifier. Throws the readers' errors (a missing shape or direction strategy, or a chain of
    // more than 16 emitter systems carried by particle systems, is ProjectException code 10; a
    // missing "active" code 9); never returns an empty pointer.
    static EmitterSystemPtr CreateFromXml(const std::wstring& text, project::ProjectTextureImageCache& cache,
                                          const project::LayerValidSet& validLayers);

    ~EmitterSystem();

    const EmitterShapePtr& Shape() const;
    const DirectionStrategyPtr& DirectionStrategy() const;
    // The lists and their edits: each links what it puts in, with its whole tree, below this system
    // and raises it. Callers that insert a particle system set its holder to this system.
    const ParticleSystemPtrList& ParticleSystems() const;
    void AddParticleSystem(const ParticleSystemPtr& item);
    void InsertParticleSystem(std::size_t index, const ParticleSystemPtr& item);
    bool RemoveParticleSystem(const ParticleSystemPtr& item);
    ParticleSystemPtr RemoveParticleSystemAt(std::size_t index);
    void MoveParticleSystem(std::size_t from, std::size_t to);
    ParticleSystemPtr ReplaceParticleSystem(std::size_t index, const ParticleSystemPtr& item);
    void SetParticleSystems(const ParticleSystemPtrList& items);
    const ParticleSystemPtrList& FreeEmitters() const;
    void AddFreeEmitter(const ParticleSystemPtr& item);
    void InsertFreeEmitter(std::size_t index, const ParticleSystemPtr& item);
    bool RemoveFreeEmitter(const ParticleSystemPtr& item);
    ParticleSystemPtr RemoveFreeEmitterAt(std::size_t index);
    void MoveFreeEmitter(std::size_t from, std::size_t to);
    ParticleSystemPtr ReplaceFreeEmitter(std::size_t index, const ParticleSystemPtr& item);
    void SetFreeEmitters(const ParticleSystemPtrList& items);
    bool IsRootEmitter() const;

    // Each replaces the part with a new default one of that kind (also for the kind in use) or with
    // the given one (shared, not copied), held by this system and linked below it. A kind the factory does
    // not make, or an empty pointer, throws std::invalid_argument and keeps the current part.
    void SetShape(EmitterShape::ShapeType type);
    void SetShape(const EmitterShapePtr& shape);
    void SetDirectionStrategy(pyrel::DirectionStrategy::StrategyType type);
    void SetDirectionStrategy(const DirectionStrategyPtr& strategy);

    // The "EmitterSystem" element as a standalone text.
    std::wstring Serialize(const project::ProjectTextureImageCache& cache) const;
    // ReloadTextureDimensions of every particle system of ParticleSystems, in order; the carriers
    // of FreeEmitters are not visited.
    void ReloadTextureDimensions(kcore::KtList<std::wstring>& paths);

private:
    friend class ParticleSystem;
    friend struct PyrelTestAccess;

    struct Record;
    // A root emitter system with empty lists.
    explicit EmitterSystem(EmitterShape::ShapeType shape);
    EmitterSystem(const EmitterSystem& other);
    // The reader's fresh state: no parts, empty lists, a root emitter.
    EmitterSystem();
    // CreateFromXml for the emitter system at place chain of a chain of emitter systems carried by
    // particle systems (1 for one that no particle system carries).
    static EmitterSystemPtr Read(const std::wstring& text, project::ProjectTextureImageCache& cache,
                                 const project::LayerValidSet& validLayers, int chain);
    EmitterSystem& operator=(const EmitterSystem&) = delete;

    // As the constructor, not a root emitter: the free emitter system of a carrier.
    static EmitterSystemPtr CreateFree(EmitterShape::ShapeType shape);
    void SetIsRootEmitter(bool isRoot);
    // Appends the "EmitterSystem" element. doc is a QDomDocument*, parent a QDomNode*.
    void Serialize(void* doc, void* parent, const project::ProjectTextureImageCache& cache) const;

    std::unique_ptr<Record> record_;
};

} // namespace oxel::pyrel
