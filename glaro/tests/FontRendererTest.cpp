// The font renderer on llvmpipe: its two glyph programs, the flat text pass and the lit glyph draw,
// drawing the stand-in font's 8 x 12 boxes into a 128 x 64 target, so the pictures show the layout
// and not any font's shapes.

#include "GlTest.h"
#include "TextTestSupport.h"

#include <core/RenderHelpers.h>
#include <core/ShaderManager.h>
#include <gl/KtFrameBuffer.h>
#include <glaro/gl/KtTexture.h>
#include <text/FontRenderer.h>

#include <project/FontCache.h>
#include <project/LightLayer.h>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using namespace oxel::glaro::lib;
using glaro::testing::GlApiPatch;
using glaro::testing::ImageRGBA8;
using glaro::testing::ReadTexture;
using glaro::testing::RealGl;
using kcore::matl::KtMatrix44_32f;
using oxel::project::TextLayer;
using texttest::Format;
using texttest::MakeLayer;
using texttest::StandInGlyphs;

namespace {

// Most layers are laid out in a box of this same size and drawn with a pixel projection, so one
// layout unit is one pixel and the expected coordinates can be worked out by hand.
constexpr int Width = 128;
constexpr int Height = 64;

// Every call of the wrapped entries, by location.
struct Calls {
    // Number of uploads to each uniform location; the colour values themselves are not kept.
    std::map<GLint, int> colours;
    // The pen's x position from each cursor matrix sent, in drawing order.
    std::vector<float> cursorX;
    // Must be set by the test before it draws. The initial -1 matches no active uniform, so until
    // then no positions are recorded, and assigning a fresh Calls brings it back to -1.
    GLint cursorLocation = -1;
    int draws = 0;
    // The entries of this list and of the two AtDraw lists belong together by index: entry n
    // describes the state at draw n.
    std::vector<GLint> drawPrograms;
    // The functions that were set, in order of the calls, whether or not a draw followed.
    std::vector<std::pair<GLenum, GLenum>> blendFunctions;
    std::vector<bool> blendingAtDraw;
    std::vector<std::pair<GLenum, GLenum>> blendFactorsAtDraw;
};
// The GL entries are plain functions without a user pointer, so the replacements reach their
// records through this one shared object. SetUp empties it, and tests do so again between their
// steps.
Calls& Recorded() {
    static Calls calls;
    return calls;
}
// Counts the upload and passes it on, so the picture stays the same as without the patch.
void GLAPIENTRY RecordColour(GLint location, GLsizei count, const GLfloat* value) {
    ++Recorded().colours[location];
    RealGl().Uniform4fv(location, count, value);
}
void GLAPIENTRY RecordMatrix(GLint location, GLsizei count, GLboolean transpose, const GLfloat* value) {
    // Matrices arrive in column order, so element 12 is the x translation. Other matrix uniforms
    // go through the same entry and have to be filtered out by location.
    if (location == Recorded().cursorLocation)
        Recorded().cursorX.push_back(value[12]);
    RealGl().UniformMatrix4fv(location, count, transpose, value);
}
void GLAPIENTRY RecordDraw(GLenum mode, GLint first, GLsizei count) {
    ++Recorded().draws;
    // The state is read before the draw and through the real table, so the queries do not run into
    // patched entries.
    GLint program = 0;
    RealGl().GetIntegerv(GL_CURRENT_PROGRAM, &program);
    Recorded().drawPrograms.push_back(program);
    Recorded().blendingAtDraw.push_back(RealGl().IsEnabled(GL_BLEND) == GL_TRUE);
    GLint source = 0, destination = 0;
    RealGl().GetIntegerv(GL_BLEND_SRC_RGB, &source);
    RealGl().GetIntegerv(GL_BLEND_DST_RGB, &destination);
    Recorded().blendFactorsAtDraw.emplace_back(GLenum(source), GLenum(destination));
    RealGl().DrawArrays(mode, first, count);
}
// Notes the pair before forwarding it; RecordDraw tells which function was really in force at a
// draw.
void GLAPIENTRY RecordBlendFunction(GLenum source, GLenum destination) {
    Recorded().blendFunctions.emplace_back(source, destination);
    RealGl().BlendFunc(source, destination);
}

class FontRendering : public glaro::testing::GlTest {
protected:
    // One font cache serves the whole suite. It is dropped explicitly after the last test, not
    // left to the destruction of statics at exit.
    static void SetUpTestSuite() { fontCache_ = std::make_shared<oxel::project::FontCache>(); }
    static void TearDownTestSuite() { fontCache_.reset(); }

