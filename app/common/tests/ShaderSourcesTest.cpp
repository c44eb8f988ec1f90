// The shared shader texts on this machine's renderer: each compiles as its stage with the version
// line the program builders put in front, the render engine's table pairs them as designed, and
// each basic program draws a 4 x 4 texture into the channels and depth it should.
// (GLEW only: its header cannot share a file with Qt's GL headers.)

#include <GL/glew.h>

#include <common/application/OxelApplication.h>
#include <common/document/OxelDocument.h>
#include <common/gl/OxelRenderContext.h>

#include <glaro/gl/GlApi.h>
#include <glaro/gl/KtShaderProgram.h>
#include <glaro/gl/KtShaderProgramTable.h>
#include <kcore/gl/ShaderSources.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

using namespace kcore::glsl;
using kcore::gl::KtShaderProgramTable;

namespace {

// GL calls act on the context that is current in the calling thread, and looking up the GL
// functions needs one too, so the context is made current before InitialiseGl. Every test calls
// this before its first GL call, directly or through the fixture's SetUp. The chain of pointers is
// followed without checks, so the application, its document and its render context have to exist
// before a test here runs.
void MakeRenderContextCurrent() {
    oxel::ui::common::OxelApplication::Instance()->GetDocument()->GetRenderContext()->MakeCurrent();
    kcore::gl::InitialiseGl();
}

// Compiles one stage as the builders do; the compiler's log when it fails, else empty.
std::string CompileLog(GLenum stage, const std::string& source) {
    // Kept in a named string because the pointer taken from it has to stay valid until
    // glShaderSource has copied the text.
    const std::string text = kcore::gl::WithVersionLine(source);
    const char* lines = text.c_str();
    const GLuint shader = glCreateShader(stage);
    // The null length array tells GL that the string ends at its terminating zero.
    glShaderSource(shader, 1, &lines, nullptr);
    glCompileShader(shader);
    // Starting from GL_FALSE, a status query that writes nothing counts as a failed compile.
    GLint compiled = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    std::string log;
    if (compiled != GL_TRUE) {
        // Zero-filled, so an absent log reads as an empty string. Longer logs are cut to 2047
        // characters and the terminating zero.
        char buffer[2048] = {};
        glGetShaderInfoLog(shader, sizeof buffer, nullptr, buffer);
        // An empty result means success to the caller, so a failure for which the driver gives no
        // log needs a text of its own.
        log = buffer[0] != '\0' ? buffer : "failed without a log";
    }
    // The shader was never attached to a program, so deleting it frees it at once.
    glDeleteShader(shader);
    return log;
}

TEST(ShaderTexts, EveryTextCompilesAsItsStageWithTheBuildersVersionLine) {
    MakeRenderContextCurrent();
    // The function texts have no entry point, and this main supplies one after them. It writes
    // gl_FragColor, so the version line put in front must be of a GLSL version that still has that
    // name.
    const std::string trivialMain = "void main()\n{\n\tgl_FragColor = vec4(0.0);\n}";
    struct Text {
        const char* name;
        GLenum stage;
        // Held by value because several rows are joined from two strings, and a pointer to such a
        // temporary would dangle.
        std::string source;
    };
    // The function texts compile on their own in front of a main; HSLToRGB carries HueToRGBComp.
    const Text texts[] = {
        {"RGBToHSLSource", GL_FRAGMENT_SHADER, RGBToHSLSource + trivialMain},
        {"HueToRGBCompSource", GL_FRAGMENT_SHADER, HueToRGBCompSource + trivialMain},
        {"HSLToRGBSource", GL_FRAGMENT_SHADER, HSLToRGBSource + trivialMain},
        {"PositionVertexShader", GL_VERTEX_SHADER, PositionVertexShader},
        {"WhiteFragmentShader", GL_FRAGMENT_SHADER, WhiteFragmentShader},
        {"TexCoordVertexShader", GL_VERTEX_SHADER, TexCoordVertexShader},
        {"TextureFragmentHead + FragmentTail", GL_FRAGMENT_SHADER, TextureFragmentHead + FragmentTail},
        {"DepthMapCopyFragmentShader", GL_FRAGMENT_SHADER, DepthMapCopyFragmentShader},
        {"TextureRGBAFragmentShader", GL_FRAGMENT_SHADER, TextureRGBAFragmentShader},
        {"TextureRRRAFragmentShader", GL_FRAGMENT_SHADER, TextureRRRAFragmentShader},
        {"TextureGGGAFragmentShader", GL_FRAGMENT_SHADER, TextureGGGAFragmentShader},
        {"TextureBlueAFragmentShader", GL_FRAGMENT_SHADER, TextureBlueAFragmentShader},
        {"TextureRRR1FragmentShader", GL_FRAGMENT_SHADER, TextureRRR1FragmentShader},
        {"TextureGGG1FragmentShader", GL_FRAGMENT_SHADER, TextureGGG1FragmentShader},
        {"TextureBBB1FragmentShader", GL_FRAGMENT_SHADER, TextureBBB1FragmentShader},
        {"TextureAAAAFragmentShader", GL_FRAGMENT_SHADER, TextureAAAAFragmentShader},
        {"TextureRGBAPreMultFragmentShader", GL_FRAGMENT_SHADER, TextureRGBAPreMultFragmentShader},
        {"TextureRGBStraightFragmentShader", GL_FRAGMENT_SHADER, TextureRGBStraightFragmentShader},
        {"TextureRGBStraightAFragmentShader", GL_FRAGMENT_SHADER, TextureRGBStraightAFragmentShader},
        {"ColorTexCoordVertexShader", GL_VERTEX_SHADER, ColorTexCoordVertexShader},
        {"TextureColorRGBAFragmentShader", GL_FRAGMENT_SHADER, TextureColorRGBAFragmentShader},
        {"ColorRGBAFragmentShader", GL_FRAGMENT_SHADER, ColorRGBAFragmentShader},
        {"FragCoordFragmentShader", GL_FRAGMENT_SHADER, FragCoordFragmentShader},
    };
    for (const Text& text : texts) {
        // GLSL wants the version directive ahead of all other code, and the builders put one in
        // front. A text with its own would end up with two, the second in a place where it is not
        // allowed.
        EXPECT_EQ(text.source.find("#version"), std::string::npos) << text.name << " carries a version line";
        // Comparing with the empty string, rather than testing a flag, prints the compiler's log
        // as part of the failure.
        EXPECT_EQ(CompileLog(text.stage, text.source), "") << text.name;
    }
}

TEST(ShaderTexts, TheEngineTablePairsTheTextsByIndex) {
    struct Pair {
        const char* name;
        // Pointers avoid copying the shared texts. The comparison below dereferences them, so it
        // is the content that has to match and not the address.
        const std::string* vertex;
        const std::string* fragment;
    };
    // A row's position is the program's index, so a program added to the table needs its row at
    // the same place here. More rows than Count do not compile.
    const Pair pairs[KtShaderProgramTable::Count] = {
        {"Default", &PositionVertexShader, &WhiteFragmentShader},
        {"TextureRGBStraight", &TexCoordVertexShader, &TextureRGBStraightFragmentShader},
        {"TextureRGBStraightA", &TexCoordVertexShader, &TextureRGBStraightAFragmentShader},
        {"TextureRGBA", &TexCoordVertexShader, &TextureRGBAFragmentShader},
        {"TextureRGBAPreMult", &TexCoordVertexShader, &TextureRGBAPreMultFragmentShader},
        {"TextureRRR1", &TexCoordVertexShader, &TextureRRR1FragmentShader},
        {"TextureGGG1", &TexCoordVertexShader, &TextureGGG1FragmentShader},
        {"TextureBBB1", &TexCoordVertexShader, &TextureBBB1FragmentShader},
        {"TextureRRRA", &TexCoordVertexShader, &TextureRRRAFragmentShader},
        {"TextureGGGA", &TexCoordVertexShader, &TextureGGGAFragmentShader},
        {"TextureBlueA", &TexCoordVertexShader, &TextureBlueAFragmentShader},
        {"TextureAAAA", &TexCoordVertexShader, &TextureAAAAFragmentShader},
        {"ColorRGBA", &ColorTexCoordVertexShader, &ColorRGBAFragmentShader},
        {"TextureColorRGBA", &ColorTexCoordVertexShader, &TextureColorRGBAFragmentShader},
        {"FragCoord", &PositionVertexShader, &FragCoordFragmentShader},
        {"DepthMapCopy", &TexCoordVertexShader, &DepthMapCopyFragmentShader},
    };
    for (int n = 0; n < KtShaderProgramTable::Count; ++n) {
        SCOPED_TRACE(n);
        // The names are C strings, and a plain equality check would compare their addresses.
        EXPECT_STREQ(KtShaderProgramTable::Name(n), pairs[n].name);
        EXPECT_EQ(KtShaderProgramTable::VertexSource(n), *pairs[n].vertex);
        EXPECT_EQ(KtShaderProgramTable::FragmentSource(n), *pairs[n].fragment);
    }
}

using Rgba = std::array<int, 4>;

// Draws a full-target quad with one of the engine's table programs from a 4 x 4 texture into a
// 4 x 4 target, and reads the target back (row 0 is the bottom row, as GL reads).
class TablePrograms : public ::testing::Test {
protected:
    // The context has to be current before the table is built and before names are generated. The
    // two textures get only names here; Upload and Draw give them their storage.
    void SetUp() override {
        MakeRenderContextCurrent();
        table = std::make_unique<KtShaderProgramTable>(false);
        glGenFramebuffers(1, &frameBuffer);
        glGenTextures(1, &source);
        glGenTextures(1, &target);
    }
    // GL keeps a program alive while it is in use, so it is put out of use before the table goes.
    // The table is released here and not left to the fixture's destructor, so that this happens
    // together with the other GL objects.
    void TearDown() override {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteFramebuffers(1, &frameBuffer);
        glDeleteTextures(1, &source);
        glDeleteTextures(1, &target);
        glUseProgram(0);
        table.reset();
    }

