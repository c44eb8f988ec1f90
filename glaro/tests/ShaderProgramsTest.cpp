// Shader stages and programs, the shared GLSL texts, the table of basic programs and the shader
// manager's program switching.

#include "GlTest.h"

#include <core/RenderHelpers.h>
#include <core/ShaderManager.h>
#include <gl/KtFrameBuffer.h>
#include <glaro/gl/KtGLexception.h>
#include <glaro/gl/KtShaderProgram.h>
#include <glaro/gl/KtShaderProgramTable.h>

#include <kcore/gl/ShaderSources.h>

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace oxel::glaro::lib {
// Puts shader data into the manager directly, without ending what was there before. The switching
// tests use it to set up a current blend without running a real one.
struct ShaderManagerTestAccess {
    static void SetShaderData(ShaderManager& m, AbstractShaderDataPtr data) {
        m.currentShaderData_ = std::move(data);
    }
};
} // namespace oxel::glaro::lib

using namespace kcore::gl;
using namespace oxel::glaro::lib;
using glaro::testing::GlApiPatch;
using glaro::testing::GlTest;
using glaro::testing::RealGl;

namespace {

// Splits at newlines. A newline at the very end adds no empty line, but empty lines in between are
// kept.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// GL entry points are plain function pointers and cannot carry state, so the counters live in
// function statics. They outlast a test, which is why the fixtures reset them in SetUp.
int& Compiles() {
    static int n = 0;
    return n;
}
// Counts and then forwards to the real entry point, so that compiling still works. Going through
// RealGl rather than the patched table keeps the function from calling itself.
void GLAPIENTRY CountingCompileShader(GLuint shader) {
    ++Compiles();
    RealGl().CompileShader(shader);
}
// Programs created minus programs deleted; 0 at the end of a test means that none was left behind.
int& ProgramsAlive() {
    static int n = 0;
    return n;
}
GLuint GLAPIENTRY CountingCreateProgram() {
    ++ProgramsAlive();
    return RealGl().CreateProgram();
}
void GLAPIENTRY CountingDeleteProgram(GLuint program) {
    --ProgramsAlive();
    RealGl().DeleteProgram(program);
}

// Fixture that counts compiles and live programs by replacing three GL entries with the forwarding
// functions above.
class ShaderObjects : public GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        patch.emplace();
        patch->Table().CompileShader = CountingCompileShader;
        patch->Table().CreateProgram = CountingCreateProgram;
        patch->Table().DeleteProgram = CountingDeleteProgram;
        Compiles() = 0;
        ProgramsAlive() = 0;
    }
    void TearDown() override {
        // The patch goes first, so the base fixture's teardown runs without the counting
        // functions.
        patch.reset();
        GlTest::TearDown();
    }
    std::optional<GlApiPatch> patch;
};

// The keyword "in" needs GLSL 1.30. The text has no version line of its own, and WithVersionLine
// puts 130 in front of such sources.
const std::string kVertex = "in vec4 in_Position;\nvoid main()\n{\n\tgl_Position = in_Position;\n}";
const std::string kFragment = "void main()\n{\n\tgl_FragColor = vec4(1.0);\n}";

// A source that names its version must stay as it is: a second version line in front of it would
// not be valid GLSL.
TEST(GlslDialect, SourcesWithoutAVersionLineGetOne) {
    EXPECT_EQ(WithVersionLine("void main(){}"), "#version 130\nvoid main(){}");
    EXPECT_EQ(WithVersionLine("#version 120\nvoid main(){}"), "#version 120\nvoid main(){}");
}

