#pragma once
// What both model-notification benchmarks share: the bare baseline's bookkeeping of a property
// change (a modified flag per property of the document, the last change and its time) and the
// observers both sides call.

#include <model/CommonModel.h>

#include <kcore/KtID.h>
#include <project/PropertyManager.h>

#include <QElapsedTimer>
#include <QHash>

#include <benchmark/benchmark.h>

#include <cstddef>
#include <string>

namespace notifybench {

using Notification = oxel::ui::common::CommonModel::Notification;

constexpr int kObservers = 5;

// The plain key of the bare baseline's row entries.
struct BareAddress {
    kcore::KtID id;
    std::string key;
    friend bool operator==(const BareAddress& a, const BareAddress& b) {
        return a.id == b.id && a.key == b.key;
    }
};

inline size_t qHash(const BareAddress& a, size_t seed = 0) {
    return qHashMulti(seed, a.id.Hash(), QByteArrayView(a.key.data(), qsizetype(a.key.size())));
}

// What the bare baseline keeps besides the observers: a modified flag for every property of the
// document, the last change and the time it came.
struct BareHooks {
    QHash<BareAddress, bool> modified;
    Notification kept;
    QElapsedTimer sinceLastChange;

    void Add(const kcore::KtID& id, oxel::project::PropertyManager& properties) {
        for (const std::string& key : properties.PropertyNames())
            modified.insert(BareAddress{id, key}, false);
    }
    void Take(const Notification& n, oxel::project::PropertyManager& properties) {
        const char* key = n.key.c_str();
        const bool now = properties.HasProperty(key) &&
                         (!properties.KeyFrames(key).IsEmpty() || !properties.IsDefault(key));
        if (const auto it = modified.find(BareAddress{n.id, n.key}); it != modified.end() && *it != now)
            *it = now;
        kept = n;
        sinceLastChange.start();
    }
};

class CountingObserver : public oxel::ui::common::CommonModel::Observer {
public:
    void OnPropertyChanged(const Notification& n) override {
        count += n.key.size();
        benchmark::DoNotOptimize(count);
    }
    std::size_t count = 0;
};

} // namespace notifybench
