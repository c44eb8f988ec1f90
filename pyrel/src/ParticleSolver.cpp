#include <pyrel/ParticleSolver.h>

#include "ElementWalks.h"

#include <pyrel/Deflector.h>
#include <pyrel/Emitter.h>
#include <pyrel/EmitterSystem.h>
#include <pyrel/Force.h>
#include <pyrel/Particle.h>
#include <pyrel/lib/Numbers.h>

namespace oxel::pyrel {

ParticleSolver::ParticleSolver(EmitterSystemPtrList& emitterSystems, DeflectorPtrList& deflectors,
                               ForcePtrList& forces)
    : EmitterSystemList(emitterSystems), DeflectorList(deflectors), ForceList(forces) {}

void ParticleSolver::Initialize(const std::shared_ptr<project::Project>& project,
                                const std::shared_ptr<project::CompositionAsset>& composition,
                                const std::shared_ptr<project::Effect3DLayer>& effectLayer,
                                double frameDuration, double startTime, std::int32_t historyLength) {
    ResetPending = false;
    FrameDuration = frameDuration;
    CurrentFrame = lib::TruncToInt32(startTime / frameDuration);
    SimulationTime = startTime;
    HistoryLength = historyLength;
    LiveParticles.clear();
    LiveFreeEmitters.clear();
    FixedEmitters.clear();

    std::uint64_t renderID = 0;
    detail::ForEachRenderedParticleSystem(
        EmitterSystemList, [&](const ParticleSystemPtr& system) { system->SetRenderID(++renderID); });

    for (const EmitterSystemPtr& emitterSystem : EmitterSystemList) {
        emitterSystem->Shape()->InitializeChosenLayer(project, composition);
        auto particle = std::make_shared<Particle>();
        particle->Emitter =
            std::make_shared<Emitter>(emitterSystem, particle, SimulationTime, Emitter::Fixed);
        FixedEmitters.push_back(particle);
    }
    for (const std::shared_ptr<Deflector>& deflector : DeflectorList)
        deflector->Initialize(project, composition, effectLayer, SimulationTime);
    for (const std::shared_ptr<Force>& force : ForceList)
        force->Initialize(project, composition, effectLayer, SimulationTime);
}

void ParticleSolver::SimulateFrame(const std::shared_ptr<project::Project>& project,
                                   const std::shared_ptr<project::Effect3DLayer>& effectLayer,
                                   const lib::SimulationTimes& times) {
    for (const std::shared_ptr<Deflector>& deflector : DeflectorList)
        deflector->Shape()->Update(project, effectLayer, times.FrameTime);
    for (const std::shared_ptr<Force>& force : ForceList)
        force->Shape()->Update(project, effectLayer, times.FrameTime);
}

} // namespace oxel::pyrel