TEST_F(ShaderObjects, AProgramCompilesBothStagesAndLinks) {
    ::testing::internal::CaptureStdout();
    {
        // The inner block destroys the program before the count of live programs is read.
        KtShaderProgram program(kVertex, kFragment, false);
        EXPECT_EQ(Compiles(), 2);
        EXPECT_FALSE(program.IsLinked());
        // GL applies an attribute binding at the next link, so this has to come between the
        // constructor, which only compiles, and Link.
        program.BindAttribLocation(0, "in_Position");
        program.Link(false);
        EXPECT_TRUE(program.IsLinked());
        // GL reports -1 for a uniform name the program does not have.
        EXPECT_EQ(program.GetUniformLocation("nothing"), -1);
    }
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "") << "log off writes nothing";
    EXPECT_EQ(ProgramsAlive(), 0);
}

TEST_F(ShaderObjects, ABrokenVertexShaderThrowsBeforeTheFragmentShaderIsCompiled) {
    ::testing::internal::CaptureStdout();
    try {
        // A constructor that throws does not get its destructor run, so the constructor itself
        // must delete the program object. The count of 0 live programs below checks this, and the
        // single compile shows that the fragment stage was not tried.
        KtShaderProgram program("void main() { syntax error }", kFragment, false);
        ADD_FAILURE() << "no exception";
    } catch (const KtGLSLexception& e) {
        EXPECT_EQ(e.ErrorType(), GLSLErrorType_ShaderCompile);
        EXPECT_STREQ(e.what(), "GLSLErrorType_ShaderCompile - The Shader failed to compile.");
    }
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "") << "log off writes nothing, also on failure";
    EXPECT_EQ(Compiles(), 1);
    EXPECT_EQ(ProgramsAlive(), 0) << "the program object is deleted";
}

TEST_F(ShaderObjects, StagesThatCompileButDoNotLinkThrowAtLink) {
    // Missing is declared but has no body. That is fine for the compiler, so the constructor
    // succeeds and the error appears only when the stages are linked.
    KtShaderProgram program(kVertex, "vec4 Missing();\nvoid main()\n{\n\tgl_FragColor = Missing();\n}",
                            false);
    try {
        program.Link(false);
        ADD_FAILURE() << "no exception";
    } catch (const KtGLSLexception& e) {
        EXPECT_EQ(e.ErrorType(), GLSLErrorType_ShaderLink);
        EXPECT_STREQ(e.what(), "GLSLErrorType_ShaderLink - The shader program failed to link.");
    }
    // The program is declared outside the try block, so its log can still be read after the failed
    // link.
    EXPECT_FALSE(program.InfoLog().empty());
}

TEST_F(ShaderObjects, WithTheLogOnEachStageAndTheLinkWriteTheirLogLine) {
    ::testing::internal::CaptureStdout();
    {
        // The constructor writes the two shader lines and Link the third, each according to its
        // own flag.
        KtShaderProgram program(kVertex, kFragment, true);
        program.Link(true);
    }
    // Mesa's logs of clean builds are empty: one empty line per shader and one for the program.
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "\n\n\n");
}

