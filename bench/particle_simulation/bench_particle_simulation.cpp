// Particle effect evaluation, the hot path of every frame that shows a particle effect. The fixture
// is built in code: one emitter system (a sphere, outwards) with one particle system of 20,000
// particles per second living 5 s, so that 100,000 particles are alive, with keyed over-life curves
// (scale, speed, acceleration, orientation, orientation speed, spin) and a colour gradient.
//   K  the kinematic path (no forces, no deflectors);
//   C  K with a directional force and a cuboid deflector (the contact path);
//   M  K evaluated in its motion-blur form (a shutter of one frame).
// Measured:
//   - one simulation step of K at 1 and at 16 threads (steps and particle updates per second; the
//     ratio is printed at the end);
//   - the per-particle update (ageing and UpdateParticle's plain path with the over-life curves) on
//     one thread, against a bare loop doing the same arithmetic over plain arrays with plain curve
//     tables;
//   - GetParticleLayers (step and records) of K, C and M at 100,000 particles, in particle-frames
//     per second.
// Before any of it, the records of K are hashed after stepping at 1 and at 16 threads; a difference
// aborts the program.

#include "InterleavedRuns.h"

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

#include <project/CompositionAsset.h>
#include <project/KeyFrameList.h>
#include <project/PropertyManager.h>

#include <tbb/global_control.h>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using namespace oxel::pyrel;
using kcore::matl::KtPoint3_32f;
using kcore::matl::KtVector3_32f;
using oxel::project::CompositionAsset;
using oxel::project::CompositionAssetPtr;
using oxel::project::ParticleLayer;
using oxel::project::ParticleLayerPtr;
using oxel::project::PropertyManager;

namespace {

constexpr int kFullFrame = 125; // 5 s at 25 frames per second: the population is complete
constexpr float kRate = 20000.0f;
constexpr float kLife = 5.0f;

enum class Variant { K, C, M };

// The processor time of every thread of the process so far, seconds: the work of a parallel run,
// whatever share of the machine it was given.
double ProcessSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

// Reports the work per iteration of all threads together.
void ReportWork(benchmark::State& state, double seconds) {
    if (state.iterations() > 0)
        state.counters["all-threads ms"] = seconds * 1e3 / double(state.iterations());
}

void KeyCurve(PropertyManager& pm, const char* curve, float first, float last) {
    pm.KeyFrames(curve).Set(0, first);
    pm.KeyFrames(curve).Set(1000, last);
}

std::shared_ptr<Particle3DEffect> MakeEffect(Variant variant) {
    const oxel::project::Effect3DPtr created = Particle3DEffect::Create(EmitterShape::Sphere);
    auto effect = std::static_pointer_cast<Particle3DEffect>(created);
    const EmitterSystemPtr& emitter = effect->EmitterSystems()[0];
    emitter->SetDirectionStrategy(DirectionStrategy::Outwards);
    const ParticleSystemPtr& system = emitter->ParticleSystems()[0];
    PropertyManager& pm = system->Animation();
    pm.StaticValue("particlesPerSecond") = kRate;
    pm.StaticValue("life") = kLife;
    pm.StaticValue("speed") = 120.0f;
    pm.StaticValue("speedVariation") = 40.0f;
    pm.StaticValue("scaleVariation") = 30.0f;
    pm.StaticValue("spin") = 90.0f;
    pm.StaticValue("spinVariation") = 45.0f;
    pm.StaticValue("orientationSpeedX") = 30.0f;
    pm.StaticValue("acceleration") = KtVector3_32f(0.0f, -40.0f, 0.0f);
    KeyCurve(pm, "scaleOverlife", 0.5f, 2.0f);
    KeyCurve(pm, "speedOverlife", 1.0f, 0.2f);
    KeyCurve(pm, "accelerationOverlifeY", 0.0f, 1.0f);
    KeyCurve(pm, "orientationOverlifeX", 1.0f, 3.0f);
    KeyCurve(pm, "orientationSpeedOverlifeX", 1.0f, 0.0f);
    KeyCurve(pm, "spinOverlife", 2.0f, 0.5f);
    pm.StaticValue("applyColor") = 2;
    system->Color().ColorType = 1;
    pm.KeyFrames("colorOverlife").Set(0, kcore::KtColorRGBA_32f{1.0f, 0.8f, 0.2f, 1.0f});
    pm.KeyFrames("colorOverlife").Set(1000, kcore::KtColorRGBA_32f{0.2f, 0.2f, 0.2f, 1.0f});
    if (variant == Variant::C) {
        ForcePtr force = Force::Create(Collider::Global, ForceStrategy::Directional);
        force->Strategy()->Animation().StaticValue("strength") = 30.0f;
        effect->Forces().Append(force);
        DeflectorPtr deflector = Deflector::Create(Collider::Cuboid);
        deflector->Shape()->Animation().StaticValue("position") = KtPoint3_32f(0.0f, -400.0f, 0.0f);
        effect->Deflectors().Append(deflector);
    }
    return effect;
}

CompositionAssetPtr Composition() {
    static const CompositionAssetPtr composition =
        CompositionAsset::Create(L"Bench", oxel::project::AudioVideoSettings::Preset_HD720_25, 100000);
    return composition;
}

void Evaluate(Particle3DEffect& effect, Variant variant, int frame, std::vector<ParticleLayerPtr>& layers) {
    if (variant == Variant::M)
        effect.GetParticleLayers(nullptr, Composition(), nullptr, frame - 1, frame, frame, layers);
    else
        effect.GetParticleLayers(nullptr, Composition(), nullptr, frame, layers);
}

// FNV-1a over the bytes of every value of every record.
std::uint64_t Hash(const std::vector<ParticleLayerPtr>& layers) {
    std::uint64_t h = 1469598103934665603ull;
    const auto add = [&](const void* data, std::size_t size) {
        const auto* p = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < size; ++i)
            h = (h ^ p[i]) * 1099511628211ull;
    };
    for (const ParticleLayerPtr& l : layers) {
        add(&l->ID, sizeof l->ID);
        add(l->TexturePath.data(), l->TexturePath.size() * sizeof(wchar_t));
        add(&l->TextureCoordinateMin, sizeof l->TextureCoordinateMin);
        add(&l->TextureCoordinateMax, sizeof l->TextureCoordinateMax);
        add(&l->Color, sizeof l->Color);
        add(&l->Scale, sizeof l->Scale);
        add(&l->Position, sizeof l->Position);
        add(&l->CenterOfMass, sizeof l->CenterOfMass);
        add(&l->Orientation, sizeof l->Orientation);
        add(&l->Angle, sizeof l->Angle);
        add(&l->Direction, sizeof l->Direction);
        add(&l->MotionBlurScale, sizeof l->MotionBlurScale);
        add(&l->MotionBlurPosition, sizeof l->MotionBlurPosition);
        add(&l->MotionBlurDirection, sizeof l->MotionBlurDirection);
    }
    return h;
}

