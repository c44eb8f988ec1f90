// The compositors of a real renderer: their tables, light budgets and partitions, the planar and
// particle draws (programs, formats, units, GL state), fog and lights on the pixels, and the two
// vertex paths.

#include "MaterialTestSupport.h"
#include "PassBench.h"

#include <compositing/Compositor.h>
#include <compositing/LightUniforms.h>
#include <core/Renderer.h>
#include <core/VertexStream.h>
#include <glaro/gl/KtGLexception.h>
#include <passes/shadows/AlphaShadowMapCache.h>

#include <project/LightLayer.h>

#include <gtest/gtest.h>

#include <cmath>
#include <map>

using namespace oxel::glaro::lib;
using namespace glaro::testing;
using kcore::matl::KtMatrix44_32f;

namespace {

// Side in pixels of the target and of the default layer and base textures. Positions run from -8
// to 8, so pixel (8, 8), which the image checks mostly read, lies just past the middle, inside the
// quads drawn there.
constexpr int Size = 16;

// x and y from -Size / 2 to Size / 2 onto the clip square (the eye looks at the middle of the
// target), eye-space z from -128 to 128.
KtMatrix44_32f Projection() {
    // Only the three scales are set, so this relies on a default-built matrix being the identity,
    // as the default eye matrix of DrawPlanar() also does. For example x = -8 maps to -8 x 2 / 16
    // = -1, the left clip edge, and z = -100 to about -0.78, inside the clip range.
    KtMatrix44_32f m;
    m(0, 0) = 2.0f / Size;
    m(1, 1) = 2.0f / Size;
    m(2, 2) = 1.0f / 128;
    return m;
}

constexpr float Low = -Size / 2.0f, High = Size / 2.0f;

// Content and map sizes are equal, so a layer's picture fills its whole texture. A test with a
// smaller layer overrides only the source pair.
CompositeSizes Sizes() {
    CompositeSizes sizes;
    for (float* pair : {sizes.sourceContent, sizes.sourceMap, sizes.baseContent, sizes.baseMap})
        pair[0] = pair[1] = float(Size);
    return sizes;
}

// The brightness checks take a light's strength as intensity x 2.5, so 0.4 is a full light.
// Fall-off 1 is used here as unattenuated and 2 as linear over the reach: at distance 50 with
// reach 100, half arrives.
LightDataPtr PointLight(float x, float y, float z, float intensity, int falloff, float reach) {
    const auto layer = oxel::project::LightLayer::Create(L"light", oxel::project::LightLayer::Point);
    auto light = std::make_shared<LightData>(layer, KtMatrix44_32f::Translation(x, y, z), 0);
    light->intensity = intensity;
    light->falloff = falloff;
    light->reach = reach;
    light->visible = true;
    return light;
}

// A stand-in compositor with a settable add-pass capacity, for the split alone.
class CapacityCompositor : public AbstractCompositor {
public:
    // The capacity is kept as given, also 0 or negative, so that the partition code under test has
    // to cope with it. The draws are empty because this class is only ever asked to split lights.
    explicit CapacityCompositor(int capacity) : capacity_(capacity) {}
    void DrawFlat(RenderContext&, ShaderManager&, const KtMatrix44_32f&, const KtMatrix44_32f&, const float*,
                  std::int32_t, const CompositeSizes&, std::int32_t) override {}
    void DrawTriangles(RenderContext&, ShaderManager&, const LightList&, const LightRange&,
                       const ShadowMapLookup*, const CanvasPtr&, const KtMatrix44_32f&, const KtMatrix44_32f&,
                       const float*, std::int32_t, const CompositeSizes&, std::int32_t, const Fog&) override {
    }
    std::int32_t LightsPerPass(std::int32_t, std::int32_t) const override { return capacity_; }
    std::int32_t PartitionLights(std::int32_t n, std::int32_t m, LightRanges& ranges) const override {
        return PartitionByCapacity(n, m, ranges);
    }

private:
    int capacity_;
};

// Turns the ranges into standard pairs, which gtest can compare and print. Both ends are
// inclusive, so {0, 5} is six lights and {0, -1} is the empty range.
std::vector<std::pair<int, int>> Pairs(const LightRanges& ranges) {
    std::vector<std::pair<int, int>> out;
    for (const LightRange& r : ranges)
        out.emplace_back(r.first, r.last);
    return out;
}

TEST(LightPasses, ProgramIndexBands) {
    // Light count to program index. The rows touch both ends of the bands: 3 and 4 share index 3,
    // 5 and 8 share 4, 9 and 12 share 5, and from 13 up it stays 6. Negative counts act like 0.
    const std::map<int, int> rows{{-3, 0}, {0, 0}, {1, 1}, {2, 2},  {3, 3},  {4, 3},
                                  {5, 4},  {8, 4}, {9, 5}, {12, 5}, {13, 6}, {40, 6}};
    for (const auto& [lights, index] : rows)
        EXPECT_EQ(LightProgramIndex(lights), index) << lights;
}

TEST(LightPasses, PartitionCoversEveryLightOnce) {
    // extra is the number of passes before the final one, so it is one less than the number of
    // ranges. No lights still gives one empty range, since the layer has to be drawn once even
    // when unlit.
    struct Row {
        int lights, finalLights, capacity, extra;
        std::vector<std::pair<int, int>> ranges;
    };
    // In the row with 20 lights and room for 15, the expected split is 6 and 14, not 15 and 5.
    // With 7 lights two at a time, the odd light lands in the last range.
    const Row rows[] = {
        {0, 0, 1, 0, {{0, -1}}},
        {-2, 1, 1, 0, {{0, -1}}},
        {1, 1, 1, 0, {{0, 0}}},
        {3, 4, 1, 0, {{0, 2}}},
        {5, 1, 1, 4, {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}}},
        {20, 15, 15, 1, {{0, 5}, {6, 19}}},
        {7, 2, 2, 3, {{0, 1}, {2, 3}, {4, 5}, {6, 6}}},
        // A capacity below 1 counts as 1 rather than looping for ever.
        {3, 1, 0, 2, {{0, 0}, {1, 1}, {2, 2}}},
        {3, 1, -1, 2, {{0, 0}, {1, 1}, {2, 2}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message()
                     << row.lights << " lights, " << row.finalLights << " in the final pass");
        const CapacityCompositor compositor(row.capacity);
        // The list starts with two junk ranges, so a partition that appended to its output instead
        // of replacing it would fail the comparison.
        LightRanges ranges(2, LightRange{7, 7});
        EXPECT_EQ(compositor.PartitionLights(row.lights, row.finalLights, ranges), row.extra);
        EXPECT_EQ(Pairs(ranges), row.ranges);
    }
}

// A static inside a function, because the GL hook is a plain function pointer and can't carry a
// counter of its own.
int& ShaderCompiles() {
    static int n = 0;
    return n;
}
void GLAPIENTRY CountCompile(GLuint shader) {
    ++ShaderCompiles();
    RealGl().CompileShader(shader);
}

// Every entry of the GL table counting its calls, for draws that must make none.
int& GlCalls() {
    static int n = 0;
    return n;
}
template <auto Member, typename F> struct Counting;
// Takes a GL entry's pointer type apart into result and arguments, so that Call has the very
// signature and calling convention the table slot needs. As the member pointer is a template
// argument, two entries of the same type still get separate functions, each forwarding to its own
// real entry.
template <auto Member, typename R, typename... A> struct Counting<Member, R(GLAPIENTRY*)(A...)> {
    static R GLAPIENTRY Call(A... a) {
        ++GlCalls();
        return (RealGl().*Member)(a...);
    }
};
void CountEveryGlCall(GlApiPatch& patch) {
// KCORE_GL_FUNCTIONS applies this macro to the entries it lists, replacing each slot by its
// counting wrapper. The counter is set to zero after that, so only calls made from then on count.
#define LORVEX_COUNT_CALLS(member, symbol)                                                                   \
    patch.Table().member = Counting<&kcore::gl::GlApi::member, decltype(kcore::gl::GlApi::member)>::Call;
    KCORE_GL_FUNCTIONS(LORVEX_COUNT_CALLS)
#undef LORVEX_COUNT_CALLS
    GlCalls() = 0;
}

// What the draws did through the GL table.
struct DrawLog {
    // Vertex count of each glDrawArrays call, in order, which shows how a batch was cut into
    // chunks.
    std::vector<GLsizei> draws;
    std::vector<GLsizei> strides;
    // lightUploads counts glUniform3fv calls: the tests take a three-component array upload as the
    // sign of light data.
    int maps = 0, flushes = 0, lightUploads = 0;
    std::vector<std::pair<GLenum, GLint>> wraps; // (active unit, wrap) of each wrap change
    // Starts at unit 0 to match the unit SetUp() leaves active. A test that resets the log must
    // therefore have unit 0 active again, or the logged wraps would name the wrong unit.
    GLenum activeUnit = GL_TEXTURE0;
    std::vector<GLuint> programs; // every program made current, 0 included
};
DrawLog& Log() {
    static DrawLog log;
    return log;
}
void GLAPIENTRY LogDraw(GLenum mode, GLint first, GLsizei count) {
    Log().draws.push_back(count);
    RealGl().DrawArrays(mode, first, count);
}
// Only attribute 0 is logged, so one vertex set-up gives one stride, however many attributes it
// has. The stride tells the layouts apart: 11 floats are 44 bytes, 24 floats are 96.
void GLAPIENTRY LogPointer(GLuint index, GLint size, GLenum type, GLboolean normalized, GLsizei stride,
                           const void* p) {
    if (index == 0)
        Log().strides.push_back(stride);
    RealGl().VertexAttribPointer(index, size, type, normalized, stride, p);
}
void* GLAPIENTRY LogMap(GLenum target, GLenum access) {
    ++Log().maps;
    return RealGl().MapBuffer(target, access);
}
void GLAPIENTRY LogFlush() {
    ++Log().flushes;
    RealGl().Flush();
}
void GLAPIENTRY LogUniform3fv(GLint l, GLsizei n, const GLfloat* v) {
    ++Log().lightUploads;
    RealGl().Uniform3fv(l, n, v);
}
// glTexParameteri doesn't say which unit it works on, so the unit is remembered here for
// LogParameter() to pair with the wrap.
void GLAPIENTRY LogActive(GLenum unit) {
    Log().activeUnit = unit;
    RealGl().ActiveTexture(unit);
}
void GLAPIENTRY LogUseProgram(GLuint program) {
    Log().programs.push_back(program);
    RealGl().UseProgram(program);
}
// Logs the S direction alone, so that setting S and T together shows up as one wrap change.
void GLAPIENTRY LogParameter(GLenum target, GLenum name, GLint value) {
    if (name == GL_TEXTURE_WRAP_S)
        Log().wraps.emplace_back(Log().activeUnit, value);
    RealGl().TexParameteri(target, name, value);
}

// One renderer serves the whole suite, as building it compiles dozens of shaders, while target,
// textures, lights and shadow maps are new for each test. A test that changes the renderer's
// tables, flags or settings has to put them back, or later tests see the change.
class Compositors : public GlTest {
protected:
    static void SetUpTestSuite() {
        GlApiPatch patch;
        // The hook must be in the table before the renderer is built, because the compiles to be
        // counted happen during its construction.
        patch.Table().CompileShader = CountCompile;
        ShaderCompiles() = 0;
        renderer = materialtest::NewRenderer(Size, Size).release();
        compilesAtConstruction = ShaderCompiles();
    }
    static void TearDownTestSuite() {
        delete renderer;
        renderer = nullptr;
    }
    void SetUp() override {
        GlTest::SetUp();
        // The flag lives in the shared renderer and selects the streamed vertex path, so each test
        // starts on the client path and opts in.
        renderer->intelGraphics = false;
        target.Bind();
        target.Clear(0, 0, 0, 0);
        // The base goes on unit 1 and the layer on unit 0. Unit 0 is bound last and so stays
        // active, which WhiteLitLayer() and the wrap log rely on.
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, base->Id());
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, layer->Id());
    }
    void TearDown() override {
        // A test may end with a program and its blend still current, as particle draws leave them.
        // They are dropped here so that the next test doesn't inherit them.
        renderer->shaderManager->ReleaseProgram();
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, 0);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, 0);
        target.Unbind();
        renderer->intelGraphics = false;
        GlTest::TearDown();
    }
    // Clears the log as well, so each call starts a fresh record. A test that loops over cases
    // calls it again in each round to keep their logs apart.
    void Patch(GlApiPatch& patch) {
        Log() = {};
        patch.Table().DrawArrays = LogDraw;
        patch.Table().VertexAttribPointer = LogPointer;
        patch.Table().MapBuffer = LogMap;
        patch.Table().Flush = LogFlush;
        patch.Table().Uniform3fv = LogUniform3fv;
        patch.Table().ActiveTexture = LogActive;
        patch.Table().TexParameteri = LogParameter;
        patch.Table().UseProgram = LogUseProgram;
    }
    // The blend must already have its program. Shader blends have none when the renderer is built,
    // so for those ask only after a draw has used the blend.
    GLuint PlanarProgram(int index, int mode) const {
        return renderer->planarCompositor->Table().Find(index, mode)->Program()->Id();
    }
    // floatsPerVertex only serves to work out the vertex count, for example 66 / 11 = 6. The
    // compositor isn't told the layout and goes by the light range, so an empty range needs
    // 11-float vertices and a range with lights needs 24-float ones.
    void DrawPlanar(const std::vector<float>& vertices, int floatsPerVertex, const LightRange& range,
                    int mode, const Fog& fog, const KtMatrix44_32f& eye = KtMatrix44_32f(),
                    const KtMatrix44_32f& projection = Projection()) {
        renderer->planarCompositor->DrawTriangles(
            *renderer, *renderer->shaderManager, lights, range, &shadowMaps, nullptr, projection, eye,
            vertices.data(), std::int32_t(vertices.size()) / floatsPerVertex, Sizes(), mode, fog);
    }

    // An opaque white layer on unit 0, and a lit quad of it with diffuse 1 facing the eye at z = -100.
    std::vector<float> WhiteLitLayer() {
        // The texture is kept in a member because GL holds just its name: the object has to
        // outlive this function for the later draw to read it. The bind replaces the red layer and
        // needs unit 0 active.
        white = SolidTexture(Size, Size, {255, 255, 255, 255});
        glBindTexture(GL_TEXTURE_2D, white->Id());
        LayerVertex model;
        model.diffuse = 1;
        model.shininess = 1;
        model.isIllum = 1;
        return LitVertices(Rectangle(model, Low, Low, High, High, -100));
    }

    static Renderer* renderer;
    static int compilesAtConstruction;
    BenchTarget target{Size, Size};
    kcore::gl::KtTexturePtr layer = SolidTexture(Size, Size, {255, 0, 0, 255});
    kcore::gl::KtTexturePtr base = SolidTexture(Size, Size, {0, 0, 0, 0});
    kcore::gl::KtTexturePtr white;
    LightList lights;
    AlphaShadowMapCache shadowMaps;
};