// Converts a colour to HSL and back in one fragment shader that writes both results to separate
// targets, so that each direction can be checked with its own numbers.
TEST_F(ShaderObjects, TheSharedColourFunctionsCompileAndConvert) {
    // HSLToRGBSource alone carries HueToRGBComp; RGBToHSL has no dependency.
    const std::string fragment = kcore::glsl::RGBToHSLSource + kcore::glsl::HSLToRGBSource +
                                 "uniform vec3 colour;\n"
                                 "void main()\n{\n"
                                 "\tfloat achromatic = 0.5;\n"
                                 "\tvec3 hsl = RGBToHSL(colour, achromatic);\n"
                                 "\tgl_FragData[0] = vec4(hsl, achromatic);\n"
                                 "\tgl_FragData[1] = vec4(HSLToRGB(hsl), 1.0);\n}";
    KtShaderProgram program(kVertex, fragment, false);
    program.BindAttribLocation(0, "in_Position");
    program.Link(false);

    // Float targets keep the results from being rounded to steps of 1/255, which would be coarser
    // than the tolerance of 0.002.
    const auto hslTarget =
        std::make_shared<KtTexture>(GL_TEXTURE_2D, GL_RGBA16F_ARB, 1, 1, GL_RGBA, GL_FLOAT, GL_NEAREST);
    const auto rgbTarget =
        std::make_shared<KtTexture>(GL_TEXTURE_2D, GL_RGBA16F_ARB, 1, 1, GL_RGBA, GL_FLOAT, GL_NEAREST);
    KtFrameBuffer fb;
    fb.Bind();
    fb.AttachTexture(hslTarget, GL_COLOR_ATTACHMENT0_EXT);
    fb.AttachTexture(rgbTarget, GL_COLOR_ATTACHMENT1_EXT);
    const GLenum buffers[2] = {GL_COLOR_ATTACHMENT0_EXT, GL_COLOR_ATTACHMENT1_EXT};
    // Without this only the first colour output would be written; gl_FragData[1] needs the second
    // draw buffer.
    glDrawBuffers(2, buffers);
    glViewport(0, 0, 1, 1);
    // glUniform3f acts on the program in use, so the program must be current before the loop sets
    // the colour.
    program.Use();
    const float quad[8] = {-1, -1, 1, -1, -1, 1, 1, 1};
    glEnableVertexAttribArray(0);
    // The pointer refers to client memory that GL reads at each draw call, so quad must stay alive
    // until the loop has ended.
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, quad);
    struct Row {
        float r, g, b, h, s, l, achromatic;
    };
    // For (0.2, 0.6, 0.4) the largest channel is 0.6 and the smallest 0.2: lightness is 0.8 / 2 =
    // 0.4, saturation 0.4 / 0.8 = 0.5, and hue (2 + (0.4 - 0.2) / 0.4) / 6 = 5/12. Blue sits at
    // 240 of 360 degrees, which is 2/3. The shader starts the achromatic flag at 0.5, so a 0 or 1
    // shows that the function set it.
    const Row rows[] = {
        {0.5f, 0.5f, 0.5f, 0, 0, 0.5f, 1},
        {0.5f, 0.5f, 0.5009f, 0, 0, 0.50045f, 1}, // channels within 0.001 count as grey
        {1, 0, 0, 0, 1, 0.5f, 0},
        {0, 0, 1, 2.0f / 3, 1, 0.5f, 0},
        {0.2f, 0.6f, 0.4f, 5.0f / 12, 0.5f, 0.4f, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message() << row.r << ", " << row.g << ", " << row.b);
        glUniform3f(program.GetUniformLocation("colour"), row.r, row.g, row.b);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        const auto hsl = glaro::testing::ReadTextureFloat(*hslTarget);
        EXPECT_PIXEL_NEAR(hsl, 0, 0, {row.h, row.s, row.l, row.achromatic}, 2e-3f);
        const auto rgb = glaro::testing::ReadTextureFloat(*rgbTarget);
        // The way back is compared only for rows that have a hue.
        if (row.achromatic == 0) {
            EXPECT_PIXEL_NEAR(rgb, 0, 0, {row.r, row.g, row.b, 1.0f}, 2e-3f);
        }
    }
    glDisableVertexAttribArray(0);
    glUseProgram(0);
    // The draw buffer setting belongs to the bound framebuffer, so it is put back while fb is
    // still bound.
    glDrawBuffer(GL_COLOR_ATTACHMENT0_EXT);
    fb.DetachTexture(GL_COLOR_ATTACHMENT0_EXT);
    fb.DetachTexture(GL_COLOR_ATTACHMENT1_EXT);
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
}

// The table: build order and log lines, attribute bindings, locations, and what each program draws.
class ProgramTable : public GlTest {
protected:
    static void SetUpTestSuite() {}
};

