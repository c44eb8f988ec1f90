#pragma once
// Pond Ripple: droplets land at pseudo-random places and moments and send out rings of waves; the
// slope of the summed waves displaces the layer. Every render rebuilds its droplets from the seed
// and the whole seconds of the time, so any frame renders alike on its own.

#include <framework/PluginEntry.h>

#include <cstdint>
#include <random>
#include <vector>

namespace oxel::modules::pond_ripple {

const framework::ModuleDefinition& Definition();

struct RippleDrop {
    std::int32_t generatorSeed; // seeds the droplet's own generator, which places it
    float landingTime;          // seconds of layer time
};

// The next uniform number in [0, 1): a 32-bit output times 2^-32 rounded to float, an output that
// rounds to 1.0 discarded.
float Uniform(std::mt19937& generator);

// Appends the droplets landing during the second: ceil(perSecond) candidates, the last kept with
// probability 1 - (ceil(perSecond) - perSecond).
void GenerateDrops(int seed, float second, float perSecond, std::vector<RippleDrop>& drops);

} // namespace oxel::modules::pond_ripple
