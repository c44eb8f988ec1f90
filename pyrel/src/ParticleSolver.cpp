/*
 * Carries a particle simulation forward frame by frame and keeps its state between calls, so that
 * a request for a later frame continues from the last one. Run restarts through Initialize when
 * the cached state does not fit, then prepares the property snapshots and advances. Step moves the
 * clocks by one frame and hands the times to SimulateFrame, which makes births and moves the
 * populations. Two clocks run side by side: frame time counts whole frames, while simulation time
 * is stretched by the timeScale percentage.
 */
#include <pyrel/ParticleSolver.h>

#include "ElementWalks.h"
#include "EvaluationState.h"
#include "ParticleBlocks.h"
#include "Simulation.h"

#include <pyrel/Collider.h>
#include <pyrel/Deflector.h>
#include <pyrel/Emitter.h>
#include <pyrel/EmitterSystem.h>
#include <pyrel/Force.h>
#include <pyrel/Particle.h>
#include <pyrel/lib/Numbers.h>

#include <project/AudioVideoSettings.h>
#include <project/CompositionAsset.h>
#include <project/PropertyManager.h>

#include <QtGlobal>

#include <cmath>
#include <limits>

namespace oxel::pyrel {

using lib::TruncToInt32;

namespace {

float TimeScaleAt(const project::PropertyManager& properties, double time) {
    return detail::ValueAt<float>(properties, "timeScale", TruncToInt32(time));
}

bool SameDuration(double a, double b) {
    // The tolerance grows with the values: around 40 ms it is about 4.1e-11, which absorbs
    // rounding but still tells 40 from 40.001. Adding 1 keeps it from shrinking to nothing near
    // zero.
    return std::fabs(a - b) <= 1e-12 * std::fmin(std::fabs(a) + 1.0, std::fabs(b) + 1.0);
}

// The particle systems whose particles a step generates and moves: each emitter system's drawn
// systems and free-emitter carriers, and the drawn systems of every carrier's free emitter system.
template <typename Visit>
void ForEachSimulatedSystem(const EmitterSystemPtrList& emitterSystems, Visit&& visit) {
    for (const EmitterSystemPtr& emitter : emitterSystems) {
        for (const ParticleSystemPtr& system : emitter->ParticleSystems())
            visit(*system);
        for (const ParticleSystemPtr& carrier : emitter->FreeEmitters()) {
            visit(*carrier);
            if (const EmitterSystemPtr& free = carrier->FreeEmitterSystem())
                for (const ParticleSystemPtr& system : free->ParticleSystems())
                    visit(*system);
        }
    }
}

std::size_t RoomLeft(std::size_t held) {
    // Both sizes are unsigned, so subtracting when held exceeds the budget would wrap to a huge
    // number. Holding 10 fewer than the budget gives 10, holding 5 too many gives 0.
    return held >= detail::kLiveParticleBudget ? 0 : detail::kLiveParticleBudget - held;
}

} // namespace

ParticleSolver::ParticleSolver(const EmitterSystemPtrList& emitterSystems, const DeflectorPtrList& deflectors,
                               const ForcePtrList& forces)
    : EmitterSystemList(emitterSystems), DeflectorList(deflectors), ForceList(forces) {}

ParticleSolver::~ParticleSolver() = default;

bool ParticleSolver::Evaluate(const std::shared_ptr<project::Project>& project,
                              const std::shared_ptr<project::CompositionAsset>& composition,
                              const std::shared_ptr<project::Effect3DLayer>& effectLayer, std::int32_t frame,
                              const project::PropertyManager& effectProperties) {
    return Run(project, composition, effectLayer, frame, frame, 0, false, effectProperties);
}

bool ParticleSolver::EvaluateMotionBlur(const std::shared_ptr<project::Project>& project,
                                        const std::shared_ptr<project::CompositionAsset>& composition,
                                        const std::shared_ptr<project::Effect3DLayer>& effectLayer,
                                        std::int32_t firstFrame, std::int32_t lastFrame,
                                        const project::PropertyManager& effectProperties) {
    // In 64 bits: a span of frames from a damaged document must not overflow.
    const std::int64_t span = std::int64_t(lastFrame) - std::int64_t(firstFrame);
    // Clamped before narrowing: frames -2147483648 to 2147483647 span 4294967295, which becomes
    // 2147483647 here, while an ordinary span such as 10 to 12 stays 2.
    const std::int32_t history =
        span > std::numeric_limits<std::int32_t>::max()   ? std::numeric_limits<std::int32_t>::max()
        : span < std::numeric_limits<std::int32_t>::min() ? std::numeric_limits<std::int32_t>::min()
                                                          : static_cast<std::int32_t>(span);
    return Run(project, composition, effectLayer, firstFrame, lastFrame, history, true, effectProperties);
}

bool ParticleSolver::Run(const std::shared_ptr<project::Project>& project,
                         const std::shared_ptr<project::CompositionAsset>& composition,
                         const std::shared_ptr<project::Effect3DLayer>& effectLayer, std::int32_t firstFrame,
                         std::int32_t lastFrame, std::int32_t historyLength, bool withHistory,
                         const project::PropertyManager& effectProperties) {
    // The snapshots describe the properties as they stood during one evaluation, so the old ones
    // go first. After an early return the pointer stays null, and SimulateFrame then uses a local
    // state.
    evaluation_.reset();
    if (!composition) {
        qWarning("Particle effect: evaluated without a composition; no particles");
        return false;
    }
    const double fd = project::AudioVideoSettings::MsPerFrame(composition->Settings().FrameRate());
    // A frame rate of 0 (or a damaged one) gives no frame duration to step by.
    if (!(fd > 0.0) || !std::isfinite(fd)) {
        qWarning("Particle effect: the composition's frame rate %g gives no frame duration; no particles",
                 composition->Settings().FrameRate());
        return false;
    }
    try {
        // The simulation runs forward only, so an earlier frame means starting again, while asking
        // for the cached frame again takes no steps. The effect's properties are not compared
        // here: a change to them reaches this test only through ResetPending.
        const bool restart = ResetPending || lastFrame < CurrentFrame || !SameDuration(fd, FrameDuration) ||
                             HistoryLength != historyLength;
        if (restart) {
            const float shift = boost::get<float>(effectProperties.StaticValue("timeShift"));
            const double startTime = double(shift * 1000.0f);
            // With a shift of -2 s at 40 ms per frame this is -2000 / 40 = -50, so reaching frame
            // 0 takes 50 steps. The negated comparisons below also refuse NaN.
            const double startFrame = startTime / fd;
            // A start so far away that the frame counter cannot hold it would step for ever.
            if (!(startFrame > double(std::numeric_limits<std::int32_t>::min())) ||
                !(startFrame < double(std::numeric_limits<std::int32_t>::max()))) {
                qWarning("Particle effect: a time shift of %g s is out of range; no particles",
                         double(shift));
                return false;
            }
            Initialize(project, composition, effectLayer, fd, startTime, historyLength);
        }

        // Everything that the parallel update and layer building read is made here, on this
        // thread: the snapshots of the particle systems and the curve data of every keyed property.
        evaluation_ = std::make_unique<detail::EvaluationState>();
        ForEachSimulatedSystem(EmitterSystemList, [&](const ParticleSystem& system) {
            detail::WarmCurves(system.Animation());
            evaluation_->snapshots.Add(system);
        });
        for (const std::shared_ptr<Deflector>& deflector : DeflectorList) {
            detail::WarmCurves(deflector->Animation());
            detail::WarmCurves(deflector->Shape()->Animation());
        }
        for (const std::shared_ptr<Force>& force : ForceList) {
            detail::WarmCurves(force->Animation());
            detail::WarmCurves(force->Shape()->Animation());
            detail::WarmCurves(force->Strategy()->Animation());
        }
        evaluation_->generation.snapshots = &evaluation_->snapshots;

        if (withHistory)
            AdvanceWithHistory(project, effectLayer, firstFrame, lastFrame, effectProperties);
        else
            Advance(project, effectLayer, lastFrame, effectProperties);

        // The flags are looked at after all steps, which gives at most one warning per evaluation
        // however many frames were stepped. When both limits were met, just the births message
        // appears.
        const detail::GenerationContext& generation = evaluation_->generation;
        if (generation.birthsCut)
            qWarning(
                "Particle effect: more than %lld births in one step of one particle system; the rest were "
                "not made",
                static_cast<long long>(detail::kBirthBudgetPerStep));
        else if (generation.liveCut)
            qWarning("Particle effect: more than %zu particles at once; further births were not made",
                     detail::kLiveParticleBudget);
    } catch (...) {
        // The cache may be half stepped: the next evaluation starts again.
        ResetPending = true;
        throw;
    }
    return true;
}

void ParticleSolver::Initialize(const std::shared_ptr<project::Project>& project,
                                const std::shared_ptr<project::CompositionAsset>& composition,
                                const std::shared_ptr<project::Effect3DLayer>& effectLayer,
                                double frameDuration, double startTime, std::int32_t historyLength) {
    ResetPending = false;
    FrameDuration = frameDuration;
    // The frame is cut to a whole number but SimulationTime keeps the exact start: 250 ms at 40 ms
    // per frame gives frame 6 and a time of 250. Run has already checked that the quotient fits
    // the counter.
    CurrentFrame = TruncToInt32(startTime / frameDuration);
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
        // A fixed emitter is wrapped in a particle of its own, so that SimulateFrame can pass
        // FixedEmitters and LiveFreeEmitters to the same GenerateParticles.
        auto particle = detail::NewParticle();
        particle->Details().Emitter =
            std::make_shared<Emitter>(emitterSystem, particle, SimulationTime, Emitter::Fixed);
        FixedEmitters.push_back(particle);
    }
    Simulation::UpdateFixedEmitters(FixedEmitters, SimulationTime, SimulationTime, project, effectLayer);
    for (const std::shared_ptr<Deflector>& deflector : DeflectorList)
        deflector->Initialize(project, composition, effectLayer, SimulationTime);
    for (const std::shared_ptr<Force>& force : ForceList)
        force->Initialize(project, composition, effectLayer, SimulationTime);
}

