// Loading a pass's lights and shadow maps into a linked lit program, read back from GL.

#include "PassBench.h"

#include <compositing/LayerPrograms.h>
#include <compositing/LightUniforms.h>
#include <passes/shadows/AlphaShadowMapCache.h>

#include <project/LightLayer.h>

#include <gtest/gtest.h>

#include <cmath>
#include <map>

using namespace oxel::glaro::lib;
using namespace glaro::testing;
using kcore::matl::KtMatrix44_32f;
using kcore::matl::KtPoint3_32f;

namespace {

TEST(EyeToShadowMap, BiasMapsTheClipCubeOntoTheUnitCube) {
    const KtMatrix44_32f identity;
    // With three identities the bias alone is left, v * 0.5 + 0.5 on each axis, so -1, 0 and 1
    // become 0, 0.5 and 1, the range in which a shadow map is sampled.
    const KtMatrix44_32f m = EyeToShadowMapMatrix(identity, identity, identity);
    struct Row {
        KtPoint3_32f in, out;
    };
    for (const Row& row :
         {Row{{0, 0, 0}, {0.5f, 0.5f, 0.5f}}, Row{{1, 1, 1}, {1, 1, 1}}, Row{{-1, -1, -1}, {0, 0, 0}}}) {
        const KtPoint3_32f p = kcore::matl::TransformPoint3(m, row.in);
        EXPECT_FLOAT_EQ(p.x, row.out.x);
        EXPECT_FLOAT_EQ(p.y, row.out.y);
        EXPECT_FLOAT_EQ(p.z, row.out.z);
    }
    // The map's view and clip apply after the camera's eye space is undone.
    const KtMatrix44_32f eye = KtMatrix44_32f::Translation(0, 0, -10);
    const KtMatrix44_32f view = KtMatrix44_32f::Translation(1, 0, 0);
    const KtMatrix44_32f clip = KtMatrix44_32f::Scaling(0.5f, 0.5f, 0.5f);
    // Traced by hand: undoing the eye moves (1, 0, -10) to (1, 0, 0), the map's view gives (2, 0,
    // 0), its clip (1, 0, 0) and the bias (1, 0.5, 0.5). Applying the clip before the view would
    // give x = 1.25, so this point also checks the order.
    const KtPoint3_32f p = kcore::matl::TransformPoint3(EyeToShadowMapMatrix(eye, clip, view), {1, 0, -10});
    EXPECT_FLOAT_EQ(p.x, 0.5f * (0.5f * 2) + 0.5f);
    EXPECT_FLOAT_EQ(p.z, 0.5f);
    // A singular eye matrix stands in as the identity.
    const KtMatrix44_32f flat = KtMatrix44_32f::Scaling(1, 0, 1);
    // A y scale of 0 leaves no inverse to undo the eye space with. The two results are compared
    // exactly, so the fallback must be the identity itself and not an approximate inverse.
    EXPECT_EQ(EyeToShadowMapMatrix(flat, clip, view), EyeToShadowMapMatrix(identity, clip, view));
}

// The x argument sets two things, the position and a shadow opacity of a quarter of it, so a light
// at 2 has opacity 0.5. Spot values are set whatever the type, which lets tests read them from a
// point light's slot.
LightDataPtr Light(oxel::project::LightLayer::LightType type, float x, bool visible = true) {
    auto light = std::make_shared<LightData>(oxel::project::LightLayer::Create(L"light", type),
                                             KtMatrix44_32f::Translation(x, 0, 0), 0);
    light->visible = visible;
    light->intensity = 0.2f;
    light->falloff = 3;
    light->reach = 40;
    light->spotHalfAngle = 1.0f;
    light->spotFeather = 0.5f;
    light->shadowOpacity = 0.25f * x;
    return light;
}

// The replacement GL entry is a plain function and cannot capture a test's state, so the values
// live in a static. They outlast a test, hence the clear before each recording.
std::map<GLint, GLint>& Ints() {
    static std::map<GLint, GLint> values;
    return values;
}
void GLAPIENTRY RecordInt(GLint location, GLint value) {
    Ints()[location] = value;
    // The call is still passed on to GL, so the program really receives its samplers and flags and
    // they can also be read back with Int().
    RealGl().Uniform1i(location, value);
}

// A lit GL-blend program of `source` in use, with its location table.
class LightUniformsBench : public GlTest {
protected:
    void Use(const LightShaderSource& source) {
        BuildDefaultBlendProgram(program, &source);
        // Uniform uploads go to the program in use, so it has to be current before a test loads
        // any lights. The locations on the next line exist once the program is linked.
        program->Use();
        source.GetLightUniformLocations(GlBlendLightBudget, *program, table);
    }
    void TearDown() override {
        // GL puts off deleting a program that is still current, so it is released here before the
        // fixture drops its reference.
        glUseProgram(0);
        GlTest::TearDown();
    }
    std::vector<float> Floats(const std::string& name, int count, int components = 1) const {
        std::vector<float> out;
        for (int i = 0; i < count; ++i) {
            float v[16];
            // GL returns one array element per query, so each index is looked up by name. The
            // buffer has room for a 4 x 4 matrix, and the first `components` floats of it are
            // kept.
            glGetUniformfv(program->Id(), program->GetUniformLocation(name + "[" + std::to_string(i) + "]"),
                           v);
            out.insert(out.end(), v, v + components);
        }
        return out;
    }
    GLint Int(const std::string& name) const {
        GLint v = -1;
        glGetUniformiv(program->Id(), program->GetUniformLocation(name), &v);
        return v;
    }

