// Grade blend programs on a bench: the graded picture on unit 0, the mask on unit 1, the picture
// beneath on unit 2, one quad over a 16 x 16 target.

#include "BlendReference.h"
#include "PassBench.h"

#include <compositing/LayerPrograms.h>
#include <core/RenderHelpers.h>
#include <core/ShaderManager.h>
#include <core/VertexStream.h>
#include <frame/GradeCompositor.h>
#include <glaro/gl/KtGLexception.h>

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

using namespace oxel::glaro::lib;
using namespace glaro::testing;

namespace {

constexpr int Size = 16;

Rgba8 ToBytes(const Colour& c) {
    Rgba8 out;
    for (int i = 0; i < 4; ++i)
        out[std::size_t(i)] = int(std::lround(std::clamp(c[std::size_t(i)], 0.0f, 1.0f) * 255));
    return out;
}

int& Compiles() {
    static int n = 0;
    return n;
}
void GLAPIENTRY CountCompile(GLuint shader) {
    ++Compiles();
    RealGl().CompileShader(shader);
}

class GradeBench : public GlTest {
protected:
    static void SetUpTestSuite() {
        manager = new ShaderManager(false);
        compositor = new GradeCompositor();
    }
    static void TearDownTestSuite() {
        delete compositor;
        delete manager;
    }
    void TearDown() override {
        for (GLenum unit : {GL_TEXTURE2, GL_TEXTURE1, GL_TEXTURE0}) {
            glActiveTexture(unit);
            glBindTexture(GL_TEXTURE_2D, 0);
        }
        target.Unbind();
        GlTest::TearDown();
    }

    ImageRGBA8 Composite(GradeBlend& blend, Rgba8 graded, Rgba8 base, int mask) {
        const auto gradedTexture = SolidTexture(Size, Size, graded);
        const auto maskTexture = SolidTexture(Size, Size, {0, 0, 0, mask});
        const auto baseTexture = SolidTexture(Size, Size, base);
        // Kept until the next composite, so that a test can look at the textures End left bound.
        units = {gradedTexture, maskTexture, baseTexture};
        for (int i = 2; i >= 0; --i) {
            glActiveTexture(GL_TEXTURE0 + GLenum(i));
            glBindTexture(GL_TEXTURE_2D, units[i]->Id());
        }
        target.Bind();
        target.Clear(0, 0, 0, 0);
        float projection[16];
        SetOrthographicViewport(Size, Size, Size, Size, 1.0f, projection);
        const float size[2] = {float(Size), float(Size)};
        blend.Use(*manager, projection, size, size, GL_TEXTURE0, size, GL_TEXTURE2, size, GL_TEXTURE1);
        std::vector<float> vertices;
        for (const LayerVertex& v : Rectangle({}, 0, 0, Size, Size, 0))
            vertices.insert(vertices.end(), {v.x, v.y, v.s, v.t, 0, 0, 1, 1, 1, 1});
        blend.Draw(6, vertices.data());
        blend.End(*manager);
        return target.Read();
    }

