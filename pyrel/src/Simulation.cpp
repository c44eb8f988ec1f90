/*
 * Carries a particle list through one step: emitter particles get new times and places, their
 * factories produce births, and living particles are aged, retired, moved and turned. A particle
 * must be aged before it is updated, because the update reads Life, and updated before its
 * direction is found, because the direction is the difference between the two frames that the
 * update leaves behind. Motion measures that difference and reuses the frame kept in the particle
 * by the step before. Removal works on the pointer list alone, after the parallel pass over the
 * particles has ended.
 */
#include "Simulation.h"

#include "ParallelLoop.h"
#include "ParticleMath.h"

#include <pyrel/Emitter.h>
#include <pyrel/EmitterShape.h>
#include <pyrel/EmitterSystem.h>
#include <pyrel/Particle.h>
#include <pyrel/ParticleFactory.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace oxel::pyrel {

using kcore::matl::KtPoint3_32f;
using kcore::matl::KtVector3_32f;

namespace {

// The factories argument picks which of an emitter's factory lists is run, so both kinds of birth
// share one loop and one rule for a halted clock.
template <typename Factories>
void Generate(const lib::SimulationTimes& times, const std::shared_ptr<project::Project>& project,
              const std::shared_ptr<project::Effect3DLayer>& layer, const ParticleList& emitters,
              ParticleList& out, detail::GenerationContext& context, Factories factories) {
    // A frozen clock emits nothing.
    if (std::fabs(times.Step) <= 1e-12)
        return;
    // Births follow the order of the emitters and, within an emitter, of its factories. The same
    // out and context pass through these calls one after another, so another loop order would
    // change the order of the list.
    for (const std::shared_ptr<Particle>& emitter : emitters)
        for (const ParticleFactoryPtr& factory : factories(*emitter->Details().Emitter))
            factory->Generate(times, project, layer, out, context);
}

// Compares bytes rather than numbers: 0.0 and -0.0 count as different, and a NaN matches itself. A
// match therefore means that FrameTranslation would be given exactly the inputs it had before. The
// caller must check Valid first.
bool SameBits(const KtPoint3_32f& a, const KtVector3_32f& b, const KtVector3_32f& c,
              const Particle::FrameOrigin& f) {
    return std::memcmp(&a, &f.Position, sizeof a) == 0 && std::memcmp(&b, &f.Orientation, sizeof b) == 0 &&
           std::memcmp(&c, &f.CenterOfMass, sizeof c) == 0;
}

// The translation of the particle's current frame minus that of its previous frame, with the
// over-life scaling of both frames. A frame whose origin is its position needs no working out;
// otherwise the previous frame is taken from the last one worked out when it was made of exactly the
// same values, and with remember the current frame is kept for the next step.
[[gnu::noinline]] KtVector3_32f ScaledMotion(const detail::SystemReader& reader, Particle& particle,
                                             bool remember) {
    // The previous frame is scaled at PreviousLife and the current one at Life, so both must have
    // been set for this step beforehand.
    const auto [previousOrientation, previousCenterOfMass] = detail::ScaledFrameAt(
        reader, particle.PreviousOrientation, particle.PreviousCenterOfMass, particle.PreviousLife);
    // A reference, not a copy: the translation has to be taken out of it before the current frame
    // is written over it further down.
    const Particle::FrameOrigin& last = particle.LastFrame;
    KtPoint3_32f previous;
    if (detail::FrameOriginIsPosition(particle.PreviousPosition, previousOrientation, previousCenterOfMass))
        previous = detail::PositionAsFrameOrigin(particle.PreviousPosition);
    else if (last.Valid &&
             SameBits(particle.PreviousPosition, previousOrientation, previousCenterOfMass, last))
        previous = last.Translation;
    else
        previous =
            detail::FrameTranslation(particle.PreviousPosition, previousOrientation, previousCenterOfMass);
    const auto [orientation, centerOfMass] =
        detail::ScaledFrameAt(reader, particle.Orientation, particle.CenterOfMass, particle.Life);
    // This way out leaves LastFrame as it was, even with remember. An older entry does no harm,
    // since the next step uses it only if its values match bit for bit.
    if (detail::FrameOriginIsPosition(particle.Position, orientation, centerOfMass)) {
        const KtPoint3_32f current = detail::PositionAsFrameOrigin(particle.Position);
        return KtVector3_32f(current.x - previous.x, current.y - previous.y, current.z - previous.z);
    }
    const KtPoint3_32f current = detail::FrameTranslation(particle.Position, orientation, centerOfMass);
    // The key stored here is the scaled orientation and centre, because that is what the next step
    // compares once this frame has become its previous one.
    if (remember) {
        Particle::FrameOrigin& kept = particle.LastFrame;
        kept.Position = particle.Position;
        kept.Orientation = orientation;
        kept.CenterOfMass = centerOfMass;
        kept.Translation = current;
        kept.Valid = true;
    }
    return KtVector3_32f(current.x - previous.x, current.y - previous.y, current.z - previous.z);
}

// ScaledMotion; where the scaling cannot move the origins, the unscaled frames answer without the
// curves.
[[gnu::always_inline]] inline KtVector3_32f Motion(const detail::SystemReader& reader, Particle& particle,
                                                   bool remember) {
    // Both frames have to qualify. If just one origin were its position, the other would still
    // need the full calculation in ScaledMotion.
    if (reader.FrameScalingKeepsOrigin() &&
        detail::FrameOriginIsPosition(particle.PreviousPosition, particle.PreviousOrientation,
                                      particle.PreviousCenterOfMass) &&
        detail::FrameOriginIsPosition(particle.Position, particle.Orientation, particle.CenterOfMass)) {
        const KtPoint3_32f previous = detail::PositionAsFrameOrigin(particle.PreviousPosition);
        const KtPoint3_32f current = detail::PositionAsFrameOrigin(particle.Position);
        return KtVector3_32f(current.x - previous.x, current.y - previous.y, current.z - previous.z);
    }
    return ScaledMotion(reader, particle, remember);
}

// Born at 1000 with a LifeSpan of 2000, a particle has Life 0.25 at time 1500 and 1.0 at 3000. The
// old value has to be saved first, as the previous frame is scaled with it.
void Age(Particle& particle, double time) {
    particle.PreviousLife = particle.Life;
    particle.Life = (time - particle.BirthTime) / particle.LifeSpan;
}

// The end is inclusive: a Life of exactly 1.0 is expired, 0.999 is not.
bool Expired(const Particle& particle) {
    return particle.Life >= 1.0;
}

// The number of flags set among count flags of 0 or 1, eight at a time: the top byte of eight flags
// times 0x0101010101010101 is their sum, as no partial sum passes 8.
std::size_t FlagCount(const std::uint8_t* flags, std::size_t count) {
    // Flags 1,0,1,1,0,0,0,1 give a top byte of 4. A flag above 1 could carry into the neighbouring
    // byte and spoil the count. Byte order does not matter, because the sum is the same either way
    // round.
    std::size_t set = 0, i = 0;
    for (; i + 8 <= count; i += 8) {
        std::uint64_t eight;
        // Copying the bytes allows a read from an address that is not aligned for a 64-bit
        // integer.
        std::memcpy(&eight, flags + i, sizeof eight);
        set += static_cast<std::size_t>((eight * 0x0101010101010101ull) >> 56);
    }
    // The up to seven flags left over when count is not a multiple of eight.
    for (; i < count; ++i)
        set += flags[i];
    return set;
}

// Drops the flagged particles (flags 0 or 1); the others keep their order. Each stretch of the list
// moves its survivors to the place that the counts of the stretches before it give, all stretches at
// once, into spare (a list of empty pointers, which the list's old storage becomes): a step retires
// and moves particles all over the list, and one thread doing that for the whole population held up
// every other.
void RemoveFlagged(ParticleList& particles, const std::vector<std::uint8_t>& flagged, ParticleList& spare) {
    constexpr std::size_t kStretch = 4096;
    const std::size_t count = particles.size();
    // Rounded up: 10000 particles give 3 stretches of 4096, 4096 and 1808. An empty list gives
    // none, and first then holds a single 0.
    const std::size_t stretches = (count + kStretch - 1) / kStretch;
    std::vector<std::size_t> first(stretches + 1, 0);
    // A running total: first[s] is where the survivors of stretch s begin, and the extra last
    // entry is the total. With 96 flags set in a full first stretch, first[1] is 4000.
    for (std::size_t s = 0; s < stretches; ++s)
        first[s + 1] = first[s] + std::min(kStretch, count - s * kStretch) -
                       FlagCount(flagged.data() + s * kStretch, std::min(kStretch, count - s * kStretch));
    // Nothing is flagged, or the list is empty: both lists stay untouched.
    if (first[stretches] == count)
        return;
    // Since spare holds only empty pointers, resizing releases no particle and the moves below
    // overwrite none.
    spare.resize(first[stretches]);
    // Stretch s writes only spare[first[s]] up to spare[first[s + 1]] and touches only its own
    // part of particles, so the tasks need no lock.
    detail::ForEachIndexInParallel(
        stretches,
        [&](std::size_t begin, std::size_t end) {
            for (std::size_t s = begin; s != end; ++s) {
                std::size_t kept = first[s];
                const std::size_t last = std::min(count, (s + 1) * kStretch);
                // Either branch leaves particles[i] empty, which is what lets the old storage
                // serve as the next spare. Where the list held the last reference, the particle is
                // destroyed here, on the worker.
                for (std::size_t i = s * kStretch; i != last; ++i)
                    if (flagged[i])
                        particles[i].reset();
                    else
                        spare[kept++] = std::move(particles[i]);
            }
        },
        1);
    particles.swap(spare);
}

// Divides without a check for zero length; callers test IsTiny first.
[[gnu::always_inline]] inline KtVector3_32f Unit(const KtVector3_32f& v) {
    const float length = v.Length();
    return KtVector3_32f(v.x / length, v.y / length, v.z / length);
}

// UpdateDirection with the particle's reader.
[[gnu::always_inline]] inline void Direct(const lib::SimulationTimes& times,
                                          const detail::UpdateContext& context,
                                          const detail::SystemReader& reader, Particle& particle) {
    // Saved before any of the returns below, so that it is right on every path.
    particle.PreviousDirection = particle.Direction;
    const KtVector3_32f d = Motion(reader, particle, true);
    // Open at the start and closed at the end: for a step from 100 to 140, a birth at 140 belongs
    // to it and one at 100 does not, so adjoining steps never both claim a birth.
    const bool born = particle.BirthTime > times.PreviousTime && particle.BirthTime <= times.CurrentTime;
    if (!d.IsTiny()) {
        particle.Direction = Unit(d);
        // Only the step of birth writes the blur direction; later steps leave it alone.
        if (born)
            particle.Details().MotionBlurState.Direction = particle.Direction;
        return;
    }
    // A particle at rest keeps its last direction.
    if (!born)
        return;
    // A newborn that has not moved yet: where will it be one step later?
    const ParticleSimulationState saved = particle.SimulationState();
    // The same shift as Age, but to NextTime. UpdateParticle does not set Life itself, and the
    // over-life curves of the trial step depend on it.
    particle.PreviousLife = particle.Life;
    particle.Life = (times.NextTime - particle.BirthTime) / particle.LifeSpan;
    detail::UpdateParticle(context, reader, particle, times.NextTime, times.NextFrameTime);
    // Not remembered: the trial frame is about to be undone and would displace the frame that the
    // next step looks for.
    const KtVector3_32f ahead = Motion(reader, particle, false);
    // Restored before Direction is written, so that putting the state back cannot overwrite the
    // new direction.
    particle.SetSimulationState(saved);
    // If the trial step does not move it either, Direction keeps its value and the blur state
    // takes that.
    if (!ahead.IsTiny())
        particle.Direction = Unit(ahead);
    particle.Details().MotionBlurState.Direction = particle.Direction;
}

} // namespace

