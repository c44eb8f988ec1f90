/*
 * Turns the distance between light and receiving plane into blur settings for shadow maps packed
 * into the channels of one texture. ComputeSofteningDistances fills the four distances that
 * SofteningPassCounts then converts into one shared pass count and a reach per channel.
 */
#include <passes/shadows/ShadowSoftening.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace oxel::glaro::lib {

namespace {

constexpr float SofteningStep = 50.0f;
constexpr std::int32_t MaxSofteningPasses = 10;

} // namespace

void ComputeSofteningDistances(const AlphaShadowMapList& maps, unsigned index, float distances[4]) {
    // The lookup comes first, so a bad index throws before any distance is written.
    const AlphaShadowMapPtr& chosen = maps.at(index);
    for (int i = 0; i < 4; ++i)
        distances[i] = 0.0f;
    if (!chosen || !chosen->textureA)
        return;
    const auto shared = chosen->textureA->Id();
    for (const AlphaShadowMapPtr& map : maps) {
        if (!map || !map->textureA || map->textureA->Id() != shared || map->channel < 0 || map->channel > 3)
            continue;
        const float dx = map->viewPoint.x - map->planePoint.x;
        const float dy = map->viewPoint.y - map->planePoint.y;
        const float dz = map->viewPoint.z - map->planePoint.z;
        float nx = map->planeNormal.x, ny = map->planeNormal.y, nz = map->planeNormal.z;
        // Skipping a tiny normal avoids dividing by zero.
        if (std::fabs(nx) > 0.00001f || std::fabs(ny) > 0.00001f || std::fabs(nz) > 0.00001f) {
            const float length = std::sqrt(nx * nx + ny * ny + nz * nz);
            nx /= length;
            ny /= length;
            nz /= length;
        }
        // A light 10 units above the plane gives 2. If two maps name the same channel, the later
        // one wins.
        distances[map->channel] = 0.2f * std::fabs(nx * dx + ny * dy + nz * dz);
    }
}

SofteningPasses SofteningPassCounts(const float distances[4], float softening) {
    SofteningPasses result;
    for (int i = 0; i < 4; ++i) {
        // With softening 1, distance 120 gives 2.4, so 3 passes and a reach of 120; distance 480
        // gives 9.6, so 10 passes and a reach of 500. Softening changes the pass count but not an
        // uncapped reach.
        const float a = softening * distances[i] / SofteningStep;
        std::int32_t passes = std::max<std::int32_t>(1, static_cast<std::int32_t>(std::ceil(a)));
        if (passes >= MaxSofteningPasses)
            passes = MaxSofteningPasses;
        result.maxBlurAmount[std::size_t(i)] =
            passes == MaxSofteningPasses ? MaxSofteningPasses * SofteningStep : distances[i];
        result.passes = std::max(result.passes, passes);
    }
    return result;
}

} // namespace oxel::glaro::lib
