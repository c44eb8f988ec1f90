// The property-tree item cache answers on every notification of a property tree. On a cache of
// 20,000 rows (40 layers of 500 rows), 1,000 look-ups of rows by (object, property key), by key text
// and by (object, field) against the bare baseline: the same 1,000 look-ups of the same key texts
// in a plain QMultiHash. The cache builds each key text from the identifier and the key, so the
// ratio is mostly that text. Then entering and forgetting one more 500-row layer against the bare
// baseline of putting its (key, row) and (identifier, row) pairs into plain hashes and taking them
// out again.

#include "InterleavedRuns.h"

#include <common/DataMetaTypes.h>
#include <common/DataUtilities.h>
#include <common/TreeItemCache.h>

#include <project/GradeLayer.h>
#include <project/PropertyManager.h>

#include <QHash>
#include <QMultiHash>

#include <benchmark/benchmark.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

using namespace oxel;
using namespace oxel::ui::common;

namespace {

constexpr int kLayers = 40;
constexpr int kFields = 19;
constexpr int kPropertiesPerLayer = 480; // 1 + 19 + 480 = 500 rows a layer
constexpr int kLookups = 1000;
constexpr int kFirstField = 3000;

struct LayerRows {
    project::LayerPtr layer;
    TreeItemPtr row;
    std::vector<std::string> keys;
    // Each field row's properties belong to an object of their own, as an effect's rows do, so
    // that an (object, key) pair names one or two rows.
    std::vector<kcore::KtID> owners;
};

// One layer's subtree, its property rows spread over its field rows, keys taken from the layer.
LayerRows BuildLayer(const TreeItemPtr& root, int index) {
    LayerRows rows;
    rows.layer = project::GradeLayer::Create(L"Grade " + std::to_wstring(index), 64, 64);
    rows.keys = rows.layer->Animation().PropertyNames();
    const kcore::KtID id = rows.layer->ID();
    rows.row =
        TreeItem::CreateObjectItem(DataTypeGradeLayer, QStringLiteral("Grade"), 3, id, root->ObjectID());
    std::vector<TreeItemPtr> fields;
    for (int f = 0; f < kFields; ++f) {
        rows.owners.push_back(kcore::KtID::Generate());
        fields.push_back(TreeItem::CreateGroupItem(id, kFirstField + f, QString::number(f),
                                                   TreeItem::ControlSwitch, 3, QVariant(),
                                                   kcore::KtID::Generate()));
        rows.row->AppendChild(fields.back());
    }
    for (int p = 0; p < kPropertiesPerLayer; ++p) {
        const std::string& key = rows.keys[(p / kFields) % rows.keys.size()];
        fields[p % kFields]->AppendChild(
            TreeItem::CreatePropertyItem(rows.owners[p % kFields], QString::fromStdString(key), key,
                                         TreeItem::ControlFloat, 3, QVariant(), kcore::KtID::Generate()));
    }
    return rows;
}

struct Cache {
    Cache() {
        for (int i = 0; i < kLayers; ++i) {
            LayerRows rows = BuildLayer(cache.RootItem(), i);
            cache.RootItem()->AppendChild(rows.row);
            cache.Insert(DataTypeGradeLayer, QVariant::fromValue(rows.layer), rows.row, 0);
            layers.push_back(std::move(rows));
        }
        std::mt19937 random(7);
        for (int i = 0; i < kLookups; ++i) {
            const LayerRows& rows = layers[random() % layers.size()];
            Query query;
            const int field = static_cast<int>(random() % kFields);
            query.id = rows.layer->ID();
            query.owner = rows.owners[field];
            query.key = rows.keys[random() % rows.keys.size()];
            query.field = kFirstField + field;
            query.keyText = DataUtilities::FieldIdentifier(query.owner, query.key);
            query.fieldText = DataUtilities::FieldIdentifier(query.id, query.field);
            queries.push_back(query);
        }
        // The bare table holds what the cache holds, under the same texts.
        for (const LayerRows& rows : layers)
            Collect(rows.row);
    }
    void Collect(const TreeItemPtr& row) {
        if (!row->CacheKey().isEmpty())
            bare.insert(row->CacheKey(), row);
        for (const TreeItemPtr& child : row->Children())
            Collect(child);
    }

