/*
 * Draws video effect stages as full-frame quads with fragment shaders assembled from the stages'
 * own text. A program is looked up in the ShaderManager by a key made from its source or run,
 * built on first use, and remembered as refused if it does not compile. StageRunPass splits this
 * in two, choosing the program on construction and drawing later, while the mix pass does both in
 * one call. Drawing needs the target framebuffer already bound.
 */
#include <core/RenderHelpers.h>
#include <core/VertexStream.h>
#include <glaro/gl/GlApi.h>
#include <glaro/gl/GlStateRecord.h>
#include <glaro/gl/KtGLexception.h>
#include <passes/stages/StagePass.h>
#include <pluginapi/OxelStageVertex.h>

#include <cmath>
#include <utility>

namespace oxel::glaro::lib {

using namespace kcore::gl;

namespace {

const char* const kVertexSource = OXEL_STAGE_VERTEX_SOURCE;
const char* const kMixVertexSource = OXEL_STAGE_MIX_VERTEX_SOURCE;

// The mix stage's prefix within its program.
const char* const kMixPrefix = "Mix_";

// The generated main calls a function named Run, so the name given to StageRunSource here has to
// match the one StageRunPass::Draw gives to SetStageRunUniforms.
std::string FragmentSource(const StageRun& run, bool rounded) {
    return "uniform sampler2D textureMap;\n"
           "varying vec2 ex_TexCoord;\n"
           "varying vec2 ex_Position;\n" +
           StageRunSource(run, "Run", rounded) +
           "void main()\n"
           "{\n"
           "\tgl_FragColor = Run(texture2D(textureMap, ex_TexCoord), ex_Position);\n"
           "}\n";
}

// Returns a pointer into the manager's cache entry, or null once the build has been refused. A
// variant index outside the stage's list throws from at().
const KtShaderProgramPtr* MixProgramFor(ShaderManager& shaders, const StageOfRun& mix) {
    const std::string& text = mix.stage->variants.at(std::size_t(mix.values.variant));
    // The "mix" and "pass" key prefixes keep the two kinds of program apart in the one cache,
    // since the same stage text would need a different main and vertex shader in each.
    ShaderManager::StageProgram& entry = shaders.StageRunProgram("mix\n" + text);
    if (!entry.program && !entry.refused) {
        const std::string fragment = "uniform sampler2D textureMapA;\n"
                                     "uniform sampler2D textureMapB;\n"
                                     "varying vec2 ex_TexCoord0;\n"
                                     "varying vec2 ex_TexCoord1;\n"
                                     "varying vec2 ex_Position;\n" +
                                     WithStagePrefix(text, kMixPrefix) +
                                     "void main()\n"
                                     "{\n"
                                     "\tgl_FragColor = " +
                                     std::string(kMixPrefix) +
                                     "Apply(texture2D(textureMapA, ex_TexCoord0), texture2D(textureMapB, "
                                     "ex_TexCoord1), ex_Position);\n"
                                     "}\n";
        try {
            auto program = std::make_shared<KtShaderProgram>(kMixVertexSource, fragment, false);
            // Attribute locations take effect only at the next link, so they are bound before
            // Link. The numbers 0, 8 and 9 are the ones DrawStageMixPass uses in its vertex
            // layout.
            program->BindAttribLocation(0, "in_Position");
            program->BindAttribLocation(8, "in_TexCoord0");
            program->BindAttribLocation(9, "in_TexCoord1");
            program->Link(false);
            entry.program = std::move(program);
        } catch (const KtGLSLexception&) {
            // Recording the refusal stops a broken stage from being compiled again at every draw.
            // Only a KtGLSLexception counts; any other exception passes through and leaves the
            // entry open for another try.
            entry.refused = true;
        }
    }
    return entry.program ? &entry.program : nullptr;
}

const KtShaderProgramPtr* ProgramFor(ShaderManager& shaders, const StageRun& run, bool rounded) {
    ShaderManager::StageProgram& entry = shaders.StageRunProgram("pass\n" + StageRunKey(run, rounded));
    if (!entry.program && !entry.refused) {
        try {
            auto program =
                std::make_shared<KtShaderProgram>(kVertexSource, FragmentSource(run, rounded), false);
            program->BindAttribLocation(0, "in_Position");
            program->BindAttribLocation(8, "in_TexCoord");
            program->Link(false);
            entry.program = std::move(program);
        } catch (const KtGLSLexception&) {
            entry.refused = true;
        }
    }
    // The entry keeps ownership; StageRunPass copies the shared pointer so that its program
    // survives until a later draw.
    return entry.program ? &entry.program : nullptr;
}

// While it lives, unit 0 reads without filtering, whatever the texture's own filter: a sampler
// object of its own, since the textures are shared between the contexts of the render lanes.
class NearestReads {
public:
    explicit NearestReads(bool active) {
        const GlApi& gl = Gl();
        // Without sampler object support, or when inactive, sampler_ stays 0, the texture's own
        // filter applies and the destructor has nothing to undo.
        if (!active || !gl.GenSamplers || !gl.BindSampler || !gl.SamplerParameteri || !gl.DeleteSamplers)
            return;
        gl.GenSamplers(1, &sampler_);
        gl.SamplerParameteri(sampler_, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        gl.SamplerParameteri(sampler_, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        gl.SamplerParameteri(sampler_, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        gl.SamplerParameteri(sampler_, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        gl.BindSampler(0, sampler_);
    }
    ~NearestReads() {
        if (sampler_ == 0)
            return;
        // Unbinding returns unit 0 to the texture's own parameters, so later draws on the unit are
        // unaffected.
        Gl().BindSampler(0, 0);
        Gl().DeleteSamplers(1, &sampler_);
    }
    // A copy would delete the same sampler a second time.
    NearestReads(const NearestReads&) = delete;
    NearestReads& operator=(const NearestReads&) = delete;

private:
    GLuint sampler_ = 0;
};

} // namespace

bool StageMixBuilds(ShaderManager& shaders, const StageOfRun& mix) {
    return MixProgramFor(shaders, mix) != nullptr;
}

bool ReadsSourceTexelForTexel(const tagOxelTexture& source, std::int32_t viewportWidth,
                              std::int32_t viewportHeight) {
    // The tolerance is a thousandth of a texel, which absorbs the rounding of float texture
    // coordinates scaled by the allocated size.
    const auto whole = [](double v) { return std::fabs(v - std::round(v)) < 1e-3; };
    const double s0 = double(source.sMin) * source.allocatedWidth,
                 s1 = double(source.sMax) * source.allocatedWidth;
    const double t0 = double(source.tMin) * source.allocatedHeight,
                 t1 = double(source.tMax) * source.allocatedHeight;
    // An allocated width of 2048 with s from 0 to 0.9375 spans 1920 texels, so a 1920 pixel
    // viewport matches, also with s reversed. A 1280 pixel viewport fails on the span, and a start
    // half a texel in fails on alignment; both need filtering. Checking one edge is enough, as a
    // whole start plus a whole span ends on a whole texel.
    return whole(s0) && whole(t0) && std::fabs(std::fabs(s1 - s0) - viewportWidth) < 1e-3 &&
           std::fabs(std::fabs(t1 - t0) - viewportHeight) < 1e-3;
}

StageRunPass::StageRunPass(ShaderManager& shaders, StageRun run, const StagePassFrame& frame, bool rounded)
    : shaders_(&shaders), run_(std::move(run)), frame_(frame) {
    // Reads run_ and not the parameter, which has already been moved from. The manager is kept as
    // a plain pointer and must outlive the pass.
    if (const KtShaderProgramPtr* program = ProgramFor(shaders, run_, rounded))
        program_ = *program;
}

// Call only when the pass tests true, because program_ is dereferenced without a check.
void StageRunPass::Draw() const {
    const GlApi& gl = Gl();
    float clip[16];
    // Negative sizes are clamped first, since converting them to unsigned would give huge values.
    SetOrthographicViewport(std::uint32_t(std::max(frame_.width, 0)),
                            std::uint32_t(std::max(frame_.height, 0)), frame_.viewportWidth,
                            frame_.viewportHeight, 1.0f, clip);
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // Uniform calls act on the program in use, so this has to come before them.
    shaders_->UseProgram(program_);
    const KtShaderProgram& used = *program_;
    gl.UniformMatrix4fv(used.GetUniformLocation("clipMatrix"), 1, GL_FALSE, clip);
    gl.UniformMatrix4fv(used.GetUniformLocation("eyeMatrix"), 1, GL_FALSE, identity);
    gl.Uniform1i(used.GetUniformLocation("textureMap"), 0);
    SetStageRunUniforms(used, run_, "Run");
    gl.ActiveTexture(GL_TEXTURE0);
    gl.BindTexture(GL_TEXTURE_2D, frame_.source.name);
    {
        // Blending is off so that the result replaces the target's pixels, alpha included, instead
        // of mixing with them. The inner scope removes the sampler straight after the quad is
        // drawn.
        const ScopedSwitch noBlend(GL_BLEND, false);
        const NearestReads reads(
            ReadsSourceTexelForTexel(frame_.source, frame_.viewportWidth, frame_.viewportHeight));
        const TexturedQuad quad{0.0f,
                                0.0f,
                                float(frame_.width),
                                float(frame_.height),
                                frame_.source.sMin,
                                frame_.source.tMin,
                                frame_.source.sMax,
                                frame_.source.tMax};
        DrawTexturedQuad(quad);
    }
    shaders_->ReleaseProgram();
}

bool DrawStageRunPass(ShaderManager& shaders, const StageRun& run, const StagePassFrame& frame,
                      bool rounded) {
    // The pass takes its own copy of the run, leaving the caller's untouched.
    const StageRunPass pass(shaders, run, frame, rounded);
    if (!pass)
        return false;
    pass.Draw();
    return true;
}

bool DrawStageMixPass(ShaderManager& shaders, const StageOfRun& mix, const StageMixFrame& frame) {
    const KtShaderProgramPtr* program = MixProgramFor(shaders, mix);
    if (!program)
        return false;
    const GlApi& gl = Gl();
    float clip[16];
    SetOrthographicViewport(std::uint32_t(std::max(frame.width, 0)), std::uint32_t(std::max(frame.height, 0)),
                            frame.viewportWidth, frame.viewportHeight, 1.0f, clip);
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    shaders.UseProgram(*program);
    const KtShaderProgram& used = **program;
    gl.UniformMatrix4fv(used.GetUniformLocation("clipMatrix"), 1, GL_FALSE, clip);
    gl.UniformMatrix4fv(used.GetUniformLocation("eyeMatrix"), 1, GL_FALSE, identity);
    // Sampler A reads the outgoing clip on unit 0 and B the incoming one on unit 1; the bindings
    // below must keep that pairing or the transition plays backwards.
    gl.Uniform1i(used.GetUniformLocation("textureMapA"), 0);
    gl.Uniform1i(used.GetUniformLocation("textureMapB"), 1);
    SetStageUniforms(used, mix, kMixPrefix);
    gl.ActiveTexture(GL_TEXTURE1);
    gl.BindTexture(GL_TEXTURE_2D, frame.incoming.name);
    gl.ActiveTexture(GL_TEXTURE0);
    gl.BindTexture(GL_TEXTURE_2D, frame.outgoing.name);
    const tagOxelTexture& a = frame.outgoing;
    const tagOxelTexture& b = frame.incoming;
    const float w = float(frame.width), h = float(frame.height);
    // Four vertices of six floats: position, then the outgoing clip's coordinates, then the
    // incoming clip's. Each clip has its own rectangle because the two textures may be allocated
    // at different sizes. The corners run (0,0), (w,0), (0,h), (w,h), the order a triangle strip
    // needs to fill the rectangle.
    const float strip[24] = {0.0f,   0.0f,   a.sMin, a.tMin, b.sMin, b.tMin, w,      0.0f,
                             a.sMax, a.tMin, b.sMax, b.tMin, 0.0f,   h,      a.sMin, a.tMax,
                             b.sMin, b.tMax, w,      h,      a.sMax, a.tMax, b.sMax, b.tMax};
    // Six floats per vertex, then location, component count and offset for each attribute:
    // location 9 reads two floats starting at the fifth.
    static const VertexLayout layout{6, {{0, 2, 0}, {8, 2, 2}, {9, 2, 4}}, false};
    {
        const ScopedSwitch noBlend(GL_BLEND, false);
        DrawClientVertices(layout, strip, 4, GL_TRIANGLE_STRIP);
    }
    // Unit 1 is cleared first so that unit 0 ends up as the active one.
    gl.ActiveTexture(GL_TEXTURE1);
    gl.BindTexture(GL_TEXTURE_2D, 0);
    gl.ActiveTexture(GL_TEXTURE0);
    gl.BindTexture(GL_TEXTURE_2D, 0);
    shaders.ReleaseProgram();
    return true;
}

} // namespace oxel::glaro::lib