    kcore::gl::KtShaderProgramPtr program;
    LightUniformTable table;
    LightList lights;
};

TEST_F(LightUniformsBench, VisibleLightsArePackedFromSlotZero) {
    Use(LightShaderSource(4));
    lights.Append(Light(oxel::project::LightLayer::Point, 1));
    lights.Append(Light(oxel::project::LightLayer::Spot, 2, false));
    lights.Append(Light(oxel::project::LightLayer::Spot, 3));
    lights.Append(Light(oxel::project::LightLayer::Ambient, 4));
    const KtMatrix44_32f eye = KtMatrix44_32f::Translation(0, 0, -5);
    // Ranges are inclusive list indices, so {0, 2} covers the point, the hidden spot and the
    // second spot, which moves up into slot 1. The ambient light at index 3 is left over, so this
    // is not the final pass.
    SetLightUniforms(3, *table, eye, nullptr, nullptr, GL_TEXTURE1, lights, {0, 2});
    EXPECT_EQ(Floats("lightType", 4), (std::vector<float>{2, 3, 0, 0})) << "the hidden light takes no slot";
    EXPECT_EQ(Floats("lightPosition", 2, 3), (std::vector<float>{1, 0, -5, 3, 0, -5}));
    EXPECT_EQ(Floats("lightDirection", 1, 3), (std::vector<float>{0, 0, -1}));
    EXPECT_EQ(Floats("lightIntensity", 1), (std::vector<float>{0.5f}));
    EXPECT_EQ(Floats("lightFallOff", 1), (std::vector<float>{3}));
    // Slot 0 holds the outer cosine, the inner cosine and the inverse of their difference: about
    // 0.540, 0.878 and 2.96 for a half angle of 1 with feather 0.5.
    const std::vector<float> spot = Floats("spotParams", 1, 3);
    EXPECT_FLOAT_EQ(spot[0], std::cos(1.0f));
    EXPECT_FLOAT_EQ(spot[1], std::cos(0.5f));
    EXPECT_NEAR(spot[2], 1.0 / (std::cos(0.5) - std::cos(1.0)), 1e-4);
    EXPECT_EQ(Int("isFinalPass"), 0);
    EXPECT_EQ(Int("usePrevLightMap"), 0);

    // The range at the end of the list is the final pass; a feather of 0 gives no spot slope.
    lights[3]->spotFeather = 0;
    // Uniforms keep their values between calls, so slot 1, which held the spot's type 3, must be
    // written back to 0. Without a feather the two cosines coincide and their difference cannot be
    // inverted.
    SetLightUniforms(3, *table, eye, nullptr, nullptr, GL_TEXTURE1, lights, {3, 3});
    EXPECT_EQ(Floats("lightType", 2), (std::vector<float>{1, 0}));
    EXPECT_EQ(Floats("spotParams", 1, 3)[2], 0.0f);
    EXPECT_EQ(Int("isFinalPass"), 1);

    // No light: zeros in every type slot and both flags clear.
    SetLightUniforms(3, *table, eye, nullptr, nullptr, GL_TEXTURE1, lights, {0, -1});
    EXPECT_EQ(Floats("lightType", 4), (std::vector<float>{0, 0, 0, 0}));
    EXPECT_EQ(Int("isFinalPass"), 0);
}

TEST_F(LightUniformsBench, CapacitiesNeverOverrunTheArrays) {
    Use(LightShaderSource(1));
    for (int i = 0; i < 4; ++i)
        lights.Append(Light(oxel::project::LightLayer::Point, float(i + 1)));
    // More visible lights in the range than the program takes: the first fills the one slot.
    SetLightUniforms(1, *table, KtMatrix44_32f(), nullptr, nullptr, GL_TEXTURE1, lights, {0, 3});
    EXPECT_EQ(Floats("lightPosition", 1, 3), (std::vector<float>{1, 0, 0}));
    EXPECT_EQ(Floats("lightType", 1), (std::vector<float>{2}));
    // A capacity of 0 fills no slot.
    SetLightUniforms(0, *table, KtMatrix44_32f(), nullptr, nullptr, GL_TEXTURE1, lights, {1, 1});
    EXPECT_EQ(Floats("lightType", 1), (std::vector<float>{0}));
    // The list ends at index 3. The range is refused as a whole, although light 2 alone would have
    // filled the single slot.
    EXPECT_THROW(SetLightUniforms(1, *table, KtMatrix44_32f(), nullptr, nullptr, GL_TEXTURE1, lights, {2, 4}),
                 std::out_of_range);
}

TEST_F(LightUniformsBench, TheAccumulationOfEarlierPassesIsReadWhenTheFrameHasMoreLights) {
    Use(LightShaderSource(1));
    for (int i = 0; i < 3; ++i)
        lights.Append(Light(oxel::project::LightLayer::Point, 1));
    const auto texture = SolidTexture(256, 256, {0, 0, 0, 0});
    const auto lightMap = std::make_shared<Canvas>(texture);
    lightMap->SetDimensions(200, 100, 2);
    const float base[2] = {100, 50};
    // Light 2 is the last of three, so the pass is final and the light of the two before it comes
    // from the map. The sampler takes the unit's index, 1 for GL_TEXTURE1, not the enum.
    SetLightUniforms(1, *table, KtMatrix44_32f(), base, lightMap, GL_TEXTURE1, lights, {2, 2});
    EXPECT_EQ(Int("usePrevLightMap"), 1);
    EXPECT_EQ(Int("previousLightMap"), 1);
    EXPECT_EQ(Int("isFinalPass"), 1);
    float dim[2];
    glGetUniformfv(program->Id(), program->GetUniformLocation("prevLightMapDim"), dim);
    // This is neither the canvas's 200 x 100 nor the texture's 256: the base is half the canvas on
    // both axes, and half of 256 is 128.
    EXPECT_EQ(dim[0], 128.0f);
    EXPECT_EQ(dim[1], 128.0f);
    // Without the canvas the pass starts from nothing.
    SetLightUniforms(1, *table, KtMatrix44_32f(), base, nullptr, GL_TEXTURE1, lights, {1, 1});
    EXPECT_EQ(Int("usePrevLightMap"), 0);
    EXPECT_EQ(Int("isFinalPass"), 0);
}

TEST_F(LightUniformsBench, ShadowSlotsShareSamplersPerTexture) {
    const LightShadowMapShaderSource source;
    Use(source);
    lights.Append(Light(oxel::project::LightLayer::Point, 2));
    // A point light with six maps: four in the channels of one texture, two in another.
    const auto first = SolidTexture(4, 4, {0, 0, 0, 0});
    const auto second = SolidTexture(4, 4, {0, 0, 0, 0});
    const auto frustum = std::make_shared<OrthographicViewFrustum>();
    AlphaShadowMapCache cache;
    // The last number of each entry is the channel: 0 to 3 pick one component, 4 weights all four
    // with 1, and 9 yields a selector of zeros.
    cache.SetMaps(lights[0]->layerId, {{frustum, first, 0},
                                       {frustum, first, 1},
                                       {frustum, first, 2},
                                       {frustum, first, 3},
                                       {frustum, second, 4},
                                       {frustum, second, 9}});
    GlApiPatch patch;
    patch.Table().Uniform1i = RecordInt;
    Ints().clear();
    // Six maps on two textures need two units, counted from the given GL_TEXTURE2 because no light
    // map comes first.
    const std::vector<TextureBinding> bindings = SetLightAndShadowUniforms(
        1, *table, KtMatrix44_32f(), nullptr, nullptr, GL_TEXTURE2, lights, {0, 0}, &cache);
    ASSERT_EQ(bindings.size(), 2u);
    EXPECT_EQ(bindings[0].texture, first);
    EXPECT_EQ(bindings[0].unit, 2);
    EXPECT_EQ(bindings[1].texture, second);
    EXPECT_EQ(bindings[1].unit, 3);
    EXPECT_EQ(Ints()[(*table)[FirstAlphaMapEntry]], 2);
    EXPECT_EQ(Ints()[(*table)[FirstAlphaMapEntry + 1]], 3);
    // The look-up holds the sampler's index among the alpha maps, 0 or 1, while the units 2 and 3
    // go to the samplers themselves.
    EXPECT_EQ(Floats("alphaMapLUT", 6), (std::vector<float>{0, 0, 0, 0, 1, 1}));
    EXPECT_EQ(Floats("channelSelector", 6, 4),
              (std::vector<float>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 1, 1, 1, 1, 0, 0, 0, 0}));
    EXPECT_EQ(Floats("shadowOpacityValue", 1), (std::vector<float>{0.5f}));
    // Sent with the columns first, so that the program sees the matrix itself.
    const KtMatrix44_32f expected =
        EyeToShadowMapMatrix(KtMatrix44_32f(), frustum->ClipMatrix(), frustum->EyeMatrixView()).Transposed();
    EXPECT_EQ(Floats("eyeToShadowMapMatrix", 1, 16),
              std::vector<float>(expected.Elements().begin(), expected.Elements().end()));

