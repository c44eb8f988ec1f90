// The light budget rule, the generated light, shadow and fog code, their location tables, and what
// the generated functions compute on a one-quad bench.

#include "PassBench.h"

#include <compositing/LayerPrograms.h>
#include <compositing/LightShaderSource.h>

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace oxel::glaro::lib;
using namespace glaro::testing;
using kcore::gl::KtShaderProgram;

namespace {

// The order is fragment components, vertex components, varyings, texture units. Draw buffers are
// the same for every row.
GpuLimits Limits(int fragment, int vertex, int varyings, int units) {
    GpuLimits limits;
    limits.fragmentUniformComponents = fragment;
    limits.vertexUniformComponents = vertex;
    limits.varyingFloats = varyings;
    limits.textureUnits = units;
    limits.drawBuffers = 8;
    return limits;
}

TEST(LightBudgetRule, CountsTheLightsThatFitEveryLimit) {
    struct Row {
        const char* what;
        GpuLimits limits;
        bool shadowMaps;
        int maxLights;
        LightBudget budget;
        int expected;
    };
    // Large enough that a row which changes one limit shows the effect of that limit alone.
    const GpuLimits generous = Limits(1024, 1024, 64, 16);
    // The answer is the last count at which every cost is still below its limit; reaching a limit
    // already counts as too many. With a fragment limit of 64, three lights cost 20 + 42 + 1 = 63
    // and fit, while four cost 77. When even zero lights reach a limit the answer is -1, which
    // differs from the 0 of a source that allows no light.
    const Row rows[] = {
        // 3 lights would need 3 + 18 = 21 units; 2 fit, MaxLights is 1.
        {"shadow maps, shader blend", generous, true, 1, ShaderBlendLightBudget, 1},
        {"plain, 15 at most", generous, false, 15, GlBlendLightBudget, 15},
        // 20 + 14e + 1 reaches 1024 at e = 72.
        {"plain, fragment bound", generous, false, 100, GlBlendLightBudget, 71},
        {"fragment limit 64, max 3", Limits(64, 1024, 64, 16), false, 3, GlBlendLightBudget, 3},
        {"fragment limit 64, max 10", Limits(64, 1024, 64, 16), false, 10, GlBlendLightBudget, 3},
        // 11 + 12 = 23 varyings: the loop never runs.
        {"23 varyings", Limits(1024, 1024, 23, 16), false, 15, GlBlendLightBudget, -1},
        {"24 varyings", Limits(1024, 1024, 24, 16), false, 15, GlBlendLightBudget, 15},
        // 41 + 3e + 11 reaches 64 at e = 4.
        {"vertex limit 64", Limits(1024, 64, 64, 16), false, 15, GlBlendLightBudget, 3},
        // 2 + 1 units reach 3 at once: no light at all.
        {"three units", Limits(1024, 1024, 64, 3), false, 15, GlBlendLightBudget, -1},
        {"glyph budget, shadow maps", generous, true, 1, GlyphLightBudget, 1},
        {"no light allowed", generous, false, 0, GlBlendLightBudget, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // A shadow map source takes no maximum from the row, as its own is fixed at one light. The
        // first branch is converted explicitly so that both branches of the conditional have a
        // common type.
        const LightShaderSourcePtr source =
            row.shadowMaps ? LightShaderSourcePtr(std::make_shared<LightShadowMapShaderSource>(row.limits))
                           : std::make_shared<LightShaderSource>(row.maxLights, row.limits);
        EXPECT_EQ(LightsThatFit(row.budget, *source), row.expected);
    }
}

// One light costs 17 + 14 + 1 = 32 of the 40 fragment components and two would cost 46. A null
// source yields 0, not the -1 of a source whose limits are reached without any light. The last
// check shows that 32 texture units are cut to 16.
TEST(LightBudgetRule, TheGlyphCapacityIsTheRuleWithTheGlyphBudget) {
    EXPECT_EQ(LightCapacity(nullptr), 0);
    const auto limits = Limits(40, 1024, 64, 16);
    // 17 + 14e + 1 reaches 40 at e = 2.
    EXPECT_EQ(LightCapacity(std::make_shared<LightShaderSource>(8, limits)), 1);
    EXPECT_EQ(LightCapacity(std::make_shared<LightShaderSource>(8, Limits(1024, 1024, 15, 16))), -1);
    EXPECT_EQ(std::make_shared<LightShaderSource>(8, Limits(1024, 1024, 64, 32))->Limits().textureUnits, 16);
}

TEST(LightShaderSources, AnswerTheirCostsAndTableSizes) {
    const LightShaderSource plain(4, Limits(1024, 1024, 64, 16));
    const LightShadowMapShaderSource shadow(Limits(1024, 1024, 64, 16));
    for (int n : {0, 1, 3}) {
        // The plain source answers with constants whatever the light count, while the shadow map
        // source grows with it.
        EXPECT_EQ(plain.ShadowSamplers(n), 1);
        EXPECT_EQ(plain.LightUniformTableSize(n), 16);
        EXPECT_EQ(plain.ShadowUniformComponents(n), 0);
        EXPECT_EQ(shadow.ShadowSamplers(n), 6 * n);
        EXPECT_EQ(shadow.LightUniformTableSize(n), 6 * n + 21);
        // The 133 components per light match the declarations tested below: 6 look-up floats, 1
        // opacity, 6 matrices of 16, 6 selectors of 4 and 6 samplers, so 6 + 1 + 96 + 24 + 6.
        EXPECT_EQ(shadow.ShadowUniformComponents(n), 133 * n);
    }
    EXPECT_EQ(plain.MaxLights(), 4);
    EXPECT_EQ(shadow.MaxLights(), 1);
    EXPECT_EQ(plain.ShadowUniformDeclarations(2), "");
    // Without shadow maps the term sets the coefficient to fully lit. The tabs count too, because
    // the text is compared exactly.
    EXPECT_EQ(plain.ShadowTerm(), "\t\t\t\t\tshadowCoeff = 1.0;\n");
}

TEST(LightShaderSources, ShadowDeclarationsNameSixSamplersPerLight) {
    const LightShadowMapShaderSource shadow(Limits(1024, 1024, 64, 16));
    // The array size is written out as a number, six per light. The samplers are separate names,
    // not an array, so each has its own uniform to look up.
    EXPECT_EQ(shadow.ShadowUniformDeclarations(1),
              "#define MAXNUMOFLIGHTSMULTSHADOWMAPS 6\n"
              "uniform float alphaMapLUT[MAXNUMOFLIGHTSMULTSHADOWMAPS];\n"
              "uniform float shadowOpacityValue[MAXNUMOFLIGHTS];\n"
              "uniform mat4 eyeToShadowMapMatrix[MAXNUMOFLIGHTSMULTSHADOWMAPS];\n"
              "uniform vec4 channelSelector[MAXNUMOFLIGHTSMULTSHADOWMAPS];\n"
              "uniform sampler2D alphaMap0, alphaMap1, alphaMap2, alphaMap3, alphaMap4, alphaMap5;\n");
    // With no lights the sampler line has to go, while the size macro is still defined, as 0.
    EXPECT_EQ(shadow.ShadowUniformDeclarations(0).find("sampler2D"), std::string::npos);
    EXPECT_NE(shadow.ShadowUniformDeclarations(0).find("MAXNUMOFLIGHTSMULTSHADOWMAPS 0\n"),
              std::string::npos);
}

TEST(LightShaderSources, FragmentLightCodeDeclaresTheArraysInOrder) {
    const LightShaderSource source(4, Limits(1024, 1024, 64, 16));
    const std::string code = source.FragmentLightCode(GlBlendLightBudget);
    // Searching backwards from position 0 can match only at the start, so this is a test for a
    // prefix.
    EXPECT_EQ(code.rfind("#define MAXNUMOFLIGHTS 4\n", 0), 0u);
    std::size_t at = 0;
    for (const char* name :
         {"uniform vec4 lightColor[MAXNUMOFLIGHTS];", "uniform vec3 lightDirection[MAXNUMOFLIGHTS];",
          "uniform float reach[MAXNUMOFLIGHTS];", "uniform float lightIntensity[MAXNUMOFLIGHTS];",
          "uniform float lightFallOff[MAXNUMOFLIGHTS];", "uniform vec3 spotParams[MAXNUMOFLIGHTS];",
          "uniform float lightType[MAXNUMOFLIGHTS];", "uniform vec3 lightPosition[MAXNUMOFLIGHTS];",
          "vec4 Illuminant(vec4 matColor, vec3 ecPos)"}) {
        // Each search starts where the previous name was found, so a declaration that has moved
        // ahead of its predecessor is reported as missing.
        const std::size_t found = code.find(name, at);
        ASSERT_NE(found, std::string::npos) << name << " missing or out of order";
        at = found;
    }
    // The three parts joined in this order must give the whole text. The 4 passed here has to
    // equal the count the budget settles on, since that count sizes the arrays.
    EXPECT_EQ(source.LightDeclarations(4) + source.LightGlobals(4) + source.IlluminantSource(), code);
}

class LightPrograms : public GlTest {};

TEST_F(LightPrograms, OnThisGpuTheBudgetsGiveTheVerifiedCounts) {
    GLint units = 0;
    glGetIntegerv(GL_MAX_TEXTURE_IMAGE_UNITS, &units);
    // The counts below assume the full 16 units. A driver with fewer would fail them for a reason
    // that has nothing to do with the rule.
    ASSERT_GE(units, 16);
    for (int max : {1, 2, 4, 8, 12, 15}) {
        const LightShaderSource particle(max);
        EXPECT_EQ(particle.LightsThatFit(GlBlendLightBudget), max);
        EXPECT_EQ(particle.Limits().textureUnits, 16);
    }
    const LightShadowMapShaderSource planar;
    EXPECT_EQ(planar.LightsThatFit(GlBlendLightBudget), 1);
    EXPECT_EQ(planar.LightsThatFit(ShaderBlendLightBudget), 1);
    EXPECT_EQ(planar.LightsThatFit(GlyphLightBudget), 1);
}

TEST_F(LightPrograms, LocationTablesComeFromTheLinkedProgram) {
    const auto source = std::make_shared<LightShadowMapShaderSource>();
    kcore::gl::KtShaderProgramPtr program;
    BuildDefaultBlendProgram(program, source.get());
    ASSERT_TRUE(program && program->IsLinked());

    // The table starts with the wrong size and values that are neither -1 nor correct, so
    // leftovers would show. The second pointer keeps the old table alive, which stops a new one
    // from being allocated at the same address and makes the comparison of pointers meaningful.
    LightUniformTable table = std::make_shared<std::vector<std::int32_t>>(3, 7);
    const LightUniformTable old = table;
    program->Use();
    source->GetLightUniformLocations(GlBlendLightBudget, *program, table);
    glUseProgram(0);
    ASSERT_NE(table, old) << "the table is replaced";
    // 6 x 1 + 21 = 27, the size the source announces for one light.
    ASSERT_EQ(table->size(), 27u);
    for (int entry = 0; entry < 4; ++entry)
        EXPECT_EQ((*table)[std::size_t(entry)], -1) << entry;
    const char* names[] = {"lightPosition",      "lightColor",
                           "lightDirection",     "reach",
                           "lightIntensity",     "lightFallOff",
                           "spotParams",         "lightType",
                           "usePrevLightMap",    "previousLightMap",
                           "prevLightMapDim",    "isFinalPass",
                           "shadowOpacityValue", "eyeToShadowMapMatrix",
                           "channelSelector",    "alphaMapLUT",
                           "alphaMap0",          "alphaMap1",
                           "alphaMap2",          "alphaMap3",
                           "alphaMap4",          "alphaMap5"};
    // The 22 names fill entries 4 to 25 in this order, so inserting a name shifts every later
    // entry. For an array, GL returns the location of element 0.
    for (int entry = 4; entry < 26; ++entry) {
        EXPECT_EQ((*table)[std::size_t(entry)], program->GetUniformLocation(names[entry - 4]))
            << names[entry - 4];
        // A uniform that the linker dropped gives -1 on both sides of the check above and would
        // pass it, so -1 is ruled out separately.
        EXPECT_NE((*table)[std::size_t(entry)], -1) << names[entry - 4] << " is used by the program";
    }
}

// A one-quad program that evaluates the generated functions with values the test sets: mode 0
// Illuminant(benchColor), 1 ComputeFoggedFragment(benchColor), 2 ComputeShadowValue.
class FunctionBench : public GlTest {
protected:
    // Links the source's generated code into the bench program, leaves that program in use and
    // sets neutral inputs. The vertex shader copies uniforms into the varyings, so all vertices
    // carry the same value and interpolation cannot change what a test has set. The source is
    // needed only during this call, which is why tests may pass a temporary.
    void Build(const LightShaderSource& source) {
        const std::string vertex = "in vec4 in_Position;\n"
                                   "uniform vec3 benchEcPos, benchNormal;\n"
                                   "uniform vec4 benchADSS;\n"
                                   "uniform vec2 benchIllum;\n"
                                   "varying vec3 ecPos;\n"
                                   "varying vec3 normal;\n"
                                   "varying vec4 ex_ADSS;\n"
                                   "varying vec3 ex_EmissiveColor;\n"
                                   "varying vec2 ex_IsIllumIsShadowReceiver;\n"
                                   "void main()\n{\n"
                                   "\tgl_Position = in_Position;\n"
                                   "\tecPos = benchEcPos;\n"
                                   "\tnormal = benchNormal;\n"
                                   "\tex_ADSS = benchADSS;\n"
                                   "\tex_EmissiveColor = vec3(0.0);\n"
                                   "\tex_IsIllumIsShadowReceiver = benchIllum;\n}\n";
        // Six samplers for one light mark the shadow map source; the plain one answers 1. The
        // branch that calls ComputeShadowValue is added only for the former.
        const bool shadows = source.ShadowSamplers(1) == 6;
        std::string fragment =
            source.FragmentLightCode(GlBlendLightBudget) + FogFunctionSource() +
            "varying vec3 ecPos;\n"
            "uniform vec4 benchColor;\n"
            "uniform int benchMode, benchLight, benchMap;\n"
            "void main()\n{\n"
            "\tif (benchMode == 0)\n\t\tgl_FragColor = Illuminant(benchColor, ecPos);\n"
            "\telse if (benchMode == 1)\n\t\tgl_FragColor = ComputeFoggedFragment(benchColor, ecPos);\n";
        if (shadows)
            fragment += "\telse\n\t\tgl_FragColor = vec4(ComputeShadowValue(benchLight, benchMap, ecPos));\n";
        fragment += "}\n";
        program = BenchProgram(vertex, fragment);
        // The glUniform calls write to the program in use, so this has to come before the first
        // Set.
        program->Use();
        // The normal faces the eye, the layer is illuminated but receives no shadows, the diffuse
        // factor is 1 and the ambient factor 0. A white light straight ahead therefore returns its
        // own strength.
        Set("benchNormal", {0, 0, 1});
        Set("benchIllum", {1, 0});
        Set("benchADSS", {0, 1, 0, 1});
        Set("benchColor", {1, 1, 1, 1});
        // Every light off until a test sets one.
        const std::vector<float> zeros(64, 0.0f);
        // The location of an array is that of its first element, so one call clears the type of
        // every light. The count must not exceed the 64 zeros.
        glUniform1fv(Location("lightType"), GLsizei(source.LightsThatFit(GlBlendLightBudget)), zeros.data());
    }
    // Releases the program and the target before the base class finishes its own teardown.
    void TearDown() override {
        glUseProgram(0);
        target.Unbind();
        GlTest::TearDown();
    }
    // Gives -1 for a uniform the program does not use. GL ignores writes to -1, so a misspelled
    // name in Set has no effect and raises no error.
    GLint Location(const std::string& name) const { return program->GetUniformLocation(name); }
    // The vector's length selects the GL call and must match the type declared in the shader. The
    // default branch reads four values, so an empty vector must not be passed.
    void Set(const std::string& name, std::vector<float> v) {
        const GLint at = Location(name);
        switch (v.size()) {
        case 1:
            glUniform1f(at, v[0]);
            break;
        case 2:
            glUniform2f(at, v[0], v[1]);
            break;
        case 3:
            glUniform3f(at, v[0], v[1], v[2]);
            break;
        default:
            glUniform4f(at, v[0], v[1], v[2], v[3]);
            break;
        }
    }
    // Needed for int uniforms and samplers, since GL rejects a float call for them.
    void SetInt(const std::string& name, int value) { glUniform1i(Location(name), value); }
    // One light in element 0: type, position, colour white, intensity, fall-off, reach.
    void Light(float type, std::vector<float> position, float intensity, float fallOff, float reach) {
        // The tests use type 1 for ambient, 2 for a point light and 3 for a spot; 0 leaves the
        // light off. Values stay in the program until overwritten, so a later step in the same
        // test inherits them.
        Set("lightType[0]", {type});
        Set("lightPosition[0]", position);
        Set("lightColor[0]", {1, 1, 1, 1});
        Set("lightIntensity[0]", {intensity});
        Set("lightFallOff[0]", {fallOff});
        Set("reach[0]", {reach});
    }
    // Draws one quad over the single pixel with the chosen function and reads the pixel back. The
    // program from Build must still be in use. Clearing to zero first keeps the previous result
    // from being read again if nothing is drawn.
    RgbaF Evaluate(int mode) {
        SetInt("benchMode", mode);
        target.Bind();
        target.Clear(0, 0, 0, 0);
        DrawClipQuad();
        const ImageRGBAF image = target.ReadFloat();
        const float* p = image.At(0, 0);
        return {p[0], p[1], p[2], p[3]};
    }

    std::shared_ptr<KtShaderProgram> program;
    // A floating point format keeps results above 1, such as the sum of four channels, which an
    // 8-bit target would clamp.
    BenchTarget target{1, 1, GL_RGBA16F_ARB};
};

::testing::AssertionResult Near(const RgbaF& actual, const RgbaF& expected, float tol = 2e-3f) {
    // Written as a negated <= so that a NaN, for which every comparison is false, counts as a
    // mismatch.
    for (int c = 0; c < 4; ++c)
        if (!(std::fabs(actual[std::size_t(c)] - expected[std::size_t(c)]) <= tol))
            return ::testing::AssertionFailure()
                   << "(" << actual[0] << ", " << actual[1] << ", " << actual[2] << ", " << actual[3]
                   << ") vs (" << expected[0] << ", " << expected[1] << ", " << expected[2] << ", "
                   << expected[3] << ")";
    return ::testing::AssertionSuccess();
}

TEST_F(FunctionBench, PointLightFallOffs) {
    Build(LightShaderSource(4));
    // A fragment 100 in front of the eye facing it, a white light `distance` nearer, diffuse 1.
    struct Row {
        float fallOff, distance, reach, expected;
    };
    // At half the reach the linear fall-off leaves 1 - 50 / 100 = 0.5 and the quadratic one its
    // square, 0.25. The last row puts the light exactly at its reach, where nothing is left.
    const Row rows[] = {
        {1, 500, 100, 1.0f}, // no fall-off: full strength at any distance
        {2, 50, 100, 0.5f},  // linear
        {3, 50, 100, 0.25f}, // quadratic
        {2, 150, 100, 0.0f}, // beyond reach
        {3, 150, 100, 0.0f}, {2, 100, 100, 0.0f},
    };
    Set("benchEcPos", {0, 0, -100});
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message() << "fall-off " << row.fallOff << " at " << row.distance);
        // The light lies on the normal through the fragment, so the diffuse cosine is 1 and the
        // result is the fall-off alone. At distance 150 it sits at z 50, behind the eye, which
        // does not matter to the distance.
        Light(2, {0, 0, -100 + row.distance}, 1.0f, row.fallOff, row.reach);
        const float e = row.expected;
        // Alpha is scaled along with the colour.
        EXPECT_TRUE(Near(Evaluate(0), {e, e, e, e}));
    }
}

