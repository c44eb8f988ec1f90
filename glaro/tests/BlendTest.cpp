// Blend objects on the blend bench: a base picture in the target (and, for shader blends, its copy
// on unit 1), a layer texture on unit 0, one quad drawn through Bind and Finish, read back.

#include "BlendReference.h"
#include "PassBench.h"

#include <compositing/Blend.h>
#include <compositing/BlendTable.h>
#include <compositing/LayerPrograms.h>
#include <compositing/LightUniforms.h>
#include <core/ShaderManager.h>
#include <core/VertexStream.h>
#include <glaro/gl/KtGLexception.h>

#include <project/LightLayer.h>

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace oxel::glaro::lib;
using namespace glaro::testing;
using kcore::matl::KtMatrix44_32f;

namespace {

// Target, textures and quad share this edge length, so a full quad maps one texel to one pixel,
// and the two triangles from Rectangle cover all 256 pixels.
constexpr int Size = 16;

// x and y from 0 to width and height onto the clip square.
KtMatrix44_32f PixelProjection(float width, float height) {
    // With a width of 16 the scale is 0.125, so x = 0 lands on -1, x = 8 on 0 and x = 16 on 1.
    // Depth and w are left as the default-constructed matrix has them, which the tests also pass
    // as the identity eye matrix.
    KtMatrix44_32f m;
    m(0, 0) = 2 / width;
    m(0, 3) = -1;
    m(1, 1) = 2 / height;
    m(1, 3) = -1;
    return m;
}

Rgba8 ToBytes(const Colour& c) {
    Rgba8 out;
    for (int i = 0; i < 4; ++i)
        out[std::size_t(i)] = int(std::lround(std::clamp(c[std::size_t(i)], 0.0f, 1.0f) * 255));
    return out;
}

// Calls seen by the counting GL functions below. Those are plain function pointers and can capture
// nothing, so the counts sit in one static object reached through Count(). It outlives a test,
// which is why a test assigns an empty value just before the part it measures.
struct Counters {
    int matrix4 = 0, matrix3 = 0, vec2 = 0, vec4 = 0, int1 = 0, compiles = 0;
};
Counters& Count() {
    static Counters c;
    return c;
}
// Counts calls, not matrices: an array upload with n = 6 still adds one. The call is passed on
// through RealGl() so that the program really receives its uniform and the bench keeps working
// while it is counted. The other counters work the same way.
void GLAPIENTRY CountMatrix4(GLint l, GLsizei n, GLboolean t, const GLfloat* v) {
    ++Count().matrix4;
    RealGl().UniformMatrix4fv(l, n, t, v);
}
void GLAPIENTRY CountMatrix3(GLint l, GLsizei n, GLboolean t, const GLfloat* v) {
    ++Count().matrix3;
    RealGl().UniformMatrix3fv(l, n, t, v);
}
void GLAPIENTRY CountVec2(GLint l, GLsizei n, const GLfloat* v) {
    ++Count().vec2;
    RealGl().Uniform2fv(l, n, v);
}
void GLAPIENTRY CountVec4(GLint l, GLsizei n, const GLfloat* v) {
    ++Count().vec4;
    RealGl().Uniform4fv(l, n, v);
}
void GLAPIENTRY CountInt1(GLint l, GLint v) {
    ++Count().int1;
    RealGl().Uniform1i(l, v);
}
// The real query runs first, so other names, such as the length of the info log, keep their true
// answers. Just the link status is overwritten, which makes a program that did link look refused
// to the code that asks.
void GLAPIENTRY LinkRefused(GLuint program, GLenum name, GLint* value) {
    RealGl().GetProgramiv(program, name, value);
    if (name == GL_LINK_STATUS)
        *value = GL_FALSE;
}
// One count per shader object, so a program of a vertex and a fragment stage adds 2.
void GLAPIENTRY CountCompile(GLuint shader) {
    ++Count().compiles;
    RealGl().CompileShader(shader);
}

// Fixture for the tests that need GL. One ShaderManager serves the whole suite, while target and
// textures belong to a single test. The usual path is Prepare, then Draw, then a read of the
// target; tests that look at the state between Bind and Finish call BindBlend themselves and must
// finish the blend.
class BlendBench : public GlTest {
protected:
    // The manager outlives the single tests, so a program left current by one would still be
    // current in the next; TearDown releases it for that reason.
    static void SetUpTestSuite() { manager = new ShaderManager(false); }
    static void TearDownTestSuite() {
        delete manager;
        manager = nullptr;
    }
    void TearDown() override {
        // Everything the test bound is let go before the base class tears down. Unit 1 is cleared
        // before unit 0 so that unit 0 ends up as the active one.
        manager->ReleaseProgram();
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, 0);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, 0);
        target.Unbind();
        GlTest::TearDown();
    }

    // The base in the target (and its copy on unit 1), the layer on unit 0.
    void Prepare(Rgba8 base, Rgba8 layer) {
        // The base has to exist twice with the same value: a GL blend reads it from the target, a
        // shader blend samples the copy on unit 1. Bytes are divided by 255 for the clear, so 153
        // becomes 0.6. Unit 1 is filled first, which leaves unit 0 active with the layer bound. A
        // second call replaces the textures of the first.
        baseCopy = SolidTexture(Size, Size, base);
        layerTexture = SolidTexture(Size, Size, layer);
        target.Bind();
        target.Clear(base[0] / 255.0f, base[1] / 255.0f, base[2] / 255.0f, base[3] / 255.0f);
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, baseCopy->Id());
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, layerTexture->Id());
    }

    // Content size and map size are equal for both textures here, so the content fills its texture
    // and no part of it is cut off. The blend stays bound on return, and the caller has to call
    // Finish.
    void BindBlend(Blend& blend, const KtMatrix44_32f& eye = KtMatrix44_32f()) {
        const float size[2] = {float(Size), float(Size)};
        blend.Bind(*manager, PixelProjection(Size, Size), eye, size, size, GL_TEXTURE0, size, size,
                   GL_TEXTURE1);
    }

    // One quad over the whole target through the blend.
    void Draw(Blend& blend, LayerVertex model = {}) {
        // An unlit vertex is 11 floats, so the six vertices of the rectangle give 66 floats and a
        // count of 66 / 11 = 6. Whatever is bound on units 0 and 1 is used, which lets a test bind
        // its own textures instead of calling Prepare.
        BindBlend(blend);
        const std::vector<float> vertices = UnlitVertices(Rectangle(model, 0, 0, Size, Size, 0));
        DrawVertices(nullptr, UnlitLayerLayout(), vertices.data(), std::int64_t(vertices.size() / 11));
        blend.Finish(*manager);
    }

    // Builds the shader form for whichever mode is asked, including 0, 2 and 9, which also exist
    // as GL blends. Nothing is compiled here: the blend keeps the two texts until its first bind.
    static std::shared_ptr<Blend> Unlit(int mode) {
        return std::make_shared<ShaderBlend>(mode, LayerVertexSource(nullptr),
                                             ShaderBlendFragmentSource("", mode), nullptr);
    }
    // Modes 2 and 9 get their own class; every other number falls through to the normal blend of
    // mode 0. Each call builds a new program, so two blends from here share none.
    static std::shared_ptr<Blend> GlBlend(int mode) {
        kcore::gl::KtShaderProgramPtr program;
        BuildDefaultBlendProgram(program, nullptr);
        if (mode == 2)
            return std::make_shared<AddBlend>(2, program, nullptr);
        if (mode == 9)
            return std::make_shared<MultiplyBlend>(9, program, nullptr);
        return std::make_shared<NormalBlend>(0, program, nullptr);
    }

    static ShaderManager* manager;
    BenchTarget target{Size, Size};
    kcore::gl::KtTexturePtr baseCopy, layerTexture;
};