void Simulation::UpdateFixedEmitters(const ParticleList& emitters, double simulationTime, double frameTime,
                                     const std::shared_ptr<project::Project>& project,
                                     const std::shared_ptr<project::Effect3DLayer>& layer) {
    // Each present value is moved to its previous field before it is replaced; the other way
    // round, the step and the displacement would come out as zero. Time follows the simulation
    // clock, while the shape is evaluated at the frame time.
    for (const std::shared_ptr<Particle>& emitter : emitters) {
        Particle& e = *emitter;
        e.PreviousTime = e.Time;
        e.Time = simulationTime;
        e.TimeStep = e.Time - e.PreviousTime;
        e.PreviousPropertyTime = e.PropertyTime;
        e.PropertyTime = frameTime;
        e.PreviousPosition = e.Position;
        e.Position = detail::Translation(
            e.Details().Emitter->System->Shape()->TransformationAtTime(project, layer, frameTime, false));
    }
}

void Simulation::GenerateParticles(const lib::SimulationTimes& times,
                                   const std::shared_ptr<project::Project>& project,
                                   const std::shared_ptr<project::Effect3DLayer>& layer,
                                   const ParticleList& emitters, ParticleList& out,
                                   detail::GenerationContext& context) {
    // The selector returns a reference, so the factory list is not copied for each emitter.
    Generate(
        times, project, layer, emitters, out, context,
        [](const Emitter& emitter) -> const auto& { return emitter.Factories; });
}