    struct Query {
        kcore::KtID id;    // the layer, owner of the field rows
        kcore::KtID owner; // of the property rows
        std::string key;
        int field = 0;
        QString keyText;
        QString fieldText;
    };
    TreeItemCache cache;
    std::vector<LayerRows> layers;
    std::vector<Query> queries;
    QMultiHash<QString, TreeItemPtr> bare;
};

Cache& Shared() {
    static Cache cache;
    return cache;
}

void CachePropertyItems(benchmark::State& state) {
    Cache& c = Shared();
    for (auto _ : state)
        for (const Cache::Query& q : c.queries)
            benchmark::DoNotOptimize(c.cache.PropertyItems(q.owner, q.key));
    state.SetItemsProcessed(state.iterations() * kLookups);
}

void BareValues(benchmark::State& state) {
    Cache& c = Shared();
    for (auto _ : state)
        for (const Cache::Query& q : c.queries)
            benchmark::DoNotOptimize(c.bare.values(q.keyText));
    state.SetItemsProcessed(state.iterations() * kLookups);
}

void CacheItemByKey(benchmark::State& state) {
    Cache& c = Shared();
    for (auto _ : state)
        for (const Cache::Query& q : c.queries)
            benchmark::DoNotOptimize(c.cache.ItemByKey(q.keyText));
    state.SetItemsProcessed(state.iterations() * kLookups);
}

void BareValue(benchmark::State& state) {
    Cache& c = Shared();
    for (auto _ : state)
        for (const Cache::Query& q : c.queries)
            benchmark::DoNotOptimize(c.bare.value(q.keyText));
    state.SetItemsProcessed(state.iterations() * kLookups);
}

void CacheFieldItem(benchmark::State& state) {
    Cache& c = Shared();
    for (auto _ : state)
        for (const Cache::Query& q : c.queries)
            benchmark::DoNotOptimize(c.cache.FieldItem(q.id, q.field));
    state.SetItemsProcessed(state.iterations() * kLookups);
}

void BareFieldValue(benchmark::State& state) {
    Cache& c = Shared();
    for (auto _ : state)
        for (const Cache::Query& q : c.queries)
            benchmark::DoNotOptimize(c.bare.value(q.fieldText));
    state.SetItemsProcessed(state.iterations() * kLookups);
}

void CacheInsertAndRemoveLayer(benchmark::State& state) {
    Cache& c = Shared();
    const LayerRows extra = BuildLayer(c.cache.RootItem(), kLayers);
    const QVariant object = QVariant::fromValue(extra.layer);
    for (auto _ : state) {
        c.cache.RootItem()->AppendChild(extra.row);
        c.cache.Insert(DataTypeGradeLayer, object, extra.row, 0);
        c.cache.Remove(extra.row);
        c.cache.RootItem()->RemoveChild(extra.row);
    }
}

void BareInsertAndRemoveLayer(benchmark::State& state) {
    Cache& c = Shared();
    const LayerRows extra = BuildLayer(c.cache.RootItem(), kLayers);
    // The texts the cache files the rows under, made once: the bare form only moves pairs.
    c.cache.RootItem()->AppendChild(extra.row);
    c.cache.Insert(DataTypeGradeLayer, QVariant::fromValue(extra.layer), extra.row, 0);
    c.cache.Remove(extra.row);
    c.cache.RootItem()->RemoveChild(extra.row);
    std::vector<std::pair<QString, TreeItemPtr>> rows;
    const std::function<void(const TreeItemPtr&)> collect = [&](const TreeItemPtr& row) {
        rows.emplace_back(row->CacheKey(), row);
        for (const TreeItemPtr& child : row->Children())
            collect(child);
    };
    collect(extra.row);
    QHash<kcore::KtID, TreeItemPtr> byId;
    QMultiHash<QString, TreeItemPtr> byKey = c.bare;
    for (const LayerRows& layer : c.layers)
        byId.insert(layer.row->ObjectID(), layer.row);
    for (auto _ : state) {
        for (const auto& [key, row] : rows) {
            byKey.insert(key, row);
            byId.insert(row->ObjectID(), row);
        }
        for (const auto& [key, row] : rows) {
            byKey.remove(key, row);
            byId.remove(row->ObjectID());
        }
    }
}

BENCHMARK(CachePropertyItems)->Unit(benchmark::kMicrosecond);
BENCHMARK(BareValues)->Unit(benchmark::kMicrosecond);
BENCHMARK(CacheItemByKey)->Unit(benchmark::kMicrosecond);
BENCHMARK(BareValue)->Unit(benchmark::kMicrosecond);
BENCHMARK(CacheFieldItem)->Unit(benchmark::kMicrosecond);
BENCHMARK(BareFieldValue)->Unit(benchmark::kMicrosecond);
BENCHMARK(CacheInsertAndRemoveLayer)->Unit(benchmark::kMicrosecond);
BENCHMARK(BareInsertAndRemoveLayer)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    return benchsupport::RunInterleaved(argc, argv);
}
