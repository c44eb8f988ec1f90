// Whole composites against small golden pictures: a particle batch lit by a point, a spot and an
// ambient light, and layers at three depths in exponential fog, one of them a shader blend.

#include "MaterialTestSupport.h"
#include "PassBench.h"

#include <compositing/Compositor.h>
#include <core/Renderer.h>
#include <records/LightData.h>

#include <project/LightLayer.h>

#include <gtest/gtest.h>

using namespace oxel::glaro::lib;
using namespace glaro::testing;
using kcore::matl::KtMatrix44_32f;

namespace {

constexpr int Size = 32;
constexpr float Half = Size / 2.0f;

// x and y from -16 to 16 onto the target, eye-space z from -256 to 256.
KtMatrix44_32f Projection() {
    KtMatrix44_32f m;
    m(0, 0) = 1.0f / Half;
    m(1, 1) = 1.0f / Half;
    m(2, 2) = 1.0f / 256;
    return m;
}

CompositeSizes Sizes() {
    CompositeSizes sizes;
    for (float* pair : {sizes.sourceContent, sizes.sourceMap, sizes.baseContent, sizes.baseMap})
        pair[0] = pair[1] = float(Size);
    return sizes;
}

LightDataPtr Light(oxel::project::LightLayer::LightType type, float x, float y, float z,
                   kcore::KtColorRGBA_32f colour, float intensity, int falloff, float reach) {
    const auto layer = oxel::project::LightLayer::Create(L"light", type);
    auto light = std::make_shared<LightData>(layer, KtMatrix44_32f::Translation(x, y, z), 0);
    light->type = type;
    light->color = colour;
    light->intensity = intensity;
    light->falloff = falloff;
    light->reach = reach;
    light->spotHalfAngle = 0.35f;
    light->spotFeather = 0.5f;
    light->visible = true;
    return light;
}

class GoldenComposites : public GlTest {
protected:
    static void SetUpTestSuite() { renderer = materialtest::NewRenderer(Size, Size).release(); }
    static void TearDownTestSuite() {
        delete renderer;
        renderer = nullptr;
    }
    void SetUp() override {
        GlTest::SetUp();
        target.Bind();
        target.Clear(0, 0, 0, 0);
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, base->Id());
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, white->Id());
    }
    void TearDown() override {
        renderer->shaderManager->Unbind();
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, 0);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, 0);
        target.Unbind();
        GlTest::TearDown();
    }

    static Renderer* renderer;
    BenchTarget target{Size, Size};
    kcore::gl::KtTexturePtr white = SolidTexture(Size, Size, {255, 255, 255, 255});
    kcore::gl::KtTexturePtr base = SolidTexture(Size, Size, {0, 0, 0, 0});
};

Renderer* GoldenComposites::renderer = nullptr;

TEST_F(GoldenComposites, AParticleBatchUnderThreeLights) {
    using oxel::project::LightLayer;
    LightList lights;
    lights.Append(Light(LightLayer::Point, -10, 4, -70, {1, 0.3f, 0.2f, 1}, 0.3f, 2, 60));
    lights.Append(Light(LightLayer::Spot, 6, -5, -75, {0.3f, 0.5f, 1, 1}, 0.25f, 1, 0));
    lights.Append(Light(LightLayer::Ambient, 0, 0, 0, {1, 1, 1, 1}, 0.06f, 1, 0));
    LayerVertex model;
    model.ambient = 1;
    model.diffuse = 0.8f;
    model.specular = 0.4f;
    model.shininess = 12;
    model.isIllum = 0.4f;
    const std::vector<float> quad = LitVertices(Rectangle(model, -Half, -Half, Half, Half, -100));
    renderer->particleCompositor->DrawTriangles(*renderer, *renderer->shaderManager, lights, {0, 2}, nullptr,
                                                nullptr, Projection(), KtMatrix44_32f(), quad.data(), 6,
                                                Sizes(), 0, Fog());
    renderer->shaderManager->Unbind();
    EXPECT_TRUE(MatchesGolden(target.Read(), GLARO_GOLDEN_DIR, "lit-particles", 2, 4));
}

TEST_F(GoldenComposites, LayersAtThreeDepthsInExponentialFog) {
    Fog fog;
    fog.enabled = true;
    fog.falloff = 1; // exponential
    fog.density = 8;
    const float blue[4] = {0.2f, 0.3f, 0.8f, 1};
    std::copy_n(blue, 4, fog.colour);
    struct Layer {
        float x0, y0, x1, y1, z;
        float tint[4];
        int mode;
    };
    // Back to front: an orange layer far away, a half-transparent green one, a near white one
    // screened over them.
    const Layer layers[] = {
        {-16, -16, 8, 10, -220, {1, 0.5f, 0, 1}, 0},
        {-6, -12, 16, 6, -120, {0, 0.8f, 0.2f, 0.6f}, 0},
        {-12, -2, 4, 16, -30, {0.7f, 0.7f, 0.7f, 1}, 4},
    };
    for (const Layer& layer : layers) {
        LayerVertex model;
        model.function = 4; // fill with the tint
        std::copy_n(layer.tint, 4, model.tint);
        const std::vector<float> quad =
            UnlitVertices(Rectangle(model, layer.x0, layer.y0, layer.x1, layer.y1, layer.z));
        if (layer.mode != 0) {
            // A shader blend reads the destination as it is so far.
            glActiveTexture(GL_TEXTURE1);
            glBindTexture(GL_TEXTURE_2D, 0);
            base = std::make_shared<kcore::gl::KtTexture>(GL_TEXTURE_2D, GL_RGBA, Size, Size, GL_RGBA,
                                                          GL_UNSIGNED_BYTE, GL_NEAREST);
            glBindTexture(GL_TEXTURE_2D, base->Id());
            glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, Size, Size);
            glActiveTexture(GL_TEXTURE0);
        }
        renderer->planarCompositor->DrawTriangles(*renderer, *renderer->shaderManager, {}, {0, -1}, nullptr,
                                                  nullptr, Projection(), KtMatrix44_32f(), quad.data(), 6,
                                                  Sizes(), layer.mode, fog);
    }
    EXPECT_TRUE(MatchesGolden(target.Read(), GLARO_GOLDEN_DIR, "fogged-layers", 2, 4));
}

} // namespace
