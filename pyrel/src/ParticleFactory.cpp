/*
 * Turns the emission rate of a particle system into new particles, step by step. GenerateBirths
 * integrates the rate over the carrier's time step, gives each due birth a time, a serial and a
 * seed, drops the births that have no life or no room, and has InitializeParticle fill in the
 * rest. The rate of the previous step, the running counts, the serial and the random engine carry
 * over from one call to the next, so the result depends on the steps being generated in order. The
 * serial and engine parts run in birth order on one thread; the parallel parts work from values
 * already fixed.
 */
#include <pyrel/ParticleFactory.h>

#include "ElementSupport.h"
#include "Generation.h"
#include "ParallelLoop.h"
#include "ParticleBlocks.h"
#include "ParticleMath.h"
#include "TextureElements.h"

#include <pyrel/DirectionStrategy.h>
#include <pyrel/Emitter.h>
#include <pyrel/EmitterShape.h>
#include <pyrel/EmitterSystem.h>
#include <pyrel/ParticleSystem.h>
#include <pyrel/PyrelTexture.h>
#include <pyrel/TextureList.h>
#include <pyrel/lib/Numbers.h>

#include <project/TextureImage.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <stdexcept>

namespace oxel::pyrel {

using kcore::KtColorRGBA_32f;
using kcore::matl::KtMatrix44_32f;
using kcore::matl::KtPoint3_32f;
using kcore::matl::KtVector3_32f;
using lib::TruncToInt32;
using P = ParticleSystemProperty;

namespace {

constexpr float kDegreesToRadians = 0.0174532924f;

// The attribute stream's outputs: 23 for the variations, one for the texture and one for its
// element.
constexpr std::size_t kAttributeDraws = 25;

// The first K outputs of the generator seeded with each seed, over ranges of the seeds in parallel:
// each stream is a pure function of its seed, and seeding is most of a birth's work.
template <std::size_t K>
void FirstOutputsInParallel(const std::uint32_t* seeds, std::size_t count,
                            std::array<std::uint32_t, K>* out) {
    constexpr std::size_t kSeedsPerTask = 64;
    detail::ForEachIndexInParallel(
        count,
        [&](std::size_t begin, std::size_t end) {
            // Inputs and outputs are offset by the same begin, so a task writes only the rows of
            // its own seeds and needs no lock.
            detail::FirstOutputsOfEach<K>(seeds + begin, end - begin, out + begin);
        },
        kSeedsPerTask);
}

// Births made in one task: a birth costs thousands of instructions.
constexpr std::size_t kBirthsPerTask = 32;

// Hands out the attribute stream's outputs in order.
class AttributeStream {
public:
    // The outputs are borrowed, not copied: the row of kAttributeDraws values must outlive the
    // stream.
    explicit AttributeStream(const std::uint32_t* outputs) : outputs_(outputs) {}
    std::uint32_t operator()() {
        // A new variation needs kAttributeDraws raised with it; otherwise the draw past the end
        // throws here instead of reading into the next birth's row.
        if (next_ >= kAttributeDraws)
            throw std::out_of_range("AttributeStream: more draws than worked out");
        return outputs_[next_++];
    }

private:
    const std::uint32_t* outputs_;
    std::size_t next_ = 0;
};

// Takes exactly one output, so the order of the calls decides which output each attribute gets.
float Uniform(AttributeStream& stream, float a, float b) {
    return lib::UniformFromOutput(stream(), a, b);
}

KtVector3_32f Product(const KtVector3_32f& a, const KtVector3_32f& b) {
    return KtVector3_32f(a.x * b.x, a.y * b.y, a.z * b.z);
}
KtVector3_32f AsVector(const KtPoint3_32f& p) {
    return KtVector3_32f(p.x, p.y, p.z);
}

// A NaN passes through unchanged: both comparisons with it are false.
float Clamp01(float value) {
    return value < 0.0f ? 0.0f : std::min(value, 1.0f);
}

// Components equal within the relative tolerance.
bool Opposite(const KtVector3_32f& a, const KtVector3_32f& b) {
    // Compares a with -b. Written as a negated <=, so that a NaN component counts as not opposite.
    // For a component 1 against -0.999995 the sum is 0.000005, within the allowed 0.00002 or so.
    for (int i = 0; i < 3; ++i)
        if (!(std::fabs(a[i] + b[i]) <= 1e-5f * std::fmin(std::fabs(a[i]) + 1.0f, std::fabs(b[i]) + 1.0f)))
            return false;
    return true;
}

// The matrix with upper block m and translation p - m p.
KtMatrix44_32f AboutPoint(const float m[9], const KtPoint3_32f& p) {
    KtMatrix44_32f r;
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column)
            r(row, column) = m[3 * row + column];
        // The translation p - m p keeps p where it is: m p + (p - m p) = p. The fourth row stays
        // as the default matrix has it.
        r(row, 3) = p[row] - (m[3 * row] * p.x + m[3 * row + 1] * p.y + m[3 * row + 2] * p.z);
    }
    return r;
}