// Foretells the simulation time at which the coming steps will end, because every step of the run
// receives it as EndTime. It reads CurrentFrame and SimulationTime and so has to be called before
// Step changes them.
double ParticleSolver::ComputeEndTime(std::int64_t steps,
                                      const project::PropertyManager& effectProperties) const {
    float end = static_cast<float>(SimulationTime);
    if (effectProperties.IsStatic("timeScale")) {
        const float s = boost::get<float>(effectProperties.StaticValue("timeScale"));
        // A constant scale needs no loop: 10 steps of 40 ms at a scale of 50 add 10 * 40 * 0.5 =
        // 200 ms.
        end = static_cast<float>(double(end) + (double(steps) * FrameDuration) * double(s * 0.01f));
        return end;
    }
    // An animated scale is summed frame by frame. The + 1 reads it where Step will, since Step
    // raises CurrentFrame before it looks the scale up. The sum is rounded to float after every
    // addition, so it can differ slightly from SimulationTime, which adds up in double.
    for (std::int64_t i = 0; i < steps; ++i) {
        const float s =
            TimeScaleAt(effectProperties, FrameDuration * double(std::int64_t(CurrentFrame) + i + 1));
        end = static_cast<float>(double(end) + double(s * 0.01f) * FrameDuration);
    }
    return end;
}