// Compares the whole list, so the order, the spaces around each heading and the closing line all
// count. Empty lines are dropped because a clean build logs nothing but a newline; a compiler
// message would appear as an extra entry and fail the test.
TEST_F(ProgramTable, WithTheLogOnTheHeadingsFollowTheBuildOrder) {
    ::testing::internal::CaptureStdout();
    { const KtShaderProgramTable table(true); }
    std::vector<std::string> headings;
    for (const std::string& line : Lines(::testing::internal::GetCapturedStdout()))
        if (!line.empty())
            headings.push_back(line);
    const std::vector<std::string> expected = {
        " ShaderProgramTable-Default Log ",
        " ShaderProgramTable-FragCoord Log ",
        " ShaderProgramTable-TextureRGBA Log ",
        " ShaderProgramTable-TextureRGBAPreMult Log ",
        " ShaderProgramTable-TextureRGBStraight Log ",
        " ShaderProgramTable-TextureRGBStraightA Log ",
        " ShaderProgramTable-TextureRRR1 Log ",
        " ShaderProgramTable-TextureGGG1 Log ",
        " ShaderProgramTable-TextureBBB1 Log ",
        " ShaderProgramTable-TextureRRRA Log ",
        " ShaderProgramTable-TextureGGGA Log ",
        " ShaderProgramTable-TextureBlueA Log ",
        " ShaderProgramTable-TextureAAAA Log ",
        " ShaderProgramTable-TextureColorRGBA Log ",
        " ShaderProgramTable-ColorRGBA Log ",
        " ShaderProgramTable-DepthMapCopy Log ",
        " End ShaderProgramTable Log ",
    };
    EXPECT_EQ(headings, expected);
}

// The attribute slots are fixed at 0, 8 and 3 for the whole table. Callers such as Draw below fill
// these slots without asking the program, so a program linked with other slots would read the
// wrong data.
TEST_F(ProgramTable, AttributesAndLocationsFollowEachProgramsInputs) {
    ::testing::internal::CaptureStdout();
    const KtShaderProgramTable table(false);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    for (int n = 0; n < KtShaderProgramTable::Count; ++n) {
        SCOPED_TRACE(KtShaderProgramTable::Name(n));
        const GLuint id = table.ProgramAt(n)->Id();
        EXPECT_EQ(glGetAttribLocation(id, "in_Position"), 0);
        // ColorRGBA counts as textured here although it has no texture input, which is why the
        // check below leaves it out separately.
        const bool textured = n != KtShaderProgramTable::Default && n != KtShaderProgramTable::FragCoord;
        if (textured && n != KtShaderProgramTable::ColorRGBA) {
            EXPECT_EQ(glGetAttribLocation(id, "in_TexCoord"), 8);
        }
        if (n == KtShaderProgramTable::ColorRGBA || n == KtShaderProgramTable::TextureColorRGBA) {
            EXPECT_EQ(glGetAttribLocation(id, "in_Color"), 3);
        }
        const auto& locations = table.LocationsAt(n);
        // The stored locations must match what GL reports. Equality alone would also hold if both
        // were -1, so the matrix, which every program needs, is checked to exist as well.
        EXPECT_EQ(locations.clipEyeMatrix, glGetUniformLocation(id, "clipEyeMatrix"));
        EXPECT_GE(locations.clipEyeMatrix, 0);
        if (n != KtShaderProgramTable::Default && n != KtShaderProgramTable::ColorRGBA) {
            EXPECT_EQ(locations.textureMap, glGetUniformLocation(id, "textureMap"));
        }
        if (n == KtShaderProgramTable::FragCoord) {
            EXPECT_GE(locations.baseTextureDim, 0);
        }
    }
    GLint current = -1;
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    // Building the table must leave no program in use.
    EXPECT_EQ(current, 0);
}

