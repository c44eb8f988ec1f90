// The media tree taking a whole bin at once, as when a project opens: the model announces 200
// folders and 2,000 assets into a shown tree, which makes a row and a row widget for each, and the
// bin is then grouped by media kind and back by folder. The assets are planes and still images
// whose files are missing, so that no thumbnail work is queued. Against a bare QTreeWidget given
// the same 2,200 rows, each with a plain widget, nested the same way.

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
        bin->Assets().Bin().Folders().Append(folder);
        for (int a = 0; a < kAssetsPerFolder; ++a) {
            project::AssetPtr asset;
            if (a % 2 == 0)
                asset = project::SolidAsset::Create(L"Plane " + std::to_wstring(f * kAssetsPerFolder + a),
                                                    {0.5f, 0.5f, 0.5f, 1.0f}, 64, 48, project::PAR_Square);
            else
                asset = project::ImageAsset::Create(L"/nowhere/still" +
                                                    std::to_wstring(f * kAssetsPerFolder + a) + L".png");
            asset->SetParentFolderID(folder->ID());
            bin->Assets().All().Append(asset);
            folder->Assets().Append(std::weak_ptr<project::AbstractAsset>(asset));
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

BENCHMARK(PopulateMediaTree)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3);
BENCHMARK(FillBareTree)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    EarlyInit();
    QApplication app(argc, argv);
    return benchsupport::RunInterleaved(argc, argv);
}
