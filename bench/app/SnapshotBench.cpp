// One value change of a clip in a sequence of 10, 1,000 and 10,000 one-frame clips, on the thread
// that edits the document: the setter alone (the bare baseline), the setter and the snapshot the
// render lanes would take after it, and, for scale, the whole project's text that a lane's copy
// cost before there were snapshots. Counters: the clips and assets each snapshot copied.
// Then an export queued after the change, on the same thread: with the project's text, as a job
// took it before, and with a snapshot, as it takes it now (each with the media frames counted and
// the conformed sounds taken, which both do); and on a lane, the copy of the project read from that
// text beside the copy assembled from that snapshot.

#include "BigProjects.h"

#include <common/application/ProjectFile.h>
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

void QueueWithText(benchmark::State& state) {
    Scene& scene = SceneOf(int(state.range(0)));
    std::int64_t step = 0;
    for (auto _ : state) {
        Change(scene, ++step);
        benchmark::DoNotOptimize(scene.made->Serialize());
        benchmark::DoNotOptimize(oxel::ui::common::CountMediaFrames(*scene.made));
        benchmark::DoNotOptimize(oxel::ui::common::TakeConformedSounds(*scene.made));
    }
}

void QueueWithSnapshot(benchmark::State& state) {
    Scene& scene = SceneOf(int(state.range(0)));
    std::int64_t step = 0;
    for (auto _ : state) {
        Change(scene, ++step);
        benchmark::DoNotOptimize(scene.made->Snapshot());
        benchmark::DoNotOptimize(oxel::ui::common::CountMediaFrames(*scene.made));
        benchmark::DoNotOptimize(oxel::ui::common::TakeConformedSounds(*scene.made));
    }
}

void LaneCopyFromText(benchmark::State& state) {
    Scene& scene = SceneOf(int(state.range(0)));
    const std::wstring text = scene.made->Serialize();
    const oxel::ui::common::CountedMediaFrames counted = oxel::ui::common::CountMediaFrames(*scene.made);
    for (auto _ : state)
        benchmark::DoNotOptimize(oxel::ui::common::LoadProjectCopy(text, nullptr, counted));
}

void LaneCopyFromSnapshot(benchmark::State& state) {
    Scene& scene = SceneOf(int(state.range(0)));
    const project::ProjectSnapshotPtr snapshot = scene.made->Snapshot();
    const oxel::ui::common::CountedMediaFrames counted = oxel::ui::common::CountMediaFrames(*scene.made);
    for (auto _ : state)
        benchmark::DoNotOptimize(oxel::ui::common::LoadProjectCopy(*snapshot, nullptr, counted));
}

void Sizes(benchmark::internal::Benchmark* b) {
    b->Arg(10)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
}

} // namespace

BENCHMARK(SetterAlone)->Apply(Sizes);
BENCHMARK(SetterAndSnapshot)->Apply(Sizes);
BENCHMARK(SetterAndWholeText)->Apply(Sizes)->Iterations(3);
BENCHMARK(QueueWithText)->Apply(Sizes)->Iterations(3);
BENCHMARK(QueueWithSnapshot)->Apply(Sizes);
BENCHMARK(LaneCopyFromText)->Apply(Sizes)->Iterations(3);
BENCHMARK(LaneCopyFromSnapshot)->Apply(Sizes)->Iterations(3);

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
