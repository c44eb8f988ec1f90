/*
 * Tints the layer by multiplying its straight colour with three factors derived from a
 * temperature. Values reads the slider, has BlackBodyTint compute the factors on the CPU and
 * uploads them, so the spectral sum runs once per call instead of once per pixel. The shader only
 * divides out alpha, multiplies, clamps and multiplies alpha back in.
 */
#include "ColorTemperature.h"

#include <framework/PixelStage.h>

#include <cmath>

namespace oxel::modules::color_temperature {

namespace fw = oxel::framework;

namespace {

// The factors can exceed 1, so the clamp comes before alpha is multiplied back in; this keeps each
// colour channel at or below alpha.
const char* const kStage = "uniform vec3 STAGE_colorMult;\n"
                           "vec4 STAGE_Apply(vec4 c)\n"
                           "{\n"
                           "\tif (c.a > 0.0)\n"
                           "\t\tc.rgb /= c.a;\n"
                           "\tc.rgb = c.rgb * STAGE_colorMult;\n"
                           "\treturn vec4(clamp(c.rgb, 0.0, 1.0) * c.a, c.a);\n"
                           "}\n";

std::int32_t QueryProperties(OxelHost* host, tagOxelAPI* api) {
    fw::ParameterDefinitions define(host, api);
    // Around the default of 4900 the three factors lie within a few hundredths of 1, so the layer
    // barely changes. Lower values turn it redder and higher ones bluer.
    define.Float(u"Temperature", "temperatureShift", 1, 1500.0f, 13500.0f, 4900.0f, 0, u"\u00B0K");
    return OxelNotifySuccess;
}

std::int32_t Values(OxelHost* host, tagOxelAPI* api, const tagOxelRenderContext& record,
                    fw::StageUniforms& uniforms) {
    const int time = record.time;
    double tint[3];
    BlackBodyTint(api->getFloat(host, "temperatureShift", time), tint);
    uniforms.SetUniform3f("STAGE_colorMult", float(tint[0]), float(tint[1]), float(tint[2]));
    return OxelNotifySuccess;
}

} // namespace

// Row i belongs to 380 + 5 * i nm, and BlackBodyTint steps through wavelengths and rows together,
// so the rows must stay complete and in order. The header's extern declaration gives this const
// array external linkage.
const double kColourMatching[81][3] = {
    {0.0014, 0.0000, 0.0065}, // 380 nm
    {0.0022, 0.0001, 0.0105}, // 385 nm
    {0.0042, 0.0001, 0.0201}, // 390 nm
    {0.0076, 0.0002, 0.0362}, // 395 nm
    {0.0143, 0.0004, 0.0679}, // 400 nm
    {0.0232, 0.0006, 0.1102}, // 405 nm
    {0.0435, 0.0012, 0.2074}, // 410 nm
    {0.0776, 0.0022, 0.3713}, // 415 nm
    {0.1344, 0.0040, 0.6456}, // 420 nm
    {0.2148, 0.0073, 1.0391}, // 425 nm
    {0.2839, 0.0116, 1.3856}, // 430 nm
    {0.3285, 0.0168, 1.6230}, // 435 nm
    {0.3483, 0.0230, 1.7471}, // 440 nm
    {0.3481, 0.0298, 1.7826}, // 445 nm
    {0.3362, 0.0380, 1.7721}, // 450 nm
    {0.3187, 0.0480, 1.7441}, // 455 nm
    {0.2908, 0.0600, 1.6692}, // 460 nm
    {0.2511, 0.0739, 1.5281}, // 465 nm
    {0.1954, 0.0910, 1.2876}, // 470 nm
    {0.1421, 0.1126, 1.0419}, // 475 nm
    {0.0956, 0.1390, 0.8130}, // 480 nm
    {0.0580, 0.1693, 0.6162}, // 485 nm
    {0.0320, 0.2080, 0.4652}, // 490 nm
    {0.0147, 0.2586, 0.3533}, // 495 nm
    {0.0049, 0.3230, 0.2720}, // 500 nm
    {0.0024, 0.4073, 0.2123}, // 505 nm
    {0.0093, 0.5030, 0.1582}, // 510 nm
    {0.0291, 0.6082, 0.1117}, // 515 nm
    {0.0633, 0.7100, 0.0782}, // 520 nm
    {0.1096, 0.7932, 0.0573}, // 525 nm
    {0.1655, 0.8620, 0.0422}, // 530 nm
    {0.2257, 0.9149, 0.0298}, // 535 nm
    {0.2904, 0.9540, 0.0203}, // 540 nm
    {0.3597, 0.9803, 0.0134}, // 545 nm
    {0.4334, 0.9950, 0.0087}, // 550 nm
    {0.5121, 1.0000, 0.0057}, // 555 nm
    {0.5945, 0.9950, 0.0039}, // 560 nm
    {0.6784, 0.9786, 0.0027}, // 565 nm
    {0.7621, 0.9520, 0.0021}, // 570 nm
    {0.8425, 0.9154, 0.0018}, // 575 nm
    {0.9163, 0.8700, 0.0017}, // 580 nm
    {0.9786, 0.8163, 0.0014}, // 585 nm
    {1.0263, 0.7570, 0.0011}, // 590 nm
    {1.0567, 0.6949, 0.0010}, // 595 nm
    {1.0622, 0.6310, 0.0008}, // 600 nm
    {1.0456, 0.5668, 0.0006}, // 605 nm
    {1.0026, 0.5030, 0.0003}, // 610 nm
    {0.9384, 0.4412, 0.0002}, // 615 nm
    {0.8544, 0.3810, 0.0002}, // 620 nm
    {0.7514, 0.3210, 0.0001}, // 625 nm
    {0.6424, 0.2650, 0.0000}, // 630 nm
    {0.5419, 0.2170, 0.0000}, // 635 nm
    {0.4479, 0.1750, 0.0000}, // 640 nm
    {0.3608, 0.1382, 0.0000}, // 645 nm
    {0.2835, 0.1070, 0.0000}, // 650 nm
    {0.2187, 0.0816, 0.0000}, // 655 nm
    {0.1649, 0.0610, 0.0000}, // 660 nm
    {0.1212, 0.0446, 0.0000}, // 665 nm
    {0.0874, 0.0320, 0.0000}, // 670 nm
    {0.0636, 0.0232, 0.0000}, // 675 nm
    {0.0468, 0.0170, 0.0000}, // 680 nm
    {0.0329, 0.0119, 0.0000}, // 685 nm
    {0.0227, 0.0082, 0.0000}, // 690 nm
    {0.0158, 0.0057, 0.0000}, // 695 nm
    {0.0114, 0.0041, 0.0000}, // 700 nm
    {0.0081, 0.0029, 0.0000}, // 705 nm
    {0.0058, 0.0021, 0.0000}, // 710 nm
    {0.0041, 0.0015, 0.0000}, // 715 nm
    {0.0029, 0.0010, 0.0000}, // 720 nm
    {0.0020, 0.0007, 0.0000}, // 725 nm
    {0.0014, 0.0005, 0.0000}, // 730 nm
    {0.0010, 0.0004, 0.0000}, // 735 nm
    {0.0007, 0.0002, 0.0000}, // 740 nm
    {0.0005, 0.0002, 0.0000}, // 745 nm
    {0.0003, 0.0001, 0.0000}, // 750 nm
    {0.0002, 0.0001, 0.0000}, // 755 nm
    {0.0002, 0.0001, 0.0000}, // 760 nm
    {0.0001, 0.0000, 0.0000}, // 765 nm
    {0.0001, 0.0000, 0.0000}, // 770 nm
    {0.0001, 0.0000, 0.0000}, // 775 nm
    {0.0000, 0.0000, 0.0000}, // 780 nm
};

// Expects a temperature above zero, as kelvin is a divisor in the exponent, and room for three
// doubles in rgb. The results are not clamped.
void BlackBodyTint(double kelvin, double* rgb) {
    double X = 0.0, Y = 0.0, Z = 0.0;
    int row = 0;
    // The limit lies slightly above 780 so that the last wavelength is included: 81 steps, with
    // row ending on 80 for 780 nm.
    for (double lambda = 380.0; lambda < 780.1; lambda += 5.0, ++row) {
        // Nanometres to metres, the unit that the constants of the formula below are given in.
        const double l = lambda * 1e-9;
        const double exitance = 3.74183e-16 * std::pow(l, -5.0) / (std::exp(0.014388 / (l * kelvin)) - 1.0);
        X += exitance * kColourMatching[row][0];
        Y += exitance * kColourMatching[row][1];
        Z += exitance * kColourMatching[row][2];
    }
    // Dividing by the sum removes the overall intensity and leaves just the hue. The 5 nm step
    // width would cancel here too, which is why the sums above leave it out.
    const double sum = X + Y + Z;
    const double x = X / sum, y = Y / sum;
    double xr = 0.0, yr = 0.0, zr = 0.0;
    // Scales to Y = 1, so that temperatures differ in colour and not in their vastly different
    // radiated power. Were y zero, all three values would stay 0 and the tint would be black.
    if (y != 0.0) {
        xr = x / y;
        yr = 1.0;
        zr = (1.0 - x - y) / y;
    }
    // One matrix row per channel. Equal energy, xr = yr = zr = 1, gives about (1.017, 0.961,
    // 1.234); a low temperature such as 1500 K drives red above 2 and blue close to 0.
    rgb[0] = 1.78276 * xr - 0.496985 * yr - 0.26901 * zr;
    rgb[1] = -0.959362 * xr + 1.9478 * yr - 0.0275807 * zr;
    rgb[2] = 0.0859318 * xr - 0.174467 * yr + 1.32283 * zr;
}

const framework::ModuleDefinition& Definition() {
    // Static, as the definition below refers to it by address for as long as the module is in use.
    static const fw::PixelStageDefinition stage{
        OxelStageColour, "Color Temperature Plugin", {kStage}, Values};
    static const framework::ModuleDefinition definition{
        {OxelModuleVideoEffect,
         {0xDF3BBDED, 0x40473FB4, 0x942B079D, 0x4DA8E988},
         u"Color Temperature",
         u"Color",
         {1, 0, 0, 0},
         0},
        {.queryProperties = QueryProperties},
        &stage,
    };
    return definition;
}

} // namespace oxel::modules::color_temperature

OXEL_MODULE_ENTRY_POINTS(oxel::modules::color_temperature::Definition())
