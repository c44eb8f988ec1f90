// The Blur module's cost per frame against bare passes, in one run, so the figures to read are the
// ratios:
//   ThroughTheHost/20 / Bare/20: radius 20 (direct boxes, 2 iterations, both directions) on a
//     1920 x 1080 frame through Plugin2DEffect::Render of the real host (parameter reads, two
//     working textures lent by the renderer, the records, the copy into the target).
//   ThroughTheHost/60 / Bare/60: radius 60, past the switch, so the summed-area passes run.
// The bare path builds the same programs once and runs the same framework pass routine on two
// half-float textures of its own, then the same copy into the target.
// Run under a display: DISPLAY=:N LP_NUM_THREADS=4 build/bin/bench_blur

#include "GlBenchmarkMain.h"

#include <framework/BoxBlur.h>
#include <framework/EffectData.h>
#include <framework/GlslSources.h>
#include <framework/RenderTargets.h>
#include <plugintest/GlFixtures.h>
#include <plugintest/RealHost.h>

#include <glaro/PluginRenderServices.h>
#include <project/EffectInstance.h>
#include <project/PropertyManager.h>

#include <benchmark/benchmark.h>

#include <memory>

namespace fw = oxel::framework;
using namespace oxel::plugintest;

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

tagOxelTexture HalfFloatTexture() {
    tagOxelTexture t{};
    glGenTextures(1, &t.name);
    glBindTexture(GL_TEXTURE_2D, t.name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA16F, kWidth, kHeight, 0, GL_RGBA, GL_FLOAT, nullptr);
    glBindTexture(GL_TEXTURE_2D, 0);
    t.width = t.allocatedWidth = kWidth;
    t.height = t.allocatedHeight = kHeight;
    t.internalFormat = GL_RGBA16F;
    t.type = GL_FLOAT;
    fw::SetTextureRange(t);
    return t;
}

struct Fixture {
    RealHost host;
    std::shared_ptr<oxel::project::AbstractPlugin2D> blur = host.Effect(L"Blur");
    std::shared_ptr<oxel::project::EffectInstance> instances[2];
    Texture source{kWidth, kHeight, Rgba{0.5f, 0.3f, 0.2f, 1}, GL_RGBA8, 0};
    Target target{kWidth, kHeight, GL_RGBA8};
    std::array<float, 16> clip = OrthoClip(float(kWidth), float(kHeight)), eye = IdentityMatrix();
    fw::EffectData programs;
    tagOxelTexture a = HalfFloatTexture(), b = HalfFloatTexture();

    Fixture() {
        const int radii[2] = {20, 60};
        for (int i = 0; i < 2; ++i) {
            instances[i] = host.NewEffectInstance(blur);
            instances[i]->Properties().StaticValue("radius") = radii[i];
        }
        fw::EnsurePingPongCopyProgram(programs, false);
        fw::BuildBlurPrograms(programs, false, "box-blur:Slow", "box-blur:Fast");
    }
    ~Fixture() {
        glDeleteTextures(1, &a.name);
        glDeleteTextures(1, &b.name);
    }

    void ThroughTheHost(int which) {
        auto layer = IdentityMatrix(), cameraClip = IdentityMatrix(), cameraEye = IdentityMatrix();
        target.Bind();
        oxel::glaro::PluginRenderServices engine(host.Renderer());
        blur->Render(instances[which].get(), &engine, target.FrameBuffer(), source.Record(), target.Record(),
                     kWidth, kHeight, 1.0f, 1.0f, false, layer.data(), clip.data(), eye.data(),
                     cameraClip.data(), cameraEye.data(), 0, 0, 0, 0, 1);
        glFinish();
    }

    void Bare(int radius) {
        target.Bind();
        tagOxelTexture input = source.Record();
        tagOxelTexture output = target.Record();
        fw::Quad quad;
        fw::MakeFullFrameQuad(quad, input, float(kWidth), float(kHeight));
        fw::PingPongState state;
        fw::BeginPingPong(state, &input, &a, &b);
        fw::BoxBlur settings;
        settings.radius = float(radius);
        settings.frameWidth = settings.workWidth = float(kWidth);
        settings.frameHeight = settings.workHeight = float(kHeight);
        settings.slowProgram = "box-blur:Slow";
        settings.fastProgram = "box-blur:Fast";
        fw::BlurByBoxes(state, programs, quad, settings);
        fw::FinishPingPongInto(output, programs, state, clip.data(), eye.data(), quad);
        fw::DisableTextureUnit0();
        programs.UnbindProgram();
        glFinish();
    }
};

std::unique_ptr<Fixture>& FixtureSlot() {
    static std::unique_ptr<Fixture> fixture;
    return fixture;
}

void ThroughTheHost(benchmark::State& state) {
    const int which = state.range(0) == 20 ? 0 : 1;
    for (auto _ : state)
        FixtureSlot()->ThroughTheHost(which);
}

void Bare(benchmark::State& state) {
    const int radius = int(state.range(0));
    for (auto _ : state)
        FixtureSlot()->Bare(radius);
}

BENCHMARK(ThroughTheHost)->Arg(20)->Arg(60)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(Bare)->Arg(20)->Arg(60)->Unit(benchmark::kMillisecond)->Repetitions(5);

} // namespace

int main(int argc, char** argv) {
    return benchsupport::RunWithGlFixture(argc, argv, "bench_blur", FixtureSlot());
}
