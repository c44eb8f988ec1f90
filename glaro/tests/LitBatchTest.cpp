// The lit draws on llvmpipe: the lit batch of particle instances (duplicate instances, the shared
// opacity, the streams it hands its compositor), the light accumulation into a light map when the
// lights do not fit into one draw, and the lit run of 3D planes (Draw3D).

#include "MaterialTestSupport.h"

#include <compositing/Compositor.h>
#include <core/ShaderManager.h>
#include <frame/LayerDraws.h>
#include <frame/LitBatch.h>
#include <glaro/GlaroCamera.h>
#include <passes/shadows/AlphaShadowMap.h>
#include <passes/shadows/AlphaShadowMapCache.h>
#include <records/LightData.h>

#include <algorithm>
#include <optional>

using namespace materialtest;
using namespace glaro::testing;
using kcore::matl::KtPoint3_32f;
using oxel::glaro::GlaroCamera;

namespace {

constexpr int Size = 32;

// What one lit draw of the compositor received, with the texture bound on unit 1 at the draw.
struct LitCall {
    LightRange range;
    CanvasPtr lightMap;
    std::int32_t key = 0;
    std::int32_t count = 0;
    std::vector<float> data; // the first 11 floats per vertex: every stride is at least that
    GLint unit1Texture = 0;
};

// A compositor that records its lit draws, draws them as the real one (unless told not to) and
// can claim another light capacity.
template <typename Base> class Recording : public Base {
public:
    void DrawTriangles(RenderContext& renderer, ShaderManager& manager, const LightList& lights,
                       const LightRange& range, const ShadowMapLookup* shadowMaps, const CanvasPtr& lightMap,
                       const KtMatrix44_32f& projection, const KtMatrix44_32f& eye, const float* vertices,
                       std::int32_t count, const CompositeSizes& sizes, std::int32_t mode,
                       const Fog& fog) override {
        LitCall call;
        call.range = range;
        call.lightMap = lightMap;
        call.key = mode;
        call.count = count;
        call.data.assign(vertices, vertices + std::size_t(count) * 11);
        glActiveTexture(GL_TEXTURE1);
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &call.unit1Texture);
        glActiveTexture(GL_TEXTURE0);
        calls.push_back(call);
        if (forward)
            Base::DrawTriangles(renderer, manager, lights, range, shadowMaps, lightMap, projection, eye,
                                vertices, count, sizes, mode, fog);
    }
    std::int32_t LightsPerPass(std::int32_t index, std::int32_t mode) const override {
        return capacity ? *capacity : Base::LightsPerPass(index, mode);
    }

    std::vector<LitCall> calls;
    std::optional<std::int32_t> capacity;
    bool forward = true;
};

LightDataPtr PointLight(float x, float y, float z) {
    auto light = std::make_shared<LightData>(
        oxel::project::LightLayer::Create(L"light", oxel::project::LightLayer::Point),
        KtMatrix44_32f::Translation(x, y, z), 0);
    light->visible = true;
    light->color = kcore::KtColorRGBA_32f{1, 1, 1, 1};
    light->intensity = 1.0f;
    light->reach = 1000;
    return light;
}

LightList Lights(int n) {
    LightList lights;
    for (int i = 0; i < n; ++i)
        lights.Append(PointLight(Size / 2.0f, Size / 2.0f, 20.0f + float(i)));
    return lights;
}

MaterialPropertiesPtr Lit(bool illuminated) {
    auto properties = std::make_shared<MaterialProperties>();
    properties->illuminated = illuminated;
    properties->ambient = 0.2f;
    properties->diffuse = 1.0f;
    return properties;
}

// A Size x Size plane at z = 0 over (0, 0)..(Size, Size), drawn as a "3D Plane" list.
TriangleListPtr Plane(const AbstractMaterialPtr& material, std::int32_t kind,
                      const MaterialPropertiesPtr& properties, std::size_t samples = 1,
                      TextureEnvModePtr environment = nullptr) {
    const std::vector<KtPoint3_32f> corners{{0, 0, 0}, {Size, 0, 0}, {0, Size, 0}, {Size, Size, 0}};
    const LayerGeometry geometry =
        BuildLayerGeometry(0, corners, KtMatrix44_32f(), std::vector<KtMatrix44_32f>(samples), 0);
    if (!environment)
        environment = std::make_shared<TextureEnvMode>(0, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f);
    return std::make_shared<TriangleList>(kind, geometry, 1, environment, material, kcore::KtID(), properties,
                                          kind == TriangleList::ParticleKind, true, false, 0, 0, false,
                                          nullptr, std::vector<ClipPlanePtr>{});
}