    void SetUp() override {
        GlTest::SetUp();
        shaders = std::make_shared<ShaderManager>(false);
        renderer = std::make_unique<FontRenderer>(fontCache_);
        renderer->layout = std::make_shared<TextLayout>(glyphs);
        target = std::make_shared<kcore::gl::KtTexture>(GL_TEXTURE_2D, GL_RGBA, Width, Height, GL_RGBA,
                                                        GL_UNSIGNED_BYTE, GL_NEAREST);
        frameBuffer = std::make_shared<kcore::gl::KtFrameBuffer>();
        // Bound before attaching, since GL attaches to the bound framebuffer, and the viewport and
        // clear that follow must meet the target.
        frameBuffer->Bind();
        frameBuffer->AttachTexture(target, GL_COLOR_ATTACHMENT0_EXT);
        glViewport(0, 0, Width, Height);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        // Drops what an earlier test recorded, as the records outlive the fixture.
        Recorded() = Calls();
    }
    void TearDown() override {
        // The target is detached and framebuffer 0 bound before the framebuffer object is dropped,
        // and the renderer goes before the base class's own teardown.
        frameBuffer->DetachTexture(GL_COLOR_ATTACHMENT0_EXT);
        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
        frameBuffer.reset();
        renderer.reset();
        GlTest::TearDown();
    }

    // The pixel projection of the target, as a matrix for column vectors.
    static KtMatrix44_32f Projection() {
        // The viewport helper writes the floats in GL's column order, while the matrix class takes
        // them by rows; hence the transposition at the end.
        float columns[16];
        SetOrthographicViewport(Width, Height, Width, Height, 1.0f, columns);
        std::array<float, 16> elements;
        std::copy(columns, columns + 16, elements.begin());
        return KtMatrix44_32f(elements).Transposed();
    }
    // The text box is laid out around the layer's origin: the base matrix puts its corner at (0, 0).
    static KtMatrix44_32f Base() { return KtMatrix44_32f::Translation(Width / 2.0f, Height / 2.0f, 0.0f); }

    void DrawFlat(const oxel::project::TextLayerPtr& layer) {
        renderer->FlatTextProgram().DrawText(nullptr, *shaders, Projection(), Base(), layer);
    }

    static std::shared_ptr<oxel::project::FontCache> fontCache_;
    // The layout keeps using this object: a test may change it after SetUp, as with the missing
    // characters, and the next drawing follows.
    StandInGlyphs glyphs;
    std::shared_ptr<ShaderManager> shaders;
    std::unique_ptr<FontRenderer> renderer;
    kcore::gl::KtTexturePtr target;
    kcore::gl::KtFrameBufferPtr frameBuffer;
};
// Storage for the static member; SetUpTestSuite fills it.
std::shared_ptr<oxel::project::FontCache> FontRendering::fontCache_;

TextLayer::FormatPtr Coloured(float r, float g, float b, float a, float strokeWidth = 0.0f,
                              kcore::KtColorRGBA_32f stroke = kcore::KtColorRGBA_32f{1, 0, 0, 1}) {
    auto format = Format(14, 0.0f, 0.0f, strokeWidth);
    format->FillColor = kcore::KtColorRGBA_32f{r, g, b, a};
    format->StrokeColor = stroke;
    return format;
}

// White, and with a reach far beyond the few hundred units of these scenes, so the distance cannot
// put a glyph out of the light's range.
LightDataPtr PointLight(float x, float y, float z) {
    auto light = std::make_shared<LightData>(
        oxel::project::LightLayer::Create(L"light", oxel::project::LightLayer::Point),
        KtMatrix44_32f::Translation(x, y, z), 0);
    light->visible = true;
    light->color = kcore::KtColorRGBA_32f{1, 1, 1, 1};
    light->intensity = 0.4f;
    light->reach = 10000.0f;
    return light;
}

} // namespace

