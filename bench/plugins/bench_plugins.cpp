// What the host adds to a module's work on the paths every frame takes: an effect render through
// the wrapper (render record with its identifier texts, the guarded call, the checks around it)
// beside a bare call of the module's Notify with a record filled once; and a parameter read
// through the module's getFloat callback beside the same read straight from the instance. The
// module does nothing, so the ratios show the host's overhead alone.

#include "FixtureHooks.h"
#include "PluginFile.h"
#include "PluginWrappers.h"

#include <project/EffectInstance.h>
#include <project/PropertyManager.h>

#include <InterleavedRuns.h>
#include <benchmark/benchmark.h>

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

using namespace oxel::project;
using oxel::tovik::PluginFile;

namespace {

// The module defines one float parameter while it loads.
bool DefineRadius(void*, std::int32_t call, OxelHost* host, tagOxelAPI* api, tagOxelPluginInfo*,
                  std::int32_t* result) {
    if (call != OxelQueryProperties)
        return false;
    *result = api->defineFloat(host, u"Radius", u"px", "radius", 1, 0.0f, 100.0f, 5.0f, 1) == 0 ? 1 : 5;
    return true;
}

struct Loaded {
    Loaded() {
        static FixtureHooks hooks{&DefineRadius, nullptr};
        char address[32];
        std::snprintf(address, sizeof address, "%llx",
                      static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(&hooks)));
        ::setenv(kFixtureHooksVariable, address, 1);
        file = std::make_shared<PluginFile>(L"" BENCH_MODULE, nullptr);
        ::unsetenv(kFixtureHooksVariable);
        plugin = std::static_pointer_cast<AbstractPlugin2D>(oxel::tovik::CreatePluginWrapper(file));
        instance = EffectInstance::Create(plugin);
        instance->SetParent(KtID::Generate(), KtID::Generate());
        instance->Properties().AddKeyFrame("radius", KeyFrame(0, 1.0f));
        instance->Properties().AddKeyFrame("radius", KeyFrame(1000, 3.0f));
        file->CreateAPI(host, api, instance.get());
    }

    std::shared_ptr<PluginFile> file;
    std::shared_ptr<AbstractPlugin2D> plugin;
    std::shared_ptr<EffectInstance> instance;
    OxelHost host;
    tagOxelAPI api;
};

Loaded& Module() {
    static Loaded loaded;
    return loaded;
}

void EffectRenderThroughTheWrapper(benchmark::State& state) {
    Loaded& m = Module();
    tagOxelTexture source{}, target{};
    float matrix[16] = {};
    for (auto _ : state)
        benchmark::DoNotOptimize(m.plugin->Render(m.instance.get(), nullptr, 1, source, target, 1920, 1080,
                                                  1.0f, 1.0f, false, matrix, matrix, matrix, matrix, matrix,
                                                  40, 40, 1, 1, 100));
}

void BareNotifyWithAPreparedRecord(benchmark::State& state) {
    Loaded& m = Module();
    const auto notify =
        reinterpret_cast<OxelNotifyFn>(::dlsym(::dlopen(BENCH_MODULE, RTLD_NOW | RTLD_NOLOAD), "Notify"));
    tagOxelTexture source{}, target{};
    tagOxelRenderContext record{};
    record.source = &source;
    record.target = &target;
    OxelHost host = m.host;
    tagOxelAPI api = m.api;
    api.messageData = &record;
    for (auto _ : state)
        benchmark::DoNotOptimize(notify(&host, &api, OxelRender));
}

void ParameterReadThroughTheCallback(benchmark::State& state) {
    Loaded& m = Module();
    int time = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(m.api.getFloat(&m.host, "radius", time));
        time = (time + 7) % 1000;
    }
}

void BareParameterRead(benchmark::State& state) {
    Loaded& m = Module();
    std::shared_ptr<AbstractExpressionEngine> engine;
    int time = 0;
    for (auto _ : state) {
        const PropertyValue value = m.instance->Properties().ValueAtTime("radius", time, engine, nullptr);
        benchmark::DoNotOptimize(boost::get<float>(value));
        time = (time + 7) % 1000;
    }
}

BENCHMARK(EffectRenderThroughTheWrapper);
BENCHMARK(BareNotifyWithAPreparedRecord);
BENCHMARK(ParameterReadThroughTheCallback);
BENCHMARK(BareParameterRead);

} // namespace

int main(int argc, char** argv) {
    if (!benchsupport::InitializeInterleaved(argc, argv))
        return 1;
    benchsupport::RunBenchmarks();
    benchmark::Shutdown();
    return 0;
}