// A particle list of `instances` instances, instance k's quad shifted by offsets[k] in x.
TriangleListPtr Particles(const AbstractMaterialPtr& material, const MaterialPropertiesPtr& properties,
                          const std::vector<float>& offsets, TextureEnvModePtr environment = nullptr) {
    TriangleListPtr list =
        Plane(material, TriangleList::ParticleKind, properties, offsets.size() + 2, environment);
    list->geometry.subdivide = false;
    list->instanceCorners.clear();
    for (float dx : offsets)
        for (const KtPoint3_32f& c : list->geometry.corners)
            list->instanceCorners.push_back(KtPoint3_32f(c.x + dx, c.y, c.z));
    return list;
}

KtPoint3_32f VertexPosition(const std::vector<float>& data, int stride, int vertex) {
    return KtPoint3_32f(data.at(std::size_t(vertex * stride)), data.at(std::size_t(vertex * stride + 1)),
                        data.at(std::size_t(vertex * stride + 2)));
}

// An orthographic camera looking down -z at the plane, which fills its view.
oxel::glaro::GlaroCameraPtr PlaneCamera() {
    return GlaroCamera::Create({Size / 2.0f, Size / 2.0f, 100}, {0, 0, 0}, {0, 0, 0}, -Size / 2.0f,
                               Size / 2.0f, -Size / 2.0f, Size / 2.0f, 1, 1000, Size, Size, 1.0f);
}

} // namespace

