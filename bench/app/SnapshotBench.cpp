// One value change of a clip in a sequence of 10, 1,000 and 10,000 one-frame clips, on the thread
// that edits the document: the setter alone (the bare baseline), the setter and the snapshot the
// render lanes would take after it, and, for scale, the whole project's text that a lane's copy
// cost before there were snapshots. Counters: the clips and assets each snapshot copied.

#include "BigProjects.h"

#include <common/document/EarlyInit.h>

#include <project/ProjectSnapshot.h>
#include <project/PropertyKeys.h>
#include <project/PropertyManager.h>

#include <QApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <map>

namespace project = oxel::project;

namespace {

QTemporaryDir& Folder() {
    static QTemporaryDir folder;
    return folder;
}

// One project per size, built once; the value changed is the opacity of the middle clip.
struct Scene {
    project::ProjectPtr made;
    project::SequenceObjectPtr clip;
};

Scene& SceneOf(int clips) {
    static std::map<int, Scene> scenes;
    Scene& scene = scenes[clips];
    if (!scene.made) {
        scene.made = project::Project::Create(nullptr);
        bigprojects::AddClips(scene.made, bigprojects::Reel(Folder().filePath(QStringLiteral("reel.avi"))),
                              clips);
        const project::SequenceObjectList& objects = scene.made->Sequence()->VideoTracks()[0]->Objects();
        scene.clip = objects[objects.Count() / 2];
        scene.made->Snapshot();
    }
    return scene;
}

void Change(Scene& scene, std::int64_t step) {
    scene.clip->Properties().SetStaticValue(project::keys::kOpacity,
                                            project::PropertyValue(float(step % 100)));
}

void SetterAlone(benchmark::State& state) {
    Scene& scene = SceneOf(int(state.range(0)));
    std::int64_t step = 0;
    for (auto _ : state)
        Change(scene, ++step);
}

void SetterAndSnapshot(benchmark::State& state) {
    Scene& scene = SceneOf(int(state.range(0)));
    std::int64_t step = 0;
    std::size_t clips = 0;
    std::size_t assets = 0;
    for (auto _ : state) {
        Change(scene, ++step);
        const project::ProjectSnapshotPtr snapshot = scene.made->Snapshot();
        clips += snapshot->CopiedClips();
        assets += snapshot->CopiedAssets();
        benchmark::DoNotOptimize(snapshot.get());
    }
    state.counters["clips copied"] = benchmark::Counter(double(clips), benchmark::Counter::kAvgIterations);
    state.counters["assets copied"] = benchmark::Counter(double(assets), benchmark::Counter::kAvgIterations);
}

void SetterAndWholeText(benchmark::State& state) {
    Scene& scene = SceneOf(int(state.range(0)));
    std::int64_t step = 0;
    for (auto _ : state) {
        Change(scene, ++step);
        benchmark::DoNotOptimize(scene.made->Serialize());
    }
}

void Sizes(benchmark::internal::Benchmark* b) {
    b->Arg(10)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
}

} // namespace

BENCHMARK(SetterAlone)->Apply(Sizes);
BENCHMARK(SetterAndSnapshot)->Apply(Sizes);
BENCHMARK(SetterAndWholeText)->Apply(Sizes)->Iterations(3);

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    oxel::ui::common::EarlyInit();
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