TEST_F(FontRendering, ProgramsAndTheirUniforms) {
    // Index 0 is the unlit program of the flat pass, index 1 the lit one. The other arrays of the
    // renderer use the same index.
    ASSERT_TRUE(renderer->programs[0] && renderer->programs[1]);
    for (int variant : {0, 1}) {
        const GlyphProgramLocations& at = renderer->locations[std::size_t(variant)];
        EXPECT_GE(at.clipEyeMatrix, 0);
        EXPECT_GE(at.eyeMatrix, 0);
        EXPECT_GE(at.fontFillColor, 0);
        EXPECT_GE(at.cursorMatrix, 0);
        EXPECT_GE(renderer->fogUniforms[std::size_t(variant)][0], 0);
    }
    // GL reports -1 for a uniform the program does not have: the unlit one does no shading and so
    // needs no normals.
    EXPECT_EQ(renderer->locations[0].normalMatrix, -1);
    EXPECT_GE(renderer->locations[1].normalMatrix, 0);
    for (const std::int32_t location : renderer->materialUniforms)
        EXPECT_GE(location, 0);
    ASSERT_GE(renderer->lightUniforms->size(), 16u);
    EXPECT_GE((*renderer->lightUniforms)[LightTypeEntry], 0);
    EXPECT_EQ(renderer->LightCapacity(), 1) << "the glyph light source takes one light per draw";
    EXPECT_TRUE(renderer->font);

    // With the log switch on: the heading once and a closing line per program.
    LogShaders = true;
    ::testing::internal::CaptureStdout();
    // A second renderer, because the fixture's built its programs before the switch was on.
    FontRenderer logged(fontCache_);
    const std::string out = ::testing::internal::GetCapturedStdout();
    // Switched off again before the checks, since the flag is global and would make later
    // renderers print too.
    LogShaders = false;
    EXPECT_EQ(logged.layout.get(), &logged.font->Layout()) << "the font's own layout by default";
    std::map<std::string, int> lines;
    std::istringstream stream(out);
    // Counts equal lines, so a heading printed once per program would show up as 2.
    for (std::string line; std::getline(stream, line);)
        ++lines[line];
    EXPECT_EQ(lines[" FontRenderer Log "], 1);
    EXPECT_EQ(lines[" End FontRenderer Log "], 2);
    ::testing::internal::CaptureStdout();
    FontRenderer quiet(fontCache_);
    EXPECT_TRUE(::testing::internal::GetCapturedStdout().empty());
}

TEST_F(FontRendering, FlatTextMatchesItsGolden) {
    // A white line of two glyphs; a centred line whose glyphs are green with a red stroke of 2.
    auto layer = MakeLayer(Width, Height, u"ab", Coloured(1, 1, 1, 1));
    // Ends the first line and centres the one it starts; the characters appended after it belong
    // to that second line.
    layer->AppendToken(TextLayer::CreateParagraphToken(TextLayer::Center, kcore::KtID()));
    for (const char16_t c : {u'c', u'd'})
        layer->AppendToken(TextLayer::CreateCharToken(c, Coloured(0, 1, 0, 1, 2.0f), kcore::KtID()));
    DrawFlat(layer);
    const ImageRGBA8 image = ReadTexture(*target);
    EXPECT_TRUE(glaro::testing::MatchesGolden(image, GLARO_GOLDEN_DIR, "flat-text", 1, 0));
    // Line 0: baseline 64 - 14, glyphs at x 0 and 10. Line 1: 20 wide, centred, baseline 36.
    EXPECT_PIXEL_NEAR(image, 4, 56, {255, 255, 255, 255});
    EXPECT_PIXEL_NEAR(image, 14, 56, {255, 255, 255, 255});
    // The boxes are 8 wide and the advance is 10, so the first glyph covers x 0 to 8 and the
    // second starts at 10; pixel 9 lies in the gap.
    EXPECT_PIXEL_NEAR(image, 9, 56, {0, 0, 0, 0});
    // The centred line starts at (128 - 20) / 2 = 54, so its first box covers x 54 to 62 and y 36
    // to 48, and this pixel is well inside.
    EXPECT_PIXEL_NEAR(image, 58, 42, {0, 255, 0, 255});
    EXPECT_PIXEL_NEAR(image, 53, 42, {255, 0, 0, 255}) << "the stroke reaches one unit beyond the box";
    // A stroke of width 2 lies half outside the box and reaches down to x 53, so 51 stays empty.
    EXPECT_PIXEL_NEAR(image, 51, 42, {0, 0, 0, 0});
    // Below the second baseline of 36, even with one unit of stroke.
    EXPECT_PIXEL_NEAR(image, 58, 30, {0, 0, 0, 0});

    const auto state = glaro::testing::GlStateSnapshot::Capture();
    glaro::testing::ExpectPassEndState(state);
    // The flat pass leaves the additive blend function set behind it.
    EXPECT_EQ(state.blendSrcRgb, GL_ONE);
    EXPECT_EQ(state.blendDstRgb, GL_ONE);
    EXPECT_EQ(state.currentProgram, 0);
}