ShaderManager* BlendBench::manager = nullptr;

TEST_F(BlendBench, GlBlendStatesAndResults) {
    // 0.6 x 0.25, 0.5 x 0.4, 0.2 x 0.75 and their sums.
    const Rgba8 base{153, 128, 51, 255}, layer{64, 102, 191, 255};
    struct Row {
        int mode;
        GLint src, dst, srcAlpha, dstAlpha;
        Rgba8 expected;
    };
    // All layers here are opaque, so GL_ONE_MINUS_SRC_ALPHA is 0. Normal leaves the layer alone;
    // add gives 153 + 64 = 217 in red; multiply keeps layer x target, 0.6 x 0.25 = 0.15 or 38. The
    // separate alpha factors give 1 + 1 x 0 = 1 in each row.
    const Row rows[] = {
        {0, GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA, {64, 102, 191, 255}},
        {2, GL_ONE, GL_ONE, GL_ONE, GL_ONE_MINUS_SRC_ALPHA, {217, 230, 242, 255}},
        {9, GL_DST_COLOR, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA, {38, 51, 38, 255}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.mode);
        const auto blend = GlBlend(row.mode);
        Prepare(base, layer);
        BindBlend(*blend);
        // The state has to be captured between Bind and Finish, because Finish changes the blend
        // factors again. This first bind draws nothing; Draw below binds the blend a second time
        // for the pixels.
        const GlStateSnapshot bound = GlStateSnapshot::Capture();
        EXPECT_TRUE(bound.blend);
        EXPECT_EQ(bound.blendSrcRgb, row.src);
        EXPECT_EQ(bound.blendDstRgb, row.dst);
        EXPECT_EQ(bound.blendSrcAlpha, row.srcAlpha);
        EXPECT_EQ(bound.blendDstAlpha, row.dstAlpha);
        blend->Finish(*manager);

        Draw(*blend);
        EXPECT_PIXEL_NEAR(target.Read(), Size / 2, Size / 2, row.expected, 1);
        const GlStateSnapshot after = GlStateSnapshot::Capture();
        ExpectPassEndState(after);
        // The factors after Finish are the same for all three modes, not those the mode itself
        // used. The filter query further down reads the texture of the active unit, so it also
        // counts on unit 0 being active.
        EXPECT_EQ(after.blendSrcRgb, GL_ONE);
        EXPECT_EQ(after.blendDstRgb, GL_ONE);
        EXPECT_EQ(after.currentProgram, 0);
        GLint filter = 0;
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &filter);
        EXPECT_EQ(filter, GL_LINEAR) << "unit 0 back to linear";
    }
}

TEST_F(BlendBench, EveryShaderBlendModeComputesItsFormula) {
    struct Pair {
        const char* what;
        Rgba8 base, layer;
    };
    // Colours are premultiplied, which is why no channel exceeds its alpha: a layer of (40, 90,
    // 20) at alpha 128 stands for a straight colour of about (80, 179, 40). New pairs must keep to
    // this.
    const Pair pairs[] = {
        {"opaque over opaque", {153, 128, 51, 255}, {64, 102, 191, 255}},
        {"half layer over opaque", {200, 60, 120, 255}, {40, 90, 20, 128}},
        // Channels of exactly 1 and 0 in the layer: dodge, burn and divide take their special rules.
        {"extreme channels", {100, 180, 30, 255}, {255, 0, 128, 255}},
        {"half base", {60, 30, 90, 128}, {120, 40, 200, 200}},
    };
    // Mode 1 is left out because dissolve chooses between layer and base pixel by pixel, so a
    // single expected colour does not exist; it has its own test. The blend is made once per mode,
    // so its program is compiled for the first pair and reused for the other three.
    for (int mode = 0; mode < 20; ++mode) {
        if (mode == 1)
            continue;
        const auto blend = Unlit(mode);
        for (const Pair& pair : pairs) {
            SCOPED_TRACE(::testing::Message() << "mode " << mode << ", " << pair.what);
            Prepare(pair.base, pair.layer);
            Draw(*blend);
            const Rgba8 expected =
                ToBytes(ExpectedLayerBlend(mode, FromBytes(pair.base), FromBytes(pair.layer)));
            // Both textures are of one colour, so any pixel stands for the whole quad. The
            // tolerance of 2 leaves room for the byte rounding of the inputs and of the result.
            EXPECT_PIXEL_NEAR(target.Read(), 3, 5, expected, 2);
        }
    }
}

TEST_F(BlendBench, ShaderBlendBeginLeavesUnitOneNearestAndFinishRestoresLinear) {
    const auto blend = Unlit(4);
    Prepare({10, 20, 30, 255}, {40, 50, 60, 255});
    BindBlend(*blend);
    // Bind leaves unit 1 active, and the filter query reads the active unit's texture, so what is
    // checked here is the base copy and not the layer.
    GLint active = 0, filter = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    EXPECT_EQ(active, GL_TEXTURE1);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &filter);
    EXPECT_EQ(filter, GL_NEAREST);
    EXPECT_FALSE(glIsEnabled(GL_BLEND)) << "a shader blend leaves the GL blend alone";
    blend->Finish(*manager);
    ExpectPassEndState(GlStateSnapshot::Capture());
    // Each unit is made active before its query, since Finish must restore the filter of both
    // textures. Unit 0 comes last and so stays active.
    for (GLenum unit : {GL_TEXTURE1, GL_TEXTURE0}) {
        glActiveTexture(unit);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &filter);
        EXPECT_EQ(filter, GL_LINEAR);
    }
}