// Draws a 4 x 4 quad with a table program from a 1 x 1 source texel into an RGBA8 target.
class TableProgramPixels : public GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        manager = std::make_unique<ShaderManager>(false);
        target =
            std::make_shared<KtTexture>(GL_TEXTURE_2D, GL_RGBA, 4, 4, GL_RGBA, GL_UNSIGNED_BYTE, GL_NEAREST);
        source =
            std::make_shared<KtTexture>(GL_TEXTURE_2D, GL_RGBA, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, GL_NEAREST);
        frameBuffer = std::make_unique<KtFrameBuffer>();
    }
    // The GL objects are released before the base teardown, while the context they belong to can
    // still be used.
    void TearDown() override {
        frameBuffer.reset();
        source.reset();
        target.reset();
        manager.reset();
        GlTest::TearDown();
    }
    // Uploads the texel, clears the target to transparent black, draws the quad and reads the
    // target back. The colour matters only to programs with a colour input and is zero by default.
    // Each call unbinds what it bound, so calls can follow one another in any order.
    glaro::testing::ImageRGBA8 Draw(int n, glaro::testing::Rgba8 texel, glaro::testing::RgbaF colour = {}) {
        glaro::testing::ImageRGBA8 pixel(1, 1);
        for (int c = 0; c < 4; ++c)
            pixel.data[c] = static_cast<std::uint8_t>(texel[c]);
        glaro::testing::WriteTexture(*source, pixel);
        frameBuffer->Bind();
        frameBuffer->AttachTexture(target, GL_COLOR_ATTACHMENT0_EXT);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        float projection[16];
        // Fills the projection matrix handed to UseTableProgram below. With it the quad's corners
        // can be given in pixels, from 0 to 4.
        SetOrthographicViewport(4, 4, 4, 4, 1.0f, projection);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, source->Id());
        manager->UseTableProgram(n, projection, GL_TEXTURE0, 1.0f, 1.0f);
        // Each vertex holds eight floats: two for the position, two for the texture coordinate and
        // four for the colour. The three pointers below start at floats 0, 2 and 4 and share the
        // stride of one row.
        const float quad[4][8] = {{0, 0, 0, 0, colour[0], colour[1], colour[2], colour[3]},
                                  {4, 0, 1, 0, colour[0], colour[1], colour[2], colour[3]},
                                  {0, 4, 0, 1, colour[0], colour[1], colour[2], colour[3]},
                                  {4, 4, 1, 1, colour[0], colour[1], colour[2], colour[3]}};
        // All three slots are enabled for every program; GL ignores arrays that the program does
        // not read.
        for (GLuint a : {0u, 8u, 3u})
            glEnableVertexAttribArray(a);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(quad[0]), &quad[0][0]);
        glVertexAttribPointer(8, 2, GL_FLOAT, GL_FALSE, sizeof(quad[0]), &quad[0][2]);
        glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, sizeof(quad[0]), &quad[0][4]);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        for (GLuint a : {0u, 8u, 3u})
            glDisableVertexAttribArray(a);
        manager->Unbind();
        glBindTexture(GL_TEXTURE_2D, 0);
        // The target is detached before it is read back, so it is no longer a render target at
        // that point.
        frameBuffer->DetachTexture(GL_COLOR_ATTACHMENT0_EXT);
        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
        return glaro::testing::ReadTexture(*target);
    }

    std::unique_ptr<ShaderManager> manager;
    KtTexturePtr target, source;
    std::unique_ptr<KtFrameBuffer> frameBuffer;
};

