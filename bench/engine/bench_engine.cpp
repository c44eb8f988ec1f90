// The engine's renders of the reference shot (see ReferenceShot.h) against the bare GL work they
// cannot avoid, in one run:
//   ViewerRender / BareQuads960: Glaro::Render of the bound scene into a 960 x 540 view at quality 2,
//     against drawing as many textured quads as the frame draws lists, each of its list's picture
//     size, blended with plain GL through the table's texture program into a 960 x 540 target.
//   ExportFrame / BareQuadsReadBack1080: Glaro::RenderFrame of the shot (scene built per frame, as the
//     exporter asks) into a 1920 x 1080 BGRA buffer, against the same bare draw into 1920 x 1080 plus
//     one glReadPixels of that size.
// The pass censuses (timed, five frames each) of the export frame: ExportFramePasses as above;
// ExportFrameBgrPasses and ExportFramePlanesPasses through the read-back ring in packed BGR and as
// the Y, U and V planes an H.264 writer takes.
// Both pairs' CPU column is the whole process's, rasteriser threads included: on a shared machine
// the shading work a frame asks for shows there when wall-clock drifts with the load.
// Run under a display: DISPLAY=:N LP_NUM_THREADS=4 build/bin/bench_engine

#include "BareQuad.h"
#include "GlBenchmarkMain.h"
#include "GlCallCensus.h"
#include "ReferenceShot.h"

#include <core/RenderHelpers.h>
#include <glaro/Glaro.h>
#include <glaro/GlaroView.h>
#include <glaro/gl/KtShaderProgramTable.h>
#include <scene/CompositionLayerMaterial.h>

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
    kcore::gl::KtTexturePtr source = std::make_shared<kcore::gl::KtTexture>(
        GL_TEXTURE_2D, GL_RGBA, 640, 360, GL_RGBA, GL_UNSIGNED_BYTE, GL_LINEAR,
        std::vector<std::uint8_t>(std::size_t(640) * 360 * 4, 128).data());
    benchsupport::BareTarget small{960, 540};
    benchsupport::BareTarget large{1920, 1080};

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
                quadSizes.push_back(MaterialOf(*list) ? float(MaterialOf(*list)->width) : 16.0f);
                quadSizes.push_back(MaterialOf(*list) ? float(MaterialOf(*list)->height) : 16.0f);
            }
    }
    void BareQuads(const benchsupport::BareTarget& target, int width, int height) {
        benchsupport::DrawBareQuadGrid(*engine->Shaders(), target.frameBuffer, target.texture->Id(),
                                       source->Id(), width, height, quadSizes, 10.0f);
    }
};

void ViewerRender(benchmark::State& state) {
    Fixture& f = *benchsupport::FixtureOf<Fixture>();
    for (auto _ : state) {
        f.engine->Render(f.view);
        glFinish();
    }
    state.counters["lists"] = double(f.quadSizes.size() / 2);
}
BENCHMARK(ViewerRender)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

void BareQuads960(benchmark::State& state) {
    Fixture& f = *benchsupport::FixtureOf<Fixture>();
    for (auto _ : state)
        f.BareQuads(f.small, 960, 540);
}
BENCHMARK(BareQuads960)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

void ExportFrame(benchmark::State& state) {
    Fixture& f = *benchsupport::FixtureOf<Fixture>();
    f.engine->BeginExport();
    for (auto _ : state)
        f.engine->RenderFrame(f.shot.composition, kFrame, 1000, kstw::media::BGRA, oxel::glaro::ScaleFit,
                              oxel::glaro::AspectSquare, 1920, 1080,
                              static_cast<std::uint32_t>(f.frame.size()), f.frame.data());
    f.engine->EndExport();
}
BENCHMARK(ExportFrame)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

// The pixels the counted work shaded, uploaded and copied, beside the counts CountGlCalls gives.
void CountPixels(benchmark::State& state) {
    const benchsupport::GlCensus& c = benchsupport::Census();
    state.counters["draw_Mpx"] = double(c.drawPixels) / 1e6;
    state.counters["upload_Mpx"] = double(c.uploadPixels) / 1e6;
    state.counters["copy_Mpx"] = double(c.copyPixels) / 1e6;
}

// The GL work of one export frame and one warm viewer render, counted (not timed). The export frame
// is a warm one too, as every frame of an export after the first: what the export keeps is made.
void ExportFrameCalls(benchmark::State& state) {
    Fixture& f = *benchsupport::FixtureOf<Fixture>();
    f.engine->BeginExport();
    const auto render = [&] {
        f.engine->RenderFrame(f.shot.composition, kFrame, 1000, kstw::media::BGRA, oxel::glaro::ScaleFit,
                              oxel::glaro::AspectSquare, 1920, 1080,
                              static_cast<std::uint32_t>(f.frame.size()), f.frame.data());
    };
    for (int i = 0; i < 2; ++i)
        render();
    for (auto _ : state)
        benchsupport::CountGlCalls(state, render);
    CountPixels(state);
    f.engine->EndExport();
}
BENCHMARK(ExportFrameCalls)->Iterations(1)->Unit(benchmark::kMillisecond);