Renderer* Compositors::renderer = nullptr;
int Compositors::compilesAtConstruction = 0;

TEST_F(Compositors, TheRendererFillsBothTablesAndCompilesOnlyTheGlBlendPrograms) {
    // 16 table programs, 10 GL-blend programs, the two softening programs, the two mask programs,
    // the seven depth-of-field and two motion-blur programs and the two world-grid programs, two
    // stages each.
    EXPECT_EQ(compilesAtConstruction, 2 * (16 + 10 + 2 + 2 + 7 + 2 + 2));
    // The planar rows are 0 for no light and two lit ones, while the particle table has one row
    // for each of the indices 0 to 6 that LightProgramIndex() gives.
    const BlendTable& planar = renderer->planarCompositor->Table();
    const BlendTable& particle = renderer->particleCompositor->Table();
    EXPECT_EQ(planar.RowCount(), 3u);
    EXPECT_EQ(particle.RowCount(), 7u);
    for (int index : {0, 1, 2}) {
        // An assertion that stops the test, so the loop below doesn't pass on a short or empty
        // row.
        ASSERT_EQ(planar.RowAt(index).size(), 20u);
        for (const auto& [mode, blend] : planar.RowAt(index))
            EXPECT_EQ(blend->Program() != nullptr, blend->UsesGLBlend()) << index << ", " << mode;
    }
    EXPECT_EQ(planar.Find(0, 0)->LightSource(), nullptr);
    EXPECT_NE(dynamic_cast<const LightShadowMapShaderSource*>(planar.Find(1, 0)->LightSource().get()),
              nullptr);
    // Compares pointers: the modes of a row share one light source object, and the check further
    // down shows that rows 1 and 2 have different ones.
    EXPECT_EQ(planar.Find(1, 0)->LightSource(), planar.Find(1, 13)->LightSource());
    EXPECT_NE(dynamic_cast<const LightShadowMapShaderSource*>(planar.Find(2, 0)->LightSource().get()),
              nullptr);
    EXPECT_NE(planar.Find(2, 0)->LightSource(), planar.Find(1, 0)->LightSource());
    for (int index = 0; index < 7; ++index)
        EXPECT_EQ(particle.RowAt(index).size(), 3u);
}