TEST_F(BlendBench, DissolveThresholdsAndProportion) {
    // An alpha of 13 (about 0.05) must show the base in every pixel, and one of 242 (about 0.95)
    // the layer's straight colour, fully opaque. Between the two ends the choice varies from pixel
    // to pixel, which the larger target below measures.
    const auto blend = Unlit(1);
    struct Row {
        int alpha;
        Rgba8 expected;
    };
    // The layer's straight colour is (200, 100, 50).
    for (const Row& row : {Row{13, {0, 0, 255, 255}}, Row{242, {200, 100, 50, 255}}}) {
        SCOPED_TRACE(row.alpha);
        const int a = row.alpha;
        // Premultiplying in integers truncates: at alpha 242 the red is 200 x 242 / 255 = 189,
        // which divides back to about 199 instead of 200. The tolerance of 4 takes up this loss.
        Prepare({0, 0, 255, 255}, {200 * a / 255, 100 * a / 255, 50 * a / 255, a});
        Draw(*blend);
        const ImageRGBA8 image = target.Read();
        for (int y = 0; y < Size; ++y)
            for (int x = 0; x < Size; ++x)
                ASSERT_TRUE(PixelNear(image, x, y, row.expected, 4)) << x << ", " << y;
    }

    // At alpha 128 about half of the pixels should take the layer, and 4096 pixels give a steadier
    // share than 256. The layer's straight red is 100 x 255 / 128, about 199, and the base has
    // none, so a red above 100 tells them apart. The accepted range is 1433 to 2662 pixels.
    BenchTarget large(64, 64);
    const auto layer = SolidTexture(64, 64, {100, 0, 0, 128});
    const auto base = SolidTexture(64, 64, {0, 0, 255, 255});
    large.Bind();
    large.Clear(0, 0, 1, 1);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, base->Id());
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, layer->Id());
    const float size[2] = {64, 64};
    blend->Bind(*manager, PixelProjection(64, 64), KtMatrix44_32f(), size, size, GL_TEXTURE0, size, size,
                GL_TEXTURE1);
    const std::vector<float> vertices = UnlitVertices(Rectangle({}, 0, 0, 64, 64, 0));
    DrawVertices(nullptr, UnlitLayerLayout(), vertices.data(), 6);
    blend->Finish(*manager);
    const ImageRGBA8 image = large.Read();
    int layerPixels = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const std::uint8_t* p = image.At(x, y);
            ASSERT_EQ(p[3], 255);
            layerPixels += p[0] > 100 ? 1 : 0;
        }
    EXPECT_GE(layerPixels, 64 * 64 * 35 / 100);
    EXPECT_LE(layerPixels, 64 * 64 * 65 / 100);
    large.Unbind();
    // The fixture's own target is bound again because TearDown unbinds that one.
    target.Bind();
}

TEST_F(BlendBench, TextureFunctionsAndTheClampBeforeFog) {
    // On a float target cleared to zero, a normal blend shows the layer's premultiplied colour
    // as the program made it.
    BenchTarget floats(Size, Size, GL_RGBA16F_ARB);
    const auto layer = SolidTexture(Size, Size, {102, 51, 153, 255}); // 0.4, 0.2, 0.6
    const auto base = SolidTexture(Size, Size, {0, 0, 0, 0});
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, base->Id());
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, layer->Id());
    struct Row {
        const char* what;
        int mode;
        float function;
        std::array<float, 4> tint;
        RgbaF expected;
    };
    // The layer is (0.4, 0.2, 0.6). Multiplying by 2 gives 1.2 in blue, which stays with the GL
    // blend and becomes 1 with the shader blend. Filling premultiplies the tint by its own alpha:
    // 0.8 x 0.5 = 0.4. Colourising with red keeps lightness 0.4 at full saturation, so the
    // channels span 0.8 and run from 0 to 0.8.
    const Row rows[] = {
        {"none", 0, 0, {0.5f, 0.5f, 0.5f, 0.5f}, {0.4f, 0.2f, 0.6f, 1}},
        // Multiply by the tint: the GL-blend program does not clamp.
        {"multiply, GL blend", 0, 3, {2, 2, 2, 1}, {0.8f, 0.4f, 1.2f, 1}},
        {"multiply, shader blend clamps", 3, 3, {2, 2, 2, 1}, {0.8f, 0.4f, 1.0f, 1}},
        {"fill with the tint", 0, 4, {0.2f, 0.4f, 0.8f, 0.5f}, {0.1f, 0.2f, 0.4f, 0.5f}},
        // Lightness (0.6 + 0.2) / 2 = 0.4 tints.
        {"tint by lightness", 0, 2, {1, 0.5f, 0.25f, 1}, {0.4f, 0.2f, 0.1f, 1}},
        // Hue and saturation of the tint, lightness 0.4 of the layer: pure red at 0.4 lightness.
        {"colourise", 0, 1, {1, 0, 0, 1}, {0.8f, 0, 0, 1}},
        {"colourise with a grey tint multiplies", 0, 1, {0.5f, 0.5f, 0.5f, 1}, {0.2f, 0.1f, 0.3f, 1}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const auto blend = row.mode == 0 ? GlBlend(0) : Unlit(row.mode);
        // Every row starts from an empty target, matching the transparent base on unit 1, so the
        // result of either kind of blend is the layer's colour alone.
        floats.Bind();
        floats.Clear(0, 0, 0, 0);
        LayerVertex model;
        model.function = row.function;
        std::copy(row.tint.begin(), row.tint.end(), model.tint);
        Draw(*blend, model);
        EXPECT_PIXEL_NEAR(floats.ReadFloat(), 4, 4, row.expected, 4e-3f);
    }
    floats.Unbind();
    target.Bind();
}

