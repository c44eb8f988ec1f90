// Masks and depth of field on llvmpipe, each against one bare textured quad of the same size drawn in
// the same run, so the figures to read are the ratios:
//   ThreeFeatheredMasks / BareQuad: a 1920 x 1080 layer with three feathered masks (a 64-sided
//     disc, a star and a rounded square, feather 20) through the mask pass: per mask the interior,
//     distance and mask passes.
//   DepthOfFieldFrame / BareQuad: a 1920 x 1080 frame whose layer lies out of focus by a 62 px blur
//     circle, through the whole-frame depth-of-field pass in three sub-passes a direction: blur term,
//     two box passes and two gathering passes.
//   DepthOfFieldFrame / BareDepthOfFieldReads: the same frame against a bare program reading the
//     source as often per pixel as the kernel's taps do, in as many full-frame draws.
// Run under a display: DISPLAY=:N LP_NUM_THREADS=4 build/bin/bench_masks

#include "BareQuad.h"
#include "BareTaps.h"
#include "GlBenchmarkMain.h"
#include "Machine.h"

#include <compositing/CompositePicture.h>
#include <core/RenderHelpers.h>
#include <core/Renderer.h>
#include <core/ShaderManager.h>
#include <frame/LayerPictures.h>
#include <geometry/Camera.h>
#include <glaro/GlaroCamera.h>
#include <glaro/gl/GlApi.h>
#include <materials/SolidLayerMaterial.h>
#include <passes/depthoffield/DepthOfFieldRenderer.h>
#include <passes/masks/MaskData.h>
#include <passes/masks/MaskRenderer.h>

#include <project/Mask.h>
#include <project/MotionPath.h>
#include <project/Project.h>
#include <project/PropertyManager.h>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

using namespace kcore::gl;
using namespace oxel::glaro::lib;
using kcore::matl::KtMatrix44_32f;
using kcore::matl::KtPoint2_32f;
using kcore::matl::KtPoint3_32f;

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr double kPi = 3.14159265358979323846;

MaskDataPtr FeatheredMask(const std::vector<KtPoint2_32f>& points, float roundness) {
    auto mask = oxel::project::Mask::Create(L"Mask");
    mask->EditPath([&](oxel::project::MotionPath& path) {
        for (const KtPoint2_32f& p : points)
            path.Points().Append(oxel::project::PathPoint::Create(p.x, p.y, path.ID()));
        path.SetClosed(true);
    });
    mask->Animation().SetStaticValue("feather", 20.0f);
    mask->Animation().SetStaticValue("roundness", roundness);
    const std::int32_t frame = 0;
    return std::make_shared<MaskData>(mask, kWidth, kHeight, frame);
}

std::vector<KtPoint2_32f> Ring(int count, float rx, float ry, float cx, float cy, float inner = 1.0f) {
    std::vector<KtPoint2_32f> points;
    for (int i = 0; i < count; ++i) {
        const double angle = 2.0 * kPi * i / count;
        const float r = (i % 2 == 1) ? inner : 1.0f;
        points.emplace_back(cx + float(rx * r * std::cos(angle)), cy + float(ry * r * std::sin(angle)));
    }
    return points;
}

struct Fixture {
    std::unique_ptr<Renderer> renderer;
    MaskDataList masks;
    std::shared_ptr<SolidLayerMaterial> material;
    TriangleListVector lists;
    oxel::glaro::GlaroCameraPtr camera;
    CanvasPtr picture;
    KtTexturePtr bareSource;
    std::unique_ptr<benchsupport::BareTarget> bare;
    std::unique_ptr<benchsupport::BareTaps> bareTaps;

