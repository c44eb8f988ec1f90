// What the host and the framework add to a transition's GPU work: one full-HD frame of
// cross-dissolve rendered through the real wrapper (PluginVideoTransition::Render: the record, the
// guarded Notify, the callbacks, the lent-texture bookkeeping, the module's own framework) beside
// the bare pass of the same program on the same textures; and the two per-pixel colour corrections
// of the ten-clip export (Brightness & Contrast, Hue/Saturation/Lightness) on an 8-bit full-HD
// layer through the same wrapper, beside a bare copy pass over the same 8-bit textures (the least a
// full-frame pass costs), once read through the texture's linear filter (how the modules read their
// input before) and once texel for texel (how a frame on the texel grid is read now). The textures
// filter linearly, as the engine's do. Each iteration ends with glFinish, so the rasteriser's work
// counts in all; CPU is the whole process's (the rasteriser's threads included).

#include "CrossDissolve.h"

#include <framework/EffectData.h>
#include <framework/GlslSources.h>
#include <framework/Quads.h>
#include <framework/Transitions.h>
#include <plugintest/FakeHost.h>
#include <plugintest/RealHost.h>

#include "GlBenchmarkMain.h"

#include <glaro/PluginRenderServices.h>
#include <project/EffectInstance.h>
#include <project/PropertyManager.h>
#include <project/Transition.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

using namespace oxel::plugintest;

namespace {

constexpr int W = 1920, H = 1080;

struct Fixture {
    RealHost host;
    Texture a{W, H, Rgba{0.8f, 0.2f, 0.4f, 1.0f}, GL_RGBA8, 0};
    Texture b{W, H, Rgba{0.6f, 0.6f, 0.2f, 1.0f}, GL_RGBA8, 0};
    Target target{W, H, GL_RGBA8};
    std::shared_ptr<oxel::project::AbstractPluginVideoTransition> plugin =
        host.VideoTransition(L"Cross Dissolve");
    std::shared_ptr<oxel::project::Transition> transition = host.NewTransition(plugin);
    std::array<float, 16> clip = OrthoClip(W, H), eye = IdentityMatrix();
    oxel::framework::EffectData bare;
    std::unique_ptr<TransitionRecord> record;

    std::shared_ptr<oxel::project::AbstractPlugin2D> brightness = host.Effect(L"Brightness & Contrast");
    std::shared_ptr<oxel::project::AbstractPlugin2D> hsl = host.Effect(L"Hue, Saturation & Lightness");
    // At their defaults, as the ten-clip export adds them, and adjusted (contrast +20, saturation +20).
    std::shared_ptr<oxel::project::EffectInstance> brightnessNeutral = host.NewEffectInstance(brightness);
    std::shared_ptr<oxel::project::EffectInstance> brightnessAdjusted = Adjusted(brightness, "contrast");
    std::shared_ptr<oxel::project::EffectInstance> hslNeutral = host.NewEffectInstance(hsl);
    std::shared_ptr<oxel::project::EffectInstance> hslAdjusted = Adjusted(hsl, "saturation");
    oxel::framework::EffectData bareCopy;
    std::unique_ptr<EffectRecord> copyRecord;

    std::shared_ptr<oxel::project::EffectInstance>
    Adjusted(const std::shared_ptr<oxel::project::AbstractPlugin2D>& plugin, const char* key) {
        auto instance = host.NewEffectInstance(plugin);
        instance->Properties().AddKeyFrame(key, oxel::project::KeyFrame(0, 20.0f));
        return instance;
    }