// The records of K after the full population and a few more steps, at a given number of threads.
std::uint64_t RecordsHash(int threads) {
    tbb::global_control control(tbb::global_control::max_allowed_parallelism, threads);
    const std::shared_ptr<Particle3DEffect> effect = MakeEffect(Variant::K);
    std::vector<ParticleLayerPtr> layers;
    Evaluate(*effect, Variant::K, kFullFrame, layers);
    for (int frame = kFullFrame + 1; frame <= kFullFrame + 5; ++frame)
        Evaluate(*effect, Variant::K, frame, layers);
    std::fprintf(stderr, "records at %d thread(s): %zu, hash %016llx\n", threads, layers.size(),
                 static_cast<unsigned long long>(Hash(layers)));
    return Hash(layers);
}

// --- one simulation step --------------------------------------------------------------------------------

void BM_Step_K(benchmark::State& state) {
    const int threads = static_cast<int>(state.range(0));
    tbb::global_control control(tbb::global_control::max_allowed_parallelism, threads);
    const std::shared_ptr<Particle3DEffect> effect = MakeEffect(Variant::K);
    ParticleSolver solver(effect->EmitterSystems(), effect->Deflectors(), effect->Forces());
    int frame = kFullFrame;
    solver.Evaluate(nullptr, Composition(), nullptr, frame, effect->Animation());
    double updates = 0;
    const double start = ProcessSeconds();
    for (auto _ : state) {
        solver.Evaluate(nullptr, Composition(), nullptr, ++frame, effect->Animation());
        updates += double(solver.LiveParticles.size());
    }
    ReportWork(state, ProcessSeconds() - start);
    state.counters["steps/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["updates/s"] = benchmark::Counter(updates, benchmark::Counter::kIsRate);
    state.counters["live"] = double(solver.LiveParticles.size());
}

// --- the per-particle update -------------------------------------------------------------------------------

constexpr std::size_t kUpdated = 100000;

void BM_Update_Plain(benchmark::State& state) {
    const std::shared_ptr<Particle3DEffect> effect = MakeEffect(Variant::K);
    const ParticleSystemPtr system = effect->EmitterSystems()[0]->ParticleSystems()[0];
    std::vector<ParticlePtr> particles;
    for (std::size_t i = 0; i < kUpdated; ++i) {
        auto p = std::make_shared<Particle>();
        p->System = system;
        p->BirthTime = -double(i % 4000);
        p->LifeSpan = 5000.0 + double(i % 7);
        p->Velocity = KtVector3_32f(1.0f, float(i % 13), -2.0f);
        p->Acceleration = KtVector3_32f(0.0f, -40.0f, 0.0f);
        p->OrientationSpeed = KtVector3_32f(0.5f, 0.0f, 0.0f);
        p->Spin = 1.5f;
        particles.push_back(std::move(p));
    }
    detail::SnapshotSet snapshots;
    snapshots.Add(*system);
    const DeflectorPtrList deflectors;
    const ForcePtrList forces;
    detail::UpdateContext context(deflectors, forces);
    context.snapshots = &snapshots;
    context.AddSwitches(0);
    double time = 0.0;
    for (auto _ : state) {
        time += 1.0;
        Simulation::AgeParticles(particles, time);
        // As the simulation's loops run it, fetching ahead.
        for (std::size_t i = 0; i < particles.size(); ++i) {
            detail::PrefetchForUpdate(particles, i, particles.size());
            detail::UpdateParticle(context, *particles[i], time, 0.0);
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
        previousCenterOfMass[3], orientation[3], previousOrientation[3], orientationSpeed[3];
    float angle, spin;
};

void BM_Update_Bare(benchmark::State& state) {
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
    // Curve tables of the fixture's keyed curves (linear from 0 to 1000 ms), the others constant.
    const auto table = [](float first, float last) {
        std::vector<float> t(1001);
        for (int i = 0; i <= 1000; ++i)
            t[i] = first + (last - first) * (float(i) / 1000.0f);
        return t;
    };
    const std::vector<float> one(1001, 1.0f), accY = table(0.0f, 1.0f), speed = table(1.0f, 0.2f),
                                              orientationSpeed = table(1.0f, 0.0f), spin = table(2.0f, 0.5f);
    const float attach = 0.0f;
    double time = 0.0;
    for (auto _ : state) {
        time += 1.0;
        for (BareParticle& p : particles) {
            p.previousLife = p.life;
            p.life = (time - p.birthTime) / p.lifeSpan;
        }
        for (BareParticle& p : particles) {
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
                                p.acceleration[1] * (inTable ? accY[c] : 1.0f),
                                p.acceleration[2] * (inTable ? one[c] : 1.0f)};
            for (int k = 0; k < 3; ++k)
                p.velocity[k] = p.velocity[k] + a[k] * dt;
            const float s = inTable ? speed[c] : 1.0f;
            const float k0 = attach * 0.01f;
            for (int k = 0; k < 3; ++k)
                p.position[k] = (p.position[k] + k0 * 0.0f) + (p.velocity[k] * s) * dt;
            const float o[3] = {inTable ? orientationSpeed[c] : 1.0f, inTable ? one[c] : 1.0f,
                                inTable ? one[c] : 1.0f};
            for (int k = 0; k < 3; ++k)
                p.orientation[k] = p.orientation[k] + (p.orientationSpeed[k] * o[k]) * dt;
            p.angle = ((p.spin * (inTable ? spin[c] : 1.0f)) * dt) + p.angle;
        }
        benchmark::ClobberMemory();
    }
    state.counters["updates/s"] =
        benchmark::Counter(double(state.iterations()) * double(kUpdated), benchmark::Counter::kIsRate);
}

// --- evaluation with records ---------------------------------------------------------------------------

void BM_GetParticleLayers(benchmark::State& state) {
    const auto variant = static_cast<Variant>(state.range(0));
    const std::shared_ptr<Particle3DEffect> effect = MakeEffect(variant);
    std::vector<ParticleLayerPtr> layers;
    int frame = kFullFrame;
    try {
        Evaluate(*effect, variant, frame, layers);
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        return;
    }
    double particleFrames = 0;
    const double start = ProcessSeconds();
    for (auto _ : state) {
        Evaluate(*effect, variant, ++frame, layers);
        particleFrames += double(layers.size());
    }
    ReportWork(state, ProcessSeconds() - start);
    state.counters["particle-frames/s"] = benchmark::Counter(particleFrames, benchmark::Counter::kIsRate);
    state.counters["records"] = double(layers.size());
}

} // namespace

BENCHMARK(BM_Step_K)->Arg(1)->Arg(16)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_Update_Plain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Update_Bare)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GetParticleLayers)
    ->ArgName("variant")
    ->Arg(int(Variant::K))
    ->Arg(int(Variant::C))
    ->Arg(int(Variant::M))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0);

