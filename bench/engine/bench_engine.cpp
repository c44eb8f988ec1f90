// The engine's renders of a reference shot against the bare GL work they cannot avoid, in one run:
//   ViewerRender / BareQuads960: Glaro::Render of the bound scene into a 960 x 540 view at quality 2,
//     against drawing the shot's textured quads (one per picture layer, at its size) into a 960 x 540
//     target with plain GL calls.
//   ExportFrame / BareQuadsReadBack1080: Glaro::RenderFrame of the shot into a 1920 x 1080 BGRA
//     buffer (fit), against the same bare draw into 1920 x 1080 plus one glReadPixels of that size.
// The shot: a 1920 x 1080 composition of 40 solid 640 x 360 layers, a camera, two lights and a grade
// layer: the scene-building benchmark's reference composition without what this build cannot draw
// yet (3D planes, particles) and without its text.
// Run: build/bin/bench_engine under a display.

#include "GlBenchmarkMain.h"

#include <glaro/Glaro.h>
#include <glaro/GlaroView.h>
#include <glaro/gl/KtShaderProgramTable.h>
#include <glaro/lib/RenderHelpers.h>

#include <project/AssetLayer.h>
#include <project/AssetList.h>
#include <project/CameraLayer.h>
#include <project/CompositionAsset.h>
#include <project/FontCache.h>
#include <project/GradeLayer.h>
#include <project/LightLayer.h>
#include <project/Project.h>
#include <project/PropertyManager.h>
#include <project/SolidAsset.h>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

using namespace oxel::project;
using kcore::matl::KtPoint3_32f;

namespace {

constexpr int kFrame = 12;
constexpr int kSolids = 40;

struct NoContext : oxel::glaro::AbstractGlaroContext {
    void MakeCurrent() override {}
};

struct Fixture {
    std::shared_ptr<Project> project = std::make_shared<Project>();
    CompositionAssetPtr composition;
    oxel::glaro::GlaroPtr engine;
    oxel::glaro::GlaroViewPtr view;
    std::vector<std::uint8_t> frame = std::vector<std::uint8_t>(1920 * 1080 * 4);
    // The bare path's objects.
    GLuint frameBuffer = 0, source = 0, small = 0, large = 0;

    Fixture() {
        composition = CompositionAsset::Create(L"Shot", AudioVideoSettings::Preset_None, 100);
        composition->Settings().SetWidth(1920);
        composition->Settings().SetHeight(1080);
        composition->Settings().SetFrameRate(25);
        project->Assets().All().Append(composition);
        auto solid = SolidAsset::Create(L"Solid", {0.5f, 0.2f, 0.1f, 1}, 640, 360, PAR_Square);
        project->Assets().All().Append(solid);
        Place(CameraLayer::Create(L"Camera", 0, 1080, 1000, 0));
        for (int i = 0; i < 2; ++i)
            Place(LightLayer::Create(L"Light", LightLayer::Point))->Animation().StaticValue("position") =
                KtPoint3_32f(float(i * 500), -200, -300);
        for (int i = 0; i < kSolids; ++i) {
            auto layer = Place(AssetLayer::Create(solid));
            layer->Animation().StaticValue("position") = KtPoint3_32f(float(i * 30), float(i * 15), 0);
        }
        Place(GradeLayer::Create(L"Grade", 1920, 1080));

        engine =
            oxel::glaro::Glaro::Create(std::make_shared<NoContext>(), project, std::make_shared<FontCache>(),
                                       L"Software\\Lorvex", 50, false, 100, 70, 128, 500);
        view = oxel::glaro::GlaroView::Create(960, 540, 2, 1000);
        engine->SetComposition(composition, kFrame, view);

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
    template <typename Layer> std::shared_ptr<Layer> Place(std::shared_ptr<Layer> layer) {
        layer->SetParentComposition(composition);
        layer->SetStartFrame(0);
        layer->SetEndFrame(100);
        composition->Layers().Append(layer);
        return layer;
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
    // One textured quad per picture layer of the shot, each at the solid's share of the target
    // (640 x 360 of 1920 x 1080), drawn with plain GL calls through the table's texture program.
    void BareQuads(GLuint target, int width, int height) {
        using kcore::gl::KtShaderProgramTable;
        const KtShaderProgramTable& table = *engine->Shaders();
        const auto& program = table.ProgramAt(KtShaderProgramTable::TextureRGBA);
        const auto& locations = table.LocationsAt(KtShaderProgramTable::TextureRGBA);
        const float w = float(width) / 3.0f;
        const float h = float(height) / 3.0f;
        const float strip[16] = {0, 0, 0, 0, w, 0, 1, 0, 0, h, 0, 1, w, h, 1, 1};
        float projection[16];
        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, frameBuffer);
        glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, target, 0);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        oxel::glaro::lib::SetOrthographicViewport(static_cast<std::uint32_t>(width),
                                                  static_cast<std::uint32_t>(height), width, height, 1.0f,
                                                  projection);
        glUseProgram(program->Id());
        glUniformMatrix4fv(locations.clipEyeMatrix, 1, GL_FALSE, projection);
        glUniform1i(locations.textureMap, 0);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, source);
        glEnable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glEnableVertexAttribArray(0);
        glEnableVertexAttribArray(8);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 16, strip);
        glVertexAttribPointer(8, 2, GL_FLOAT, GL_FALSE, 16, strip + 2);
        for (int i = 0; i < kSolids; ++i)
            glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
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
    // The solid's colour in the middle of the view: the render drew the shot.
    std::uint8_t middle[4] = {};
    const auto& canvas = *fixture->view->Canvas();
    std::vector<std::uint8_t> pixels(canvas.GetBufferSize(kstw::media::BGRA));
    canvas.GetBuffer(1000, kstw::media::BGRA, static_cast<std::uint32_t>(pixels.size()), pixels.data());
    std::copy_n(pixels.begin() + static_cast<long>((270 * 960 + 480) * 4), 4, middle);
    state.counters["red"] = middle[2];
    state.counters["alpha"] = middle[3];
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
        fixture->engine->RenderFrame(fixture->composition, kFrame, 1000, kstw::media::BGRA,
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
