// One decoded 1920 x 1080 frame (8-bit B, G, R, A rows, as the read-ahead hands it over) into a
// 1920 x 1088 texture and drawn once into the preview target, finished, on llvmpipe. The figures to
// read are the ratios within one run:
//   EngineUpload: the engine's texture cache hands out a texture and uploads the picture into it
//     (ResourceCacheManager::CreateTexture with pixels), as the video material does for every frame;
//   SubImageUpload: glTexSubImage2D from the picture straight into a kept texture;
//   PixelBufferUpload: the picture copied into a mapped pixel-unpack buffer (orphaned first, so the
//     copy never waits for the previous frame), then glTexSubImage2D from the buffer;
//   DrawOnly: the draw of a texture uploaded before, the floor the three share.
// Each iteration then draws the texture over the whole target, so a path that defers its work to
// the first draw pays for it here too.
// Run under a display: DISPLAY=:N LP_NUM_THREADS=4 build/bin/bench_upload

#include "GlBenchmarkMain.h"

#include <core/RenderHelpers.h>
#include <core/Renderer.h>
#include <core/ShaderManager.h>
#include <glaro/gl/GlApi.h>

#include <project/Project.h>

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

using namespace kcore::gl;
using namespace oxel::glaro::lib;

namespace {

constexpr int kTargetWidth = 1920;
constexpr int kTargetHeight = 1088;
constexpr int kFrameWidth = 1920;
constexpr int kFrameHeight = 1080;
constexpr std::size_t kFrameBytes = std::size_t(kFrameWidth) * kFrameHeight * 4;

struct Fixture {
    std::unique_ptr<Renderer> renderer;
    std::vector<std::uint8_t> picture;
    KtTexturePtr kept;
    GLuint pixelBuffer = 0;

    Fixture() : picture(kFrameBytes) {
        auto project = std::make_shared<oxel::project::Project>();
        renderer = std::make_unique<Renderer>(50, project, kTargetWidth, kTargetHeight, 1000, nullptr, L"",
                                              false, 100, 70, 128, 500);
        for (std::size_t i = 0; i < picture.size(); ++i)
            picture[i] = std::uint8_t(i * 7 + (i >> 12));
        kept = std::make_shared<KtTexture>(GL_TEXTURE_2D, GL_RGBA8, kFrameWidth, kFrameHeight, GL_BGRA,
                                           GL_UNSIGNED_BYTE, GL_LINEAR);
        glGenBuffers(1, &pixelBuffer);
    }
    ~Fixture() {
        glDeleteBuffers(1, &pixelBuffer);
        kept.reset();
        renderer.reset();
    }

    // The texture over the whole preview target, then everything finished.
    void Draw(const KtTexture& texture) {
        PingPong& pingPong = *renderer->pingPong;
        float projection[16];
        pingPong.Bind();
        SetOrthographicViewport(kTargetWidth, kTargetHeight, kTargetWidth, kTargetHeight, 1.0f, projection);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, texture.Id());
        renderer->shaderManager->UseTableProgram(KtShaderProgramTable::TextureRGBA, projection, GL_TEXTURE0,
                                                 0, 0);
        static const float strip[16] = {
            0, 0, 0, 0, kTargetWidth, 0, 1, 0, 0, kTargetHeight, 0, 1, kTargetWidth, kTargetHeight, 1, 1};
        glEnableVertexAttribArray(0);
        glEnableVertexAttribArray(8);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 16, strip);
        glVertexAttribPointer(8, 2, GL_FLOAT, GL_FALSE, 16, strip + 2);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        glDisableVertexAttribArray(0);
        glDisableVertexAttribArray(8);
        renderer->shaderManager->ReleaseProgram();
        glBindTexture(GL_TEXTURE_2D, 0);
        pingPong.Unbind();
        glFinish();
    }
};

std::unique_ptr<Fixture>& FixtureSlot() {
    static std::unique_ptr<Fixture> fixture;
    return fixture;
}

void EngineUpload(benchmark::State& state) {
    Fixture& f = *FixtureSlot();
    for (auto _ : state) {
        const KtTexturePtr texture = f.renderer->resourceCaches->CreateTexture(
            kFrameWidth, kFrameHeight, GL_RGBA8, 0, GL_BGRA, GL_UNSIGNED_BYTE, f.picture.data(), 1);
        f.Draw(*texture);
    }
}

void SubImageUpload(benchmark::State& state) {
    Fixture& f = *FixtureSlot();
    for (auto _ : state) {
        glBindTexture(GL_TEXTURE_2D, f.kept->Id());
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kFrameWidth, kFrameHeight, GL_BGRA, GL_UNSIGNED_BYTE,
                        f.picture.data());
        glBindTexture(GL_TEXTURE_2D, 0);
        f.Draw(*f.kept);
    }
}

void PixelBufferUpload(benchmark::State& state) {
    Fixture& f = *FixtureSlot();
    for (auto _ : state) {
        glBindBuffer(GL_PIXEL_UNPACK_BUFFER, f.pixelBuffer);
        glBufferData(GL_PIXEL_UNPACK_BUFFER, GLsizeiptr(kFrameBytes), nullptr, GL_STREAM_DRAW);
        void* mapped = glMapBuffer(GL_PIXEL_UNPACK_BUFFER, GL_WRITE_ONLY);
        if (!mapped) {
            state.SkipWithError("the pixel buffer cannot be mapped");
            glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
            return;
        }
        std::memcpy(mapped, f.picture.data(), kFrameBytes);
        glUnmapBuffer(GL_PIXEL_UNPACK_BUFFER);
        glBindTexture(GL_TEXTURE_2D, f.kept->Id());
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kFrameWidth, kFrameHeight, GL_BGRA, GL_UNSIGNED_BYTE,
                        nullptr);
        glBindTexture(GL_TEXTURE_2D, 0);
        glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
        f.Draw(*f.kept);
    }
}

void DrawOnly(benchmark::State& state) {
    Fixture& f = *FixtureSlot();
    for (auto _ : state)
        f.Draw(*f.kept);
}

// Interleaved, so that every path sees the same machine load.
BENCHMARK(EngineUpload)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(SubImageUpload)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(PixelBufferUpload)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(DrawOnly)->Unit(benchmark::kMillisecond)->Repetitions(5);

} // namespace

int main(int argc, char** argv) {
    return benchsupport::RunWithGlFixture(argc, argv, "bench_upload", FixtureSlot());
}
