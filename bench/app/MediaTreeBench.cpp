// The media tree taking a whole bin at once, as when a project opens: the model announces 200
// folders and 2,000 assets into a shown tree, which makes a row and a row widget for each, and the
// bin is then grouped by media kind and back by folder. The assets are planes and still images
// whose files are missing, so that no thumbnail work is queued. Against a bare QTreeWidget given
// the same 2,200 rows, each with a plain widget, nested the same way.
// And a bin of 1,000, 10,000 and 100,000 empty folders taken into a shown tree until the rows in
// view carry their widgets, against a bare QTreeWidget given as many plain rows; counters: the
// row widgets made and the resident memory the step added, in MB. Beside them the same bin with a
// widget asked of every row, which is what the tree made before it drew the rows out of view
// (at 1,000 and 10,000 folders: 100,000 did not end within five minutes).

#include "InterleavedRuns.h"

#include <media/MediaModel.h>
#include <media/MediaTreeWidget.h>

#include <common/document/EarlyInit.h>
#include <common/document/OxelDocument.h>

#include <project/AssetList.h>
#include <project/BinFolder.h>
#include <project/ImageAsset.h>
#include <project/Project.h>
#include <project/SolidAsset.h>

#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QTreeWidget>

#include <benchmark/benchmark.h>

#include <fstream>
#include <malloc.h>
#include <memory>
#include <string>

using namespace oxel::ui::common;
using namespace oxel::ui::media;
namespace project = oxel::project;

