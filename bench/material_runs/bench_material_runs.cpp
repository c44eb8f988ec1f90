// Material runs on llvmpipe, against one bare textured quad of the same size drawn in the same run,
// so the figure to read is the ratio:
//   MotionBlurThreeSamples / BareQuad: a 1920 x 1080 layer moving 250 px within the frame through the
//     motion-blur driver: the velocity pass into a scratch canvas and three additive blur samples.
// Run under a display: DISPLAY=:N LP_NUM_THREADS=4 build/bin/bench_material_runs

#include "BareQuad.h"
#include "GlBenchmarkMain.h"

#include <glaro/gl/GlApi.h>
#include <glaro/lib/CompositePicture.h>
#include <glaro/lib/MotionBlurRenderer.h>
#include <glaro/lib/RenderHelpers.h>
#include <glaro/lib/Renderer.h>
#include <glaro/lib/ShaderManager.h>
#include <glaro/lib/SolidLayerMaterial.h>

#include <project/Project.h>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

using namespace kcore::gl;
using namespace oxel::glaro::lib;
using kcore::matl::KtMatrix44_32f;
using kcore::matl::KtPoint3_32f;

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

struct Fixture {
    std::unique_ptr<Renderer> renderer;
    std::shared_ptr<SolidLayerMaterial> material;
    TriangleListVector lists;
    CanvasPtr picture;
    KtTexturePtr bareSource;
    KtTexturePtr bareTarget;
    GLuint bareFrameBuffer = 0;

    Fixture() {
        auto project = std::make_shared<oxel::project::Project>();
        renderer = std::make_unique<Renderer>(50, project, kWidth, kHeight, 1000, nullptr, L"", false, 100,
                                              70, 128, 500);
        renderer->motionBlurRenderer->active = true;
        material = CreateCompositingMaterial(kWidth, kHeight, 1.0f);
        std::vector<KtPoint3_32f> corners;
        material->BuildLayerQuad(corners);
        LayerGeometry geometry = BuildLayerGeometry(0, corners, KtMatrix44_32f(), {KtMatrix44_32f()}, 0);
        geometry.modelMatrices = {KtMatrix44_32f(), KtMatrix44_32f::Translation(250.0f, 0.0f, 0.0f)};
        lists.push_back(std::make_shared<TriangleList>(
            0, geometry, 0, nullptr, material, kcore::KtID(), std::make_shared<MaterialProperties>(), true,
            true, false, 0, 0, false, nullptr, std::vector<ClipPlanePtr>{}));

        std::vector<std::uint8_t> stripes(std::size_t(kWidth) * kHeight * 4);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                std::uint8_t* p = &stripes[(std::size_t(y) * kWidth + std::size_t(x)) * 4];
                p[0] = p[1] = ((x / 16 + y / 16) % 2) ? 255 : 20;
                p[2] = 80;
                p[3] = 255;
            }
        picture = std::make_shared<Canvas>(std::make_shared<KtTexture>(
            GL_TEXTURE_2D, GL_RGBA, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, GL_LINEAR, stripes.data()));
        picture->SetDimensions(kWidth, kHeight, 3);
        bareSource = picture->Texture();
        bareTarget = std::make_shared<KtTexture>(GL_TEXTURE_2D, GL_RGBA, kWidth, kHeight, GL_RGBA,
                                                 GL_UNSIGNED_BYTE, GL_LINEAR);
        glGenFramebuffersEXT(1, &bareFrameBuffer);
    }
    ~Fixture() { glDeleteFramebuffersEXT(1, &bareFrameBuffer); }
};

std::unique_ptr<Fixture>& FixtureSlot() {
    static std::unique_ptr<Fixture> fixture;
    return fixture;
}

void MotionBlurThreeSamples(benchmark::State& state) {
    Fixture& f = *FixtureSlot();
    PingPong& pingPong = *f.renderer->pingPong;
    MotionBlurRenderer& blur = *f.renderer->motionBlurRenderer;
    for (auto _ : state) {
        pingPong.Bind();
        blur.AccumulateSample(*f.renderer, pingPong, 3, 1.0f, *f.renderer->resourceCaches, f.lists,
                              ListRange{0, 0}, f.picture);
        pingPong.Unbind();
        glFinish();
    }
    if (MotionBlurRenderer::PassCount(blur.largestVelocity) != 3)
        state.SkipWithError("the layer does not take three samples");
}

// One textured quad of the frame's size with the table's texture program into a texture of a
// framebuffer: the bare draw both passes are measured against.
void BareQuad(benchmark::State& state) {
    Fixture& f = *FixtureSlot();
    const KtShaderProgramTable& table = *f.renderer->shaderManager->ProgramTable();
    for (auto _ : state)
        benchsupport::DrawBareQuad(table, f.bareFrameBuffer, f.bareTarget->Id(), f.bareSource->Id(), kWidth,
                                   kHeight);
}

BENCHMARK(MotionBlurThreeSamples)->Unit(benchmark::kMillisecond)->Iterations(2)->Repetitions(5);
BENCHMARK(BareQuad)->Unit(benchmark::kMillisecond)->Iterations(20)->Repetitions(5);

} // namespace

int main(int argc, char** argv) {
    return benchsupport::RunWithGlFixture(argc, argv, "bench_material_runs", FixtureSlot());
}
