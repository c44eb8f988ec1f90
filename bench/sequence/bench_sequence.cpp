// An editor-sequence frame on llvmpipe against bare GL in the same run; the figure to read is the
// ratio:
//   CrossFadeFrame / BareQuads: a 1920 x 1080 sequence at a frame inside a cross-fade between two
//     solid clips (the scene built for the frame, both clips drawn into their canvases, the
//     transition's plug-in mixing them, the mix in the frame, finished), against what that frame
//     needs at the least: the two clips' solid pictures at the frame's size (a clear to each colour),
//     the plug-in's cross-fade of them into the frame and the same wait for the rasteriser.
//     CrossFadeFrame/1 and CrossFadeFrameCalls/1 time and count the GL work of one such frame, /0
//     the same frame with its sides cleared and composited into and its mix composited into the
//     frame (the transition rules switched off).
// The plug-in is a small cross-fade of its own (two modulated quads), standing in for a module.
//   VideoClipFrame / BareUploadQuad: a 1920 x 1080 sequence at a frame of one full-frame video clip
//     (frames from memory, so that no decoder is timed: the frame's upload, the clip drawn and
//     composited into the frame), at the viewer's playback quality (2) and at full quality (3),
//     against one sub-image upload of the frame and one textured quad of it into a 1920 x 1088 target.
//     VideoClipFrameCalls counts the GL work of one such frame (see GlCallCensus.h).
// Run under a display: DISPLAY=:N LP_NUM_THREADS=4 build/bin/bench_sequence

#include "BareQuad.h"
#include "GlBenchmarkMain.h"
#include "GlCallCensus.h"
#include "TestSequence.h"

#include <core/RenderSettings.h>
#include <core/Renderer.h>
#include <glaro/gl/GlApi.h>
#include <materials/VideoLayerMaterial.h>
#include <scene/EditorSequenceMaterial.h>
#include <scene/SceneLists.h>
#include <scene/VisualObjectTransition.h>

#include <project/Transition.h>
#include <project/testing/FakePlugin.h>

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <optional>
#include <vector>

using namespace oxel::glaro::lib;
using namespace oxel::project;

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

// out = outgoing x (1 - p) + incoming x p, through the fixed pipeline into the bound target.
class CrossFade : public testsupport::BasicFakePlugin<AbstractPluginVideoTransition> {
public:
    CrossFade() : BasicFakePlugin(AbstractPlugin::TypeVideoTransition) {}
    int Render(Transition*, PluginRenderHandle*, unsigned int, int, int, const tagOxelTexture& outgoing,
               const tagOxelTexture& incoming, const tagOxelTexture& target, int, int, float, float, float*,
               float*, int time, int start, int, int end) override {
        ++calls;
        const float p = float(time - start) / float(end - start);
        glaro::testing::DrawCrossFade(outgoing, incoming, target, p);
        return 0;
    }

    int calls = 0;
};

// Opaque 1920 x 1080 frames of ramps and texture from memory, as the decoder delivers them (B, G, R, A,
// top row first).
class MemoryFrames : public VideoFrameSource {
public:
    MemoryFrames() : pixels(std::size_t(kWidth) * kHeight * 4) {
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                std::uint8_t* p = &pixels[(std::size_t(y) * kWidth + std::size_t(x)) * 4];
                const std::uint32_t hash =
                    std::uint32_t(x >> 1) * 0x9E3779B1u ^ std::uint32_t(y >> 1) * 0x85EBCA77u;
                p[0] = std::uint8_t(x * 255 / kWidth);
                p[1] = std::uint8_t(hash >> 24);
                p[2] = std::uint8_t(y * 255 / kHeight);
                p[3] = 255;
            }
    }
    std::int32_t Width() const override { return kWidth; }
    std::int32_t Height() const override { return kHeight; }
    std::int32_t FrameCount(double) const override { return 100; }
    std::int32_t PixelBitCount() const override { return 24; }
    int GetFrame(double, int, int, int, boost::shared_array<std::uint8_t>&, unsigned&,
                 const boost::shared_array<std::uint8_t>& destination, unsigned, int* w, int* h,
                 int) const override {
        std::memcpy(destination.get(), pixels.data(), pixels.size());
        *w = kWidth;
        *h = kHeight;
        return 0;
    }
    std::vector<std::uint8_t> pixels;
};

