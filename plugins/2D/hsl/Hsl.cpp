#include "Hsl.h"

#include <framework/PixelStage.h>

#include <algorithm>

namespace oxel::modules::hsl {

namespace fw = oxel::framework;

namespace {

// The conversions to HSL and back as the shared functions compute them, and the range a hue falls
// in, written without branches or a chain of tests, which the software rasteriser works through
// for every pixel: the hue from whichever channel is brightest (red, then green, on a tie), none for
// a grey; the range's two groups looked up by its number (red again after magenta); each channel
// back as a trapezoid over the hue, between the darkest and the brightest value the lightness and
// saturation give.
const char* const kShift =
    "uniform vec3 STAGE_masterShift;\n"
    "uniform vec3 STAGE_hueShifts[7];\n"
    "vec4 STAGE_Apply(vec4 c)\n"
    "{\n"
    "\tvec3 rgb = c.a > 0.0 ? c.rgb * (1.0 / c.a) : c.rgb;\n"
    "\tfloat fmax = max(max(rgb.r, rgb.g), rgb.b);\n"
    "\tfloat fmin = min(min(rgb.r, rgb.g), rgb.b);\n"
    "\tfloat delta = fmax - fmin;\n"
    "\tfloat sum = fmax + fmin;\n"
    "\tbool chromatic = delta > 0.001;\n"
    "\tfloat sixth = 1.0 / (6.0 * delta);\n"
    "\tfloat hue = rgb.r == fmax ? (rgb.g - rgb.b) * sixth\n"
    "\t          : rgb.g == fmax ? 1.0 / 3.0 + (rgb.b - rgb.r) * sixth\n"
    "\t                          : 2.0 / 3.0 + (rgb.r - rgb.g) * sixth;\n"
    "\tvec3 hsl = vec3(chromatic ? fract(hue) : 0.0,\n"
    "\t                chromatic ? delta / (sum < 1.0 ? sum : 2.0 - sum) : 0.0, sum * 0.5);\n"
    "\tfloat h = fract(hsl.x);\n"
    "\tvec3 shift = STAGE_masterShift;\n"
    "\tint k = int(step(0.16667, h) + step(0.33333, h) + step(0.5, h) + step(0.66667, h) +\n"
    "\t            step(0.83333, h));\n"
    "\tvec3 p = STAGE_hueShifts[k];\n"
    "\tvec3 q = STAGE_hueShifts[k + 1];\n"
    "\tfloat start = k == 0   ? 0.0\n"
    "\t              : k == 1 ? 0.16667\n"
    "\t              : k == 2 ? 0.33333\n"
    "\t              : k == 3 ? 0.5\n"
    "\t              : k == 4 ? 0.66667\n"
    "\t                       : 0.83333;\n"
    "\tfloat t = (h - start) * 6.0;\n"
    "\tp.x = fract(p.x);\n"
    "\tq.x = fract(q.x);\n"
    "\tvec3 d = mix(p, q, t);\n"
    "\tfloat across = p.x > q.x ? mix(p.x, q.x + 1.0, t) : mix(p.x + 1.0, q.x, t);\n"
    "\td.x = abs(p.x - q.x) >= 0.5 ? across : d.x;\n"
    "\tshift.x += d.x;\n"
    "\tshift.z += d.z;\n"
    "\tshift.y *= d.y;\n"
    "\th = clamp(fract(h + shift.x), 0.0, 1.0);\n"
    "\tfloat s = clamp(hsl.y * shift.y, 0.0, 1.0);\n"
    "\tfloat l = clamp(hsl.z + shift.z, 0.0, 1.0);\n"
    "\tfloat top = l < 0.5 ? l * (1.0 + s) : l + s - l * s;\n"
    "\tfloat bottom = 2.0 * l - top;\n"
    "\tvec3 hues = fract(vec3(h + 1.0 / 3.0, h, h - 1.0 / 3.0));\n"
    "\tvec3 shape = clamp(2.0 - abs(6.0 * hues - 2.0), 0.0, 1.0);\n"
    "\treturn vec4((bottom + (top - bottom) * shape) * c.a, c.a);\n"
    "}\n";

// Every group at its default leaves a colour inside the unit cube as it is, up to rounding, and a
// grey (channels within 0.001) as the grey of its lightness. A colour outside the cube (more colour
// than alpha) still comes back as the round trip through HSL with its saturation and lightness held
// to 0..1 gives it: that round trip keeps each channel's place between the darkest and the brightest
// and only rescales that span, so it is worked out in closed form here. The software rasteriser runs
// both sides of every branch, and the conversions' branches were most of the program's cost.
// Worked on the premultiplied colour: the lightness times alpha is half the premultiplied sum held
// to 0..alpha, and the span the held saturation gives, times alpha, is the premultiplied span held
// to at most the sum and twice alpha less the sum (and no less than nothing), so one division is
// left where the straight colour needed three.
const char* const kNeutral =
    "vec4 STAGE_Apply(vec4 c)\n"
    "{\n"
    "\tfloat a = max(c.a, 0.0);\n"
    "\tfloat pmax = max(max(c.r, c.g), c.b);\n"
    "\tfloat pmin = min(min(c.r, c.g), c.b);\n"
    "\tfloat delta = pmax - pmin;\n"
    "\tfloat sum = pmax + pmin;\n"
    "\tbool chromatic = delta > 0.001 * a;\n"
    "\tfloat span = chromatic ? max(min(min(delta, sum), 2.0 * a - sum), 0.0) : 0.0;\n"
    "\tfloat stretch = chromatic ? span / delta : 0.0;\n"
    "\treturn vec4(clamp(0.5 * sum, 0.0, a) - 0.5 * span + (c.rgb - pmin) * stretch, c.a);\n"
    "}\n";

// Every group at rest and no master hue shift (an export's colour work often moves only the master
// saturation and lightness): the round trip through HSL then keeps each channel's place between the
// darkest and the brightest and only moves the lightness and rescales the span about it, to twice the
// held saturation times the nearer of the held lightness and its complement. Worked on the
// premultiplied colour as the neutral form is, with the saturation's division and its hold to 1
// folded into one quotient of the span: a denominator below zero (a colour outside the cube) gives
// no saturation, as in the full program, and one of zero with no saturation factor left must give
// none, not nothing over nothing.
const char* const kMaster = "uniform vec2 STAGE_master;\n"
                            "vec4 STAGE_Apply(vec4 c)\n"
                            "{\n"
                            "\tfloat a = max(c.a, 0.0);\n"
                            "\tfloat pmax = max(max(c.r, c.g), c.b);\n"
                            "\tfloat pmin = min(min(c.r, c.g), c.b);\n"
                            "\tfloat delta = pmax - pmin;\n"
                            "\tfloat sum = pmax + pmin;\n"
                            "\tfloat l = clamp(0.5 * sum + STAGE_master.y * a, 0.0, a);\n"
                            "\tfloat below = sum < a ? sum : 2.0 * a - sum;\n"
                            "\tbool chromatic = delta > 0.001 * a && below >= 0.0;\n"
                            "\tfloat saturation = STAGE_master.x;\n"
                            "\tfloat stretch = chromatic ? 2.0 * min(l, a - l) * saturation /\n"
                            "\t                                max(max(below, saturation * delta), 1e-30)\n"
                            "\t                          : 0.0;\n"
                            "\treturn vec4(l + (c.rgb - 0.5 * sum) * stretch, c.a);\n"
                            "}\n";

enum Variant { Shift = 0, Neutral = 1, Master = 2 };

// The keys of the Yellow and Magenta groups, and of Green and Blue, carry each other's colour names
// (projects store them so); each group still drives the uniform of its label's hue.
struct Group {
    const char16_t* label;
    const char* shift;
    const char* saturation;
    const char* lightness;
    float shiftMaximum;
    const char* uniform;
};

const Group kGroups[7] = {
    {u"Master", "shift", "saturation", "lightness", 180.0f, "STAGE_masterShift"},
    {u"Red", "redShift", "redSaturation", "redLightness", 179.99f, "STAGE_hueShifts[0]"},
    {u"Yellow", "magentaShift", "magentaSaturation", "magentaLightness", 179.99f, "STAGE_hueShifts[1]"},
    {u"Green", "blueShift", "blueSaturation", "blueLightness", 179.99f, "STAGE_hueShifts[2]"},
    {u"Cyan", "cyanShift", "cyanSaturation", "cyanLightness", 179.99f, "STAGE_hueShifts[3]"},
    {u"Blue", "greenShift", "greenSaturation", "greenLightness", 179.99f, "STAGE_hueShifts[4]"},
    {u"Magenta", "yellowShift", "yellowSaturation", "yellowLightness", 179.99f, "STAGE_hueShifts[5]"},
};

std::int32_t QueryProperties(OxelHost* host, tagOxelAPI* api) {
    fw::ParameterDefinitions define(host, api);
    for (const Group& group : kGroups) {
        define.BeginGroup(group.label);
        define.Float(u"Hue Shift", group.shift, 1, -180.0f, group.shiftMaximum, 0.0f, 1, u"\u00B0");
        define.Float(u"Saturation", group.saturation, 1, -100.0f, 100.0f, 0.0f, 1);
        define.Float(u"Lightness", group.lightness, 1, -100.0f, 100.0f, 0.0f, 1);
        define.EndGroup();
    }
    return OxelNotifySuccess;
}

std::int32_t Values(OxelHost* host, tagOxelAPI* api, const tagOxelRenderContext& record,
                    fw::StageUniforms& uniforms) {
    const int time = record.time;
    float values[7][3];
    for (int i = 0; i < 7; ++i) {
        const Group& group = kGroups[i];
        values[i][0] = std::clamp(api->getFloat(host, group.shift, time) / 360.0f, -0.5f, 0.5f);
        values[i][1] = std::clamp(api->getFloat(host, group.saturation, time) * 0.01f + 1.0f, 0.0f, 2.0f);
        values[i][2] = std::clamp(api->getFloat(host, group.lightness, time) * 0.01f, -1.0f, 1.0f);
    }
    const auto atRest = [](const float* group) {
        return group[0] == 0.0f && group[1] == 1.0f && group[2] == 0.0f;
    };
    bool groupsAtRest = true;
    for (int i = 1; i < 7; ++i)
        groupsAtRest = groupsAtRest && atRest(values[i]);
    // Half the full program's cost on the software rasteriser, where the chain of an export adds
    // the module at its defaults to every clip.
    if (groupsAtRest && atRest(values[0])) {
        uniforms.UseVariant(Neutral);
        // Inside the cube it moves a colour by float rounding only, which the 8-bit rounding after
        // it removes; only colours outside are moved.
        uniforms.SayKeepsCube();
        return OxelNotifySuccess;
    }
    if (groupsAtRest && values[0][0] == 0.0f) {
        uniforms.UseVariant(Master);
        uniforms.SetUniform2f("STAGE_master", values[0][1], values[0][2]);
        return OxelNotifySuccess;
    }
    uniforms.UseVariant(Shift);
    for (int i = 0; i < 7; ++i)
        uniforms.SetUniform3f(kGroups[i].uniform, values[i][0], values[i][1], values[i][2]);
    // The red group again past magenta, so that every hue's range reads its next neighbour.
    uniforms.SetUniform3f("STAGE_hueShifts[6]", values[1][0], values[1][1], values[1][2]);
    return OxelNotifySuccess;
}

} // namespace

const framework::ModuleDefinition& Definition() {
    static const fw::PixelStageDefinition stage{
        OxelStageColour, "Hue Shift, Saturation, Lightness Plugin", {kShift, kNeutral, kMaster}, Values};
    static const framework::ModuleDefinition definition{
        {OxelModuleVideoEffect,
         {0xAF949313, 0x45764B4D, 0x20929A94, 0x8DB190E4},
         u"Hue, Saturation & Lightness",
         u"Color",
         {1, 0, 0, 0},
         0},
        {.queryProperties = QueryProperties},
        &stage,
    };
    return definition;
}

} // namespace oxel::modules::hsl

OXEL_MODULE_ENTRY_POINTS(oxel::modules::hsl::Definition())
