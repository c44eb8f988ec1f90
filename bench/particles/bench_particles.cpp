// The render engine places every particle of a 3D effect on every frame (and on every sub-frame
// sample with motion blur) with ParticleLayerTransformation. This measures one frame of 10,000
// particles with varied poses, against a bare loop that builds the same product of translations,
// rotations and scale with kcore's matrix operations.

#include "InterleavedRuns.h"

#include <project/ParticleLayer.h>

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

using namespace oxel::project;
using kcore::matl::KtMatrix44_32f;
using kcore::matl::KtPoint3_32f;
using kcore::matl::KtVector3_32f;

namespace {
// Times four ways of turning the same particle poses into matrices: the engine's plain,
// motion-aligned and motion-blur paths, and a hand-built product. Each benchmark fills its vector
// before the timed loop, so one iteration is kParticles transformations without the cost of making
// the poses. Report then turns the iteration count into a rate, which makes the four results
// directly comparable.
constexpr int kParticles = 10000;

// The fixed seed restarts the sequence on each call, so within one build every benchmark gets
// identical poses and only AlignToMotion differs. Adding or reordering a draw changes all the
// poses after it.
std::vector<ParticleLayer> Particles(int alignToMotion) {
    std::mt19937 random(7);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    std::vector<ParticleLayer> particles(kParticles);
    for (ParticleLayer& p : particles) {
        p.TextureElementWidth = 32.0f;
        p.TextureElementHeight = 24.0f;
        p.AlignToMotion = alignToMotion;
        // unit lies between -1 and 1, so the scale stays between 0.5 and 1.5 and never collapses
        // the matrix to zero.
        p.Scale = 1.0f + 0.5f * unit(random);
        p.Position = KtPoint3_32f(500 * unit(random), 500 * unit(random), 500 * unit(random));
        p.CenterOfMass = KtVector3_32f(unit(random), unit(random), unit(random));
        p.Orientation = KtVector3_32f(3 * unit(random), 3 * unit(random), 3 * unit(random));
        p.Angle = 3 * unit(random);
        p.Direction = KtVector3_32f(unit(random), unit(random), unit(random));
        // The second pose is a small step from the first: a scale of 1.2 becomes 1.08, while
        // centre of mass and direction stay the same.
        p.MotionBlurScale = p.Scale * 0.9f;
        p.MotionBlurPosition = KtPoint3_32f(p.Position.x - 5, p.Position.y + 3, p.Position.z);
        p.MotionBlurCenterOfMass = p.CenterOfMass;
        p.MotionBlurOrientation = KtVector3_32f(p.Orientation.x * 0.9f, p.Orientation.y, p.Orientation.z);
        p.MotionBlurAngle = p.Angle - 0.1f;
        p.MotionBlurDirection = p.Direction;
    }
    return particles;
}

void Report(benchmark::State& state) {
    // kIsRate divides the total by the measured time: 50 iterations in 2 s give 500,000 / 2 =
    // 250,000 particles a second.
    state.counters["particles/s"] =
        benchmark::Counter(double(state.iterations()) * kParticles, benchmark::Counter::kIsRate);
}

void BM_Particles_Plain(benchmark::State& state) {
    const std::vector<ParticleLayer> particles = Particles(0);
    // DoNotOptimize makes each matrix count as used; without it the compiler could drop the work
    // being timed.
    for (auto _ : state)
        for (const ParticleLayer& p : particles)
            benchmark::DoNotOptimize(ParticleLayerTransformation(p));
    Report(state);
}

void BM_Particles_AlignedToMotion(benchmark::State& state) {
    const std::vector<ParticleLayer> particles = Particles(1);
    for (auto _ : state)
        for (const ParticleLayer& p : particles)
            benchmark::DoNotOptimize(ParticleLayerTransformation(p));
    Report(state);
}

void BM_Particles_MotionBlurSample(benchmark::State& state) {
    const std::vector<ParticleLayer> particles = Particles(0);
    for (auto _ : state)
        for (const ParticleLayer& p : particles)
            benchmark::DoNotOptimize(ParticleLayerMotionBlurTransformation(p, 0.25f));
    Report(state);
}

// The plain product factor by factor: T(position) Rx Ry Rz T(centre of mass) S Rz(angle) T(-size/2).
void BM_Particles_Plain_Bare(benchmark::State& state) {
    const std::vector<ParticleLayer> particles = Particles(0);
    for (auto _ : state) {
        for (const ParticleLayer& p : particles) {
            KtMatrix44_32f m = KtMatrix44_32f::Translation(p.Position.x, p.Position.y, p.Position.z);
            m.Rotate(1, 0, 0, p.Orientation.x);
            m.Rotate(0, 1, 0, p.Orientation.y);
            m.Rotate(0, 0, 1, p.Orientation.z);
            m.Translate(p.CenterOfMass.x, p.CenterOfMass.y, p.CenterOfMass.z);
            m.Scale(p.Scale, p.Scale, p.Scale);
            m.Rotate(0, 0, 1, p.Angle);
            // The last factor reaches a point first: a 32 by 24 element moves by (-16, -12), so
            // the spin by Angle turns it about its centre, not its corner. Matrix products do not
            // commute, so the calls must keep this order.
            m.Translate(-p.TextureElementWidth / 2, -p.TextureElementHeight / 2, 0);
            benchmark::DoNotOptimize(m);
        }
    }
    Report(state);
}
} // namespace

// Registration runs during static initialisation, so all four are known before main starts.
BENCHMARK(BM_Particles_Plain);
BENCHMARK(BM_Particles_AlignedToMotion);
BENCHMARK(BM_Particles_MotionBlurSample);
BENCHMARK(BM_Particles_Plain_Bare);

int main(int argc, char** argv) {
    if (!benchsupport::InitializeInterleaved(argc, argv))
        return 1;
    benchsupport::RunBenchmarks();
    benchmark::Shutdown();
    return 0;
}
