#pragma once
// The simulation state of one particle effect over references to the effect's emitter-system,
// deflector and force lists, which the effect keeps owning. A new solver is marked for restart;
// the effect marks it again whenever its data change.

#include <kcore/KtList.h>
#include <pyrel/PyrelApi.h>
#include <pyrel/lib/SimulationTimes.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace oxel::project {
class CompositionAsset;
class Effect3DLayer;
class Project;
} // namespace oxel::project

namespace oxel::pyrel {

class Deflector;
class EmitterSystem;
class Force;
struct Particle;
using DeflectorPtrList = kcore::KtList<std::shared_ptr<Deflector>>;
using EmitterSystemPtrList = kcore::KtList<std::shared_ptr<EmitterSystem>>;
using ForcePtrList = kcore::KtList<std::shared_ptr<Force>>;

class PYREL_API ParticleSolver {
public:
    ParticleSolver(EmitterSystemPtrList& emitterSystems, DeflectorPtrList& deflectors, ForcePtrList& forces);
    ParticleSolver(const ParticleSolver&) = delete;
    ParticleSolver& operator=(const ParticleSolver&) = delete;

    // Restarts the simulation at startTime (ms) with frames of frameDuration (ms): numbers the
    // drawn particle systems 1, 2, ..., makes one fixed emitter particle per emitter system (its
    // shape bound to its chosen layer first), then prepares every deflector and then every force.
    void Initialize(const std::shared_ptr<project::Project>& project,
                    const std::shared_ptr<project::CompositionAsset>& composition,
                    const std::shared_ptr<project::Effect3DLayer>& effectLayer, double frameDuration,
                    double startTime, std::int32_t historyLength);
    // One simulation step: brings every deflector's collider and then every force's collider to the
    // step's frame time.
    void SimulateFrame(const std::shared_ptr<project::Project>& project,
                       const std::shared_ptr<project::Effect3DLayer>& effectLayer,
                       const lib::SimulationTimes& times);

    bool ResetPending = true;       // the next evaluation restarts the simulation
    double FrameDuration = 0.0;     // ms, at the last restart
    std::int32_t CurrentFrame = 0;  // the last frame simulated, from the effect layer's start
    double SimulationTime = 0.0;    // ms reached by the last step
    std::int32_t HistoryLength = 0; // motion-blur snapshots kept per particle
    std::vector<std::shared_ptr<Particle>> LiveParticles;
    std::vector<std::shared_ptr<Particle>> LiveFreeEmitters;
    std::vector<std::shared_ptr<Particle>> FixedEmitters; // one per emitter system, in list order
    EmitterSystemPtrList& EmitterSystemList;
    DeflectorPtrList& DeflectorList;
    ForcePtrList& ForceList;
};

using ParticleSolverPtr = std::shared_ptr<ParticleSolver>;

} // namespace oxel::pyrel
