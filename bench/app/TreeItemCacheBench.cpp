// The property-tree item cache answers on every notification of a property tree. On caches of 2
// and of 200 layers of 500 rows each, 1,000 look-ups of rows by (object, property key), by key text
// and by (object, field) against the bare baseline: the same 1,000 look-ups in a plain QMultiHash
// keyed the way the caller asks, by the (object, key) or (object, field) pair for the first and the
// third and by the same key text for the second. Then entering and forgetting one more 500-row
// layer against the bare baseline of doing what entering must do: making each row's key text,
// putting its (text, row), (address, row) and (identifier, row) pairs into plain hashes, reading
// each property row's shown and modified states from the layer's properties (the group rows' states
// are left alone, as the cache's entry with no refresh mask does), and taking the pairs out again.

#include "InterleavedRuns.h"

#include <model/FieldIdentifiers.h>
#include <model/KtIDMetaType.h>
#include <model/LayerMetaTypes.h>
#include <propertytree/TreeItemCache.h>

#include <project/GradeLayer.h>
#include <project/PropertyManager.h>

#include <QHash>
#include <QMultiHash>

#include <benchmark/benchmark.h>

#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace oxel;
using namespace oxel::ui::common;

namespace {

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

// The plain key of the bare look-ups by (object, key) and (object, field): field -1 for a key.
struct BareAddress {
    kcore::KtID id;
    int field = -1;
    std::string key;
    friend bool operator==(const BareAddress& a, const BareAddress& b) {
        return a.id == b.id && a.field == b.field && a.key == b.key;
    }
};

size_t qHash(const BareAddress& a, size_t seed = 0) {
    return qHashMulti(seed, a.id.Hash(), a.field, QByteArrayView(a.key.data(), qsizetype(a.key.size())));
}

struct Cache {
    explicit Cache(int layerCount) : layerCount(layerCount) {
        for (int i = 0; i < layerCount; ++i) {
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
        if (row->ObjectType() == DataTypePropertyRow)
            bareByAddress.insert(BareAddress{row->OwnerID(), -1, row->Key()}, row);
        if (row->ObjectType() == DataTypeFieldRow)
            bareByAddress.insert(BareAddress{row->OwnerID(), row->SubType(), std::string()}, row);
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
    int layerCount;
    TreeItemCache cache;
    std::vector<LayerRows> layers;
    std::vector<Query> queries;
    QMultiHash<QString, TreeItemPtr> bare;
    QMultiHash<BareAddress, TreeItemPtr> bareByAddress;
};

// One cache of each size, made on first use and kept for the program's run.
Cache& Shared(int layers) {
    static std::map<int, std::unique_ptr<Cache>> caches;
    std::unique_ptr<Cache>& cache = caches[layers];
    if (!cache)
        cache = std::make_unique<Cache>(layers);
    return *cache;
}

void CachePropertyItems(benchmark::State& state) {
    Cache& c = Shared(int(state.range(0)));
    for (auto _ : state)
        for (const Cache::Query& q : c.queries)
            benchmark::DoNotOptimize(c.cache.PropertyItems(q.owner, q.key));
    state.SetItemsProcessed(state.iterations() * kLookups);
}

void BareValues(benchmark::State& state) {
    Cache& c = Shared(int(state.range(0)));
    for (auto _ : state)
        for (const Cache::Query& q : c.queries)
            benchmark::DoNotOptimize(c.bareByAddress.values(BareAddress{q.owner, -1, q.key}));
    state.SetItemsProcessed(state.iterations() * kLookups);
}

void CacheItemByKey(benchmark::State& state) {
    Cache& c = Shared(int(state.range(0)));
    for (auto _ : state)
        for (const Cache::Query& q : c.queries)
            benchmark::DoNotOptimize(c.cache.ItemByKey(q.keyText));
    state.SetItemsProcessed(state.iterations() * kLookups);
}

void BareValue(benchmark::State& state) {
    Cache& c = Shared(int(state.range(0)));
    for (auto _ : state)
        for (const Cache::Query& q : c.queries)
            benchmark::DoNotOptimize(c.bare.value(q.keyText));
    state.SetItemsProcessed(state.iterations() * kLookups);
}

void CacheFieldItem(benchmark::State& state) {
    Cache& c = Shared(int(state.range(0)));
    for (auto _ : state)
        for (const Cache::Query& q : c.queries)
            benchmark::DoNotOptimize(c.cache.FieldItem(q.id, q.field));
    state.SetItemsProcessed(state.iterations() * kLookups);
}

void BareFieldValue(benchmark::State& state) {
    Cache& c = Shared(int(state.range(0)));
    for (auto _ : state)
        for (const Cache::Query& q : c.queries)
            benchmark::DoNotOptimize(c.bareByAddress.value(BareAddress{q.id, q.field, std::string()}));
    state.SetItemsProcessed(state.iterations() * kLookups);
}

void CacheInsertAndRemoveLayer(benchmark::State& state) {
    Cache& c = Shared(int(state.range(0)));
    const LayerRows extra = BuildLayer(c.cache.RootItem(), c.layerCount);
    const QVariant object = QVariant::fromValue(extra.layer);
    for (auto _ : state) {
        c.cache.RootItem()->AppendChild(extra.row);
        c.cache.Insert(DataTypeGradeLayer, object, extra.row, 0);
        c.cache.Remove(extra.row);
        c.cache.RootItem()->RemoveChild(extra.row);
    }
}

void BareInsertAndRemoveLayer(benchmark::State& state) {
    Cache& c = Shared(int(state.range(0)));
    const LayerRows extra = BuildLayer(c.cache.RootItem(), c.layerCount);
    std::vector<TreeItemPtr> rows;
    const std::function<void(const TreeItemPtr&)> collect = [&](const TreeItemPtr& row) {
        rows.push_back(row);
        for (const TreeItemPtr& child : row->Children())
            collect(child);
    };
    collect(extra.row);
    project::PropertyManager& properties = extra.layer->Animation();
    QHash<kcore::KtID, TreeItemPtr> byId;
    QMultiHash<QString, TreeItemPtr> byKey = c.bare;
    QMultiHash<BareAddress, TreeItemPtr> byAddress = c.bareByAddress;
    for (const LayerRows& layer : c.layers)
        byId.insert(layer.row->ObjectID(), layer.row);
    std::vector<std::pair<QString, BareAddress>> filed(rows.size());
    for (auto _ : state) {
        c.cache.RootItem()->AppendChild(extra.row);
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const TreeItemPtr& row = rows[i];
            auto& [text, address] = filed[i];
            switch (row->ObjectType()) {
            case DataTypePropertyRow: {
                const char* key = row->Key().c_str();
                const bool has = properties.HasProperty(key);
                row->SetVisible(true);
                row->SetModified(has && (!properties.KeyFrames(key).IsEmpty() || !properties.IsDefault(key)));
                text = DataUtilities::FieldIdentifier(row->OwnerID(), row->Key());
                address = BareAddress{row->OwnerID(), -1, row->Key()};
                break;
            }
            case DataTypeFieldRow:
                text = DataUtilities::FieldIdentifier(row->OwnerID(), row->SubType());
                address = BareAddress{row->OwnerID(), row->SubType(), std::string()};
                break;
            default:
                text = QString::fromStdString(row->ObjectID().ToStdString());
                address = BareAddress{};
                break;
            }
            byKey.insert(text, row);
            if (!address.id.IsNull())
                byAddress.insert(address, row);
            byId.insert(row->ObjectID(), row);
        }
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const auto& [text, address] = filed[i];
            byKey.remove(text, rows[i]);
            if (!address.id.IsNull())
                byAddress.remove(address, rows[i]);
            byId.remove(rows[i]->ObjectID());
        }
        c.cache.RootItem()->RemoveChild(extra.row);
    }
}

BENCHMARK(CachePropertyItems)->Arg(2)->Arg(200)->Unit(benchmark::kMicrosecond);
BENCHMARK(BareValues)->Arg(2)->Arg(200)->Unit(benchmark::kMicrosecond);
BENCHMARK(CacheItemByKey)->Arg(2)->Arg(200)->Unit(benchmark::kMicrosecond);
BENCHMARK(BareValue)->Arg(2)->Arg(200)->Unit(benchmark::kMicrosecond);
BENCHMARK(CacheFieldItem)->Arg(2)->Arg(200)->Unit(benchmark::kMicrosecond);
BENCHMARK(BareFieldValue)->Arg(2)->Arg(200)->Unit(benchmark::kMicrosecond);
BENCHMARK(CacheInsertAndRemoveLayer)->Arg(2)->Arg(200)->Unit(benchmark::kMicrosecond);
BENCHMARK(BareInsertAndRemoveLayer)->Arg(2)->Arg(200)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    return benchsupport::RunInterleaved(argc, argv);
}