TEST_F(Compositors, LightsPerPassOnThisGpu) {
    const PlanarCompositor& planar = *renderer->planarCompositor;
    // The planar table has rows 0 to 2 only, so index 5 checks that the capacity is answered
    // without a row of that number.
    for (int index : {0, 1, 5})
        for (int mode : {0, 2, 4, 19})
            EXPECT_EQ(planar.LightsPerPass(index, mode), 1) << index << ", " << mode;
    const PlanarParticleCompositor& particle = *renderer->particleCompositor;
    EXPECT_EQ(particle.LightsPerPass(0, 0), 0);
    EXPECT_EQ(particle.LightsPerPass(6, 2), 15);
    EXPECT_EQ(particle.LightsPerPass(3, 0), 4);
    // The same list is used for both partitions, so the second result, three ranges, must fully
    // replace the two of the first.
    LightRanges ranges;
    EXPECT_EQ(particle.PartitionLights(20, 15, ranges), 1);
    EXPECT_EQ(Pairs(ranges), (std::vector<std::pair<int, int>>{{0, 5}, {6, 19}}));
    EXPECT_EQ(planar.PartitionLights(3, 1, ranges), 2);
    EXPECT_EQ(Pairs(ranges), (std::vector<std::pair<int, int>>{{0, 0}, {1, 1}, {2, 2}}));
    EXPECT_EQ(planar.TargetState(0).drawsInPlace, 1);
    EXPECT_EQ(planar.TargetState(5).drawsInPlace, 0);
}