// The rotation about p that turns the unit vector a into the unit vector b; the reflection about the
// plane through p normal to a when they are opposite.
KtMatrix44_32f RotationBetween(const KtVector3_32f& a, const KtVector3_32f& b, const KtPoint3_32f& p) {
    // Rounding can take the dot product of two unit vectors slightly past 1 or -1, where acos
    // would give NaN; hence the clamp.
    const float theta = std::acos(std::clamp(a.Dot(b), -1.0f, 1.0f));
    if (theta == 0.0f)
        return KtMatrix44_32f();
    KtVector3_32f k = a.Cross(b);
    // The cross product vanishes both for nearly equal and for opposite vectors, and then gives no
    // axis to turn about. Nearly equal ones need no turn; opposite ones go on to the reflection.
    if (k.IsTiny()) {
        if (!Opposite(a, b))
            return KtMatrix44_32f();
        // I - 2 a a^T sends a to -a and leaves directions normal to a alone. For a = (0, 0, 1) it
        // is the diagonal (1, 1, -1). Its determinant is -1, so it mirrors rather than turns.
        float h[9];
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 3; ++column)
                h[3 * row + column] = (row == column ? 1.0f : 0.0f) - 2.0f * a[row] * a[column];
        return AboutPoint(h, p);
    }
    // The axis-angle formula below holds only for a unit axis, while the length of the cross
    // product is the sine of the angle.
    k.Normalise();
    const float c = std::cos(theta), s = std::sin(theta), t = 1.0f - c;
    // Axis-angle rotation in row order. For a = (1, 0, 0) and b = (0, 1, 0) the axis is (0, 0, 1)
    // with c = 0, s = 1, t = 1; the rows become (0, -1, 0), (1, 0, 0), (0, 0, 1), which take a to
    // b.
    const float m[9] = {c + t * k.x * k.x,        -s * k.z + t * k.x * k.y, s * k.y + t * k.x * k.z,
                        s * k.z + t * k.y * k.x,  c + t * k.y * k.y,        -s * k.x + t * k.y * k.z,
                        -s * k.y + t * k.z * k.x, s * k.x + t * k.z * k.y,  c + t * k.z * k.z};
    return AboutPoint(m, p);
}

// Without a context the reader gets a null snapshot. The system may be the factory's own or the
// one a carrier belongs to.
detail::SystemReader ReaderOf(const ParticleSystem& system, const detail::GenerationContext* context) {
    return detail::SystemReader(system, context ? context->Snapshot(&system) : nullptr);
}

// The carrier must have an emitter with a system, as both are dereferenced unchecked. The
// reference does not keep them alive; callers hold the carrier while they use it.
const EmitterSystem& EmitterSystemOf(const Particle& parent) {
    return *parent.Details().Emitter->System;
}

} // namespace

ParticleFactory::ParticleFactory(const std::weak_ptr<Particle>& parentParticle,
                                 const std::shared_ptr<ParticleSystem>& particleSystem, double startTime)
    : parent(parentParticle), system(particleSystem) {
    // The first step's trapezoid starts from this rate, so a system that starts at a steady 10 per
    // second emits at 10 from the outset instead of ramping up to it.
    previousRate = detail::ValueAt<float>(system->Animation(), system->GetPropertyID(P::ParticlesPerSecond),
                                          TruncToInt32(startTime));
    // Chooses between the two ways GenerateBirths makes particles: plain ones in parallel, or ones
    // that each carry a free emitter, one after another.
    carriesEmitters = system->FreeEmitterSystem() ? 1 : 0;
    // The engine starts from the standard default seed and is then seeded again with 1: every
    // factory draws the sequence of seed 1.
    random.Seed(1);
}

float ParticleFactory::ParticlesPerSecond(double time) const {
    return detail::ValueAt<float>(system->Animation(), system->GetPropertyID(P::ParticlesPerSecond),
                                  TruncToInt32(time));
}