    // The texels must hold 16 RGBA values, bottom row first: 64 bytes or 64 floats, depending on
    // the type. Each call replaces the whole storage, so one texture name can serve several
    // uploads in a test. The texture stays bound afterwards.
    static void Upload(GLuint texture, GLint internalFormat, GLenum type, const void* texels) {
        glBindTexture(GL_TEXTURE_2D, texture);
        // The default minifying filter expects mipmaps, which are never supplied, and the texture
        // would then be incomplete and not sampled as intended. Nearest filtering also gives each
        // pixel exactly one texel with nothing mixed in from its neighbours.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexImage2D(GL_TEXTURE_2D, 0, internalFormat, 4, 4, 0, GL_RGBA, type, texels);
    }

    // Binds the target (a colour or a depth texture) and draws with program n, every vertex of colour
    // `colour`.
    void Draw(int n, bool depthTarget, std::array<float, 4> colour = {1, 1, 1, 1}) {
        // The target is allocated anew for each draw, so nothing of an earlier result can remain
        // and the format can follow depthTarget.
        glBindTexture(GL_TEXTURE_2D, target);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        if (depthTarget)
            glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, 4, 4, 0, GL_DEPTH_COMPONENT, GL_FLOAT,
                         nullptr);
        else
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glBindFramebuffer(GL_FRAMEBUFFER, frameBuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, depthTarget ? GL_DEPTH_ATTACHMENT : GL_COLOR_ATTACHMENT0,
                               GL_TEXTURE_2D, target, 0);
        // A depth target has no colour attachment. With a draw or read buffer still naming one, GL
        // may report the frame buffer as incomplete.
        glDrawBuffer(depthTarget ? GL_NONE : GL_COLOR_ATTACHMENT0);
        glReadBuffer(depthTarget ? GL_NONE : GL_COLOR_ATTACHMENT0);
        // A fatal check like this one can stand only in a function that returns void, which is why
        // the pixels are fetched by a separate method.
        ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
        glViewport(0, 0, 4, 4);
        // Without blending the pixel read back is the fragment's own output, including its alpha.
        glDisable(GL_BLEND);
        glClearColor(0, 0, 0, 0);
        // Depth is cleared to 0 instead of the usual 1. The smallest depth the test expects is
        // 0.05, so a pixel that was never drawn cannot pass for a right one.
        glClearDepth(0.0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        if (depthTarget) {
            // GL writes depth only while the depth test is enabled, even when nothing is to be
            // rejected. GL_ALWAYS is needed as well: against a buffer cleared to 0, the default
            // GL_LESS would turn every fragment away.
            glEnable(GL_DEPTH_TEST);
            glDepthFunc(GL_ALWAYS);
            glDepthMask(GL_TRUE);
        }

        const auto& program = table->ProgramAt(n);
        const auto& locations = table->LocationsAt(n);
        // The glUniform calls below act on the program in use, so this has to come before them.
        program->Use();
        // With the identity matrix the corner positions are already clip coordinates, and -1 to 1
        // covers the target exactly.
        const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        glUniformMatrix4fv(locations.clipEyeMatrix, 1, GL_FALSE, identity);
        // The sampler uniform is set to 0, so the source has to be the texture bound on unit 0
        // when the quad is drawn.
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, source);
        // These two programs draw without a texture, so there is no sampler to set for them.
        if (n != KtShaderProgramTable::Default && n != KtShaderProgramTable::ColorRGBA)
            glUniform1i(locations.textureMap, 0);
        // 0.25 is one over the side of 4 texels. The first pixel's centre at 0.5 scaled by it
        // gives 0.125, the centre of the first texel.
        if (n == KtShaderProgramTable::FragCoord)
            glUniform2f(locations.baseTextureDim, 0.25f, 0.25f);
        // Position (x, y), texture coordinate (s, t) and colour per corner.
        std::vector<float> quad;
        // The corner order matters for a triangle strip: bottom left, bottom right, top left, top
        // right make two triangles that fill the square. Going round the edge instead would leave
        // a part uncovered.
        for (const auto& [x, y] :
             std::array<std::pair<float, float>, 4>{{{-1, -1}, {1, -1}, {-1, 1}, {1, 1}}}) {
            // Maps -1 to 0 and 1 to 1, so the texture lies on the target unflipped and pixel i
            // shows texel i.
            quad.insert(quad.end(), {x, y, (x + 1) / 2, (y + 1) / 2});
            quad.insert(quad.end(), colour.begin(), colour.end());
        }
        // Position is attribute 0, texture coordinate 8 and colour 3. The numbers have to agree
        // with the locations the programs were linked with. All three are supplied for every
        // program, whether it reads them or not.
        for (const GLuint a : {0u, 8u, 3u})
            glEnableVertexAttribArray(a);
        // A corner takes 8 floats, with its parts starting at 0, 2 and 4. These are addresses in
        // client memory, so no vertex buffer may be bound, and quad must stay alive and unchanged
        // until glDrawArrays has read it.
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 8 * sizeof(float), &quad[0]);
        glVertexAttribPointer(8, 2, GL_FLOAT, GL_FALSE, 8 * sizeof(float), &quad[2]);
        glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, 8 * sizeof(float), &quad[4]);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        for (const GLuint a : {0u, 8u, 3u})
            glDisableVertexAttribArray(a);
        glUseProgram(0);
        // Switched off again so that a later colour draw does not run with the depth test.
        glDisable(GL_DEPTH_TEST);
        // GL keeps an error until it is asked for, so a failure here can also stem from an earlier
        // call, such as the upload before this draw.
        ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }

    // Reads from the frame buffer that Draw leaves bound, so it is only meaningful after a colour
    // draw. Rows come bottom first, the same order in which Upload takes them.
    std::vector<Rgba> ReadColours() {
        std::vector<std::uint8_t> bytes(4 * 4 * 4);
        glReadPixels(0, 0, 4, 4, GL_RGBA, GL_UNSIGNED_BYTE, bytes.data());
        std::vector<Rgba> pixels(16);
        for (int i = 0; i < 16; ++i)
            pixels[i] = {bytes[i * 4], bytes[i * 4 + 1], bytes[i * 4 + 2], bytes[i * 4 + 3]};
        return pixels;
    }

    // The margin of 2 allows for rounding on the way through 8-bit storage and the shader's float
    // arithmetic.
    static void ExpectNear(const Rgba& actual, const Rgba& expected, int index) {
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(actual[c], expected[c], 2) << "texel " << index << " channel " << c;
    }

    std::unique_ptr<KtShaderProgramTable> table;
    GLuint frameBuffer = 0, source = 0, target = 0;
};

