// Particle effect evaluation, the hot path of every frame that shows a particle effect.
//
// Fixture, built in code: a project with one composition (1920 x 1080, 25 fps, 40 ms a frame) and
// one effect layer at start frame 0 holding Particle3DEffect::Create(0). Its particle system lives
// 5 s and emits N / 5 particles a second (about N alive), "speed" 200, "speedVariation" 50,
// "scaleVariation" 20, "colorVariation" 10, "applyColor" 2, one 4 x 4 PNG texture; the effect's
// "timeShift" is -6 s, so frame 0 is already in steady state.
//   K  four-key curves with handles (type 6) on "alphaOverlife", "scaleOverlife", "speedOverlife"
//      and "spinOverlife" (alpha over life drawn from the curve);
//   C  K plus one global directional force and one cuboid deflector (the contact path);
//   M  K evaluated in its motion-blur form, with a one-frame shutter.
//
// Benchmarks (the thread count is set with tbb::global_control inside each):
//   BM_SteadyState   each iteration requests the next frame: one step and all records
//                    (items = records, so items/s are particle-frames per second);
//   BM_BuildLayers   each iteration requests the same frame again: no step, layer building alone;
//   BM_Simulate      one step without records (a solver of its own over the effect's lists);
//   BM_CatchUp       DataChanged, then frame 250: a restart and 400 steps with culling, at 10,000
//                    births a second living 2 s;
//   BM_Births        200,000 births a second living 0.04 s, one step per iteration: births/s;
//   BM_Update_Plain  the per-particle update (ageing, UpdateParticle's plain path with K's curves
//                    and the direction of motion) on one thread, beside BM_Update_Bare, the same
//                    arithmetic over plain arrays and plain curve tables;
//   BM_UpdateLoop_*  the step's parallel ageing and update loop over the same particles, beside the
//                    bare arithmetic split the same way, at 1 and 16 threads, with the caches warm or
//                    flushed before each iteration: the bare loop's speed-up is what this machine
//                    allows the update.
// The presets at their defaults over frames 0 to 100 are measured by bench/particle_presets.
// Before the benchmarks the program hashes the records of K, C and M (every field as bit patterns,
// in order) at 1 and 16 threads and aborts when they differ, reports the peak memory of K at
// 1,000,000 particles and prints the concurrency oneTBB grants. At the end it prints the ratios:
// the steady state, the step and the update loops at 1 over 16 threads, and the update over the bare
// loop.
//
// Run: taskset -c 0-15 ./bench_particle_simulation --benchmark_repetitions=5
//      --benchmark_report_aggregates_only=true --benchmark_min_time=2
// Under a profiler (valgrind --tool=callgrind) the start-up checks take most of the run: with
// PYREL_BENCH_NO_CHECKS=1 in the environment they are left out.

#include "InterleavedRuns.h"

#include "ParallelLoop.h"
#include "ParticleBlocks.h"
#include "ParticleUpdate.h"
#include "PropertySnapshot.h"
#include "Simulation.h"

#include <pyrel/Deflector.h>
#include <pyrel/EmitterSystem.h>
#include <pyrel/Force.h>
#include <pyrel/Particle.h>
#include <pyrel/Particle3DEffect.h>
#include <pyrel/ParticleSolver.h>
#include <pyrel/ParticleSystem.h>
#include <pyrel/PyrelTexture.h>
#include <pyrel/TextureList.h>

#include <project/CompositionAsset.h>
#include <project/Effect3DLayer.h>
#include <project/KeyFrame.h>
#include <project/KeyFrameList.h>
#include <project/Project.h>
#include <project/ProjectTextureImageCache.h>
#include <project/PropertyManager.h>

#include <tbb/global_control.h>
#include <tbb/task_arena.h>

#include <benchmark/benchmark.h>

#include <QImage>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

using namespace oxel::pyrel;
using kcore::matl::KtPoint2_32f;
using kcore::matl::KtPoint3_32f;
using kcore::matl::KtVector3_32f;
using oxel::project::CompositionAsset;
using oxel::project::CompositionAssetPtr;
using oxel::project::Effect3DLayer;
using oxel::project::ParticleLayer;
using oxel::project::ParticleLayerPtr;
using oxel::project::PropertyManager;

