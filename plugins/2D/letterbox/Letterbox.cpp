/*
 * Paints bars around a centred picture area of a given aspect ratio. Values works out that area on
 * the CPU and passes its edges as a box; the GLSL stage then only compares each pixel's position
 * with it. The layer is neither scaled nor moved, just covered. PropertyChanged switches the
 * controls for the custom ratio as the choice changes.
 */
#include "Letterbox.h"

#include <framework/PixelStage.h>

#include <cstring>

namespace oxel::modules::letterbox {

namespace fw = oxel::framework;

namespace {

// The bars are where the pixel's centre lies outside the picture's box: left of its left edge or on
// or right of its right edge, and the same below and above.
const char* const kStage = "uniform vec3 STAGE_barColor;\n"
                           "uniform vec4 STAGE_box;\n"
                           "vec4 STAGE_Apply(vec4 colour, vec2 position)\n"
                           "{\n"
                           "\tbool bar = position.x < STAGE_box.x || position.x >= STAGE_box.z ||\n"
                           "\t           position.y < STAGE_box.y || position.y >= STAGE_box.w;\n"
                           "\treturn bar ? vec4(STAGE_barColor, 1.0) : colour;\n"
                           "}\n";

// Positions match the labels in QueryProperties; PropertyChanged and the switch in Values test
// these numbers.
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
    // Notices for other parameters, notices without a key and hosts without this call are passed
    // over as success.
    if (!key || std::strcmp(key, "aspectRatio") != 0 || !api->setParameterVisible)
        return OxelNotifySuccess;
    const int value = api->getChoice(host, "aspectRatio", 0);
    // Choice 0 turns on the single ratio, 1 the width and height, and the fixed ratios turn off
    // all three.
    const std::uint8_t ratio = value == 0 ? 1 : 0, sides = value == 1 ? 1 : 0;
    api->setParameterVisible(host, "ratio", &ratio);
    api->setParameterVisible(host, "width", &sides);
    api->setParameterVisible(host, "height", &sides);
    return OxelNotifySuccess;
}

std::int32_t Values(OxelHost* host, tagOxelAPI* api, const tagOxelRenderContext& record,
                    fw::StageUniforms& uniforms) {
    const int time = record.time;
    float bar[3];
    api->getColor(host, "barColor", time, &bar[0], &bar[1], &bar[2]);
    // 16:9 stands for choice 3, which has no case of its own, and for an unexpected value.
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
    // At most one side shrinks. In a 1920x1080 frame with square pixels, 4:3 gives aw = 4 * (1080
    // / 3) = 1440 and bars of 240 left and right; 2.35:1 gives ah = 1920 / 2.35 = 817 and bars of
    // about 131.5 above and below. Equal ratios leave both as they are, without bars.
    float aw = wp, ah = h;
    if (a < f)
        aw = rw * (h / rh);
    else if (a > f)
        ah = rh * (wp / rw);
    // The picture's box in the frame's pixels; a side without a bar lies beyond the frame.
    const float side = wp > aw ? (wp - aw) * 0.5f : 0.0f, top = h > ah ? (h - ah) * 0.5f : 0.0f;
    const float huge = 1e30f;
    uniforms.SetUniform3f("STAGE_barColor", bar[0], bar[1], bar[2]);
    // Only the x edges are divided by the pixel aspect, as only the width was multiplied by it:
    // with an aspect of 2, a bar of 240 covers 120 frame pixels.
    uniforms.SetUniform4f("STAGE_box", side > 0.0f ? side / p : -huge, top > 0.0f ? top : -huge,
                          side > 0.0f ? (wp - side) / p : huge, top > 0.0f ? h - top : huge);
    return OxelNotifySuccess;
}

} // namespace

const framework::ModuleDefinition& Definition() {
    // The stage kind with a position, since STAGE_Apply takes one here.
    static const fw::PixelStageDefinition stage{
        OxelStageColourAtPosition, "Letterbox Plugin", {kStage}, Values};
    static const framework::ModuleDefinition definition{
        {OxelModuleVideoEffect,
         {0xC123EF43, 0x457C454D, 0x8961A0BD, 0xF8639231},
         u"Letterbox",
         u"Generate",
         {1, 0, 0, 0},
         OxelFeatureChangeNotices},
        {.queryProperties = QueryProperties, .propertyChanged = PropertyChanged},
        &stage,
    };
    return definition;
}

} // namespace oxel::modules::letterbox

OXEL_MODULE_ENTRY_POINTS(oxel::modules::letterbox::Definition())