TEST_F(TablePrograms, EachChannelProgramDrawsItsSelectionOfEveryTexel) {
    // Sixteen different texels, premultiplied (no channel above alpha) but for the last, whose
    // alpha is 0.
    std::vector<std::uint8_t> texels;
    std::vector<Rgba> colours;
    for (int i = 0; i < 16; ++i) {
        // Alpha falls from 255 in steps of 12 to 87 at texel 14, so the texels stay distinct and
        // premultiplied colours keep enough precision to be divided by it.
        const int a = i == 15 ? 0 : 255 - i * 12;
        // Texel 5 has alpha 195, hence red 195 * 1 / 4 = 48, green 97 and blue 195 * 10 / 16 =
        // 121. The channels follow different patterns, so a program that picks the wrong one is
        // noticed.
        const Rgba colour =
            i == 15 ? Rgba{40, 80, 120, 0} : Rgba{a * (i % 4) / 4, a / 2, a * (15 - i) / 16, a};
        colours.push_back(colour);
        texels.insert(texels.end(), colour.begin(), colour.end());
    }
    Upload(source, GL_RGBA8, GL_UNSIGNED_BYTE, texels.data());

    // The expected result of undoing premultiplication. At alpha 0 there is nothing to divide by
    // and the colour is expected unchanged, which the last texel tests.
    const auto straight = [](const Rgba& c, int alpha) {
        if (c[3] == 0)
            return Rgba{c[0], c[1], c[2], alpha};
        // For red 48 at alpha 195 this gives 48 * 255 / 195, rounded to 63. The cap at 255 mirrors
        // the limit of an 8-bit target.
        const auto unpremultiply = [&](int v) { return std::min(255, int(std::lround(v * 255.0 / c[3]))); };
        return Rgba{unpremultiply(c[0]), unpremultiply(c[1]), unpremultiply(c[2]), alpha};
    };
    // Each entry pairs a program index with a function from the source texel to the pixel it
    // should give. The texture is uploaded once for all of them, as Draw replaces only the target.
    const std::pair<int, std::function<Rgba(const Rgba&)>> programs[] = {
        {KtShaderProgramTable::TextureRGBStraight, [&](const Rgba& c) { return straight(c, 255); }},
        {KtShaderProgramTable::TextureRGBStraightA, [&](const Rgba& c) { return straight(c, c[3]); }},
        {KtShaderProgramTable::TextureRGBA, [](const Rgba& c) { return c; }},
        {KtShaderProgramTable::TextureRGBAPreMult,
         [](const Rgba& c) {
             // Red 48 at alpha 195 becomes 48 * 195 / 255, rounded to 37. Alpha itself is passed
             // on unscaled.
             const auto times = [&](int v) { return int(std::lround(v * c[3] / 255.0)); };
             return Rgba{times(c[0]), times(c[1]), times(c[2]), c[3]};
         }},
        {KtShaderProgramTable::TextureRRR1,
         [](const Rgba& c) {
             return Rgba{c[0], c[0], c[0], 255};
         }},
        {KtShaderProgramTable::TextureGGG1,
         [](const Rgba& c) {
             return Rgba{c[1], c[1], c[1], 255};
         }},
        {KtShaderProgramTable::TextureBBB1,
         [](const Rgba& c) {
             return Rgba{c[2], c[2], c[2], 255};
         }},
        {KtShaderProgramTable::TextureRRRA,
         [](const Rgba& c) {
             return Rgba{c[0], c[0], c[0], c[3]};
         }},
        {KtShaderProgramTable::TextureGGGA,
         [](const Rgba& c) {
             return Rgba{c[1], c[1], c[1], c[3]};
         }},
        {KtShaderProgramTable::TextureBlueA,
         [](const Rgba& c) {
             return Rgba{c[2], c[2], c[2], c[3]};
         }},
        {KtShaderProgramTable::TextureAAAA,
         [](const Rgba& c) {
             return Rgba{c[3], c[3], c[3], c[3]};
         }},
        // Each pixel reads the texel under its own window position.
        {KtShaderProgramTable::FragCoord, [](const Rgba& c) { return c; }},
    };
    for (const auto& [n, expected] : programs) {
        SCOPED_TRACE(KtShaderProgramTable::Name(n));
        Draw(n, false);
        const std::vector<Rgba> pixels = ReadColours();
        for (int i = 0; i < 16; ++i)
            ExpectNear(pixels[i], expected(colours[i]), i);
    }
}

