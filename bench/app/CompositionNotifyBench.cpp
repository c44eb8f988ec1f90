// An intermediate (mode 0) property change of one layer delivered through the composition model to
// five observers, in a shot of 2 layers and in one of 200, against the bare baseline of what such a
// change must do: read whether the property is now modified (key-framed or off its default) from
// its object's properties, find the one row entry of that (object, key) in a plain hash of every
// property of the shot and set it when it differs, keep the change and the time it came as the
// change observer does, and call the same five observers directly with the same record. Every
// look-up on both sides is a hash look-up, so the 200-layer figure should stay close to the
// 2-layer one.

#include "InterleavedRuns.h"
#include "NotifyBenchBaseline.h"

#include <composition/CompositionModel.h>

#include <project/CompositionAsset.h>
#include <project/GradeLayer.h>
#include <project/PropertyManager.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHash>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

using namespace oxel;
using namespace oxel::ui;
using namespace notifybench;

namespace {

struct Shot {
    explicit Shot(int layers) {
        for (int i = 0; i < layers; ++i) {
            const project::LayerPtr layer = project::GradeLayer::Create(L"Grade", 64, 64);
            layer->SetParentComposition(shot);
            shot->AddLayer(layer);
        }
        model->Initialize();
        for (auto& observer : observers) {
            observer = std::make_unique<CountingObserver>();
            observer->SetModel(model);
        }
    }
    ~Shot() {
        for (auto& observer : observers)
            observer->SetModel(nullptr);
    }
    // The layer in the middle of the list.
    project::LayerPtr Target() const { return shot->Layers()[shot->Layers().Count() / 2]; }

    project::CompositionAssetPtr shot =
        project::CompositionAsset::Create(L"Shot", project::AudioVideoSettings::Preset_PAL, 250);
    std::shared_ptr<ui::composition::CompositionModel> model =
        std::make_shared<ui::composition::CompositionModel>(nullptr, shot);
    std::unique_ptr<CountingObserver> observers[kObservers];
};

void ModelPropertyChange(benchmark::State& state) {
    Shot shot(int(state.range(0)));
    const project::LayerPtr layer = shot.Target();
    const auto type = common::DataType(common::DataTypeAssetLayer + int(layer->Type()));
    for (auto _ : state)
        shot.model->NotifyPropertyChanged(type, layer->ID(), "opacity", kcore::KtID(), common::DataFieldNone,
                                          0);
    state.SetItemsProcessed(state.iterations());
}

void BareObserverCalls(benchmark::State& state) {
    Shot shot(int(state.range(0)));
    const project::LayerPtr layer = shot.Target();
    const auto type = common::DataType(common::DataTypeAssetLayer + int(layer->Type()));
    std::vector<common::CommonModel::Observer*> targets;
    for (auto& observer : shot.observers)
        targets.push_back(observer.get());
    benchmark::DoNotOptimize(targets.data());
    BareHooks hooks;
    for (const project::LayerPtr& each : shot.shot->Layers())
        hooks.Add(each->ID(), each->Animation());
    for (auto _ : state) {
        const Notification n{type,      layer->ID(),   QVariant(), common::DataFieldNone,
                             "opacity", kcore::KtID(), 0};
        hooks.Take(n, layer->Animation());
        for (common::CommonModel::Observer* target : targets)
            target->OnPropertyChanged(n);
    }
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(ModelPropertyChange)->Arg(2)->Arg(200);
BENCHMARK(BareObserverCalls)->Arg(2)->Arg(200);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    return benchsupport::RunInterleaved(argc, argv);
}