TEST_F(TableProgramPixels, EachProgramDrawsItsChannelSelection) {
    struct Row {
        int program;
        glaro::testing::Rgba8 texel, pixel;
    };
    // Premultiplying gives 128 x 128 / 255 = 64 for the green of the first row. The straight
    // programs divide by alpha instead: 100 x 255 / 128 = 199, 50 gives 100 and 25 gives 50. They
    // differ in the alpha they write, 255 or the texel's own.
    const Row rows[] = {
        {KtShaderProgramTable::TextureRGBAPreMult, {255, 128, 0, 128}, {128, 64, 0, 128}},
        {KtShaderProgramTable::TextureAAAA, {10, 20, 30, 77}, {77, 77, 77, 77}},
        {KtShaderProgramTable::TextureRGBStraight, {100, 50, 25, 128}, {199, 100, 50, 255}},
        {KtShaderProgramTable::TextureRGBStraightA, {100, 50, 25, 128}, {199, 100, 50, 128}},
        {KtShaderProgramTable::TextureRGBStraight,
         {100, 50, 25, 0},
         {100, 50, 25, 255}}, // alpha 0: unchanged
        {KtShaderProgramTable::TextureRRR1, {200, 100, 50, 128}, {200, 200, 200, 255}},
        {KtShaderProgramTable::TextureGGG1, {200, 100, 50, 128}, {100, 100, 100, 255}},
        {KtShaderProgramTable::TextureBBB1, {200, 100, 50, 128}, {50, 50, 50, 255}},
        {KtShaderProgramTable::TextureRRRA, {200, 100, 50, 128}, {200, 200, 200, 128}},
        {KtShaderProgramTable::TextureGGGA, {200, 100, 50, 128}, {100, 100, 100, 128}},
        {KtShaderProgramTable::TextureBlueA, {200, 100, 50, 128}, {50, 50, 50, 128}},
        {KtShaderProgramTable::TextureRGBA, {200, 100, 50, 128}, {200, 100, 50, 128}},
        {KtShaderProgramTable::Default, {1, 2, 3, 4}, {255, 255, 255, 255}},
        {KtShaderProgramTable::FragCoord, {9, 8, 7, 6}, {9, 8, 7, 6}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(KtShaderProgramTable::Name(row.program));
        const auto image = Draw(row.program, row.texel);
        // Two opposite corners are checked, which shows that the quad covers the target and not
        // just its middle.
        EXPECT_PIXEL_NEAR(image, 0, 0, row.pixel);
        EXPECT_PIXEL_NEAR(image, 3, 3, row.pixel);
    }
}

TEST_F(TableProgramPixels, ColourProgramsUseTheVertexColour) {
    // The colour arrives unchanged: 0.2 x 255 = 51, up to 0.8 x 255 = 204. The texel is all zero,
    // so any influence of the texture would show.
    EXPECT_PIXEL_NEAR(Draw(KtShaderProgramTable::ColorRGBA, {0, 0, 0, 0}, {0.2f, 0.4f, 0.6f, 0.8f}), 2, 2,
                      {51, 102, 153, 204});
    // Lightness of (1, 0, 0) is 0.5: the colour scaled by both alphas and the lightness.
    EXPECT_PIXEL_NEAR(Draw(KtShaderProgramTable::TextureColorRGBA, {255, 0, 0, 255}, {1, 1, 1, 1}), 1, 1,
                      {128, 128, 128, 255});
}

// The shader manager: switching only on change, and how shader data ends.
int& UseProgramCalls() {
    static int n = 0;
    return n;
}
void GLAPIENTRY CountingUseProgram(GLuint p) {
    ++UseProgramCalls();
    RealGl().UseProgram(p);
}
// Keeps the uniform calls as short texts in call order, so a test can compare both which uniforms
// were set and their sequence.
std::vector<std::string>& UniformCalls() {
    static std::vector<std::string> calls;
    return calls;
}
void GLAPIENTRY CountingUniformMatrix4fv(GLint l, GLsizei c, GLboolean t, const GLfloat* v) {
    UniformCalls().push_back("matrix");
    RealGl().UniformMatrix4fv(l, c, t, v);
}
void GLAPIENTRY CountingUniform1i(GLint l, GLint v) {
    // Records the value and not the location, since locations are up to the driver.
    UniformCalls().push_back("int " + std::to_string(v));
    RealGl().Uniform1i(l, v);
}
void GLAPIENTRY CountingUniform2f(GLint l, GLfloat x, GLfloat y) {
    // The stream writes 0.5 as "0.5", where std::to_string would give "0.500000".
    std::ostringstream text;
    text << "vec2 " << x << " " << y;
    UniformCalls().push_back(text.str());
    RealGl().Uniform2f(l, x, y);
}

// Shader data of some program that records its End calls and turns blending off there, as the
// blends do.
struct RecordingShaderData : AbstractShaderData {
    explicit RecordingShaderData(std::uint32_t program) : program(program) {}
    void End(ShaderManager&) override {
        ++ends;
        glDisable(GL_BLEND);
    }
    // The manager compares this with the program asked for to decide whether the data may stay.
    std::uint32_t ProgramId() const override { return program; }
    std::uint32_t program;
    int ends = 0;
};

// Fixture that watches the GL calls of a shader manager, for programs taken from its own table.
class ShaderManagerSwitching : public GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        // The manager builds its table before the patch is in place, so those GL calls are not
        // recorded and the tests start from empty counters.
        manager = std::make_unique<ShaderManager>(false);
        patch.emplace();
        patch->Table().UseProgram = CountingUseProgram;
        patch->Table().UniformMatrix4fv = CountingUniformMatrix4fv;
        patch->Table().Uniform1i = CountingUniform1i;
        patch->Table().Uniform2f = CountingUniform2f;
        UseProgramCalls() = 0;
        UniformCalls().clear();
    }
    void TearDown() override {
        // Releasing first ends any shader data a test has left current. The manager itself is
        // destroyed after the patch has gone but before the base teardown.
        manager->ReleaseProgram();
        patch.reset();
        manager.reset();
        // One test turns blending on itself; this keeps the state from reaching the next test if
        // that test fails midway.
        glDisable(GL_BLEND);
        GlTest::TearDown();
    }
    const KtShaderProgramPtr& Table(int n) { return manager->ProgramTable()->ProgramAt(n); }

    std::unique_ptr<ShaderManager> manager;
    std::optional<GlApiPatch> patch;
    // The identity matrix. Nothing is drawn here, so only the fact that it is uploaded matters.
    float matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};