TEST_F(FontRendering, ColoursAreSentOnlyWhenTheyChange) {
    GlApiPatch patch;
    patch.Table().Uniform4fv = RecordColour;
    const GLint colour = renderer->locations[0].fontFillColor;

    DrawFlat(MakeLayer(Width, Height, u"abc", Coloured(1, 1, 1, 1)));
    // Three glyphs of one colour share a single upload.
    EXPECT_EQ(Recorded().colours[colour], 1);

    // A stroke in another colour: fill, stroke, fill, stroke.
    Recorded() = Calls();
    DrawFlat(MakeLayer(Width, Height, u"ab", Coloured(1, 1, 1, 1, 1.0f)));
    // Fill and stroke alternate within each glyph, so no upload can be saved: two glyphs with two
    // colours each.
    EXPECT_EQ(Recorded().colours[colour], 4);

    // The first glyph of a layer always sends its colour, even transparent black.
    Recorded() = Calls();
    DrawFlat(MakeLayer(Width, Height, u"a", Coloured(0, 0, 0, 0)));
    EXPECT_EQ(Recorded().colours[colour], 1);
}

TEST_F(FontRendering, GlyphsAreSkippedOrStoppedWhereTheLayoutSaysSo) {
    GlApiPatch patch;
    patch.Table().UniformMatrix4fv = RecordMatrix;
    patch.Table().DrawArrays = RecordDraw;
    // The location belongs to the unlit program, the one the flat pass draws with.
    Recorded().cursorLocation = renderer->locations[0].cursorMatrix;

    // 'q' is in no font: not drawn, and the pen does not move for it.
    glyphs.missing = {u'q'};
    DrawFlat(MakeLayer(Width, Height, u"aqb"));
    // The second glyph drawn stands at 10, directly after the first; had the missing one moved the
    // pen, it would stand at 20.
    EXPECT_EQ(Recorded().cursorX, (std::vector<float>{0.0f, 10.0f}));
    EXPECT_EQ(Recorded().draws, 2);

    // A first line as tall as the box draws nothing.
    Recorded() = Calls();
    // Needed again because the fresh record has lost the location.
    Recorded().cursorLocation = renderer->locations[0].cursorMatrix;
    // The box is 14 high and a line of this size takes 14, so even the first line finds no room.
    DrawFlat(MakeLayer(Width, 14, u"ab"));
    EXPECT_EQ(Recorded().draws, 0);

    // Fill lists of fewer than three vertices are not drawn; 7 floats draw one triangle.
    Recorded() = Calls();
    // The vertex lists are written by hand below, which lets the test give counts that a regular
    // fill would not have.
    CharacterOutline glyph(u'x', L"", 14, GlyphPoint(10, 0), GlyphPoint(0, 0), GlyphPoint(8, 12), {},
                           {GlyphPolygon(GlyphPoints{{0, 0}, {1, 0}, {0, 1}}, 1.0f),
                            GlyphPolygon(GlyphPoints{{0, 0}, {1, 0}, {0, 1}}, 1.0f)});
    // Five floats are two whole vertices and a stray one: too few for a triangle.
    glyph.polygons[0].triangleVertices = {0, 0, 1, 0, 0};
    // Seven floats are three whole vertices; the last float has no partner and is ignored.
    glyph.polygons[1].triangleVertices = {0, 0, 1, 0, 0, 1, 5};
    DrawGlyphFill(glyph, nullptr);
    EXPECT_EQ(Recorded().draws, 1);
}

