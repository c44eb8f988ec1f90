// The engine's renders of the reference shot (see ReferenceShot.h) against the bare GL work they
// cannot avoid, in one run:
//   ViewerRender / BareQuads960: Glaro::Render of the bound scene into a 960 x 540 view at quality 2,
//     against drawing as many textured quads as the frame draws lists, each of its list's picture
//     size, blended with plain GL through the table's texture program into a 960 x 540 target.
//   ExportFrame / BareQuadsReadBack1080: Glaro::RenderFrame of the shot (scene built per frame, as the
//     exporter asks) into a 1920 x 1080 BGRA buffer, against the same bare draw into 1920 x 1080 plus
//     one glReadPixels of that size.
// Run under a display: DISPLAY=:N LP_NUM_THREADS=4 build/bin/bench_engine

#include "GlBenchmarkMain.h"
#include "ReferenceShot.h"

#include <glaro/Glaro.h>
#include <glaro/GlaroView.h>
#include <glaro/gl/KtShaderProgramTable.h>
#include <glaro/lib/CompositionLayerMaterial.h>
#include <glaro/lib/RenderHelpers.h>

#include <project/FontCache.h>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

constexpr int kFrame = 12;

struct NoContext : oxel::glaro::AbstractGlaroContext {
    void MakeCurrent() override {}
};

struct Fixture {
    benchsupport::Shot shot;
    oxel::glaro::GlaroPtr engine;
    oxel::glaro::GlaroViewPtr view;
    std::vector<std::uint8_t> frame = std::vector<std::uint8_t>(1920 * 1080 * 4);
    // The bare path: one quad per list of the frame, in the list's picture size.
    std::vector<float> quadSizes;
    GLuint frameBuffer = 0, source = 0, small = 0, large = 0;

    Fixture() {
        engine = oxel::glaro::Glaro::Create(std::make_shared<NoContext>(), shot.project,
                                            std::make_shared<oxel::project::FontCache>(), L"Software\\Lorvex",
                                            50, false, 100, 70, 128, 500);
        view = oxel::glaro::GlaroView::Create(960, 540, 2, 1000);
        engine->SetComposition(shot.composition, kFrame, view);

        const auto scene = oxel::glaro::lib::CompositionLayerMaterial::Create(
            shot.composition, shot.project, 25, kFrame, 0, shot.settings, 0);
        oxel::glaro::lib::PrimitiveGroups groups;
        scene->BuildRenderGroups(0, groups);
        for (const auto& group : groups)
            for (const auto& list : group) {
                quadSizes.push_back(list->material ? float(list->material->width) : 16.0f);
                quadSizes.push_back(list->material ? float(list->material->height) : 16.0f);
            }

        glGenFramebuffersEXT(1, &frameBuffer);
        source = Texture(640, 360);
        small = Texture(960, 540);
        large = Texture(1920, 1080);
    }
    ~Fixture() {
        glDeleteFramebuffersEXT(1, &frameBuffer);
        const GLuint textures[3] = {source, small, large};
        glDeleteTextures(3, textures);
    }
    static GLuint Texture(int width, int height) {
        GLuint name = 0;
        glGenTextures(1, &name);
        glBindTexture(GL_TEXTURE_2D, name);
        std::vector<std::uint8_t> pixels(std::size_t(width) * std::size_t(height) * 4, 128);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glBindTexture(GL_TEXTURE_2D, 0);
        return name;
    }
    void BareQuads(GLuint target, int width, int height) {
        using kcore::gl::KtShaderProgramTable;
        const KtShaderProgramTable& table = *engine->Shaders();
        const auto& program = table.ProgramAt(KtShaderProgramTable::TextureRGBA);
        const auto& locations = table.LocationsAt(KtShaderProgramTable::TextureRGBA);
        float projection[16];
        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, frameBuffer);
        glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, target, 0);
        oxel::glaro::lib::SetOrthographicViewport(static_cast<std::uint32_t>(width),
                                                  static_cast<std::uint32_t>(height), width, height, 1.0f,
                                                  projection);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        glEnable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glUseProgram(program->Id());
        glUniformMatrix4fv(locations.clipEyeMatrix, 1, GL_FALSE, projection);
        glUniform1i(locations.textureMap, 0);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, source);
        glEnableVertexAttribArray(0);
        glEnableVertexAttribArray(8);
        for (std::size_t q = 0; q < quadSizes.size() / 2; ++q) {
            const float w = quadSizes[2 * q], h = quadSizes[2 * q + 1];
            const float x = float(q % 40) * 10.0f, y = float(q / 40 % 20) * 10.0f;
            const float strip[16] = {x, y, 0, 0, x + w, y, 1, 0, x, y + h, 0, 1, x + w, y + h, 1, 1};
            glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 16, strip);
            glVertexAttribPointer(8, 2, GL_FLOAT, GL_FALSE, 16, strip + 2);
            glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        }
        glDisableVertexAttribArray(0);
        glDisableVertexAttribArray(8);
        glDisable(GL_BLEND);
        glUseProgram(0);
        glBindTexture(GL_TEXTURE_2D, 0);
        glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, 0, 0);
        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
        glFinish();
    }
};

std::unique_ptr<Fixture> fixture;

void ViewerRender(benchmark::State& state) {
    for (auto _ : state) {
        fixture->engine->Render(fixture->view);
        glFinish();
    }
    state.counters["lists"] = double(fixture->quadSizes.size() / 2);
}
BENCHMARK(ViewerRender)->Unit(benchmark::kMillisecond);

void BareQuads960(benchmark::State& state) {
    for (auto _ : state)
        fixture->BareQuads(fixture->small, 960, 540);
}
BENCHMARK(BareQuads960)->Unit(benchmark::kMillisecond);

void ExportFrame(benchmark::State& state) {
    fixture->engine->BeginExport();
    for (auto _ : state)
        fixture->engine->RenderFrame(fixture->shot.composition, kFrame, 1000, kstw::media::BGRA,
                                     oxel::glaro::ScaleFit, oxel::glaro::AspectSquare, 1920, 1080,
                                     static_cast<std::uint32_t>(fixture->frame.size()),
                                     fixture->frame.data());
    fixture->engine->EndExport();
}
BENCHMARK(ExportFrame)->Unit(benchmark::kMillisecond);

void BareQuadsReadBack1080(benchmark::State& state) {
    for (auto _ : state) {
        fixture->BareQuads(fixture->large, 1920, 1080);
        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, fixture->frameBuffer);
        glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, fixture->large,
                                  0);
        glReadPixels(0, 0, 1920, 1080, GL_BGRA, GL_UNSIGNED_BYTE, fixture->frame.data());
        glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, 0, 0);
        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
        benchmark::DoNotOptimize(fixture->frame.data());
    }
}
BENCHMARK(BareQuadsReadBack1080)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return benchsupport::RunWithGlFixture(argc, argv, "bench_engine", fixture);
}
