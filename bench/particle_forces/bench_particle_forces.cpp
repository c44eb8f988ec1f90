// The per-particle questions of forces and deflectors, each beside a bare form of the same work in
// the same run, so that the ratios hold on a busy machine:
// - NoiseField::Build (125,000 lattice draws and the cell table) against the lattice draws alone;
// - NoiseField::Sample through the cell table against the same blend from eight wrapped lattice
//   lookups, the layout the table replaces;
// - the turbulence force (inside test, offset draw, sample, strength read) against a bare Sample at
//   the same points;
// - the cuboid collider's segment test against an axis-aligned slab test of the same segments, and
//   its swept-face test on a moving box.

#include "InterleavedRuns.h"
#include "NoiseField.h"

#include <pyrel/Collider.h>
#include <pyrel/ForceStrategy.h>
#include <pyrel/lib/PyrelRandom.h>

#include <project/KeyFrameList.h>
#include <project/PropertyManager.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

using namespace oxel::pyrel;
using kcore::matl::KtPoint3_32f;
using kcore::matl::KtVector3_32f;

namespace {

constexpr std::size_t kPoints = 10000;

void Rate(benchmark::State& state, std::size_t perIteration) {
    state.counters["calls/s"] =
        benchmark::Counter(double(state.iterations()) * double(perIteration), benchmark::Counter::kIsRate);
}

// Points spread over a 600-unit cube around the origin, the same in every benchmark.
const std::vector<KtPoint3_32f>& Points() {
    static const std::vector<KtPoint3_32f> points = [] {
        std::mt19937 engine(7);
        std::vector<KtPoint3_32f> p;
        for (std::size_t i = 0; i < kPoints; ++i) {
            const KtVector3_32f v = lib::RandomVector(engine, -300.0f, 300.0f);
            p.push_back(KtPoint3_32f(v.x, v.y, v.z));
        }
        return p;
    }();
    return points;
}

const NoiseField& BuiltField() {
    static const NoiseField field = [] {
        NoiseField f(50);
        f.Build(1, 20.0f);
        return f;
    }();
    return field;
}

void BM_NoiseField_Build(benchmark::State& state) {
    NoiseField field(50);
    for (auto _ : state) {
        field.Build(1, 20.0f);
        benchmark::DoNotOptimize(field.Cells.data());
    }
    Rate(state, 1);
}

void BM_NoiseField_Build_LatticeDrawsOnly(benchmark::State& state) {
    std::vector<KtVector3_32f> lattice(125000);
    std::mt19937 engine;
    for (auto _ : state) {
        engine.seed(1);
        for (KtVector3_32f& v : lattice)
            v = lib::RandomVector(engine, -1.0f, 1.0f);
        benchmark::DoNotOptimize(lattice.data());
    }
    Rate(state, 1);
}

void BM_NoiseField_Sample(benchmark::State& state) {
    const NoiseField& field = BuiltField();
    for (auto _ : state)
        for (const KtPoint3_32f& p : Points())
            benchmark::DoNotOptimize(field.Sample(p));
    Rate(state, kPoints);
}

// The same blend with the eight corners looked up in the lattice, each index wrapped.
void BM_NoiseField_Sample_BareLatticeLookups(benchmark::State& state) {
    const NoiseField& field = BuiltField();
    const std::uint32_t n = field.N;
    const auto magnitude = [](std::int32_t i) { return i < 0 ? 0u - std::uint32_t(i) : std::uint32_t(i); };
    const auto lerp = [](const KtVector3_32f& a, const KtVector3_32f& b, float t) { return a + (b - a) * t; };
    for (auto _ : state) {
        for (const KtPoint3_32f& p : Points()) {
            const float s = field.CellSize;
            const auto ix = std::int32_t(p.x / s), iy = std::int32_t(p.y / s), iz = std::int32_t(p.z / s);
            const std::uint32_t i = magnitude(ix) % n, j = magnitude(iy) % n, k = magnitude(iz) % n;
            const auto at = [&](std::uint32_t a, std::uint32_t b, std::uint32_t c) -> const KtVector3_32f& {
                return field.Lattice[(a % n) + n * (b % n) + n * n * (c % n)];
            };
            const float tx = std::fabs((p.x - float(ix) * s) / s), ty = std::fabs((p.y - float(iy) * s) / s),
                        tz = std::fabs((p.z - float(iz) * s) / s);
            const KtVector3_32f fa = lerp(lerp(at(i, j, k + 1), at(i + 1, j, k + 1), tx),
                                          lerp(at(i, j, k), at(i + 1, j, k), tx), tz);
            const KtVector3_32f fb = lerp(lerp(at(i, j + 1, k + 1), at(i + 1, j + 1, k + 1), tx),
                                          lerp(at(i, j + 1, k), at(i + 1, j + 1, k), tx), tz);
            KtVector3_32f v = lerp(fa, fb, ty);
            if (!v.IsTiny())
                v = v * (1.0f / v.Length());
            benchmark::DoNotOptimize(v);
        }
    }
    Rate(state, kPoints);
}

void BM_Turbulence_Force(benchmark::State& state) {
    const ForceStrategyPtr turbulence = ForceStrategy::Create(ForceStrategy::Turbulence);
    turbulence->Initialize();
    const ColliderPtr everywhere = Collider::Create(Collider::Global);
    for (auto _ : state) {
        std::uint32_t number = 0;
        for (const KtPoint3_32f& p : Points())
            benchmark::DoNotOptimize(turbulence->Force(p, everywhere, number++, 480.0));
    }
    Rate(state, kPoints);
}

// A bare Sample at the points the force reads (each particle's own offset added).
void BM_Turbulence_Force_BareSample(benchmark::State& state) {
    const NoiseField& field = BuiltField();
    std::vector<KtPoint3_32f> offset;
    std::uint32_t number = 0;
    for (const KtPoint3_32f& p : Points()) {
        lib::FirstOutputs<3> draw(number++ + 8u);
        const KtVector3_32f r = lib::RandomVector(draw, -20.0f, 20.0f);
        offset.push_back(KtPoint3_32f(p.x + r.x, p.y + r.y, p.z + r.z));
    }
    for (auto _ : state)
        for (const KtPoint3_32f& q : offset)
            benchmark::DoNotOptimize(field.Sample(q) * 2500.0f);
    Rate(state, kPoints);
}

// The default box, 200 units a side at the origin. Segments run from each point four tenths of the
// way towards the origin.
ColliderPtr DefaultBox() {
    const ColliderPtr box = Collider::Create(Collider::Cuboid);
    box->Initialize(nullptr, nullptr, nullptr, 0.0);
    return box;
}

void BM_Cuboid_Collision(benchmark::State& state) {
    const ColliderPtr box = DefaultBox();
    for (auto _ : state) {
        for (const KtPoint3_32f& a : Points()) {
            KtPoint3_32f point;
            KtVector3_32f normal;
            const KtPoint3_32f b(a.x * 0.6f, a.y * 0.6f, a.z * 0.6f);
            benchmark::DoNotOptimize(box->Collision(a, b, point, normal));
            benchmark::DoNotOptimize(point);
        }
    }
    Rate(state, kPoints);
}

// The entry point of the same segments into the same axis-aligned box by slabs.
void BM_Cuboid_Collision_BareSlabs(benchmark::State& state) {
    for (auto _ : state) {
        for (const KtPoint3_32f& a : Points()) {
            const KtPoint3_32f b(a.x * 0.6f, a.y * 0.6f, a.z * 0.6f);
            double enter = 0.0, leave = 1.0;
            for (int axis = 0; axis < 3; ++axis) {
                const double from = a[axis], d = double(b[axis]) - from;
                if (d == 0.0) {
                    if (from < -100.0 || from > 100.0)
                        enter = 2.0;
                    continue;
                }
                double t0 = (-100.0 - from) / d, t1 = (100.0 - from) / d;
                if (t0 > t1)
                    std::swap(t0, t1);
                enter = std::max(enter, t0);
                leave = std::min(leave, t1);
            }
            const bool hit = enter <= leave && enter > 0.0;
            benchmark::DoNotOptimize(hit);
            benchmark::DoNotOptimize(KtPoint3_32f(float(a.x + enter * (b.x - a.x)),
                                                  float(a.y + enter * (b.y - a.y)),
                                                  float(a.z + enter * (b.z - a.z))));
        }
    }
    Rate(state, kPoints);
}

void BM_Cuboid_SweptCollision(benchmark::State& state) {
    const ColliderPtr box = DefaultBox();
    box->Animation().SetKeyFrame("position", 0, KtPoint3_32f(0, 0, 0));
    box->Animation().SetKeyFrame("position", 40, KtPoint3_32f(0, 30, 0));
    box->Update(nullptr, nullptr, 40.0);
    for (auto _ : state) {
        for (const KtPoint3_32f& p : Points()) {
            KtPoint3_32f point;
            KtVector3_32f normal;
            benchmark::DoNotOptimize(box->SweptCollision(p, point, normal));
        }
    }
    Rate(state, kPoints);
}

} // namespace

BENCHMARK(BM_NoiseField_Build)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NoiseField_Build_LatticeDrawsOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NoiseField_Sample);
BENCHMARK(BM_NoiseField_Sample_BareLatticeLookups);
BENCHMARK(BM_Turbulence_Force);
BENCHMARK(BM_Turbulence_Force_BareSample);
BENCHMARK(BM_Cuboid_Collision);
BENCHMARK(BM_Cuboid_Collision_BareSlabs);
BENCHMARK(BM_Cuboid_SweptCollision);

int main(int argc, char** argv) {
    return benchsupport::RunInterleaved(argc, argv);
}