void Simulation::GenerateFreeEmitters(const lib::SimulationTimes& times,
                                      const std::shared_ptr<project::Project>& project,
                                      const std::shared_ptr<project::Effect3DLayer>& layer,
                                      const ParticleList& emitters, ParticleList& out,
                                      detail::GenerationContext& context) {
    Generate(
        times, project, layer, emitters, out, context,
        [](const Emitter& emitter) -> const auto& { return emitter.FreeEmitterFactories; });
}

void Simulation::AgeParticles(const ParticleList& particles, double time) {
    for (std::size_t i = 0; i < particles.size(); ++i) {
        detail::PrefetchForAgeing(particles, i, particles.size());
        Age(*particles[i], time);
    }
}

void Simulation::RemoveExpiredParticles(ParticleList& particles) {
    // Runs on one thread and closes the gaps in place, unlike RemoveFlagged, which needs a second
    // list.
    particles.erase(
        std::remove_if(particles.begin(), particles.end(),
                       [](const std::shared_ptr<Particle>& particle) { return Expired(*particle); }),
        particles.end());
}

void Simulation::AgeRemoveAndUpdateParticles(const lib::SimulationTimes& times,
                                             const detail::UpdateContext& context, ParticleList& particles,
                                             ParticleList& spare) {
    // One byte per particle, not vector<bool>: tasks write neighbouring entries at the same time,
    // and packed bits would share a byte and race.
    std::vector<std::uint8_t> expired(particles.size());
    detail::ForEachIndexInParallel(particles.size(), [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i != end; ++i) {
            // The look-ahead is bounded by the end of this task's range.
            detail::PrefetchForUpdate(particles, i, end);
            Particle& particle = *particles[i];
            Age(particle, times.CurrentTime);
            // Written as exactly 0 or 1, which FlagCount relies on.
            expired[i] = Expired(particle) ? 1 : 0;
            if (expired[i])
                continue;
            UpdateParticleAndDirection(times, context, particle);
        }
    });
    // Must wait until the loop has finished, since removal moves the pointers that the loop reads
    // by index.
    RemoveFlagged(particles, expired, spare);
}

void Simulation::UpdateParticles(const lib::SimulationTimes& times, const detail::UpdateContext& context,
                                 const ParticleList& particles) {
    // No ageing happens here: Life must already belong to this step.
    detail::ForEachIndexInParallel(particles.size(), [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i != end; ++i) {
            detail::PrefetchForUpdate(particles, i, end);
            UpdateParticleAndDirection(times, context, *particles[i]);
        }
    });
}

void Simulation::UpdateParticleAndDirection(const lib::SimulationTimes& times,
                                            const detail::UpdateContext& context, Particle& particle) {
    // One look-up of the particle's snapshot for both.
    const detail::SystemReader reader = context.Reader(particle);
    // Has to come first: it stores the previous frame and moves the current one, and Direct
    // measures the difference.
    detail::UpdateParticle(context, reader, particle, times.CurrentTime, times.FrameTime);
    Direct(times, context, reader, particle);
}

void Simulation::UpdateDirection(const lib::SimulationTimes& times, const detail::UpdateContext& context,
                                 Particle& particle) {
    // Expects a particle that has already been updated to this step.
    Direct(times, context, context.Reader(particle), particle);
}

} // namespace oxel::pyrel