TEST_F(FunctionBench, LightsThatAddNothing) {
    Build(LightShaderSource(4));
    Set("benchEcPos", {0, 0, -100});
    Set("benchColor", {0.2f, 0.4f, 0.6f, 1});
    // This has to run before the first Light call, while every type is still zero.
    EXPECT_TRUE(Near(Evaluate(0), {0.2f, 0.4f, 0.6f, 1})) << "no light in the pass returns the colour";

    // The light is behind the plane: the normal turns towards it and away from the viewer.
    Light(2, {0, 0, -200}, 1, 1, 100);
    EXPECT_TRUE(Near(Evaluate(0), {0, 0, 0, 0}));

    // Ambient: colour x intensity x ambient factor, nothing for a layer that is not illuminated.
    Light(1, {0, 0, 0}, 0.5f, 1, 100);
    // Diffuse goes to 0 so that ambient is the only contribution: 0.5 x 0.8 = 0.4 of each channel.
    Set("benchADSS", {0.8f, 0, 0, 1});
    EXPECT_TRUE(Near(Evaluate(0), {0.2f * 0.4f, 0.4f * 0.4f, 0.6f * 0.4f, 0.4f}));
    Set("benchIllum", {0.05f, 0});
    EXPECT_TRUE(Near(Evaluate(0), {0, 0, 0, 0}));
}

