// The shadow maps of one point light on llvmpipe, against the bare GL draw of the same caster
// triangles through the same six light views in the same run, so the figure to read is the ratio:
//   PointLightShadowMaps / BareCasterDraws: 100 caster quads spread over the six cube faces around a
//     point light and six receiving planes (one per face) lit by it: the six views' maps made,
//     cleared, the casters drawn into them in batches (2048 x 2048 maps, as a composition scene
//     makes them).
// Run under a display: DISPLAY=:N LP_NUM_THREADS=4 build/bin/bench_shadow_maps

#include "BareQuad.h"
#include "GlBenchmarkMain.h"

#include <compositing/CompositePicture.h>
#include <core/Renderer.h>
#include <core/ShaderManager.h>
#include <frame/LayerPictures.h>
#include <glaro/gl/GlApi.h>
#include <glaro/gl/KtShaderProgramTable.h>
#include <materials/SolidLayerMaterial.h>
#include <passes/shadows/AlphaShadowMapCache.h>
#include <passes/shadows/LightCameras.h>
#include <records/MaterialProperties.h>

#include <project/LightLayer.h>
#include <project/Project.h>

#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <vector>

using namespace kcore::gl;
using namespace oxel::glaro::lib;
using kcore::matl::KtMatrix44_32f;
using kcore::matl::KtPoint3_32f;
using kcore::matl::KtVector3_32f;

namespace {

// Builds one scene around the origin and times two ways of drawing its casters. The fixture keeps
// each caster twice: as a triangle list in the tree that the shadow map cache walks, and as plain
// vertices in one flat array. The first benchmark hands the tree, the light and the receivers'
// triangles to a new cache; the second replays the flat array through six precomputed view
// matrices. Both read the same fixture and leave its scene unchanged, and both use kMapSize, so
// the two times stay comparable.
constexpr int kMapSize = 2048;
constexpr int kCasters = 100;

// A square of side `size` centred at distance `distance` along the face direction d, spanned by
// u and v, in strip order.
std::vector<KtPoint3_32f> FaceSquare(const KtVector3_32f& d, const KtVector3_32f& u, const KtVector3_32f& v,
                                     float distance, float size, float du, float dv) {
    // du and dv shift the centre within the plane. For d = (0, 0, -1), distance 200, size 360 and
    // no shift, h is 180 and the corners lie at x and y of plus or minus 180, z = -200.
    const float h = size / 2;
    const auto at = [&](float a, float b) {
        return KtPoint3_32f(d.x * distance + u.x * (du + a) + v.x * (dv + b),
                            d.y * distance + u.y * (du + a) + v.y * (dv + b),
                            d.z * distance + u.z * (du + a) + v.z * (dv + b));
    };
    return {at(-h, -h), at(h, -h), at(-h, h), at(h, h)};
}

// Members are destroyed in reverse order, so the renderer, declared first, goes last, after the
// material, the lists and the bare target.
struct Fixture {
    std::unique_ptr<Renderer> renderer;
    std::shared_ptr<SolidLayerMaterial> material;
    TriangleListVector casters;
    TriangleListVector receivers;
    PrimitiveTree tree;
    TriangleSoup receiverSoup;
    AlphaShadowMapCache::Lights lights;
    std::vector<float> bareVertices; // position 3, texture coordinate 2
    std::vector<KtMatrix44_32f> bareViews;
    std::unique_ptr<benchsupport::BareTarget> bare;

    Fixture() {
        auto project = std::make_shared<oxel::project::Project>();
        renderer =
            std::make_unique<Renderer>(50, project, 64, 64, 1000, nullptr, L"", false, 100, 70, 128, 500);
        material = CreateCompositingMaterial(32, 32, 1.0f);
        std::vector<std::uint8_t> disc(32 * 32 * 4);
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                // The test is strict: on the centre row x = 1 gives 225, which is not below 225,
                // while x = 2 gives 196. The disc therefore spans 2 to 30 and the picture's edge
                // texels stay fully transparent.
                const bool inside = (x - 16) * (x - 16) + (y - 16) * (y - 16) < 15 * 15;
                std::uint8_t* p = &disc[std::size_t(y * 32 + x) * 4];
                p[0] = p[1] = p[2] = p[3] = inside ? 255 : 0;
            }
        // The picture is set by hand, and the bare draw binds this same texture, so both ways
        // sample the same disc.
        material->cachedPicture = std::make_shared<Canvas>(std::make_shared<KtTexture>(
            GL_TEXTURE_2D, GL_RGBA, 32, 32, GL_RGBA, GL_UNSIGNED_BYTE, GL_LINEAR, disc.data()));
        material->cachedPicture->SetDimensions(32, 32, 3);

