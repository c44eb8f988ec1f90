// The preset 3D effects at their defaults, as a composition renders them.
//   Preset/<kind>  every preset the factory makes (muzzle flash aside): a restart (DataChanged), then
//                  GetParticleLayers for frames 0 to 100 of a 25 fps composition;
//   Bare/<kind>    the same frames of a clone of the preset's inner particle effect, evaluated
//                  directly: the work the preset hands on, so that the ratio is what the preset
//                  itself adds to a frame (the bonfire re-tunes itself on every frame).
//   MuzzleFlash    one generation at defaults, at the first frame of 0 to 100 that fires;
//   MuzzleFlashBare the allocation and filling of as many layer records.
// The kinds come from the factory's table: a preset that the factory makes is measured, with no
// line here to add.

#include "InterleavedRuns.h"

#include <pyrel/EffectGUID.h>
#include <pyrel/Particle3DEffect.h>
#include <pyrel/Preset3DEffect.h>
#include <pyrel/PyrelFactory.h>

#include <project/CompositionAsset.h>
#include <project/Effect3DLayer.h>
#include <project/ParticleLayer.h>
#include <project/ProjectTextureImageCache.h>

#include <benchmark/benchmark.h>

#include <QString>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace oxel::pyrel {
// The preset's friend: the bare path evaluates the inner effect a preset renders.
struct PresetTestAccess {
    static project::Effect3DPtr Inner(const project::Effect3DPtr& effect) {
        const auto preset = std::dynamic_pointer_cast<Preset3DEffect>(effect);
        return preset ? preset->inner_ : nullptr;
    }
};
} // namespace oxel::pyrel

using namespace oxel::pyrel;
using oxel::project::CompositionAsset;
using oxel::project::CompositionAssetPtr;
using oxel::project::Effect3DPtr;
using oxel::project::ParticleLayer;
using oxel::project::ParticleLayerPtr;

namespace {

constexpr int kLastFrame = 100;

oxel::project::ProjectTextureImageCache& Cache() {
    static oxel::project::ProjectTextureImageCache cache;
    return cache;
}

const CompositionAssetPtr& Composition() {
    static const CompositionAssetPtr composition =
        CompositionAsset::Create(L"Bench", oxel::project::AudioVideoSettings::Preset_HD720_25, 250);
    return composition;
}

// Frames 0 to 100 from a restart; the layers of all frames.
std::size_t RunFrames(const Effect3DPtr& effect) {
    effect->DataChanged();
    std::size_t layers = 0;
    std::vector<ParticleLayerPtr> output;
    for (int frame = 0; frame <= kLastFrame; ++frame) {
        output.clear();
        effect->GetParticleLayers(nullptr, Composition(), nullptr, frame, output);
        layers += output.size();
    }
    return layers;
}

void Frames(benchmark::State& state, Effect3DPtr effect) {
    std::size_t layers = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(layers = RunFrames(effect));
    state.counters["layers"] = double(layers);
    state.counters["frames/s"] =
        benchmark::Counter(double(kLastFrame + 1), benchmark::Counter::kIsIterationInvariantRate);
}

std::vector<ParticleLayerPtr> Generation(const Effect3DPtr& flash, int frame) {
    std::vector<ParticleLayerPtr> output;
    flash->GetParticleLayers(nullptr, Composition(), nullptr, frame, output);
    return output;
}

void MuzzleFlash(benchmark::State& state, Effect3DPtr flash, int frame) {
    std::size_t layers = 0;
    for (auto _ : state) {
        const auto output = Generation(flash, frame);
        layers = output.size();
        benchmark::DoNotOptimize(output.data());
    }
    state.counters["layers"] = double(layers);
    state.counters["frame"] = double(frame);
}

// The floor of a generation: as many shared layer records, made and given a pose.
void MuzzleFlashBare(benchmark::State& state, std::size_t count) {
    for (auto _ : state) {
        std::vector<ParticleLayerPtr> output;
        output.reserve(count);
        for (std::size_t i = 0; i < count; ++i) {
            auto layer = std::make_shared<ParticleLayer>();
            layer->Scale = 0.5f + float(i) * 1e-3f;
            layer->Position = kcore::matl::KtPoint3_32f(float(i), 0.0f, 0.0f);
            layer->Color = kcore::KtColorRGBA_32f{1.0f, 0.8f, 0.5f, 1.0f};
            output.push_back(std::move(layer));
        }
        benchmark::DoNotOptimize(output.data());
    }
    state.counters["layers"] = double(count);
}

std::string Name(const EffectKind& kind) {
    return QString::fromWCharArray(kind.DisplayName).remove(' ').toStdString();
}

} // namespace

int main(int argc, char** argv) {
    for (const EffectKind& kind : EffectKinds()) {
        if (*kind.ID == EffectGUID::Particle3DEffect)
            continue;
        const auto layer = PyrelFactory::Create(*kind.ID, Cache());
        if (!layer) {
            std::fprintf(stderr, "%s: not built in yet, not measured\n", kind.Tag);
            continue;
        }
        const Effect3DPtr effect = layer->Effect();
        if (*kind.ID == EffectGUID::MuzzleFlash3DEffect) {
            int frame = 0;
            while (frame < kLastFrame && Generation(effect, frame).empty())
                ++frame;
            const std::size_t count = Generation(effect, frame).size();
            benchmark::RegisterBenchmark("MuzzleFlash", MuzzleFlash, effect, frame);
            benchmark::RegisterBenchmark("MuzzleFlashBare", MuzzleFlashBare, count);
            continue;
        }
        benchmark::RegisterBenchmark(("Preset/" + Name(kind)).c_str(), Frames, effect)
            ->Unit(benchmark::kMillisecond);
        if (const Effect3DPtr inner = PresetTestAccess::Inner(effect))
            benchmark::RegisterBenchmark(("Bare/" + Name(kind)).c_str(), Frames, inner->Clone())
                ->Unit(benchmark::kMillisecond);
    }
    return benchsupport::RunInterleaved(argc, argv);
}
