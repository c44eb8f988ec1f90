// The vertex layout: which groups a format writes, in which order, and the lighting codes.

#include <geometry/VertexFormat.h>

#include <gtest/gtest.h>

#include <vector>

using namespace oxel::glaro::lib;
using kcore::matl::KtPoint2_32f;
using kcore::matl::KtPoint3_32f;

namespace {

const std::array<KtPoint3_32f, 3> kPositions{KtPoint3_32f(1, 2, 3), KtPoint3_32f(4, 5, 6),
                                             KtPoint3_32f(7, 8, 9)};
const std::array<KtPoint2_32f, 3> kTexCoords{KtPoint2_32f(0, 0), KtPoint2_32f(1, 0), KtPoint2_32f(0.5f, 1)};
const std::array<VertexFormat::Color, 3> kColors{
    {{0.1f, 0.2f, 0.3f, 0.4f}, {0.5f, 0.6f, 0.7f, 0.8f}, {0.9f, 1.0f, 0.0f, 1.0f}}};

MaterialPropertiesPtr Material(bool illuminated, bool receive, bool billboardedLights) {
    auto m = std::make_shared<MaterialProperties>();
    m->illuminated = illuminated;
    m->receiveShadows = receive;
    // The four factors differ from one another, so that a swap in the written order shows.
    m->ambient = 1.0f;
    m->diffuse = 0.5f;
    m->specular = 0.25f;
    m->shininess = 2.0f;
    m->billboardedLights = billboardedLights;
    m->emissiveColor = {0.0f, 0.0f, 0.0f, 1.0f};
    return m;
}

// The arguments 2 and 0.5 scale s and t. The return value counts vertices, not floats.
std::vector<float> Emit(const VertexFormat& format) {
    std::vector<float> out;
    EXPECT_EQ(format.EmitTriangle(kPositions, kTexCoords, kColors, 2.0f, 0.5f, out), 3);
    return out;
}

} // namespace

TEST(VertexFormat, BareFormatWritesTwoFloatsPerVertex) {
    // Without z, texture coordinates, normal, environment and material just x and y remain; the
    // lighting and shadow switches add nothing by themselves.
    const VertexFormat format(200, 0, false, false, nullptr, nullptr, nullptr, true, true);
    EXPECT_EQ(format.limit, 200);
    EXPECT_EQ(format.FloatsPerVertex(), 2);
    EXPECT_EQ(Emit(format), (std::vector<float>{1, 2, 4, 5, 7, 8}));
}

TEST(VertexFormat, EveryGroupInItsPlace) {
    const float normal[3] = {0.0f, 0.0f, 1.0f};
    auto environment = std::make_shared<TextureEnvMode>(3, 1.0f, 1.0f, 1.0f, 0.5f, 20.0f);
    VertexFormat format(200, 0, true, true, normal, environment, Material(true, true, false), true, true);
    // Set after construction, as the constructor takes no colours; FloatsPerVertex must count them
    // all the same: 3 + 2 + 4 + 3 + 2 + 4 + 4 + 4 + 2 = 28.
    format.hasColors = true;
    EXPECT_EQ(format.FloatsPerVertex(), 28);
    const std::vector<float> out = Emit(format);
    ASSERT_EQ(out.size(), 84u);
    // The middle vertex, floats 28 to 55, is compared because its place depends on the stride
    // being right; its texture coordinate (1, 0) scales to (2, 0).
    const std::vector<float> second(out.begin() + 28, out.begin() + 56);
    const std::vector<float> expected = {4,    5,    6,           // position
                                         2,    0,                 // s x 2, t x 0.5
                                         0.5f, 0.6f, 0.7f,  0.8f, // colour
                                         0,    0,    1,           // normal
                                         3,    1,                 // texFuncFilter
                                         1,    1,    1,     0.5f, // texEnvColor
                                         1,    0.5f, 0.25f, 2,    // ambient, diffuse, specular, shininess
                                         0,    0,    0,     1,    // emissive
                                         1,    1};                // isIllum, isShadowReceiver
    EXPECT_EQ(second, expected);
}

