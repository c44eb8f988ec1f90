// Every particle born asks its emitter shape for a point and its direction strategy for a direction,
// each from a fresh generator seeded from the particle's seed. This measures 10,000 births on a
// sphere with a cone strategy (properties read at the birth time), against a bare loop doing the
// same draws (through the same generator shortcut) and arithmetic with the property values held in
// locals: the ratio is the price of the element model (property reads, virtual calls). The
// shortcut itself is measured against seeding a std::mt19937 for the same three outputs.

#include "InterleavedRuns.h"

#include <pyrel/DirectionStrategy.h>
#include <pyrel/EmitterShape.h>
#include <pyrel/lib/PyrelRandom.h>

#include <project/PropertyManager.h>

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

using namespace oxel::pyrel;
using kcore::matl::KtMatrix44_32f;
using kcore::matl::KtPoint3_32f;
using kcore::matl::KtVector3_32f;

namespace {
constexpr std::uint32_t kBirths = 10000;

void Report(benchmark::State& state) {
    state.counters["births/s"] =
        benchmark::Counter(double(state.iterations()) * kBirths, benchmark::Counter::kIsRate);
}

void BM_Birth_ShapeAndDirection(benchmark::State& state) {
    const EmitterShapePtr sphere = EmitterShape::Create(EmitterShape::Sphere);
    const DirectionStrategyPtr cone = DirectionStrategy::Create(DirectionStrategy::Cone);
    cone->Animation().SetStaticValue("radius", 30.0f);
    KtMatrix44_32f matrix = KtMatrix44_32f::Translation(10, 20, 30);
    matrix.Rotate(0, 1, 0, 0.5f);
    for (auto _ : state) {
        for (std::uint32_t seed = 0; seed < kBirths; ++seed) {
            const KtPoint3_32f p = sphere->UnitPosition(seed);
            benchmark::DoNotOptimize(cone->UnitDirection(p, matrix, seed, 480.0));
        }
    }
    Report(state);
}

// The same draws and arithmetic: sphere point (r, theta, phi) and cone direction (theta, phi),
// turned by the rotation part of the matrix, one generator per draw stream.
void BM_Birth_ShapeAndDirection_Bare(benchmark::State& state) {
    KtMatrix44_32f matrix = KtMatrix44_32f::Translation(10, 20, 30);
    matrix.Rotate(0, 1, 0, 0.5f);
    const float radius = 30.0f * 0.017453292f;
    const auto unit = [](std::uint32_t u) { return static_cast<float>(u) / 4294967296.0f; };
    for (auto _ : state) {
        for (std::uint32_t seed = 0; seed < kBirths; ++seed) {
            lib::FirstOutputs<3> position(seed + 3u);
            const float r = std::sqrt(unit(position()));
            const float t = unit(position()) * 6.2831855f;
            const float phi = std::acos(unit(position()) * 2.0f - 1.0f);
            benchmark::DoNotOptimize(KtPoint3_32f(r * std::sin(phi) * std::cos(t),
                                                  r * std::sin(phi) * std::sin(t), r * std::cos(phi)));
            lib::FirstOutputs<2> direction(seed + 4u);
            const float theta = radius * std::pow(unit(direction()), 0.5f * radius / 3.1415927f + 0.5f);
            const float azimuth = unit(direction()) * 6.2831855f;
            KtVector3_32f v(std::cos(theta), std::sin(theta) * std::cos(azimuth),
                            std::sin(theta) * std::sin(azimuth));
            kcore::matl::RotateDirection(matrix, v);
            v.Normalise();
            benchmark::DoNotOptimize(v);
        }
    }
    Report(state);
}

void BM_ThreeOutputs_Shortcut(benchmark::State& state) {
    for (auto _ : state) {
        for (std::uint32_t seed = 0; seed < kBirths; ++seed) {
            lib::FirstOutputs<3> draw(seed);
            benchmark::DoNotOptimize(draw() ^ draw() ^ draw());
        }
    }
    Report(state);
}

void BM_ThreeOutputs_Bare(benchmark::State& state) {
    for (auto _ : state) {
        for (std::uint32_t seed = 0; seed < kBirths; ++seed) {
            std::mt19937 engine(seed);
            benchmark::DoNotOptimize(engine() ^ engine() ^ engine());
        }
    }
    Report(state);
}
} // namespace

BENCHMARK(BM_Birth_ShapeAndDirection);
BENCHMARK(BM_Birth_ShapeAndDirection_Bare);
BENCHMARK(BM_ThreeOutputs_Shortcut);
BENCHMARK(BM_ThreeOutputs_Bare);

int main(int argc, char** argv) {
    return benchsupport::RunInterleaved(argc, argv);
}