TEST_F(Compositors, UnlitPlanarDrawsFogAndTheState) {
    LayerVertex model;
    const std::vector<float> quad = UnlitVertices(Rectangle(model, Low, Low, High, High, -50));
    GlApiPatch patch;
    Patch(patch);
    // The range {0, -1} holds no light, which selects the unlit program and the 11-float layout.
    DrawPlanar(quad, 11, {0, -1}, 0, Fog());
    EXPECT_EQ(Log().strides, (std::vector<GLsizei>{44}));
    EXPECT_EQ(Log().lightUploads, 0) << "no light uniform for an unlit draw";
    EXPECT_EQ(Log().programs, (std::vector<GLuint>{PlanarProgram(0, 0), 0})) << "the unlit program, released";
    EXPECT_PIXEL_NEAR(target.Read(), 8, 8, {255, 0, 0, 255});
    const GlStateSnapshot state = GlStateSnapshot::Capture();
    ExpectPassEndState(state);
    EXPECT_EQ(state.blendSrcRgb, GL_ONE);
    EXPECT_EQ(state.blendDstRgb, GL_ONE);
    EXPECT_EQ(state.currentProgram, 0);

    // Linear fog from 0 to 100 towards blue: the quad at 50 from the eye is half fogged.
    Fog fog;
    fog.enabled = true;
    fog.nearDistance = 0;
    fog.farDistance = 100;
    // The temporary array lives until the end of the full expression, so its data pointer is still
    // valid while the four values are copied.
    std::copy_n(std::array<float, 4>{0, 0, 1, 1}.data(), 4, fog.colour);
    target.Clear(0, 0, 0, 0);
    DrawPlanar(quad, 11, {0, -1}, 0, fog);
    // The fog share is (50 - 0) / (100 - 0) = 0.5, so red drops to 127.5 and blue rises to 127.5
    // while alpha stays full. The tolerance of 2 allows for rounding.
    EXPECT_PIXEL_NEAR(target.Read(), 8, 8, {128, 0, 128, 255}, 2);
    // A shader blend (lighten) over the black base gets the same fog after its clamp.
    target.Clear(0, 0, 0, 0);
    DrawPlanar(quad, 11, {0, -1}, 3, fog);
    EXPECT_PIXEL_NEAR(target.Read(), 8, 8, {128, 0, 128, 255}, 2);
}