// A sequence of two solid clips joined by a 20-frame cross-fade around the cut at frame 50.
struct Fixture {
    Fixture() {
        project->Settings().SetColorBitDepth(BPC_8BitInteger);
        renderer = std::make_unique<Renderer>(50, project, kWidth, kHeight, 1000, nullptr, L"", false, 100,
                                              70, 128, 500);
        clips.emplace(*project, kWidth, kHeight);
        clips->Join(Transition::Create(plugin));
        sizeCanvas = Canvas::Create(kWidth, kHeight, 1000);
        source = Canvas::Create(kWidth, 1088, 1000);
        target = Canvas::Create(kWidth, 1088, 1000);
        glGenFramebuffersEXT(1, &frameBuffer);

        auto empty = EditorSequence::Create(AudioVideoSettings::Preset_None, 100);
        empty->Settings().SetWidth(kWidth);
        empty->Settings().SetHeight(kHeight);
        empty->Settings().SetFrameRate(25.0);
        videoScene = EditorSequenceMaterial::Create(empty, project, 25.0, 10, 0, renderer->renderSettings, 0);
        const auto material =
            std::make_shared<VideoLayerMaterial>(kcore::KtID(), frames, 1.0f, 25.0, 10, 10, 0, 0, 0, 0, 0, 0,
                                                 MaskDataList{}, EffectInstanceList{}, 0);
        auto record = std::make_shared<VisualObjectTransition>();
        record->firstLayer = CreateLayerTriangleList(
            TriangleList::LayerKind, 0, kcore::matl::KtMatrix44_32f(), {kcore::matl::KtMatrix44_32f()}, 0.0f,
            LayerTextureEnv(1.0f), material, kcore::KtID::Generate(), std::make_shared<MaterialProperties>(),
            LayerDimensions::Dimensions2D, false, true, false, 0, 0, true, nullptr);
        record->layerCount = 1;
        videoScene->trackEntries.push_back(record);
        frameTexture = std::make_shared<kcore::gl::KtTexture>(GL_TEXTURE_2D, GL_RGBA, kWidth, kHeight,
                                                              GL_BGRA, GL_UNSIGNED_BYTE, GL_LINEAR);
    }
    ~Fixture() { glDeleteFramebuffersEXT(1, &frameBuffer); }

    std::shared_ptr<Project> project = std::make_shared<Project>();
    std::unique_ptr<Renderer> renderer;
    std::shared_ptr<CrossFade> plugin = std::make_shared<CrossFade>();
    std::optional<glaro::testing::TwoClipSequence> clips;
    CanvasPtr sizeCanvas, source, target;
    GLuint frameBuffer = 0;
    std::shared_ptr<MemoryFrames> frames = std::make_shared<MemoryFrames>();
    std::shared_ptr<EditorSequenceMaterial> videoScene;
    kcore::gl::KtTexturePtr frameTexture;
    // The bare cross-fade's two clip pictures and its frame.
    benchsupport::BareTarget sides[2]{{kWidth, kHeight}, {kWidth, kHeight}};
    benchsupport::BareTarget mix{kWidth, kHeight};
};

void RenderVideoFrame(Fixture& f, int quality) {
    Renderer& renderer = *f.renderer;
    const auto list = glaro::testing::SceneList(f.videoScene);
    renderer.pingPong->Bind();
    f.videoScene->Render(f.sizeCanvas, {list}, 0, nullptr, renderer, quality, 1.0f, LightList(), nullptr);
    renderer.pingPong->Unbind();
}

// Frame 52: 12 of the transition's 20 frames in.
constexpr int kCrossFadeFrame = 52;

void RenderCrossFadeFrame(Fixture& f) {
    Renderer& renderer = *f.renderer;
    const auto scene = EditorSequenceMaterial::Create(f.clips->sequence, f.project, 25.0, kCrossFadeFrame, 0,
                                                      renderer.renderSettings, 0);
    const auto list = glaro::testing::SceneList(scene);
    renderer.pingPong->Bind();
    scene->Render(f.sizeCanvas, {list}, 0, nullptr, renderer, 3, 1.0f, LightList(), nullptr);
    renderer.pingPong->Unbind();
}