// Both switches must be on: the one of the particle system and the one of the emitter system that
// the carrier belongs to. An expired carrier counts as inactive.
bool ParticleFactory::IsActive(double time) const {
    const std::shared_ptr<Particle> carrier = parent.lock();
    if (!carrier)
        return false;
    const int t = TruncToInt32(time);
    const bool systemActive = detail::ValueAt<bool>(system->Animation(), system->GetPropertyID(P::Active), t);
    const bool emitterActive = detail::ValueAt<bool>(EmitterSystemOf(*carrier).Animation(), "active", t);
    return systemActive && emitterActive;
}

// With no context there is no limit on live particles and no report of births cut, but the birth
// budget per step still holds.
void ParticleFactory::Generate(const lib::SimulationTimes& times,
                               const std::shared_ptr<project::Project>& project,
                               const std::shared_ptr<project::Effect3DLayer>& layer,
                               std::vector<std::shared_ptr<Particle>>& out) {
    GenerateBirths(times, project, layer, out, nullptr);
}

// With a context the births draw on its room for live particles, set its cut flags and share its
// snapshots and texture paths.
void ParticleFactory::Generate(const lib::SimulationTimes& times,
                               const std::shared_ptr<project::Project>& project,
                               const std::shared_ptr<project::Effect3DLayer>& layer,
                               std::vector<std::shared_ptr<Particle>>& out,
                               detail::GenerationContext& context) {
    GenerateBirths(times, project, layer, out, &context);
}

