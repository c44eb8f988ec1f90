// The composite shot's one full walk of its property tree: a current-time change delivered through
// the model to the layer timeline's tree, with 50 layers and every group unfolded, which refreshes
// every key-framable row at its layer's time. The bare baseline evaluates the same properties at
// the same times with ValueAtTime and nothing else. Half of the layers' opacity is key-framed, so
// that some rows change their shown value and the others keep it.

#include "InterleavedRuns.h"

#include <composition/CompositionModel.h>
#include <composition/LayerTimelinePropertyTree.h>

#include <common/EarlyInit.h>
#include <common/OxelDocument.h>

#include <project/AssetLayer.h>
#include <project/CompositionAsset.h>
#include <project/KeyFrameList.h>
#include <project/Project.h>
#include <project/PropertyManager.h>
#include <project/SolidAsset.h>

#include <QApplication>
#include <QTreeWidgetItemIterator>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

using namespace oxel;
using namespace oxel::ui;

namespace {

constexpr int kLayers = 50;

struct Shot {
    Shot() {
        document->SetProject(project);
        project->Assets().All().Append(plane);
        project->Assets().All().Append(shot);
        for (int i = 0; i < kLayers; ++i) {
            const auto layer = project::AssetLayer::Create(plane);
            if (i % 2 == 0) {
                layer->Animation().KeyFrames("opacity").Add(project::KeyFrame(0, 0.0f));
                layer->Animation().KeyFrames("opacity").Add(project::KeyFrame(4000, 100.0f));
            }
            layer->SetParentComposition(shot);
            shot->Layers().Append(layer);
        }
        tree.SetModel(model);
        model->Initialize();
        tree.resize(600, 800);
        // Every row unfolded; the rows below a folded row are built when it unfolds.
        for (int round = 0; round < 10; ++round) {
            bool unfolded = false;
            for (QTreeWidgetItemIterator it(&tree); *it != nullptr; ++it)
                if (!(*it)->isExpanded()) {
                    (*it)->setExpanded(true);
                    unfolded = true;
                }
            if (!unfolded)
                break;
        }
        tree.show();
        QCoreApplication::processEvents();
        // What the walk refreshes: every key-framable property row of the layers.
        for (const project::LayerPtr& layer : shot->Layers())
            for (const std::string& key : layer->Animation().PropertyNames())
                if (model->PropertyItem(layer->ID(), key) != model->RootItem() &&
                    (model->PropertyItem(layer->ID(), key)->RowOptions() & common::TreeItem::CanKeyFrame))
                    rows.push_back({layer, key});
    }
    ~Shot() {
        tree.SetModel(nullptr);
        document->SetProject(nullptr);
    }

    struct Row {
        project::LayerPtr layer;
        std::string key;
    };

    void MoveTo(int frame) {
        shot->SetCurrentTimeIndicator(frame);
        model->NotifyDataChanged(common::DataTypeCompositionAsset, shot->ID(),
                                 common::DataFieldCompositionCti, 1, frame);
    }

    std::shared_ptr<common::OxelDocument> document = std::make_shared<common::OxelDocument>(nullptr);
    project::ProjectPtr project = project::Project::Create(nullptr);
    project::SolidAssetPtr plane =
        project::SolidAsset::Create(L"Plane", {1.0f, 0.0f, 0.0f, 1.0f}, 64, 64, project::PAR_Square);
    project::CompositionAssetPtr shot =
        project::CompositionAsset::Create(L"Shot", project::AudioVideoSettings::Preset_PAL, 250);
    composition::CompositionModelPtr model = std::make_shared<composition::CompositionModel>(document, shot);
    composition::LayerTimelinePropertyTree tree{kcore::KtID::Generate()};
    std::vector<Row> rows;
};

// Made in main() and gone before the application object.
std::unique_ptr<Shot> theShot;

Shot& TheShot() {
    return *theShot;
}

void TreeCurrentTimeWalk(benchmark::State& state) {
    Shot& shot = TheShot();
    int frame = 0;
    for (auto _ : state) {
        frame = (frame + 7) % 100;
        shot.MoveTo(frame);
    }
    state.counters["rows"] = double(shot.rows.size());
    state.SetItemsProcessed(state.iterations() * std::int64_t(shot.rows.size()));
}

void BareValueAtTime(benchmark::State& state) {
    Shot& shot = TheShot();
    std::shared_ptr<project::AbstractExpressionEngine> engine;
    int frame = 0;
    for (auto _ : state) {
        frame = (frame + 7) % 100;
        shot.shot->SetCurrentTimeIndicator(frame);
        for (const Shot::Row& row : shot.rows) {
            const int time = row.layer->PlayheadRelativeTime(shot.project->Assets());
            benchmark::DoNotOptimize(
                row.layer->Animation().ValueAtTime(row.key.c_str(), time, engine, shot.shot));
        }
    }
    state.counters["rows"] = double(shot.rows.size());
    state.SetItemsProcessed(state.iterations() * std::int64_t(shot.rows.size()));
}

BENCHMARK(TreeCurrentTimeWalk)->Unit(benchmark::kMicrosecond);
BENCHMARK(BareValueAtTime)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    oxel::ui::common::EarlyInit();
    QApplication app(argc, argv);
    theShot = std::make_unique<Shot>();
    const int result = benchsupport::RunInterleaved(argc, argv);
    theShot.reset();
    return result;
}