    Fixture() {
        auto project = std::make_shared<oxel::project::Project>();
        renderer = std::make_unique<Renderer>(50, project, kWidth, kHeight, 1000, nullptr, L"", false, 100,
                                              70, 128, 500);
        masks.Append(FeatheredMask(Ring(64, 400, 300, -300, 0), 0));
        masks.Append(FeatheredMask(Ring(10, 350, 350, 400, 0, 0.45f), 0));
        masks.Append(FeatheredMask({{-200, -450}, {200, -450}, {200, -150}, {-200, -150}}, 8));

        // A layer filling the frame 1000 px in front of the camera; the lens puts it out of focus.
        material = CreateCompositingMaterial(kWidth, kHeight, 1.0f);
        std::vector<KtPoint3_32f> corners;
        material->BuildLayerQuad(corners);
        lists.push_back(std::make_shared<TriangleList>(
            1, BuildLayerGeometry(0, corners, KtMatrix44_32f(), {KtMatrix44_32f()}, 0), 1, nullptr, material,
            kcore::KtID(), std::make_shared<MaterialProperties>(), false, true, false, 0, 0, false, nullptr,
            std::vector<ClipPlanePtr>{}));
        const float fov = 2.0f * std::atan(540.0f / 1000.0f);
        camera = oxel::glaro::GlaroCamera::Create(KtPoint3_32f(960, 540, 1000), {}, {}, 1.0f, 5000.0f,
                                                  float(kWidth) / kHeight, fov, kWidth, kHeight, 1.0f);
        Camera& lens = *camera->RenderCamera();
        lens.depthOfField = true;
        lens.focalLength = 50.0f;
        lens.fNumber = 2.0f;
        lens.focusDistance = 1000.0f;
        lens.blur = 10.0f;

        picture = std::make_shared<Canvas>(benchsupport::CheckerTexture(kWidth, kHeight));
        picture->SetDimensions(kWidth, kHeight, 3);
        bareSource = picture->Texture();
        bare = std::make_unique<benchsupport::BareTarget>(kWidth, kHeight);
        bareTaps = std::make_unique<benchsupport::BareTaps>();
        // The ratios depend on the rasteriser's threads: the output says which count it ran at.
        benchmark::AddCustomContext("LP_NUM_THREADS", benchsupport::RasteriserThreadsText());
    }
};

// The kernel's reads per pixel in this frame. The lens gives a 62 px blur circle (blur term 211 of
// 255 of maxCoC 75 in the 8-bit blur canvas), so the gathering radius is 31.03 px; the spreading
// radius is maxCoC / 2 = 37.5 px; three sub-passes of 25 px a direction.
// - spreading, per direction: three sub-passes of 50 taps 0.5 px apart plus the centre read;
// - the blur map's 25-point mean once;
// - gathering, per direction: 100, 100 and 49 taps 0.25 px apart, each a colour and a weight read,
//   plus the read of the mean in each sub-pass.
std::vector<benchsupport::BareTapDraw> DepthOfFieldReads() {
    std::vector<benchsupport::BareTapDraw> draws;
    for (bool alongY : {false, true})
        for (int i = 0; i < 3; ++i)
            draws.push_back({51, 0.5f, alongY});
    draws.push_back({25, 0.5f, false});
    for (bool alongY : {false, true})
        for (int taps : {100, 100, 49})
            draws.push_back({2 * taps + 1, 0.25f, alongY});
    return draws;
}

void ThreeFeatheredMasks(benchmark::State& state) {
    Fixture& f = *benchsupport::FixtureOf<Fixture>();
    PingPong& pingPong = *f.renderer->pingPong;
    for (auto _ : state) {
        pingPong.Bind();
        pingPong.Target()->SetDimensions(kWidth, kHeight, 3);
        bool rendered = false;
        const MaskRenderStep step(f.renderer->streamVertexBuffer, rendered, *f.renderer->shaderManager,
                                  pingPong, 3, *f.renderer->maskRenderer, *f.renderer->resourceCaches);
        for (const MaskDataPtr& mask : f.masks)
            step(mask);
        pingPong.Unbind();
        glFinish();
        if (!rendered)
            state.SkipWithError("no mask drawn");
    }
}

void DepthOfFieldFrame(benchmark::State& state) {
    Fixture& f = *benchsupport::FixtureOf<Fixture>();
    const PingPongPtr& pingPong = f.renderer->pingPong;
    DepthOfFieldRenderer& dof = *f.renderer->depthOfFieldRenderer;
    if (dof.PassCount(f.lists, f.camera) != 3)
        state.SkipWithError("the frame does not take three passes");
    for (auto _ : state) {
        pingPong->Bind();
        dof.Render(*f.renderer, pingPong, 3, *f.renderer->resourceCaches, f.picture, f.lists, ListRange{0, 0},
                   f.camera);
        pingPong->Unbind();
        glFinish();
    }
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

void BareDepthOfFieldReads(benchmark::State& state) {
    Fixture& f = *benchsupport::FixtureOf<Fixture>();
    const std::vector<benchsupport::BareTapDraw> draws = DepthOfFieldReads();
    for (auto _ : state)
        f.bareTaps->Draw(f.bare->frameBuffer, f.bare->texture->Id(), f.bareSource->Id(), kWidth, kHeight,
                         draws);
    state.counters["reads_per_pixel"] = benchsupport::BareTaps::ReadsPerPixel(draws);
}

BENCHMARK(ThreeFeatheredMasks)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(5);
BENCHMARK(DepthOfFieldFrame)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);
BENCHMARK(BareDepthOfFieldReads)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);
BENCHMARK(BareQuad)->Unit(benchmark::kMillisecond)->Iterations(20)->Repetitions(5);

} // namespace

int main(int argc, char** argv) {
    return benchsupport::RunWithGlFixture(argc, argv, "bench_masks", benchsupport::FixtureOf<Fixture>());
}