TEST_F(BlendBench, NearestAndBilinearSamplingStayInsideTheContent) {
    // A 4 x 1 texture whose content is its left half (black, white); the rest is red and must
    // never show.
    const std::uint8_t pixels[16] = {0, 0, 0, 255, 255, 255, 255, 255, 255, 0, 0, 255, 255, 0, 0, 255};
    // Texels from left to right are black, white, red, red. Eight pixels cover the four texels,
    // two pixels to each.
    const auto layer = std::make_shared<kcore::gl::KtTexture>(GL_TEXTURE_2D, GL_RGBA, 4, 1, GL_RGBA,
                                                              GL_UNSIGNED_BYTE, GL_NEAREST, pixels);
    BenchTarget strip(8, 1);
    const auto blend = GlBlend(0);
    // The filter value arrives per vertex and selects by which side of a half it lies on: 0.4
    // samples nearest and 0.6 bilinear. The same blend and program serve both.
    for (float filter : {0.4f, 0.6f}) {
        SCOPED_TRACE(filter);
        strip.Bind();
        strip.Clear(0, 0, 0, 0);
        // No unit is selected here, so the layer goes to the active one. The second round relies
        // on Finish having left unit 0 active.
        glBindTexture(GL_TEXTURE_2D, layer->Id());
        // The layer's content is 2 texels wide in a map of 4. This is the one thing that tells the
        // program where the red half begins.
        const float content[2] = {2, 1}, map[2] = {4, 1};
        blend->Bind(*manager, PixelProjection(8, 1), KtMatrix44_32f(), content, map, GL_TEXTURE0, map, map,
                    GL_TEXTURE1);
        LayerVertex model;
        model.filter = filter;
        // Texture coordinates over the whole texture width: the right half lies beyond the content.
        const std::vector<float> vertices = UnlitVertices(Rectangle(model, 0, 0, 8, 1, 0, 1, 1));
        DrawVertices(nullptr, UnlitLayerLayout(), vertices.data(), 6);
        blend->Finish(*manager);
        const ImageRGBA8 image = strip.Read();
        // Pixel x samples the texture at texel position (x + 0.5) / 2.
        EXPECT_PIXEL_NEAR(image, 0, 0, {0, 0, 0, 255});
        // Pixel 2 samples at 1.25, inside the white texel; pixel 5 samples at 2.75, inside the
        // first red one. Nearest sampling takes the texel it hits and is not held to the content.
        if (filter < 0.5f) {
            EXPECT_PIXEL_NEAR(image, 2, 0, {255, 255, 255, 255}) << "nearest";
            EXPECT_PIXEL_NEAR(image, 5, 0, {255, 0, 0, 255}) << "nearest reads beyond the content";
        } else {
            // Black, white and their greys have equal red and green, while any share of a red
            // texel raises red alone. Comparing the two channels thus finds red at whatever
            // weight.
            for (int x = 0; x < 8; ++x)
                EXPECT_EQ(int(image.At(x, 0)[1]), int(image.At(x, 0)[0])) << "no red at " << x;
            // Position 1.25 lies a quarter texel before the white centre at 1.5, so the mix is
            // 0.75 white, or 191. Pixel 7 at 3.75 is drawn back to that centre and is plain white.
            EXPECT_PIXEL_NEAR(image, 2, 0, {191, 191, 191, 255}, 2) << "a quarter of the way from white";
            EXPECT_PIXEL_NEAR(image, 7, 0, {255, 255, 255, 255}) << "beyond the content: its last texel";
        }
    }
    strip.Unbind();
    target.Bind();
}

TEST_F(BlendBench, TheUniformCacheSendsOnlyWhatChanged) {
    GlApiPatch patch;
    patch.Table().UniformMatrix4fv = CountMatrix4;
    patch.Table().UniformMatrix3fv = CountMatrix3;
    patch.Table().Uniform2fv = CountVec2;
    patch.Table().Uniform4fv = CountVec4;
    patch.Table().Uniform1i = CountInt1;
    const auto blend = Unlit(3);
    Prepare({0, 0, 0, 255}, {0, 0, 0, 255});
    // Reset after Prepare, so that nothing done while setting up is counted.
    Count() = {};
    // The second size differs by 0.0009 on 100, about 9 parts in a million, which the cache has to
    // treat as unchanged.
    const float size[2] = {100.0f, 100.0f}, near[2] = {100.0009f, 100.0009f};
    KtMatrix44_32f eye;
    blend->Bind(*manager, KtMatrix44_32f(), eye, size, size, GL_TEXTURE0, size, size, GL_TEXTURE1);
    EXPECT_EQ(Count().matrix4, 2) << "clipEyeMatrix and eyeMatrix";
    EXPECT_EQ(Count().vec2, 3) << "blendMapDim, blendContentDim, baseMapDim";
    EXPECT_EQ(Count().int1, 2) << "blendMap and baseMap";
    EXPECT_EQ(Count().matrix3, 0) << "no normal matrix without a light source";

    Count() = {};
    blend->Bind(*manager, KtMatrix44_32f(), eye, near, near, GL_TEXTURE0, near, near, GL_TEXTURE1);
    EXPECT_EQ(Count().matrix4 + Count().vec2 + Count().int1, 0) << "within the tolerance nothing is sent";

    // The counters are not reset here; the bind before added nothing, so the 2 seen next belong to
    // this change alone. Moving the eye matrix also changes its product with the projection, hence
    // two uploads.
    eye(0, 1) = 0.00002f;
    blend->Bind(*manager, KtMatrix44_32f(), eye, near, near, GL_TEXTURE0, near, near, GL_TEXTURE1);
    EXPECT_EQ(Count().matrix4, 2) << "a move of 2e-5 from 0 is a change (of both matrices)";

    // The cast relies on the blend bound just above having made its own data current, so it
    // belongs between Bind and Finish.
    auto& data = static_cast<BlendShaderData&>(*manager->CurrentShaderData());
    const FogLocations& fog = blend->FogUniformLocations();
    const float params[4] = {0.5f, 1, 100, 1}, colour[4] = {0.5f, 0.5f, 0.5f, 1};
    // The expected totals run on from here. The first SetFog sends parameters and colour, 2 calls;
    // the repeat adds none; parameters within the tolerance add none; a changed colour sends both
    // vectors again, which makes 4.
    Count() = {};
    data.SetFog(fog, params, colour);
    data.SetFog(fog, params, colour);
    EXPECT_EQ(Count().vec4, 2) << "the first upload after the program change goes out, the second not";
    const float closeParams[4] = {0.5000001f, 1, 100, 1};
    data.SetFog(fog, closeParams, colour);
    EXPECT_EQ(Count().vec4, 2) << "parameters within the tolerance";
    // Adding 1e-7 to 0.5 moves a float by two steps, to the same value as the 0.5000001 used for
    // the parameters. The same small move is thus ignored in the parameters but sent in the
    // colour.
    const float nudged[4] = {0.5f + 1e-7f, 0.5f, 0.5f, 1};
    data.SetFog(fog, params, nudged);
    EXPECT_EQ(Count().vec4, 4) << "the colour is compared exactly, and both vectors go";
    blend->Finish(*manager);
}

