// Alpha shadow-map caster shaders (their generated sources, build and pixels), the shadow-map
// renderer's tables, programs and pass end, and the helpers that prepare the map textures.

#include "PassBench.h"

#include <core/RenderHelpers.h>
#include <core/ShaderManager.h>
#include <glaro/gl/KtGLexception.h>
#include <passes/shadows/AlphaShadowMapRenderer.h>

#include <gtest/gtest.h>

#include <cmath>

using namespace oxel::glaro::lib;
using namespace glaro::testing;
using kcore::gl::KtFrameBuffer;
using kcore::gl::KtTexturePtr;

namespace {

// Follows the alpha shadow maps from shader text to softened pixels. Caster shaders are first
// compared as generated strings, then built and drawn between a receiving plane and a light, and
// the renderer's tables are checked against made-up GPU limits. Further tests count GL calls
// through a patched function table while map textures are cleared, attached and detached, and the
// last ones run the propagation and blur programs over a one-row map. Hooks and logs keep their
// state in statics or globals, so a test sets them before it acts and puts the logging switch back
// afterwards.
GpuLimits Limits(int fragment, int vertex, int varyings, int units, int drawBuffers) {
    GpuLimits limits;
    limits.fragmentUniformComponents = fragment;
    limits.vertexUniformComponents = vertex;
    limits.varyingFloats = varyings;
    limits.textureUnits = units;
    limits.drawBuffers = drawBuffers;
    return limits;
}

// Roomy in uniforms, varyings and texture units, so that in the table test below the eight draw
// buffers are what stops the count.
const GpuLimits Generous = Limits(4096, 4096, 64, 16, 8);

// The fixed pieces of every caster fragment program.
const std::string FixedUniforms =
    "#define NUMOFCHANNELS 4\nuniform vec3 clipPlanes[MAXNUMOFLAYERS];\nuniform vec3 "
    "planeOrigins[MAXNUMOFLAYERS];\nuniform vec3 lightPos[MAXNUMOFLAYERS];\nuniform vec4 "
    "channel[NUMOFCHANNELS];\n";
// The normal is turned to the light's side first, so the sign of a distance tells the two sides of
// the plane apart. A fragment counts if it is more than 0.01 in front of the plane, which keeps
// the plane from shadowing itself, and nearer to it than the light. With the light at distance 10,
// a caster at 5 counts, and those at -1 and 12 do not.
const std::string LoopHead =
    "\t vec4 mrt[MAXNUMOFRENDERTARGETS];\n\t for(int i=0; i<MAXNUMOFRENDERTARGETS; i++) {\n\t\t  mrt[i] = "
    "vec4(0.0,0.0,0.0,0.0);\n\t }\n\t int ci=0;\n\t vec3 n, lightDir;\n\t float lightToLayerDist = 0.0;\n\t "
    "for(int i=0; i<MAXNUMOFLAYERS; i++) {\n\t\t  n = normalize(clipPlanes[i]);\n\t\t  lightDir = "
    "lightPos[i]-planeOrigins[i];\n\t\t  lightToLayerDist = abs(dot(n,lightDir));\n\t\t  if "
    "(dot(n,normalize(lightDir)) < 0.0) \n\t\t  {\n\t\t\t   n = -n;\n\t\t  }\n\t\t  "
    "if(dot(n,(ecPos-planeOrigins[i]))>0.01 && \t\tabs(dot(n,(ecPos-planeOrigins[i]))) < "
    "abs(dot(n,lightDir)) "
    "){\n";
// The counter ci runs along with i and wraps at 4, so that layer i writes channel i modulo 4 of
// target i/4: layer 5 goes to channel 1 of mrt[1].
const std::string LoopTail = "\t\t  }\n\t   ci++;\n\t   ci = ci >= 4 ? 0 : ci;\n\t }\n";

TEST(AlphaShadowMapSources, TheTextCasterSourcesAreExact) {
    // Five layers are the smallest count that needs a second target, so the text shows both output
    // lines.
    const AlphaShadowMapTextShader text(5, 1, Generous);
    // The eye position leaves out the projection, because the fragment stage measures distances to
    // planes given in eye space; the clip position goes through the same cursor matrix so that
    // both describe the same point.
    EXPECT_EQ(text.VertexSource(),
              "in vec4 in_Position;\nvarying vec3 ecPos;\nuniform mat4 clipEyeMatrix, eyeMatrix;\n"
              "uniform mat4 cursorMatrix;\n"
              "void main()\n{\n"
              "\tecPos = (eyeMatrix * cursorMatrix * in_Position).xyz;\n"
              "\tgl_Position = clipEyeMatrix * cursorMatrix * in_Position;\n"
              "}\n");
    // In mode 1 a covered fragment's alpha is replaced by its distance from the plane over the
    // light's distance, and max() keeps the larger value. An alpha of 0 stays 0, so empty parts of
    // a caster leave no distance behind.
    EXPECT_EQ(
        text.FragmentSource(5, 1),
        "#define MAXNUMOFLAYERS 5\n#define MAXNUMOFRENDERTARGETS 2\n" + FixedUniforms +
            "uniform vec4 fontFillColor;\nuniform float opacityAmount;\n"
            "varying vec3 ecPos;\nvoid main()\n{\n"
            "\tfloat alpha = fontFillColor.a * opacityAmount;\n" +
            LoopHead +
            "\t\t\t alpha = alpha > 0.0 ?                                  "
            "\t\t\t\tclamp(abs(dot(n,(ecPos-planeOrigins[i])))/lightToLayerDist,0.0,1.0) :  \t\t\t\t0.0;\n"
            "\t\t\t\t mrt[i/4] = max(mrt[i/4],alpha*channel[ci]);\n" +
            LoopTail + "\t\t gl_FragData[0] = mrt[0];\n\t\t gl_FragData[1] = mrt[1];\n\t }\n");
}

TEST(AlphaShadowMapSources, TargetsOutputsAndAccumulationByLayerCount) {
    const AlphaShadowMapAssetShader asset(1, 0, Generous);
    // With no targets there is nothing to write, so the output part is empty.
    EXPECT_EQ(AbstractAlphaShadowMapShader::OutputLines(0), "");
    EXPECT_EQ(AbstractAlphaShadowMapShader::OutputLines(1), "\t\t gl_FragData[0] = mrt[0];\n");
    struct Row {
        int layers, targets;
    };
    // The targets are the layers divided by four, rounded up: 4 layers still fit one target, 5
    // need two and 24 need six.
    for (const Row& row : {Row{1, 1}, Row{4, 1}, Row{5, 2}, Row{8, 2}, Row{24, 6}}) {
        SCOPED_TRACE(row.layers);
        const std::string text = asset.FragmentSource(row.layers, 0);
        // Searching backwards from position 0 can match at the start alone, so this tests a prefix
        // without scanning the rest of the text.
        EXPECT_EQ(text.rfind("#define MAXNUMOFLAYERS " + std::to_string(row.layers) +
                                 "\n#define MAXNUMOFRENDERTARGETS " + std::to_string(row.targets) + "\n" +
                                 FixedUniforms,
                             0),
                  0u);
        const std::string tail = LoopTail + AbstractAlphaShadowMapShader::OutputLines(row.targets) + "\t }\n";
        EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
        // Mode 0 adds up the casters of a layer, where mode 1 takes the maximum.
        EXPECT_NE(text.find("\t\t\t\t mrt[i/4] += (alpha*channel[ci]);\n"), std::string::npos);
    }
    EXPECT_EQ(asset.FragmentSource(3, 0), asset.FragmentSource(3, 2)) << "every mode but 1 adds";
    // A count of zero is refused with an exception, since GLSL allows no arrays of length 0.
    EXPECT_THROW(asset.FragmentSource(0, 0), std::invalid_argument);
}

TEST(AlphaShadowMapSources, CasterCostsIgnoreTheirArgument) {
    const AlphaShadowMapAssetShader asset(1, 0, Generous);
    const AlphaShadowMapTextShader text(1, 0, Generous);
    // These are fixed costs of the caster kind; what grows with the number of planes is added
    // elsewhere. The text caster's 21 components come back in the limits table below, as the
    // constant part of 21 + 9n + 48.
    for (int count : {0, 1, 7}) {
        EXPECT_EQ(asset.VaryingFloats(count), 8);
        EXPECT_EQ(asset.FragmentUniformComponents(count), 5);
        EXPECT_EQ(asset.VertexUniformComponents(count), 0);
        EXPECT_EQ(asset.TextureUnits(count), 1);
        EXPECT_EQ(text.VaryingFloats(count), 0);
        EXPECT_EQ(text.FragmentUniformComponents(count), 21);
        EXPECT_EQ(text.VertexUniformComponents(count), 0);
        EXPECT_EQ(text.TextureUnits(count), 0);
    }
}

// A stand-in caster kind whose fragment prologue declares alpha and may be told to fail at link.
class StandInCaster : public AbstractAlphaShadowMapShader {
public:
    StandInCaster(int lights, bool breakLink)
        : AbstractAlphaShadowMapShader(0, lights, 0, Generous), broken(breakLink) {}
    // Uses neither matrix uniform, so the linker drops both and their lookups give -1, which the
    // build test relies on.
    std::string VertexBody() const override {
        return "\tecPos = in_Position.xyz;\n\tgl_Position = in_Position;\n";
    }
    // A function that is declared but has no body still compiles, so the failure comes at the link
    // step and not before it.
    std::string FragmentDeclarations() const override { return broken ? "float Missing();\n" : ""; }
    std::string FragmentAlpha() const override {
        return broken ? "\tfloat alpha = Missing();\n" : "\tfloat alpha = 1.0;\n";
    }
    // Binds nothing and just counts, so that the test can tell the hook ran once per build.
    void BindAttributes(kcore::gl::KtShaderProgram&) override { ++bindings; }
    // Records whether the new program is the current one at the moment its uniforms are looked up;
    // a subclass may then set uniforms here.
    void GetUniformLocations() override {
        GLint current = 0;
        glGetIntegerv(GL_CURRENT_PROGRAM, &current);
        programInUse = GLuint(current) == program_->Id();
    }
    std::int32_t VaryingFloats(std::int32_t) const override { return 0; }
    std::int32_t FragmentUniformComponents(std::int32_t) const override { return 0; }
    std::int32_t VertexUniformComponents(std::int32_t) const override { return 0; }
    std::int32_t TextureUnits(std::int32_t) const override { return 0; }