TEST(LitBatchInstances, DuplicateInstancesAreMarkedAgainstTheLastKeptOne) {
    const auto material = std::make_shared<TestMaterial>(0, Size, Size);
    struct Case {
        const char* name;
        std::vector<float> offsets;
        std::int32_t kept;
        std::vector<std::int32_t> values;
    };
    const Case cases[] = {
        {"one instance", {0}, 1, {0}},
        {"three on the same spot", {0, 0, 0}, 1, {0, 1, 1}},
        {"within half a unit", {0, 0.4f, 0.8f}, 2, {0, 1, 0}},
        {"each moved", {0, 1, 2}, 3, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        const TriangleListPtr list = Particles(material, Lit(true), c.offsets);
        EXPECT_EQ(MarkDuplicateInstances(*list), c.kept) << c.name;
        list->instanceValues.resize(c.values.size());
        EXPECT_EQ(list->instanceValues, c.values) << c.name;
    }

    // Two model matrices hold no instance: nothing is written.
    const TriangleListPtr two = Particles(material, Lit(true), {});
    two->instanceValues.assign(1, 7);
    EXPECT_EQ(MarkDuplicateInstances(*two), 0);
    EXPECT_EQ(two->instanceValues, std::vector<std::int32_t>{7});

    const TriangleListPtr shortCorners = Particles(material, Lit(true), {0, 1});
    shortCorners->instanceCorners.resize(6);
    EXPECT_THROW(MarkDuplicateInstances(*shortCorners), std::out_of_range);
}

TEST(LitBatchInstances, InstancesShareTheLayersOpacity) {
    const auto material = std::make_shared<TestMaterial>(0, Size, Size);
    struct Case {
        const char* name;
        TextureEnvMode environment;
        std::vector<float> offsets;
        float mode, alpha;
        int kept;
    };
    const Case cases[] = {
        // One kept instance: a = percent / 100 + 1, unclamped in mode 0 (which becomes mode 3 and white).
        {"mode 0, one kept", {0, 0.5f, 0.5f, 0.5f, 0.5f, 50}, {0, 0, 0}, 3, 1.5f, 1},
        {"mode 1, one kept, clamped", {1, 0.2f, 0.4f, 0.6f, 0.8f, 50}, {0, 0, 0}, 1, 1.0f, 1},
        // Two kept: a = (percent x 2 / 100 + 1) / 2.
        {"mode 1, two kept", {1, 0.2f, 0.4f, 0.6f, 0.8f, 0}, {0, 5}, 1, 0.4f, 2},
    };
    for (const Case& c : cases) {
        const TriangleListPtr list =
            Particles(material, Lit(true), c.offsets, std::make_shared<TextureEnvMode>(c.environment));
        std::vector<float> out;
        const int count =
            EmitLitVertices(*list, {}, KtMatrix44_32f(), true, false, false, 1, 1, out, true, true);
        ASSERT_EQ(count, 6 * c.kept) << c.name;
        ASSERT_EQ(out.size(), std::size_t(count) * 11) << c.name;
        // Position 3, texture coordinate 2, then the function and filter and the colour.
        EXPECT_FLOAT_EQ(out[5], c.mode) << c.name;
        EXPECT_FLOAT_EQ(out[10], c.alpha) << c.name;
        if (c.mode == 3)
            EXPECT_FLOAT_EQ(out[7], 1.0f) << c.name;
        else
            EXPECT_FLOAT_EQ(out[7], c.environment.color[0]) << c.name;
    }
}

TEST(LitBatchInstances, StreamsHoldTheKeptInstancesInTheirLayout) {
    const auto material = std::make_shared<TestMaterial>(0, Size, Size);
    const TriangleListPtr list = Particles(material, Lit(true), {0, 0, 10});
    std::vector<float> unlit, lit;
    EXPECT_EQ(EmitLitVertices(*list, {}, KtMatrix44_32f(), true, false, false, 1, 1, unlit, true, true), 12);
    EXPECT_EQ(unlit.size(), 12u * 11);
    EXPECT_EQ(EmitLitVertices(*list, {}, KtMatrix44_32f(), true, true, true, 1, 1, lit, true, true), 12);
    ASSERT_EQ(lit.size(), 12u * 24);
    // The kept instances in order: (q0, q1, q2), (q1, q2, q3) of instance 0, then of instance 2.
    EXPECT_EQ(VertexPosition(lit, 24, 1), KtPoint3_32f(Size, 0, 0));
    EXPECT_EQ(VertexPosition(lit, 24, 6), KtPoint3_32f(10, 0, 0));
    // Particle lighting code 0.4 and receiver 0 after the material values.
    EXPECT_FLOAT_EQ(lit[22], 0.4f);
    EXPECT_FLOAT_EQ(lit[23], 0.0f);

    const TriangleListPtr two = Particles(material, Lit(true), {});
    EXPECT_EQ(EmitLitVertices(*two, {}, KtMatrix44_32f(), true, true, true, 1, 1, lit, true, true), 0);
}

TEST(LitBatchInstances, SubdividedInstancesArePlacedWithTheirSampleCamera) {
    const auto material = std::make_shared<TestMaterial>(0, Size, Size);
    const TriangleListPtr list = Particles(material, Lit(true), {0});
    list->geometry.subdivide = true;
    const auto camera = PlaneCamera();
    // Instance 0 of three model matrices is sample 2.
    const std::vector<oxel::glaro::GlaroCameraPtr> samples{camera, camera, camera};
    std::vector<float> out;
    const int count =
        EmitLitVertices(*list, samples, camera->ClipMatrix(), true, true, true, 1, 1, out, true, true);
    ASSERT_GE(count, 6);
    ASSERT_EQ(out.size(), std::size_t(count) * 24);
    for (int v = 0; v < count; ++v) {
        const KtPoint3_32f p = VertexPosition(out, 24, v);
        EXPECT_TRUE(p.x >= 0 && p.x <= Size && p.y >= 0 && p.y <= Size && p.z == 0) << v;
    }
    // Too few samples for the instance's camera: refused, not read past the end.
    EXPECT_THROW(EmitLitVertices(*list, {camera, camera}, camera->ClipMatrix(), true, true, true, 1, 1, out,
                                 true, true),
                 std::out_of_range);
}

TEST(LitBatchInstances, InstanceEyeMatrixIsTheSampleCamerasForPlanesOnly) {
    const auto material = std::make_shared<TestMaterial>(0, Size, Size);
    TriangleListPtr list = Plane(material, 1, Lit(true), 3);
    const auto near = PlaneCamera();
    const auto far =
        GlaroCamera::Create({5, 6, 300}, {0, 0, 0}, {0, 0.5f, 0}, -8, 8, -8, 8, 1, 1000, Size, Size, 1.0f);
    const std::vector<oxel::glaro::GlaroCameraPtr> samples{near, far};
    EXPECT_EQ(InstanceEyeMatrix(*list, samples, 1), far->EyeMatrixView());
    EXPECT_EQ(InstanceEyeMatrix(*list, {}, 1), KtMatrix44_32f());
    EXPECT_THROW(InstanceEyeMatrix(*list, samples, 2), std::out_of_range);
    list->mode = 0;
    EXPECT_EQ(InstanceEyeMatrix(*list, samples, 1), KtMatrix44_32f());
}

TEST(LitBatchInstances, LightPassTrianglesCarryTheLightingCodeOfTheirKind) {
    const auto material = std::make_shared<TestMaterial>(0, Size, Size);
    const auto camera = PlaneCamera();
    struct Case {
        std::int32_t kind;
        bool billboarded;
        float code;
    } cases[] = {{0, false, 1.0f}, {0, true, 0.8f}, {1, false, 0.4f}, {1, true, 0.6f}};
    for (const Case& c : cases) {
        const MaterialPropertiesPtr properties = Lit(true);
        properties->billboardedLights = c.billboarded;
        const TriangleListPtr list = Plane(material, c.kind, properties);
        std::vector<float> out;
        const int count = EmitLitTriangles(*list, *camera->RenderCamera(), 1.0f, 1, 1, out, list->textureEnv,
                                           properties, true, true);
        ASSERT_GT(count, 0);
        ASSERT_EQ(out.size(), std::size_t(count) * 24);
        EXPECT_FLOAT_EQ(out[22], c.code) << c.kind << c.billboarded;
    }
}

namespace {

class LitDraws : public RendererTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        MakeRenderer(64, 64);
        material = std::make_shared<TestMaterial>(0, Size, Size);
        particles = std::make_shared<Recording<PlanarParticleCompositor>>();
        particles->Table() = renderer->particleCompositor->Table();
        renderer->particleCompositor = particles;
        planar = std::make_shared<Recording<PlanarCompositor>>();
        planar->Table() = renderer->planarCompositor->Table();
        renderer->planarCompositor = planar;
        picture = Canvas::Create(Size, Size, 1000);
        picture->SetDimensions(Size, Size, 3);
        FillCanvas(*picture, {0, 0, 0, 0});
        camera = PlaneCamera();
        GreenSource();
    }
    // The material's picture: opaque green in the ping-pong source, bound on unit 0.
    void GreenSource() {
        PingPong& pp = *renderer->pingPong;
        pp.Target()->SetDimensions(Size, Size, 3);
        FillRectangle(Size, Size, *renderer->shaderManager, 0, 0, 0, 1, 0, 1);
        pp.Swap();
        glActiveTexture(GL_TEXTURE0);
        pp.Source()->BindTexture();
    }
    void Batch(const TriangleListVector& lists, const LightList& lights, ListRange range = {0, 0}) {
        DrawLitBatch(Size, Size, picture, lists, range, camera, 0, *renderer, 3, lights, nullptr, nullptr,
                     false);
    }
    GLint AttachedTexture() {
        GLint name = 0;
        glGetFramebufferAttachmentParameterivEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT,
                                                 GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME_EXT, &name);
        return name;
    }

    std::shared_ptr<TestMaterial> material;
    std::shared_ptr<Recording<PlanarParticleCompositor>> particles;
    std::shared_ptr<Recording<PlanarCompositor>> planar;
    CanvasPtr picture;
    oxel::glaro::GlaroCameraPtr camera;
};

} // namespace

