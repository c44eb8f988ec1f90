// Auto Levels' statistics over a 1920 x 1080 RGBA float read-back against one bare pass that sums
// the same floats; Channel Levels over 48 kHz stereo against a bare loop of the same ramped gains.

#include "ChannelLevels.h"

#include <framework/AutoCorrection.h>

#include "InterleavedRuns.h"
#include "Machine.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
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

// Channel Levels with both levels animated across the buffer (left -6 to 0 dB, right 0 to -3 dB),
// at two buffer lengths: 1,600 frames (one video frame of 48 kHz audio at 30 frames a second, what
// a scrub or a value change plays) and 48,000 (one second). The case must give every frame of each
// channel its own gain along the channel's ramp, multiply and saturate to 16 bits; the bare loop
// does exactly that with the ramp's gains worked out once before it (the same gains, which both
// sides compute from the same levels, buffer length and expressions), so the ratio reads what the
// module costs beyond the per-sample work a ramp needs. The first buffer of each side is compared
// sample for sample.
constexpr float kLeftStart = -6.0f, kLeftEnd = 0.0f, kRightStart = 0.0f, kRightEnd = -3.0f;

std::vector<std::int16_t> Samples(int frames) {
    std::vector<std::int16_t> samples(std::size_t(frames) * 2);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = std::int16_t(int((i * 2654435761u) % 65536u) - 32768);
    return samples;
}

// The module's saturation, written out: truncated toward zero, held within 16 bits, 0 for NaN.
inline std::int16_t Saturate16(float value) {
    if (value != value)
        return 0;
    if (value >= 32767.0f)
        return 32767;
    if (value <= -32768.0f)
        return -32768;
    return std::int16_t(int(value));
}

// The gains of a ramp as the module works them out: step in double kept in single precision,
// level = start + frame x step, gain = 10^(level / 20).
std::vector<float> RampGains(float start, float end, int frames) {
    const float step = float((double(end) - double(start)) / frames);
    std::vector<float> gains(static_cast<std::size_t>(frames));
    for (int i = 0; i < frames; ++i)
        gains[std::size_t(i)] = std::pow(10.0f, (start + float(i) * step) / 20.0f);
    return gains;
}

void ChannelLevelsRamp(benchmark::State& state) {
    const int frames = int(state.range(0));
    std::vector<std::int16_t> samples = Samples(frames);
    for (auto _ : state) {
        oxel::modules::channel_levels::ApplyLevels(reinterpret_cast<std::uint8_t*>(samples.data()), frames,
                                                   kLeftStart, kLeftEnd, kRightStart, kRightEnd);
        benchmark::DoNotOptimize(samples.data());
    }
    state.SetItemsProcessed(state.iterations() * frames);
    state.counters["load"] = benchsupport::LoadAverage();
}
BENCHMARK(ChannelLevelsRamp)->Arg(1600)->Arg(48000)->Unit(benchmark::kMicrosecond);

void BareRampGain(benchmark::State& state) {
    const int frames = int(state.range(0));
    const std::vector<float> left = RampGains(kLeftStart, kLeftEnd, frames);
    const std::vector<float> right = RampGains(kRightStart, kRightEnd, frames);
    std::vector<std::int16_t> samples = Samples(frames);
    {
        std::vector<std::int16_t> bare = samples, module = samples;
        for (int i = 0; i < frames; ++i) {
            const std::size_t l = 2 * std::size_t(i), r = l + 1;
            bare[l] = Saturate16(left[std::size_t(i)] * bare[l]);
            bare[r] = Saturate16(right[std::size_t(i)] * bare[r]);
        }
        oxel::modules::channel_levels::ApplyLevels(reinterpret_cast<std::uint8_t*>(module.data()), frames,
                                                   kLeftStart, kLeftEnd, kRightStart, kRightEnd);
        if (bare != module) {
            state.SkipWithError("the bare ramp and the module give different samples");
            return;
        }
    }
    for (auto _ : state) {
        std::int16_t* s = samples.data();
        for (int i = 0; i < frames; ++i) {
            s[2 * i] = Saturate16(left[std::size_t(i)] * s[2 * i]);
            s[2 * i + 1] = Saturate16(right[std::size_t(i)] * s[2 * i + 1]);
        }
        benchmark::DoNotOptimize(samples.data());
    }
    state.SetItemsProcessed(state.iterations() * frames);
    state.counters["load"] = benchsupport::LoadAverage();
}
BENCHMARK(BareRampGain)->Arg(1600)->Arg(48000)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    return benchsupport::RunInterleaved(argc, argv);
}
