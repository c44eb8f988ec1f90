// Layer compositing on llvmpipe, each path against bare GL doing the same work in the same run, so
// the figures to read are the ratios:
//   NormalLayers / BareQuads: 50 layers of 640 x 360 drawn through the planar compositor with the
//     Normal blend (GL blending, unlit program, fog off) into a 1920 x 1088 target, one compositor
//     draw per layer, against the same 50 quads drawn with a bare texturing program and GL
//     blending (GL_ONE, GL_ONE_MINUS_SRC_ALPHA).
//   ScreenLayers / BareQuads: the same layers with the Screen blend, whose program reads the
//     destination copy on unit 1 and blends in the shader.
//   StreamedLayers / NormalLayers: the Normal run with the vertices streamed through the renderer's
//     mapped vertex buffer instead of client arrays.
// Run under a display: DISPLAY=:N LP_NUM_THREADS=4 build/bin/bench_compositors

#include "GlBenchmarkMain.h"

#include <compositing/Compositor.h>
#include <core/Renderer.h>
#include <core/ShaderManager.h>
#include <gl/KtFrameBuffer.h>
#include <glaro/gl/GlApi.h>
#include <glaro/gl/KtShaderProgram.h>
#include <glaro/gl/KtTexture.h>

#include <project/Project.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <vector>

using namespace kcore::gl;
using namespace oxel::glaro::lib;
using kcore::matl::KtMatrix44_32f;

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1088;
constexpr int kLayers = 50;
constexpr int kLayerWidth = 640;
constexpr int kLayerHeight = 360;
constexpr int kFloatsPerVertex = 11;
// Bilinear, as for a layer placed off its own pixels.
constexpr float kFilter = 1.0f;

const char* const kBareVertex = "in vec4 in_Position;\n"
                                "in vec2 in_TexCoord;\n"
                                "uniform mat4 clipEyeMatrix;\n"
                                "varying vec2 texCoord;\n"
                                "void main()\n{\n"
                                "  texCoord = in_TexCoord;\n"
                                "  gl_Position = clipEyeMatrix * in_Position;\n"
                                "}\n";
const char* const kBareFragment = "uniform sampler2D textureMap;\n"
                                  "varying vec2 texCoord;\n"
                                  "void main()\n{\n"
                                  "  gl_FragColor = texture2D(textureMap, texCoord);\n"
                                  "}\n";

// glOrtho(0, width, 0, height, -1, 1), rows first.
KtMatrix44_32f Orthographic() {
    KtMatrix44_32f m;
    m(0, 0) = 2.0f / kWidth;
    m(0, 3) = -1.0f;
    m(1, 1) = 2.0f / kHeight;
    m(1, 3) = -1.0f;
    m(2, 2) = -1.0f;
    return m;
}

// The two triangles of one layer in the unlit layer format: texture function 0, bilinear filter,
// white tint.
std::vector<float> LayerQuad(float x0, float y0) {
    const float x1 = x0 + kLayerWidth, y1 = y0 + kLayerHeight;
    const float corners[6][4] = {{x0, y0, 0, 0}, {x1, y0, 1, 0}, {x0, y1, 0, 1},
                                 {x1, y0, 1, 0}, {x1, y1, 1, 1}, {x0, y1, 0, 1}};
    std::vector<float> out;
    for (const auto& c : corners)
        out.insert(out.end(), {c[0], c[1], 0.0f, c[2], c[3], 0.0f, kFilter, 1.0f, 1.0f, 1.0f, 1.0f});
    return out;
}

KtTexturePtr LayerTexture(int index) {
    std::vector<std::uint8_t> pixels(std::size_t(kLayerWidth) * kLayerHeight * 4);
    const std::uint8_t alpha = 200;
    for (std::size_t i = 0; i < pixels.size(); i += 4) {
        const std::size_t texel = i / 4;
        // Premultiplied: every channel at most alpha.
        pixels[i] = std::uint8_t((texel + std::size_t(index) * 7) % alpha);
        pixels[i + 1] = std::uint8_t((texel / kLayerWidth) % alpha);
        pixels[i + 2] = std::uint8_t((index * 37) % alpha);
        pixels[i + 3] = alpha;
    }
    return std::make_shared<KtTexture>(GL_TEXTURE_2D, GL_RGBA, kLayerWidth, kLayerHeight, GL_RGBA,
                                       GL_UNSIGNED_BYTE, GL_NEAREST, pixels.data());
}

struct Fixture {
    std::unique_ptr<Renderer> renderer;
    KtTexturePtr target;
    KtTexturePtr base;
    KtFrameBuffer frameBuffer;
    std::vector<KtTexturePtr> layers;
    std::vector<std::vector<float>> quads;
    KtShaderProgramPtr bare;
    GLint bareMatrix = -1, bareMap = -1;
    CompositeSizes sizes;
    LightList lights;
    Fog fog;