TEST(VertexFormat, SignedZeroNormalIsAbsentUnlessTheVertexIsLit) {
    // Negative zero equals zero as a float but differs in its bits, so the check for an absent
    // normal has to compare values.
    const float zero[3] = {-0.0f, 0.0f, -0.0f};
    const VertexFormat unlit(200, 0, true, true, zero, nullptr, nullptr, true, true);
    EXPECT_FALSE(unlit.hasNormal);
    EXPECT_EQ(unlit.FloatsPerVertex(), 5);

    // A lit stream is read with one stride, 24 floats, whatever the list's normal.
    auto environment = std::make_shared<TextureEnvMode>(0, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f);
    // hasColors stays off here, which takes 4 floats from the full 28.
    const VertexFormat lit(200, 0, true, true, zero, environment, Material(true, false, false), true, true);
    EXPECT_TRUE(lit.hasNormal);
    EXPECT_EQ(lit.FloatsPerVertex(), 24);
    const std::vector<float> out = Emit(lit);
    ASSERT_EQ(out.size(), 72u);
    // The normal follows 3 position floats and 2 texture coordinates. A float comparison takes -0
    // for 0, so the sign that is written stays open.
    EXPECT_EQ(std::vector<float>(out.begin() + 5, out.begin() + 8), (std::vector<float>{0, 0, 0}));
}

TEST(VertexFormat, NoEnvironmentGivesModeZeroFilterOne) {
    const VertexFormat format(200, 0, false, false, nullptr, nullptr, nullptr, false, false);
    EXPECT_FALSE(format.hasTexEnv);
    EXPECT_EQ(format.texFuncFilter[0], 0.0f);
    EXPECT_EQ(format.texFuncFilter[1], 1.0f);
    EXPECT_EQ(format.texEnvColor[3], 0.0f);
}

TEST(VertexFormat, LightingCodes) {
    struct Case {
        std::int32_t variant;
        bool illuminated, lightingOn, billboarded, receives, shadowsOn;
        float isIllum, isReceiver;
    };
    // Unless both the material and the lighting switch ask for light, isIllum is 0. Otherwise
    // variant 0 gives 1.0, or 0.8 with billboarded lights, and variant 1 gives 0.4 or 0.6; variant
    // 7 is taken like 1. isShadowReceiver needs the material and the shadow switch, and does not
    // depend on lighting: the fifth row is unlit but receives.
    const Case cases[] = {
        {0, true, true, false, true, true, 1.0f, 1.0f},   {0, true, true, true, false, true, 0.8f, 0.0f},
        {1, true, true, false, true, false, 0.4f, 0.0f},  {1, true, true, true, true, true, 0.6f, 1.0f},
        {0, true, false, true, true, true, 0.0f, 1.0f},   {1, false, true, true, false, false, 0.0f, 0.0f},
        {7, true, true, false, false, false, 0.4f, 0.0f},
    };
    for (const Case& c : cases) {
        // Material takes `receive` before `billboardedLights`, the reverse of their order in Case;
        // as both are bool, a swap would compile.
        const VertexFormat format(200, c.variant, true, false, nullptr, nullptr,
                                  Material(c.illuminated, c.receives, c.billboarded), c.lightingOn,
                                  c.shadowsOn);
        EXPECT_EQ(format.isIllum, c.isIllum) << c.variant << c.illuminated << c.lightingOn << c.billboarded;
        EXPECT_EQ(format.isShadowReceiver, c.isReceiver) << c.receives << c.shadowsOn;
    }
}

TEST(VertexFormat, PositionsMayBeTransformedWithPerspectiveDivision) {
    VertexFormat format(200, 0, true, false, nullptr, nullptr, nullptr, false, false);
    format.transformPositions = true;
    // The first position (1, 2, 3) becomes (2, 2, 3) by the translation and (1, 1, 1.5) after the
    // division by w.
    format.positionMatrix = kcore::matl::KtMatrix44_32f::Translation(1, 0, 0);
    format.positionMatrix(3, 3) = 2.0f; // w = 2 for every point
    const std::vector<float> out = Emit(format);
    EXPECT_EQ(std::vector<float>(out.begin(), out.begin() + 3), (std::vector<float>{1.0f, 1.0f, 1.5f}));
}
