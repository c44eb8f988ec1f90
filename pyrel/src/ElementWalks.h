#pragma once
// The walks over an effect's emitter systems that more than one operation shares.

#include <pyrel/EmitterSystem.h>
#include <pyrel/ParticleSystem.h>

#include <kcore/KtList.h>

namespace oxel::pyrel::detail {

// The drawn particle systems, in render-numbering order: for each emitter system, first the
// particle systems of the free emitter system of each carrier in its FreeEmitters list, then its
// own ParticleSystems. Carriers themselves are not drawn, and free emitter systems nested deeper
// are not visited.
template <typename Visit>
void ForEachRenderedParticleSystem(const kcore::KtList<EmitterSystemPtr>& emitterSystems, Visit&& visit) {
    for (const EmitterSystemPtr& emitter : emitterSystems) {
        for (const ParticleSystemPtr& carrier : emitter->FreeEmitters())
            if (const EmitterSystemPtr& free = carrier->FreeEmitterSystem())
                for (const ParticleSystemPtr& system : free->ParticleSystems())
                    visit(system);
        for (const ParticleSystemPtr& system : emitter->ParticleSystems())
            visit(system);
    }
}

} // namespace oxel::pyrel::detail
