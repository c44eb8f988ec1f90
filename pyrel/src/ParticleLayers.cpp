/*
 * Turns live particles into render records, one per particle and at the same index. CreateLayers
 * first builds a LayerSystems, which reads the switches and samples the colour and alpha curves of
 * each distinct particle system once, and then has BuildParticleLayers fill the records in
 * parallel. Fill copies the particle's fields, applies the over-life factors and takes the colour
 * from ComputeParticleColor. The tasks share the LayerSystem objects without a lock, so these must
 * be complete before the loop; what the tasks change in them is a curve copy per thread. The
 * effect keeps its records between calls and refills those that nobody else holds, which is why
 * the output list is released before anything is built.
 */
#include "ParticleLayers.h"

#include "EvaluationState.h"
#include "ParallelLoop.h"
#include "ParticleMath.h"

#include <pyrel/Particle3DEffect.h>

#include <pyrel/lib/Numbers.h>
#include <pyrel/lib/PyrelRandom.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <utility>

namespace oxel::pyrel::detail {

using kcore::KtColorRGBA_32f;
using project::PropertyManager;
using project::PropertyValue;
using P = ParticleSystemProperty;

namespace {

// A value that is not a number passes through unchanged: it fails the comparison with zero, and
// std::min then returns its first argument.
float Clamp01(float value) {
    return value < 0.0f ? 0.0f : std::min(value, 1.0f);
}

// The over-life curve time of life run loops times over one life: trunc(frac(loops x life) x 1000).
int LoopedCurveTime(std::uint32_t loops, double life) {
    // With 3 loops and a life of 0.5, x is 1.5 and the time is 500. A whole number of loops has no
    // fraction, so at a life of exactly 1 the time is 0, the start of the curve and not its end.
    const double x = double(loops) * life;
    return lib::TruncToInt32((x - std::trunc(x)) * 1000.0);
}

} // namespace

// --- the curves of colour and alpha ------------------------------------------------------------------

LayerSystem::Curve::Curve(const PropertyManager& manager, const char* curveKey, bool keyed,
                          bool gradientWithKey)
    : source(&manager), key(curveKey), id(manager.GetPropertyID(curveKey)),
      staticValue(manager.StaticValue(id)) {
    const project::KeyFrameList& keys = manager.KeyFrames(key);
    // Values are stored by position rather than by time, so that ComputeParticleColor can pick a
    // random key with a plain index.
    for (const int time : keys.Locations())
        keyValues.push_back(keys.At(time).Value());
    // A curve without keys needs no table, since At answers with the static value for it.
    if (keyed && !keyValues.empty()) {
        // A curve that cannot be evaluated somewhere is read where it is used, so that the failure
        // surfaces there.
        try {
            // One entry per millisecond with both ends included, so that the index of an entry is
            // its time.
            table.reserve(kCurveTableLast + 1);
            for (int t = 0; t <= kCurveTableLast; ++t)
                table.push_back(ValueAt(manager, id, t));
        } catch (const std::exception&) {
            // At takes a table that is not empty to be complete and indexes it without a further
            // check, so one cut short by the exception must go entirely. At then evaluates the
            // curve at each request.
            table.clear();
        }
    }
    if (gradientWithKey) {
        // The prototype holds this one property and its keys, so the copy each thread makes of it
        // carries one curve and not the whole property set of the system.
        prototype = PropertyManager::Create();
        prototype->CreateProperty(key, staticValue, PropertyManager::Animatable);
        prototype->SetKeyFrames(key, keys);
    }
}

// Tries the cheapest source first: the table, then the static value of a curve without keys, and
// last a full evaluation. Times outside the table, such as -1 or 1001, also end in the evaluation.
PropertyValue LayerSystem::Curve::At(int time) const {
    if (!table.empty() && time >= 0 && time <= kCurveTableLast)
        return table[static_cast<std::size_t>(time)];
    if (keyValues.empty())
        return staticValue;
    return ValueAt(*source, id, time);
}

// Adds the key to this thread's copy, samples it and undoes the change. The curve must have been
// constructed with gradientWithKey, because the copy is made from the prototype, which is null
// otherwise.
PropertyValue LayerSystem::Curve::WithKeyAt(int extraTime, const PropertyValue& value, int time) const {
    project::PropertyManagerPtr& copy = copies.local();
    // The copy is made at a thread's first sample and reused for its later particles, so copying
    // is paid once per thread and not once per particle.
    if (!copy)
        copy = PropertyManager::Copy(*prototype);
    const project::KeyFrameList& keys = std::as_const(*copy).KeyFrames(key);
    // The copy is given back its keys after each particle, so that every particle sees the curve as
    // the document holds it.
    const bool existed = keys.Exists(extraTime);
    // The old value has to be taken before SetKeyFrame below overwrites it.
    const PropertyValue saved = existed ? keys.At(extraTime).Value() : PropertyValue();
    // With keys at 0 and 1000 and an extra time of -1, the added key is removed again. Had the
    // curve a key at -1 already, that key would get its own value back instead.
    const auto restore = [&] {
        if (existed)
            copy->SetKeyFrame(key, extraTime, saved);
        else
            copy->RemoveKeyFramesAt(key, extraTime);
    };
    copy->SetKeyFrame(key, extraTime, value);
    PropertyValue result;
    // The copy outlives this call, so a failed evaluation must undo the extra key too, or the next
    // particle on this thread would be sampled with this particle's colour in the curve.
    try {
        result = ValueAt(*copy, key, time);
    } catch (...) {
        restore();
        throw;
    }
    restore();
    return result;
}

// --- the systems of one call -------------------------------------------------------------------------

LayerSystem::LayerSystem(const ParticleSystem& particleSystem, const SystemSnapshot* snapshot,
                         const PropertyManager* drawnColorOverlife)
    : system(&particleSystem), reader(particleSystem, snapshot),
      alignToMotion(StaticValueOf<bool>(particleSystem.Animation(), "alignToMotion")),
      billboard(StaticValueOf<bool>(particleSystem.Animation(), "billboard")),
      blend(StaticValueOf<int>(particleSystem.Animation(), "blend")),
      alphaBoost(StaticValueOf<float>(particleSystem.Animation(), "alphaBoost")),
      splittable(StaticValueOf<bool>(particleSystem.Animation(), "splittable")),
      applyColor(StaticValueOf<int>(particleSystem.Animation(), "applyColor")),
      applyAlpha(StaticValueOf<int>(particleSystem.Animation(), "applyAlpha")),
      colors(particleSystem.Color()),
      color(drawnColorOverlife ? *drawnColorOverlife : particleSystem.Animation(), "colorOverlife",
            applyColor != 0 && colors.ColorType != 0,
            applyColor != 0 && colors.ColorType == 1 && (colors.ColorMix == 2 || colors.ColorMix == 3)),
      alpha(particleSystem.Animation(), "alphaOverlife", applyAlpha != 0 && colors.AlphaType != 0,
            applyAlpha != 0 && colors.AlphaType == 1 && (colors.AlphaMix == 2 || colors.AlphaMix == 3)) {}

// Each range of particles lists the systems it meets, and the lists are then merged. If one range
// finds A at 0 and B at 2, and the next finds B at 4 and C at 5, sorting by index and dropping the
// second B leaves A, B, C.
LayerSystems::LayerSystems(const std::vector<std::shared_ptr<Particle>>& particles,
                           const SnapshotSet* snapshots, const DrawnCurveOf& drawnColorOverlife) {
    // The distinct systems with the index of their first particle, gathered in parallel (each
    // particle's first line is read once) and then put in particle order, so that the systems are
    // read in the same order at any thread count.
    std::mutex lock;
    std::vector<std::pair<std::size_t, const ParticleSystem*>> found;
    ForEachIndexInParallel(particles.size(), [&](std::size_t begin, std::size_t end) {
        std::vector<std::pair<std::size_t, const ParticleSystem*>> local;
        for (std::size_t i = begin; i != end; ++i) {
            const ParticleSystem* system = particles[i]->System.get();
            // Neighbouring particles of one system are settled by the comparison with the last
            // entry. The search behind it catches a system that comes back after another one, as
            // in A, B, A.
            if (local.empty() || local.back().second != system) {
                const bool known = std::any_of(local.begin(), local.end(),
                                               [&](const auto& entry) { return entry.second == system; });
                if (!known)
                    local.emplace_back(i, system);
            }
        }
        // The lock is taken once per range, after its particles have been examined, so the ranges
        // do not wait for each other while searching.
        const std::lock_guard<std::mutex> guard(lock);
        found.insert(found.end(), local.begin(), local.end());
    });
    // Pairs compare by particle index first, so the order does not depend on which range finished
    // first or on the addresses of the systems.
    std::sort(found.begin(), found.end());
    for (const auto& [first, system] : found) {
        const bool known =
            std::any_of(systems_.begin(), systems_.end(),
                        [system = system](const auto& entry) { return entry->system == system; });
        if (!known)
            systems_.push_back(
                std::make_unique<LayerSystem>(*system, snapshots ? snapshots->Find(system) : nullptr,
                                              drawnColorOverlife ? drawnColorOverlife(*system) : nullptr));
    }
}

// A linear search by address. At least one system must have been gathered, since the last line
// refers to the first of them; CreateLayers returns early for an empty list of particles.
const LayerSystem& LayerSystems::Of(const Particle& particle) const {
    for (const auto& entry : systems_)
        if (entry->system == particle.System.get())
            return *entry;
    // Every particle's system was gathered from the same list of particles.
    return *systems_.front();
}

// --- colour --------------------------------------------------------------------------------------------

KtColorRGBA_32f ComputeParticleColor(const LayerSystem& system, const Particle& particle) {
    // Works in two stages. The first finds the particle's own colour and alpha: white and opaque
    // by default, the stored values for apply mode 1, values drawn around the system's properties
    // for mode 2. The second lets the over-life or random curve replace those values or combine
    // with them.
    const SystemReader& reader = system.reader;
    const ColorSettings& cs = system.colors;
    const int T = lib::TruncToInt32(particle.PropertyTime);
    // The stream of seed + 2: the draws its birth kept, else worked out now.
    std::uint32_t draws[4];
    const ParticleDetails& details = particle.Details();
    // When neither branch runs, draws stays unset. That holds because g is called only when
    // applyColor or applyAlpha is 2.
    if (details.HasAttributeDraws) {
        std::copy(std::begin(details.AttributeDraws), std::end(details.AttributeDraws), draws);
    } else if (system.applyColor == 2 || system.applyAlpha == 2) {
        lib::FirstOutputs<4> stream(particle.Seed + 2u);
        for (std::uint32_t& draw : draws)
            draw = stream();
    }
    // The position in draws, moved on by each call of g. The order of the calls therefore decides
    // which channel gets which draw.
    std::size_t next = 0;
    const auto g = [&] { return draws[next++]; };
    const auto uniform = [&] { return lib::UniformFromOutput(g(), -1.0f, 1.0f); };

    float r = 1.0f, gr = 1.0f, b = 1.0f;
    if (system.applyColor == 1) {
        r = details.Color.R;
        gr = details.Color.G;
        b = details.Color.B;
    } else if (system.applyColor == 2) {
        // The variation is a percentage. With a red of 0.8, a variation of 50 and a draw of 0.6,
        // the sum is 0.8 + 0.6 x 0.5 = 1.1, which is clamped to 1.
        const auto c = reader.Value<KtColorRGBA_32f>(P::Color, T);
        const float v = reader.Float(P::ColorVariation, T) * 0.01f;
        // Separate statements fix the order of the draws as red, green, blue; reordering them
        // would change the colours a given seed produces.
        r = Clamp01(c.R + uniform() * v);
        gr = Clamp01(c.G + uniform() * v);
        b = Clamp01(c.B + uniform() * v);
    }
    float a = 1.0f;
    if (system.applyAlpha == 1) {
        a = details.Color.A;
    } else if (system.applyAlpha == 2) {
        // The alpha draw is always the fourth of the stream.
        if (system.applyColor != 2)
            for (int i = 0; i < 3; ++i)
                g();
        const float base = reader.Float(P::Alpha, T);
        a = Clamp01(base + uniform() * (reader.Float(P::AlphaVariation, T) * 0.01f));
    }

    KtColorRGBA_32f result{r, gr, b, a};
    if (system.applyColor != 0 && (cs.ColorType == 1 || cs.ColorType == 2)) {
        PropertyValue sample;
        if (cs.ColorType == 1) {
            // For a life from 0 up, t lies between 0 and 999. The extra key at -1 or 1001 is just
            // outside that range, so it can affect the blend but is never itself the time sampled.
            const int t = LoopedCurveTime(cs.ColorLoops, particle.Life);
            if (cs.ColorMix == 2 || cs.ColorMix == 3)
                sample =
                    system.color.WithKeyAt(cs.ColorMix == 2 ? -1 : 1001, KtColorRGBA_32f{r, gr, b, a}, t);
            else
                sample = system.color.At(t);
        } else {
            // The choice depends on the two seeds and not on life, so a particle keeps its pick
            // from frame to frame while the system's seed stays the same. The offset of 6 here,
            // against 7 for alpha, gives the two picks separate streams.
            lib::FirstOutputs<1> g2(reader.Value<unsigned>(P::Seed, T) + particle.Seed + 6u);
            if (cs.ColorUseKey) {
                // Without keys, count - 1 would wrap round to a huge upper bound, so the static
                // value is used instead.
                const std::size_t count = system.color.keyValues.size();
                sample = count == 0 ? system.color.staticValue
                                    : system.color.keyValues[lib::UniformUnsignedFromOutput(
                                          g2(), 0u, static_cast<std::uint32_t>(count - 1))];
            } else {
                // A time from 0 to 1000 falls inside the table when there is one.
                sample = system.color.At(lib::UniformIntFromOutput(g2(), 0, 1000));
            }
        }
        // boost::get throws if the sample is not a colour; a curve of the wrong kind fails here.
        KtColorRGBA_32f c = boost::get<KtColorRGBA_32f>(sample);
        // Mix 1 multiplies: a curve value of 0.5 and an own red of 0.8 give 0.4. For mixes 2 and 3
        // the particle's colour has already entered through the extra key, so the sample is taken
        // as it is.
        if (cs.ColorMix == 1) {
            c.R *= r;
            c.G *= gr;
            c.B *= b;
        }
        // The alpha of the sampled colour is left out; result.A still holds the particle's own
        // alpha until the alpha curve below changes it.
        result.R = c.R;
        result.G = c.G;
        result.B = c.B;
    }
    // The same scheme as for colour, with settings of its own, so either curve can apply without
    // the other.
    if (system.applyAlpha != 0 && (cs.AlphaType == 1 || cs.AlphaType == 2)) {
        PropertyValue sample;
        if (cs.AlphaType == 1) {
            // Alpha has its own loop count. At a life of 0.375, one colour loop gives time 375
            // while four alpha loops give 1.5 and so time 500.
            const int t = LoopedCurveTime(cs.AlphaLoops, particle.Life);
            if (cs.AlphaMix == 2 || cs.AlphaMix == 3)
                sample = system.alpha.WithKeyAt(cs.AlphaMix == 2 ? -1 : 1001, a, t);
            else
                sample = system.alpha.At(t);
        } else {
            lib::FirstOutputs<1> g2(reader.Value<unsigned>(P::Seed, T) + particle.Seed + 7u);
            if (cs.AlphaUseKey) {
                const std::size_t count = system.alpha.keyValues.size();
                sample = count == 0 ? system.alpha.staticValue
                                    : system.alpha.keyValues[lib::UniformUnsignedFromOutput(
                                          g2(), 0u, static_cast<std::uint32_t>(count - 1))];
            } else {
                sample = system.alpha.At(lib::UniformIntFromOutput(g2(), 0, 1000));
            }
        }
        float value = boost::get<float>(sample);
        if (cs.AlphaMix == 1)
            value *= a;
        result.A = value;
    }
    return result;
}

// --- records ------------------------------------------------------------------------------------------

namespace {

// Every field of l from the particle: a record made before gets the values of a new one, and its
// path keeps the room it has.
void Fill(const LayerCall& call, const Particle& particle, bool motionBlur, project::ParticleLayer& l) {
    const LayerSystem& system = call.systems->Of(particle);
    const SystemReader& reader = system.reader;
    // The path is moved out first because the assignment of an empty record below would otherwise
    // discard its buffer.
    std::wstring path = std::move(l.TexturePath);
    // Without this reset, a refilled record would keep the motion blur values of an earlier call
    // whenever motionBlur is false.
    l = project::ParticleLayer();
    l.TexturePath = std::move(path);
    const ParticleDetails& details = particle.Details();
    l.ID.RenderID = details.ID.RenderID;
    l.ID.Serial = details.ID.Serial;
    l.RenderedSystemCount = call.renderedSystemCount;
    l.Preview = call.preview;
    l.TexturePath = details.TexturePath.str();
    l.TextureElementWidth = details.TextureElementWidth;
    l.TextureElementHeight = details.TextureElementHeight;
    l.TextureCoordinateMin = details.TextureCoordinateMin;
    l.TextureCoordinateMax = details.TextureCoordinateMax;
    l.AlignToMotion = system.alignToMotion ? 1 : 0;
    l.Billboard = system.billboard ? 1 : 0;
    l.Blend = system.blend;
    l.ColorMode = details.ColorMode;
    l.AlphaBoost = system.alphaBoost;
    l.Color = ComputeParticleColor(system, particle);
    // Scale, centre of mass, orientation and angle are multiplied by their over-life curves at the
    // present life; position and direction are copied as they are.
    l.Scale = ScaledScale(reader, details.Scale, particle.Life);
    l.Position = particle.Position;
    l.CenterOfMass = ScaledCenterOfMass(reader, particle.CenterOfMass, particle.Life);
    l.Orientation = ScaledOrientation(reader, particle.Orientation, particle.Life);
    l.Angle = ScaledAngle(reader, particle.Angle, particle.Life);
    l.Direction = particle.Direction;
    // The blur state carries its own life, so its over-life factors are sampled at that moment and
    // not at the particle's present one. Colour has no blur counterpart here.
    if (motionBlur) {
        const ParticleMotionBlurState& s = details.MotionBlurState;
        l.MotionBlurScale = ScaledScale(reader, s.Scale, s.Life);
        l.MotionBlurPosition = s.Position;
        l.MotionBlurCenterOfMass = ScaledCenterOfMass(reader, s.CenterOfMass, s.Life);
        l.MotionBlurOrientation = ScaledOrientation(reader, s.Orientation, s.Life);
        l.MotionBlurAngle = ScaledAngle(reader, s.Angle, s.Life);
        l.MotionBlurDirection = s.Direction;
    }
    l.Splittable = system.splittable;
}

// Allocates a record for the cases where none can be refilled, and runs the same Fill, so new and
// reused records get the same values.
std::shared_ptr<project::ParticleLayer> Build(const LayerCall& call, const Particle& particle,
                                              bool motionBlur) {
    auto layer = std::make_shared<project::ParticleLayer>();
    Fill(call, particle, motionBlur, *layer);
    return layer;
}

} // namespace

// The motion blur fields keep the defaults of a new record.
std::shared_ptr<project::ParticleLayer> BuildParticleLayer(const LayerCall& call, const Particle& particle) {
    return Build(call, particle, false);
}

std::shared_ptr<project::ParticleLayer> BuildMotionBlurParticleLayer(const LayerCall& call,
                                                                     const Particle& particle) {
    return Build(call, particle, true);
}

void ReleaseParticleLayers(std::vector<project::ParticleLayerPtr>& records) {
    ForEachIndexInParallel(records.size(), [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i != end; ++i)
            records[i].reset();
    });
    // The pointers are all null by now, so this thread frees no records here. The vector keeps its
    // capacity.
    records.clear();
}