void ParticleFactory::GenerateBirths(const lib::SimulationTimes& times,
                                     const std::shared_ptr<project::Project>& project,
                                     const std::shared_ptr<project::Effect3DLayer>& layer,
                                     std::vector<std::shared_ptr<Particle>>& out,
                                     detail::GenerationContext* context) {
    // An emitter whose carrier has gone emits nothing more.
    const std::shared_ptr<Particle> carrier = parent.lock();
    if (!carrier)
        return;
    // Particle times are in milliseconds: dt is scaled by 0.001 before it meets a rate per second.
    // Time is the end of the step, so t1 - dt is its start.
    const double dt = carrier->TimeStep;
    const double t1 = carrier->Time;
    const detail::SystemReader reader = ReaderOf(*system, context);
    const float rate = reader.Float(P::ParticlesPerSecond, TruncToInt32(times.FrameTime));

    std::vector<double> births;
    // A step of no length leaves the previous rate and the counts untouched and makes no births.
    // The divisions by dt further down rely on this.
    if (std::fabs(dt) > 1e-12) {
        const float h = previousRate;
        previousRate = rate;
        const double s = dt * 0.001;
        const double o = accumulatedCount;
        // The trapezoid integral of a rate going linearly from h to rate over the step.
        const double u = o + s * (double(h) + 0.5 * double(rate - h));
        accumulatedCount = u;
        // Only whole births are made; the fraction stays in accumulatedCount for later steps. From
        // o = 0.7 with nothing emitted, a rate going from 10 to 20 over 100 ms adds 0.1 * 15 =
        // 1.5, so u = 2.2 and two births are due.
        const double due = u - double(emittedCount);
        // The limits come before the conversion because casting a double outside the range of
        // int64 is undefined. A NaN leaves n at 0, and a negative n makes no births but lowers
        // emittedCount.
        std::int64_t n = 0;
        if (due >= 9.0e18)
            n = std::int64_t(9'000'000'000'000'000'000);
        else if (due <= -9.0e18)
            n = -std::int64_t(9'000'000'000'000'000'000);
        else if (std::isfinite(due))
            n = static_cast<std::int64_t>(due);
        std::int64_t built = n;
        if (built > detail::kBirthBudgetPerStep) {
            built = detail::kBirthBudgetPerStep;
            if (context)
                context->birthsCut = true;
        }
        if (built > 0) {
            births.reserve(static_cast<std::size_t>(built));
            // Birth k falls where the running integral, growing linearly from o to u, passes floor(o) + k.
            const double offset = std::floor(o) - o;
            // With o = 0.7, u = 2.2 and dt = 100 the offset is -0.7: birth 1 falls at 0.3 / 1.5 *
            // 100 = 20 ms into the step and birth 2 at 1.3 / 1.5 * 100 = 86.7 ms.
            for (std::int64_t k = 1; k <= built; ++k)
                births.push_back(((double(k) + offset) / (u - o)) * dt + (t1 - dt));
        }
        // Adds the full n, not built: births cut by the budget count as emitted, so they do not
        // pile up on the next step.
        emittedCount += n;
    }
    // Births that fall into an inactive step are lost, not made up later.
    if (!IsActive(times.FrameTime))
        return;

    const EmitterSystem& emitterSystem = EmitterSystemOf(*carrier);
    std::optional<KtMatrix44_32f> previousMatrix, currentMatrix;
    // Births go in chunks: their serials and seeds in order first, then the life streams of all of
    // them at once and in parallel, then the particles in parallel, each task drawing the attribute
    // streams of its own, handed over in order. A chunk is large enough to share its streams among
    // the threads.
    constexpr std::size_t kChunk = 4096;
    // What is settled about a birth before its particle exists. ti is propertyTime truncated, the
    // time at which properties are read; seed is the plain seed, from which the life and attribute
    // streams are offset.
    struct Birth {
        double time, propertyTime, lifeSpan;
        int ti;
        std::uint32_t seed;
        std::uint64_t serial;
    };
    // The buffers are sized once and used again for each chunk. The last chunk may fill them only
    // in part, so loops go by count or builtCount, never by the size of a buffer.
    const std::size_t chunkSize = std::min(kChunk, births.size());
    std::vector<Birth> chunk(chunkSize);
    std::vector<std::uint32_t> seeds(chunkSize);
    std::vector<std::array<std::uint32_t, 1>> lifeOutputs(chunkSize);
    std::vector<std::array<std::uint32_t, kAttributeDraws>> attributeOutputs(chunkSize);
    std::vector<std::size_t> built(chunkSize);
    for (std::size_t first = 0; first < births.size(); first += kChunk) {
        const std::size_t count = std::min(kChunk, births.size() - first);
        for (std::size_t k = 0; k < count; ++k) {
            Birth& b = chunk[k];
            b.time = births[first + k];
            // A birth that is dropped later has still used up its serial and its seed, so dropping
            // it does not shift those of the births after it. Particles that carry emitters leave
            // the serial as it is.
            if (carriesEmitters == 0)
                ++serial;
            b.serial = serial;
            // Maps the birth from simulation time to property time in proportion. With
            // PreviousTime 1000, Step 20, FrameDuration 40 and PreviousFrameTime 2000, a birth at
            // 1005 reads its properties at 5 / 20 * 40 + 2000 = 2010.
            b.propertyTime =
                (b.time - times.PreviousTime) / times.Step * times.FrameDuration + times.PreviousFrameTime;
            b.ti = TruncToInt32(b.propertyTime);
            // Advances the factory's random engine, so this loop has to stay in birth order on one
            // thread.
            b.seed = NextSeed(reader, *carrier, b.ti);
            // Seed + 1 feeds the life stream and seed + 2 the attribute stream, while the plain
            // seed goes to the emitter's shape and direction. The sum may wrap, which is well
            // defined for unsigned values.
            seeds[k] = b.seed + 1u;
        }
        FirstOutputsInParallel(seeds.data(), count, lifeOutputs.data());
        std::size_t builtCount = 0;
        for (std::size_t k = 0; k < count; ++k) {
            Birth& b = chunk[k];
            b.lifeSpan = LifeSpan(reader, lifeOutputs[k][0], b.ti);
            if (!(std::fabs(b.lifeSpan) > 1e-12))
                continue;
            // A particle already dead at the end of the step is not built. One that carries an
            // emitter is built all the same, however short its life.
            if (carriesEmitters == 0 && !IsAliveAt(b.time, b.lifeSpan, times.EndTime))
                continue;
            if (context) {
                // Room is taken only after the life tests, so births dropped by those cost none.
                // Once it is used up, the remaining births are skipped but the loop runs on.
                if (context->liveRoom == 0) {
                    context->liveCut = true;
                    continue;
                }
                --context->liveRoom;
            }
            // The life outputs are already worked out, so the seed buffer is refilled from the
            // front for the attribute streams. If births 0 and 2 of three survive, built holds 0
            // and 2, and seeds[1] belongs to birth 2.
            seeds[builtCount] = b.seed + 2u;
            built[builtCount++] = k;
        }
        if (builtCount == 0)
            continue;

        // Both ends of the step place the emitter the same way for every birth of the step.
        if (!currentMatrix) {
            // Worked out at the first surviving birth and kept for later chunks; a step whose
            // births are all dropped never pays for it. False stands for the start of the step,
            // true for its end.
            previousMatrix = EmitterTransformation(*carrier, false, project, layer, context);
            currentMatrix = EmitterTransformation(*carrier, true, project, layer, context);
        }
        // Reads shared values and writes none of them, since several tasks call it at once. The
        // index m counts surviving births, and built[m] leads back to the chunk entry.
        const auto make = [&](std::size_t m, detail::TaskShares* shares) {
            const Birth& b = chunk[built[m]];
            const KtPoint3_32f q = emitterSystem.Shape()->UnitPosition(b.seed);
            const KtPoint3_32f p0 = kcore::matl::TransformPoint3(*previousMatrix, q);
            const KtPoint3_32f p1 = kcore::matl::TransformPoint3(*currentMatrix, q);
            const KtVector3_32f d = AsVector(p1) - AsVector(p0);
            // The same shape point is placed at both ends of the step and the birth lies between
            // them. If the point moves 2 units along x in 40 ms, a birth 10 ms in has f = 0.25 and
            // starts 0.5 along, with an emitter velocity of 2 / 0.04 = 50 per second.
            const float f = static_cast<float>((b.time - carrier->PreviousTime) / dt);
            const float seconds = static_cast<float>(dt * 0.001);
            const KtVector3_32f velocity(d.x / seconds, d.y / seconds, d.z / seconds);
            const KtPoint3_32f position(p0.x + f * d.x, p0.y + f * d.y, p0.z + f * d.z);

            return InitializeParticle(reader, *carrier, b.seed, b.serial, b.time, b.propertyTime, b.lifeSpan,
                                      position, velocity, *currentMatrix, attributeOutputs[m].data(), context,
                                      shares);
        };
        // The texture paths that the particles share are made first.
        if (context)
            ShareTexturePaths(*context);
        if (carriesEmitters == 0) {
            // Each particle is made from its own birth's values alone: they are made in parallel and
            // handed over in birth order.
            std::vector<std::shared_ptr<Particle>> made(builtCount);
            detail::ForEachIndexInParallel(
                builtCount,
                [&](std::size_t begin, std::size_t end) {
                    // A task draws the attribute streams of its own births: one parallel pass less.
                    detail::FirstOutputsOfEach<kAttributeDraws>(seeds.data() + begin, end - begin,
                                                                attributeOutputs.data() + begin);
                    // One per task, so that the births of a task take their system pointer and
                    // texture path through it without sharing it with another task.
                    detail::TaskShares shares(system);
                    for (std::size_t m = begin; m != end; ++m) {
                        made[m] = make(m, &shares);
                        made[m]->StoreMotionBlurState();
                    }
                },
                kBirthsPerTask);
            // Only this thread touches out, after the parallel loop has filled made.
            for (std::shared_ptr<Particle>& particle : made)
                out.push_back(std::move(particle));
        } else {
            // The attribute streams are still drawn in parallel; making the particles and their
            // emitters is not.
            FirstOutputsInParallel(seeds.data(), builtCount, attributeOutputs.data());
            for (std::size_t m = 0; m < builtCount; ++m) {
                std::shared_ptr<Particle> particle = make(m, nullptr);
                // This is what lets the particle act as a carrier: EmitterTransformation and
                // InitializeParticle test for the Free type, and EmitterSystemOf follows the
                // emitter to its system. The emitter starts at the birth's own time.
                particle->Details().Emitter = std::make_shared<Emitter>(system->FreeEmitterSystem(), particle,
                                                                        chunk[built[m]].time, Emitter::Free);
                out.push_back(std::move(particle));
            }
        }
    }
}

