#include "Echo.h"

#include <framework/GlslSources.h>
#include <framework/RenderTargets.h>

#include <glaro/gl/GlApi.h>

#include <cmath>

namespace oxel::modules::echo {

namespace fw = oxel::framework;
using kcore::gl::Gl;

namespace {

constexpr int kAverage = 105;
// Frames per second when neither the timeline nor the frame index over the time gives one.
constexpr float kFallbackRate = 29.7f;

const std::int32_t kBlendValues[16] = {2, 105, 11, 5, 103, 104, 13, 14, 8, 101, 102, 9, 6, 4, 7, 12};

const std::string kEchoFragment = "uniform sampler2D textureMap;\n"
                                  "uniform float multiplier;\n"
                                  "varying vec2 ex_TexCoord;\n"
                                  "void main()\n"
                                  "{\n"
                                  "\tgl_FragColor = texture2D(textureMap, ex_TexCoord) * multiplier;\n"
                                  "}\n";

// Built on first use: the blend block is a string of the framework, made when its file is
// initialised.
const std::string& BlendFragment() {
    static const std::string source =
        "uniform sampler2D textureMap;\n"
        "uniform sampler2D textureMapLast;\n"
        "uniform vec2 texCoordScale;\n"
        "uniform float multiplier;\n"
        "uniform int blendType;\n"
        "varying vec2 ex_TexCoord;\n"
        "void main()\n"
        "{\n"
        "\tvec4 inputBlendColor = texture2D(textureMap, ex_TexCoord) * multiplier;\n"
        "\tvec4 inputBaseColor = texture2D(textureMapLast, ex_TexCoord * texCoordScale);\n"
        "\tvec3 inputBaseColorRGB = inputBaseColor.rgb;\n"
        "\tvec3 inputBlendColorRGB = inputBlendColor.rgb;\n"
        "\tvec4 outputColor = inputBlendColor;\n" +
        fw::BlendFunctionSource() +
        "\tgl_FragColor = outputColor;\n"
        "}\n";
    return source;
}

bool FixedFunction(int blendType) {
    return blendType == 2 || (blendType >= 101 && blendType <= 105);
}

void SetBlendState(int blendType) {
    Gl().Enable(GL_BLEND);
    GLenum source = GL_ONE, destination = GL_ONE, equation = GL_FUNC_ADD;
    if (blendType == 101)
        equation = GL_MAX;
    else if (blendType == 102)
        equation = GL_MIN;
    else if (blendType == 103)
        destination = GL_ONE_MINUS_SRC_ALPHA;
    else if (blendType == 104)
        source = GL_ONE_MINUS_DST_ALPHA;
    Gl().BlendFunc(source, destination);
    Gl().BlendEquation(equation);
}

void ResetBlendState() {
    Gl().Disable(GL_BLEND);
    Gl().BlendFunc(GL_ONE, GL_ONE);
    Gl().BlendEquation(GL_FUNC_ADD);
}

std::int32_t QueryProperties(OxelHost* host, tagOxelAPI* api) {
    fw::ParameterDefinitions define(host, api);
    define.Float(u"Echo Time", "echoTime", 1, -100.0f, 100.0f, -2.0f, 2, u"s");
    define.Int(u"Number of Echoes", "numberOfEchoes", 1, 0, 20, 1);
    define.Float(u"Starting Opacity", "startOpacity", 1, 0.0f, 1.0f, 1.0f, 2);
    define.Float(u"Decay", "decay", 1, 0.0f, 1.0f, 1.0f, 2);
    define.Choice(
        u"Blend", "blendType", 1,
        u"Add|Average|Color Burn|Color Dodge|Composite In Back|Composite In Front|Difference|Exclusion|"
        u"Hardlight|Maximum|Minimum|Multiply|Overlay|Screen|Softlight|Subtract",
        kBlendValues, 0);
    return OxelNotifySuccess;
}

std::int32_t RenderSetup(OxelHost*, tagOxelAPI* api) {
    fw::LogModuleTitle(api, "Echo Plugin");
    fw::EffectData& data = fw::DataOf(api);
    const bool verbose = api->loggingEnabled != 0;
    data.BuildProgram(fw::StandardVertexSource(), kEchoFragment, verbose, "echo");
    data.BuildProgram(fw::StandardVertexSource(), BlendFragment(), verbose, "echoBlend");
    return OxelNotifySuccess;
}

void EndPass(OxelHost* host, tagOxelAPI* api, const tagOxelRenderContext& record, fw::EffectData& data,
             const tagOxelTexture& frame) {
    fw::EndFrameDraw(data, record);
    if (api->releaseTexture)
        api->releaseTexture(host, &record, frame.name);
}

std::int32_t Render(OxelHost* host, tagOxelAPI* api) {
    const tagOxelRenderContext& record = fw::RenderRecordOf(api);
    fw::EffectData& data = fw::DataOf(api);
    const int time = record.time;
    const int blendType = api->getChoice(host, "blendType", time);
    const int echoes = api->getInt(host, "numberOfEchoes", time);
    double rate = 0.0;
    tagOxelTimelineSettings settings{};
    if (api->getTimelineSettings && api->getTimelineSettings(host, &settings) == OxelCallbackOK)
        rate = settings.frameRate;
    const std::vector<EchoPass> passes =
        EchoPasses(time, record.layerFrame, rate, api->getFloat(host, "echoTime", time), echoes,
                   api->getFloat(host, "startOpacity", time), api->getFloat(host, "decay", time), blendType);

    if (FixedFunction(blendType)) {
        for (std::size_t i = 0; i < passes.size(); ++i) {
            tagOxelTexture frame{};
            fw::FetchInputFrame(passes[i].frame, api, host, frame, false);
            data.UseProgramByName("echo");
            data.SetUniformMatrix4("clipMatrix", record.clipMatrix);
            data.SetUniformMatrix4("eyeMatrix", record.eyeMatrix);
            data.SetSamplerUnit0("textureMap");
            data.SetUniform1f("multiplier", passes[i].multiplier);
            if (i > 0)
                SetBlendState(blendType);
            fw::DrawFrameTexture(record, frame);
            ResetBlendState();
            EndPass(host, api, record, data, frame);
        }
        return OxelNotifySuccess;
    }

    // Program path: each pass blends its frame over what the passes so far built, alternating
    // between P and Q, the last one into the output.
    tagOxelTexture ping[2]{};
    GLfloat clearColor[4] = {};
    Gl().GetFloatv(GL_COLOR_CLEAR_VALUE, clearColor);
    if (passes.size() > 1) {
        fw::AllocateTargetLike(host, api, record, ping[0]);
        fw::AllocateTargetLike(host, api, record, ping[1]);
        Gl().ClearColor(0.0f, 0.0f, 0.0f, 0.0f);
        fw::AttachTarget(ping[1].name);
        Gl().Viewport(0, 0, ping[1].width, ping[1].height);
        Gl().Clear(GL_COLOR_BUFFER_BIT);
    }
    const tagOxelTexture* last = &ping[1];
    for (std::size_t i = 0; i < passes.size(); ++i) {
        tagOxelTexture frame{};
        fw::FetchInputFrame(passes[i].frame, api, host, frame, false);
        const bool final = i + 1 == passes.size();
        const tagOxelTexture& target = final ? *record.target : ping[i % 2];
        fw::AttachTarget(target.name);
        Gl().Viewport(0, 0, target.width, target.height);
        data.UseProgramByName("echoBlend");
        data.SetUniformMatrix4("clipMatrix", record.clipMatrix);
        data.SetUniformMatrix4("eyeMatrix", record.eyeMatrix);
        data.SetSamplerUnit0("textureMap");
        data.SetUniform1i("textureMapLast", 1);
        fw::BindTextureUnit(1, last->name);
        data.SetUniform1f("multiplier", passes[i].multiplier);
        if (last->name != 0)
            data.SetUniform2f("texCoordScale", last->sMax / frame.sMax, last->tMax / frame.tMax);
        else
            data.SetUniform2f("texCoordScale", 1.0f, 1.0f);
        data.SetUniform1i("blendType", i == 0 ? 0 : blendType);
        fw::DrawFrameTexture(record, frame);
        EndPass(host, api, record, data, frame);
        last = &ping[i % 2];
    }
    Gl().ClearColor(clearColor[0], clearColor[1], clearColor[2], clearColor[3]);
    fw::RestoreTarget(record);
    return OxelNotifySuccess;
}

} // namespace

std::vector<EchoPass> EchoPasses(int time, int c, double timelineRate, float echoTime, int echoes,
                                 float startOpacity, float decay, int blendType) {
    const float t = float(time) * 0.001f;
    float rate = float(timelineRate);
    if (!(std::isfinite(rate) && rate > 0.0f)) {
        rate = t > 0.0f ? float(c) / t : kFallbackRate;
        if (!(std::isfinite(rate) && rate > 0.0f))
            rate = kFallbackRate;
    }
    const int count = (echoes < 0 ? 0 : echoes) + 1;
    float multiplier = startOpacity;
    if (blendType == kAverage) {
        float sum = 0.0f, term = startOpacity;
        for (int i = 0; i < count; ++i) {
            sum += term;
            term *= decay;
        }
        if (term != 0.0f)
            multiplier = startOpacity / sum;
    }
    std::vector<EchoPass> passes;
    float ti = t;
    for (int i = 0; i < count; ++i) {
        passes.push_back({fw::FrameIndexOf(rate * ti + 0.5f), multiplier});
        multiplier *= decay;
        ti += echoTime;
    }
    return passes;
}

const framework::ModuleDefinition& Definition() {
    static const framework::ModuleDefinition definition{
        {OxelModuleVideoEffect,
         {0x3f2d00de, 0x4867b7a8, 0x3c50e684, 0x12f8cfcb},
         u"Echo",
         u"Temporal",
         {1, 0, 0, 0},
         OxelFeatureReadsOtherFrames},
        {.queryProperties = QueryProperties, .renderSetup = RenderSetup, .render = Render},
    };
    return definition;
}

} // namespace oxel::modules::echo

OXEL_MODULE_ENTRY_POINTS(oxel::modules::echo::Definition())