TEST_F(FunctionBench, SpotCone) {
    Build(LightShaderSource(4));
    // The spot points straight down -z from the eye's axis; the fragment sits off the axis so
    // that the cosine to it is `cosine`.
    const float outer = 0.8f, inner = 0.9f;
    // The third value is the reciprocal of the distance between the two cosines, here 10. Cosine
    // 0.85 gives (0.85 - 0.8) x 10 = 0.5; 0.95 gives 1.5 and 0.7 gives -1, which end up as 1 and
    // 0.
    Set("spotParams[0]", {outer, inner, 1.0f / (inner - outer)});
    Set("lightDirection[0]", {0, 0, -1});
    struct Row {
        float cosine, expected;
    };
    for (const Row& row : {Row{0.95f, 1.0f}, Row{0.85f, 0.5f}, Row{0.7f, 0.0f}}) {
        SCOPED_TRACE(row.cosine);
        // This is 100 times the tangent of the angle. For cosine 0.85 the offset is about 62, and
        // 100 / sqrt(100² + 62²) is 0.85 again.
        const float off = 100.0f * std::sqrt(1.0f - row.cosine * row.cosine) / row.cosine;
        Set("benchEcPos", {off, 0, -100});
        // Type 1 fall-off and a long reach keep distance out of the result.
        Light(3, {0, 0, 0}, 1, 1, 1000);
        // Diffuse falls with the same angle (the plane faces +z); divide it out.
        const RgbaF c = Evaluate(0);
        EXPECT_NEAR(c[0] / row.cosine, row.expected, 4e-3f);
    }
}