        // Each row is d, u, v for FaceSquare. Opposite faces share u and v, so their squares wind
        // in opposite directions as seen from the origin.
        const std::array<std::array<KtVector3_32f, 3>, 6> faces{{
            {KtVector3_32f(0, 0, -1), KtVector3_32f(1, 0, 0), KtVector3_32f(0, 1, 0)},
            {KtVector3_32f(0, 0, 1), KtVector3_32f(1, 0, 0), KtVector3_32f(0, 1, 0)},
            {KtVector3_32f(1, 0, 0), KtVector3_32f(0, 0, 1), KtVector3_32f(0, 1, 0)},
            {KtVector3_32f(-1, 0, 0), KtVector3_32f(0, 0, 1), KtVector3_32f(0, 1, 0)},
            {KtVector3_32f(0, 1, 0), KtVector3_32f(1, 0, 0), KtVector3_32f(0, 0, 1)},
            {KtVector3_32f(0, -1, 0), KtVector3_32f(1, 0, 0), KtVector3_32f(0, 0, 1)},
        }};
        // The one flag sets both roles, so a list either receives shadows or casts them. Stamps
        // 1000 to 1005 go to receivers and 1 to 100 to casters, so none is used twice.
        const auto list = [&](const std::vector<KtPoint3_32f>& corners, std::int32_t stamp, bool receives) {
            LayerGeometry geometry =
                BuildLayerGeometry(stamp, corners, KtMatrix44_32f(), {KtMatrix44_32f()}, 0);
            auto properties = std::make_shared<MaterialProperties>();
            properties->receiveShadows = receives;
            properties->castShadows = !receives;
            return std::make_shared<TriangleList>(
                0, geometry, 1, std::make_shared<TextureEnvMode>(0, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f), material,
                kcore::KtID(), properties, false, true, false, 0, 0, true, nullptr,
                std::vector<ClipPlanePtr>{});
        };
        for (std::size_t f = 0; f < faces.size(); ++f) {
            const auto& [d, u, v] = faces[f];
            receivers.push_back(list(FaceSquare(d, u, v, 200, 360, 0, 0), std::int32_t(1000 + f), true));
        }
        for (int i = 0; i < kCasters; ++i) {
            const auto& [d, u, v] = faces[std::size_t(i) % faces.size()];
            // k counts the casters already on this face and runs from 0 to 16; the first four
            // faces get 17 casters, the last two 16. Each k has its own distance, 100 to 116, in
            // front of the receiver at 200, and its own cell in a grid four wide with a pitch of
            // 15, so squares of 12 do not overlap. For i = 99: face 3, k = 16, distance 116,
            // shifts -22 and 30.
            const int k = i / int(faces.size());
            casters.push_back(
                list(FaceSquare(d, u, v, 100 + float(k), 12, float(k % 4) * 15 - 22, float(k / 4) * 15 - 30),
                     i + 1, false));
        }
        for (const TriangleListPtr& r : receivers) {
            tree.AddTriangleList(r);
            const auto& p = r->geometry.corners;
            // Unrolls the strip: corners 0 to 3 give triangles 0 1 2 and 1 2 3. Writing the bound
            // as i + 2 avoids unsigned wraparound when there are fewer than three corners.
            for (std::size_t i = 0; i + 2 < p.size(); ++i)
                receiverSoup.insert(receiverSoup.end(), {p[i], p[i + 1], p[i + 2]});
        }
        for (const TriangleListPtr& c : casters)
            tree.AddTriangleList(c);
        tree.InsertSortedLists();

