// One value change of a clip in a sequence of 10, 1,000 and 10,000 one-frame clips, on the thread
// that edits the document: the setter alone (the bare baseline), the setter and the snapshot the
// render lanes would take after it, and, for scale, the whole project's text that a lane's copy
// cost before there were snapshots. Counters: the clips and assets each snapshot copied.
// One value change of the middle layer of a composite shot of 1, 100 and 1,000 layers (a solid with
// an effect each) in projects of 10, 1,000 and 10,000 clips: the setter alone (the bare baseline),
// the setter and its snapshot on the program's thread, and the follow of a lane's own copy to that
// snapshot on a thread of its own (its CPU time), and for scale one copy of the whole shot. Counters:
// the layers each copied, the bytes each allocated against the bytes of one copy of the changed
// layer, and the effect module's messages on the program's thread (a module's lock is only taken
// inside one, so none means no wait on a lane).
// Then an export queued after the change, on the same thread: with the project's text, as a job
// took it before, and with a snapshot, as it takes it now (each with the media frames counted and
// the conformed sounds taken, which both do); and on a lane, the copy of the project read from that
// text beside the copy assembled from that snapshot.

#include "BigProjects.h"

#include <common/document/EarlyInit.h>
#include <common/lanes/ProjectCopies.h>

#include <project/testing/FakePlugin.h>

#include <project/AssetLayer.h>
#include <project/CompositionAsset.h>
#include <project/EffectInstance.h>
#include <project/ProjectSnapshot.h>
#include <project/PropertyKeys.h>
#include <project/PropertyManager.h>
#include <project/SolidAsset.h>

#include <QApplication>
#include <QTemporaryDir>

#include "Forms.h"

#include <benchmark/benchmark.h>

#include <condition_variable>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <map>
#include <mutex>
#include <new>
#include <thread>
#include <utility>

// Every allocation of the program counted on the thread that makes it: what a snapshot or a follow
// copies is what it allocates.
namespace {
thread_local std::size_t allocatedBytes = 0;
}
void* operator new(std::size_t size) {
    allocatedBytes += size;
    if (void* block = std::malloc(size ? size : 1))
        return block;
    throw std::bad_alloc();
}
void operator delete(void* block) noexcept {
    std::free(block);
}
void operator delete(void* block, std::size_t) noexcept {
    std::free(block);
}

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
        project::SequenceObjectList& objects = scene.made->Sequence()->VideoTracks()[0]->Objects();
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

// --- one layer of a composite shot -------------------------------------------------------------

double ThreadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// A thread of its own that runs one piece of work at a time, as a render lane does, and says how
// much CPU time and how many bytes of allocation the work took there.
class LaneThread {
public:
    LaneThread() : thread_([this] { Loop(); }) {}
    ~LaneThread() {
        {
            const std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }
    std::pair<double, std::size_t> Run(std::function<void()> work) {
        std::unique_lock lock(mutex_);
        work_ = std::move(work);
        wake_.notify_all();
        done_.wait(lock, [this] { return !work_; });
        return {seconds_, bytes_};
    }

private:
    void Loop() {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return stop_ || work_; });
            if (stop_)
                return;
            const double start = ThreadSeconds();
            const std::size_t before = allocatedBytes;
            work_();
            seconds_ = ThreadSeconds() - start;
            bytes_ = allocatedBytes - before;
            work_ = nullptr;
            done_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    std::function<void()> work_;
    bool stop_ = false;
    double seconds_ = 0.0;
    std::size_t bytes_ = 0;
    std::thread thread_;
};

// A project of clips with a shot of layers, built once per size, and a lane's own copy of it that
// follows its snapshots. The value changed is the opacity of the middle layer.
struct ShotScene {
    std::shared_ptr<project::testsupport::FakePlugin> module;
    project::ProjectPtr made;
    project::LayerPtr changed;
    std::size_t layerBytes = 0;
    project::ProjectSnapshotPtr followed;
    project::ProjectPtr laneCopy;
    std::unique_ptr<LaneThread> lane;
};

ShotScene& ShotOf(int layers, int clips) {
    static std::map<std::pair<int, int>, ShotScene> scenes;
    ShotScene& scene = scenes[{layers, clips}];
    if (scene.made)
        return scene;
    scene.module =
        std::make_shared<project::testsupport::FakePlugin>(L"Glow", project::AbstractPlugin::VersionInfo{});
    scene.module->Properties().CreateProperty("radius", 5.0f, project::PropertyManager::Animatable);
    scene.made = project::Project::Create(nullptr);
    bigprojects::AddClips(scene.made, bigprojects::Reel(Folder().filePath(QStringLiteral("reel.avi"))),
                          clips);
    const auto solid =
        project::SolidAsset::Create(L"Grey", {0.5f, 0.5f, 0.5f, 1.0f}, 64, 64, project::PAR_Square);
    scene.made->Assets().AddAsset(solid);
    const auto shot =
        project::CompositionAsset::Create(L"Shot", project::AudioVideoSettings::Preset_HD720_25, 100);
    for (int l = 0; l < layers; ++l) {
        const auto layer = project::AssetLayer::Create(solid);
        layer->SetParentComposition(shot->ID());
        layer->AddEffect(project::EffectInstance::Create(scene.module));
        shot->AddLayer(layer);
    }
    scene.made->Assets().AddAsset(shot);
    scene.changed = *std::next(shot->Layers().begin(), layers / 2);
    const std::size_t before = allocatedBytes;
    benchmark::DoNotOptimize(scene.changed->Keep(project::EffectCopy::DataOnly));
    scene.layerBytes = allocatedBytes - before;
    scene.followed = scene.made->Snapshot();
    scene.lane = std::make_unique<LaneThread>();
    scene.lane->Run(
        [&scene] { scene.laneCopy = oxel::ui::common::LoadProjectCopy(*scene.followed, nullptr); });
    return scene;
}

