/*
 * Adds up the speed of the frames before the current one to find the input position reached, then
 * draws the two input frames around it, mixed by the fractional part. RenderSetup builds the
 * single program, which Render selects by index 0. No position is kept from one frame to the next,
 * so the result does not depend on the order in which frames are rendered, but the work grows with
 * the frame index.
 */
#include "FrameBlendedRetiming.h"

#include <framework/GlslSources.h>
#include <framework/RenderTargets.h>

#include <cmath>

namespace oxel::modules::frame_blended_retiming {

namespace fw = oxel::framework;

namespace {

// ex_TexCoord belongs to the first texture. The second may be filled to a different extent, so its
// coordinates are scaled by texCoordScale.
const std::string kFragment = "uniform sampler2D textureMap1;\n"
                              "uniform sampler2D textureMap2;\n"
                              "uniform vec2 texCoordScale;\n"
                              "uniform float blend;\n"
                              "varying vec2 ex_TexCoord;\n"
                              "void main()\n"
                              "{\n"
                              "\tvec4 c1 = texture2D(textureMap1, ex_TexCoord);\n"
                              "\tvec4 c2 = texture2D(textureMap2, ex_TexCoord * texCoordScale);\n"
                              "\tgl_FragColor = mix(c1, c2, blend);\n"
                              "}\n";

std::int32_t QueryProperties(OxelHost* host, tagOxelAPI* api) {
    fw::ParameterDefinitions define(host, api);
    define.Float(u"Speed", "speed", 1, -20.0f, 20.0f, 1.0f, 2);
    return OxelNotifySuccess;
}

std::int32_t RenderSetup(OxelHost*, tagOxelAPI* api) {
    fw::LogModuleTitle(api, "frame-blended-retiming Plugin");
    fw::DataOf(api).BuildProgram(fw::StandardVertexSource(), kFragment, api->loggingEnabled != 0, "retime");
    return OxelNotifySuccess;
}

std::int32_t Render(OxelHost* host, tagOxelAPI* api) {
    const tagOxelRenderContext& record = fw::RenderRecordOf(api);
    fw::EffectData& data = fw::DataOf(api);
    const int c = record.layerFrame;
    // Time per frame, used below to read the speed at each earlier frame. Frame 0 would divide by
    // zero; its loop does not run, so 0 does no harm.
    const int step = c != 0 ? record.time / c : 0;
    // The input position reached after c frames played at the animated speed.
    float position = 0.0f;
    // A constant speed of 0.5 gives position 2.5 at frame 5: input frames 2 and 3 with a blend of
    // 0.5. Negative speeds move the position below zero, where floor still rounds down, so the
    // blend stays between 0 and 1.
    for (int i = 0; i < c; ++i)
        position += api->getFloat(host, "speed", i * step);
    const float lower = std::floor(position);
    const float blend = position - lower;

    tagOxelTexture first{}, second{};
    fw::FetchInputFrame(fw::FrameIndexOf(lower), api, host, first, false);
    // At a whole position ceil and floor agree, so both fetches ask for the same frame and the
    // blend is 0.
    fw::FetchInputFrame(fw::FrameIndexOf(std::ceil(position)), api, host, second, false);

    data.UseProgram(0);
    data.SetUniformMatrix4("clipMatrix", record.clipMatrix);
    data.SetUniformMatrix4("eyeMatrix", record.eyeMatrix);
    data.SetUniform1i("textureMap1", 0);
    data.SetUniform1i("textureMap2", 1);
    // An infinite position would make the difference NaN and spoil each pixel of the mix; 0 shows
    // the first frame alone.
    data.SetUniform1f("blend", std::isfinite(blend) ? blend : 0.0f);
    data.SetUniform2f("texCoordScale", second.sMax / first.sMax, second.tMax / first.tMax);
    fw::BindTextureUnit(1, second.name);
    fw::DrawFrameTexture(record, first);
    return fw::EndFrameDraw(data, record);
}

} // namespace

const framework::ModuleDefinition& Definition() {
    // The feature flag declares that Render fetches input frames other than the current one.
    static const framework::ModuleDefinition definition{
        {OxelModuleVideoEffect,
         {0xde4ef7eb, 0x446f4566, 0x5fb70495, 0xf77583b0},
         u"Speed",
         u"Temporal",
         {1, 0, 0, 0},
         OxelFeatureReadsOtherFrames},
        {.queryProperties = QueryProperties, .renderSetup = RenderSetup, .render = Render},
    };
    return definition;
}

} // namespace oxel::modules::frame_blended_retiming

OXEL_MODULE_ENTRY_POINTS(oxel::modules::frame_blended_retiming::Definition())
