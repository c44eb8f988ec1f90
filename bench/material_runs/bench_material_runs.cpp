// Material runs on llvmpipe, against one bare textured quad of the same size drawn in the same run,
// so the figure to read is the ratio:
//   MotionBlurThreeSamples / BareQuad: a 1920 x 1080 layer moving 250 px within the frame through the
//     motion-blur driver: the velocity pass into a scratch canvas and three additive blur samples.
//   MotionBlurThreeSamples / BareMotionBlurReads: the same blur against a bare program reading the
//     source as often per pixel as the kernel's taps do, in as many full-frame draws.
//   LitBatchTenThousandInstances / BareInstanceTriangles: one particle list of 10,000 8 x 8 instances
//     lit by 3 point lights through the lit batch (duplicate marking, the 24-float stream, the
//     particle compositor's lit draw), against the same 20,000 triangles drawn with plain GL through
//     the table's texture program.
// Run under a display: DISPLAY=:N LP_NUM_THREADS=4 build/bin/bench_material_runs

#include "BareQuad.h"
#include "BareTaps.h"
#include "GlBenchmarkMain.h"
#include "Machine.h"

#include <compositing/CompositePicture.h>
#include <core/RenderHelpers.h>
#include <core/Renderer.h>
#include <core/ShaderManager.h>
#include <frame/LayerPictures.h>
#include <frame/LitBatch.h>
#include <glaro/GlaroCamera.h>
#include <glaro/gl/GlApi.h>
#include <materials/SolidLayerMaterial.h>
#include <passes/motionblur/MotionBlurRenderer.h>
#include <records/LightData.h>

#include <project/Project.h>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <vector>

using namespace kcore::gl;
using namespace oxel::glaro::lib;
using kcore::matl::KtMatrix44_32f;
using kcore::matl::KtPoint3_32f;

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kInstanceColumns = 100;
constexpr int kInstanceRows = 100;
constexpr float kInstanceSize = 8.0f;

struct Fixture {
    std::unique_ptr<Renderer> renderer;
    std::shared_ptr<SolidLayerMaterial> material;
    TriangleListVector lists;
    CanvasPtr picture;
    KtTexturePtr bareSource;
    std::unique_ptr<benchsupport::BareTarget> bare;
    std::unique_ptr<benchsupport::BareTaps> bareTaps;
    // The lit batch: one particle list of 10,000 instances, three lights, a camera over the frame.
    TriangleListVector particles;
    LightList lights;
    oxel::glaro::GlaroCameraPtr camera;
    CanvasPtr batchPicture;
    // The same triangles as (x, y, s, t) for the bare draw.
    std::vector<float> bareTriangles;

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

        picture = std::make_shared<Canvas>(benchsupport::CheckerTexture(kWidth, kHeight));
        picture->SetDimensions(kWidth, kHeight, 3);
        bareSource = picture->Texture();
        bare = std::make_unique<benchsupport::BareTarget>(kWidth, kHeight);
        bareTaps = std::make_unique<benchsupport::BareTaps>();
        // The ratios depend on the rasteriser's threads: the output says which count it ran at.
        benchmark::AddCustomContext("LP_NUM_THREADS", benchsupport::RasteriserThreadsText());
        MakeParticles();
    }

    void MakeParticles() {
        const std::int32_t instances = kInstanceColumns * kInstanceRows;
        const std::vector<KtPoint3_32f> quad{
            {0, 0, 0}, {kInstanceSize, 0, 0}, {0, kInstanceSize, 0}, {kInstanceSize, kInstanceSize, 0}};
        LayerGeometry geometry = BuildLayerGeometry(0, quad, KtMatrix44_32f(), {KtMatrix44_32f()}, 0);
        geometry.modelMatrices.assign(std::size_t(instances) + 2, KtMatrix44_32f());
        geometry.subdivide = false;
        auto properties = std::make_shared<MaterialProperties>();
        properties->illuminated = true;
        properties->ambient = 0.2f;
        properties->diffuse = 0.8f;
        const auto white = std::make_shared<TextureEnvMode>(0, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f);
        auto list = std::make_shared<TriangleList>(TriangleList::ParticleKind, geometry, 1, white, material,
                                                   kcore::KtID(), properties, true, true, false, 0, 0, false,
                                                   nullptr, std::vector<ClipPlanePtr>{});
        list->instanceCorners.clear();
        const float stepX = float(kWidth) / kInstanceColumns;
        const float stepY = float(kHeight) / kInstanceRows;
        static const float tex[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
        for (int row = 0; row < kInstanceRows; ++row)
            for (int column = 0; column < kInstanceColumns; ++column)
                for (const KtPoint3_32f& c : quad)
                    list->instanceCorners.push_back(
                        KtPoint3_32f(c.x + stepX * float(column), c.y + stepY * float(row), 0.0f));
        for (std::size_t k = 0; k < std::size_t(instances); ++k)
            for (int index : {0, 1, 2, 1, 2, 3}) {
                const KtPoint3_32f& p = list->instanceCorners[4 * k + std::size_t(index)];
                bareTriangles.insert(bareTriangles.end(), {p.x, p.y, tex[index][0], tex[index][1]});
            }
        particles.push_back(list);

        for (int i = 0; i < 3; ++i) {
            auto light = std::make_shared<LightData>(
                oxel::project::LightLayer::Create(L"light", oxel::project::LightLayer::Point),
                KtMatrix44_32f::Translation(480.0f * float(i + 1), 540.0f, 300.0f), 0);
            light->visible = true;
            light->color = kcore::KtColorRGBA_32f{1, 1, 1, 1};
            light->intensity = 1.0f;
            light->reach = 2000.0f;
            lights.Append(light);
        }
        camera = oxel::glaro::GlaroCamera::Create({kWidth / 2.0f, kHeight / 2.0f, 1000.0f}, {0, 0, 0},
                                                  {0, 0, 0}, -kWidth / 2.0f, kWidth / 2.0f, -kHeight / 2.0f,
                                                  kHeight / 2.0f, 1, 5000, kWidth, kHeight, 1.0f);
        batchPicture = Canvas::Create(kWidth, kHeight, 1000);
        batchPicture->SetDimensions(kWidth, kHeight, 3);
    }
};