TEST_F(BlendBench, ShaderBlendsCompileAtTheirFirstBindOnly) {
    GlApiPatch patch;
    patch.Table().CompileShader = CountCompile;
    const auto blend = Unlit(4);
    // Having no program before the first bind is what shows that the constructor compiled nothing.
    EXPECT_EQ(blend->Program(), nullptr);
    Prepare({0, 0, 0, 255}, {0, 0, 0, 255});
    Count() = {};
    // LogShaders is a global switch. It is turned off again right after the bind, since another
    // test expects an empty output with the log off.
    LogShaders = true;
    ::testing::internal::CaptureStdout();
    BindBlend(*blend);
    const std::string log = ::testing::internal::GetCapturedStdout();
    LogShaders = false;
    // One compile for the vertex stage and one for the fragment stage. The count is not reset
    // before the second bind, so the same 2 at the end means that bind added none.
    EXPECT_EQ(Count().compiles, 2);
    EXPECT_EQ(log.rfind(" Blend shader Log \n", 0), 0u) << log;
    EXPECT_NE(log.find("\n End blend shader Log \n"), std::string::npos) << log;
    blend->Finish(*manager);
    BindBlend(*blend);
    blend->Finish(*manager);
    EXPECT_EQ(Count().compiles, 2) << "the second bind compiles nothing";
}

TEST_F(BlendBench, AShaderBlendThatFailsToLinkThrowsAtEveryBind) {
    // Both stages compile; the fragment stage calls a function nobody defines.
    ShaderBlend broken(5, LayerVertexSource(nullptr),
                       "vec4 Missing();\nvoid main()\n{\n\tgl_FragColor = Missing();\n}\n", nullptr);
    // The second attempt shows that a failed link is not remembered as done: the blend still has
    // no program, so binding builds it again and throws again instead of drawing with nothing.
    // Afterwards the manager must not hold a current program either.
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            BindBlend(broken);
            ADD_FAILURE() << "no exception";
        } catch (const kcore::gl::KtGLSLexception& e) {
            EXPECT_EQ(e.ErrorType(), kcore::gl::GLSLErrorType_ShaderLink);
        }
        EXPECT_EQ(broken.Program(), nullptr);
    }
    EXPECT_EQ(manager->CurrentProgram(), nullptr);
}

TEST(LayerProgramTexts, OnlyScreenDeclaresWhite) {
    // For the other modes the bare word is searched for, not the full declaration, so a use of it
    // without its declaration would be found too.
    for (int mode = 0; mode < 20; ++mode) {
        const std::string text = ShaderBlendFragmentSource("", mode);
        if (mode == 4)
            EXPECT_NE(text.find("vec3 white = vec3(1.0,1.0,1.0);\n"), std::string::npos);
        else
            EXPECT_EQ(text.find("white"), std::string::npos) << mode;
    }
    EXPECT_EQ(DefaultBlendFragmentSource("").find("white"), std::string::npos);
}

TEST(LayerProgramTexts, TheUnlitVertexProgramIsTheFivePieces) {
    // The whole text is compared, tabs and stray spaces included, so any change in how the pieces
    // are joined shows here. For the lit text below it is enough to look for the lines that
    // lighting adds.
    EXPECT_EQ(LayerVertexSource(nullptr),
              "in vec4 in_Position;\nin vec2 in_TexCoord;\n"
              "in vec2 in_TexFuncFilter;\nin vec4 in_TexEnvColor;\nvarying vec3 ecPos;\nvarying vec4 "
              "ex_TexEnvColor;\n"
              "varying vec4 ex_TexCoordTexFuncFilter;\nuniform mat4 clipEyeMatrix, eyeMatrix;\n"
              "void main()\n{\n"
              "\t\tecPos = (eyeMatrix * in_Position).xyz;\n\t\tex_TexCoordTexFuncFilter = vec4(in_TexCoord, "
              "in_TexFuncFilter);\n\t\tgl_Position = clipEyeMatrix * in_Position;\n\t ex_TexEnvColor = "
              "in_TexEnvColor;\n"
              "}\n");
    // The limits are handed over as numbers; this is a plain TEST without the GL fixture, and the
    // text should not depend on the machine it runs on.
    const LightShaderSource source(1, GpuLimits{1024, 1024, 64, 16, 8});
    const std::string lit = LayerVertexSource(&source);
    EXPECT_NE(lit.find("in vec3 in_Normal;\n"), std::string::npos);
    EXPECT_NE(lit.find("\t ComputeLayerNormal(normalMatrix, in_Normal);\n"), std::string::npos);
    EXPECT_EQ(LayerVertexSource(nullptr).find("in_Normal"), std::string::npos);
}

TEST_F(BlendBench, DefaultBlendProgramsLinkAndLogTheirBanners) {
    const LightShadowMapShaderSource shadowSource;
    const LightShaderSource* sources[] = {nullptr, &shadowSource};
    for (const LightShaderSource* lit : sources) {
        kcore::gl::KtShaderProgramPtr program;
        LogShaders = true;
        ::testing::internal::CaptureStdout();
        BuildDefaultBlendProgram(program, lit);
        const std::string log = ::testing::internal::GetCapturedStdout();
        LogShaders = false;
        ASSERT_TRUE(program && program->IsLinked());
        EXPECT_EQ(log.rfind(" Default Blend Shader Log \n", 0), 0u);
        // The closing banner is 31 characters long, newline included, so this compares the very
        // end of the log.
        EXPECT_EQ(log.substr(log.size() - 31), " End default blend shader Log \n");
        // The vertex layouts are obtained without naming a program, so one layout serves them all.
        // The attributes must therefore sit at these fixed locations in every program, not where a
        // linker happens to put them.
        EXPECT_EQ(glGetAttribLocation(program->Id(), "in_TexEnvColor"), 3);
        EXPECT_EQ(glGetAttribLocation(program->Id(), "in_TexFuncFilter"), 9);
        if (lit) {
            EXPECT_EQ(glGetAttribLocation(program->Id(), "in_Normal"), 2);
            EXPECT_EQ(glGetAttribLocation(program->Id(), "in_IsIllumIsShadowReceiver"), 12);
        }
    }
    ::testing::internal::CaptureStdout();
    kcore::gl::KtShaderProgramPtr program;
    BuildDefaultBlendProgram(program, nullptr);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "") << "nothing with the log off";

    // A link the driver refuses: the exception with its text and type, and no program handed out.
    GlApiPatch patch;
    patch.Table().GetProgramiv = LinkRefused;
    // At this point program still holds the one linked above. A refused link must therefore clear
    // the handle, not merely leave it alone, for the null check at the end of the loop to hold.
    for (const LightShaderSource* lit : sources) {
        try {
            BuildDefaultBlendProgram(program, lit);
            ADD_FAILURE() << "no exception";
        } catch (const kcore::gl::KtGLSLexception& e) {
            EXPECT_STREQ(e.what(), "GLSLErrorType_ShaderLink - The shader program failed to link.");
            EXPECT_EQ(e.ErrorType(), 1);
        }
        EXPECT_EQ(program, nullptr);
    }
}