TEST_F(FunctionBench, FogKindsMixTowardsTheFogColourAndKeepAlpha) {
    Build(LightShaderSource(1));
    struct Row {
        const char* what;
        std::vector<float> params;
        float distance;
        float colour[4];
        RgbaF expected;
    };
    const float e1 = std::exp(-1.0f);
    // The last parameter picks the kind: 0 off, 1 linear, 2 exponential, 3 exponential squared.
    // Linear fog at 150 between 100 and 200 keeps (200 - 150) / 100 = half of the colour. Colours
    // are premultiplied, so full fog over alpha 0.5 gives blue 0.5 rather than 1, and a
    // transparent pixel must not pick up any fog colour.
    const Row rows[] = {
        {"off", {0.5f, 0, 1000, 0}, 2000, {1, 0, 0, 1}, {1, 0, 0, 1}},
        {"linear, half way", {0, 100, 200, 1}, 150, {1, 0, 0, 1}, {0.5f, 0, 0.5f, 1}},
        {"linear, beyond far", {0, 100, 200, 1}, 250, {1, 0, 0, 1}, {0, 0, 1, 1}},
        {"exponential", {0.5f, 0, 1000, 2}, 2000, {1, 0, 0, 1}, {e1, 0, 1 - e1, 1}},
        {"exponential squared",
         {0.5f, 0, 1000, 3},
         40,
         {1, 0, 0, 1},
         {std::exp(-0.4f), 0, 1 - std::exp(-0.4f), 1}},
        {"premultiplied", {0, 100, 200, 1}, 250, {0.5f, 0, 0, 0.5f}, {0, 0, 0.5f, 0.5f}},
        {"transparent stays transparent", {0, 100, 200, 1}, 250, {0, 0, 0, 0}, {0, 0, 0, 0}},
    };
    Set("fogColor", {0, 0, 1, 1});
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Set("fogParams", row.params);
        Set("benchEcPos", {0, 0, -row.distance});
        Set("benchColor", {row.colour[0], row.colour[1], row.colour[2], row.colour[3]});
        EXPECT_TRUE(Near(Evaluate(1), row.expected));
    }
}