TEST_F(LitDraws, UnlitBatchDrawsWithoutLightsInTheShortLayout) {
    // Neither illuminated nor receiving shadows: lights in the scene change nothing.
    Batch({Particles(material, Lit(false), {0, 4})}, Lights(3));
    ASSERT_EQ(particles->calls.size(), 1u);
    const LitCall& call = particles->calls[0];
    EXPECT_EQ(call.range.first, 0);
    EXPECT_EQ(call.range.last, -1);
    EXPECT_FALSE(call.lightMap);
    EXPECT_EQ(call.count, 12);
    EXPECT_EQ(VertexPosition(call.data, 11, 1), KtPoint3_32f(Size, 0, 0));
    EXPECT_EQ(VertexPosition(call.data, 11, 6), KtPoint3_32f(4, 0, 0));
    ExpectPassEndState(GlStateSnapshot::Capture());
    // The composite is in the ping-pong target: the two kept instances share the layer's opacity,
    // half each, so where they overlap the picture is 3/4 covered and 1/2 where only one is.
    const ImageRGBA8 image = ReadTexture(*renderer->pingPong->Target()->Texture());
    EXPECT_PIXEL_NEAR(image, Size / 2, Size / 2, {0, 191, 0, 191}, 2);
    EXPECT_PIXEL_NEAR(image, 1, Size / 2, {0, 128, 0, 128}, 2);
}