TEST_F(BlendBench, EveryShaderBlendModeLinksLitAndUnlit) {
    BlendTable table;
    // Row 0 is filled for no lights and row 1 for one light, so every mode is linked once without
    // and once with lighting code.
    FillPlanarBlendTable(table, 0, 0);
    FillPlanarBlendTable(table, 1, 1);
    Prepare({0, 0, 0, 255}, {0, 0, 0, 255});
    for (int index : {0, 1}) {
        ASSERT_EQ(table.RowAt(index).size(), 20u);
        for (int mode = 0; mode < 20; ++mode) {
            SCOPED_TRACE(::testing::Message() << index << ", " << mode);
            const BlendPtr& blend = table.Find(index, mode);
            EXPECT_EQ(blend->UsesGLBlend(), mode == 0 || mode == 2 || mode == 9);
            // An assertion and not an expectation, because the next line uses the program that a
            // failed bind would not have made.
            ASSERT_NO_THROW(BindBlend(*blend));
            EXPECT_TRUE(blend->Program()->IsLinked());
            blend->Finish(*manager);
        }
    }
    // The GL blends of one row differ in their blend factors alone and share a program. Another
    // row has other lighting code, so its program must be a different one.
    EXPECT_EQ(table.Find(0, 0)->Program(), table.Find(0, 9)->Program());
    EXPECT_NE(table.Find(0, 0)->Program(), table.Find(1, 0)->Program());
}

} // namespace

namespace {

// What each of six vertices (two triangles) selects by: texture function and filter, lighting code
// and shadow-receiver flag.
struct SelectorFixture {
    std::string what;
    std::array<float, 6> function, filter, illum, receiver;
};

std::array<float, 6> Each(float value) {
    std::array<float, 6> out;
    out.fill(value);
    return out;
}

// Every texture pair, or two of them, shared by all six vertices; lit 1, no shadow receiver.
std::vector<SelectorFixture> SharedPairs(bool everyPair) {
    std::vector<SelectorFixture> out;
    // The order matters to callers that index the full list: entry filter x 5 + function, so [6]
    // is function 1 with filter 1 and [7] is function 2 with filter 1. The short list keeps the
    // pairs 1/0 and 3/1, one for each filter.
    for (int filter = 0; filter < 2; ++filter)
        for (int function = 0; function <= 4; ++function)
            if (everyPair || function == 1 + 2 * filter)
                out.push_back({"pair " + std::to_string(function) + "/" + std::to_string(filter),
                               Each(float(function)), Each(float(filter)), Each(1), Each(0)});
    return out;
}

const std::vector<SelectorFixture>& MixedPairs() {
    // Built once and handed out by reference. Entry [1], whose six vertices do not agree, is
    // picked by its index further down as the case that must use the general program. In the last
    // entry the values round to 2 and 0 without being equal.
    static const std::vector<SelectorFixture> out = {
        {"a pair per triangle", {1, 1, 1, 3, 3, 3}, {0, 0, 0, 1, 1, 1}, Each(1), Each(0)},
        {"pairs differ within triangles", {0, 2, 4, 1, 3, 0}, {0, 1, 0, 1, 1, 0}, Each(1), Each(0)},
        {"shared function, mixed filter", Each(2), {0, 0, 0, 1, 1, 1}, Each(1), Each(0)},
        {"shared filter, mixed function", {1, 1, 1, 4, 4, 4}, Each(1), Each(1), Each(0)},
        {"whole values nearly",
         {2.1f, 1.9f, 2, 2, 2.2f, 1.8f},
         {0.2f, 0, -0.1f, 0, 0, 0.1f},
         Each(1),
         Each(0)},
    };
    return out;
}

// The lighting codes of the vertex format (unlit, particles, billboarded, layers) shared, with and
// without shadows, and mixed.
const std::vector<SelectorFixture>& LightingFixtures() {
    // In the last two entries texture function and filter are shared, so the lighting code or the
    // receiver flag is the only value that differs between the triangles.
    static const std::vector<SelectorFixture> out = {
        {"unlit receiver", Each(1), Each(1), Each(0), Each(1)},
        {"particle", Each(0), Each(1), Each(0.4f), Each(1)},
        {"billboarded particle", Each(0), Each(1), Each(0.6f), Each(1)},
        {"billboarded layer", Each(0), Each(0), Each(0.8f), Each(1)},
        {"layer receiver", Each(0), Each(1), Each(1), Each(1)},
        {"lighting code per triangle", Each(0), Each(1), {0.4f, 0.4f, 0.4f, 1, 1, 1}, Each(1)},
        {"receiver per triangle", Each(0), Each(1), Each(1), {1, 1, 1, 0, 0, 0}},
    };
    return out;
}

// Everything but the four selector values is the same for all vertices, so a difference between
// fixtures comes from the selection alone. The tint has unequal channels and an alpha below 1,
// which keeps the texture functions from giving equal colours.
std::vector<float> FixtureVertices(const SelectorFixture& fixture, bool lit) {
    LayerVertex model;
    const float tint[4] = {0.9f, 0.4f, 0.2f, 0.8f};
    std::copy(tint, tint + 4, model.tint);
    model.ambient = 0.5f;
    model.diffuse = 1;
    model.specular = 0.5f;
    model.shininess = 8;
    const float emissive[4] = {0.1f, 0.2f, 0.3f, 1};
    std::copy(emissive, emissive + 4, model.emissive);
    std::vector<LayerVertex> vertices = Rectangle(model, 0, 0, Size, Size, 0);
    // The fixture arrays hold six values, so this depends on Rectangle returning its two triangles
    // as six separate vertices.
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        vertices[i].function = fixture.function[i];
        vertices[i].filter = fixture.filter[i];
        vertices[i].isIllum = fixture.illum[i];
        vertices[i].isShadowReceiver = fixture.receiver[i];
    }
    return lit ? LitVertices(vertices) : UnlitVertices(vertices);
}