    static ShaderManager* manager;
    static GradeCompositor* compositor;
    BenchTarget target{Size, Size};
    std::array<kcore::gl::KtTexturePtr, 3> units;
};

ShaderManager* GradeBench::manager = nullptr;
GradeCompositor* GradeBench::compositor = nullptr;

TEST_F(GradeBench, EveryModeBlendsThroughTheMask) {
    struct Pair {
        const char* what;
        Rgba8 base, graded;
    };
    const Pair pairs[] = {
        {"opaque", {153, 128, 51, 255}, {64, 102, 191, 255}},
        {"half graded", {200, 60, 120, 255}, {40, 90, 20, 128}},
        {"extreme channels", {100, 180, 30, 255}, {255, 0, 128, 255}},
        {"transparent graded", {100, 180, 30, 255}, {0, 0, 0, 0}},
        // Hue keeps an achromatic base as it is.
        {"grey base", {128, 128, 128, 255}, {200, 50, 20, 255}},
    };
    for (int mode = 0; mode < 20; ++mode) {
        if (mode == 1)
            continue;
        GradeBlend& blend = *compositor->Find(mode);
        for (const Pair& pair : pairs) {
            SCOPED_TRACE(::testing::Message() << "mode " << mode << ", " << pair.what);
            const Colour base = FromBytes(pair.base);
            const Colour result = Clamp01(ExpectedGradeBlend(mode, base, FromBytes(pair.graded)));
            EXPECT_PIXEL_NEAR(Composite(blend, pair.graded, pair.base, 255), 2, 3, ToBytes(result), 2);
            EXPECT_PIXEL_NEAR(Composite(blend, pair.graded, pair.base, 0), 2, 3, pair.base, 0)
                << "mask 0: the base";
            Colour half;
            for (int c = 0; c < 4; ++c)
                half[std::size_t(c)] =
                    result[std::size_t(c)] * (128 / 255.0f) + base[std::size_t(c)] * (127 / 255.0f);
            EXPECT_PIXEL_NEAR(Composite(blend, pair.graded, pair.base, 128), 2, 3, ToBytes(half), 2);
        }
    }
}

TEST_F(GradeBench, SpecialChannelRulesAndDissolveThresholds) {
    // Graded channel 255 in dodge, 0 in burn and divide.
    EXPECT_PIXEL_NEAR(Composite(*compositor->Find(5), {255, 255, 255, 255}, {30, 60, 90, 255}, 255), 0, 0,
                      {255, 255, 255, 255});
    EXPECT_PIXEL_NEAR(Composite(*compositor->Find(12), {0, 0, 0, 255}, {30, 60, 90, 255}, 255), 0, 0,
                      {0, 0, 0, 255});
    EXPECT_PIXEL_NEAR(Composite(*compositor->Find(10), {0, 0, 0, 255}, {30, 60, 90, 255}, 255), 0, 0,
                      {255, 255, 255, 255});
    GradeBlend& dissolve = *compositor->Find(1);
    EXPECT_PIXEL_NEAR(Composite(dissolve, {10, 5, 2, 13}, {30, 60, 90, 255}, 255), 5, 5, {0, 0, 0, 255});
    EXPECT_PIXEL_NEAR(Composite(dissolve, {189, 94, 47, 242}, {30, 60, 90, 255}, 255), 5, 5,
                      {199, 99, 49, 255}, 2);
}

TEST_F(GradeBench, TheFilterValueChoosesNearestOrBilinearInsideTheContent) {
    // A graded 4 x 1 texture whose content is its left half (black, white); the red rest must never
    // show through bilinear sampling. Normal mode under a full mask shows the graded texel itself.
    const std::uint8_t pixels[16] = {0, 0, 0, 255, 255, 255, 255, 255, 255, 0, 0, 255, 255, 0, 0, 255};
    const auto graded = std::make_shared<kcore::gl::KtTexture>(GL_TEXTURE_2D, GL_RGBA, 4, 1, GL_RGBA,
                                                               GL_UNSIGNED_BYTE, GL_NEAREST, pixels);
    const auto mask = SolidTexture(8, 1, {0, 0, 0, 255});
    const auto base = SolidTexture(8, 1, {0, 0, 255, 255});
    BenchTarget strip(8, 1);
    GradeBlend& blend = *compositor->Find(0);
    for (float filter : {0.4f, 0.6f}) {
        SCOPED_TRACE(filter);
        const kcore::gl::KtTexturePtr bound[3] = {graded, mask, base};
        for (int i = 2; i >= 0; --i) {
            glActiveTexture(GL_TEXTURE0 + GLenum(i));
            glBindTexture(GL_TEXTURE_2D, bound[i]->Id());
        }
        strip.Bind();
        strip.Clear(0, 0, 0, 0);
        float projection[16];
        SetOrthographicViewport(8, 1, 8, 1, 1.0f, projection);
        const float content[2] = {2, 1}, map[2] = {4, 1}, whole[2] = {8, 1};
        blend.Use(*manager, projection, content, map, GL_TEXTURE0, whole, GL_TEXTURE2, whole, GL_TEXTURE1);
        std::vector<float> vertices;
        for (const LayerVertex& v : Rectangle({}, 0, 0, 8, 1, 0))
            vertices.insert(vertices.end(), {v.x, v.y, v.s, v.t, 0, filter, 1, 1, 1, 1});
        blend.Draw(vertices.data(), 6);
        blend.End(*manager);
        const ImageRGBA8 image = strip.Read();
        // Pixel x samples the texture at texel position (x + 0.5) / 2.
        EXPECT_PIXEL_NEAR(image, 0, 0, {0, 0, 0, 255});
        if (filter < 0.5f) {
            EXPECT_PIXEL_NEAR(image, 2, 0, {255, 255, 255, 255}) << "nearest";
            EXPECT_PIXEL_NEAR(image, 5, 0, {255, 0, 0, 255}) << "nearest reads beyond the content";
        } else {
            for (int x = 0; x < 8; ++x)
                EXPECT_EQ(int(image.At(x, 0)[1]), int(image.At(x, 0)[0])) << "no red at " << x;
            EXPECT_PIXEL_NEAR(image, 2, 0, {191, 191, 191, 255}, 2) << "a quarter of the way from white";
            EXPECT_PIXEL_NEAR(image, 7, 0, {255, 255, 255, 255}) << "beyond the content: its last texel";
        }
    }
    strip.Unbind();
}

// A use with the filter every vertex of the draw shares takes a form specialised on it; whatever
// form that is, the pixels must be the general program's, bit for bit.
TEST_F(GradeBench, SpecialisedFormsDrawWhatTheGeneralProgramDraws) {
    const auto graded = VariedLayer();
    const auto mask = SolidTexture(Size, Size, {0, 0, 0, 170});
    const auto base = SolidTexture(Size, Size, {200, 60, 120, 255});
    const kcore::gl::KtTexturePtr bound[3] = {graded, mask, base};
    BenchTarget floats(Size, Size, GL_RGBA32F_ARB);
    float projection[16];
    SetOrthographicViewport(Size, Size, Size, Size, 1.0f, projection);
    const float layerSize[2] = {8, 8}, size[2] = {float(Size), float(Size)};
    struct Fixture {
        const char* what;
        std::array<float, 6> filter;
    };
    const Fixture fixtures[] = {{"nearest", {0, 0, 0, 0, 0, 0}},
                                {"bilinear", {1, 1, 1, 1, 1, 1}},
                                {"a filter per triangle", {0, 0, 0, 1, 1, 1}},
                                {"filters differ within triangles", {0, 1, 0, 1, 1, 0}}};
    const auto composite = [&](GradeBlend& blend, const std::vector<float>& vertices,
                               DrawSelectors selectors) {
        for (int i = 2; i >= 0; --i) {
            glActiveTexture(GL_TEXTURE0 + GLenum(i));
            glBindTexture(GL_TEXTURE_2D, bound[i]->Id());
        }
        floats.Bind();
        floats.Clear(0, 0, 0, 0);
        blend.Use(*manager, projection, layerSize, layerSize, GL_TEXTURE0, size, GL_TEXTURE2, size,
                  GL_TEXTURE1, selectors);
        blend.Draw(6, vertices.data());
        blend.End(*manager);
        return floats.ReadFloat();
    };
    for (const int mode : {0, 16}) {
        GradeBlend& blend = *compositor->Find(mode);
        for (const Fixture& fixture : fixtures) {
            SCOPED_TRACE(::testing::Message() << "mode " << mode << ", " << fixture.what);
            std::vector<float> vertices;
            const std::vector<LayerVertex> corners = Rectangle({}, 0, 0, Size, Size, 0);
            // The texture function differs per vertex: the grade program applies none.
            for (std::size_t i = 0; i < corners.size(); ++i)
                vertices.insert(vertices.end(), {corners[i].x, corners[i].y, corners[i].s, corners[i].t,
                                                 float(i % 5), fixture.filter[i], 0.9f, 0.4f, 0.2f, 0.8f});
            const ImageRGBAF general = composite(blend, vertices, DrawSelectors{});
            const ImageRGBAF specialised =
                composite(blend, vertices, SharedDrawSelectors(FlatLayerLayout(), vertices.data(), 6));
            ASSERT_EQ(general.data.size(), specialised.data.size());
            EXPECT_EQ(std::memcmp(general.data.data(), specialised.data.data(),
                                  general.data.size() * sizeof(float)),
                      0);
        }
    }
    floats.Unbind();
}

TEST_F(GradeBench, ProgramsAreBuiltOnceAtFirstUseAndRestoreLinearFiltering) {
    GlApiPatch patch;
    patch.Table().CompileShader = CountCompile;
    GradeCompositor fresh;
    for (const auto& [mode, blend] : fresh.Blends())
        EXPECT_EQ(blend->Program(), nullptr) << mode;
    Compiles() = 0;
    LogShaders = true;
    ::testing::internal::CaptureStdout();
    Composite(*fresh.Find(7), {1, 2, 3, 255}, {4, 5, 6, 255}, 255);
    const std::string log = ::testing::internal::GetCapturedStdout();
    LogShaders = false;
    EXPECT_EQ(Compiles(), 2);
    EXPECT_EQ(log.rfind(" GradeBlend Log \n", 0), 0u) << log;
    EXPECT_NE(log.find(" End grade blend Log \n"), std::string::npos) << log;

    ::testing::internal::CaptureStdout();
    Composite(*fresh.Find(7), {1, 2, 3, 255}, {4, 5, 6, 255}, 255);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(Compiles(), 2) << "the second use builds nothing";
    const GlStateSnapshot state = GlStateSnapshot::Capture();
    EXPECT_EQ(state.activeTexture, GL_TEXTURE0);
    EXPECT_EQ(state.currentProgram, 0);
    for (GLenum unit : {GL_TEXTURE0, GL_TEXTURE1, GL_TEXTURE2}) {
        glActiveTexture(unit);
        GLint bound = 0, filter = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        EXPECT_EQ(GLuint(bound), units[unit - GL_TEXTURE0]->Id());
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &filter);
        EXPECT_EQ(filter, GL_LINEAR);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &filter);
        EXPECT_EQ(filter, GL_LINEAR);
    }
    glActiveTexture(GL_TEXTURE0);
}