void ParticleFactory::ShareTexturePaths(detail::GenerationContext& context) const {
    for (const PyrelTexturePtr& texture : system->TextureList()->Textures())
        if (texture && texture->Image()) {
            // Runs once per chunk, but a texture already in the map keeps its entry, so its path
            // is made only the first time. It must finish before the births, which look up in the
            // map without a lock.
            auto [entry, added] = context.paths.try_emplace(texture.get());
            if (added)
                entry->second = SharedText(texture->Image()->FilePath());
        }
}

std::uint32_t ParticleFactory::NextSeed(const detail::SystemReader& reader, const Particle& carrier,
                                        int propertyTime) {
    // One engine output per birth. A draw of 137 with a Seed property of 5 and a carrier seed of
    // 2000 gives 2142, so factories that draw the same sequence still differ where their carriers'
    // seeds do.
    const std::uint32_t r = lib::UniformUnsignedFromOutput(random(), 1u, 10000u);
    return r + reader.Value<unsigned>(P::Seed, propertyTime) + carrier.Seed;
}

double ParticleFactory::LifeSpan(const detail::SystemReader& reader, std::uint32_t lifeOutput,
                                 int propertyTime) {
    const float base = reader.Float(P::Life, propertyTime);
    const float variation = reader.Float(P::LifeVariation, propertyTime);
    // The draw is spread to both sides of the base: life 2, variation 0.5 and a unit value of 0.25
    // give 2 + 0.5 * -0.5 = 1.75 seconds, returned as 1750 ms. A negative result, or NaN, becomes
    // 0 and the birth is dropped.
    const float drawn = base + variation * (2.0f * lib::UnitFloat(lifeOutput) - 1.0f);
    return double(std::max(0.0f, drawn) * 1000.0f);
}