void ChangeLayer(ShotScene& scene, std::int64_t step) {
    scene.changed->Animation().SetStaticValue(project::keys::kOpacity,
                                              project::PropertyValue(double(step % 100) / 100.0));
}

void ShotSetterAlone(benchmark::State& state) {
    ShotScene& scene = ShotOf(int(state.range(0)), int(state.range(1)));
    std::int64_t step = 0;
    for (auto _ : state)
        ChangeLayer(scene, ++step);
}

void ShotSetterAndSnapshot(benchmark::State& state) {
    ShotScene& scene = ShotOf(int(state.range(0)), int(state.range(1)));
    std::int64_t step = 0;
    std::size_t layers = 0;
    std::size_t bytes = 0;
    const std::size_t messages = scene.module->calls.size();
    for (auto _ : state) {
        const std::size_t before = allocatedBytes;
        ChangeLayer(scene, ++step);
        const project::ProjectSnapshotPtr snapshot = scene.made->Snapshot();
        bytes += allocatedBytes - before;
        layers += snapshot->CopiedLayers();
        benchmark::DoNotOptimize(snapshot.get());
    }
    state.counters["layers copied"] = benchmark::Counter(double(layers), benchmark::Counter::kAvgIterations);
    state.counters["bytes"] = benchmark::Counter(double(bytes), benchmark::Counter::kAvgIterations);
    state.counters["layer bytes"] = double(scene.layerBytes);
    state.counters["module messages"] = double(scene.module->calls.size() - messages);
}

// For scale: one copy of the whole shot, as the snapshot and then the lane made before a snapshot
// shared its unchanged layers (then with every effect set up with its module besides).
void ShotWholeCopy(benchmark::State& state) {
    ShotScene& scene = ShotOf(int(state.range(0)), int(state.range(1)));
    const project::AssetPtr shot = scene.made->Assets().GetByID(scene.changed->ParentCompositionID());
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::size_t before = allocatedBytes;
        benchmark::DoNotOptimize(shot->Keep(project::EffectCopy::DataOnly));
        bytes += allocatedBytes - before;
    }
    state.counters["bytes"] = benchmark::Counter(double(bytes), benchmark::Counter::kAvgIterations);
}

// The lane's follow alone, timed by the lane thread's CPU clock; the change and its snapshot are
// made on this thread between the follows and not counted.
void ShotLaneFollow(benchmark::State& state) {
    ShotScene& scene = ShotOf(int(state.range(0)), int(state.range(1)));
    std::int64_t step = 0;
    std::size_t bytes = 0;
    bool followedAll = true;
    for (auto _ : state) {
        ChangeLayer(scene, ++step);
        const project::ProjectSnapshotPtr next = scene.made->Snapshot();
        const auto [seconds, allocated] = scene.lane->Run([&scene, &next, &followedAll] {
            followedAll = followedAll &&
                          oxel::ui::common::FollowProjectCopy(*scene.laneCopy, *scene.followed, *next, {});
        });
        scene.followed = next;
        state.SetIterationTime(seconds);
        bytes += allocated;
    }
    if (!followedAll)
        state.SkipWithError("the lane's copy could not follow");
    state.counters["bytes"] = benchmark::Counter(double(bytes), benchmark::Counter::kAvgIterations);
    state.counters["layer bytes"] = double(scene.layerBytes);
}

void ShotSizes(benchmark::internal::Benchmark* b) {
    for (const int layers : {1, 100, 1000})
        for (const int clips : {10, 1000, 10000})
            b->Args({layers, clips});
    b->ArgNames({"layers", "clips"})->Unit(benchmark::kMicrosecond);
}

} // namespace

BENCHMARK(SetterAlone)->Apply(Sizes);
BENCHMARK(SetterAndSnapshot)->Apply(Sizes);
BENCHMARK(SetterAndWholeText)->Apply(Sizes)->Iterations(3);
BENCHMARK(QueueWithText)->Apply(Sizes)->Iterations(3);
BENCHMARK(QueueWithSnapshot)->Apply(Sizes);
BENCHMARK(LaneCopyFromText)->Apply(Sizes)->Iterations(3);
BENCHMARK(LaneCopyFromSnapshot)->Apply(Sizes)->Iterations(3);
BENCHMARK(ShotSetterAlone)->Apply(ShotSizes);
BENCHMARK(ShotSetterAndSnapshot)->Apply(ShotSizes);
BENCHMARK(ShotLaneFollow)->Apply(ShotSizes)->UseManualTime();
BENCHMARK(ShotWholeCopy)->Apply(ShotSizes);

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    oxel::ui::common::EarlyInit();
    QApplication app(argc, argv);
    if (!benchsupport::Initialize(argc, argv))
        return 1;
    benchsupport::RunBenchmarks();
    benchmark::Shutdown();
    return 0;
}