    // A light without maps: six empty slots (look-up 100) and no binding.
    lights[0] = Light(oxel::project::LightLayer::Point, 3);
    EXPECT_TRUE(SetLightAndShadowUniforms(1, *table, KtMatrix44_32f(), nullptr, nullptr, GL_TEXTURE2, lights,
                                          {0, 0}, &cache)
                    .empty());
    EXPECT_EQ(Floats("alphaMapLUT", 6), (std::vector<float>(6, 100.0f)));
    EXPECT_EQ(Floats("channelSelector", 1, 4), (std::vector<float>(4, 0.0f)));
}

TEST_F(LightUniformsBench, TheAccumulationMapTakesTheFirstFreeUnitAndShadowsTheNext) {
    const LightShadowMapShaderSource source;
    Use(source);
    for (int i = 0; i < 3; ++i)
        lights.Append(Light(oxel::project::LightLayer::Point, float(i + 1)));
    const auto map = SolidTexture(4, 4, {0, 0, 0, 0});
    AlphaShadowMapCache cache;
    cache.SetMaps(lights[1]->layerId, {{std::make_shared<OrthographicViewFrustum>(), map, 0}});
    const auto lightMap = std::make_shared<Canvas>(SolidTexture(16, 16, {0, 0, 0, 0}));
    lightMap->SetDimensions(16, 16, 2);
    const float base[2] = {16, 16};
    GlApiPatch patch;
    patch.Table().Uniform1i = RecordInt;
    Ints().clear();
    // The range names the middle light, whose maps were stored above. The light map takes unit 1
    // and pushes the shadow map to unit 2, yet the returned bindings list the shadow texture
    // alone.
    const std::vector<TextureBinding> bindings = SetLightAndShadowUniforms(
        1, *table, KtMatrix44_32f(), base, lightMap, GL_TEXTURE1, lights, {1, 1}, &cache);
    ASSERT_EQ(bindings.size(), 1u);
    EXPECT_EQ(bindings[0].unit, 2);
    EXPECT_EQ(Ints()[(*table)[PreviousLightMapEntry]], 1);
    EXPECT_EQ(Ints()[(*table)[FirstAlphaMapEntry]], 2);
    // Read back from GL by name, this ties the recorded table entry to the shader's first shadow
    // sampler.
    EXPECT_EQ(Int("alphaMap0"), 2);
}

} // namespace