bool ParticleFactory::IsAliveAt(double birthTime, double lifeSpan, double endTime) {
    // Strictly less: a particle born at 100 with a life of 20 is no longer alive at 120.
    return endTime < birthTime + lifeSpan;
}

KtMatrix44_32f ParticleFactory::EmitterTransformation(const Particle& carrier, bool current,
                                                      const std::shared_ptr<project::Project>& project,
                                                      const std::shared_ptr<project::Effect3DLayer>& layer,
                                                      const detail::GenerationContext* context) const {
    const double t = current ? carrier.PropertyTime : carrier.PreviousPropertyTime;
    const bool free = carrier.Details().Emitter->Type == Emitter::Free;
    KtMatrix44_32f b;
    if (free) {
        // The carrier is a particle of another system, so its matrix is read with that system's
        // properties, not with the factory's.
        const detail::SystemReader own = ReaderOf(*carrier.System, context);
        b = current ? detail::CurrentMatrix(own, carrier) : detail::PreviousMatrix(own, carrier);
    }
    // Multiplied on the right, so the shape's own transformation acts first and the carrier's
    // frame second. For an emitter that is not free, b is still the identity here.
    b *= EmitterSystemOf(carrier).Shape()->TransformationAtTime(project, layer, t, true);
    if (!free || !ReaderOf(*carrier.System, context).Bool(P::AlignToFreeEmitter, TruncToInt32(t)))
        return b;

    // The carried emitter's local +z turned into the carrier's direction of motion, about the carrier.
    const KtPoint3_32f p = current ? carrier.Position : carrier.PreviousPosition;
    KtVector3_32f a = AsVector(kcore::matl::TransformPoint3(b, KtPoint3_32f(0.0f, 0.0f, 1.0f))) - AsVector(p);
    a.Normalise();
    KtVector3_32f direction = current ? carrier.Direction : carrier.PreviousDirection;
    // RotationBetween takes its angle from the dot product, which needs both vectors at unit
    // length.
    direction.Normalise();
    KtMatrix44_32f r = RotationBetween(a, direction, p);
    // The turn stands on the left, so it acts on the emitter after it has been placed.
    r *= b;
    return r;
}