TEST_F(FontRendering, LitGlyphsChooseTheirProgramByTheLightRange) {
    GlApiPatch patch;
    patch.Table().DrawArrays = RecordDraw;
    patch.Table().BlendFunc = RecordBlendFunction;
    auto layer = MakeLayer(Width, Height, u"ab", Coloured(1, 1, 1, 1));
    // The eye matrix moves the text 200 units back and the clip matrix moves it forward again
    // before projecting, so the product is the plain pixel projection. Glyphs land on the same
    // pixels as in the flat pass, while shading still sees a viewer at a distance.
    const KtMatrix44_32f eye = KtMatrix44_32f::Translation(0, 0, -200);
    const KtMatrix44_32f clip = Projection() * KtMatrix44_32f::Translation(0, 0, 200);
    const float size[2] = {float(Width), float(Height)};
    LightList lights;
    // Over the middle of the target, 100 units in front of the plane of the text.
    lights.Append(PointLight(64, 32, 100));
    MaterialProperties properties;
    const Fog fog;

    // An empty range: the unlit program.
    renderer->DrawLitGlyphs(nullptr, *shaders, 0, size, clip, eye, Base(), layer, lights, LightRange{0, -1},
                            nullptr, properties, nullptr, GL_TEXTURE1, fog, true, true);
    // Two glyphs without a stroke give two draws; asserted before the list is indexed.
    ASSERT_EQ(Recorded().drawPrograms.size(), 2u);
    EXPECT_EQ(GLuint(Recorded().drawPrograms[0]), renderer->programs[0]->Id());
    EXPECT_PIXEL_NEAR(ReadTexture(*target), 4, 56, {255, 255, 255, 255});

    // A range but a material neither lit nor shadowed: the lit program with no light loaded.
    Recorded() = Calls();
    // The range holds one light, and that alone picks the lit program; the material decides only
    // whether the light is loaded.
    renderer->DrawLitGlyphs(nullptr, *shaders, 2, size, clip, eye, Base(), layer, lights, LightRange{0, 0},
                            nullptr, properties, nullptr, GL_TEXTURE1, fog, true, true);
    EXPECT_EQ(GLuint(Recorded().drawPrograms[0]), renderer->programs[1]->Id());
    const GLuint lit = renderer->programs[1]->Id();
    // GL leaves a variable alone when a query fails, so starting from -1 keeps a failed query from
    // passing as 0. The flag below does the same.
    GLfloat type = -1;
    glGetUniformfv(lit, (*renderer->lightUniforms)[LightTypeEntry], &type);
    EXPECT_EQ(type, 0.0f);
    GLint flag = -1;
    glGetUniformiv(lit, (*renderer->lightUniforms)[UsePrevLightMapEntry], &flag);
    EXPECT_EQ(flag, 0);
    glGetUniformiv(lit, (*renderer->lightUniforms)[IsFinalPassEntry], &flag);
    EXPECT_EQ(flag, 0);
    // Blend mode 2 sets the additive function itself, whatever was set before.
    EXPECT_EQ(Recorded().blendFunctions.front(), std::make_pair(GLenum(GL_ONE), GLenum(GL_ONE)));

    // Lit: the light is loaded and the glyphs are shaded, with the fill's alpha.
    glClear(GL_COLOR_BUFFER_BIT);
    // From here on the same range is used with a lit material, so any difference from the previous
    // draw comes from the material.
    properties.illuminated = true;
    properties.ambient = 0.1f;
    properties.diffuse = 1.0f;
    renderer->DrawLitGlyphs(nullptr, *shaders, 0, size, clip, eye, Base(), layer, lights, LightRange{0, 0},
                            nullptr, properties, nullptr, GL_TEXTURE1, fog, true, true);
    glGetUniformfv(lit, (*renderer->lightUniforms)[LightTypeEntry], &type);
    EXPECT_EQ(type, float(oxel::project::LightLayer::Point));
    glGetUniformiv(lit, (*renderer->lightUniforms)[IsFinalPassEntry], &flag);
    // The light in the range now counts as the final pass; without a loaded light the flag was 0.
    EXPECT_EQ(flag, 1);
    const ImageRGBA8 image = ReadTexture(*target);
    // Alpha must be the fill's 1.0 whatever the light does, while the colour depends on the
    // shading and is only required to be above 0.
    EXPECT_EQ(image.At(4, 56)[3], 255);
    EXPECT_GT(image.At(4, 56)[0], 0);
    // The two boxes end at x 18, so this pixel has to stay as cleared.
    EXPECT_EQ(image.At(30, 56)[3], 0);

    // Blend mode 1 draws with the blend function set before, and leaves it set.
    Recorded() = Calls();
    // A function that keeps the target unchanged and differs from the additive one, so it is easy
    // to tell whether the draw replaced it.
    kcore::gl::Gl().BlendFunc(GL_ZERO, GL_ONE);
    renderer->DrawLitGlyphs(nullptr, *shaders, 1, size, clip, eye, Base(), layer, lights, LightRange{0, -1},
                            nullptr, properties, nullptr, GL_TEXTURE1, fog, true, true);
    EXPECT_EQ(Recorded().blendFactorsAtDraw, (std::vector<std::pair<GLenum, GLenum>>(2, {GL_ZERO, GL_ONE})));
    EXPECT_EQ(Recorded().blendingAtDraw, std::vector<bool>(2, true)) << "blending is on for the draws";
    GLint source = 0;
    glGetIntegerv(GL_BLEND_SRC_RGB, &source);
    EXPECT_EQ(source, GL_ZERO);
    // Puts the additive function back before the end state is captured.
    kcore::gl::Gl().BlendFunc(GL_ONE, GL_ONE);

    const auto state = glaro::testing::GlStateSnapshot::Capture();
    glaro::testing::ExpectPassEndState(state);
    EXPECT_EQ(state.currentProgram, 0);
    EXPECT_EQ(state.activeTexture, GL_TEXTURE0);
    // The range names lights 0 to 3 but the list holds one, so the access past its end throws.
    EXPECT_THROW(renderer->DrawLitGlyphs(nullptr, *shaders, 0, size, clip, eye, Base(), layer, lights,
                                         LightRange{0, 3}, nullptr, properties, nullptr, GL_TEXTURE1, fog,
                                         true, true),
                 std::out_of_range);
    // Undone by hand, so that neither a program nor blending left by the interrupted draw carries
    // over.
    shaders->Unbind();
    glDisable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
}