    bool broken;
    int bindings = 0;
    bool programInUse = false;
};

class AlphaShadowMaps : public GlTest {};

TEST_F(AlphaShadowMaps, BuildLogsLooksUpWhileInUseAndReplaces) {
    StandInCaster caster(2, false);
    // The switch is global: it is set just for the build and cleared again, or later tests that
    // expect silence would print.
    LogShaders = true;
    ::testing::internal::CaptureStdout();
    caster.Build();
    const std::string log = ::testing::internal::GetCapturedStdout();
    LogShaders = false;
    EXPECT_EQ(log.rfind(" AlphaShadowMapShader Log \n", 0), 0u) << log;
    // The closing line is 31 characters long with its newline, so this compares the very end of
    // the log.
    EXPECT_EQ(log.substr(log.size() - 31), " end AlphaShadowMapShader Log \n");
    EXPECT_TRUE(caster.programInUse);
    EXPECT_EQ(caster.bindings, 1);
    // The draws in these tests feed positions through attribute 0, so the attribute must sit
    // there.
    EXPECT_EQ(glGetAttribLocation(caster.Program()->Id(), "in_Position"), 0);
    EXPECT_NE(caster.channelLocation, -1);
    EXPECT_NE(caster.planeOriginsLocation, -1);
    // The stand-in's vertex stage reads neither matrix: their locations are kept as -1.
    EXPECT_EQ(caster.clipEyeMatrixLocation, -1);
    EXPECT_EQ(caster.eyeMatrixLocation, -1);
    GLint current = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    // Build uses the program for the lookups and has to leave none in use afterwards.
    EXPECT_EQ(current, 0);

    // Holding the first program keeps it alive, so the second can't be given the same address and
    // pass for the old one.
    const auto first = caster.Program();
    // A made-up location that the second build must overwrite; if the lookup were skipped, the old
    // number would survive.
    caster.clipPlanesLocation = 1234;
    caster.Build();
    EXPECT_NE(caster.Program(), first);
    EXPECT_EQ(caster.clipPlanesLocation, caster.Program()->GetUniformLocation("clipPlanes"));
}

TEST_F(AlphaShadowMaps, ALinkFailureThrowsPrintsNothingWithTheLogOffAndKeepsNoProgram) {
    StandInCaster caster(1, true);
    ::testing::internal::CaptureStdout();
    // The second attempt shows that a failed build leaves nothing behind that changes the next
    // one: it throws the same error and there is still no program.
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            caster.Build();
            ADD_FAILURE() << "no exception";
        } catch (const kcore::gl::KtGLSLexception& e) {
            // The error names the link step, which proves that both stages compiled.
            EXPECT_EQ(e.ErrorType(), kcore::gl::GLSLErrorType_ShaderLink);
        }
        EXPECT_EQ(caster.Program(), nullptr);
    }
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
}

