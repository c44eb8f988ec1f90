// One data change delivered by the model to 50 observers that accept it, final (mode 1) and
// intermediate (mode 0), against the bare baseline: a loop of 50 virtual calls with the same
// record. The ratio is the cost of the framework (snapshot, registration and filter checks, mode
// bookkeeping) per delivery.

#include "InterleavedRuns.h"

#include <model/CommonModel.h>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

using namespace oxel::ui::common;
using Notification = CommonModel::Notification;

namespace {

constexpr int kObservers = 50;
constexpr auto kType = DataType(1203);
constexpr auto kField = DataField(2102);

class CountingObserver : public CommonModel::Observer {
public:
    void OnDataChanged(const Notification& n) override {
        count += n.mode;
        benchmark::DoNotOptimize(count);
    }
    long count = 0;
};

// The same work behind a plain virtual call.
class BareReceiver {
public:
    virtual ~BareReceiver() = default;
    virtual void OnDataChanged(const Notification& n) {
        count += n.mode;
        benchmark::DoNotOptimize(count);
    }
    long count = 0;
};

void NotifyDataChanged(benchmark::State& state) {
    const std::int32_t mode = std::int32_t(state.range(0));
    auto model = std::make_shared<CommonModel>();
    std::vector<std::unique_ptr<CountingObserver>> observers;
    for (int i = 0; i < kObservers; ++i) {
        observers.push_back(std::make_unique<CountingObserver>());
        observers.back()->SetModel(model, {kType});
    }
    const kcore::KtID id = kcore::KtID::Generate();
    const QVariant value(42);
    for (auto _ : state)
        model->NotifyDataChanged(kType, id, kField, mode, value);
    state.SetItemsProcessed(state.iterations() * kObservers);
}

void BareVirtualCalls(benchmark::State& state) {
    const std::int32_t mode = std::int32_t(state.range(0));
    std::vector<std::unique_ptr<BareReceiver>> receivers;
    for (int i = 0; i < kObservers; ++i)
        receivers.push_back(std::make_unique<BareReceiver>());
    std::vector<BareReceiver*> targets;
    for (auto& r : receivers)
        targets.push_back(r.get());
    benchmark::DoNotOptimize(targets.data());
    const kcore::KtID id = kcore::KtID::Generate();
    const QVariant value(42);
    for (auto _ : state) {
        // The record is built per delivery, as the model builds it.
        Notification n{kType, id, value, kField, std::string(), kcore::KtID(), mode};
        for (BareReceiver* target : targets)
            target->OnDataChanged(n);
    }
    state.SetItemsProcessed(state.iterations() * kObservers);
}

BENCHMARK(NotifyDataChanged)->Arg(1)->Arg(0);
BENCHMARK(BareVirtualCalls)->Arg(1)->Arg(0);

} // namespace

int main(int argc, char** argv) {
    return benchsupport::RunInterleaved(argc, argv);
}
