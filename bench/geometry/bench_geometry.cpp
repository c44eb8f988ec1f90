// Scene geometry on the CPU, each case beside a baseline doing the comparable work in the same run:
//   TreeInsertAndWalk / SortByCentreDepth: the 500 3D layer planes of a reference scene put into a
//     primitive tree (splitting where planes cross) and walked back to front for a camera, against
//     sorting the same 500 lists by the squared distance of their centres from the camera.
//   ParticlePassParallel / ParticlePassSerial: the particle geometry pass (motion corners of five
//     samples and the subdivision decision) over 10,000 particle lists on TBB, against the same
//     work list after list on one thread. The ratio is the speed-up.
// Run: build/bin/bench_geometry

#include <geometry/ParticleGeometryPass.h>
#include <geometry/PrimitiveTree.h>

#include "Forms.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

using namespace oxel::glaro::lib;
using kcore::matl::KtMatrix44_32f;
using kcore::matl::KtPoint3_32f;

namespace {

TriangleListPtr Quad(float size, const std::vector<KtMatrix44_32f>& models, std::int32_t kind,
                     std::int32_t order, bool perInstance) {
    const std::vector<KtPoint3_32f> corners = {KtPoint3_32f(0, 0, 0), KtPoint3_32f(size, 0, 0),
                                               KtPoint3_32f(0, size, 0), KtPoint3_32f(size, size, 0)};
    const LayerGeometry geometry = BuildLayerGeometry(order, corners, KtMatrix44_32f(), models, 0.0f);
    return std::make_shared<TriangleList>(kind, geometry, 1, nullptr, nullptr, kcore::KtID(),
                                          std::make_shared<MaterialProperties>(), perInstance, true, false, 0,
                                          0, true, nullptr, std::vector<ClipPlanePtr>{});
}

// 500 planes of 300 x 300 pixels in a 4000-pixel cube, turned by up to 60 degrees: a layered 3D
// composition in which some planes cross others.
const TriangleListVector& ReferenceScene() {
    static const TriangleListVector scene = [] {
        std::mt19937 random(2024);
        std::uniform_real_distribution<float> place(-2000.0f, 2000.0f);
        std::uniform_real_distribution<float> turn(-1.05f, 1.05f);
        TriangleListVector lists;
        for (int i = 0; i < 500; ++i) {
            const KtMatrix44_32f model =
                KtMatrix44_32f::Translation(place(random), place(random), place(random))
                    .Rotate(0, 1, 0, turn(random))
                    .Rotate(1, 0, 0, turn(random))
                    .Translate(-150, -150, 0);
            lists.push_back(Quad(300, {model}, TriangleList::LayerKind, i, false));
        }
        return lists;
    }();
    return scene;
}

ViewFrustumPtr Camera() {
    auto f = std::make_shared<PerspectiveViewFrustum>(KtPoint3_32f(0, 0, 6000), 0, 0, 0, KtPoint3_32f(), 1.0f,
                                                      100000.0f, 0.9f, 16.0f / 9.0f);
    f->UpdateProjection();
    return f;
}

void TreeInsertAndWalk(benchmark::State& state) {
    const TriangleListVector& scene = ReferenceScene();
    const ViewFrustumPtr camera = Camera();
    std::size_t walked = 0;
    for (auto _ : state) {
        PrimitiveTree tree;
        for (const TriangleListPtr& list : scene)
            tree.AddTriangleList(list);
        tree.AppendBackToFront(std::static_pointer_cast<PrimitiveTreeNode3D>(tree.nodes.front()), *camera);
        walked = tree.workingList.size();
        benchmark::DoNotOptimize(tree.workingList.data());
    }
    state.counters["lists walked"] = double(walked);
}
BENCHMARK(TreeInsertAndWalk)->Unit(benchmark::kMicrosecond);

void SortByCentreDepth(benchmark::State& state) {
    const TriangleListVector& scene = ReferenceScene();
    const KtPoint3_32f eye = Camera()->Position();
    for (auto _ : state) {
        TriangleListVector sorted = scene;
        std::sort(sorted.begin(), sorted.end(), [&](const TriangleListPtr& a, const TriangleListPtr& b) {
            const auto depth = [&](const TriangleListPtr& l) {
                const KtPoint3_32f c = l->geometry.coordGenerator->Centroid();
                const float dx = c.x - eye.x, dy = c.y - eye.y, dz = c.z - eye.z;
                return dx * dx + dy * dy + dz * dz;
            };
            return depth(a) > depth(b);
        });
        benchmark::DoNotOptimize(sorted.data());
    }
}
BENCHMARK(SortByCentreDepth)->Unit(benchmark::kMicrosecond);

struct ParticleScene {
    TriangleListVector batch;
    std::vector<ViewFrustumPtr> samples;
    oxel::glaro::lib::Camera render;
};

const ParticleScene& Particles() {
    static const ParticleScene scene = [] {
        ParticleScene s;
        for (int i = 0; i < 5; ++i) {
            auto f =
                std::make_shared<PerspectiveViewFrustum>(KtPoint3_32f(float(i) * 2, 0, 3000), 0, 0, 0,
                                                         KtPoint3_32f(), 1.0f, 100000.0f, 0.9f, 16.0f / 9.0f);
            f->UpdateProjection();
            s.samples.push_back(f);
        }
        s.render.frustum = s.samples.front();
        s.render.imagePlaneWidth = 1920;
        s.render.imagePlaneHeight = 1080;
        std::mt19937 random(7);
        std::uniform_real_distribution<float> place(-1500.0f, 1500.0f);
        std::uniform_real_distribution<float> size(2.0f, 600.0f);
        for (int i = 0; i < 10000; ++i) {
            const KtMatrix44_32f at =
                KtMatrix44_32f::Translation(place(random), place(random), place(random));
            std::vector<KtMatrix44_32f> models;
            for (int k = 0; k < 5; ++k)
                models.push_back(at * KtMatrix44_32f::Translation(float(k) * 3, float(k), 0));
            s.batch.push_back(Quad(size(random), models, TriangleList::ParticleKind, i, true));
        }
        return s;
    }();
    return scene;
}

void ParticlePassParallel(benchmark::State& state) {
    const ParticleScene& s = Particles();
    for (auto _ : state)
        RunParticleGeometryPass(s.batch, s.samples, s.render);
}
BENCHMARK(ParticlePassParallel)->Unit(benchmark::kMillisecond)->UseRealTime();

void ParticlePassSerial(benchmark::State& state) {
    const ParticleScene& s = Particles();
    for (auto _ : state)
        RunParticleGeometryPassSerially(s.batch, s.samples, s.render);
}
BENCHMARK(ParticlePassSerial)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    if (!benchsupport::Initialize(argc, argv))
        return 1;
    benchsupport::RunBenchmarks();
    benchmark::Shutdown();
    return 0;
}