// UseProgram returns true when it had to change something and false when the program was already
// in place.
TEST_F(ShaderManagerSwitching, UseProgramCallsGlOnlyOnARealChange) {
    const KtShaderProgramPtr& p = Table(3);
    EXPECT_TRUE(manager->UseProgram(p));
    GLint current = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    EXPECT_EQ(GLuint(current), p->Id());
    EXPECT_FALSE(manager->UseProgram(p));
    EXPECT_EQ(UseProgramCalls(), 1);

    // Another object wrapping the same GL name counts as the same program.
    const auto alias = std::shared_ptr<KtShaderProgram>(p.get(), [](KtShaderProgram*) {});
    EXPECT_FALSE(manager->UseProgram(alias));
    EXPECT_TRUE(manager->UseProgram(Table(4)));
    EXPECT_EQ(UseProgramCalls(), 2);
    // A null program is refused with an exception; to have no program in use, call Unbind.
    EXPECT_THROW(manager->UseProgram(nullptr), std::invalid_argument);
}

TEST_F(ShaderManagerSwitching, ShaderDataOfAnotherProgramIsEndedEvenForTheCurrentProgram) {
    const KtShaderProgramPtr& p = Table(3);
    manager->UseProgram(p);
    // The data names program 5 while program 3 is current, a state that a plain comparison of
    // programs would miss.
    const auto data = std::make_shared<RecordingShaderData>(Table(5)->Id());
    ShaderManagerTestAccess::SetShaderData(*manager, data);
    // True although the program does not change: the foreign data had to be ended. Otherwise its
    // blend state would apply to the next draw.
    EXPECT_TRUE(manager->UseProgram(p));
    EXPECT_EQ(data->ends, 1);
    EXPECT_FALSE(manager->CurrentShaderData());
    // Shader data of the requested program itself stays.
    const auto own = std::make_shared<RecordingShaderData>(p->Id());
    ShaderManagerTestAccess::SetShaderData(*manager, own);
    EXPECT_FALSE(manager->UseProgram(p));
    EXPECT_EQ(own->ends, 0);
    EXPECT_EQ(manager->CurrentShaderData(), own);
}