namespace {

enum class Variant { K, C, M };
constexpr const char* kVariantNames[] = {"K", "C", "M"};

constexpr float kLife = 5.0f;
constexpr int kSteadyN = 100000;

// --- the fixture ------------------------------------------------------------------------------------------

oxel::project::ProjectTextureImageCache& TextureCache() {
    static oxel::project::ProjectTextureImageCache cache;
    return cache;
}

// A 4 x 4 PNG in a folder that lives as long as the program.
const std::wstring& TextureFile() {
    static QTemporaryDir folder;
    static const std::wstring path = [] {
        const QString file = folder.path() + "/particle.png";
        QImage image(4, 4, QImage::Format_ARGB32);
        image.fill(Qt::white);
        if (!image.save(file, "PNG"))
            throw std::runtime_error("cannot write the fixture's texture");
        return file.toStdWString();
    }();
    return path;
}

// Four keys with handles set directly, from first to last over the life.
void HandleCurve(PropertyManager& pm, const char* curve, float first, float middle, float last) {
    pm.SetKeyFrame(curve, 0, first);
    pm.SetKeyFrame(curve, 300, middle);
    pm.SetKeyFrame(curve, 700, middle);
    pm.SetKeyFrame(curve, 1000, last);
    pm.EditKeyFrames(curve, [](oxel::project::KeyFrame& key) {
        key.SetType(6);
        key.SetIncomingPoint(KtPoint2_32f(-80.0f, 0.0f));
        key.SetOutgoingPoint(KtPoint2_32f(80.0f, 0.0f));
    });
}

struct Fixture {
    std::shared_ptr<oxel::project::Project> project;
    CompositionAssetPtr composition;
    std::shared_ptr<Effect3DLayer> layer;
    std::shared_ptr<Particle3DEffect> effect;
    Variant variant = Variant::K;
    int frame = 0;
    // A solver of its own over the effect's lists, for the steps without records.
    std::unique_ptr<ParticleSolver> solver;
    int solverFrame = 0;

    ParticleSystem& System() const { return *effect->EmitterSystems()[0]->ParticleSystems()[0]; }

