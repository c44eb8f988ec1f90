// Image-layer materials on llvmpipe, each against bare work in the same run, so the figures to read
// are the ratios:
//   CachedImageMaterials / BareTexturedQuads: 100 image materials whose textures are in the texture
//     cache, each through the Render template (the texture fetched and bound as the source) and then
//     drawn as one textured quad into the 1920 x 1088 target, against 100 textured quads of the same
//     textures drawn with bare GL (BareTexturedQuads), and against the same quads each after the
//     clears the template makes of a layer without masks or effects when its content draws into the
//     canvases: the target's and the source's used box and margin, as sub-texture clears
//     (BareClearedQuads). An image's picture is its own texture, so the materials need none of them.
//   CachedImageMaterialsCalls: the GL work of one pass of CachedImageMaterials.
//   FirstImageFetch / DecodeOnly: a 1920 x 1080 PNG fetched with both caches empty (decode, upload,
//     conversion pass), against decoding the file with QImageReader alone.
// Run under a display: DISPLAY=:N LP_NUM_THREADS=4 build/bin/bench_materials

#include "GlBenchmarkMain.h"
#include "GlCallCensus.h"

#include <caches/ImageCaches.h>
#include <core/RenderHelpers.h>
#include <core/Renderer.h>
#include <core/ShaderManager.h>
#include <glaro/gl/GlApi.h>
#include <materials/ImageLayerMaterial.h>

#include <project/ImageAsset.h>
#include <project/Project.h>

#include <benchmark/benchmark.h>

#include <QColor>
#include <QImage>
#include <QImageReader>
#include <QString>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

using namespace kcore::gl;
using namespace oxel::glaro::lib;
namespace fs = std::filesystem;

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1088;
constexpr int kMaterials = 100;

void DrawQuad() {
    static const float strip[16] = {0, 0, 0, 0, kWidth, 0, 1, 0, 0, kHeight, 0, 1, kWidth, kHeight, 1, 1};
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(8);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 16, strip);
    glVertexAttribPointer(8, 2, GL_FLOAT, GL_FALSE, 16, strip + 2);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glDisableVertexAttribArray(0);
    glDisableVertexAttribArray(8);
}

struct Fixture {
    fs::path folder;
    std::unique_ptr<Renderer> renderer;
    std::vector<std::shared_ptr<ImageLayerMaterial>> materials;
    std::vector<KtTexturePtr> textures;
    TriangleListVector lists;
    std::shared_ptr<ImageLayerMaterial> large;

