#include <framework/CrushLevels.h>

#include <framework/PluginEntry.h>
#include <framework/SinglePass.h>

namespace oxel::framework {

std::int32_t DefineCrushLevels(OxelHost* host, tagOxelAPI* api, const char16_t* blackLabel,
                               const char16_t* whiteLabel) {
    ParameterDefinitions define(host, api);
    define.Float(blackLabel, "inputBlack", 1, 0.0f, 1.0f, 0.0f, 2);
    define.Float(whiteLabel, "inputWhite", 1, 0.0f, 1.0f, 1.0f, 2);
    return OxelNotifySuccess;
}

std::int32_t RenderCrushLevels(OxelHost* host, tagOxelAPI* api, const char* programName) {
    const int time = RenderRecordOf(api).time;
    const float black = api->getFloat(host, "inputBlack", time);
    const float white = api->getFloat(host, "inputWhite", time);
    return RenderPerPixelPass(api, programName, [&](EffectData& data) {
        data.SetUniform1f("inputBlack", black);
        data.SetUniform1f("inputWhite", white);
    });
}

} // namespace oxel::framework