class ShadowBench : public FunctionBench {
protected:
    // The base class goes first because Build needs its GL set-up. Afterwards no slot has a map,
    // and a test enables the slots it wants.
    void SetUp() override {
        FunctionBench::SetUp();
        Build(LightShadowMapShaderSource());
        // One texture whose channels hold 0.25, 0.5, 0.75 and 1 serves every sampler.
        map = SolidTexture(4, 4, {64, 128, 191, 255});
        // The map stays bound to unit 1 for the whole test. Unit 0 is made active again so that
        // later texture calls do not replace it.
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, map->Id());
        glActiveTexture(GL_TEXTURE0);
        for (int k = 0; k < 6; ++k)
            SetInt("alphaMap" + std::to_string(k), 1);
        const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        // With identity matrices the eye position is itself the map coordinate, so x and y from 0
        // to 1 lie inside the map. Look-up 100 marks a slot without a map.
        for (int slot = 0; slot < 6; ++slot) {
            glUniformMatrix4fv(Location("eyeToShadowMapMatrix[" + std::to_string(slot) + "]"), 1, GL_FALSE,
                               identity);
            Slot(slot, 100, {0, 0, 0, 0});
        }
        Set("shadowOpacityValue[0]", {1});
    }
    void TearDown() override {
        // Unit 1 is cleared and unit 0 made active again before the base class tears down, so no
        // binding outlives the test.
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, 0);
        glActiveTexture(GL_TEXTURE0);
        FunctionBench::TearDown();
    }
    // Look-up 0 makes the slot read a map. The channel vector weights the four channels, so a
    // single 1 selects one of them.
    void Slot(int slot, float lookup, std::vector<float> channel) {
        Set("alphaMapLUT[" + std::to_string(slot) + "]", {lookup});
        Set("channelSelector[" + std::to_string(slot) + "]", channel);
    }
    // Slots number the maps of all lights in a row, six to a light: slot 3 is map 3 of light 0.
    // The shader writes the value to all four channels, so reading the first is enough.
    float Shadow(int slot) {
        SetInt("benchLight", slot / 6);
        SetInt("benchMap", slot % 6);
        return Evaluate(2)[0];
    }

    kcore::gl::KtTexturePtr map;
};