TEST_F(LitDraws, LightsThatFitAreTakenByTheFinalDraw) {
    for (bool lightsOn : {true, false}) {
        SCOPED_TRACE(lightsOn);
        particles->calls.clear();
        renderer->renderSettings->lights = lightsOn;
        renderer->renderSettings->shadows = false;
        Batch({Particles(material, Lit(true), {0})}, Lights(3));
        ASSERT_EQ(particles->calls.size(), 1u);
        const LitCall& call = particles->calls[0];
        EXPECT_EQ(call.range.first, 0);
        EXPECT_EQ(call.range.last, lightsOn ? 2 : -1);
        EXPECT_FALSE(call.lightMap);
        // Lit: 24 floats per vertex, unlit 11.
        EXPECT_EQ(VertexPosition(call.data, lightsOn ? 24 : 11, 1), KtPoint3_32f(Size, 0, 0));
    }
    ExpectPassEndState(GlStateSnapshot::Capture());
}

TEST_F(LitDraws, SurplusLightsAreAccumulatedIntoTheLightMap) {
    particles->capacity = 1;
    // The light map as the final draw finds it.
    particles->forward = false;
    Batch({Particles(material, Lit(true), {0})}, Lights(3));
    ASSERT_EQ(particles->calls.size(), 3u);
    for (int p = 0; p < 2; ++p) {
        const LitCall& pass = particles->calls[std::size_t(p)];
        EXPECT_EQ(pass.key, 2) << p;
        EXPECT_EQ(pass.range.first, p) << p;
        EXPECT_EQ(pass.range.last, p) << p;
        EXPECT_FALSE(pass.lightMap) << p;
        // The passes draw the quad enlarged by 1.01 about its centre.
        EXPECT_NEAR(VertexPosition(pass.data, 24, 0).x, -0.16f, 1e-4f) << p;
    }
    const LitCall& final = particles->calls[2];
    EXPECT_EQ(final.key, 0);
    EXPECT_EQ(final.range.first, 2);
    EXPECT_EQ(final.range.last, 2);
    ASSERT_TRUE(final.lightMap);
    // In place the light map waits on unit 1 as the extra texture.
    EXPECT_EQ(GLuint(final.unit1Texture), final.lightMap->Texture()->Id());
    EXPECT_EQ(VertexPosition(final.data, 24, 0).x, 0.0f);
    ExpectPassEndState(GlStateSnapshot::Capture());
}

TEST_F(LitDraws, TheLightMapHoldsTheLightOfThePasses) {
    particles->capacity = 1;
    CanvasPtr lightMap;
    std::int32_t firstLight = -1;
    const TriangleListVector lists{Particles(material, Lit(true), {0})};
    // Half the plane: the passes light only the quad.
    lists[0]->geometry.corners = {{0, 0, 0}, {Size / 2, 0, 0}, {0, Size, 0}, {Size / 2, Size, 0}};
    lists[0]->geometry.coordGenerator =
        BuildLayerGeometry(0, lists[0]->geometry.corners, KtMatrix44_32f(), {KtMatrix44_32f()}, 0)
            .coordGenerator;
    const PingPong& pingPong = *renderer->pingPong;
    const kcore::gl::KtTexturePtr targetTexture = pingPong.Target()->Texture();
    AccumulateLightPasses(1, Size, Size, picture, lists, {0, 0}, camera, *renderer, 3, Lights(3), nullptr,
                          lightMap, firstLight);
    EXPECT_EQ(firstLight, 2);
    // The ping-pong is as it was: canvas B's texture attached again.
    EXPECT_EQ(pingPong.Target()->Texture(), targetTexture);
    EXPECT_EQ(GLuint(AttachedTexture()), targetTexture->Id());
    ASSERT_TRUE(lightMap);
    EXPECT_EQ(lightMap->RequestedWidth(), Size);
    const ImageRGBA8 image = ReadTexture(*lightMap->Texture());
    const std::uint8_t* lit = image.At(Size / 4, Size / 2);
    EXPECT_GT(int(lit[0]) + lit[1] + lit[2], 0) << "no light where the quad is";
    EXPECT_PIXEL_NEAR(image, 3 * Size / 4, Size / 2, {0, 0, 0, 0});
    ExpectPassEndState(GlStateSnapshot::Capture());

    // Lights to accumulate but nothing to draw: the map is made and left transparent.
    particles->calls.clear();
    lists[0]->geometry.coordGenerator.reset();
    CanvasPtr empty;
    AccumulateLightPasses(1, Size, Size, picture, lists, {0, 0}, camera, *renderer, 3, Lights(3), nullptr,
                          empty, firstLight);
    EXPECT_EQ(firstLight, 2);
    ASSERT_TRUE(empty);
    EXPECT_TRUE(Uniform(*empty->Texture(), {0, 0, 0, 0}));
    EXPECT_TRUE(particles->calls.empty());

    // Every light fits: no map, first light 0.
    CanvasPtr none;
    particles->capacity.reset();
    AccumulateLightPasses(4, Size, Size, picture, lists, {0, 0}, camera, *renderer, 3, Lights(3), nullptr,
                          none, firstLight);
    EXPECT_EQ(firstLight, 0);
    EXPECT_FALSE(none);
}