namespace {

// Keeps the real time of every run and prints the ratios of the pairs at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration || run.aggregate_name == "median")
                times_[run.benchmark_name()] = {run.GetAdjustedRealTime(), run.GetAdjustedCPUTime()};
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        Ratio("BM_Step_K/1/min_time:2.000/real_time", "BM_Step_K/16/min_time:2.000/real_time",
              "step of K, 1 thread over 16 threads");
        Ratio("BM_Update_Plain", "BM_Update_Bare", "per-particle update over the bare loop");
    }

private:
    // Real time and CPU time of each (the CPU time is the steadier figure of a one-thread run on a
    // busy machine).
    void Ratio(const std::string& a, const std::string& b, const char* what) {
        const auto find = [&](const std::string& name) {
            for (const std::string& suffix : {std::string("_median"), std::string()})
                if (const auto it = times_.find(name + suffix); it != times_.end())
                    return it->second;
            return std::pair{0.0, 0.0};
        };
        const auto [ra, ca] = find(a);
        const auto [rb, cb] = find(b);
        if (ra > 0 && rb > 0)
            std::printf("ratio, %s: %.2f real time, %.2f CPU time\n", what, ra / rb, ca / cb);
    }
    std::map<std::string, std::pair<double, double>> times_;
};

} // namespace

int main(int argc, char** argv) {
    if (RecordsHash(1) != RecordsHash(16)) {
        std::fprintf(stderr, "the records differ between 1 and 16 threads\n");
        std::abort();
    }
    if (!benchsupport::InitializeInterleaved(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