TEST_F(Compositors, StreamedAndClientVerticesGiveTheSameImage) {
    LayerVertex model;
    model.function = 4; // fill with the tint, per vertex
    std::vector<LayerVertex> vertices;
    // Sixteen cells of 4 x 4 pixels, each with its own tint, so a wrong stride or offset in either
    // vertex path would move or recolour cells and not go unnoticed.
    for (int y = 0; y < Size; y += 4)
        for (int x = 0; x < Size; x += 4) {
            model.tint[0] = x / 16.0f;
            model.tint[1] = y / 16.0f;
            model.tint[2] = 0.5f;
            model.tint[3] = 0.75f;
            const auto cell = Rectangle(model, Low + x, Low + y, Low + x + 4, Low + y + 4, -10);
            vertices.insert(vertices.end(), cell.begin(), cell.end());
        }
    const std::vector<float> unlit = UnlitVertices(vertices);
    ImageRGBA8 images[2];
    // The bool doubles as the image index: 0 holds the client-memory result, 1 the streamed one.
    for (bool stream : {false, true}) {
        renderer->intelGraphics = stream;
        target.Clear(0, 0, 0, 0);
        GlApiPatch patch;
        Patch(patch);
        DrawPlanar(unlit, 11, {0, -1}, 0, Fog());
        images[stream] = target.Read();
        EXPECT_EQ(Log().maps, stream ? 1 : 0);
        // The buffer must be unbound after a streamed draw: while one is bound, GL reads a client
        // vertex pointer as an offset into it.
        EXPECT_EQ(GlStateSnapshot::Capture().arrayBuffer, 0);
    }
    EXPECT_TRUE(ImageNear(images[1], images[0], 0, 0, "stream-vs-client"));
    // Pixel (13, 2) lies in the cell with x = 12, y = 0, whose tint is (0.75, 0, 0.5, 0.75). The
    // target holds colour times alpha: 0.75 x 0.75 x 255 = 143, 0.5 x 0.75 x 255 = 96, and alpha
    // 0.75 x 255 = 191.
    EXPECT_PIXEL_NEAR(images[0], 13, 2, {143, 0, 96, 191}, 1);
}

TEST_F(Compositors, AStreamedBatchIsDrawnInChunksOfWholeTriangles) {
    renderer->intelGraphics = true;
    // All vertices are zero, so the triangles have no area and cover no pixels. Only the chunk
    // sizes matter here.
    const std::vector<float> unlit(300000 * 11, 0.0f);
    GlApiPatch patch;
    Patch(patch);
    DrawPlanar(unlit, 11, {0, -1}, 0, Fog());
    // The buffer of 8640000 bytes has room for 196363 vertices of 44 bytes. Rounded down to a
    // multiple of 3 that is 196362, which leaves 300000 - 196362 = 103638. A chunk that ended
    // inside a triangle would shift the grouping of the vertices after it.
    EXPECT_EQ(Log().draws, (std::vector<GLsizei>{196362, 103638}));
    EXPECT_EQ(Log().maps, 2);
    EXPECT_GE(Log().flushes, 2) << "a flush after each unlit chunk";
    ASSERT_NE(renderer->streamVertexBuffer, nullptr);
    EXPECT_EQ(renderer->streamVertexBuffer->Size(), 8640000u);
}

// One-shot flag between the two hooks below: the storage call sets it and the next error read
// clears it, so exactly one read reports the failure.
bool& FailNextErrorRead() {
    static bool fail = false;
    return fail;
}
void GLAPIENTRY StorageThatRunsOut(GLenum target, GLsizeiptr size, const void* data, GLenum usage) {
    RealGl().BufferData(target, size, data, usage);
    FailNextErrorRead() = true;
}
GLenum GLAPIENTRY ErrorAfterStorage() {
    // The real error is read first in either case, so that GL's own error flag is cleared and
    // can't turn up in a later check.
    const GLenum real = RealGl().GetError();
    if (!FailNextErrorRead())
        return real;
    FailNextErrorRead() = false;
    return GL_OUT_OF_MEMORY;
}

