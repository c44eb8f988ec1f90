#pragma once
// The steps of one simulation step that ParticleSolver::SimulateFrame runs in order: placing the
// fixed emitters, generating free emitters and particles, ageing, retiring and updating them.
// Generation and removal run on the calling thread; the update runs over the particles in parallel,
// each task writing only its own particle, so that the result is the same at any thread count.

#include "Generation.h"
#include "ParticleUpdate.h"

#include <pyrel/lib/SimulationTimes.h>

#include <memory>
#include <vector>

namespace oxel::project {
class Effect3DLayer;
class Project;
} // namespace oxel::project

namespace oxel::pyrel {

struct Particle;
using ParticleList = std::vector<std::shared_ptr<Particle>>;

class Simulation {
public:
    // Moves every emitter particle's times forward to these and places it at the origin of its
    // emitter system's shape at the frame time.
    static void UpdateFixedEmitters(const ParticleList& emitters, double simulationTime, double frameTime,
                                    const std::shared_ptr<project::Project>& project,
                                    const std::shared_ptr<project::Effect3DLayer>& layer);
    // The births of the step from the emitters' factories of their ParticleSystems (GenerateParticles)
    // or of their FreeEmitters (GenerateFreeEmitters), emitter by emitter, appended to out. Nothing
    // is born while the simulation clock stands still.
    static void GenerateParticles(const lib::SimulationTimes& times,
                                  const std::shared_ptr<project::Project>& project,
                                  const std::shared_ptr<project::Effect3DLayer>& layer,
                                  const ParticleList& emitters, ParticleList& out,
                                  detail::GenerationContext& context);
    static void GenerateFreeEmitters(const lib::SimulationTimes& times,
                                     const std::shared_ptr<project::Project>& project,
                                     const std::shared_ptr<project::Effect3DLayer>& layer,
                                     const ParticleList& emitters, ParticleList& out,
                                     detail::GenerationContext& context);
    // PreviousLife = Life; Life = (time - BirthTime) / LifeSpan, unclamped.
    static void AgeParticles(const ParticleList& particles, double time);
    // Drops every particle whose Life has reached 1; the others keep their order.
    static void RemoveExpiredParticles(ParticleList& particles);
    // AgeParticles, RemoveExpiredParticles and UpdateParticles in one parallel pass: a particle is
    // aged and, unless that retired it, updated; the retired ones are then removed, in parallel over
    // the pointers alone. The same as the three steps in turn, since no update reads another
    // particle of the list. spare holds only empty pointers, before and after: the list of
    // survivors is written there and the two lists trade places, so that it keeps its storage
    // from step to step.
    static void AgeRemoveAndUpdateParticles(const lib::SimulationTimes& times,
                                            const detail::UpdateContext& context, ParticleList& particles,
                                            ParticleList& spare);
    // UpdateParticle to the step's CurrentTime at its FrameTime, then UpdateDirection, for every
    // particle, in parallel.
    static void UpdateParticles(const lib::SimulationTimes& times, const detail::UpdateContext& context,
                                const ParticleList& particles);
    // What those loops do to one particle: UpdateParticle to CurrentTime at FrameTime, then
    // UpdateDirection.
    static void UpdateParticleAndDirection(const lib::SimulationTimes& times,
                                           const detail::UpdateContext& context, Particle& particle);
    // Direction follows the particle's motion; a particle born in this step that has not moved yet
    // looks one step ahead (and is put back) to find where it is heading.
    static void UpdateDirection(const lib::SimulationTimes& times, const detail::UpdateContext& context,
                                Particle& particle);
};

} // namespace oxel::pyrel