TEST_F(TablePrograms, ColourProgramsDrawTheVertexColour) {
    const std::vector<std::uint8_t> grey(16 * 4, 128);
    std::vector<std::uint8_t> opaqueGrey = grey;
    for (int i = 3; i < 64; i += 4)
        opaqueGrey[i] = 255;
    Upload(source, GL_RGBA8, GL_UNSIGNED_BYTE, opaqueGrey.data());

    // The source is grey at this point, so white shows that the program takes nothing from it.
    Draw(KtShaderProgramTable::Default, false);
    ExpectNear(ReadColours()[5], {255, 255, 255, 255}, 5);
    Draw(KtShaderProgramTable::ColorRGBA, false, {0.2f, 0.4f, 0.6f, 0.8f});
    // The floats scaled by 255: 0.2 gives 51, 0.4 gives 102, 0.6 gives 153 and 0.8 gives 204.
    ExpectNear(ReadColours()[9], {51, 102, 153, 204}, 9);
    // A grey texel of lightness 0.5 halves the vertex colour.
    Draw(KtShaderProgramTable::TextureColorRGBA, false, {1, 0, 0, 1});
    // The source is one flat colour, so all 16 pixels must agree; the texel number in a failure
    // message is therefore 0 for each of them.
    for (const Rgba& pixel : ReadColours())
        ExpectNear(pixel, {128, 0, 0, 255}, 0);
    // Both alphas scale the result, which stays premultiplied.
    Upload(source, GL_RGBA8, GL_UNSIGNED_BYTE, grey.data());
    Draw(KtShaderProgramTable::TextureColorRGBA, false, {0, 1, 0, 0.5f});
    // Alpha is 128 / 255 times 0.5, about a quarter, or 64. Green is 1 times the lightness of one
    // half times that quarter, which is an eighth, or 32.
    ExpectNear(ReadColours()[0], {0, 32, 0, 64}, 0);
}

TEST_F(TablePrograms, DepthMapCopyWritesEachTexelsRedAsDepth) {
    std::vector<float> texels;
    // Red runs from 0.05 to 0.95 in steps of 0.06, far wider than the tolerance of 0.001. Green
    // and blue stay at 0.9, so a copy from the wrong channel would give the same depth everywhere.
    for (int i = 0; i < 16; ++i)
        texels.insert(texels.end(), {0.05f + i * 0.06f, 0.9f, 0.9f, 1.0f});
    // A float texture keeps the steps exact enough; 8 bits per channel would round them by more
    // than the tolerance allows.
    Upload(source, GL_RGBA32F, GL_FLOAT, texels.data());
    Draw(KtShaderProgramTable::DepthMapCopy, true);
    std::vector<float> depth(16);
    glReadPixels(0, 0, 4, 4, GL_DEPTH_COMPONENT, GL_FLOAT, depth.data());
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(depth[i], texels[i * 4], 1e-3) << "texel " << i;
}

} // namespace