TEST_F(Compositors, AStreamBufferThatCannotBeMadeThrowsAndIsTriedAgainAtTheNextDraw) {
    renderer->intelGraphics = true;
    // An earlier streamed test may have left a buffer in the shared renderer. Without this reset
    // the draw could reuse it and never reach the failing allocation.
    renderer->streamVertexBuffer.reset();
    LayerVertex model;
    const std::vector<float> quad = UnlitVertices(Rectangle(model, Low, Low, High, High, -50));
    {
        // The block limits the hooks to the first draw, so the retry below works with the real
        // entries.
        GlApiPatch patch;
        patch.Table().BufferData = StorageThatRunsOut;
        patch.Table().GetError = ErrorAfterStorage;
        try {
            DrawPlanar(quad, 11, {0, -1}, 0, Fog());
            ADD_FAILURE() << "no exception";
        } catch (const kcore::gl::KtGLexception& e) {
            // 1285 is GL_OUT_OF_MEMORY, 0x0505.
            EXPECT_EQ(e.ErrorCode(), 1285);
        }
    }
    EXPECT_EQ(renderer->streamVertexBuffer, nullptr) << "no buffer kept";
    EXPECT_PIXEL_NEAR(target.Read(), 8, 8, {0, 0, 0, 0}) << "nothing drawn";
    // Drops any program the interrupted draw left current, so that the retry starts like a fresh
    // draw. The streaming flag is still set, so the retry has to make the buffer.
    renderer->shaderManager->ReleaseProgram();
    DrawPlanar(quad, 11, {0, -1}, 0, Fog());
    ASSERT_NE(renderer->streamVertexBuffer, nullptr);
    EXPECT_PIXEL_NEAR(target.Read(), 8, 8, {255, 0, 0, 255});
}

TEST_F(Compositors, ALitPlanarDrawLightsTheLayerAndBindsItsShadowMaps) {
    // An opaque white layer with diffuse 1 facing the eye at z = -100, a point light at z = -50 with
    // linear fall-off over 100: half its light arrives.
    // Light 4 has one map in the green channel of a texture.
    const kcore::gl::KtTexturePtr map = SolidTexture(4, 4, {0, 0, 0, 0});
    const std::vector<float> quad = WhiteLitLayer();
    // Five equal lights, of which the draw takes only the last. One gives 0.4 x 2.5 x 0.5 = 0.5,
    // so 128; all five would saturate to 255. Only light 4 has a shadow map, so the wrap log also
    // shows that the right index was used.
    for (int i = 0; i < 5; ++i)
        lights.Append(PointLight(0, 0, -50, 0.4f, 2, 100));
    auto frustum = std::make_shared<OrthographicViewFrustum>();
    shadowMaps.SetMaps(lights[4]->layerId, {ShadowMapView{frustum, map, 1}});

    // Mode 0 leaves unit 1 free for the shadow map. With mode 4 that unit is taken, so the map
    // moves on to unit 2. Over the black target both modes give the same grey.
    for (int mode : {0, 4}) {
        SCOPED_TRACE(mode);
        target.Clear(0, 0, 0, 0);
        GlApiPatch patch;
        Patch(patch);
        DrawPlanar(quad, 24, {4, 4}, mode, Fog());
        EXPECT_EQ(Log().strides, (std::vector<GLsizei>{96}));
        EXPECT_EQ(Log().programs, (std::vector<GLuint>{PlanarProgram(1, mode), 0})) << "the lit program";
        EXPECT_GT(Log().lightUploads, 0);
        EXPECT_PIXEL_NEAR(target.Read(), 8, 8, {128, 128, 128, 255}, 2);
        // Bound on the first unit free for lights with edge clamping, unbound with GL_CLAMP.
        const GLenum unit = mode == 0 ? GL_TEXTURE1 : GL_TEXTURE2;
        EXPECT_EQ(Log().wraps,
                  (std::vector<std::pair<GLenum, GLint>>{{unit, GL_CLAMP_TO_EDGE}, {unit, GL_CLAMP}}));
        const GlStateSnapshot state = GlStateSnapshot::Capture();
        ExpectPassEndState(state);
        EXPECT_EQ(state.blendSrcRgb, GL_ONE);
        EXPECT_EQ(state.blendDstRgb, GL_ONE);
        EXPECT_EQ(state.currentProgram, 0);
        // The binding query answers for the active unit, so that unit is selected first. The start
        // value -1 keeps a query that writes nothing from passing as 0.
        glActiveTexture(unit);
        GLint bound = -1;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        EXPECT_EQ(bound, 0);
        // The next round expects the layer's unit to be active, and its new log starts from unit
        // 0.
        glActiveTexture(GL_TEXTURE0);
    }
}

TEST_F(Compositors, APlanarRangeOfSeveralLightsIsDrawnLitWhenItsProgramTakesThem) {
    // llvmpipe fits one light into the planar lit program; a GPU with more room fits more. The
    // particle compositor's two-light program of mode 0 stands in for such a planar program (same
    // lit layout), so the planar capacity becomes 2 and a final range can hold two lights.
    BlendTable& table = renderer->planarCompositor->Table();
    const BlendPtr planarLit = table.Find(1, 0);
    const BlendPtr twoLights = renderer->particleCompositor->Table().Find(2, 0);
    // Puts the original blend back in its destructor, so this also happens when an ASSERT returns
    // early. The table belongs to the shared renderer, and later tests need the planar program in
    // it.
    struct Restore {
        BlendTable& table;
        BlendPtr blend;
        ~Restore() { table.Set(1, 0, blend); }
    } restore{table, planarLit};
    table.Set(1, 0, twoLights);
    // The question is about index 2, but the answer follows the program just put in row 1: that
    // row decides the planar capacity.
    ASSERT_EQ(renderer->planarCompositor->LightsPerPass(2, 0), 2);

    const std::vector<float> quad = WhiteLitLayer();
    // Two lights, each bringing a quarter: half the white together, a quarter if only one counted.
    for (int i = 0; i < 2; ++i)
        lights.Append(PointLight(0, 0, -50, 0.2f, 2, 100));
    GlApiPatch patch;
    Patch(patch);
    DrawPlanar(quad, 24, {0, 1}, 0, Fog());
    EXPECT_EQ(Log().strides, (std::vector<GLsizei>{96})) << "the lit layout";
    EXPECT_EQ(Log().programs, (std::vector<GLuint>{twoLights->Program()->Id(), 0})) << "the lit program";
    EXPECT_PIXEL_NEAR(target.Read(), 8, 8, {128, 128, 128, 255}, 2);
    ExpectPassEndState(GlStateSnapshot::Capture());
}