void BuildParticleLayers(const LayerCall& call, const std::vector<std::shared_ptr<Particle>>& particles,
                         bool motionBlur, std::vector<project::ParticleLayerPtr>& records,
                         std::vector<project::ParticleLayerPtr>& kept) {
    // Sizing the list up front lets each task write its own slot without a lock. It also drops
    // whatever records held before, which would otherwise count as a second holder in the test
    // below.
    records.assign(particles.size(), nullptr);
    if (kept.size() > particles.size()) {
        // Records beyond the population are let go of in parallel too.
        ForEachIndexInParallel(kept.size() - particles.size(), [&](std::size_t begin, std::size_t end) {
            // With 10 kept records and 7 particles, the loop runs over 3 indices and resets slots
            // 7 to 9.
            for (std::size_t i = begin; i != end; ++i)
                kept[particles.size() + i].reset();
        });
    }
    // Shrinking removes only slots that were just emptied; growing adds null ones, which the loop
    // below fills with new records.
    kept.resize(particles.size());
    ForEachIndexInParallel(particles.size(), [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i != end; ++i) {
            project::ParticleLayerPtr& record = kept[i];
            // Held by the list alone: whoever held it before has let it go, and nobody else can
            // reach it while this call runs (the effect hands out no other references to it).
            if (record && record.use_count() == 1) {
                // use_count gives no ordering by itself. The fence pairs with the release of the
                // last other reference, so that whatever another thread did with the record is
                // finished before Fill writes to it.
                std::atomic_thread_fence(std::memory_order_acquire);
                Fill(call, *particles[i], motionBlur, *record);
            } else {
                // A record that is still held elsewhere stays untouched and lives on with its
                // holder; only the kept slot moves to the new one.
                record = Build(call, *particles[i], motionBlur);
            }
            // The record now has two holders, the list and kept, so a later call can refill it
            // only once the list's reference is gone.
            records[i] = record;
        }
    });
}

} // namespace oxel::pyrel::detail