// A text caster (alpha = fill alpha x opacity) drawn as a quad at eye depth z into one RGBA8
// target, with one receiving plane through the origin facing +z and the light at (0, 0, 10).
class CasterPixels : public GlTest {
protected:
    Rgba8 Draw(int mode, float z) {
        // Without explicit limits the shader takes its default ones, as this program is really
        // built and run.
        AlphaShadowMapTextShader text(1, mode);
        text.Build();
        BenchTarget target(4, 4);
        target.Bind();
        target.Clear(0, 0, 0, 0);
        glUseProgram(text.Program()->Id());
        // Orthographic: x and y as they are, z from -20..20 into the clip volume.
        const float clipEye[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -0.05f, 0, 0, 0, 0, 1};
        // With identity eye and cursor matrices the eye position is the quad's own position, and z
        // is directly the distance from the plane.
        const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        glUniformMatrix4fv(text.clipEyeMatrixLocation, 1, GL_FALSE, clipEye);
        glUniformMatrix4fv(text.eyeMatrixLocation, 1, GL_FALSE, identity);
        glUniformMatrix4fv(text.cursorMatrixLocation, 1, GL_FALSE, identity);
        // One unit vector per channel: row k routes a layer to channel k. The single layer here
        // uses the first, red.
        const float channels[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        glUniform4fv(text.channelLocation, 4, channels);
        glUniform3f(text.clipPlanesLocation, 0, 0, 1);
        glUniform3f(text.planeOriginsLocation, 0, 0, 0);
        glUniform3f(text.lightPosLocation, 0, 0, 10);
        // A fill alpha of 1 and an opacity of 1 give a caster alpha of 1, so sum mode writes a
        // full 255.
        glUniform4f(text.fontFillColorLocation, 1, 1, 1, 1);
        glUniform1f(text.opacityAmountLocation, 1);
        // Blends as the shader's mode expects: sums for mode 0, maximum for mode 1. Over a target
        // cleared to 0 both give back the shader's own output.
        kcore::gl::Gl().Enable(GL_BLEND);
        if (mode == 0)
            glBlendFunc(GL_ONE, GL_ONE);
        else
            glBlendEquation(GL_MAX);
        const float quad[12] = {-1, -1, z, 1, -1, z, -1, 1, z, 1, 1, z};
        glEnableVertexAttribArray(0);
        // Three floats per vertex; GL fills in w = 1.
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 0, quad);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        glDisableVertexAttribArray(0);
        kcore::gl::Gl().Disable(GL_BLEND);
        // Gives back the add equation and the one/one factors, whichever branch ran, so that the
        // next draw doesn't inherit the maximum.
        glBlendEquation(GL_FUNC_ADD);
        glBlendFunc(GL_ONE, GL_ONE);
        glUseProgram(0);
        const ImageRGBA8 image = target.Read();
        target.Unbind();
        const std::uint8_t* p = image.At(1, 1);
        return {p[0], p[1], p[2], p[3]};
    }
};