// The position is carried by the translation matrix. The remaining values just have to make the
// light add something visible to the layer.
LightDataPtr PointLight(float x, float y, float z) {
    const auto layer = oxel::project::LightLayer::Create(L"light", oxel::project::LightLayer::Point);
    auto light = std::make_shared<LightData>(layer, KtMatrix44_32f::Translation(x, y, z), 0);
    light->intensity = 0.6f;
    light->falloff = 2;
    light->reach = 200;
    light->visible = true;
    return light;
}

// A draw binds the form of what its vertices share of the values the programs select by; whatever
// form that is, the pixels must be the general program's, bit for bit.
TEST_F(BlendBench, SpecialisedFormsDrawWhatTheGeneralProgramDraws) {
    const auto layer = VariedLayer();
    const auto base = SolidTexture(Size, Size, {40, 160, 90, 200});
    // Full 32-bit floats keep small differences between two programs that rounding to bytes would
    // hide, as the comparison is bit for bit.
    BenchTarget floats(Size, Size, GL_RGBA32F_ARB);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, base->Id());
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, layer->Id());

    const auto lightCode = std::make_shared<LightShaderSource>(1);
    const auto shadowLightCode = std::make_shared<LightShadowMapShaderSource>();
    // A GL blend receives a program that is already built, while the shader blend below receives
    // texts. Both also get the light source as a shared pointer, which must be the one their code
    // was made from.
    const auto litNormal = [&] {
        kcore::gl::KtShaderProgramPtr program;
        BuildDefaultBlendProgram(program, lightCode.get());
        return BlendPtr(std::make_shared<NormalBlend>(0, program, lightCode));
    };
    const auto litScreen = [&] {
        return BlendPtr(std::make_shared<ShaderBlend>(
            4, LayerVertexSource(shadowLightCode.get()),
            ShaderBlendFragmentSource(shadowLightCode->FragmentLightCode(ShaderBlendLightBudget), 4),
            shadowLightCode));
    };
    // The lit flag has to agree with the blend: it picks the vertex layout, and for a lit case the
    // draw dereferences the blend's table of light locations.
    struct Case {
        const char* what;
        BlendPtr blend;
        bool lit;
        std::vector<SelectorFixture> fixtures;
    };
    const auto with = [](std::vector<SelectorFixture> a, const std::vector<SelectorFixture>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    const std::vector<SelectorFixture> some = with(SharedPairs(false), MixedPairs());
    // The fog loop picks cases 0, 1 and 3 by position, so reordering this list changes what is
    // tested there.
    const Case cases[] = {
        {"normal", GlBlend(0), false, with(SharedPairs(true), MixedPairs())},
        {"hue", Unlit(16), false, some},
        {"multiply", GlBlend(9), false, some},
        {"lit normal", litNormal(), true, with(some, LightingFixtures())},
        {"lit screen with shadows", litScreen(), true, with(SharedPairs(false), LightingFixtures())},
    };

    // The layer lies at z = -100 in eye space under a point light; the shadow slots of the light
    // all read the layer texture's alpha over the layer, so a receiver shows a shadow.
    LightList lights;
    lights.Append(PointLight(4, 12, 60));
    const KtMatrix44_32f eye = KtMatrix44_32f::Translation(0, 0, -100);
    // The shift by +100 undoes the eye's -100: a vertex at z = 0 goes to -100 in eye space and
    // back to 0 before projection. The quad therefore still fills the target, while lighting and
    // fog see it 100 away.
    const KtMatrix44_32f projection = PixelProjection(Size, Size) * KtMatrix44_32f::Translation(0, 0, 100);
    const float layerSize[2] = {8, 8}, size[2] = {float(Size), float(Size)};
    // Bind comes first because the uniforms set by hand afterwards go to the current program, and
    // their locations are those of the form just bound. Finish is left to the caller, so that
    // several draws can follow each other with the blend still bound. Empty selectors ask for the
    // general program.
    const auto draw = [&](Blend& blend, const std::vector<float>& vertices, bool lit, DrawSelectors selectors,
                          const KtMatrix44_32f& move = KtMatrix44_32f(), const float* fogParams = nullptr) {
        const VertexLayout& layout = lit ? LitLayerLayout() : UnlitLayerLayout();
        blend.Bind(*manager, projection, move * eye, layerSize, layerSize, GL_TEXTURE0, size, size,
                   GL_TEXTURE1, selectors);
        if (fogParams) {
            const float colour[4] = {0.2f, 0.5f, 0.9f, 1};
            glUniform4fv(blend.FogUniformLocations()[0], 1, fogParams);
            glUniform4fv(blend.FogUniformLocations()[1], 1, colour);
        }
        if (lit) {
            const std::vector<std::int32_t>& table = *blend.LightUniformLocations();
            SetLightUniforms(1, table, eye, size, nullptr, GL_TEXTURE2, lights, {0, 0});
            // Only a light source with shadows has a table this long; the plain lit case stops
            // before these uniforms.
            if (table.size() > std::size_t(FirstAlphaMapEntry)) {
                // Stored by columns, as GL_FALSE for the transpose flag tells GL. Eye x and y
                // equal the pixel position here, so x = 8 becomes 8 / 16 = 0.5 across the layer
                // texture. The selector (0, 0, 0, 1) then takes the alpha channel, for all six
                // slots alike.
                const float toLayer[16] = {1.0f / Size, 0, 0, 0, 0, 1.0f / Size, 0, 0,
                                           0,           0, 0, 0, 0, 0,           0, 1};
                // This selectors is a local list that hides the parameter of the same name, which
                // Bind has already used by now.
                std::vector<float> matrices, selectors;
                for (int slot = 0; slot < 6; ++slot) {
                    matrices.insert(matrices.end(), toLayer, toLayer + 16);
                    selectors.insert(selectors.end(), {0, 0, 0, 1});
                }
                const std::vector<float> firstMap(6, 0.0f);
                glUniformMatrix4fv(table[EyeToShadowMapMatrixEntry], 6, GL_FALSE, matrices.data());
                glUniform4fv(table[ChannelSelectorEntry], 6, selectors.data());
                glUniform1fv(table[AlphaMapLUTEntry], 6, firstMap.data());
                glUniform1f(table[ShadowOpacityValueEntry], 1);
            }
        }
        DrawVertices(nullptr, layout, vertices.data(),
                     std::int64_t(vertices.size()) / layout.floatsPerVertex);
    };
    // Finds the form the way a real draw would, from the vertex data itself and not from the
    // fixture's description.
    const auto selected = [](const std::vector<float>& vertices, bool lit) {
        const VertexLayout& layout = lit ? LitLayerLayout() : UnlitLayerLayout();
        return SharedDrawSelectors(layout, vertices.data(),
                                   std::int64_t(vertices.size()) / layout.floatsPerVertex);
    };
    // The clear colour repeats the base texture on unit 1, so GL blends and shader blends start
    // from the same base. It is needed before each draw because a blend reads what the last one
    // left.
    const auto fresh = [&] {
        floats.Bind();
        floats.Clear(40 / 255.0f, 160 / 255.0f, 90 / 255.0f, 200 / 255.0f);
    };
    // The sizes are compared first so that memcmp stays within both buffers. Comparing bytes is
    // stricter than comparing floats: 0 and -0 count as different.
    const auto same = [](const ImageRGBAF& a, const ImageRGBAF& b) {
        return a.data.size() == b.data.size() &&
               std::memcmp(a.data.data(), b.data.data(), a.data.size() * sizeof(float)) == 0;
    };

    fresh();
    // Two draws that both showed nothing would compare as equal, so the general result is first
    // held against this empty image.
    const ImageRGBAF cleared = floats.ReadFloat();
    for (const Case& c : cases)
        for (const SelectorFixture& fixture : c.fixtures) {
            SCOPED_TRACE(::testing::Message() << c.what << ", " << fixture.what);
            const std::vector<float> vertices = FixtureVertices(fixture, c.lit);
            fresh();
            draw(*c.blend, vertices, c.lit, DrawSelectors{});
            c.blend->Finish(*manager);
            const ImageRGBAF general = floats.ReadFloat();
            ASSERT_FALSE(same(general, cleared)) << "the draw shows";
            fresh();
            draw(*c.blend, vertices, c.lit, selected(vertices, c.lit));
            c.blend->Finish(*manager);
            EXPECT_TRUE(same(floats.ReadFloat(), general));
        }

    // Each fog kind (the layer lies 100 from the eye), over vertices that share their values and over
    // vertices that do not.
    for (const Case& c : {cases[0], cases[1], cases[3]})
        for (const float kind : {0.0f, 1.0f, 2.0f, 3.0f})
            for (const SelectorFixture& fixture : {SharedPairs(true)[7], MixedPairs()[1]}) {
                SCOPED_TRACE(::testing::Message() << c.what << ", fog " << kind << ", " << fixture.what);
                const float fogParams[4] = {0.3f, 50, 200, kind};
                const std::vector<float> vertices = FixtureVertices(fixture, c.lit);
                fresh();
                draw(*c.blend, vertices, c.lit, DrawSelectors{}, KtMatrix44_32f(), fogParams);
                c.blend->Finish(*manager);
                const ImageRGBAF general = floats.ReadFloat();
                DrawSelectors selectors = selected(vertices, c.lit);
                // Fog belongs to the draw and not to its vertices, so the vertex scan cannot find
                // it and it is set from the parameters. With mixed vertices it is the one value
                // the form can be chosen by.
                selectors.fog = FogSelector(fogParams);
                EXPECT_EQ(selectors.fog, int(kind));
                fresh();
                draw(*c.blend, vertices, c.lit, selectors, KtMatrix44_32f(), fogParams);
                c.blend->Finish(*manager);
                EXPECT_TRUE(same(floats.ReadFloat(), general));
            }

    // The blend stays bound while its draws switch between the general program and a form, and the
    // eye matrix moves between them: each switch must send the uniforms afresh.
    const auto blend = GlBlend(0);
    const std::vector<float> shared = FixtureVertices(SharedPairs(true)[6], false);
    const std::vector<float> mixed = FixtureVertices(MixedPairs()[1], false);
    const KtMatrix44_32f moved = KtMatrix44_32f::Translation(5, 3, 0);
    // The third draw is the critical one: its matrices equal those of the second, but it goes back
    // to the form, which last saw the unmoved eye. A cache that compared values without noticing
    // the program change would skip the upload, and the quad would land in its old place.
    const auto sequence = [&](bool specialise) {
        fresh();
        const auto pick = [&](const std::vector<float>& v) {
            return specialise ? selected(v, false) : DrawSelectors{};
        };
        draw(*blend, shared, false, pick(shared));
        draw(*blend, mixed, false, pick(mixed), moved);
        draw(*blend, shared, false, pick(shared), moved);
        draw(*blend, mixed, false, pick(mixed));
        blend->Finish(*manager);
        return floats.ReadFloat();
    };
    // Without these two checks the sequence might use one program throughout and prove nothing
    // about switching.
    EXPECT_FALSE(selected(shared, false).IsGeneral());
    EXPECT_TRUE(selected(mixed, false).IsGeneral());
    EXPECT_TRUE(same(sequence(true), sequence(false)));
    floats.Unbind();
    target.Bind();
}