namespace {

// Draws like the real particle compositor but takes one light a pass, so that two of three lights
// go into a light map; it keeps nothing of the draws.
class OneLightAPass : public PlanarParticleCompositor {
public:
    std::int32_t LightsPerPass(std::int32_t, std::int32_t) const override { return 1; }
};

} // namespace

TEST_F(LitDraws, ConsecutiveLitBatchesReuseOneLightMap) {
    const auto compositor = std::make_shared<OneLightAPass>();
    compositor->Table() = particles->Table();
    renderer->particleCompositor = compositor;
    // A full texture pool, as in a warm frame: every texture asked of it is one it does not keep.
    renderer->resourceCaches = std::make_shared<ResourceCacheManager>(0, 70);
    const TriangleListVector lists{Particles(material, Lit(true), {0})};
    const auto draw = [&](const CanvasPtr& into) {
        FillCanvas(*into, {0, 0, 0, 0});
        GreenSource();
        GlApiPatch patch;
        CountTextureCalls(patch);
        DrawLitBatch(Size, Size, into, lists, {0, 0}, camera, 0, *renderer, 3, Lights(3), nullptr, nullptr,
                     false);
    };
    // The composite's corner of the target: the two canvases of the ping-pong differ in size.
    const auto composite = [&] {
        const ImageRGBA8 whole = ReadTexture(*renderer->pingPong->Target()->Texture());
        ImageRGBA8 corner(Size, Size);
        for (int y = 0; y < Size; ++y)
            std::copy_n(whole.At(0, y), Size * 4, corner.At(0, y));
        return corner;
    };
    // The first batch makes the light map on a fresh texture: the picture every later one must give.
    draw(picture);
    EXPECT_EQ(TextureCalls().made, 1);
    EXPECT_EQ(TextureCalls().deleted, 0);
    const ImageRGBA8 fresh = composite();
    EXPECT_GT(int(fresh.At(Size / 2, Size / 2)[1]), 0);
    for (int round = 1; round <= 2; ++round) {
        draw(picture);
        EXPECT_EQ(TextureCalls().made, 0) << round;
        EXPECT_EQ(TextureCalls().deleted, 0) << round;
        EXPECT_TRUE(ImageNear(composite(), fresh, 0, 0, "LitBatchKeptLightMap")) << round;
    }

    // A larger picture cannot use it: its light map replaces the kept one, which then serves the
    // smaller picture again.
    const CanvasPtr large = Canvas::Create(2 * Size, 2 * Size, 1000);
    large->SetDimensions(2 * Size, 2 * Size, 3);
    draw(large);
    EXPECT_EQ(TextureCalls().made, 1);
    EXPECT_EQ(TextureCalls().deleted, 1);
    draw(picture);
    EXPECT_EQ(TextureCalls().made, 0);
    EXPECT_EQ(TextureCalls().deleted, 0);

    // Emptying the pools lets it go.
    {
        GlApiPatch patch;
        CountTextureCalls(patch);
        renderer->resourceCaches->Purge();
        EXPECT_EQ(TextureCalls().deleted, 1);
    }
    ExpectPassEndState(GlStateSnapshot::Capture());
}

TEST_F(LitDraws, ADrawWithoutRoomForALightDrawsUnlit) {
    particles->capacity = 0;
    Batch({Particles(material, Lit(true), {0})}, Lights(3));
    ASSERT_EQ(particles->calls.size(), 1u);
    EXPECT_EQ(particles->calls[0].range.last, -1);
    EXPECT_FALSE(particles->calls[0].lightMap);
    EXPECT_EQ(VertexPosition(particles->calls[0].data, 11, 1), KtPoint3_32f(Size, 0, 0));
}

TEST_F(LitDraws, ListsWithoutPlacementAreSkippedAndRangesAreChecked) {
    const TriangleListPtr empty = Particles(material, Lit(false), {0});
    empty->geometry.modelMatrices.clear();
    Batch({empty, Particles(material, Lit(false), {0})}, {}, {0, 1});
    ASSERT_EQ(particles->calls.size(), 1u);
    EXPECT_EQ(particles->calls[0].count, 6);
    EXPECT_THROW(Batch({empty}, {}, {0, 1}), std::out_of_range);
    particles->calls.clear();
    Batch({empty}, {}, {1, 0});
    EXPECT_TRUE(particles->calls.empty());
}

