#pragma once
// Flicker: scales each colour channel by a sine of time whose amplitude changes at random once per
// cycle.

#include <framework/PluginEntry.h>

namespace oxel::modules::flicker {

const framework::ModuleDefinition& Definition();

// sin(2 pi x) x amplitude, its amplitude scaled by a random weight w in [0, 1) drawn once per whole
// cycle of x (a generator seeded with floor(x) x 333 + seed x 13): 1 - randomness + randomness x w.
float FlickerTerm(int seed, float x, float amplitude, float randomness);

} // namespace oxel::modules::flicker