    Fixture() {
        for (const Texture* t : {&a, &b}) {
            glBindTexture(GL_TEXTURE_2D, t->Name());
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        }
        glBindTexture(GL_TEXTURE_2D, 0);
        bareCopy.BuildProgram(oxel::framework::StandardVertexSource(), oxel::framework::CopyFragmentSource(),
                              false, "copy");
        copyRecord = std::make_unique<EffectRecord>(a.Record(), target, W, H);
        bare.BuildTwoCoordProgram(oxel::framework::TwoCoordVertexSource(),
                                  oxel::modules::cross_dissolve::FragmentSource(), false, "cross-dissolve");
        record = std::make_unique<TransitionRecord>(a.Record(), b.Record(), target);
        record->record.time = 400;
    }
};

std::unique_ptr<Fixture>& FixtureSlot() {
    static std::unique_ptr<Fixture> fixture;
    return fixture;
}

void CrossDissolveThroughTheHost(benchmark::State& state) {
    Fixture& f = *FixtureSlot();
    f.target.Bind();
    oxel::glaro::PluginRenderServices engine(f.host.Renderer());
    for (auto _ : state) {
        f.plugin->Render(f.transition.get(), &engine, f.target.FrameBuffer(), 2, 3, f.a.Record(),
                         f.b.Record(), f.target.Record(), W, H, 1.0f, 1.0f, f.clip.data(), f.eye.data(), 400,
                         0, 0, 1000);
        glFinish();
    }
}

void BareCrossDissolvePass(benchmark::State& state) {
    Fixture& f = *FixtureSlot();
    f.target.Bind();
    for (auto _ : state) {
        oxel::framework::RenderTransitionPair(f.bare, f.record->record,
                                              [&](oxel::framework::EffectData& data) {
                                                  data.SetUniform1f("STAGE_amount", 0.4f);
                                                  data.SetUniform2f("STAGE_frameSize", float(W), float(H));
                                              });
        glFinish();
    }
}

// One effect of the colour chain on the 8-bit layer, as the engine renders it: the host's
// wrapper, the module's program over the whole frame.
void ColourEffectThroughTheHost(benchmark::State& state, bool hue, bool adjusted) {
    Fixture& f = *FixtureSlot();
    oxel::project::AbstractPlugin2D& plugin = hue ? *f.hsl : *f.brightness;
    oxel::project::EffectInstance* instance =
        hue ? (adjusted ? f.hslAdjusted : f.hslNeutral).get()
            : (adjusted ? f.brightnessAdjusted : f.brightnessNeutral).get();
    auto layer = IdentityMatrix();
    f.target.Bind();
    oxel::glaro::PluginRenderServices engine(f.host.Renderer());
    for (auto _ : state) {
        plugin.Render(instance, &engine, f.target.FrameBuffer(), f.a.Record(), f.target.Record(), W, H, 1.0f,
                      1.0f, false, layer.data(), f.clip.data(), f.eye.data(), f.eye.data(), f.eye.data(), 400,
                      400, 10, 10, 100);
        glFinish();
    }
}

// Arg 0: through the linear filter; 1: texel for texel.
void BareCopyPass(benchmark::State& state) {
    Fixture& f = *FixtureSlot();
    f.target.Bind();
    const bool texelForTexel = state.range(0) != 0;
    for (auto _ : state) {
        const tagOxelRenderContext& record = f.copyRecord->record;
        f.bareCopy.UseProgramByName("copy");
        f.bareCopy.SetUniformMatrix4("clipMatrix", record.clipMatrix);
        f.bareCopy.SetUniformMatrix4("eyeMatrix", record.eyeMatrix);
        f.bareCopy.SetSamplerUnit0("textureMap");
        if (texelForTexel)
            oxel::framework::DrawInputPerPixel(record);
        else
            oxel::framework::DrawInputFullFrame(record);
        f.bareCopy.StopUsingProgram();
        glFinish();
    }
}

BENCHMARK_CAPTURE(ColourEffectThroughTheHost, BrightnessContrastNeutral, false, false)
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5);
BENCHMARK_CAPTURE(ColourEffectThroughTheHost, BrightnessContrastAdjusted, false, true)
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5);
BENCHMARK_CAPTURE(ColourEffectThroughTheHost, HueSaturationLightnessNeutral, true, false)
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5);
BENCHMARK_CAPTURE(ColourEffectThroughTheHost, HueSaturationLightnessAdjusted, true, true)
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5);
BENCHMARK(BareCopyPass)
    ->Arg(0)
    ->Arg(1)
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5);
BENCHMARK(CrossDissolveThroughTheHost)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BareCrossDissolvePass)->Unit(benchmark::kMillisecond)->Repetitions(5);

} // namespace

int main(int argc, char** argv) {
    return benchsupport::RunWithGlFixture(argc, argv, "bench_plugin_modules", FixtureSlot());
}