TEST_F(LitDraws, Draw3DDrawsThePlanesThroughTheCamera) {
    struct Case {
        const char* name;
        bool illuminated;
        int lights;
        LightRange range;
        int stride;
    };
    const Case cases[] = {
        {"unlit", false, 1, {0, -1}, 11},
        {"lit by one light", true, 1, {0, 0}, 24},
        {"lit without lights", true, 0, {0, -1}, 11},
    };
    for (const Case& c : cases) {
        planar->calls.clear();
        FillCanvas(*picture, {0, 0, 0, 0});
        const TriangleListVector lists{Plane(material, 0, Lit(c.illuminated))};
        EXPECT_EQ(DrawsFor(*material)->Draw3D(picture, lists, {0, 0}, camera, 0, *renderer, 3, nullptr,
                                              Lights(c.lights), nullptr),
                  0);
        ASSERT_EQ(planar->calls.size(), 1u) << c.name;
        const LitCall& call = planar->calls[0];
        EXPECT_EQ(call.range.first, c.range.first) << c.name;
        EXPECT_EQ(call.range.last, c.range.last) << c.name;
        EXPECT_EQ(VertexPosition(call.data, c.stride, 1), KtPoint3_32f(Size, 0, 0)) << c.name;
        ExpectPassEndState(GlStateSnapshot::Capture());
    }
    // The unlit plane shows the picture as it is.
    planar->calls.clear();
    DrawsFor(*material)->Draw3D(picture, {Plane(material, 0, Lit(false))}, {0, 0}, camera, 0, *renderer, 3,
                                nullptr, {}, nullptr);
    const ImageRGBA8 image = ReadTexture(*renderer->pingPong->Target()->Texture());
    EXPECT_PIXEL_NEAR(image, Size / 2, Size / 2, {0, 255, 0, 255});
    EXPECT_PIXEL_NEAR(image, 2, Size - 3, {0, 255, 0, 255});

    // Without a camera there is nothing to place the planes with.
    planar->calls.clear();
    DrawsFor(*material)->Draw3D(picture, {Plane(material, 0, Lit(false))}, {0, 0}, nullptr, 0, *renderer, 3,
                                nullptr, {}, nullptr);
    EXPECT_TRUE(planar->calls.empty());
}

namespace {

// A 64 x 64 white plane under a point light, with one shadow map of the light's downward view whose
// alpha holds an off-centre rectangular caster.
class ShadowedPlane : public RendererTest {
protected:
    static constexpr int Side = 64;

    void SetUp() override {
        GlTest::SetUp();
        MakeRenderer(Side, Side);
        material = std::make_shared<TestMaterial>(0, Side, Side);
        PingPong& pp = *renderer->pingPong;
        pp.Target()->SetDimensions(Side, Side, 3);
        FillRectangle(Side, Side, *renderer->shaderManager, 0, 0, 1, 1, 1, 1);
        pp.Swap();
        glActiveTexture(GL_TEXTURE0);
        pp.Source()->BindTexture();
        picture = Canvas::Create(Side, Side, 1000);
        picture->SetDimensions(Side, Side, 3);
        FillCanvas(*picture, {0, 0, 0, 255});
    }