namespace oxel::pyrel {

void Particle3DEffect::CreateParticleLayers(const std::vector<std::shared_ptr<Particle>>& particles,
                                            std::vector<project::ParticleLayerPtr>& output) const {
    CreateLayers(particles, false, output);
}

void Particle3DEffect::CreateParticleLayersMotionBlur(const std::vector<std::shared_ptr<Particle>>& particles,
                                                      std::vector<project::ParticleLayerPtr>& output) const {
    CreateLayers(particles, true, output);
}

void Particle3DEffect::CreateLayers(const std::vector<std::shared_ptr<Particle>>& particles, bool motionBlur,
                                    std::vector<project::ParticleLayerPtr>& output) const {
    // If output still holds the records of the last call, each of them has a second owner.
    // Dropping them first is what lets BuildParticleLayers refill them instead of allocating anew.
    detail::ReleaseParticleLayers(output);
    // Nothing would be left to reuse the kept records for, so they are freed as well.
    if (particles.empty()) {
        detail::ReleaseParticleLayers(KeptLayers());
        return;
    }
    const detail::LayerSystems systems(
        particles, detail::SolverAccess::Snapshots(*Solver()),
        [this](const ParticleSystem& system) { return DrawnColorOverlife(system); });
    detail::LayerCall call;
    call.renderedSystemCount = TotalRenderedParticleSystems();
    call.preview = detail::StaticValueOf<bool>(Animation(), "preview");
    // The call only points at the local systems, which live until the end of this function and so
    // outlast the parallel loop.
    call.systems = &systems;
    std::vector<project::ParticleLayerPtr> records;
    detail::BuildParticleLayers(call, particles, motionBlur, records, KeptLayers());
    // If building throws, this line is not reached and output stays empty rather than partly
    // filled.
    output.swap(records);
}

} // namespace oxel::pyrel