// Runs on several threads at once, so it is const and draws nothing from the factory's engine:
// what is random comes from the seed and attributeDraws. Both context and shares may be null.
std::shared_ptr<Particle>
ParticleFactory::InitializeParticle(const detail::SystemReader& reader, const Particle& carrier,
                                    std::uint32_t seed, std::uint64_t birthSerial, double birthTime,
                                    double propertyTime, double lifeSpan, const KtPoint3_32f& position,
                                    const KtVector3_32f& emitterVelocity, const KtMatrix44_32f& matrix,
                                    const std::uint32_t* attributeDraws, detail::GenerationContext* context,
                                    detail::TaskShares* shares) const {
    const int ti = TruncToInt32(propertyTime);
    auto particle = detail::NewParticle();
    Particle& n = *particle;
    ParticleDetails& d = n.Details();
    n.System = shares ? shares->System() : system;
    d.Parent = parent;
    d.ID.RenderID = system->RenderID();
    d.ID.Serial = birthSerial;
    n.BirthTime = birthTime;
    n.LifeSpan = lifeSpan;
    n.Time = birthTime;
    n.PropertyTime = propertyTime;
    n.Seed = seed;
    n.Position = position;

    const project::PropertyManager& pm = system->Animation();
    // applyColor wins when both are set. These are static values, read without the birth's
    // property time.
    if (detail::StaticValueOf<int>(pm, "applyColor") != 0)
        d.ColorMode = 2;
    else if (detail::StaticValueOf<int>(pm, "applyAlpha") != 0)
        d.ColorMode = 3;
    else
        d.ColorMode = 0;

    const auto f = [&](P property) { return reader.Float(property, ti); };
    d.Scale = f(P::Scale) * 0.01f;
    float scaleSpread = f(P::ScaleVariation) * 0.01f;
    n.Acceleration = reader.Value<KtVector3_32f>(P::Acceleration, ti);
    const auto accelerationSpread = reader.Value<KtVector3_32f>(P::AccelerationVariation, ti);
    const float speed = f(P::Speed);
    const float speedSpread = f(P::SpeedVariation);
    n.CenterOfMass = AsVector(reader.Value<KtPoint3_32f>(P::CenterOfMass, ti));
    const KtVector3_32f centerOfMassSpread =
        AsVector(reader.Value<KtPoint3_32f>(P::CenterOfMassVariation, ti));
    // Angles are turned from degrees to radians with their sign reversed. The spreads keep their
    // sign, as they are multiplied by draws from -1 to 1.
    n.Orientation =
        KtVector3_32f(-f(P::OrientationX) * kDegreesToRadians, -f(P::OrientationY) * kDegreesToRadians,
                      -f(P::OrientationZ) * kDegreesToRadians);
    const KtVector3_32f orientationSpread(f(P::OrientationVariationX) * kDegreesToRadians,
                                          f(P::OrientationVariationY) * kDegreesToRadians,
                                          f(P::OrientationVariationZ) * kDegreesToRadians);
    n.OrientationSpeed = KtVector3_32f(-f(P::OrientationSpeedX) * kDegreesToRadians,
                                       -f(P::OrientationSpeedY) * kDegreesToRadians,
                                       -f(P::OrientationSpeedZ) * kDegreesToRadians);
    const KtVector3_32f orientationSpeedSpread(f(P::OrientationSpeedVariationX) * kDegreesToRadians,
                                               f(P::OrientationSpeedVariationY) * kDegreesToRadians,
                                               f(P::OrientationSpeedVariationZ) * kDegreesToRadians);
    d.Bounce = f(P::Bounce) * 0.01f;
    d.Friction = f(P::Friction) * 0.01f;
    n.Mass = f(P::Mass);
    n.Angle = -f(P::Angle) * kDegreesToRadians;
    const float angleSpread = f(P::AngleVariation) * kDegreesToRadians;
    n.Spin = -f(P::Spin) * kDegreesToRadians;
    const float spinSpread = f(P::SpinVariation) * kDegreesToRadians;
    d.Color = reader.Value<KtColorRGBA_32f>(P::Color, ti);
    const float colorSpread = f(P::ColorVariation) * 0.01f;
    // Replaces the alpha that came with the colour, so it must follow the read of Color.
    d.Color.A = f(P::Alpha);
    const float alphaSpread = f(P::AlphaVariation);
    // The alpha, bounce and friction spreads stay as read here and get their factor 0.01 where
    // they are drawn, unlike the scale and colour spreads above.
    const float bounceSpread = f(P::BounceVariation);
    const float frictionSpread = f(P::FrictionVariation);
    const float massSpread = f(P::MassVariation);

    // A particle born from a carried emitter takes the carrier's scale.
    if (carrier.Details().Emitter->Type == Emitter::Free) {
        const detail::SystemReader own = ReaderOf(*carrier.System, context);
        // Read from the properties of the carrier's system, not from the scale the carrier itself
        // drew. A particle scale of 0.5 under a carrier scale of 200 percent becomes 1.0, then
        // follows the over-life curve at the carrier's present life.
        const float carrierScale = own.Float(P::Scale, ti);
        d.Scale = static_cast<float>(double(d.Scale) * (double(carrierScale) * 0.01));
        scaleSpread = scaleSpread * (own.Float(P::ScaleVariation, ti) * 0.01f);
        d.Scale = d.Scale * own.Float(P::ScaleOverlife, detail::CurveTime(carrier.Life));
    }

    AttributeStream stream(attributeDraws);
    // These are the same outputs that the stream hands out next, for red, green, blue and alpha;
    // copying them does not advance it.
    for (std::size_t i = 0; i < 4; ++i)
        d.AttributeDraws[i] = attributeDraws[i];
    d.HasAttributeDraws = true;
    // The order of the draws is part of the result: moving, adding or removing one gives different
    // values to what follows. Colour, alpha and scale take 5, the four vectors 12 and the
    // remaining six values one each, 23 in all.
    d.Color.R += Uniform(stream, -1.0f, 1.0f) * colorSpread;
    d.Color.G += Uniform(stream, -1.0f, 1.0f) * colorSpread;
    d.Color.B += Uniform(stream, -1.0f, 1.0f) * colorSpread;
    d.Color.A += alphaSpread * 0.01f * Uniform(stream, -1.0f, 1.0f);
    d.Scale += scaleSpread * Uniform(stream, -1.0f, 1.0f);
    n.Acceleration += Product(accelerationSpread, lib::RandomVector(stream, -1.0f, 1.0f));
    n.CenterOfMass += Product(centerOfMassSpread, lib::RandomVector(stream, -1.0f, 1.0f));
    n.Orientation += Product(orientationSpread, lib::RandomVector(stream, -1.0f, 1.0f));
    n.OrientationSpeed += Product(orientationSpeedSpread, lib::RandomVector(stream, -1.0f, 1.0f));
    d.Bounce += bounceSpread * 0.01f * Uniform(stream, -1.0f, 1.0f);
    d.Friction += frictionSpread * 0.01f * Uniform(stream, -1.0f, 1.0f);
    n.Mass += massSpread * Uniform(stream, -1.0f, 1.0f);
    n.Angle += angleSpread * Uniform(stream, -1.0f, 1.0f);
    n.Spin += spinSpread * Uniform(stream, -1.0f, 1.0f);
    // Drawn here to keep its place in the stream, though it is not used until the velocity is set.
    const float speedFactor = Uniform(stream, -1.0f, 1.0f);

    // Limits come after the variation, so a base value within range can still be cut. Mass never
    // goes below 1.
    d.Bounce = std::clamp(d.Bounce, 0.0f, 1.0f);
    d.Friction = std::clamp(d.Friction, 0.0f, 1.0f);
    n.Mass = std::max(n.Mass, 1.0f);
    d.Color.R = Clamp01(d.Color.R);
    d.Color.G = Clamp01(d.Color.G);
    d.Color.B = Clamp01(d.Color.B);
    d.Color.A = Clamp01(d.Color.A);

    n.Direction =
        EmitterSystemOf(carrier).DirectionStrategy()->UnitDirection(position, matrix, seed, birthTime);
    // VelocityFromMotion is a percentage: 50 passes on half of the emitter's velocity. To that
    // comes the particle's own speed along its direction; speed 100, spread 20 and a factor of
    // -0.5 give 90.
    n.Velocity = emitterVelocity * (f(P::VelocityFromMotion) * 0.01f) +
                 n.Direction * (speed + speedSpread * speedFactor);

    const PyrelTexturePtrList& textures = system->TextureList()->Textures();
    // With an empty list count - 1 would wrap round to the largest unsigned value, so nothing is
    // drawn then.
    if (textures.Count() > 0) {
        const std::uint32_t count = static_cast<std::uint32_t>(textures.Count());
        const std::uint32_t index = lib::UniformUnsignedFromOutput(stream(), 0u, count - 1u);
        const PyrelTexturePtr& texture = textures[index];
        const std::uint32_t elementOutput = stream();
        if (texture && texture->Image()) {
            // The paths of a step's textures were made before its births (which may run on several
            // threads): looked up, never added here.
            const SharedText* shared = nullptr;
            if (context)
                if (const auto entry = context->paths.find(texture.get()); entry != context->paths.end())
                    shared = &entry->second;
            // The path comes through the task's shares where there are any, else from the
            // context's entry. Without an entry, as when there is no context, the particle makes
            // its own.
            if (shared)
                d.TexturePath = shares ? shares->Path(*shared) : *shared;
            else
                d.TexturePath = SharedText(texture->Image()->FilePath());
            d.TextureElementWidth = texture->ElementWidth();
            d.TextureElementHeight = texture->ElementHeight();
            detail::ElementCoordinates(texture->ElementCount(), elementOutput, d.TextureCoordinateMin,
                                       d.TextureCoordinateMax);
        }
    }
    return particle;
}

} // namespace oxel::pyrel
