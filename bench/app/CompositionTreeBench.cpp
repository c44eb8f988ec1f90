// The composite shot's one full walk of its property tree: a current-time change delivered through
// the model to the layer timeline's tree, with 2 and 200 layers and every group unfolded, which
// refreshes every key-framable row that carries its widget at its layer's time (every row of the
// small shot; of the large one those in view and the spares the tree keeps: a row given its widget
// later is refreshed then). The bare baseline does what such a change must do for the same rows: evaluate
// each property at its layer's time with ValueAtTime, compare it with the value the row last showed and,
// where it differs, keep it and set it on a slider control of its own, and read whether the property is
// animated and has a key frame at that time (the state of the row's key-frame button). Half of the layers'
// opacity is key-framed, so that some rows change their shown value and the others keep it. And opening a
// shot of 100, 300 and 1,000 layers in the real composite-shot panel, shown at 1200 x 500, until the rows in
// view carry their widgets, against the bare baseline of what the panel must hold for such a shot: a shown
// QTreeWidget of as many plain rows and a shown graphics view of as many plain track items, one per layer.
// Counter: the row widgets made. Beside them the same panel with a widget asked of every layer row, which is
// what the panel made before it drew the rows out of view (at 100 and 300 layers: 1,000 takes about a
// minute). And paging down the list of the open 1,000-layer shot, against the bare tree and view paged the
// same way.

#include "InterleavedRuns.h"

#include <composition/CompositionModel.h>
#include <composition/CompositionPanel.h>
#include <composition/LayerTimelinePropertyTree.h>

#include <common/document/EarlyInit.h>
#include <common/document/OxelDocument.h>
#include <kit/SliderControl.h>

#include <project/AssetLayer.h>
#include <project/CompositionAsset.h>
#include <project/KeyFrameList.h>
#include <project/Project.h>
#include <project/PropertyManager.h>
#include <project/SolidAsset.h>

#include <QApplication>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QHBoxLayout>
#include <QScrollBar>
#include <QTreeWidgetItemIterator>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace oxel;
using namespace oxel::ui;