namespace {

constexpr int kFolders = 200;
constexpr int kAssetsPerFolder = 10;

std::shared_ptr<OxelDocument> MakeDocument() {
    auto document = std::make_shared<OxelDocument>(nullptr);
    const project::ProjectPtr bin = project::Project::Create(nullptr);
    for (int f = 0; f < kFolders; ++f) {
        auto folder = project::BinFolder::Create(L"Folder " + std::to_wstring(f));
        bin->Assets().Bin().AddFolder(folder);
        for (int a = 0; a < kAssetsPerFolder; ++a) {
            project::AssetPtr asset;
            if (a % 2 == 0)
                asset = project::SolidAsset::Create(L"Plane " + std::to_wstring(f * kAssetsPerFolder + a),
                                                    {0.5f, 0.5f, 0.5f, 1.0f}, 64, 48, project::PAR_Square);
            else
                asset = project::ImageAsset::Create(L"/nowhere/still" +
                                                    std::to_wstring(f * kAssetsPerFolder + a) + L".png");
            asset->SetParentFolderID(folder->ID());
            bin->Assets().AddAsset(asset);
            folder->AddAsset(std::weak_ptr<project::AbstractAsset>(asset));
        }
    }
    document->SetProject(bin);
    return document;
}

void SetGrouping(const MediaModelPtr& model, int mode) {
    const project::ProjectPtr p = model->Project();
    p->Metadata().SetIntegerValue(p->ID(), DataFieldMediaPanelGroupMode, mode);
    model->NotifyDataChanged(DataTypeMediaPanelState, p->ID(), DataFieldMediaPanelGroupMode, 1, QVariant());
}

void PopulateMediaTree(benchmark::State& state) {
    const std::shared_ptr<OxelDocument> document = MakeDocument();
    QWidget window;
    window.resize(400, 800);
    window.show();
    for (auto _ : state) {
        state.PauseTiming();
        auto model = std::make_shared<MediaModel>(document);
        auto tree = std::make_unique<MediaTreeWidget>(model, &window);
        tree->resize(400, 800);
        tree->show();
        tree->CreateTypeGroups();
        tree->SetModel(model, {DataTypeBinFolder, DataTypeMediaAsset, DataTypeImageAsset, DataTypeSolidAsset,
                               DataTypeCompositionAsset, DataTypeMediaPanelState});
        QCoreApplication::processEvents();
        state.ResumeTiming();
        model->Populate();
        SetGrouping(model, MediaTreeWidget::kGroupByMedia);
        SetGrouping(model, MediaTreeWidget::kGroupByFolder);
        QCoreApplication::processEvents();
        state.PauseTiming();
        if (tree->topLevelItemCount() != kFolders + 4)
            state.SkipWithError("wrong row count");
        tree.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
}

void FillBareTree(benchmark::State& state) {
    QWidget window;
    window.resize(400, 800);
    window.show();
    for (auto _ : state) {
        state.PauseTiming();
        auto tree = std::make_unique<QTreeWidget>(&window);
        tree->resize(400, 800);
        tree->show();
        QCoreApplication::processEvents();
        state.ResumeTiming();
        for (int f = 0; f < kFolders; ++f) {
            auto* folder = new QTreeWidgetItem(tree.get(), QStringList{QStringLiteral("Folder %1").arg(f)});
            auto* folderRow = new QLabel(folder->text(0));
            folderRow->setFixedHeight(22);
            tree->setItemWidget(folder, 0, folderRow);
            for (int a = 0; a < kAssetsPerFolder; ++a) {
                auto* item = new QTreeWidgetItem(folder, QStringList{QStringLiteral("Asset %1").arg(a)});
                auto* row = new QLabel(item->text(0));
                row->setFixedHeight(67);
                tree->setItemWidget(item, 0, row);
            }
        }
        QCoreApplication::processEvents();
        state.PauseTiming();
        tree.reset();
        state.ResumeTiming();
    }
}

std::int64_t ResidentKilobytes() {
    malloc_trim(0);
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        std::int64_t value = 0;
        if (key == "VmRSS:" && status >> value)
            return value;
        status.ignore(1 << 20, '\n');
    }
    return 0;
}

std::shared_ptr<OxelDocument> MakeFolderBin(int folders) {
    auto document = std::make_shared<OxelDocument>(nullptr);
    const project::ProjectPtr bin = project::Project::Create(nullptr);
    for (int f = 0; f < folders; ++f)
        bin->Assets().Bin().AddFolder(project::BinFolder::Create(L"Folder " + std::to_wstring(f)));
    document->SetProject(bin);
    return document;
}

void OpenLargeBin(benchmark::State& state, bool widgetPerRow) {
    const int folders = int(state.range(0));
    const std::shared_ptr<OxelDocument> document = MakeFolderBin(folders);
    QWidget window;
    window.resize(400, 800);
    window.show();
    for (auto _ : state) {
        state.PauseTiming();
        const std::int64_t before = ResidentKilobytes();
        auto model = std::make_shared<MediaModel>(document);
        auto tree = std::make_unique<MediaTreeWidget>(model, &window);
        tree->resize(400, 800);
        tree->show();
        tree->CreateTypeGroups();
        tree->SetModel(model, {DataTypeBinFolder, DataTypeMediaAsset, DataTypeImageAsset, DataTypeSolidAsset,
                               DataTypeCompositionAsset, DataTypeMediaPanelState});
        QCoreApplication::processEvents();
        state.ResumeTiming();
        model->Populate();
        if (widgetPerRow)
            for (const auto& folder : document->GetProject()->Assets().Bin().Folders())
                tree->WidgetByID(folder->ID());
        // Shown again, painted, and the rows in view given their widgets.
        for (int turn = 0; turn < 4; ++turn)
            QCoreApplication::processEvents();
        state.PauseTiming();
        state.counters["row_widgets"] = tree->RowWidgetCount();
        state.counters["added_MB"] = double(ResidentKilobytes() - before) / 1024.0;
        if (tree->topLevelItemCount() != folders + 4 || tree->RowWidgetCount() == 0)
            state.SkipWithError("rows or widgets missing");
        tree.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
}

void FillBareTreeOfFolders(benchmark::State& state) {
    const int folders = int(state.range(0));
    QWidget window;
    window.resize(400, 800);
    window.show();
    for (auto _ : state) {
        state.PauseTiming();
        const std::int64_t before = ResidentKilobytes();
        auto tree = std::make_unique<QTreeWidget>(&window);
        tree->resize(400, 800);
        tree->show();
        QCoreApplication::processEvents();
        state.ResumeTiming();
        tree->setSortingEnabled(false);
        for (int f = 0; f < folders; ++f)
            new QTreeWidgetItem(tree.get(), QStringList{QStringLiteral("Folder %1").arg(f)});
        tree->setSortingEnabled(true);
        for (int turn = 0; turn < 4; ++turn)
            QCoreApplication::processEvents();
        state.PauseTiming();
        state.counters["row_widgets"] = 0;
        state.counters["added_MB"] = double(ResidentKilobytes() - before) / 1024.0;
        tree.reset();
        state.ResumeTiming();
    }
}

BENCHMARK(PopulateMediaTree)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3);
BENCHMARK(FillBareTree)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3);
BENCHMARK_CAPTURE(OpenLargeBin, drawn, false)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3);
BENCHMARK_CAPTURE(OpenLargeBin, widget_per_row, true)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(1);
BENCHMARK(FillBareTreeOfFolders)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    EarlyInit();
    QApplication app(argc, argv);
    return benchsupport::RunInterleaved(argc, argv);
}
