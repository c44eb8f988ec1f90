// The composition render on llvmpipe, against the bare GL work of the same size in the same run, so
// the figure to read is the ratio:
//   FrameRender / BareQuads: one frame of the reference shot (see ReferenceShot.h) rendered at
//     1920 x 1080 through the composition render (batches, materials, compositing into the target),
//     the scene built once beforehand, at downsample index 2 (full size, single-sampled) and 3 (full
//     size, multisampled where GL allows 4 samples); against as many textured quads as the frame
//     draws lists, each of its list's picture size, drawn blended with plain GL through the table's
//     texture program into a 1920 x 1088 texture, finished.
// Run under a display: DISPLAY=:N LP_NUM_THREADS=4 build/bin/bench_composition

#include "GlBenchmarkMain.h"
#include "ReferenceShot.h"

#include <glaro/gl/GlApi.h>
#include <glaro/gl/KtShaderProgramTable.h>
#include <glaro/lib/CompositionLayerMaterial.h>
#include <glaro/lib/RenderHelpers.h>
#include <glaro/lib/Renderer.h>
#include <glaro/lib/ShaderManager.h>

#include <project/FontCache.h>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

using namespace kcore::gl;
using namespace oxel::glaro::lib;

namespace {

constexpr int kFrame = 12;

struct Fixture {
    benchsupport::Shot shot;
    std::unique_ptr<Renderer> renderer;
    std::shared_ptr<CompositionLayerMaterial> scene;
    std::size_t lists = 0;
    // The bare draw: one quad per list of the frame, in the list's picture size.
    std::vector<float> quadSizes;
    KtTexturePtr bareSource;
    KtTexturePtr bareTarget;
    GLuint bareFrameBuffer = 0;

    Fixture() {
        renderer = std::make_unique<Renderer>(50, shot.project, 1920, 1080, 1000,
                                              std::make_shared<oxel::project::FontCache>(), L"", false, 100,
                                              70, 128, 500);
        renderer->renderSettings->shadows = false;
        scene = CompositionLayerMaterial::Create(shot.composition, shot.project, 25, kFrame, 0,
                                                 renderer->renderSettings, 0);
        renderer->rootMaterial = scene;
        PrimitiveGroups groups;
        scene->BuildRenderGroups(0, groups);
        for (const TriangleListList& group : groups)
            for (const TriangleListPtr& list : group) {
                ++lists;
                quadSizes.push_back(list->material ? float(list->material->width) : 16.0f);
                quadSizes.push_back(list->material ? float(list->material->height) : 16.0f);
            }
        bareSource = std::make_shared<KtTexture>(GL_TEXTURE_2D, GL_RGBA8, 640, 360, GL_RGBA, GL_UNSIGNED_BYTE,
                                                 GL_LINEAR);
        bareTarget = std::make_shared<KtTexture>(GL_TEXTURE_2D, GL_RGBA8, 1920, 1088, GL_RGBA,
                                                 GL_UNSIGNED_BYTE, GL_LINEAR);
        glGenFramebuffersEXT(1, &bareFrameBuffer);
    }
    ~Fixture() {
        glDeleteFramebuffersEXT(1, &bareFrameBuffer);
        renderer->rootMaterial.reset();
    }
};

std::unique_ptr<Fixture> fixture;

void FrameRender(benchmark::State& state) {
    Fixture& f = *fixture;
    PingPong& pingPong = *f.renderer->pingPong;
    for (auto _ : state) {
        pingPong.Bind();
        f.scene->RenderComposition(kcore::KtID(), 0, *f.renderer, int(state.range(0)));
        pingPong.Unbind();
        glFinish();
    }
    state.counters["lists"] = double(f.lists);
}
BENCHMARK(FrameRender)->Arg(3)->Arg(2)->Unit(benchmark::kMillisecond);

void BareQuads(benchmark::State& state) {
    Fixture& f = *fixture;
    const KtShaderProgramTable& table = *f.renderer->shaderManager->ProgramTable();
    const auto& program = table.ProgramAt(KtShaderProgramTable::TextureRGBA);
    const auto& locations = table.LocationsAt(KtShaderProgramTable::TextureRGBA);
    for (auto _ : state) {
        float projection[16];
        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, f.bareFrameBuffer);
        glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D,
                                  f.bareTarget->Id(), 0);
        SetOrthographicViewport(1920, 1080, 1920, 1080, 1.0f, projection);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        glEnable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glUseProgram(program->Id());
        glUniformMatrix4fv(locations.clipEyeMatrix, 1, GL_FALSE, projection);
        glUniform1i(locations.textureMap, 0);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, f.bareSource->Id());
        glEnableVertexAttribArray(0);
        glEnableVertexAttribArray(8);
        for (std::size_t q = 0; q < f.lists; ++q) {
            const float w = f.quadSizes[2 * q], h = f.quadSizes[2 * q + 1];
            const float x = float(q % 40) * 20.0f, y = float(q / 40 % 20) * 20.0f;
            const float strip[16] = {x, y, 0, 0, x + w, y, 1, 0, x, y + h, 0, 1, x + w, y + h, 1, 1};
            glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 16, strip);
            glVertexAttribPointer(8, 2, GL_FLOAT, GL_FALSE, 16, strip + 2);
            glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        }
        glDisableVertexAttribArray(0);
        glDisableVertexAttribArray(8);
        glUseProgram(0);
        glDisable(GL_BLEND);
        glBindTexture(GL_TEXTURE_2D, 0);
        glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, 0, 0);
        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
        glFinish();
    }
    state.counters["quads"] = double(f.lists);
}
BENCHMARK(BareQuads)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return benchsupport::RunWithGlFixture(argc, argv, "bench_composition", fixture);
}