namespace {

struct Shot {
    explicit Shot(int layers) {
        document->SetProject(project);
        project->Assets().AddAsset(plane);
        project->Assets().AddAsset(shot);
        for (int i = 0; i < layers; ++i) {
            const auto layer = project::AssetLayer::Create(plane);
            if (i % 2 == 0) {
                layer->Animation().AddKeyFrame("opacity", project::KeyFrame(0, 0.0f));
                layer->Animation().AddKeyFrame("opacity", project::KeyFrame(4000, 100.0f));
            }
            layer->SetParentComposition(shot);
            shot->AddLayer(layer);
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
        QCoreApplication::processEvents();
        // What the walk refreshes: every key-framable property row of the layers with its widget.
        for (const project::LayerPtr& layer : shot->Layers())
            for (const std::string& key : layer->Animation().PropertyNames()) {
                const common::TreeItemPtr row = model->PropertyItem(layer->ID(), key);
                if (row != model->RootItem() && (row->RowOptions() & common::TreeItem::CanKeyFrame) &&
                    tree.ValueWidget(row->ObjectID()) != nullptr)
                    rows.push_back({layer, key});
            }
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

// Made on first use and gone before the application object.
std::map<int, std::unique_ptr<Shot>> theShots;

Shot& TheShot(int layers) {
    std::unique_ptr<Shot>& shot = theShots[layers];
    if (!shot)
        shot = std::make_unique<Shot>(layers);
    return *shot;
}

void TreeCurrentTimeWalk(benchmark::State& state) {
    Shot& shot = TheShot(int(state.range(0)));
    int frame = 0;
    for (auto _ : state) {
        frame = (frame + 7) % 100;
        shot.MoveTo(frame);
    }
    state.counters["rows"] = double(shot.rows.size());
    state.SetItemsProcessed(state.iterations() * std::int64_t(shot.rows.size()));
}

void BareValueAtTime(benchmark::State& state) {
    Shot& shot = TheShot(int(state.range(0)));
    std::shared_ptr<project::AbstractExpressionEngine> engine;
    std::vector<project::PropertyValue> shown;
    std::vector<std::unique_ptr<common::SliderControl>> controls;
    for (const Shot::Row& row : shot.rows) {
        shown.push_back(row.layer->Animation().ValueAtTime(row.key.c_str(), 0, engine, shot.shot));
        controls.push_back(std::make_unique<common::SliderControl>(
            1002, 1001, -2147483648.0, 2147483647.0, QString(), QString(), QList<double>{0.0, 0.5, 1.0},
            QColor(), QColor()));
    }
    int frame = 0;
    for (auto _ : state) {
        frame = (frame + 7) % 100;
        shot.shot->SetCurrentTimeIndicator(frame);
        for (std::size_t i = 0; i < shot.rows.size(); ++i) {
            const Shot::Row& row = shot.rows[i];
            project::PropertyManager& properties = row.layer->Animation();
            const int time = row.layer->PlayheadRelativeTime(shot.project->Assets());
            project::PropertyValue value = properties.ValueAtTime(row.key.c_str(), time, engine, shot.shot);
            if (!(value == shown[i])) {
                if (const float* number = boost::get<float>(&value))
                    controls[i]->SetValue(QVariant(*number));
                shown[i] = std::move(value);
            }
            const project::KeyFrameList& keys = properties.KeyFrames(row.key.c_str());
            benchmark::DoNotOptimize(!keys.IsEmpty() && keys.Exists(time));
        }
    }
    state.counters["rows"] = double(shot.rows.size());
    state.SetItemsProcessed(state.iterations() * std::int64_t(shot.rows.size()));
}

// A document holding a shot of that many layers of one plane, the model made at each opening.
struct ShotToOpen {
    explicit ShotToOpen(int layers) {
        document->SetProject(project);
        project->Assets().AddAsset(plane);
        project->Assets().AddAsset(shot);
        for (int i = 0; i < layers; ++i) {
            const auto layer = project::AssetLayer::Create(plane);
            layer->SetName(L"Layer " + std::to_wstring(i));
            layer->SetParentComposition(shot);
            shot->AddLayer(layer);
        }
    }
    ~ShotToOpen() { document->SetProject(nullptr); }

    std::shared_ptr<common::OxelDocument> document = std::make_shared<common::OxelDocument>(nullptr);
    project::ProjectPtr project = project::Project::Create(nullptr);
    project::SolidAssetPtr plane =
        project::SolidAsset::Create(L"Plane", {1.0f, 0.0f, 0.0f, 1.0f}, 64, 64, project::PAR_Square);
    project::CompositionAssetPtr shot =
        project::CompositionAsset::Create(L"Shot", project::AudioVideoSettings::Preset_PAL, 250);
};

void Settle() {
    for (int turn = 0; turn < 4; ++turn)
        QCoreApplication::processEvents();
}

void OpenShotInPanel(benchmark::State& state, bool widgetPerRow) {
    const int layers = int(state.range(0));
    ShotToOpen open(layers);
    int rowWidgets = 0;
    for (auto _ : state) {
        auto model = std::make_shared<composition::CompositionModel>(open.document, open.shot);
        auto panel = std::make_unique<composition::CompositionPanel>(model, open.shot->ID());
        panel->resize(1200, 500);
        panel->show();
        int made = 0;
        if (widgetPerRow) {
            for (const project::LayerPtr& layer : open.shot->Layers())
                panel->LayerTree()->EnsureRowWidget(layer->ID());
            made = panel->LayerTree()->RowWidgetCount();
        }
        Settle();
        state.PauseTiming();
        rowWidgets = std::max(made, panel->LayerTree()->RowWidgetCount());
        if (panel->LayerTree()->topLevelItemCount() != layers || rowWidgets == 0)
            state.SkipWithError("rows or widgets missing");
        panel.reset();
        model.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    state.counters["row_widgets"] = rowWidgets;
}

void BareRowsAndTracks(benchmark::State& state) {
    const int layers = int(state.range(0));
    ShotToOpen open(layers);
    for (auto _ : state) {
        auto window = std::make_unique<QWidget>();
        window->resize(1200, 500);
        auto* layout = new QHBoxLayout(window.get());
        auto* tree = new QTreeWidget();
        tree->setColumnCount(2);
        auto* scene = new QGraphicsScene(window.get());
        auto* view = new QGraphicsView(scene);
        layout->addWidget(tree);
        layout->addWidget(view);
        window->show();
        int row = 0;
        for (const project::LayerPtr& layer : open.shot->Layers()) {
            new QTreeWidgetItem(tree, QStringList{QString::fromStdWString(layer->Name())});
            scene->addRect(0, 20 * row++, 10000, 20);
        }
        Settle();
        state.PauseTiming();
        window.reset();
        state.ResumeTiming();
    }
    state.counters["row_widgets"] = 0;
}

// One page down the layer list of the open shot of 1,000 layers per step, wrapping at the end,
// until the rows then in view carry their widgets, against the bare baseline of scrolling the
// bare tree and graphics view of as many rows the same way. Counter: the row widgets held.
void ScrollShotInPanel(benchmark::State& state) {
    const int layers = int(state.range(0));
    ShotToOpen open(layers);
    auto model = std::make_shared<composition::CompositionModel>(open.document, open.shot);
    auto panel = std::make_unique<composition::CompositionPanel>(model, open.shot->ID());
    panel->resize(1200, 500);
    panel->show();
    Settle();
    QScrollBar* bar = panel->LayerTree()->verticalScrollBar();
    const int page = std::max(1, bar->pageStep());
    for (auto _ : state) {
        bar->setValue(bar->value() + page > bar->maximum() ? 0 : bar->value() + page);
        Settle();
    }
    state.counters["row_widgets"] = panel->LayerTree()->RowWidgetCount();
    panel.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void BareScroll(benchmark::State& state) {
    const int layers = int(state.range(0));
    QWidget window;
    window.resize(1200, 500);
    auto* layout = new QHBoxLayout(&window);
    auto* tree = new QTreeWidget();
    tree->setColumnCount(2);
    auto* scene = new QGraphicsScene(&window);
    auto* view = new QGraphicsView(scene);
    layout->addWidget(tree);
    layout->addWidget(view);
    for (int row = 0; row < layers; ++row) {
        new QTreeWidgetItem(tree, QStringList{QStringLiteral("Layer %1").arg(row)});
        scene->addRect(0, 20 * row, 10000, 20);
    }
    window.show();
    Settle();
    QScrollBar* bar = tree->verticalScrollBar();
    const int page = std::max(1, bar->pageStep());
    for (auto _ : state) {
        const int value = bar->value() + page > bar->maximum() ? 0 : bar->value() + page;
        bar->setValue(value);
        view->verticalScrollBar()->setValue(value * 20);
        Settle();
    }
    state.counters["row_widgets"] = 0;
}

BENCHMARK_CAPTURE(OpenShotInPanel, drawn, false)
    ->Arg(100)
    ->Arg(300)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->Repetitions(3);
BENCHMARK_CAPTURE(OpenShotInPanel, widget_per_row, true)
    ->Arg(100)
    ->Arg(300)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(1);
BENCHMARK(BareRowsAndTracks)
    ->Arg(100)
    ->Arg(300)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->Repetitions(3);

BENCHMARK(ScrollShotInPanel)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(50);
BENCHMARK(BareScroll)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(50);

BENCHMARK(TreeCurrentTimeWalk)->Arg(2)->Arg(200)->Unit(benchmark::kMicrosecond);
BENCHMARK(BareValueAtTime)->Arg(2)->Arg(200)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    oxel::ui::common::EarlyInit();
    QApplication app(argc, argv);
    const int result = benchsupport::RunInterleaved(argc, argv);
    theShots.clear();
    return result;
}
