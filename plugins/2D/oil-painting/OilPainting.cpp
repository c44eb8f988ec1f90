/*
 * Gives each pixel the average colour of the brightness class that dominates its neighbourhood,
 * searched along one axis at a time in alternating vertical and horizontal passes. RenderSetup
 * compiles one program per class count, as the count is written into the shader text, and turns to
 * a second form of that text if the first does not compile. Render picks the program by name and
 * draws between a work texture and the target, while the untouched source stays bound to supply
 * the alpha.
 */
#include "OilPainting.h"

#include <framework/BoxBlur.h>
#include <framework/GlslSources.h>
#include <framework/RenderTargets.h>

#include <glaro/gl/GlApi.h>
#include <glaro/gl/KtGLexception.h>

#include <algorithm>
#include <cmath>
#include <iostream>

namespace oxel::modules::oil_painting {

namespace fw = oxel::framework;
using kcore::gl::Gl;

namespace {

constexpr int kMinimumClasses = 5;
constexpr int kMaximumClasses = 25;
constexpr int kPasses = 6;
// BuildSeries reads this during RenderSetup, so a later change has no effect on programs already
// built.
bool g_forceBackup = false;

// Setup and Render both form the name here, for example "bilateralBlur20", so a lookup finds the
// program whichever form of the shader was built.
std::string ProgramName(int classes) {
    return "bilateralBlur" + std::to_string(classes);
}

std::int32_t QueryProperties(OxelHost* host, tagOxelAPI* api) {
    fw::ParameterDefinitions define(host, api);
    define.Float(u"Radius", "radius", 1, 0.0f, 128.0f, 5.0f, 1, u"px");
    define.Int(u"Levels", "levels", 1, kMinimumClasses, kMaximumClasses, 20);
    return OxelNotifySuccess;
}

void BuildSeries(fw::EffectData& data, bool verbose, bool backup) {
    for (int n = kMinimumClasses; n <= kMaximumClasses; ++n) {
        std::string fragment = BinVoteFragmentSource(n, backup);
        // The added text is not valid GLSL, so the first series fails to compile and RenderSetup
        // takes its fallback path.
        if (!backup && g_forceBackup)
            fragment += "not glsl";
        data.BuildProgram(fw::StandardVertexSource(), fragment, verbose, ProgramName(n));
    }
}

std::int32_t RenderSetup(OxelHost*, tagOxelAPI* api) {
    fw::LogModuleTitle(api, "Oil Painting Plugin");
    fw::EffectData& data = fw::DataOf(api);
    const bool verbose = api->loggingEnabled != 0;
    try {
        BuildSeries(data, verbose, false);
    } catch (const kcore::gl::KtGLSLexception&) {
        if (verbose)
            std::cout << "Ignore previous error: Loading Backup Shader" << std::endl;
        // Programs compiled before the failure are dropped, so that the series is not a mix of
        // both forms. The copy program is ensured only after this point, or it would be cleared as
        // well. An exception from the backup series is not caught here and leaves RenderSetup.
        data.ClearPrograms();
        BuildSeries(data, verbose, true);
    }
    fw::EnsurePingPongCopyProgram(data, verbose);
    return OxelNotifySuccess;
}

std::int32_t Render(OxelHost* host, tagOxelAPI* api) {
    const tagOxelRenderContext& record = fw::RenderRecordOf(api);
    fw::PingPongEffectData& data = fw::PingPongDataOf(api);
    const float radius = api->getFloat(host, "radius", record.time);
    // Each axis gets three of the six passes, and each pass covers a third of the radius.
    const double r3 = double(radius) * double(0.333333f);
    // Only 5 to 25 classes have a program; a value from elsewhere is held to that range.
    const int levels = std::clamp(api->getInt(host, "levels", record.time), kMinimumClasses, kMaximumClasses);
    const float w = float(record.width), h = float(record.height);
    const tagOxelTexture& source = *record.source;

    fw::Quad quad;
    fw::BuildTextureQuad(quad, source, w, h);
    int workWidth = 0, workHeight = 0;
    fw::WorkingSize(record, workWidth, workHeight);
    tagOxelTexture work{};
    fw::AllocateTargetLikeSized(host, api, record, workWidth, workHeight, work);
    tagOxelTexture output = *record.target;
    fw::PingPongState& state = data.PingPong();
    fw::BeginPingPong(state, record.source, &work, &output);

    const double gx = r3 / record.pixelAspect;
    const double cgx = std::ceil(gx), cy = std::ceil(r3);
    // The shader loop counts in whole steps, so the radius is rounded up and the step shrunk to
    // match. For radius 5, r3 is 1.667, the loop runs from -2 to 2, and kv = 0.833 brings the
    // outermost tap back to 1.667 pixels. At radius 0 both ceilings are 0 and the check avoids 0 /
    // 0.
    const float kh = cgx > 0.0 ? float(gx / cgx) : 0.0f;
    const float kv = cgx > 0.0 ? float(r3 / cy) : 0.0f;

    data.UseProgramByName(ProgramName(levels));
    const int clipLocation = data.UniformLocation("clipMatrix");
    fw::SetPingPongClipMatrix(state, h, w, clipLocation);
    float eye[16];
    fw::Identity(eye);
    data.SetUniformMatrix4("eyeMatrix", eye);
    data.SetSamplerUnit0("textureMap");
    data.SetUniform1i("textureMapOrg", 1);
    fw::BindTextureUnit(1, source.name);
    data.SetUniform1i("levels", levels);
    data.SetUniform4f("textureBounds", quad[0].s, quad[0].t, quad[3].s, quad[3].t);
    // Unit 1 keeps the source through all passes; texture binds go to the active unit, so unit 0
    // is made active for the changing input.
    Gl().ActiveTexture(GL_TEXTURE0);
    for (int p = 0; p < kPasses; ++p) {
        Gl().Clear(GL_COLOR_BUFFER_BIT);
        const bool vertical = p % 2 == 0;
        data.SetUniform1i("pass", vertical ? 1 : 0);
        data.SetUniform1f("radius", float(vertical ? cy : cgx));
        data.SetUniform2f("textureMapDim", (quad[3].s - quad[0].s) / float(workWidth) * kh,
                          (quad[3].t - quad[0].t) / float(workHeight) * kv);
        data.SetUniform2f("texCoordScale", source.sMax / quad[3].s, source.tMax / quad[3].t);
        fw::DrawTiled(quad, 4, 4);
        fw::SwapPingPong(state, quad, clipLocation, w, h);
        // The swap may have changed the quad, so the next pass needs its bounds read again.
        data.SetUniform4f("textureBounds", quad[0].s, quad[0].t, quad[3].s, quad[3].t);
        Gl().Flush();
    }
    fw::FinishPingPong(data, state, record.clipMatrix, record.eyeMatrix, quad);
    return fw::EndRender(data);
}

} // namespace

std::string BinVoteFragmentSource(int classes, bool backup) {
    const std::string n = std::to_string(classes), last = std::to_string(classes - 1);
    // Some GLSL implementations refuse to write an array element through a computed index. The
    // backup compares a loop counter with the bin instead, to the same effect at the cost of an
    // inner loop.
    const std::string add = backup ? "\t\t\tfor (int k = 0; k < " + n +
                                         "; ++k)\n"
                                         "\t\t\t\tif (k == bin)\n"
                                         "\t\t\t\t\tbins[k] += sample;\n"
                                   : "\t\t\tbins[bin] += sample;\n";
    // With 20 levels, a mean brightness of 0.53 gives 10.6 and falls into bin 10. Sums are
    // premultiplied, so alpha is the vote: the bin with the largest alpha sum wins, the lower one
    // on a tie, and dividing by that sum gives its mean colour. Taps outside the bounds are left
    // out, not moved to the edge.
    return "uniform sampler2D textureMap;\n"
           "uniform sampler2D textureMapOrg;\n"
           "uniform vec2 texCoordScale;\n"
           "uniform int pass;\n"
           "uniform vec4 textureBounds;\n"
           "uniform vec2 textureMapDim;\n"
           "uniform float radius;\n"
           "uniform int levels;\n"
           "varying vec2 ex_TexCoord;\n"
           "void main()\n"
           "{\n"
           "\tvec4 localColor = texture2D(textureMapOrg, ex_TexCoord * texCoordScale);\n"
           "\tvec4 bins[" +
           n +
           "];\n"
           "\tfor (int k = 0; k < " +
           n +
           "; ++k)\n"
           "\t\tbins[k] = vec4(0.0);\n"
           "\tfor (float i = -radius; i <= radius; i += 1.0)\n"
           "\t{\n"
           "\t\tvec2 p = pass == 0 ? ex_TexCoord + vec2(i * textureMapDim.x, 0.0) : ex_TexCoord + vec2(0.0, "
           "i * "
           "textureMapDim.y);\n"
           "\t\tif (p.x >= textureBounds.x && p.x <= textureBounds.z && p.y >= textureBounds.y && p.y <= "
           "textureBounds.w)\n"
           "\t\t{\n"
           "\t\t\tvec4 sample = texture2D(textureMap, p);\n"
           "\t\t\tvec4 u = sample;\n"
           "\t\t\tif (u.a > 0.0)\n"
           "\t\t\t\tu.rgb /= u.a;\n"
           "\t\t\tfloat value = clamp((u.r + u.g + u.b) * 0.333333 * float(levels), 0.0, " +
           last +
           ".0);\n"
           "\t\t\tint bin = int(value);\n" +
           add +
           "\t\t}\n"
           "\t}\n"
           "\tvec4 color = vec4(0.0);\n"
           "\tfor (int k = 0; k < " +
           n +
           "; ++k)\n"
           "\t\tif (bins[k].a > color.a)\n"
           "\t\t\tcolor = vec4(bins[k].rgb / bins[k].a, bins[k].a);\n"
           "\tgl_FragColor = vec4(color.rgb * localColor.a, localColor.a);\n"
           "}\n";
}

#ifdef OXEL_MODULE_WITHOUT_ENTRY_POINTS
void ForceBackupShaders(bool force) {
    g_forceBackup = force;
}
#endif

const framework::ModuleDefinition& Definition() {
    static const framework::ModuleDefinition definition{
        {OxelModuleVideoEffect,
         {0x6DE5BBD9, 0x481E6815, 0xAED18993, 0x6DF47A39},
         u"Oil Painting",
         u"Stylize",
         {1, 0, 0, 0},
         0},
        fw::WithPingPongData(
            {.queryProperties = QueryProperties, .renderSetup = RenderSetup, .render = Render}),
    };
    return definition;
}

} // namespace oxel::modules::oil_painting

OXEL_MODULE_ENTRY_POINTS(oxel::modules::oil_painting::Definition())