TEST_F(GradeBench, AGradeBlendThatFailsToLinkThrowsAtEveryUse) {
    GradeBlend broken(GradeVertexSource(),
                      "vec4 Missing();\nvoid main()\n{\n\tgl_FragColor = Missing();\n}\n");
    for (int attempt = 0; attempt < 2; ++attempt) {
        EXPECT_THROW(Composite(broken, {0, 0, 0, 255}, {0, 0, 0, 255}, 255), kcore::gl::KtGLSLexception);
        EXPECT_EQ(broken.Program(), nullptr);
    }
    manager->Unbind();
}

TEST_F(GradeBench, TheCompositorHoldsTwentyModesAndMapsOtherKeysToNormal) {
    ASSERT_EQ(compositor->Blends().size(), 20u);
    for (const auto& [mode, blend] : compositor->Blends()) {
        EXPECT_EQ(blend->FragmentSource(), GradeFragmentSource(mode));
        EXPECT_EQ(blend->FragmentSource().find("white") != std::string::npos, mode == 4) << mode;
    }
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(compositor->Find(25), compositor->Find(0));
    EXPECT_EQ(compositor->Find(25), compositor->Find(0));
    EXPECT_EQ(compositor->Find(-1), compositor->Find(0));
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "Grade blend key 25 has no program; composited as mode 0\n"
              "Grade blend key -1 has no program; composited as mode 0\n");
    EXPECT_PIXEL_NEAR(Composite(*compositor->Find(25), {0, 255, 0, 255}, {255, 0, 0, 255}, 255), 1, 1,
                      {0, 255, 0, 255});
}

