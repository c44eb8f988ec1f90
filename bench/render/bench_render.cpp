// Render core overheads on llvmpipe, each against bare GL doing the same work in the same run, so
// the figures to read are the ratios:
//   PingPongPasses / BarePasses: 200 full-target passes at 1920 x 1088 through the ping-pong pair,
//     the shader manager's table program, a textured rectangle and a swap, against the same 200
//     quads drawn with one program into one framebuffer; BareSwappedPasses swaps two textures with
//     bare GL calls, which isolates what switching the render target costs by itself here.
//   CachedTexture / BareTexture: a texture of the texture cache against glGenTextures,
//     glTexImage2D and glDeleteTextures of the same size.
// Run under a display: DISPLAY=:N LP_NUM_THREADS=4 build/bin/bench_render

#include "GlBenchmarkMain.h"

#include <caches/ResourceCacheManager.h>
#include <core/PingPong.h>
#include <core/RenderHelpers.h>
#include <core/ShaderManager.h>
#include <glaro/gl/GlApi.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <utility>

using namespace kcore::gl;
using namespace oxel::glaro::lib;

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1088;
constexpr int kPasses = 200;

// One textured rectangle over the whole target, positions at attribute 0, coordinates at 8.
void DrawTexturedRectangle() {
    static const float strip[16] = {0, 0, 0, 0, kWidth, 0, 1, 0, 0, kHeight, 0, 1, kWidth, kHeight, 1, 1};
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(8);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 16, strip);
    glVertexAttribPointer(8, 2, GL_FLOAT, GL_FALSE, 16, strip + 2);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glDisableVertexAttribArray(0);
    glDisableVertexAttribArray(8);
}

struct Engine {
    ResourceCacheManager caches{100, 70};
    ShaderManager shaders{false};
};

// Made once the context exists and released before it goes.
std::unique_ptr<Engine>& EngineSlot() {
    static std::unique_ptr<Engine> engine;
    return engine;
}
Engine& TheEngine() {
    return *EngineSlot();
}

void PingPongPasses(benchmark::State& state) {
    Engine& engine = TheEngine();
    PingPong pingPong(kWidth, kHeight, 1000, engine.caches);
    float projection[16];
    for (auto _ : state) {
        pingPong.Bind();
        for (int i = 0; i < kPasses; ++i) {
            SetOrthographicViewport(kWidth, kHeight, kWidth, kHeight, 1.0f, projection);
            engine.shaders.UseTableProgram(KtShaderProgramTable::TextureRGBA, projection, GL_TEXTURE0, 0, 0);
            DrawTexturedRectangle();
            pingPong.Swap();
        }
        engine.shaders.Unbind();
        pingPong.Unbind();
        glFinish();
    }
}

// The passes with bare GL: one program, one framebuffer, two textures. Without target switches
// every quad reads the first texture and writes the second; with them the two are exchanged after
// each pass as the ping-pong does, which shows what the switches cost by themselves here.
void RunBarePasses(benchmark::State& state, bool switchTargets) {
    Engine& engine = TheEngine();
    const auto a =
        engine.caches.CreateTexture(kWidth, kHeight, GL_RGBA, 1, GL_RGBA, GL_UNSIGNED_BYTE, nullptr, 1);
    const auto b =
        engine.caches.CreateTexture(kWidth, kHeight, GL_RGBA, 1, GL_RGBA, GL_UNSIGNED_BYTE, nullptr, 1);
    GLuint textures[2] = {a->Id(), b->Id()};
    GLuint fb = 0;
    glGenFramebuffersEXT(1, &fb);
    const KtShaderProgramPtr& program =
        engine.shaders.ProgramTable()->ProgramAt(KtShaderProgramTable::TextureRGBA);
    const auto& locations = engine.shaders.ProgramTable()->LocationsAt(KtShaderProgramTable::TextureRGBA);
    float projection[16];
    SetOrthographicViewport(kWidth, kHeight, kWidth, kHeight, 1.0f, projection);
    for (auto _ : state) {
        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, fb);
        glActiveTexture(GL_TEXTURE0);
        glUseProgram(program->Id());
        glUniformMatrix4fv(locations.clipEyeMatrix, 1, GL_FALSE, projection);
        glUniform1i(locations.textureMap, 0);
        for (int i = 0; i < kPasses; ++i) {
            if (switchTargets || i == 0) {
                glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D,
                                          textures[1], 0);
                glBindTexture(GL_TEXTURE_2D, textures[0]);
            }
            DrawTexturedRectangle();
            if (switchTargets)
                std::swap(textures[0], textures[1]);
        }
        glUseProgram(0);
        glBindTexture(GL_TEXTURE_2D, 0);
        glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, 0, 0);
        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
        glFinish();
    }
    glDeleteFramebuffersEXT(1, &fb);
}

void BarePasses(benchmark::State& state) {
    RunBarePasses(state, false);
}
void BareSwappedPasses(benchmark::State& state) {
    RunBarePasses(state, true);
}

void CachedTexture(benchmark::State& state) {
    Engine& engine = TheEngine();
    {
        const auto warm =
            engine.caches.CreateTexture(kWidth, kHeight, GL_RGBA, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr, 1);
    }
    for (auto _ : state) {
        auto texture =
            engine.caches.CreateTexture(kWidth, kHeight, GL_RGBA, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr, 1);
        benchmark::DoNotOptimize(texture);
    }
}

void BareTexture(benchmark::State& state) {
    for (auto _ : state) {
        GLuint name = 0;
        glGenTextures(1, &name);
        glBindTexture(GL_TEXTURE_2D, name);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kWidth, kHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glBindTexture(GL_TEXTURE_2D, 0);
        glDeleteTextures(1, &name);
        benchmark::DoNotOptimize(name);
    }
    glFinish();
}

// Interleaved, so that both sides of each ratio see the same machine load.
BENCHMARK(PingPongPasses)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BarePasses)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BareSwappedPasses)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(CachedTexture)->Unit(benchmark::kMicrosecond)->Repetitions(5);
BENCHMARK(BareTexture)->Unit(benchmark::kMicrosecond)->Repetitions(5);

} // namespace

int main(int argc, char** argv) {
    return benchsupport::RunWithGlFixture(argc, argv, "bench_render", EngineSlot());
}