TEST_F(ShaderManagerSwitching, TableProgramsSetOnlyTheUniformsTheyHave) {
    // This program has no sampler, so only the matrix may be set. GL_TEXTURE3 is passed all the
    // same, to show that it is left out.
    manager->UseTableProgram(KtShaderProgramTable::ColorRGBA, matrix, GL_TEXTURE3, 0, 0);
    EXPECT_EQ(UniformCalls(), (std::vector<std::string>{"matrix"}));
    UniformCalls().clear();
    manager->UseTableProgram(KtShaderProgramTable::Default, matrix, GL_TEXTURE3, 0, 0);
    EXPECT_EQ(UniformCalls(), (std::vector<std::string>{"matrix"}));
    UniformCalls().clear();
    manager->UseTableProgram(KtShaderProgramTable::TextureRGBA, matrix, GL_TEXTURE3, 0, 0);
    // The caller passes the texture unit as an enum, but a sampler uniform takes its index, so
    // GL_TEXTURE3 becomes 3.
    EXPECT_EQ(UniformCalls(), (std::vector<std::string>{"matrix", "int 3"}));
    UniformCalls().clear();
    manager->UseTableProgram(KtShaderProgramTable::FragCoord, matrix, GL_TEXTURE3, 0.5f, 0.25f);
    // Only FragCoord gets the last two arguments; the values differ so that a swap would show.
    EXPECT_EQ(UniformCalls(), (std::vector<std::string>{"matrix", "int 3", "vec2 0.5 0.25"}));
    EXPECT_EQ(manager->CurrentProgram(), Table(KtShaderProgramTable::FragCoord));
}

// The data fits the current program, so it is the switch to a table program that ends it. The
// count of exactly 1 rules out a second End on the way.
TEST_F(ShaderManagerSwitching, ATableProgramEndsTheBlendDataOnce) {
    manager->UseProgram(Table(3));
    glEnable(GL_BLEND);
    const auto data = std::make_shared<RecordingShaderData>(Table(3)->Id());
    ShaderManagerTestAccess::SetShaderData(*manager, data);
    manager->UseTableProgram(KtShaderProgramTable::ColorRGBA, matrix, GL_TEXTURE0, 0, 0);
    EXPECT_EQ(data->ends, 1);
    // End turned blending off, so the table program draws without the blend that was enabled
    // above.
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_FALSE(manager->CurrentShaderData());
}

TEST_F(ShaderManagerSwitching, UnbindAndReleaseProgramBothEndTheData) {
    manager->UseProgram(Table(3));
    const auto dropped = std::make_shared<RecordingShaderData>(Table(3)->Id());
    ShaderManagerTestAccess::SetShaderData(*manager, dropped);
    manager->Unbind();
    EXPECT_EQ(dropped->ends, 1) << "a blend left current must not keep its blend state past the unbind";
    EXPECT_FALSE(manager->CurrentShaderData());
    EXPECT_FALSE(manager->CurrentProgram());
    GLint current = -1;
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    // Asks GL itself, as the manager could have forgotten its program while GL still had it in
    // use.
    EXPECT_EQ(current, 0);

    manager->UseProgram(Table(3));
    const auto ended = std::make_shared<RecordingShaderData>(Table(3)->Id());
    ShaderManagerTestAccess::SetShaderData(*manager, ended);
    // The same data handling as Unbind: the data is ended once before the program is let go.
    manager->ReleaseProgram();
    EXPECT_EQ(ended->ends, 1);
    EXPECT_FALSE(manager->CurrentProgram());
    // Nothing current: no GL call.
    UseProgramCalls() = 0;
    // A second release finds nothing current and must do nothing, so calling it again, as TearDown
    // does after this test, has no effect.
    manager->ReleaseProgram();
    EXPECT_EQ(UseProgramCalls(), 0);
}

} // namespace