TEST_F(FontRendering, UniformsLeftByTheFlatPassAndSetByTheLitDraw) {
    EXPECT_EQ(renderer->lightUniforms->size(), 27u);
    // The limit is the driver's number of fragment texture units, but at most 16; the test
    // computes it in the same way, so it holds on drivers with fewer or more.
    EXPECT_EQ(renderer->lightSource->Limits().textureUnits, std::min(16, [] {
                  GLint units = 0;
                  glGetIntegerv(GL_MAX_TEXTURE_IMAGE_UNITS, &units);
                  return int(units);
              }()));

    // The flat pass: identity eye matrix and no fog.
    DrawFlat(MakeLayer(Width, Height, u"a", Coloured(1, 1, 1, 1)));
    const GLuint flat = renderer->programs[0]->Id();
    float eye[16], fog[4];
    glGetUniformfv(flat, renderer->locations[0].eyeMatrix, eye);
    // Indices 0, 5, 10 and 15 are the diagonal, the multiples of 5.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(eye[i], i % 5 == 0 ? 1.0f : 0.0f) << i;
    for (const std::int32_t location : renderer->fogUniforms[0]) {
        glGetUniformfv(flat, location, fog);
        // Every fog uniform is sent as zeros, which overwrites what an earlier draw with fog may
        // have left in the program.
        EXPECT_EQ(std::vector<float>(fog, fog + 4), std::vector<float>(4, 0.0f));
    }

    // The lit draw's material flags (illuminated, shadow receiver) and fog kind.
    auto layer = MakeLayer(Width, Height, u"a", Coloured(1, 1, 1, 1));
    const float size[2] = {float(Width), float(Height)};
    const KtMatrix44_32f eyeMatrix = KtMatrix44_32f::Translation(0, 0, -200);
    const KtMatrix44_32f clip = Projection() * KtMatrix44_32f::Translation(0, 0, 200);
    LightList lights;
    lights.Append(PointLight(64, 32, 100));
    Fog exponential;
    // Enabled with falloff 1, this fog must arrive as kind 2; the zeros of the flat pass stand for
    // no fog.
    exponential.enabled = true;
    exponential.falloff = 1;
    struct Case {
        const char* name;
        bool illuminated, billboarded, receiver, lightsOn, shadowsOn;
        // The expected flags. x is 1 for a lit material, 0.8 when its lights are billboarded and 0
        // when lights are off or the material is unlit; y is 1 only for a receiver with shadows
        // on.
        float x, y;
    } cases[] = {
        {"illuminated", true, false, false, true, true, 1.0f, 0.0f},
        {"illuminated, billboarded lights", true, true, false, true, true, 0.8f, 0.0f},
        {"lights off", true, false, true, false, true, 0.0f, 1.0f},
        {"receiver with shadows off", false, false, true, true, false, 0.0f, 0.0f},
    };
    const GLuint lit = renderer->programs[1]->Id();
    // The light range stays the same throughout, so the lit program is drawn with in each case and
    // its uniforms can be read back.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MaterialProperties properties;
        properties.illuminated = c.illuminated;
        properties.billboardedLights = c.billboarded;
        properties.receiveShadows = c.receiver;
        renderer->DrawLitGlyphs(nullptr, *shaders, 0, size, clip, eyeMatrix, Base(), layer, lights,
                                LightRange{0, 0}, nullptr, properties, nullptr, GL_TEXTURE1, exponential,
                                c.lightsOn, c.shadowsOn);
        // Neither -1 is an expected value, so a failed query cannot pass.
        float flags[2] = {-1, -1};
        glGetUniformfv(lit, renderer->materialUniforms[3], flags);
        EXPECT_EQ(flags[0], c.x);
        EXPECT_EQ(flags[1], c.y);
        glGetUniformfv(lit, renderer->fogUniforms[1][0], fog);
        // The fourth component carries the kind and does not depend on the material, so it is the
        // same in all cases.
        EXPECT_EQ(fog[3], 2.0f);
    }
}

