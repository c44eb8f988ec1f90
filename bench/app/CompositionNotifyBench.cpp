// An intermediate (mode 0) property change of one layer delivered through the composition model to
// five observers, in a shot of 2 layers and in one of 200, against the bare baseline: the same five
// observers' operation called directly with the same record. The model's share is its hooks (the
// change observer's coalescing, the rows' modified state) and the delivery; every look-up in them
// is a hash look-up, so the 200-layer figure should stay close to the 2-layer one.

#include "InterleavedRuns.h"

#include <composition/CompositionModel.h>

#include <project/CompositionAsset.h>
#include <project/GradeLayer.h>

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

using namespace oxel;
using namespace oxel::ui;
using Notification = common::CommonModel::Notification;

namespace {

constexpr int kObservers = 5;

class CountingObserver : public common::CommonModel::Observer {
public:
    void OnPropertyChanged(const Notification& n) override {
        count += n.key.size();
        benchmark::DoNotOptimize(count);
    }
    std::size_t count = 0;
};

struct Shot {
    explicit Shot(int layers) {
        for (int i = 0; i < layers; ++i) {
            const project::LayerPtr layer = project::GradeLayer::Create(L"Grade", 64, 64);
            layer->SetParentComposition(shot);
            shot->Layers().Append(layer);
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
    for (auto _ : state) {
        const Notification n{type,      layer->ID(),   QVariant(), common::DataFieldNone,
                             "opacity", kcore::KtID(), 0};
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