    Fixture() {
        folder = fs::temp_directory_path() / ("lorvex-bench-materials-" + std::to_string(::getpid()));
        fs::create_directories(folder);
        auto project = std::make_shared<oxel::project::Project>();
        renderer = std::make_unique<Renderer>(50, project, kWidth, kHeight, 1000, nullptr, L"", false, 100,
                                              70, 128, 500);
        for (int i = 0; i < kMaterials; ++i) {
            QImage image(320, 240, QImage::Format_ARGB32);
            image.fill(QColor(i, 255 - i, 2 * i, 200));
            const fs::path path = folder / ("layer" + std::to_string(i) + ".png");
            image.save(QString::fromStdString(path.string()), "PNG");
            auto asset = oxel::project::ImageAsset::Create(path.wstring());
            materials.push_back(std::make_shared<ImageLayerMaterial>(asset, 320, 240, 1.0f, 0, 0, 0, 0, 0, 0,
                                                                     MaskDataList{},
                                                                     oxel::project::EffectInstanceList{}, 0));
            KtTexturePtr texture;
            materials.back()->FetchTexture(*renderer, texture);
            textures.push_back(texture);
        }
        const std::vector<kcore::matl::KtPoint3_32f> corners(4);
        const LayerGeometry geometry = BuildLayerGeometry(0, corners, {}, {kcore::matl::KtMatrix44_32f()}, 0);
        lists.push_back(std::make_shared<TriangleList>(0, geometry, 0, nullptr, nullptr, kcore::KtID(),
                                                       nullptr, false, true, false, 0, 0, false, nullptr,
                                                       std::vector<ClipPlanePtr>{}));

        QImage frame(1920, 1080, QImage::Format_ARGB32);
        for (int y = 0; y < frame.height(); ++y)
            for (int x = 0; x < frame.width(); ++x)
                frame.setPixel(x, y, qRgba(x & 255, y & 255, (x ^ y) & 255, 255 - (x & 127)));
        const fs::path path = folder / "frame.png";
        frame.save(QString::fromStdString(path.string()), "PNG");
        large = std::make_shared<ImageLayerMaterial>(oxel::project::ImageAsset::Create(path.wstring()), 1920,
                                                     1080, 1.0f, 0, 0, 0, 0, 0, 0, MaskDataList{},
                                                     oxel::project::EffectInstanceList{}, 0);
    }
    ~Fixture() {
        renderer.reset();
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
};

std::unique_ptr<Fixture>& FixtureSlot() {
    static std::unique_ptr<Fixture> fixture;
    return fixture;
}

void RenderMaterials(Fixture& f, benchmark::State& state) {
    Renderer& renderer = *f.renderer;
    PingPong& pingPong = *renderer.pingPong;
    float projection[16];
    pingPong.Bind();
    for (const auto& material : f.materials) {
        if (material->Render(nullptr, f.lists, 0, nullptr, renderer, 3, 1.0f, {}, nullptr) != 0)
            state.SkipWithError("a material did not render");
        SetOrthographicViewport(kWidth, kHeight, kWidth, kHeight, 1.0f, projection);
        renderer.shaderManager->UseTableProgram(KtShaderProgramTable::TextureRGBA, projection, GL_TEXTURE0, 0,
                                                0);
        DrawQuad();
        renderer.shaderManager->ReleaseProgram();
    }
    pingPong.Unbind();
    glFinish();
}

void CachedImageMaterials(benchmark::State& state) {
    Fixture& f = *FixtureSlot();
    for (auto _ : state)
        RenderMaterials(f, state);
}

void CachedImageMaterialsCalls(benchmark::State& state) {
    Fixture& f = *FixtureSlot();
    for (auto _ : state)
        benchsupport::CountGlCalls(state, [&] { RenderMaterials(f, state); });
}

// The quads with bare GL; with `clears` each quad is preceded by the template's bounded clears of a
// picture of the layers' size with bare calls: the used box and its margin of the target and of the
// source texture, written directly into each texture.
void RunBareQuads(benchmark::State& state, bool clears) {
    Fixture& f = *FixtureSlot();
    ShaderManager& shaders = *f.renderer->shaderManager;
    PingPong& pingPong = *f.renderer->pingPong;
    const KtShaderProgramPtr& program = shaders.ProgramTable()->ProgramAt(KtShaderProgramTable::TextureRGBA);
    const auto& locations = shaders.ProgramTable()->LocationsAt(KtShaderProgramTable::TextureRGBA);
    const GlApi& gl = Gl();
    if (clears && !gl.ClearTexSubImage) {
        state.SkipWithError("no sub-texture clears in this GL");
        return;
    }
    const std::uint32_t layerWidth = f.textures.front()->Width(), layerHeight = f.textures.front()->Height();
    const GLsizei clearWidth = GLsizei(layerWidth) + ClearMargin(layerWidth);
    const GLsizei clearHeight = GLsizei(layerHeight) + ClearMargin(layerHeight);
    float projection[16];
    SetOrthographicViewport(kWidth, kHeight, kWidth, kHeight, 1.0f, projection);
    for (auto _ : state) {
        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, pingPong.FrameBuffer()->Id());
        glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D,
                                  pingPong.Target()->Texture()->Id(), 0);
        glActiveTexture(GL_TEXTURE0);
        glViewport(0, 0, kWidth, kHeight);
        glUseProgram(program->Id());
        glUniformMatrix4fv(locations.clipEyeMatrix, 1, GL_FALSE, projection);
        glUniform1i(locations.textureMap, 0);
        const GLuint target = pingPong.Target()->Texture()->Id();
        const GLuint source = pingPong.CanvasA()->Texture()->Id();
        for (const KtTexturePtr& texture : f.textures) {
            if (clears)
                for (GLuint cleared : {target, source})
                    gl.ClearTexSubImage(cleared, 0, 0, 0, 0, clearWidth, clearHeight, 1, GL_RGBA,
                                        GL_UNSIGNED_BYTE, nullptr);
            glBindTexture(GL_TEXTURE_2D, texture->Id());
            DrawQuad();
        }
        glUseProgram(0);
        glBindTexture(GL_TEXTURE_2D, 0);
        glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, 0, 0);
        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
        glFinish();
    }
}

void BareTexturedQuads(benchmark::State& state) {
    RunBareQuads(state, false);
}
void BareClearedQuads(benchmark::State& state) {
    RunBareQuads(state, true);
}

void FirstImageFetch(benchmark::State& state) {
    Fixture& f = *FixtureSlot();
    const std::wstring key = ImageCacheKey(f.large->image->Filename());
    for (auto _ : state) {
        f.renderer->textureCache->Remove(key);
        f.renderer->pixelDataCache->Remove(key);
        KtTexturePtr texture;
        f.large->FetchTexture(*f.renderer, texture);
        glFinish();
        benchmark::DoNotOptimize(texture);
    }
}

void DecodeOnly(benchmark::State& state) {
    Fixture& f = *FixtureSlot();
    const QString path = QString::fromStdWString(f.large->image->Filename());
    for (auto _ : state) {
        QImage image = QImageReader(path).read();
        benchmark::DoNotOptimize(image);
    }
}

// Interleaved, so that both sides of each ratio see the same machine load.
BENCHMARK(CachedImageMaterials)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BareTexturedQuads)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BareClearedQuads)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(CachedImageMaterialsCalls)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(FirstImageFetch)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(DecodeOnly)->Unit(benchmark::kMillisecond)->Repetitions(5);

} // namespace

int main(int argc, char** argv) {
    return benchsupport::RunWithGlFixture(argc, argv, "bench_materials", FixtureSlot());
}