        // The identity matrix must match the one given to CreateLightViewCamera below, or the bare
        // draws would look from another place than the light.
        auto light = std::make_shared<LightData>(
            oxel::project::LightLayer::Create(L"Light", oxel::project::LightLayer::Point), KtMatrix44_32f(),
            0);
        light->layerId = kcore::KtID::Generate();
        light->castShadows = true;
        lights.Append(light);

        for (const TriangleListPtr& c : casters) {
            const auto& p = c->geometry.corners;
            const auto& t = c->geometry.texCoords;
            // The same unrolling, with five floats per vertex: a strip of four corners becomes six
            // vertices, or 30 floats.
            for (std::size_t i = 0; i + 2 < p.size(); ++i)
                for (std::size_t j = i; j < i + 3; ++j)
                    bareVertices.insert(bareVertices.end(), {p[j].x, p[j].y, p[j].z, t[j].x, t[j].y});
        }
        for (unsigned view = 0; view < CubeFaceViews; ++view)
            bareViews.push_back(CreateLightViewCamera(KtMatrix44_32f(), kMapSize, kMapSize, view)
                                    ->frustum->ClipEyeMatrix()
                                    .Transposed());
        bare = std::make_unique<benchsupport::BareTarget>(kMapSize, kMapSize);
    }
};

void PointLightShadowMaps(benchmark::State& state) {
    Fixture& f = *benchsupport::FixtureOf<Fixture>();
    std::size_t maps = 0;
    for (auto _ : state) {
        // Made anew in each iteration, since maps kept from the previous one could spare the work
        // being timed.
        AlphaShadowMapCache cache(50, kMapSize, kMapSize);
        f.renderer->pingPong->Bind();
        cache.RenderShadowMaps(false, *f.renderer, 3, 0, 1000, f.receiverSoup, f.lights, f.tree);
        f.renderer->pingPong->Unbind();
        // Waits for the drawing to complete; without it the time could cover little more than
        // issuing the calls.
        glFinish();
        // Reset each time, so the counter reports the maps of the last iteration and not a sum
        // over all of them.
        maps = 0;
        for (const auto& [key, byLight] : cache.ByReceiver())
            for (const auto& [light, list] : byLight)
                maps += list.size();
    }
    state.counters["maps"] = double(maps);
    // Fewer maps than cube faces means work was left out, so the run reports an error instead of a
    // flattering time.
    if (maps < 6)
        state.SkipWithError("the light's six views did not each make a map");
}

// The same caster triangles through each of the six light views, drawn with the table's texture
// program into one texture of the maps' size with plain GL calls.
void BareCasterDraws(benchmark::State& state) {
    Fixture& f = *benchsupport::FixtureOf<Fixture>();
    const KtShaderProgramTable& table = *f.renderer->shaderManager->ProgramTable();
    std::vector<const float*> views;
    // Bound by reference because the pointers must outlive the loop; a copy would be gone before
    // the draws.
    for (const KtMatrix44_32f& view : f.bareViews)
        views.push_back(view.Data());
    for (auto _ : state)
        benchsupport::DrawBareVertices(table, f.bare->frameBuffer, f.bare->texture->Id(),
                                       f.material->cachedPicture->Texture()->Id(), kMapSize, kMapSize, views,
                                       GL_TRIANGLES, f.bareVertices.data(), 3,
                                       GLsizei(f.bareVertices.size() / 5));
}

// The iteration counts differ, but the reported times are per iteration, so their ratio still
// holds.
BENCHMARK(PointLightShadowMaps)->Unit(benchmark::kMillisecond)->Iterations(2)->Repetitions(5);
BENCHMARK(BareCasterDraws)->Unit(benchmark::kMillisecond)->Iterations(10)->Repetitions(5);

} // namespace

int main(int argc, char** argv) {
    // The benchmarks dereference this same fixture without a null test, so it has to be filled
    // before they run.
    return benchsupport::RunWithGlFixture(argc, argv, "bench_shadow_maps",
                                          benchsupport::FixtureOf<Fixture>());
}