TEST_F(CasterPixels, CastersBetweenThePlaneAndTheLightWriteTheirChannel) {
    EXPECT_EQ(Draw(0, 5), (Rgba8{255, 0, 0, 0}));
    EXPECT_EQ(Draw(0, -1), (Rgba8{0, 0, 0, 0})) << "behind the plane";
    EXPECT_EQ(Draw(0, 12), (Rgba8{0, 0, 0, 0})) << "beyond the light";
    // Max mode writes the caster's distance from the plane over the light's: 5 / 10.
    const Rgba8 half = Draw(1, 5);
    // 0.5 x 255 is 127.5, which may be rounded either way, hence the tolerance of 1.
    EXPECT_NEAR(half[0], 128, 1);
    EXPECT_EQ(half[1], 0);
}

TEST_F(AlphaShadowMaps, TheMaximumIsEvenAtMost24AndDecidesTheTables) {
    struct Row {
        const char* what;
        GpuLimits limits;
        int maximum;
    };
    const Row rows[] = {
        {"eight draw buffers: the count stops at 29", Generous, 24},
        {"four draw buffers: 13", Limits(4096, 4096, 64, 16, 4), 12},
        // The text caster's 21 + 9n + 48 reaches 78 at n = 1 and 87 at n = 2.
        {"one plane fits", Limits(78, 4096, 64, 16, 8), 0},
        {"two planes fit", Limits(87, 4096, 64, 16, 8), 0},
        {"three planes fit", Limits(96, 4096, 64, 16, 8), 2},
        {"no plane fits", Limits(60, 4096, 64, 16, 8), 0},
        {"too few varyings for the asset caster", Limits(4096, 4096, 11, 16, 8), 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Made-up limits are enough here because the casters are not compiled by the constructor;
        // the tables can be checked without a GPU that has such limits.
        AlphaShadowMapRenderer renderer(row.limits);
        EXPECT_EQ(renderer.MaximumLights(), row.maximum);
        // Entry 0 serves a single plane and entry k serves 2k planes, so a maximum of 24 gives 13
        // entries. A maximum of 0 still gives one.
        const std::size_t entries = std::size_t(1 + row.maximum / 2);
        ASSERT_EQ(renderer.AssetSumShaders().size(), entries);
        ASSERT_EQ(renderer.TextSumShaders().size(), entries);
        ASSERT_EQ(renderer.AssetMaxShaders().size(), entries);
        ASSERT_EQ(renderer.TextMaxShaders().size(), entries);
        // Holds even for the row where no plane fits, so code that picks entry 0 finds a shader
        // object in the table.
        EXPECT_EQ(renderer.AssetSumShaders()[0]->Lights(), 1);
        for (std::size_t k = 1; k < entries; ++k) {
            // The steps of two mean that an odd number of planes is drawn by the next larger
            // shader.
            EXPECT_EQ(renderer.TextMaxShaders()[k]->Lights(), int(2 * k));
            EXPECT_EQ(renderer.TextMaxShaders()[k]->Mode(), 1);
            EXPECT_EQ(renderer.AssetSumShaders()[k]->Mode(), 0);
            EXPECT_EQ(renderer.AssetSumShaders()[k]->ShaderKind(), AbstractAlphaShadowMapShader::AssetKind);
            EXPECT_EQ(renderer.TextSumShaders()[k]->ShaderKind(), AbstractAlphaShadowMapShader::TextKind);
        }
        EXPECT_EQ(renderer.SamplesPerPass(), 50.0f);
        EXPECT_EQ(renderer.AssetSumShaders()[0]->Program(), nullptr) << "casters build at their first pass";
    }
}

TEST_F(AlphaShadowMaps, OnThisGpuTheRendererTakes24PlanesAndLogsItsPrograms) {
    LogShaders = true;
    ::testing::internal::CaptureStdout();
    // Made with the default limits, so the result depends on the machine the test runs on; the
    // blur and propagation programs are built here, which is what the log shows.
    AlphaShadowMapRenderer renderer;
    const std::string log = ::testing::internal::GetCapturedStdout();
    LogShaders = false;
    EXPECT_EQ(renderer.MaximumLights(), 24);
    // The blur program's logs come first, with no heading of their own.
    EXPECT_EQ(
        log,
        "\n\n\n AlphaShadowMapRenderer-PropagateBlurTerm Log \n\n\n\n End AlphaShadowMapRenderer Log \n");
    const BlurUniforms& propagate = renderer.PropagateUniforms();
    // The propagation program has no per-texel blur term and no weight, so both are absent. GL
    // ignores a uniform set at location -1.
    EXPECT_EQ(propagate.blurMap, -1);
    EXPECT_EQ(propagate.blurWeight, -1);
    EXPECT_NE(propagate.passIndex, -1);
    const BlurUniforms& blur = renderer.BlurProgramUniforms();
    for (std::int32_t location :
         {blur.clipEyeMatrix, blur.colorMap, blur.blurMap, blur.pass, blur.colorMapDim, blur.blurWeight,
          blur.blurAmount, blur.maxBlurAmount, blur.maxNumOfSamplesPerPass, blur.passIndex})
        EXPECT_NE(location, -1);
    // The softening quads below feed their texture coordinates through attribute 8, so the
    // location is fixed.
    EXPECT_EQ(glGetAttribLocation(renderer.BlurProgram()->Id(), "in_TexCoord"), 8);
}

TEST_F(AlphaShadowMaps, SelectShaderPicksTheEntryForTheMapCount) {
    // Four draw buffers bring the maximum down to 12, which makes 13 maps the first count out of
    // range.
    AlphaShadowMapRenderer renderer(Limits(4096, 4096, 64, 16, 4));
    struct Row {
        int maps;
        bool maxMode;
        int casterKind;
        int key;
    };
    // A single map takes key 0; from two on the key is half the count, rounded up: 3 and 4 maps
    // share key 2, 5 maps take key 3 and 12 take key 6.
    for (const Row& row : {Row{1, false, 0, 0}, Row{2, false, 0, 1}, Row{3, true, 8, 2}, Row{4, false, 8, 2},
                           Row{5, true, 3, 3}, Row{12, false, 0, 6}}) {
        SCOPED_TRACE(row.maps);
        const AbstractAlphaShadowMapShaderPtr& shader =
            renderer.SelectShader(row.maps, row.maxMode, row.casterKind);
        EXPECT_EQ(renderer.CurrentKey(), row.key);
        // Caster kind 8 picks the text tables; the others tried here, 0 and 3, pick the asset
        // tables.
        EXPECT_EQ(shader->ShaderKind(), row.casterKind == 8 ? 1 : 0);
        EXPECT_EQ(shader->Mode(), row.maxMode ? 1 : 0);
        // The chosen shader may hold more planes than asked for, as with 3 maps in a shader for 4,
        // but fewer would drop maps.
        EXPECT_GE(shader->Lights(), row.maps);
    }
    // A count above the maximum has no entry and is refused, so a caller has to split larger sets
    // into ranges.
    EXPECT_THROW(renderer.SelectShader(13, false, 0), std::out_of_range);
}

// The counters live in functions with static storage because the hooks below are plain GL function
// pointers.
int& DrawBufferCalls() {
    static int n = 0;
    return n;
}
int& LastDrawBufferCount() {
    // Starts at -1, so that a call with zero buffers can be told from no call at all.
    static int n = -1;
    return n;
}
// Passes the call on, so that the framebuffer really changes and its state can be checked along
// with the count.
void GLAPIENTRY CountDrawBuffers(GLsizei n, const GLenum* buffers) {
    ++DrawBufferCalls();
    LastDrawBufferCount() = n;
    RealGl().DrawBuffers(n, buffers);
}
int& Clears() {
    static int n = 0;
    return n;
}
void GLAPIENTRY CountClears(GLbitfield mask) {
    ++Clears();
    RealGl().Clear(mask);
}

TEST_F(AlphaShadowMaps, TargetsAreClearedAndAttachedOncePerTexture) {
    ShaderManager manager(false);
    // Lives to the end of the test, so the counters see all clears and draw-buffer calls from here
    // on; they are set to 0 before each part that counts.
    GlApiPatch patch;
    patch.Table().DrawBuffers = CountDrawBuffers;
    patch.Table().Clear = CountClears;
    // Four lights with map 0 in one texture, a fifth in another; map 1 of every light elsewhere.
    const KtTexturePtr shared = SolidTexture(8, 8, {9, 9, 9, 9});
    const KtTexturePtr other = SolidTexture(8, 8, {9, 9, 9, 9});
    const KtTexturePtr spare = SolidTexture(8, 8, {9, 9, 9, 9});
    const ShadowMapTextureList maps{
        {shared, spare}, {shared, spare}, {shared, spare}, {shared, spare}, {other, spare}};
    KtFrameBuffer frameBuffer;
    frameBuffer.Bind();

    Clears() = 0;
    // A clear colour other than zero shows two things at once: the maps are cleared to 0 whatever
    // the colour is, and the caller's colour is put back.
    kcore::gl::Gl().ClearColor(0.25f, 0.5f, 0.75f, 1.0f);
    // The range takes in its last index: 0 to 3 are the four lights that share a texture.
    ClearShadowMapTextures(frameBuffer, manager, 0, maps, 0, 3);
    EXPECT_EQ(Clears(), 1) << "the shared texture is cleared once";
    EXPECT_EQ(GlStateSnapshot::Capture().clearColor, (std::array<GLfloat, 4>{0.25f, 0.5f, 0.75f, 1.0f}));
    EXPECT_EQ(ReadTexture(*shared).At(3, 3)[3], 0);
    kcore::gl::Gl().ClearColor(0, 0, 0, 0);
    EXPECT_EQ(ReadTexture(*shared).At(3, 3)[0], 0);
    // Light 4 lies outside the range, so its texture keeps the marker.
    EXPECT_EQ(ReadTexture(*other).At(3, 3)[0], 9);
    // The cleared texture must not stay attached, or a later pass could write to it unasked.
    EXPECT_EQ(frameBuffer.TextureAt(GL_COLOR_ATTACHMENT0_EXT), nullptr);
    ClearShadowMapTextures(frameBuffer, manager, 0, maps, 0, 4);
    // The second call clears two textures, the shared one and the fifth light's: 1 + 2 = 3.
    EXPECT_EQ(Clears(), 3);
    // After a maximum pass blending is still on with GL_MAX: the clear clears all the same and
    // leaves that state as it found it.
    WriteTexture(*shared, ImageRGBA8(8, 8, 9));
    kcore::gl::Gl().Enable(GL_BLEND);
    glBlendEquation(GL_MAX);
    // First and last are equal here, so the range holds light 0 alone. In GL a clear is not
    // subject to blending, and thus the 9s go to 0 in spite of GL_MAX.
    ClearShadowMapTextures(frameBuffer, manager, 0, maps, 0, 0);
    EXPECT_EQ(ReadTexture(*shared).At(3, 3)[0], 0);
    const GlStateSnapshot afterClear = GlStateSnapshot::Capture();
    EXPECT_TRUE(afterClear.blend);
    EXPECT_EQ(afterClear.blendEquationRgb, GL_MAX);
    glBlendEquation(GL_FUNC_ADD);
    kcore::gl::Gl().Disable(GL_BLEND);
    // Draw buffers are set on the bound framebuffer, so it has to be bound before targets are
    // attached.
    frameBuffer.Bind();

    DrawBufferCalls() = 0;
    // Lights 0 to 3 share their texture, so they make a single target; with light 4 there are two,
    // the second at attachment 1.
    EXPECT_EQ(AttachShadowMapTargets(frameBuffer, 0, maps, 0, 3), 1);
    EXPECT_EQ(LastDrawBufferCount(), 1);
    EXPECT_EQ(AttachShadowMapTargets(frameBuffer, 0, maps, 0, 4), 2);
    EXPECT_EQ(frameBuffer.TextureAt(GL_COLOR_ATTACHMENT1_EXT), other);
    // A first index past the last is an empty range: nothing is attached, but the draw buffers are
    // still set, to none, which the count of 3 calls below confirms.
    EXPECT_EQ(AttachShadowMapTargets(frameBuffer, 0, maps, 2, 1), 0);
    EXPECT_EQ(LastDrawBufferCount(), 0);
    EXPECT_EQ(DrawBufferCalls(), 3);
    // Each light has two maps, 0 and 1, so map index 2 is refused.
    EXPECT_THROW(AttachShadowMapTargets(frameBuffer, 2, maps, 0, 0), std::out_of_range);

    // EndPass of three attachments detaches those that hold a texture and leaves the others; the
    // blending is the pass's guard's to give back, not EndPass's.
    AlphaShadowMapRenderer renderer(Limits(4096, 4096, 64, 16, 4));
    KtFrameBuffer& passBuffer = *renderer.FrameBuffer();
    passBuffer.Bind();
    passBuffer.AttachTexture(shared, GL_COLOR_ATTACHMENT0_EXT);
    // Attachment 1 stays empty on purpose, so that EndPass has to step over a gap within its
    // three.
    passBuffer.AttachTexture(other, GL_COLOR_ATTACHMENT2_EXT);
    passBuffer.AttachTexture(spare, GL_COLOR_ATTACHMENT3_EXT);
    kcore::gl::Gl().Enable(GL_BLEND);
    glBlendEquation(GL_MAX);
    renderer.EndPass(manager, 3);
    GlStateSnapshot state = GlStateSnapshot::Capture();
    EXPECT_TRUE(state.blend) << "EndPass changes no blending";
    EXPECT_EQ(state.blendEquationRgb, GL_MAX);
    kcore::gl::Gl().BlendEquation(GL_FUNC_ADD);
    kcore::gl::Gl().Disable(GL_BLEND);
    // EndPass also unbinds the framebuffer, which is why it is bound again before the second call.
    EXPECT_EQ(state.framebuffer, 0);
    EXPECT_EQ(passBuffer.TextureAt(GL_COLOR_ATTACHMENT0_EXT), nullptr);
    EXPECT_EQ(passBuffer.TextureAt(GL_COLOR_ATTACHMENT2_EXT), nullptr);
    // Attachment 3 lies beyond the count of 3. A count smaller than the pass really used would
    // leave a texture attached.
    EXPECT_EQ(passBuffer.TextureAt(GL_COLOR_ATTACHMENT3_EXT), spare);
    passBuffer.Bind();
    renderer.EndPass(manager, 4);
    ExpectPassEndState(GlStateSnapshot::Capture());
    EXPECT_EQ(passBuffer.TextureAt(GL_COLOR_ATTACHMENT3_EXT), nullptr);
}

// The softening programs over a 8 x 1 map: one texel of 1 in the red channel at x = 3 and ones
// everywhere in green; a window of 4 taps (maxBlurAmount 4, blurAmount 1).
class Softening : public GlTest {
protected:
    // Shared by the whole suite, so the two softening programs are built once and not for each
    // test.
    static void SetUpTestSuite() { renderer = new AlphaShadowMapRenderer(Limits(4096, 4096, 64, 16, 4)); }
    static void TearDownTestSuite() { delete renderer; }

    // Draws one softening pass over the whole map and returns its floats. A blur term given by the
    // caller scales the window per channel; at its default of 255 the full window applies.
    ImageRGBAF Run(bool blur, float passIndex, Rgba8 blurTerm = {255, 255, 255, 255}) {
        std::vector<std::uint8_t> colour(8 * 4, 0);
        for (int x = 0; x < 8; ++x) {
            colour[std::size_t(x) * 4 + 0] = x == 3 ? 255 : 0;
            colour[std::size_t(x) * 4 + 1] = 255;
        }
        // Nearest filtering makes a tap return one exact texel, so the expected values need no
        // tolerance.
        const auto colorMap = std::make_shared<kcore::gl::KtTexture>(
            GL_TEXTURE_2D, GL_RGBA, 8, 1, GL_RGBA, GL_UNSIGNED_BYTE, GL_NEAREST, colour.data());
        const auto blurMap = SolidTexture(8, 1, blurTerm);
        // A half-float target holds 0.25 exactly, where 8 bits would give 64/255.
        BenchTarget target(8, 1, GL_RGBA16F_ARB);
        target.Bind();
        target.Clear(0, 0, 0, 0);
        const kcore::gl::KtShaderProgramPtr& program =
            blur ? renderer->BlurProgram() : renderer->PropagateProgram();
        const BlurUniforms& u = blur ? renderer->BlurProgramUniforms() : renderer->PropagateUniforms();
        // The blur term goes on unit 1 and the map on unit 0, matching the sampler values set
        // below. Unit 0 is bound last, so it stays the active one.
        kcore::gl::Gl().ActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, blurMap->Id());
        kcore::gl::Gl().ActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, colorMap->Id());
        glUseProgram(program->Id());
        float projection[16];
        // One unit is one texel, so the quad from 0 to 8 by 0 to 1 fills the target and each pixel
        // centre meets a texel centre.
        SetOrthographicViewport(8, 1, 8, 1, 1.0f, projection);
        glUniformMatrix4fv(u.clipEyeMatrix, 1, GL_FALSE, projection);
        glUniform1i(u.colorMap, 0);
        glUniform1f(u.pass, 0);
        // The step from one texel to the next in texture coordinates: 1/8 across, and 1 in the
        // single row.
        glUniform2f(u.colorMapDim, 1.0f / 8, 1.0f);
        glUniform1f(u.blurAmount, 1);
        glUniform4f(u.maxBlurAmount, 4, 4, 4, 4);
        // With 50 samples a pass, the window of 4 taps fits in pass 0 and pass 1 has none left,
        // which is what the tests try with passIndex 1.
        glUniform1f(u.maxNumOfSamplesPerPass, 50);
        glUniform1f(u.passIndex, passIndex);
        // The propagation program has neither uniform, so they are set for the blur alone.
        if (blur) {
            glUniform1i(u.blurMap, 1);
            glUniform4f(u.blurWeight, 1, 1, 1, 1);
        }
        // Position and texture coordinates are interleaved, four floats or 16 bytes a vertex, in
        // strip order; the second pointer starts two floats in.
        const float quad[16] = {0, 0, 0, 0, 8, 0, 1, 0, 0, 1, 0, 1, 8, 1, 1, 1};
        glEnableVertexAttribArray(0);
        glEnableVertexAttribArray(8);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 16, quad);
        glVertexAttribPointer(8, 2, GL_FLOAT, GL_FALSE, 16, quad + 2);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        glDisableVertexAttribArray(0);
        glDisableVertexAttribArray(8);
        glUseProgram(0);
        // Both units are emptied and unit 0 is left active, so the textures made for this run are
        // not left bound when they go away.
        kcore::gl::Gl().ActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, 0);
        kcore::gl::Gl().ActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, 0);
        const ImageRGBAF image = target.ReadFloat();
        target.Unbind();
        return image;
    }
    static std::vector<float> Channel(const ImageRGBAF& image, int c) {
        std::vector<float> out;
        for (int x = 0; x < image.width; ++x)
            out.push_back(image.At(x, 0)[c]);
        return out;
    }

    // A static member, because the suite's set-up and tear-down are static and the tests share the
    // object.
    static AlphaShadowMapRenderer* renderer;
};

