#include <framework/CrushLevels.h>

#include <framework/PluginEntry.h>

namespace oxel::framework {

std::int32_t DefineCrushLevels(OxelHost* host, tagOxelAPI* api, const char16_t* blackLabel,
                               const char16_t* whiteLabel) {
    ParameterDefinitions define(host, api);
    define.Float(blackLabel, "inputBlack", 1, 0.0f, 1.0f, 0.0f, 2);
    define.Float(whiteLabel, "inputWhite", 1, 0.0f, 1.0f, 1.0f, 2);
    return OxelNotifySuccess;
}

std::int32_t CrushLevelsValues(OxelHost* host, tagOxelAPI* api, const tagOxelRenderContext& record,
                               StageUniforms& uniforms) {
    uniforms.SetUniform1f("STAGE_inputBlack", api->getFloat(host, "inputBlack", record.time));
    uniforms.SetUniform1f("STAGE_inputWhite", api->getFloat(host, "inputWhite", record.time));
    return OxelNotifySuccess;
}

} // namespace oxel::framework