    ImageRGBA8 Draw(bool receives, bool withMap, std::int32_t mapKey = 0) {
        auto properties = std::make_shared<MaterialProperties>();
        properties->illuminated = true;
        properties->receiveShadows = receives;
        properties->ambient = 0.2f;
        properties->diffuse = 1.0f;
        const std::vector<KtPoint3_32f> corners{{0, 0, 0}, {Side, 0, 0}, {0, Side, 0}, {Side, Side, 0}};
        const LayerGeometry geometry =
            BuildLayerGeometry(0, corners, KtMatrix44_32f(), {KtMatrix44_32f()}, 0);
        const auto white = std::make_shared<TextureEnvMode>(0, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f);
        const TriangleListVector lists{
            std::make_shared<TriangleList>(0, geometry, 1, white, material, kcore::KtID(), properties, false,
                                           true, false, 0, 0, false, nullptr, std::vector<ClipPlanePtr>{})};

        const LightDataPtr light = PointLight(Side / 2.0f, Side / 2.0f, 50.0f);
        light->intensity = 0.25f;
        light->shadowOpacity = 0.75f;
        LightList lights;
        lights.Append(light);

        // The caster seen from the light: texels x 8..23, y 32..55 of the light's 90-degree view.
        const auto map = std::make_shared<kcore::gl::KtTexture>(GL_TEXTURE_2D, GL_RGBA, Side, Side, GL_RGBA,
                                                                GL_UNSIGNED_BYTE, GL_LINEAR, nullptr);
        ImageRGBA8 caster(Side, Side);
        for (int y = 32; y < 56; ++y)
            for (int x = 8; x < 24; ++x)
                caster.At(x, y)[3] = 255;
        WriteTexture(*map, caster);
        const auto lightView = GlaroCamera::Create({Side / 2.0f, Side / 2.0f, 50.0f}, {0, 0, 0}, {0, 0, 0},
                                                   0.1f, 1000.0f, 1.0f, 1.5707964f, Side, Side, 1.0f);
        // The map as the shadow pass keeps it: for receivers of shadow key 0, in the alpha channel.
        light->castShadows = true;
        AlphaShadowMapCache shadowMaps(50, Side, Side);
        if (withMap)
            shadowMaps.Store(
                light->layerId,
                {std::make_shared<AlphaShadowMap>(
                    mapKey, KtPoint3_32f(0, 0, 0), kcore::matl::KtVector3_32f(0, 0, 1),
                    kcore::matl::KtVector3_32f(1, 0, 0), lightView->RenderCamera(), map, nullptr, 3, 0)});

        const auto camera =
            GlaroCamera::Create({Side / 2.0f, Side / 2.0f, 100}, {0, 0, 0}, {0, 0, 0}, -Side / 2.0f,
                                Side / 2.0f, -Side / 2.0f, Side / 2.0f, 1, 1000, Side, Side, 1.0f);
        // Making textures unbinds unit 0: the picture goes back on it, as during a render.
        glActiveTexture(GL_TEXTURE0);
        renderer->pingPong->Source()->BindTexture();
        DrawsFor(*material)->Draw3D(picture, lists, {0, 0}, camera, 0, *renderer, 3, nullptr, lights,
                                    &shadowMaps);
        ExpectPassEndState(GlStateSnapshot::Capture());
        return ReadTexture(*renderer->pingPong->Target()->Texture());
    }

    std::shared_ptr<TestMaterial> material;
    CanvasPtr picture;
};

int Brightness(const ImageRGBA8& image, int x, int y) {
    return image.At(x, y)[0] + image.At(x, y)[1] + image.At(x, y)[2];
}

} // namespace

TEST_F(ShadowedPlane, TheCasterDarkensTheReceivingPlane) {
    const ImageRGBA8 shadowed = Draw(true, true);
    // The picture of the whole chain (the shadow pass's maps read by this draw) is the shadow
    // pass's golden; here the lit draw's own part: the map under the receiver's key darkens it.
    // Under the caster (left, upper half) against the lit plane beside it.
    EXPECT_LT(Brightness(shadowed, 8, 48), Brightness(shadowed, 40, 48) / 2);
    EXPECT_GT(Brightness(shadowed, 40, 16), 0);

    // A plane that receives no shadow, a light without maps, or maps of another receiver: lit
    // evenly there.
    struct Case {
        const char* name;
        bool receives, withMap;
        std::int32_t mapKey;
    } cases[] = {
        {"no receiver", false, true, 0}, {"no map", true, false, 0}, {"another receiver", true, true, 7}};
    for (const Case& c : cases) {
        const ImageRGBA8 open = Draw(c.receives, c.withMap, c.mapKey);
        EXPECT_NEAR(Brightness(open, 8, 48), Brightness(open, Side - 9, 48), 6) << c.name;
    }
}

TEST_F(LitDraws, AMultisampledLitRunIsResolvedIntoThePicture) {
    const kcore::gl::KtRenderBufferPtr buffer =
        renderer->MultisampleRenderBuffer(renderer->renderSettings->SampleCount(), GL_RGBA, Size, Size);
    ASSERT_TRUE(buffer);
    glActiveTexture(GL_TEXTURE0);
    renderer->pingPong->Source()->BindTexture();
    DrawsFor(*material)->Draw3D(picture, {Plane(material, 0, Lit(false))}, {0, 0}, camera, 0, *renderer, 3,
                                buffer, {}, nullptr);
    const ImageRGBA8 image = ReadTexture(*renderer->pingPong->Target()->Texture());
    EXPECT_PIXEL_NEAR(image, Size / 2, Size / 2, {0, 255, 0, 255});
    EXPECT_EQ(renderer->pingPong->MultisampleFrameBuffer()->RenderBufferAt(GL_COLOR_ATTACHMENT0_EXT), nullptr)
        << "detached, so the render-buffer cache can hand it out again";
    ExpectPassEndState(GlStateSnapshot::Capture());
}
