#pragma once
// The modules that draw their input once through one program of their own (the colour
// corrections, keyers and stylize effects): the program built at message 8 over the standard
// vertex stage, and the render that makes it current, uploads the host's matrices, the input on
// unit 0 as "textureMap" and the module's own uniforms, and draws the input over the whole frame.

#include <framework/EffectData.h>
#include <framework/Quads.h>
#include <framework/RenderTargets.h>

#include <pluginapi/OxelPluginAPI.h>

#include <cstdint>
#include <string>
#include <utility>

namespace oxel::framework {

// Message 8: the title line when logging is on, then the program (standard vertex stage, the
// fragment stage given) under the name. Answers 1; a stage that does not compile throws.
std::int32_t BuildSinglePassProgram(tagOxelAPI* api, const char* title, const std::string& fragmentSource,
                                    const std::string& programName);

// Message 10: the named program current with the matrices and "textureMap"; setUniforms(data)
// uploads the module's own values; draw(record) draws the input over the whole frame; no program
// afterwards.
template <typename Draw, typename SetUniforms>
std::int32_t RenderInputPass(tagOxelAPI* api, const std::string& programName, Draw&& draw,
                             SetUniforms&& setUniforms) {
    const tagOxelRenderContext& record = RenderRecordOf(api);
    EffectData& data = DataOf(api);
    data.UseProgramByName(programName);
    data.SetUniformMatrix4("clipMatrix", record.clipMatrix);
    data.SetUniformMatrix4("eyeMatrix", record.eyeMatrix);
    data.SetSamplerUnit0("textureMap");
    setUniforms(data);
    draw(record);
    data.StopUsingProgram();
    return OxelNotifySuccess;
}

// The input drawn with its own filtering (DrawInputFullFrame).
template <typename SetUniforms>
std::int32_t RenderSinglePass(tagOxelAPI* api, const std::string& programName, SetUniforms&& setUniforms) {
    return RenderInputPass(api, programName, DrawInputFullFrame, std::forward<SetUniforms>(setUniforms));
}

// For a program that reads its input only at the fragment's own coordinate (the per-pixel colour
// corrections and keyers): a frame on the source texel for texel reads one texel a pixel,
// unfiltered (DrawInputPerPixel).
template <typename SetUniforms>
std::int32_t RenderPerPixelPass(tagOxelAPI* api, const std::string& programName, SetUniforms&& setUniforms) {
    return RenderInputPass(api, programName, DrawInputPerPixel, std::forward<SetUniforms>(setUniforms));
}

} // namespace oxel::framework
