#pragma once
// The cached simulation of one particle effect, over references to the effect's emitter-system,
// deflector and force lists, which the effect keeps owning. An evaluation advances the cache one
// composition frame per step to the requested frame; an earlier frame, another frame rate, another
// shutter length or an edit (ResetPending) restarts it from the start time that "timeShift" gives.
// Simulation time advances by "timeScale" percent of a frame per step.
//
// One thread evaluates one effect at a time; inside an evaluation the particle update runs in
// parallel and gives the same particles at any thread count.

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
class PropertyManager;
} // namespace oxel::project

namespace oxel::pyrel {

class Deflector;
class EmitterSystem;
class Force;
struct Particle;
using DeflectorPtrList = kcore::KtList<std::shared_ptr<Deflector>>;
using EmitterSystemPtrList = kcore::KtList<std::shared_ptr<EmitterSystem>>;
using ForcePtrList = kcore::KtList<std::shared_ptr<Force>>;

namespace detail {
struct EvaluationState;
struct SolverAccess;
} // namespace detail

class PYREL_API ParticleSolver {
public:
    ParticleSolver(const EmitterSystemPtrList& emitterSystems, const DeflectorPtrList& deflectors,
                   const ForcePtrList& forces);
    ~ParticleSolver();
    ParticleSolver(const ParticleSolver&) = delete;
    ParticleSolver& operator=(const ParticleSolver&) = delete;

    // Brings the simulation to frame (counted from the effect layer's start), restarting first when
    // needed. False, with the cache untouched and one diagnostic line, when the composition's frame
    // rate gives no usable frame duration. An exception leaving an evaluation marks the cache for a
    // restart. effectProperties is the effect's own manager ("timeShift", "timeScale").
    bool Evaluate(const std::shared_ptr<project::Project>& project,
                  const std::shared_ptr<project::CompositionAsset>& composition,
                  const std::shared_ptr<project::Effect3DLayer>& effectLayer, std::int32_t frame,
                  const project::PropertyManager& effectProperties);
    // The same to lastFrame, keeping lastFrame - firstFrame motion-blur snapshots per particle, so
    // that each particle's MotionBlurState holds its state at firstFrame (or at its birth).
    bool EvaluateMotionBlur(const std::shared_ptr<project::Project>& project,
                            const std::shared_ptr<project::CompositionAsset>& composition,
                            const std::shared_ptr<project::Effect3DLayer>& effectLayer,
                            std::int32_t firstFrame, std::int32_t lastFrame,
                            const project::PropertyManager& effectProperties);

    // Restarts the simulation at startTime (ms) with frames of frameDuration (ms): numbers the
    // drawn particle systems 1, 2, ..., makes one fixed emitter particle per emitter system (its
    // shape bound to its chosen layer first) and places it, then prepares every deflector and then
    // every force.
    void Initialize(const std::shared_ptr<project::Project>& project,
                    const std::shared_ptr<project::CompositionAsset>& composition,
                    const std::shared_ptr<project::Effect3DLayer>& effectLayer, double frameDuration,
                    double startTime, std::int32_t historyLength);
    // Steps one frame at a time up to frame.
    void Advance(const std::shared_ptr<project::Project>& project,
                 const std::shared_ptr<project::Effect3DLayer>& effectLayer, std::int32_t frame,
                 const project::PropertyManager& effectProperties);
    // Advance to lastFrame, recording the particles' snapshots while firstFrame <= CurrentFrame <
    // lastFrame and restoring the one of firstFrame once lastFrame is reached.
    void AdvanceWithHistory(const std::shared_ptr<project::Project>& project,
                            const std::shared_ptr<project::Effect3DLayer>& effectLayer,
                            std::int32_t firstFrame, std::int32_t lastFrame,
                            const project::PropertyManager& effectProperties);
    // The simulation time (ms) that steps more steps from the present state reach, summed in single
    // precision.
    double ComputeEndTime(std::int64_t steps, const project::PropertyManager& effectProperties) const;
    // One step: colliders to the frame time, fixed emitters, free emitters born, aged, retired and
    // moved, then particles born (from fixed and free emitters), aged, retired and moved.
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
    const EmitterSystemPtrList& EmitterSystemList;
    const DeflectorPtrList& DeflectorList;
    const ForcePtrList& ForceList;

private:
    friend struct detail::SolverAccess;

    // The restart decision and the stepping shared by both evaluations.
    bool Run(const std::shared_ptr<project::Project>& project,
             const std::shared_ptr<project::CompositionAsset>& composition,
             const std::shared_ptr<project::Effect3DLayer>& effectLayer, std::int32_t firstFrame,
             std::int32_t lastFrame, std::int32_t historyLength, bool withHistory,
             const project::PropertyManager& effectProperties);
    void Step(const std::shared_ptr<project::Project>& project,
              const std::shared_ptr<project::Effect3DLayer>& effectLayer, double endTime,
              const project::PropertyManager& effectProperties);

    // The snapshots and limits of the evaluation in progress; empty between evaluations.
    std::unique_ptr<detail::EvaluationState> evaluation_;
    // Empty pointers, as many as the lists held after their last removal: where a step writes the
    // survivors of each list.
    std::vector<std::shared_ptr<Particle>> spareParticles_, spareFreeEmitters_;
};

using ParticleSolverPtr = std::shared_ptr<ParticleSolver>;

} // namespace oxel::pyrel
