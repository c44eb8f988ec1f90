#include "Fade.h"

#include <framework/GlslSources.h>
#include <framework/Quads.h>
#include <framework/RenderTargets.h>
#include <framework/Transitions.h>

namespace oxel::modules::fade {

namespace fw = oxel::framework;

namespace {

// The clip keeps its alpha; its colour goes towards fadeColor.
const char* const kFragment =
    "uniform sampler2D textureMap;\n"
    "uniform float transitionAmount;\n"
    "uniform vec3 fadeColor;\n"
    "varying vec2 ex_TexCoord;\n"
    "void main()\n"
    "{\n"
    "\tvec4 t = texture2D(textureMap, ex_TexCoord);\n"
    "\tgl_FragColor = t * (1.0 - transitionAmount) + vec4(fadeColor * t.a, t.a) * transitionAmount;\n"
    "}\n";

// Used when the host cannot say the timeline's frame rate.
constexpr double kFallbackFrameRate = 29.7;

std::int32_t QueryProperties(OxelHost* host, tagOxelAPI* api) {
    fw::ParameterDefinitions define(host, api);
    define.Color(u"Color", "fadeColor", OxelOptionAnimatable, 0.0f, 0.0f, 0.0f);
    return OxelNotifySuccess;
}

std::int32_t RenderSetup(OxelHost*, tagOxelAPI* api) {
    fw::LogModuleTitle(api, "Fade to Color Plugin");
    return fw::DataOf(api).BuildProgram(fw::StandardVertexSource(), kFragment, api->loggingEnabled != 0,
                                        "Fade");
}

std::int32_t Render(OxelHost* host, tagOxelAPI* api) {
    const tagOxelTransitionContext& record = fw::TransitionRecordOf(api);
    fw::EffectData& data = fw::DataOf(api);
    float r = 0.0f, g = 0.0f, b = 0.0f;
    api->getColor(host, "fadeColor", record.time, &r, &g, &b);
    data.UseProgram(0);
    data.SetUniformMatrix4("clipMatrix", record.clipMatrix);
    data.SetUniformMatrix4("eyeMatrix", record.eyeMatrix);
    data.SetSamplerUnit0("textureMap");

    double frameRate = kFallbackFrameRate;
    tagOxelTimelineSettings settings{};
    if (api->getTimelineSettings && api->getTimelineSettings(host, &settings) == OxelCallbackOK &&
        settings.frameRate > 0.0)
        frameRate = settings.frameRate;
    data.SetUniform1f("transitionAmount", FadeAmount(record.time, record.startTime, record.cutTime,
                                                     record.endTime, record.side, 1000.0 / frameRate));
    data.SetUniform3f("fadeColor", r, g, b);

    const tagOxelTexture* clip = record.side == 1   ? record.incoming
                                 : record.side == 2 ? record.outgoing
                                                    : nullptr;
    if (clip) {
        fw::Quad quad;
        fw::BuildTextureQuad(quad, *clip, float(record.width), float(record.height));
        fw::BindTextureUnit(0, clip->name);
        fw::DrawQuad(quad);
        fw::UnbindTextureUnit(0);
    }
    data.StopUsingProgram();
    return OxelNotifySuccess;
}

} // namespace

float FadeAmount(int c, int s, int m, int e, int selector, double frameMs) {
    if (s != m)
        return fw::TransitionAmountWithCut(c, s, m, e, 2);
    double length = double(e - s) - frameMs;
    if (length <= 0.0)
        length = double(e - s);
    const float amount = length > 0.0 ? float(double(c - s) / length) : 1.0f;
    return selector == 1 ? 1.0f - amount : amount;
}

const framework::ModuleDefinition& Definition() {
    static const framework::ModuleDefinition definition{
        {OxelModuleVideoTransition,
         {0xdf54d72a, 0x4b7b9c09, 0x7f983e8a, 0xb2c7a7de},
         u"Fade to Color",
         u"",
         {1, 0, 0, 0},
         0},
        {.queryProperties = QueryProperties, .renderSetup = RenderSetup, .render = Render},
    };
    return definition;
}

} // namespace oxel::modules::fade

OXEL_MODULE_ENTRY_POINTS(oxel::modules::fade::Definition())
