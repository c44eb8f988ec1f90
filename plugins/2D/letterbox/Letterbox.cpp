#include "Letterbox.h"

#include <framework/SinglePass.h>

#include <cstring>

namespace oxel::modules::letterbox {

namespace fw = oxel::framework;

namespace {

const char* const kProgram = "letterBox";

const char* const kFragment = "uniform sampler2D textureMap;\n"
                              "uniform vec3 barColor;\n"
                              "uniform int drawBar;\n"
                              "varying vec2 ex_TexCoord;\n"
                              "void main()\n"
                              "{\n"
                              "\tvec4 colour = vec4(barColor, 1.0);\n"
                              "\tif (drawBar == 0)\n"
                              "\t\tcolour = texture2D(textureMap, ex_TexCoord);\n"
                              "\tgl_FragColor = colour;\n"
                              "}\n";

const std::int32_t kAspectValues[5] = {0, 1, 2, 3, 4};

std::int32_t QueryProperties(OxelHost* host, tagOxelAPI* api) {
    fw::ParameterDefinitions define(host, api);
    define.Color(u"Color", "barColor", 1, 0.0f, 0.0f, 0.0f);
    define.Choice(u"Aspect Ratio", "aspectRatio", 1, u"Custom (ratio)|Custom (w:h)|4:3|16:9|2.35:1",
                  kAspectValues, 4);
    define.Float(u"Ratio", "ratio", 3, 0.1f, 10.0f, 16.0f / 9.0f, 2);
    define.Float(u"Width", "width", 3, 1.0f, 20.0f, 16.0f, 2);
    define.Float(u"Height", "height", 3, 1.0f, 20.0f, 9.0f, 2);
    return OxelNotifySuccess;
}

// The custom ratio's controls are enabled only while their choice is made.
std::int32_t PropertyChanged(OxelHost* host, tagOxelAPI* api) {
    const char* key = api->notifyInfo ? api->notifyInfo->key : nullptr;
    if (!key || std::strcmp(key, "aspectRatio") != 0 || !api->setParameterVisible)
        return OxelNotifySuccess;
    const int value = api->getChoice(host, "aspectRatio", 0);
    const std::uint8_t ratio = value == 0 ? 1 : 0, sides = value == 1 ? 1 : 0;
    api->setParameterVisible(host, "ratio", &ratio);
    api->setParameterVisible(host, "width", &sides);
    api->setParameterVisible(host, "height", &sides);
    return OxelNotifySuccess;
}

std::int32_t RenderSetup(OxelHost*, tagOxelAPI* api) {
    return fw::BuildSinglePassProgram(api, "Letterbox Plugin", kFragment, kProgram);
}

void SetPositions(fw::Quad& quad, float x0, float y0, float x1, float y1) {
    quad[0].x = x0, quad[0].y = y0;
    quad[1].x = x1, quad[1].y = y0;
    quad[2].x = x0, quad[2].y = y1;
    quad[3].x = x1, quad[3].y = y1;
}

std::int32_t Render(OxelHost* host, tagOxelAPI* api) {
    const tagOxelRenderContext& record = fw::RenderRecordOf(api);
    fw::EffectData& data = fw::DataOf(api);
    const int time = record.time;
    float bar[3];
    api->getColor(host, "barColor", time, &bar[0], &bar[1], &bar[2]);
    float rw = 16.0f, rh = 9.0f;
    switch (api->getChoice(host, "aspectRatio", time)) {
    case 0:
        rw = api->getFloat(host, "ratio", time), rh = 1.0f;
        break;
    case 1:
        rw = api->getFloat(host, "width", time), rh = api->getFloat(host, "height", time);
        break;
    case 2:
        rw = 4.0f, rh = 3.0f;
        break;
    case 4:
        rw = 2.35f, rh = 1.0f;
        break;
    default:
        break;
    }
    // In square pixels: the frame's width times the pixel aspect.
    const float p = record.pixelAspect;
    const float wp = float(record.width) * p, h = float(record.height);
    const float a = rw / rh, f = wp / h;
    float aw = wp, ah = h;
    if (a < f)
        aw = rw * (h / rh);
    else if (a > f)
        ah = rh * (wp / rw);

    data.UseProgramByName(kProgram);
    data.SetUniformMatrix4("clipMatrix", record.clipMatrix);
    data.SetUniformMatrix4("eyeMatrix", record.eyeMatrix);
    data.SetSamplerUnit0("textureMap");
    data.SetUniform3f("barColor", bar[0], bar[1], bar[2]);
    data.SetUniform1i("drawBar", 0);
    fw::Quad quad;
    fw::MakeFullFrameQuad(quad, *record.source, float(record.width), h);
    fw::BindTextureUnit(0, record.source->name);
    fw::DrawQuad(quad);

    data.SetUniform1i("drawBar", 1);
    if (wp > aw) {
        const float b = (wp - aw) * 0.5f;
        SetPositions(quad, 0.0f, 0.0f, b / p, h);
        fw::DrawQuad(quad);
        SetPositions(quad, (wp - b) / p, 0.0f, wp / p, h);
        fw::DrawQuad(quad);
    }
    if (h > ah) {
        const float b = (h - ah) * 0.5f;
        SetPositions(quad, 0.0f, 0.0f, wp / p, b);
        fw::DrawQuad(quad);
        SetPositions(quad, 0.0f, h - b, wp / p, h);
        fw::DrawQuad(quad);
    }
    fw::DisableTextureUnit0();
    data.StopUsingProgram();
    return OxelNotifySuccess;
}

} // namespace

const framework::ModuleDefinition& Definition() {
    static const framework::ModuleDefinition definition{
        {OxelModuleVideoEffect,
         {0xC123EF43, 0x457C454D, 0x8961A0BD, 0xF8639231},
         u"Letterbox",
         u"Generate",
         {1, 0, 0, 0},
         OxelFeatureChangeNotices},
        {.queryProperties = QueryProperties,
         .propertyChanged = PropertyChanged,
         .renderSetup = RenderSetup,
         .render = Render},
    };
    return definition;
}

} // namespace oxel::modules::letterbox

OXEL_MODULE_ENTRY_POINTS(oxel::modules::letterbox::Definition())
