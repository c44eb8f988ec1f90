#pragma once
// The generator of one particle system's particles on one emitter. Each simulation step it works
// out in closed form how many particles the emission rate gives over the step and when, and builds
// each birth from streams seeded with the particle's own seed, so that the same steps always give
// the same particles. A system without a free emitter system is generated culled (a particle dead
// before the evaluation's end time is never built, though it still takes its serial and its draw);
// a carrier system builds every particle with an emitter of its own.

#include <kcore/matl/KtMatrix.h>
#include <kcore/matl/KtPoint.h>
#include <pyrel/PyrelApi.h>
#include <pyrel/lib/PyrelRandom.h>
#include <pyrel/lib/SimulationTimes.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace oxel::project {
class Effect3DLayer;
class Project;
} // namespace oxel::project

namespace oxel::pyrel {

class ParticleSystem;
struct Particle;

namespace detail {
struct GenerationContext;
class TaskShares;
class SystemReader;
} // namespace detail

class PYREL_API ParticleFactory {
public:
    // startTime in ms; "particlesPerSecond" is read at it truncated to whole ms. A rate that is not
    // a float throws boost::bad_get.
    ParticleFactory(const std::weak_ptr<Particle>& parent, const std::shared_ptr<ParticleSystem>& system,
                    double startTime);

    // One simulation step: appends the particles born in it to out, in order of birth time. The
    // parent's Time, PreviousTime, TimeStep, PropertyTime and PreviousPropertyTime must hold the
    // step's values; an expired parent gives no births. project and layer may be empty.
    void Generate(const lib::SimulationTimes& times, const std::shared_ptr<project::Project>& project,
                  const std::shared_ptr<project::Effect3DLayer>& layer,
                  std::vector<std::shared_ptr<Particle>>& out);
    // The same inside an evaluation: properties come from its snapshots and births from its budgets.
    void Generate(const lib::SimulationTimes& times, const std::shared_ptr<project::Project>& project,
                  const std::shared_ptr<project::Effect3DLayer>& layer,
                  std::vector<std::shared_ptr<Particle>>& out, detail::GenerationContext& context);

    // "particlesPerSecond" at the time truncated to whole ms.
    float ParticlesPerSecond(double time) const;
    // The system's "active" and its parent emitter system's "active" at the time truncated to whole
    // ms (both are read). False for an expired parent.
    bool IsActive(double time) const;

    std::uint64_t serial = 0;               // births so far in culled generation
    std::weak_ptr<Particle> parent;         // the particle that carries the emitter
    std::shared_ptr<ParticleSystem> system; // whose properties drive the births
    // Births so far; 64 bits, so that an absurd rate cannot overflow the count.
    std::int64_t emittedCount = 0;
    double accumulatedCount = 0.0;    // running integral of the emission rate
    float previousRate = 0.0f;        // particles per second at the end of the last step
    std::int32_t carriesEmitters = 0; // 1 when the system carries a free emitter system
    lib::PyrelRandom random;          // the factory stream

private:
    struct Step;
    void GenerateBirths(const lib::SimulationTimes& times, const std::shared_ptr<project::Project>& project,
                        const std::shared_ptr<project::Effect3DLayer>& layer,
                        std::vector<std::shared_ptr<Particle>>& out, detail::GenerationContext* context);
    // The seed of the next birth: the factory stream's integer in [1, 10000] + "seed" + the parent's.
    std::uint32_t NextSeed(const detail::SystemReader& reader, const Particle& parent, int propertyTime);
    // ms, never negative; from the first output of the particle's life stream (seed + 1).
    static double LifeSpan(const detail::SystemReader& reader, std::uint32_t lifeOutput, int propertyTime);
    static bool IsAliveAt(double birthTime, double lifeSpan, double endTime);
    // The matrix that places the parent's emitter shape at one end of the step (current: the
    // parent's PropertyTime, else its PreviousPropertyTime), turned into the carrier's direction of
    // motion when the carrier's system has "alignToFreeEmitter" on.
    kcore::matl::KtMatrix44_32f EmitterTransformation(const Particle& parent, bool current,
                                                      const std::shared_ptr<project::Project>& project,
                                                      const std::shared_ptr<project::Effect3DLayer>& layer,
                                                      const detail::GenerationContext* context) const;
    // Adds the path of every texture of the system to the context's shared paths.
    void ShareTexturePaths(detail::GenerationContext& context) const;
    // The particle of one birth; attributeDraws are the first outputs of its attribute stream
    // (seed + 2). It reads the context's shared paths and adds none, so that births can be made on
    // several threads at once; with shares, the particle holds its system and path through them.
    std::shared_ptr<Particle>
    InitializeParticle(const detail::SystemReader& reader, const Particle& parent, std::uint32_t seed,
                       std::uint64_t birthSerial, double birthTime, double propertyTime, double lifeSpan,
                       const kcore::matl::KtPoint3_32f& position,
                       const kcore::matl::KtVector3_32f& emitterVelocity,
                       const kcore::matl::KtMatrix44_32f& matrix, const std::uint32_t* attributeDraws,
                       detail::GenerationContext* context, detail::TaskShares* shares = nullptr) const;
};

using ParticleFactoryPtr = std::shared_ptr<ParticleFactory>;

} // namespace oxel::pyrel