TEST_F(Compositors, TheNormalMatrixTurnsNormalsTheWayTheEyeMatrixTurnsPlanes) {
    // The eye matrix turns the layer 45 degrees about y; the projection turns it back, so the layer
    // still fills the target. The light sits along the turned normal: full diffuse light only if
    // the program turns normals with the inverse transpose (the turn itself); the opposite turn
    // would put the light in the layer's plane.
    const std::vector<float> quad = WhiteLitLayer();
    KtMatrix44_32f eye;
    eye.Rotate(0, 1, 0, float(M_PI / 4));
    const KtMatrix44_32f projection = Projection() * eye.Inverted();
    // The turn takes (0, 0, -100) to about (-70.7, 0, -70.7), and the layer's normal (0, 0, 1) to
    // (s, 0, s). A normal turned the other way would be (-s, 0, s), whose product with the light
    // direction is 0, and the layer would stay black.
    const kcore::matl::KtPoint3_32f centre = kcore::matl::TransformPoint3(eye, {0, 0, -100});
    const float s = std::sqrt(0.5f);
    // The light in world space so that the eye matrix puts it at centre + 1000 (s, 0, s).
    const kcore::matl::KtPoint3_32f light =
        kcore::matl::TransformPoint3(eye.Inverted(), {centre.x + 1000 * s, centre.y, centre.z + 1000 * s});
    // The light ends up at about (0, 0, 900) in world space, 1000 in front of the layer. Fall-off
    // 1 keeps the distance out of the result, so 0.4 x 2.5 = 1 gives full white.
    lights.Append(PointLight(light.x, light.y, light.z, 0.4f, 1, 5000));
    DrawPlanar(quad, 24, {0, 0}, 0, Fog(), eye, projection);
    EXPECT_PIXEL_NEAR(target.Read(), 8, 8, {255, 255, 255, 255}, 2);
}

// A flat draw of the 8 x 8 varied layer at its own pixels over a coloured target, by the lean program
// where nothing but one constant modulation follows the fetch with the normal blend, by the general
// program elsewhere: whichever it takes, the picture is the general program's.
TEST_F(Compositors, AFlatDrawTakesTheLeanProgramOnlyWhereItReadsItsPictureTexelForTexelUntinted) {
    const auto varied = VariedLayer();
    glBindTexture(GL_TEXTURE_2D, varied->Id());
    CompositeSizes sizes = Sizes();
    // Only the source is 8 wide, the base keeps the target's size. Drawn from -4 to 4, each texel
    // then falls on exactly one pixel.
    sizes.sourceContent[0] = sizes.sourceContent[1] = sizes.sourceMap[0] = sizes.sourceMap[1] = 8;
    using Tint = std::array<float, 4>;
    struct Row {
        const char* what;
        int mode;
        float function, filter;
        // The tint of each vertex in turn.
        std::vector<Tint> tints;
        bool lean;
    };
    const Tint white{1, 1, 1, 1}, colour{0.9f, 0.5f, 0.2f, 0.8f};
    // The lean rows have mode 0, filter 0, function 0 or 3 and one tint for all vertices. Each of
    // the others breaks one of these conditions.
    const Row rows[] = {
        {"no texture function", 0, 0, 0, {colour}, true},
        {"modulated by opaque white", 0, 3, 0, {white}, true},
        {"the layer's opacity", 0, 3, 0, {{1, 1, 1, 0.6f}}, true},
        {"modulated by one colour", 0, 3, 0, {colour}, true},
        {"modulated by colours that differ", 0, 3, 0, {colour, white}, false},
        {"colourised", 0, 1, 0, {colour}, false},
        {"tinted by lightness", 0, 2, 0, {colour}, false},
        {"filled with the tint", 0, 4, 0, {colour}, false},
        {"resampled", 0, 0, 1, {white}, false},
        {"added", 2, 0, 0, {white}, false},
        {"screened", 4, 0, 0, {white}, false},
    };
    RenderSettings& settings = *renderer->renderSettings;
    const auto draw = [&](const Row& row, bool lean) {
        // The setting only permits the lean program; the compositor still decides by the row. With
        // it off, the same draw gives the general program's picture to compare with.
        settings.leanLayerDraws = lean;
        target.Clear(40 / 255.0f, 160 / 255.0f, 90 / 255.0f, 200 / 255.0f);
        std::vector<float> vertices;
        const std::vector<LayerVertex> corners = Rectangle({}, -4, -4, 4, 4, 0);
        for (std::size_t i = 0; i < corners.size(); ++i) {
            // Six corners take the tints in turn: one tint gives a uniform quad, two alternate, so
            // the colour varies inside each triangle.
            const Tint& tint = row.tints[i % row.tints.size()];
            // The flat layout has 10 floats and no z: position, texture coordinates, function,
            // filter and tint.
            vertices.insert(vertices.end(), {corners[i].x, corners[i].y, corners[i].s, corners[i].t,
                                             row.function, row.filter, tint[0], tint[1], tint[2], tint[3]});
        }
        // The counter runs on over the renderer's life, so the draw is judged by the difference.
        const std::uint64_t before = renderer->layersDrawnLean;
        renderer->planarCompositor->DrawFlat(*renderer, *renderer->shaderManager, Projection(),
                                             KtMatrix44_32f(), vertices.data(), 6, sizes, row.mode);
        // Switched back on because the settings belong to the shared renderer.
        settings.leanLayerDraws = true;
        return std::pair{target.Read(), renderer->layersDrawnLean - before};
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const auto [general, generalDraws] = draw(row, false);
        const auto [lean, leanDraws] = draw(row, true);
        EXPECT_EQ(generalDraws, 0u);
        EXPECT_EQ(leanDraws, row.lean ? 1u : 0u);
        ASSERT_EQ(general.data.size(), lean.data.size());
        int worst = 0;
        for (std::size_t i = 0; i < general.data.size(); ++i)
            worst = std::max(worst, std::abs(int(general.data[i]) - int(lean.data[i])));
        EXPECT_LE(worst, 1);
        // The target was cleared to green 160. Without this check, two draws that both left the
        // target untouched would count as equal pictures.
        EXPECT_NE(general.At(8, 8)[1], 160) << "the layer shows";
        ExpectPassEndState(GlStateSnapshot::Capture());
    }
}

