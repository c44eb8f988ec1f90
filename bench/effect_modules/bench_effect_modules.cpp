// Auto Levels' statistics over a 1920 x 1080 RGBA float read-back against one bare pass that sums
// the same floats; Channel Levels over one second of 48 kHz stereo against a bare fixed-gain loop.

#include "ChannelLevels.h"

#include <framework/AutoCorrection.h>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

constexpr int kWidth = 1920, kHeight = 1080;

std::vector<float> Frame() {
    std::vector<float> data(std::size_t(kWidth) * kHeight * 4);
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = float((i * 2654435761u) % 1000u) / 1000.0f;
    return data;
}

void AutoLevelsStatistics(benchmark::State& state) {
    const std::vector<float> data = Frame();
    oxel::framework::auto_correction::ReadBackImage image{data.data(), kWidth, kHeight, kWidth * 4, 4};
    for (auto _ : state)
        benchmark::DoNotOptimize(oxel::framework::auto_correction::Analyse(
            image, oxel::framework::auto_correction::Kind::Levels, 0.005f));
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(AutoLevelsStatistics)->Unit(benchmark::kMillisecond);

void BareFrameScan(benchmark::State& state) {
    const std::vector<float> data = Frame();
    for (auto _ : state) {
        float sum = 0;
        for (float v : data)
            sum += v;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(BareFrameScan)->Unit(benchmark::kMillisecond);

constexpr int kFrames = 48000;

void ChannelLevelsRamp(benchmark::State& state) {
    std::vector<std::int16_t> samples(kFrames * 2, 12345);
    for (auto _ : state) {
        oxel::modules::channel_levels::ApplyLevels(reinterpret_cast<std::uint8_t*>(samples.data()), kFrames,
                                                   -6.0f, 0.0f, 0.0f, -3.0f);
        benchmark::DoNotOptimize(samples.data());
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
}
BENCHMARK(ChannelLevelsRamp)->Unit(benchmark::kMicrosecond);

void BareFixedGain(benchmark::State& state) {
    std::vector<std::int16_t> samples(kFrames * 2, 12345);
    for (auto _ : state) {
        for (auto& s : samples)
            s = static_cast<std::int16_t>(static_cast<int>(0.5f * s));
        benchmark::DoNotOptimize(samples.data());
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
}
BENCHMARK(BareFixedGain)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