TEST_F(ShadowBench, ComputeShadowValueReadsTheSelectedChannelInsideTheMap) {
    Slot(0, 0, {0, 1, 0, 0});
    Set("benchEcPos", {0.25f, 0.75f, -0.5f});
    EXPECT_NEAR(Shadow(0), 128 / 255.0f, 3e-3f);
    // Opacity scales the value that was read: half of 128 / 255.
    Set("shadowOpacityValue[0]", {0.5f});
    EXPECT_NEAR(Shadow(0), 64 / 255.0f, 3e-3f);
    // Restored because the uniform persists and the checks that follow expect full opacity.
    Set("shadowOpacityValue[0]", {1});

    Slot(1, 0, {1, 1, 1, 1}); // all four channels
    // The weighted channels are added, not averaged, and the sum of about 2.5 is not clamped.
    EXPECT_NEAR(Shadow(1), (64 + 128 + 191 + 255) / 255.0f, 1e-2f);

    struct Row {
        const char* what;
        std::vector<float> ecPos;
        float lookup;
    };
    for (const Row& row :
         {Row{"x beyond the map", {1.5f, 0.5f, 0}, 0}, Row{"y below the map", {0.5f, -0.1f, 0}, 0},
          Row{"no map in the slot", {0.5f, 0.5f, 0}, 100}, Row{"look-up 32", {0.5f, 0.5f, 0}, 32}}) {
        SCOPED_TRACE(row.what);
        Slot(0, row.lookup, {0, 1, 0, 0});
        Set("benchEcPos", row.ecPos);
        // The selected channel holds 128 / 255, so an exact zero shows that the map did not
        // contribute, even where texture wrapping or clamping could have supplied a value.
        EXPECT_EQ(Shadow(0), 0.0f);
    }
}