TEST_F(Compositors, AParticleBlendStaysCurrentUntilTheNextProgram) {
    for (int i = 0; i < 3; ++i)
        lights.Append(PointLight(0, 0, -50, 0.4f, 1, 100));
    LayerVertex model;
    model.diffuse = 1;
    model.isIllum = 0.4f;
    const std::vector<float> quad = LitVertices(Rectangle(model, Low, Low, High, High, -100));
    ShaderManager& manager = *renderer->shaderManager;
    GlApiPatch patch;
    Patch(patch);
    renderer->particleCompositor->DrawTriangles(*renderer, manager, lights, {0, 2}, &shadowMaps, nullptr,
                                                Projection(), KtMatrix44_32f(), quad.data(), 6, Sizes(), 0,
                                                Fog());
    EXPECT_EQ(manager.CurrentProgram(), renderer->particleCompositor->Table().Find(3, 0)->Program())
        << "3 lights use the 4-light program";
    EXPECT_TRUE(Log().wraps.empty()) << "no shadow texture";
    EXPECT_TRUE(glIsEnabled(GL_BLEND)) << "the blend stays current";
    // Three lights of 0.4 x 2.5 each, unattenuated, saturate the white layer.
    EXPECT_PIXEL_NEAR(target.Read(), 8, 8, {255, 0, 0, 255}, 2);

    // An unbind ends the blend, so the table draw after it does not blend; so does the switch to
    // the table program itself.
    manager.Unbind();
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    FillRectangle(Size, Size, manager, 0, 0, 0, 0, 1, 0.5f);
    // Exactly the fill's own colour and alpha: nothing of the red layer underneath is mixed in, so
    // blending was off.
    EXPECT_PIXEL_NEAR(target.Read(), 8, 8, {0, 0, 255, 128}, 1);
    renderer->particleCompositor->DrawTriangles(*renderer, manager, lights, {0, 2}, &shadowMaps, nullptr,
                                                Projection(), KtMatrix44_32f(), quad.data(), 6, Sizes(), 0,
                                                Fog());
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    // No unbind this time: making the fill's program current must by itself end the particle
    // blend.
    FillRectangle(Size, Size, manager, 0, 0, 0, 0, 1, 0.5f);
    EXPECT_PIXEL_NEAR(target.Read(), 8, 8, {0, 0, 255, 128}, 1);
    ExpectPassEndState(GlStateSnapshot::Capture());

    // Laid over the logging patch, which is still in place. The counting wrappers forward straight
    // to the real entries, so these calls don't reach the log.
    GlApiPatch counting;
    CountEveryGlCall(counting);
    renderer->particleCompositor->DrawFlat(*renderer, manager, Projection(), KtMatrix44_32f(), quad.data(), 6,
                                           Sizes(), 0);
    EXPECT_EQ(GlCalls(), 0) << "the particle compositor has no flat draw";
    // A call through the table that must be counted. Without it, the zero above could also mean
    // that the wrappers were never installed.
    kcore::gl::Gl().Flush();
    EXPECT_EQ(GlCalls(), 1) << "the counting table counts";
}

} // namespace
