#pragma once
// Color Temperature: multiplies the colour by the RGB tint of a black body of the chosen
// temperature.

#include <framework/PluginEntry.h>

namespace oxel::modules::color_temperature {

const framework::ModuleDefinition& Definition();

// The CIE 1931 2-degree colour-matching functions (x, y, z) from 380 to 780 nm in 5 nm steps.
extern const double kColourMatching[81][3];

// The RGB tint of a black body at the temperature in kelvin, in double precision throughout:
// Planck's exitance weighted by the colour-matching functions, the chromaticity taken to XYZ at
// Y = 1 and through a fixed XYZ-to-RGB matrix.
void BlackBodyTint(double kelvin, double* rgb);

} // namespace oxel::modules::color_temperature