void ParticleSolver::Advance(const std::shared_ptr<project::Project>& project,
                             const std::shared_ptr<project::Effect3DLayer>& effectLayer, std::int32_t frame,
                             const project::PropertyManager& effectProperties) {
    const std::int64_t steps = std::int64_t(frame) - std::int64_t(CurrentFrame);
    if (steps <= 0)
        return;
    const double endTime = ComputeEndTime(steps, effectProperties);
    for (std::int64_t i = 0; i < steps; ++i)
        Step(project, effectLayer, endTime, effectProperties);
}

void ParticleSolver::AdvanceWithHistory(const std::shared_ptr<project::Project>& project,
                                        const std::shared_ptr<project::Effect3DLayer>& effectLayer,
                                        std::int32_t firstFrame, std::int32_t lastFrame,
                                        const project::PropertyManager& effectProperties) {
    const std::int64_t steps = std::int64_t(lastFrame) - std::int64_t(CurrentFrame);
    if (steps <= 0)
        return;
    const double endTime = ComputeEndTime(steps, effectProperties);
    for (std::int64_t i = 0; i < steps; ++i) {
        // States are recorded before the step, for the frames from firstFrame up to but not
        // including lastFrame. For 10 to 12 that is 10 and 11, matching a HistoryLength of 2. If
        // 11 to 13 follows, the cache stands at 12 with the same history length, so just 12 is
        // recorded and the state of 11 comes from the earlier evaluation.
        if (firstFrame <= CurrentFrame && CurrentFrame < lastFrame)
            for (const std::shared_ptr<Particle>& particle : LiveParticles)
                particle->RecordMotionBlurState(HistoryLength, CurrentFrame);
        Step(project, effectLayer, endTime, effectProperties);
        // Holds after the last step only, so the restore runs once per advance, on the final
        // population, newborn particles included.
        if (CurrentFrame == lastFrame)
            for (const std::shared_ptr<Particle>& particle : LiveParticles)
                particle->RestoreMotionBlurState(firstFrame);
    }
}