TEST_F(ShadowBench, TheShadowTermPicksSlotsByLightKind) {
    // A layer that only receives shadows collects 1 - shadowCoeff. The fragment at the origin, the
    // light in front of it, every map covering it (identity matrices).
    Set("benchEcPos", {0.5f, 0.5f, -100});
    Set("benchIllum", {0.05f, 1});
    Set("lightDirection[0]", {0, 0, -1});
    // The two slots differ so that the result tells which were read: 0.25 means slot 0 alone, 0.75
    // the maximum over all six, and a sum would give 1. The remaining slots have no map and
    // contribute zero.
    Slot(0, 0, {1, 0, 0, 0}); // 0.25
    Slot(3, 0, {0, 0, 1, 0}); // 0.75
    struct Row {
        const char* what;
        float type, spotCosine;
        std::vector<float> illum;
        float expected;
    };
    // The two spots, with outer cosines 0.9 and 0.8, lie on either side of the point where a
    // single map no longer serves. The last row shows that a receiver value of 0.7 is still too
    // low to collect shadow.
    const Row rows[] = {
        {"point light: the largest of its six", 2, 0.5f, {0.05f, 1}, 0.75f},
        {"narrow spot: slot 0 only", 3, 0.9f, {0.05f, 1}, 0.25f},
        {"wide spot: all six", 3, 0.8f, {0.05f, 1}, 0.75f},
        {"not a receiver", 2, 0.5f, {0.05f, 0.7f}, 0.0f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Light(row.type, {0.5f, 0.5f, 0}, 1, 1, 1000);
        // The inner cosine is 0.01 above the outer one, which makes the third value 1 / 0.01 =
        // 100.
        Set("spotParams[0]", {row.spotCosine, row.spotCosine + 0.01f, 100});
        Set("benchIllum", row.illum);
        EXPECT_NEAR(Evaluate(0)[0], row.expected, 3e-3f);
    }

    // 0.3 < isIllum < 0.7: lit without looking a shadow up, against a fully shadowed light.
    Slot(0, 0, {0, 0, 0, 1});
    Light(2, {0.5f, 0.5f, 0}, 1, 1, 1000);
    Set("benchIllum", {0.4f, 1});
    EXPECT_NEAR(Evaluate(0)[0], 1.0f, 3e-3f);
    // Fully illuminated, the same layer does look the shadow up, and the alpha channel's value of
    // 1 removes the light entirely.
    Set("benchIllum", {1.0f, 1});
    EXPECT_NEAR(Evaluate(0)[0], 0.0f, 3e-3f);
}

} // namespace