// The transition rules of the frame's sides and mix (RenderSettings) on or off.
void UseTransitionRules(Fixture& f, bool on) {
    RenderSettings& settings = *f.renderer->renderSettings;
    settings.lendCoveringSides = settings.mixIntoEmptyFrame = on;
}

void CrossFadeFrame(benchmark::State& state) {
    Fixture& f = *benchsupport::FixtureOf<Fixture>();
    UseTransitionRules(f, state.range(0) != 0);
    for (auto _ : state) {
        RenderCrossFadeFrame(f);
        glFinish();
    }
    UseTransitionRules(f, true);
    // One plug-in call per frame shows that the frame lies inside the transition.
    state.counters["plugin_calls_per_frame"] = double(f.plugin->calls) / double(state.iterations());
    f.plugin->calls = 0;
}

void CrossFadeFrameCalls(benchmark::State& state) {
    Fixture& f = *benchsupport::FixtureOf<Fixture>();
    UseTransitionRules(f, state.range(0) != 0);
    RenderCrossFadeFrame(f);
    for (auto _ : state)
        benchsupport::CountGlCalls(state, [&] {
            RenderCrossFadeFrame(f);
            glFinish();
        });
    UseTransitionRules(f, true);
    f.plugin->calls = 0;
}

void BareQuads(benchmark::State& state) {
    Fixture& f = *benchsupport::FixtureOf<Fixture>();
    const auto whole = [](const benchsupport::BareTarget& target) {
        tagOxelTexture texture{};
        texture.name = target.texture->Id();
        texture.width = texture.allocatedWidth = target.texture->Width();
        texture.height = texture.allocatedHeight = target.texture->Height();
        texture.sMax = texture.tMax = 1.0f;
        return texture;
    };
    const float colours[2][4] = {{1, 0, 0, 1}, {0, 0, 1, 1}};
    const float p = float(kCrossFadeFrame - 40) / 20.0f;
    glUseProgram(0);
    for (auto _ : state) {
        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, f.mix.frameBuffer);
        for (int i = 0; i < 2; ++i) {
            glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D,
                                      f.sides[i].texture->Id(), 0);
            glClearColor(colours[i][0], colours[i][1], colours[i][2], colours[i][3]);
            glClear(GL_COLOR_BUFFER_BIT);
        }
        glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D,
                                  f.mix.texture->Id(), 0);
        glaro::testing::DrawCrossFade(whole(f.sides[0]), whole(f.sides[1]), whole(f.mix), p);
        glClearColor(0, 0, 0, 0);
        benchsupport::EndBareDraw();
    }
}

void VideoClipFrame(benchmark::State& state) {
    Fixture& f = *benchsupport::FixtureOf<Fixture>();
    for (auto _ : state) {
        RenderVideoFrame(f, int(state.range(0)));
        glFinish();
    }
}

void VideoClipFrameCalls(benchmark::State& state) {
    Fixture& f = *benchsupport::FixtureOf<Fixture>();
    RenderVideoFrame(f, int(state.range(0)));
    for (auto _ : state)
        benchsupport::CountGlCalls(state, [&] {
            RenderVideoFrame(f, int(state.range(0)));
            glFinish();
        });
}

void BareUploadQuad(benchmark::State& state) {
    Fixture& f = *benchsupport::FixtureOf<Fixture>();
    const kcore::gl::KtShaderProgramTable& table = *f.renderer->shaderManager->ProgramTable();
    for (auto _ : state) {
        glBindTexture(GL_TEXTURE_2D, f.frameTexture->Id());
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kWidth, kHeight, GL_BGRA, GL_UNSIGNED_BYTE,
                        f.frames->pixels.data());
        glBindTexture(GL_TEXTURE_2D, 0);
        benchsupport::DrawBareQuad(table, f.frameBuffer, f.target->Texture()->Id(), f.frameTexture->Id(),
                                   kWidth, 1088);
    }
}

BENCHMARK(CrossFadeFrame)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BareQuads)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(CrossFadeFrameCalls)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(VideoClipFrame)
    ->Arg(2)
    ->Arg(3)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
BENCHMARK(VideoClipFrameCalls)->Arg(2)->Arg(3)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BareUploadQuad)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    return benchsupport::RunWithGlFixture(argc, argv, "bench_sequence", benchsupport::FixtureOf<Fixture>());
}