TEST_F(FontRendering, ATransparentFillStaysTransparentLitOrNot) {
    // Blend mode 2 adds the program's output to a cleared target, so the target shows it.
    auto layer = MakeLayer(Width, Height, u"a", Coloured(1, 0, 0, 0));
    const float size[2] = {float(Width), float(Height)};
    const KtMatrix44_32f eye = KtMatrix44_32f::Translation(0, 0, -200);
    const KtMatrix44_32f clip = Projection() * KtMatrix44_32f::Translation(0, 0, 200);
    LightList lights;
    // Right above the pixel that is read and close to it, with full specular below, so a highlight
    // that ignored the fill's alpha would show there.
    lights.Append(PointLight(4, 56, 30));
    MaterialProperties properties;
    properties.illuminated = true;
    properties.ambient = 0.5f;
    properties.diffuse = 1.0f;
    properties.specular = 1.0f;
    // The empty range takes the unlit program and the other the lit one, so both are held to the
    // same rule.
    for (const LightRange range : {LightRange{0, -1}, LightRange{0, 0}}) {
        SCOPED_TRACE(range.last);
        // Needed for each range, because the draws add to what the target holds.
        glClear(GL_COLOR_BUFFER_BIT);
        renderer->DrawLitGlyphs(nullptr, *shaders, 2, size, clip, eye, Base(), layer, lights, range, nullptr,
                                properties, nullptr, GL_TEXTURE1, Fog(), true, true);
        EXPECT_EQ(ReadTexture(*target).At(4, 56)[3], 0);
    }
    // The same glyph opaque does reach the target, so the pixel is inside it.
    layer = MakeLayer(Width, Height, u"a", Coloured(1, 0, 0, 1));
    glClear(GL_COLOR_BUFFER_BIT);
    renderer->DrawLitGlyphs(nullptr, *shaders, 2, size, clip, eye, Base(), layer, lights, LightRange{0, -1},
                            nullptr, properties, nullptr, GL_TEXTURE1, Fog(), true, true);
    EXPECT_PIXEL_NEAR(ReadTexture(*target), 4, 56, {255, 0, 0, 255});
}