std::vector<std::string>& UniformCalls() {
    static std::vector<std::string> calls;
    return calls;
}
void GLAPIENTRY LogMatrix2(GLint, GLsizei, GLboolean, const GLfloat*) {
    UniformCalls().push_back("matrix 2");
}
void GLAPIENTRY LogMatrix3(GLint, GLsizei, GLboolean, const GLfloat*) {
    UniformCalls().push_back("matrix 3");
}
void GLAPIENTRY LogMatrix4(GLint, GLsizei, GLboolean, const GLfloat*) {
    UniformCalls().push_back("matrix 4");
}
void GLAPIENTRY LogVector1(GLint, GLsizei, const GLfloat*) {
    UniformCalls().push_back("vector 1");
}
void GLAPIENTRY LogVector4(GLint, GLsizei, const GLfloat*) {
    UniformCalls().push_back("vector 4");
}

TEST(GradeBlendHelpers, UniformHelpersSetOnlyTheSizesGlHas) {
    GlApiPatch patch;
    patch.Table().UniformMatrix2fv = LogMatrix2;
    patch.Table().UniformMatrix3fv = LogMatrix3;
    patch.Table().UniformMatrix4fv = LogMatrix4;
    patch.Table().Uniform1fv = LogVector1;
    patch.Table().Uniform4fv = LogVector4;
    UniformCalls().clear();
    const float values[16] = {};
    for (int size : {1, 2, 3, 4, 5})
        GradeBlend::SetMatrixUniform(0, size, values);
    for (int components : {0, 1, 4, 5})
        GradeBlend::SetVectorUniform(0, components, values);
    EXPECT_EQ(UniformCalls(),
              (std::vector<std::string>{"matrix 2", "matrix 3", "matrix 4", "vector 1", "vector 4"}));
}

} // namespace
