#pragma once
// The box passes of the direct method on the CPU, the model the blur's GPU methods are held to.

#include <plugintest/GlFixtures.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace oxel::plugintest {

// The box passes on the CPU: vertical first, each of the 2R + 1 texels about the pixel, R the whole
// part of the radius of its axis (rx along rows, ry along columns, in texels), and where the radius
// is not whole the texel past them each way weighted by what is left of it (r = 3.25: R = 3, those two
// weigh 0.25 each; r = 0.5: R = 0, 0.5); the outside ignored (clamped) or counted as transparent black.
inline std::vector<Rgba> ScaledBoxes(std::vector<Rgba> image, int w, int h, float rx, float ry, bool clamp,
                                     int iterations) {
    for (int i = 0; i < 2 * iterations; ++i) {
        const bool vertical = i % 2 == 0;
        const float r = vertical ? ry : rx;
        const int whole = r == std::floor(r) ? int(r) : std::max(int(std::ceil(r)) - 1, 0);
        const float ends = r - float(whole);
        std::vector<Rgba> next(image.size());
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                Rgba sum{};
                float count = 0;
                for (int d = -whole - 1; d <= whole + 1; ++d) {
                    const float weight = d < -whole || d > whole ? ends : 1.0f;
                    if (weight == 0.0f)
                        continue;
                    const int sx = vertical ? x : x + d, sy = vertical ? y + d : y;
                    const bool inside = sx >= 0 && sy >= 0 && sx < w && sy < h;
                    if (inside)
                        for (int c = 0; c < 4; ++c)
                            sum[c] += weight * image[sy * w + sx][c];
                    count += inside || !clamp ? weight : 0.0f;
                }
                for (int c = 0; c < 4; ++c)
                    next[y * w + x][c] = sum[c] / count;
            }
        image = next;
    }
    return image;
}

// The box passes of the direct method on the CPU at full size: 2r + 1 taps a pass.
inline std::vector<Rgba> DirectBoxes(std::vector<Rgba> image, int w, int h, int r, bool clamp,
                                     int iterations) {
    return ScaledBoxes(std::move(image), w, h, float(r), float(r), clamp, iterations);
}

} // namespace oxel::plugintest