TEST_F(FontRendering, AStreamBufferSmallerThanTheFillDrawsItInWholeTriangleChunks) {
    GlApiPatch patch;
    patch.Table().DrawArrays = RecordDraw;
    // Five triangles of a 10 x 10 square's strips through a buffer of two triangles: three draws.
    std::vector<float> fill;
    // Triangle k has its corners at (2k, 0), (2k + 2, 0) and (2k, 10), so each stands in its own
    // strip and a lost chunk leaves a strip empty.
    for (int k = 0; k < 5; ++k) {
        const float x = 2.0f * float(k);
        for (const float v : {x, 0.0f, x + 2, 0.0f, x, 10.0f})
            fill.push_back(v);
    }
    // Makes 31 floats of which 30, or 15 vertices, can be used.
    fill.push_back(7.0f); // a stray float after the last whole vertex
    CharacterOutline glyph(u'x', L"", 14, GlyphPoint(10, 0), GlyphPoint(0, 0), GlyphPoint(10, 10), {},
                           {GlyphPolygon(GlyphPoints{{0, 0}, {10, 0}, {0, 10}}, 1.0f)});
    glyph.polygons[0].triangleVertices = fill;
    // Twelve floats are six vertices, or two triangles, so the five triangles go out as 2 + 2 + 1.
    // A chunk that ended inside a triangle would join corners of different ones.
    const auto stream = std::make_shared<kcore::gl::KtVertexBufferObject>(GL_ARRAY_BUFFER, 12 * sizeof(float),
                                                                          GL_STREAM_DRAW);

    // The glyph is drawn without a text layer, so the test binds the program and sets the colour
    // and matrices that a text pass would otherwise supply.
    shaders->UseProgram(renderer->programs[0]);
    const float red[4] = {1, 0, 0, 1};
    glUniform4fv(renderer->locations[0].fontFillColor, 1, red);
    float columns[16];
    SetOrthographicViewport(Width, Height, Width, Height, 1.0f, columns);
    // Sent as it is, without transposing: the helper's floats are already in column order.
    glUniformMatrix4fv(renderer->locations[0].clipEyeMatrix, 1, GL_FALSE, columns);
    // With identity for the cursor and the eye, glyph units are target pixels.
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    glUniformMatrix4fv(renderer->locations[0].cursorMatrix, 1, GL_FALSE, identity);
    glUniformMatrix4fv(renderer->locations[0].eyeMatrix, 1, GL_FALSE, identity);
    DrawGlyphFill(glyph, stream.get());
    shaders->ReleaseProgram();
    EXPECT_EQ(Recorded().draws, 3);
    GLint bound = -1;
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &bound);
    EXPECT_EQ(bound, 0) << "client arrays can follow";
    // Each triangle's left half is red: every chunk reached the target.
    const ImageRGBA8 image = ReadTexture(*target);
    // At the centre of row 2 a triangle is still 1.5 wide, so the first pixel of its strip,
    // centred 0.5 from the left edge, is covered.
    for (int k = 0; k < 5; ++k)
        EXPECT_PIXEL_NEAR(image, 2 * k, 2, {255, 0, 0, 255}) << k;
    // The strips end at x 10, so nothing may be drawn here; the stray float must not have made
    // another triangle.
    EXPECT_PIXEL_NEAR(image, 12, 2, {0, 0, 0, 0});
}
