// The property tree's two hot paths on a layer with five effects (151 rows, 145 of them number
// rows with a slider control): building its rows when the layer is selected, with the layouts and
// updates that the building posts, in a tree that holds
// the rows of the layers selected before it (1 of a shot of 2 layers; of a shot of 200, the most
// the tree keeps built), against a bare tree that holds as many hidden rows and is given the same
// rows the plain way: each with its name on a label in the first column, each number row a slider
// control in the second, each group row spanning both columns, the groups unfolded; and one
// refresh pass of the rows, as playback does on every frame, against setting the same controls'
// values directly.

#include "InterleavedRuns.h"

#include <common/document/EarlyInit.h>
#include <kit/AbstractControl.h>
#include <kit/SliderControl.h>
#include <propertytree/PropertyTree.h>
#include <propertytree/PropertyTreeControlWidget.h>

#include <project/PropertyManager.h>

#include <QApplication>
#include <QLabel>
#include <QTreeWidget>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using namespace oxel::ui::common;
namespace project = oxel::project;

namespace {

constexpr int kEffects = 5;
constexpr int kPropertiesPerEffect = 29;
constexpr int kRows = 1 + kEffects * (1 + kPropertiesPerEffect);

class BenchCell : public PropertyTreeControlWidget {
public:
    BenchCell(const TreeItemPtr& item, QTreeWidgetItem* row, int mode, project::PropertyManager* manager)
        : PropertyTreeControlWidget(item, row, mode), m_manager(manager) {}
    project::PropertyManager* PropertyManager() override { return m_manager; }
    QVariant Value() override {
        return QVariant(boost::get<float>(m_manager->StaticValue(TreeItem()->Key().c_str())));
    }
    void PreviewStaticValue(TreeItem::Control, std::string, QVariant, int) override {}
    void CommitStaticValue(TreeItem::Control, std::string, QVariant, QVariant) override {}

private:
    project::PropertyManager* m_manager;
};

class BenchTree : public PropertyTree {
public:
    explicit BenchTree(project::PropertyManager* manager)
        : PropertyTree(ControlsMode, kcore::KtID::Generate()), m_manager(manager) {}
    PropertyTreeWidget* CreateRowWidget(const TreeItemPtr& item, QTreeWidgetItem* row,
                                        QWidget* parent) override {
        if (item->ObjectType() == DataTypePropertyRow)
            return new BenchCell(item, row, TreeMode(), m_manager);
        return new PropertyTreeWidget(item, row, TreeMode(), parent);
    }
    // What a concrete tree does on a refresh: read each property and hand it to its row.
    void RefreshItem(const TreeItemPtr& item) override {
        if (item->ObjectType() == DataTypePropertyRow)
            if (auto* cell = dynamic_cast<BenchCell*>(ValueWidget(item->ObjectID())))
                cell->SetPropertyValue(item->Key(), cell->Value());
        for (const TreeItemPtr& child : item->Children())
            RefreshItem(child);
    }

private:
    project::PropertyManager* m_manager;
};

struct Layer {
    project::PropertyManager manager;
    TreeItemPtr root;
    TreeItemPtr layer;
    explicit Layer(TreeItemPtr rootRow = TreeItem::CreateRootItem()) : root(std::move(rootRow)) {
        const kcore::KtID layerId = kcore::KtID::Generate();
        layer = TreeItem::CreateObjectItem(DataTypeAssetLayer, QStringLiteral("Layer"), 3, layerId, layerId);
        root->AppendChild(layer);
        for (int e = 0; e < kEffects; ++e) {
            auto effect = TreeItem::CreateObjectItem(DataTypeVisualEffect, QStringLiteral("Effect %1").arg(e),
                                                     3, kcore::KtID::Generate(), layerId);
            layer->AppendChild(effect);
            for (int p = 0; p < kPropertiesPerEffect; ++p) {
                const std::string key = "P" + std::to_string(e) + "_" + std::to_string(p);
                manager.CreateProperty(key.c_str(), project::PropertyValue(float(p)),
                                       project::PropertyManager::Animatable);
                effect->AppendChild(TreeItem::CreatePropertyItem(
                    effect->ObjectID(), QString::fromStdString(key), key, TreeItem::ControlFloat, 3,
                    QVariant(), kcore::KtID::Generate()));
            }
        }
    }
};

// The rows of the layer as the user sees them on selecting it: the layer and its effects unfolded.
void BuildRows(BenchTree& tree, Layer& data) {
    tree.AddItem(data.layer);
    tree.SetCurrentObjectItem(data.layer);
    tree.TreeWidgetItem(data.layer->ObjectID())->setExpanded(true);
    for (const TreeItemPtr& effect : data.layer->Children())
        tree.TreeWidgetItem(effect->ObjectID())->setExpanded(true);
}

int CountRows(QTreeWidgetItem* row) {
    int n = 1;
    for (int i = 0; i < row->childCount(); ++i)
        n += CountRows(row->child(i));
    return n;
}

// The layers selected before the one built: one in a shot of 2 layers, every other one in a shot of
// 200 (the tree keeps the rows of the most recent of them only).
struct Shot {
    explicit Shot(int layers) {
        for (int i = 0; i < layers; ++i)
            all.push_back(std::make_unique<Layer>(root));
    }
    TreeItemPtr root = TreeItem::CreateRootItem();
    std::vector<std::unique_ptr<Layer>> all;
    Layer& Target() { return *all.back(); }
};

void BuildPropertyRows(benchmark::State& state) {
    Shot shot(int(state.range(0)));
    Layer& data = shot.Target();
    BenchTree tree(&data.manager);
    // The tree keeps the rows of the latest layers only: the earlier ones would be dropped again.
    const int kept = std::min(int(shot.all.size()) - 1, PropertyTree::kMaximumBuiltObjects);
    for (std::size_t i = shot.all.size() - 1 - kept; i + 1 < shot.all.size(); ++i)
        BuildRows(tree, *shot.all[i]);
    QCoreApplication::sendPostedEvents();
    for (auto _ : state) {
        BuildRows(tree, data);
        // What the event loop does next: the layouts and updates the new rows posted.
        QCoreApplication::sendPostedEvents();
        state.PauseTiming();
        if (CountRows(tree.TreeWidgetItem(data.layer->ObjectID())) != kRows)
            state.SkipWithError("wrong row count");
        tree.RemoveItem(data.layer);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    state.counters["rows"] = double(CountRows(tree.invisibleRootItem()) - 1 + kRows);
}

// The bare rows of one layer: what the tree shows for each of them, made the plain way.
void AddBareRows(QTreeWidget& tree, const TreeItemPtr& item, QTreeWidgetItem* parent) {
    auto* row = new QTreeWidgetItem(parent);
    tree.setItemWidget(row, 0, new QLabel(item->Name()));
    if (item->ObjectType() == DataTypePropertyRow)
        tree.setItemWidget(row, 1,
                           new SliderControl(1002, 1001, -2147483648.0, 2147483647.0, QString(), QString(),
                                             QList<double>{0.0, 0.5, 1.0}, QColor(), QColor()));
    for (const TreeItemPtr& child : item->Children())
        AddBareRows(tree, child, row);
}

void SpanAndUnfold(QTreeWidgetItem* row) {
    if (row->childCount() == 0)
        return;
    row->setFirstColumnSpanned(true);
    row->setExpanded(true);
    for (int i = 0; i < row->childCount(); ++i)
        SpanAndUnfold(row->child(i));
}

void BuildBareRows(benchmark::State& state) {
    Shot shot(int(state.range(0)));
    Layer& data = shot.Target();
    QTreeWidget tree;
    tree.setColumnCount(2);
    // As many hidden rows as the property tree keeps of the other layers.
    const int kept = std::min(int(shot.all.size()) - 1, PropertyTree::kMaximumBuiltObjects);
    for (int i = 0; i < kept * kRows; ++i)
        (new QTreeWidgetItem(&tree))->setHidden(true);
    QCoreApplication::sendPostedEvents();
    for (auto _ : state) {
        AddBareRows(tree, data.layer, tree.invisibleRootItem());
        SpanAndUnfold(tree.topLevelItem(tree.topLevelItemCount() - 1));
        QCoreApplication::sendPostedEvents();
        state.PauseTiming();
        if (CountRows(tree.topLevelItem(tree.topLevelItemCount() - 1)) != kRows)
            state.SkipWithError("wrong row count");
        delete tree.takeTopLevelItem(tree.topLevelItemCount() - 1);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
}

void RefreshPropertyRows(benchmark::State& state) {
    Layer data;
    BenchTree tree(&data.manager);
    BuildRows(tree, data);
    for (auto _ : state)
        tree.RefreshItem(data.layer);
}

void SetControlValuesDirectly(benchmark::State& state) {
    Layer data;
    std::vector<std::unique_ptr<SliderControl>> controls;
    std::vector<std::string> keys;
    for (const TreeItemPtr& effect : data.layer->Children())
        for (const TreeItemPtr& property : effect->Children()) {
            controls.push_back(
                std::make_unique<SliderControl>(1002, 1001, -2147483648.0, 2147483647.0, QString(), QString(),
                                                QList<double>{0.0, 0.5, 1.0}, QColor(), QColor()));
            keys.push_back(property->Key());
        }
    for (auto _ : state)
        for (std::size_t i = 0; i < controls.size(); ++i)
            controls[i]->SetValue(QVariant(boost::get<float>(data.manager.StaticValue(keys[i].c_str()))));
}

BENCHMARK(BuildPropertyRows)->Arg(2)->Arg(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BuildBareRows)->Arg(2)->Arg(200)->Unit(benchmark::kMillisecond);
BENCHMARK(RefreshPropertyRows)->Unit(benchmark::kMicrosecond);
BENCHMARK(SetControlValuesDirectly)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    oxel::ui::common::EarlyInit();
    QApplication app(argc, argv);
    return benchsupport::RunInterleaved(argc, argv);
}