AlphaShadowMapRenderer* Softening::renderer = nullptr;

TEST_F(Softening, PropagationSpreadsTheLargestValueOverItsWindow) {
    // Taps from i = -2 to 1: a pixel sees the texel at x = 3 from x = 2 to 5.
    EXPECT_EQ(Channel(Run(false, 0), 0), (std::vector<float>{0, 0, 1, 1, 1, 1, 0, 0}));
    EXPECT_EQ(Channel(Run(false, 1), 0), (std::vector<float>{0, 0, 0, 1, 0, 0, 0, 0}))
        << "a pass beyond the window keeps the centre value";
}

TEST_F(Softening, BlurAveragesTheTapsOnTheMapOnly) {
    const ImageRGBAF first = Run(true, 0);
    // One of the four taps finds the 1, so the mean is 0.25 at the four pixels whose window holds
    // x = 3. At x = 0 the taps fall on -2 to 1: two are on the map, and green gives 2/2 = 1.
    EXPECT_EQ(Channel(first, 0), (std::vector<float>{0, 0, 0.25f, 0.25f, 0.25f, 0.25f, 0, 0}));
    // Green is 1 everywhere: at the edges only the taps on the map count, so the mean stays 1.
    EXPECT_EQ(Channel(first, 1), (std::vector<float>(8, 1.0f)));
    // The two programs differ when no taps are left: propagation repeats the centre value, while
    // the blur writes 0, so that later passes leave a sum unchanged.
    EXPECT_EQ(Channel(Run(true, 1), 1), (std::vector<float>(8, 0.0f)))
        << "a pass beyond the window adds nothing";
    // A channel whose blur term is 0 takes no tap and writes 0 in every pass.
    for (float pass : {0.0f, 1.0f})
        EXPECT_EQ(Channel(Run(true, pass, {255, 0, 255, 255}), 1), (std::vector<float>(8, 0.0f)));
}

} // namespace