// Each pass of a warm export frame, timed by finishing it (see GlCallCensus.h), over five frames.
void ExportFramePasses(benchmark::State& state) {
    Fixture& f = *benchsupport::FixtureOf<Fixture>();
    f.engine->BeginExport();
    const auto render = [&] {
        f.engine->RenderFrame(f.shot.composition, kFrame, 1000, kstw::media::BGRA, oxel::glaro::ScaleFit,
                              oxel::glaro::AspectSquare, 1920, 1080,
                              static_cast<std::uint32_t>(f.frame.size()), f.frame.data());
    };
    render();
    for (auto _ : state)
        benchsupport::PrintTimedPasses("export frame of the reference shot, 1920x1080", 5, render);
    f.engine->EndExport();
}
BENCHMARK(ExportFramePasses)->Iterations(1)->Unit(benchmark::kMillisecond);

// The same frame as the export worker takes it for an H.264 writer, through the read-back ring:
// packed BGR (converted by the encoder afterwards), and the Y, U and V planes of the engine's last
// pass (BT.709, limited range, as the encoder's stream at 1080 lines).
void PipelinedExportPasses(benchmark::State& state, bool planes) {
    Fixture& f = *benchsupport::FixtureOf<Fixture>();
    f.engine->BeginExport();
    oxel::glaro::FrameReadBack ring(1);
    const oxel::glaro::YuvPlanes format{oxel::glaro::YuvPlanes::BT709, false};
    const std::uint32_t size = planes ? oxel::glaro::Glaro::PlanesBufferSize(1920, 1080)
                                      : static_cast<std::uint32_t>(1920 * 1080 * 3);
    const auto render = [&] {
        if (planes)
            f.engine->StartRenderFrame(f.shot.composition, kFrame, oxel::glaro::ScaleFit,
                                       oxel::glaro::AspectSquare, 1920, 1080, format, ring);
        else
            f.engine->StartRenderFrame(f.shot.composition, kFrame, 1000, kstw::media::BGR,
                                       oxel::glaro::ScaleFit, oxel::glaro::AspectSquare, 1920, 1080, ring);
        f.engine->FinishRenderFrame(ring, size, f.frame.data());
    };
    render();
    for (auto _ : state)
        benchsupport::PrintTimedPasses(planes ? "export frame as Y, U, V planes, 1920x1080"
                                              : "export frame as packed BGR, 1920x1080",
                                       5, render);
    f.engine->ReleaseReadBack(ring);
    f.engine->EndExport();
}
void ExportFrameBgrPasses(benchmark::State& state) {
    PipelinedExportPasses(state, false);
}
void ExportFramePlanesPasses(benchmark::State& state) {
    PipelinedExportPasses(state, true);
}
BENCHMARK(ExportFrameBgrPasses)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(ExportFramePlanesPasses)->Iterations(1)->Unit(benchmark::kMillisecond);

void ViewerRenderCalls(benchmark::State& state) {
    Fixture& f = *benchsupport::FixtureOf<Fixture>();
    // A warm frame, as the viewer draws one scene again and again: what the scene keeps is made.
    for (int i = 0; i < 2; ++i)
        f.engine->Render(f.view);
    glFinish();
    for (auto _ : state)
        benchsupport::CountGlCalls(state, [&] {
            f.engine->Render(f.view);
            glFinish();
        });
    CountPixels(state);
}
BENCHMARK(ViewerRenderCalls)->Iterations(1)->Unit(benchmark::kMillisecond);

void BareQuadsReadBack1080(benchmark::State& state) {
    Fixture& f = *benchsupport::FixtureOf<Fixture>();
    for (auto _ : state) {
        f.BareQuads(f.large, 1920, 1080);
        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, f.large.frameBuffer);
        glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D,
                                  f.large.texture->Id(), 0);
        glReadPixels(0, 0, 1920, 1080, GL_BGRA, GL_UNSIGNED_BYTE, f.frame.data());
        glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, 0, 0);
        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
        benchmark::DoNotOptimize(f.frame.data());
    }
}
BENCHMARK(BareQuadsReadBack1080)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return benchsupport::RunWithGlFixture(argc, argv, "bench_engine", benchsupport::FixtureOf<Fixture>());
}