void ParticleSolver::Step(const std::shared_ptr<project::Project>& project,
                          const std::shared_ptr<project::Effect3DLayer>& effectLayer, double endTime,
                          const project::PropertyManager& effectProperties) {
    // Raised first, so that the times below describe the frame being entered. At frame 5 with 40
    // ms per frame and a scale of 50, t is 200 and step is 20.
    CurrentFrame += 1;
    const double t = double(CurrentFrame) * FrameDuration;
    const float s = TimeScaleAt(effectProperties, t);
    const double step = double(s * 0.01f) * FrameDuration;
    const float s2 = TimeScaleAt(effectProperties, t + FrameDuration);
    SimulationTime += step;

    lib::SimulationTimes times;
    times.EndTime = endTime;
    times.Step = step;
    times.PreviousTime = SimulationTime - step;
    times.CurrentTime = SimulationTime;
    // Uses the scale of the next frame, so it is where the next step will arrive, up to rounding.
    times.NextTime = SimulationTime + double(s2 * 0.01f) * FrameDuration;
    times.FrameDuration = FrameDuration;
    times.PreviousFrameTime = t - FrameDuration;
    times.FrameTime = t;
    times.NextFrameTime = t + FrameDuration;
    SimulateFrame(project, effectLayer, times);
}

void ParticleSolver::SimulateFrame(const std::shared_ptr<project::Project>& project,
                                   const std::shared_ptr<project::Effect3DLayer>& effectLayer,
                                   const lib::SimulationTimes& times) {
    // Outside an evaluation (a caller stepping by hand) the properties are read from the managers.
    detail::EvaluationState local;
    detail::EvaluationState& evaluation = evaluation_ ? *evaluation_ : local;
    detail::GenerationContext& generation = evaluation.generation;

    // Shapes follow frame time, not simulation time, so slowing the particles with timeScale does
    // not slow the shapes of deflectors and forces.
    for (const std::shared_ptr<Deflector>& deflector : DeflectorList)
        deflector->Shape()->Update(project, effectLayer, times.FrameTime);
    for (const std::shared_ptr<Force>& force : ForceList)
        force->Shape()->Update(project, effectLayer, times.FrameTime);
    Simulation::UpdateFixedEmitters(FixedEmitters, times.CurrentTime, times.FrameTime, project, effectLayer);

    const auto held = [&] { return LiveParticles.size() + LiveFreeEmitters.size(); };
    // Carriers and particles share one budget, so the room is worked out again before each
    // generator, after earlier births and removals have changed the count.
    generation.liveRoom = RoomLeft(held());
    Simulation::GenerateFreeEmitters(times, project, effectLayer, FixedEmitters, LiveFreeEmitters,
                                     generation);

    detail::UpdateContext update(DeflectorList, ForceList);
    update.snapshots = evaluation_ ? &evaluation.snapshots : nullptr;
    for (const double time : {times.FrameTime, times.NextFrameTime}) {
        // A switch that cannot be read is left to the particle that reads it.
        try {
            update.AddSwitches(TruncToInt32(time));
        } catch (const std::exception&) {
        }
    }

    // Carriers are aged and moved before they emit, so the particles born below come from carriers
    // that are in their place for this step and have not just been removed.
    Simulation::AgeRemoveAndUpdateParticles(times, update, LiveFreeEmitters, spareFreeEmitters_);

    generation.liveRoom = RoomLeft(held());
    // New particles join LiveParticles before the last call below, so they go through the ageing
    // and update of the step in which they are born.
    Simulation::GenerateParticles(times, project, effectLayer, FixedEmitters, LiveParticles, generation);
    generation.liveRoom = RoomLeft(held());
    Simulation::GenerateParticles(times, project, effectLayer, LiveFreeEmitters, LiveParticles, generation);

    // The carriers have moved for this step and stay as they are while their particles follow them.
    update.AddParents(FixedEmitters);
    // The ageing above can remove carriers from the list, and the context holds pointers to shared
    // pointers, so the parents are entered once the list has stopped changing.
    update.AddParents(LiveFreeEmitters);
    Simulation::AgeRemoveAndUpdateParticles(times, update, LiveParticles, spareParticles_);
}

} // namespace oxel::pyrel