void MotionBlurThreeSamples(benchmark::State& state) {
    Fixture& f = *benchsupport::FixtureOf<Fixture>();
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
    Fixture& f = *benchsupport::FixtureOf<Fixture>();
    const KtShaderProgramTable& table = *f.renderer->shaderManager->ProgramTable();
    for (auto _ : state)
        benchsupport::DrawBareQuad(table, f.bare->frameBuffer, f.bare->texture->Id(), f.bareSource->Id(),
                                   kWidth, kHeight);
}

// The blur's reads per pixel: the 250 px motion is about 212 of 255 of the 300 px maximum in the
// 8-bit velocity map, half a length of 124.7 px, so the three samples of 100 px take 100, 100 and
// 50 taps one pixel apart, each sample one velocity read besides.
void BareMotionBlurReads(benchmark::State& state) {
    Fixture& f = *benchsupport::FixtureOf<Fixture>();
    const std::vector<benchsupport::BareTapDraw> draws{
        {101, 1.0f, false}, {101, 1.0f, false}, {51, 1.0f, false}};
    for (auto _ : state)
        f.bareTaps->Draw(f.bare->frameBuffer, f.bare->texture->Id(), f.bareSource->Id(), kWidth, kHeight,
                         draws);
    state.counters["reads_per_pixel"] = benchsupport::BareTaps::ReadsPerPixel(draws);
}

void LitBatchTenThousandInstances(benchmark::State& state) {
    Fixture& f = *benchsupport::FixtureOf<Fixture>();
    PingPong& pingPong = *f.renderer->pingPong;
    std::int32_t marked = 0;
    for (auto _ : state) {
        pingPong.Bind();
        DrawLitBatch(kWidth, kHeight, f.batchPicture, f.particles, ListRange{0, 0}, f.camera, 0, *f.renderer,
                     3, f.lights, nullptr, nullptr, false);
        pingPong.Unbind();
        glFinish();
    }
    for (std::int32_t value : f.particles[0]->instanceValues)
        marked += value;
    if (marked != 0)
        state.SkipWithError("instances were marked as duplicates");
}

// The batch's 20,000 triangles with plain GL: client arrays through the table's texture program,
// into a texture of a framebuffer, finished.
void BareInstanceTriangles(benchmark::State& state) {
    Fixture& f = *benchsupport::FixtureOf<Fixture>();
    const KtShaderProgramTable& table = *f.renderer->shaderManager->ProgramTable();
    for (auto _ : state)
        benchsupport::DrawBareVertices2D(table, f.bare->frameBuffer, f.bare->texture->Id(),
                                         f.bareSource->Id(), kWidth, kHeight, GL_TRIANGLES, f.bareTriangles);
}

BENCHMARK(LitBatchTenThousandInstances)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(5);
BENCHMARK(BareInstanceTriangles)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(5);
BENCHMARK(MotionBlurThreeSamples)->Unit(benchmark::kMillisecond)->Iterations(2)->Repetitions(5);
BENCHMARK(BareMotionBlurReads)->Unit(benchmark::kMillisecond)->Iterations(2)->Repetitions(5);
BENCHMARK(BareQuad)->Unit(benchmark::kMillisecond)->Iterations(20)->Repetitions(5);

} // namespace

int main(int argc, char** argv) {
    return benchsupport::RunWithGlFixture(argc, argv, "bench_material_runs",
                                          benchsupport::FixtureOf<Fixture>());
}