    void Evaluate(int at, std::vector<ParticleLayerPtr>& layers) {
        if (variant == Variant::M)
            effect->GetParticleLayers(project, composition, layer, at - 1, at, at, layers);
        else
            effect->GetParticleLayers(project, composition, layer, at, layers);
        frame = at;
    }
};

std::unique_ptr<Fixture> MakeFixture(Variant variant, double rate, float life) {
    auto f = std::make_unique<Fixture>();
    f->variant = variant;
    f->project = std::make_shared<oxel::project::Project>();
    f->composition = CompositionAsset::Create(
        L"Bench", oxel::project::AudioVideoSettings::Preset_HD1080Anamorphic_25, 100000);
    f->composition->Settings().SetWidth(1920);
    f->composition->Settings().SetPixelAspectRatio(oxel::project::PAR_Square);
    f->project->Assets().AddAsset(f->composition);
    f->effect = std::static_pointer_cast<Particle3DEffect>(Particle3DEffect::Create(EmitterShape::Point));
    f->layer = Effect3DLayer::Create(f->effect, L"Particles");
    f->layer->SetParentComposition(f->composition);
    f->layer->SetStartFrame(0);
    f->composition->AddLayer(f->layer);
    f->effect->Animation().SetStaticValue("timeShift", -6.0f);

    ParticleSystem& system = f->System();
    PropertyManager& pm = system.Animation();
    pm.SetStaticValue("particlesPerSecond", static_cast<float>(rate));
    pm.SetStaticValue("life", life);
    pm.SetStaticValue("speed", 200.0f);
    pm.SetStaticValue("speedVariation", 50.0f);
    pm.SetStaticValue("scaleVariation", 20.0f);
    pm.SetStaticValue("colorVariation", 10.0f);
    pm.SetStaticValue("applyColor", 2);
    pm.SetStaticValue("applyAlpha", 2);
    pm.SetStaticValue("spin", 90.0f);
    system.TextureList()->AddTexture(PyrelTexture::Create(TextureFile(), TextureCache(), 1, false));
    HandleCurve(pm, "alphaOverlife", 0.0f, 1.0f, 0.0f);
    HandleCurve(pm, "scaleOverlife", 0.5f, 1.0f, 2.0f);
    HandleCurve(pm, "speedOverlife", 1.0f, 0.6f, 0.2f);
    HandleCurve(pm, "spinOverlife", 2.0f, 1.0f, 0.5f);
    system.EditColor([](ColorSettings& colors) { colors.AlphaType = 1; });
    if (variant == Variant::C) {
        ForcePtr force = Force::Create(Collider::Global, ForceStrategy::Directional);
        force->Strategy()->Animation().SetStaticValue("strength", 30.0f);
        f->effect->AddForce(force);
        DeflectorPtr deflector = Deflector::Create(Collider::Cuboid);
        deflector->Shape()->Animation().SetStaticValue("position", KtPoint3_32f(0.0f, -400.0f, 0.0f));
        f->effect->AddDeflector(deflector);
    }
    return f;
}

// The steady-state fixture of a variant and a population: K, C and M at N = 100,000 are kept for the
// whole run (their frames move on from call to call); larger ones are made for the call and dropped.
std::shared_ptr<Fixture> SteadyFixture(Variant variant, int n) {
    static std::map<std::pair<Variant, int>, std::shared_ptr<Fixture>> kept;
    const auto key = std::pair{variant, n};
    if (const auto it = kept.find(key); it != kept.end())
        return it->second;
    std::shared_ptr<Fixture> f = MakeFixture(variant, n / kLife, kLife);
    std::vector<ParticleLayerPtr> layers;
    f->Evaluate(0, layers);
    if (n <= kSteadyN)
        kept[key] = f;
    return f;
}

// FNV-1a over the bit patterns of every field of every record, in order.
std::uint64_t Hash(const std::vector<ParticleLayerPtr>& layers) {
    std::uint64_t h = 1469598103934665603ull;
    const auto add = [&](const auto& value) {
        const auto* p = reinterpret_cast<const unsigned char*>(&value);
        for (std::size_t i = 0; i < sizeof value; ++i)
            h = (h ^ p[i]) * 1099511628211ull;
    };
    for (const ParticleLayerPtr& l : layers) {
        add(l->ID.RenderID);
        add(l->ID.Serial);
        add(l->RenderedSystemCount);
        add(l->Preview);
        // The fixture's folder has a new name in every run: its files' names alone, so that the
        // hashes of two builds can be compared.
        for (const wchar_t c : l->TexturePath.substr(l->TexturePath.rfind(L'/') + 1))
            add(c);
        add(l->TextureCoordinateMin);
        add(l->TextureCoordinateMax);
        add(l->TextureElementWidth);
        add(l->TextureElementHeight);
        add(l->AlignToMotion);
        add(l->Billboard);
        add(l->Blend);
        add(l->ColorMode);
        add(l->AlphaBoost);
        add(l->Color);
        add(l->Splittable);
        add(l->Scale);
        add(l->Position);
        add(l->CenterOfMass);
        add(l->Orientation);
        add(l->Angle);
        add(l->Direction);
        add(l->MotionBlurScale);
        add(l->MotionBlurPosition);
        add(l->MotionBlurCenterOfMass);
        add(l->MotionBlurOrientation);
        add(l->MotionBlurAngle);
        add(l->MotionBlurDirection);
    }
    return h;
}

// The records of a variant after warm-up and five more frames, at a number of threads.
std::uint64_t RecordsHash(Variant variant, int threads) {
    tbb::global_control control(tbb::global_control::max_allowed_parallelism, threads);
    const std::unique_ptr<Fixture> f = MakeFixture(variant, kSteadyN / kLife, kLife);
    std::vector<ParticleLayerPtr> layers;
    for (int frame = 0; frame <= 5; ++frame)
        f->Evaluate(frame, layers);
    const std::uint64_t h = Hash(layers);
    std::printf("records of %s at %2d thread(s): %zu, hash %016llx\n", kVariantNames[int(variant)], threads,
                layers.size(), static_cast<unsigned long long>(h));
    return h;
}

double PeakResidentMB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

// --- evaluation
// -----------------------------------------------------------------------------------------------

void SetThreads(benchmark::State& state, int threads) {
    state.counters["threads"] = threads;
}

void BM_SteadyState(benchmark::State& state) {
    const auto variant = static_cast<Variant>(state.range(0));
    const int n = static_cast<int>(state.range(1));
    const int threads = static_cast<int>(state.range(2));
    tbb::global_control control(tbb::global_control::max_allowed_parallelism, threads);
    const std::shared_ptr<Fixture> f = SteadyFixture(variant, n);
    std::vector<ParticleLayerPtr> layers;
    std::int64_t records = 0;
    for (auto _ : state) {
        f->Evaluate(f->frame + 1, layers);
        records += static_cast<std::int64_t>(layers.size());
    }
    state.SetItemsProcessed(records);
    state.counters["records"] = double(layers.size());
    SetThreads(state, threads);
}

void BM_BuildLayers(benchmark::State& state) {
    const auto variant = static_cast<Variant>(state.range(0));
    const int n = static_cast<int>(state.range(1));
    const int threads = static_cast<int>(state.range(2));
    tbb::global_control control(tbb::global_control::max_allowed_parallelism, threads);
    const std::shared_ptr<Fixture> f = SteadyFixture(variant, n);
    std::vector<ParticleLayerPtr> layers;
    f->Evaluate(f->frame, layers);
    std::int64_t records = 0;
    for (auto _ : state) {
        // The frame already reached: no step, the records alone.
        f->Evaluate(f->frame, layers);
        records += static_cast<std::int64_t>(layers.size());
    }
    state.SetItemsProcessed(records);
    state.counters["records"] = double(layers.size());
    SetThreads(state, threads);
}

void BM_Simulate(benchmark::State& state) {
    const auto variant = static_cast<Variant>(state.range(0));
    const int n = static_cast<int>(state.range(1));
    const int threads = static_cast<int>(state.range(2));
    tbb::global_control control(tbb::global_control::max_allowed_parallelism, threads);
    const std::shared_ptr<Fixture> f = SteadyFixture(variant, n);
    if (!f->solver) {
        f->solver = std::make_unique<ParticleSolver>(f->effect->EmitterSystems(), f->effect->Deflectors(),
                                                     f->effect->Forces());
        f->solverFrame = 0;
        f->solver->Evaluate(f->project, f->composition, f->layer, 0, f->effect->Animation());
    }
    std::int64_t updates = 0;
    for (auto _ : state) {
        f->solver->Evaluate(f->project, f->composition, f->layer, ++f->solverFrame, f->effect->Animation());
        updates += static_cast<std::int64_t>(f->solver->LiveParticles.size());
    }
    state.SetItemsProcessed(updates);
    state.counters["steps/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["live"] = double(f->solver->LiveParticles.size());
    SetThreads(state, threads);
}

void BM_CatchUp(benchmark::State& state) {
    const int threads = static_cast<int>(state.range(0));
    tbb::global_control control(tbb::global_control::max_allowed_parallelism, threads);
    const std::unique_ptr<Fixture> f = MakeFixture(Variant::K, 10000.0, 2.0f);
    std::vector<ParticleLayerPtr> layers;
    for (auto _ : state) {
        f->effect->DataChanged();
        f->Evaluate(250, layers);
    }
    state.counters["records"] = double(layers.size());
    SetThreads(state, threads);
}

void BM_Births(benchmark::State& state) {
    const std::unique_ptr<Fixture> f = MakeFixture(Variant::K, 200000.0, 0.04f);
    std::vector<ParticleLayerPtr> layers;
    f->Evaluate(0, layers);
    std::int64_t births = 0;
    for (auto _ : state) {
        f->Evaluate(f->frame + 1, layers);
        // Every particle alive after a step was born in it.
        births += static_cast<std::int64_t>(layers.size());
    }
    state.counters["births/s"] = benchmark::Counter(double(births), benchmark::Counter::kIsRate);
}

// --- the per-particle update ------------------------------------------------------------------------------

constexpr std::size_t kUpdated = 100000;

// The updated particles of the update pairs, none of which retires within the clock's second.
std::vector<ParticlePtr> UpdatedParticles(const ParticleSystemPtr& system) {
    std::vector<ParticlePtr> particles;
    for (std::size_t i = 0; i < kUpdated; ++i) {
        // Made where generation makes them.
        auto p = detail::NewParticle();
        p->System = system;
        p->BirthTime = -double(i % 4000);
        p->LifeSpan = 5000.0 + double(i % 7);
        p->Velocity = KtVector3_32f(1.0f, float(i % 13), -2.0f);
        p->Acceleration = KtVector3_32f(0.0f, -40.0f, 0.0f);
        p->OrientationSpeed = KtVector3_32f(0.5f, 0.0f, 0.0f);
        p->Spin = 1.5f;
        particles.push_back(std::move(p));
    }
    return particles;
}

lib::SimulationTimes UpdateTimes(std::int64_t& tick) {
    const double time = double(1 + tick++ % 999);
    // No particle is born in these steps: the birth times lie before the first.
    lib::SimulationTimes times;
    times.PreviousTime = time - 1.0;
    times.CurrentTime = time;
    times.NextTime = time + 1.0;
    times.FrameTime = 0.0;
    return times;
}

// The plain pair's particles of K and the update context of a step without forces or deflectors.
struct PlainUpdate {
    PlainUpdate() {
        snapshots.Add(*system);
        context.snapshots = &snapshots;
        context.AddSwitches(0);
    }
    const std::unique_ptr<Fixture> f = MakeFixture(Variant::K, 1.0, kLife);
    const ParticleSystemPtr system = f->effect->EmitterSystems()[0]->ParticleSystems()[0];
    std::vector<ParticlePtr> particles = UpdatedParticles(system);
    detail::SnapshotSet snapshots;
    const DeflectorPtrList deflectors;
    const ForcePtrList forces;
    detail::UpdateContext context{deflectors, forces};
};

void BM_Update_Plain(benchmark::State& state) {
    PlainUpdate plain;
    std::vector<ParticlePtr>& particles = plain.particles;
    // The clock runs round the first second again and again, so that every life stays inside the
    // over-life curves' tables however long the benchmark runs.
    std::int64_t tick = 0;
    for (auto _ : state) {
        const lib::SimulationTimes times = UpdateTimes(tick);
        Simulation::AgeParticles(particles, times.CurrentTime);
        // As the simulation's loops run it, fetching ahead.
        for (std::size_t i = 0; i < particles.size(); ++i) {
            detail::PrefetchForUpdate(particles, i, particles.size());
            Simulation::UpdateParticleAndDirection(times, plain.context, *particles[i]);
        }
    }
    state.counters["updates/s"] =
        benchmark::Counter(double(state.iterations()) * double(kUpdated), benchmark::Counter::kIsRate);
}

// The same arithmetic over a plain array of plain records, the curves as plain tables.
struct BareParticle {
    double life, previousLife, birthTime, lifeSpan, time, previousTime, timeStep, propertyTime,
        previousPropertyTime;
    float acceleration[3], velocity[3], position[3], previousPosition[3], centerOfMass[3],
        previousCenterOfMass[3], orientation[3], previousOrientation[3], orientationSpeed[3], direction[3],
        previousDirection[3];
    float angle, spin;
};

std::vector<BareParticle> BareParticles() {
    std::vector<BareParticle> particles(kUpdated);
    for (std::size_t i = 0; i < kUpdated; ++i) {
        BareParticle& p = particles[i];
        std::memset(&p, 0, sizeof p);
        p.birthTime = -double(i % 4000);
        p.lifeSpan = 5000.0 + double(i % 7);
        p.velocity[0] = 1.0f;
        p.velocity[1] = float(i % 13);
        p.velocity[2] = -2.0f;
        p.acceleration[1] = -40.0f;
        p.orientationSpeed[0] = 0.5f;
        p.spin = 1.5f;
    }
    return particles;
}

// K's keyed curves that the update reads, as tables of their values at 0..1000 ms; the others are
// constant 1.
struct BareCurves {
    std::vector<float> one, speed, spin;
};

BareCurves MakeBareCurves() {
    const std::unique_ptr<Fixture> f = MakeFixture(Variant::K, 1.0, kLife);
    const auto table = [&](const char* curve) {
        std::vector<float> t(1001);
        std::shared_ptr<oxel::project::AbstractExpressionEngine> engine;
        for (int i = 0; i <= 1000; ++i)
            t[i] = boost::get<float>(f->System().Animation().ValueAtTime(curve, i, engine, nullptr));
        return t;
    };
    return {std::vector<float>(1001, 1.0f), table("speedOverlife"), table("spinOverlife")};
}

// The ageing and the update of [begin, end) at one time.
void BareUpdate(BareParticle* begin, BareParticle* end, double time, const BareCurves& curves) {
    const std::vector<float>& one = curves.one;
    const std::vector<float>& speed = curves.speed;
    const std::vector<float>& spin = curves.spin;
    const float attach = 0.0f;
    for (BareParticle* q = begin; q != end; ++q) {
        BareParticle& p = *q;
        p.previousLife = p.life;
        p.life = (time - p.birthTime) / p.lifeSpan;
    }
    for (BareParticle* q = begin; q != end; ++q) {
        BareParticle& p = *q;
        p.previousTime = p.time;
        p.time = time;
        p.timeStep = p.time - p.previousTime;
        p.previousPropertyTime = p.propertyTime;
        p.propertyTime = 0.0;
        for (int k = 0; k < 3; ++k) {
            p.previousPosition[k] = p.position[k];
            p.previousCenterOfMass[k] = p.centerOfMass[k];
            p.previousOrientation[k] = p.orientation[k];
        }
        const double scaled = p.life * 1000.0;
        const int c = (scaled > -2147483649.0 && scaled < 2147483648.0) ? int(scaled) : 0;
        const bool inTable = c >= 0 && c <= 1000;
        const float dt = float(p.timeStep * 0.001);
        const float a[3] = {p.acceleration[0] * (inTable ? one[c] : 1.0f),
                            p.acceleration[1] * (inTable ? one[c] : 1.0f),
                            p.acceleration[2] * (inTable ? one[c] : 1.0f)};
        for (int k = 0; k < 3; ++k)
            p.velocity[k] = p.velocity[k] + a[k] * dt;
        const float s = inTable ? speed[c] : 1.0f;
        const float k0 = attach * 0.01f;
        for (int k = 0; k < 3; ++k)
            p.position[k] = (p.position[k] + k0 * 0.0f) + (p.velocity[k] * s) * dt;
        const float o[3] = {inTable ? one[c] : 1.0f, inTable ? one[c] : 1.0f, inTable ? one[c] : 1.0f};
        for (int k = 0; k < 3; ++k)
            p.orientation[k] = p.orientation[k] + (p.orientationSpeed[k] * o[k]) * dt;
        p.angle = ((p.spin * (inTable ? spin[c] : 1.0f)) * dt) + p.angle;
        // The direction of motion: with no centre of mass the frame's origin is the position.
        float d[3], length = 0.0f;
        bool tiny = true;
        for (int k = 0; k < 3; ++k) {
            p.previousDirection[k] = p.direction[k];
            d[k] = p.position[k] - p.previousPosition[k];
            length += d[k] * d[k];
            tiny = tiny && std::fabs(d[k]) <= 1e-5f;
        }
        if (!tiny) {
            length = std::sqrt(length);
            for (int k = 0; k < 3; ++k)
                p.direction[k] = d[k] / length;
        }
    }
}

void BM_Update_Bare(benchmark::State& state) {
    std::vector<BareParticle> particles = BareParticles();
    const BareCurves curves = MakeBareCurves();
    // The clock runs round the first second again and again, so that every life stays inside the
    // over-life curves' tables however long the benchmark runs.
    std::int64_t tick = 0;
    for (auto _ : state) {
        BareUpdate(particles.data(), particles.data() + particles.size(), double(1 + tick++ % 999), curves);
        benchmark::ClobberMemory();
    }
    state.counters["updates/s"] =
        benchmark::Counter(double(state.iterations()) * double(kUpdated), benchmark::Counter::kIsRate);
}

// The step's own parallel loop (ageing, the retirement flags, the update) over the plain pair's
// particles, beside the bare loop split the same way: how far the update scales with the threads
// against how far the same arithmetic on flat arrays does on this machine. With "cold" 1 the caches
// are flushed (untimed) before each iteration, as the rest of a step does to the population: 100,000
// records and their pointers fit in this machine's caches, and a loop run over and over measures the
// caches' bandwidth rather than the memory's.
void FlushCaches(benchmark::State& state, bool cold) {
    if (!cold)
        return;
    state.PauseTiming();
    // Made at the first flush, outside the timing, like every sweep.
    static std::vector<unsigned char> sweep(std::size_t(192) << 20);
    for (std::size_t i = 0; i < sweep.size(); i += 64)
        sweep[i] = static_cast<unsigned char>(sweep[i] + 1);
    benchmark::ClobberMemory();
    state.ResumeTiming();
}

void BM_UpdateLoop_Plain(benchmark::State& state) {
    const int threads = static_cast<int>(state.range(0));
    const bool cold = state.range(1) != 0;
    tbb::global_control control(tbb::global_control::max_allowed_parallelism, threads);
    PlainUpdate plain;
    std::vector<ParticlePtr> spare;
    std::int64_t tick = 0;
    for (auto _ : state) {
        FlushCaches(state, cold);
        Simulation::AgeRemoveAndUpdateParticles(UpdateTimes(tick), plain.context, plain.particles, spare);
    }
    if (plain.particles.size() != kUpdated)
        state.SkipWithError("a particle retired: the loop measured less than the whole population");
    SetThreads(state, threads);
}

void BM_UpdateLoop_Bare(benchmark::State& state) {
    const int threads = static_cast<int>(state.range(0));
    const bool cold = state.range(1) != 0;
    tbb::global_control control(tbb::global_control::max_allowed_parallelism, threads);
    std::vector<BareParticle> particles = BareParticles();
    const BareCurves curves = MakeBareCurves();
    std::int64_t tick = 0;
    for (auto _ : state) {
        FlushCaches(state, cold);
        const double time = double(1 + tick++ % 999);
        detail::ForEachIndexInParallel(particles.size(), [&](std::size_t begin, std::size_t end) {
            BareUpdate(particles.data() + begin, particles.data() + end, time, curves);
        });
        benchmark::ClobberMemory();
    }
    SetThreads(state, threads);
}

void RegisterAll() {
    const auto vnt = [](Variant v) { return static_cast<std::int64_t>(v); };
    auto* steady = benchmark::RegisterBenchmark("BM_SteadyState", BM_SteadyState);
    steady->ArgNames({"variant", "N", "threads"});
    for (const int n : {10000, 100000, 1000000})
        for (const int t : {1, 16})
            steady->Args({vnt(Variant::K), n, t});
    for (const int t : {2, 4, 8})
        steady->Args({vnt(Variant::K), kSteadyN, t});
    for (const Variant v : {Variant::C, Variant::M})
        for (const int t : {1, 16})
            steady->Args({vnt(v), kSteadyN, t});
    steady->Unit(benchmark::kMillisecond)->UseRealTime();

    auto* build = benchmark::RegisterBenchmark("BM_BuildLayers", BM_BuildLayers);
    build->ArgNames({"variant", "N", "threads"});
    for (const Variant v : {Variant::K, Variant::C, Variant::M})
        for (const int t : {1, 16})
            build->Args({vnt(v), kSteadyN, t});
    build->Unit(benchmark::kMillisecond)->UseRealTime();

    auto* simulate = benchmark::RegisterBenchmark("BM_Simulate", BM_Simulate);
    simulate->ArgNames({"variant", "N", "threads"});
    for (const int t : {1, 2, 4, 8, 16})
        simulate->Args({vnt(Variant::K), kSteadyN, t});
    for (const int t : {1, 16})
        simulate->Args({vnt(Variant::C), kSteadyN, t});
    simulate->Unit(benchmark::kMillisecond)->UseRealTime();

    benchmark::RegisterBenchmark("BM_CatchUp", BM_CatchUp)
        ->ArgName("threads")
        ->Arg(1)
        ->Arg(16)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("BM_Births", BM_Births)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("BM_Update_Plain", BM_Update_Plain)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_Update_Bare", BM_Update_Bare)->Unit(benchmark::kMillisecond);
    using Loop = void (*)(benchmark::State&);
    for (const auto& [name, loop] : {std::pair<const char*, Loop>{"BM_UpdateLoop_Plain", BM_UpdateLoop_Plain},
                                     std::pair<const char*, Loop>{"BM_UpdateLoop_Bare", BM_UpdateLoop_Bare}})
        benchmark::RegisterBenchmark(name, loop)
            ->ArgNames({"threads", "cold"})
            ->ArgsProduct({{1, 16}, {0, 1}})
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
}

// Keeps the real and CPU time of every run and prints the ratios of the pairs at the end.
class RatioReporter : public benchsupport::FormReporter {
public:
    void Observe(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration || run.aggregate_name == "median")
                times_[run.run_name.str()] = {run.GetAdjustedRealTime(), run.GetAdjustedCPUTime()};
    }
    void Finalize() override {
        FormReporter::Finalize();
        Ratio("BM_SteadyState/variant:0/N:100000/threads:1/real_time",
              "BM_SteadyState/variant:0/N:100000/threads:16/real_time",
              "steady state of K, 1 over 16 threads");
        Ratio("BM_Simulate/variant:0/N:100000/threads:1/real_time",
              "BM_Simulate/variant:0/N:100000/threads:16/real_time", "step of K, 1 over 16 threads");
        Ratio("BM_BuildLayers/variant:0/N:100000/threads:1/real_time",
              "BM_BuildLayers/variant:0/N:100000/threads:16/real_time",
              "layer building of K, 1 over 16 threads");
        Ratio("BM_Update_Plain", "BM_Update_Bare", "per-particle update over the bare loop");
        for (const char* cold : {"0", "1"}) {
            const std::string plain =
                std::string("BM_UpdateLoop_Plain/threads:%d/cold:") + cold + "/real_time";
            const std::string bare = std::string("BM_UpdateLoop_Bare/threads:%d/cold:") + cold + "/real_time";
            const auto at = [](const std::string& pattern, int threads) {
                char name[128];
                std::snprintf(name, sizeof name, pattern.c_str(), threads);
                return std::string(name);
            };
            const std::string what =
                std::string(" 1 over 16 threads, caches ") + (*cold == '1' ? "flushed" : "warm");
            Ratio(at(plain, 1), at(plain, 16), ("the step's update loop," + what).c_str());
            Ratio(at(bare, 1), at(bare, 16), ("the bare loop," + what).c_str());
        }
    }

private:
    void Ratio(const std::string& a, const std::string& b, const char* what) {
        const auto find = [&](const std::string& name) {
            const auto it = times_.find(name);
            return it == times_.end() ? std::pair{0.0, 0.0} : it->second;
        };
        const auto [ra, ca] = find(a);
        const auto [rb, cb] = find(b);
        if (ra > 0 && rb > 0)
            std::printf("ratio, %s: %.2f real time, %.2f CPU time\n", what, ra / rb, ca / cb);
    }
    std::map<std::string, std::pair<double, double>> times_;
};

// The records of every variant alike at 1 and 16 threads (else abort), and the peak memory of K at
// 1,000,000 particles.
void StartUpChecks() {
    for (const Variant v : {Variant::K, Variant::C, Variant::M})
        if (RecordsHash(v, 1) != RecordsHash(v, 16)) {
            std::fprintf(stderr, "the records of %s differ between 1 and 16 threads\n",
                         kVariantNames[int(v)]);
            std::abort();
        }
    // Particles plus one frame of records, over what the program held before.
    const double before = PeakResidentMB();
    tbb::global_control control(tbb::global_control::max_allowed_parallelism, 16);
    const std::unique_ptr<Fixture> f = MakeFixture(Variant::K, 1000000 / kLife, kLife);
    std::vector<ParticleLayerPtr> layers;
    f->Evaluate(0, layers);
    f->Evaluate(1, layers);
    const double after = PeakResidentMB();
    std::printf("peak resident memory at %zu live particles: %.0f MB, %.0f bytes a particle\n", layers.size(),
                after, (after - before) * 1024.0 * 1024.0 / double(layers.size()));
}

} // namespace

int main(int argc, char** argv) {
    if (!benchsupport::InitializeInterleaved(argc, argv))
        return 1;
    std::printf("oneTBB concurrency: %d\n", tbb::this_task_arena::max_concurrency());
    if (const char* skip = std::getenv("PYREL_BENCH_NO_CHECKS"); skip && std::strcmp(skip, "1") == 0)
        std::printf("start-up checks left out (PYREL_BENCH_NO_CHECKS=1)\n");
    else
        StartUpChecks();
    std::fflush(stdout);
    RegisterAll();
    RatioReporter reporter;
    benchsupport::RunBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