TEST_F(BlendBench, ParticleRowsHoldThreeModesAndLookupsNeverInsert) {
    BlendTable table;
    // Each entry is a light index and the number of lights its row is built for; 0 lights means no
    // light source at all.
    const int rows[][2] = {{0, 0}, {1, 1}, {2, 2}, {3, 4}, {4, 8}, {5, 12}, {6, 15}};
    for (const auto& row : rows)
        FillParticleBlendTable(table, row[0], row[1]);
    for (const auto& row : rows) {
        SCOPED_TRACE(row[0]);
        ASSERT_EQ(table.RowAt(row[0]).size(), 3u);
        const BlendPtr& normal = table.Find(row[0], 0);
        EXPECT_EQ(normal->Program(), table.Find(row[0], 2)->Program());
        EXPECT_EQ(normal->Program(), table.Find(row[0], 9)->Program());
        if (row[1] == 0)
            EXPECT_EQ(normal->LightSource(), nullptr);
        else
            EXPECT_EQ(normal->LightSource()->MaxLights(), row[1]);
    }

    ::testing::internal::CaptureStdout();
    // A mode the row lacks is answered with the row's mode 0. The lookup is made twice so that the
    // captured log shows the message coming out just once.
    EXPECT_EQ(table.Find(3, 5), table.Find(3, 0));
    EXPECT_EQ(table.Find(3, 5), table.Find(3, 0));
    const std::string log = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(log, "Blend mode 5 has no program for light index 3; drawn as mode 0\n")
        << "one line, the first time";
    // The missing mode must not have been added by looking it up. An unknown light index has no
    // mode 0 to fall back on, so it throws, and the table keeps its seven rows.
    EXPECT_FALSE(table.Contains(3, 5));
    EXPECT_EQ(table.RowAt(3).size(), 3u);
    EXPECT_THROW(table.Find(7, 0), std::out_of_range);
    EXPECT_EQ(table.RowCount(), 7u);
}

} // namespace