    Fixture() {
        renderer = std::make_unique<Renderer>(50, std::make_shared<oxel::project::Project>(), kWidth, kHeight,
                                              1000, nullptr, L"", false, 100, 70, 128, 500);
        target = std::make_shared<KtTexture>(GL_TEXTURE_2D, GL_RGBA, kWidth, kHeight, GL_RGBA,
                                             GL_UNSIGNED_BYTE, GL_NEAREST);
        std::vector<std::uint8_t> grey(std::size_t(kWidth) * kHeight * 4, 96);
        base = std::make_shared<KtTexture>(GL_TEXTURE_2D, GL_RGBA, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE,
                                           GL_NEAREST, grey.data());
        for (int i = 0; i < kLayers; ++i) {
            layers.push_back(LayerTexture(i));
            quads.push_back(LayerQuad(float((i * 97) % (kWidth - kLayerWidth)),
                                      float((i * 61) % (kHeight - kLayerHeight))));
        }
        bare = std::make_shared<KtShaderProgram>(kBareVertex, kBareFragment, false);
        bare->BindAttribLocation(0, "in_Position");
        bare->BindAttribLocation(8, "in_TexCoord");
        bare->Link(false);
        bareMatrix = glGetUniformLocation(bare->Id(), "clipEyeMatrix");
        bareMap = glGetUniformLocation(bare->Id(), "textureMap");
        sizes.sourceContent[0] = sizes.sourceMap[0] = kLayerWidth;
        sizes.sourceContent[1] = sizes.sourceMap[1] = kLayerHeight;
        sizes.baseContent[0] = sizes.baseMap[0] = kWidth;
        sizes.baseContent[1] = sizes.baseMap[1] = kHeight;
    }

    void BindTarget() {
        frameBuffer.Bind();
        frameBuffer.AttachTexture(target, GL_COLOR_ATTACHMENT0_EXT);
        glViewport(0, 0, kWidth, kHeight);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    void UnbindTarget() {
        frameBuffer.DetachTexture(GL_COLOR_ATTACHMENT0_EXT);
        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    }
};

std::unique_ptr<Fixture>& FixtureSlot() {
    static std::unique_ptr<Fixture> fixture;
    return fixture;
}

void RunCompositor(benchmark::State& state, std::int32_t mode, bool stream) {
    Fixture& f = *FixtureSlot();
    Renderer& renderer = *f.renderer;
    renderer.intelGraphics = stream;
    const KtMatrix44_32f projection = Orthographic();
    const KtMatrix44_32f eye;
    for (auto _ : state) {
        f.BindTarget();
        // The destination copy a shader blend reads; the Normal blend leaves unit 1 alone.
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, f.base->Id());
        glActiveTexture(GL_TEXTURE0);
        for (int i = 0; i < kLayers; ++i) {
            glBindTexture(GL_TEXTURE_2D, f.layers[std::size_t(i)]->Id());
            renderer.planarCompositor->DrawTriangles(renderer, *renderer.shaderManager, f.lights,
                                                     LightRange{}, nullptr, nullptr, projection, eye,
                                                     f.quads[std::size_t(i)].data(), 6, f.sizes, mode, f.fog);
        }
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, 0);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, 0);
        f.UnbindTarget();
        glFinish();
    }
    renderer.intelGraphics = false;
}

void NormalLayers(benchmark::State& state) {
    RunCompositor(state, 0, false);
}
void ScreenLayers(benchmark::State& state) {
    RunCompositor(state, 4, false);
}
void StreamedLayers(benchmark::State& state) {
    RunCompositor(state, 0, true);
}

void BareQuads(benchmark::State& state) {
    Fixture& f = *FixtureSlot();
    const KtMatrix44_32f projection = Orthographic().Transposed();
    const GLsizei stride = kFloatsPerVertex * sizeof(float);
    for (auto _ : state) {
        f.BindTarget();
        glUseProgram(f.bare->Id());
        glUniformMatrix4fv(f.bareMatrix, 1, GL_FALSE, projection.Data());
        glUniform1i(f.bareMap, 0);
        glEnable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glActiveTexture(GL_TEXTURE0);
        glEnableVertexAttribArray(0);
        glEnableVertexAttribArray(8);
        for (int i = 0; i < kLayers; ++i) {
            const float* quad = f.quads[std::size_t(i)].data();
            glBindTexture(GL_TEXTURE_2D, f.layers[std::size_t(i)]->Id());
            glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, quad);
            glVertexAttribPointer(8, 2, GL_FLOAT, GL_FALSE, stride, quad + 3);
            glDrawArrays(GL_TRIANGLES, 0, 6);
        }
        glDisableVertexAttribArray(0);
        glDisableVertexAttribArray(8);
        glDisable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ONE);
        glBindTexture(GL_TEXTURE_2D, 0);
        glUseProgram(0);
        f.UnbindTarget();
        glFinish();
    }
}

BENCHMARK(NormalLayers)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0)->Repetitions(5);
BENCHMARK(ScreenLayers)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0)->Repetitions(5);
BENCHMARK(StreamedLayers)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0)->Repetitions(5);
BENCHMARK(BareQuads)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0)->Repetitions(5);

} // namespace

int main(int argc, char** argv) {
    return benchsupport::RunWithGlFixture(argc, argv, "bench_compositors", FixtureSlot());
}
