#pragma once
// The box passes of the direct method on the CPU, the model the blur's GPU methods are held to.

#include <plugintest/GlFixtures.h>

#include <vector>

namespace oxel::plugintest {

// The box passes of the direct method on the CPU at full size: vertical first, each of 2r + 1 taps,
// the outside ignored (clamped) or counted as transparent black.
inline std::vector<Rgba> DirectBoxes(std::vector<Rgba> image, int w, int h, int r, bool clamp,
                                     int iterations) {
    for (int i = 0; i < 2 * iterations; ++i) {
        const bool vertical = i % 2 == 0;
        std::vector<Rgba> next(image.size());
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                Rgba sum{};
                int count = 0;
                for (int d = -r; d <= r; ++d) {
                    const int sx = vertical ? x : x + d, sy = vertical ? y + d : y;
                    const bool inside = sx >= 0 && sy >= 0 && sx < w && sy < h;
                    if (inside)
                        for (int c = 0; c < 4; ++c)
                            sum[c] += image[sy * w + sx][c];
                    count += inside || !clamp ? 1 : 0;
                }
                for (int c = 0; c < 4; ++c)
                    next[y * w + x][c] = sum[c] / float(count);
            }
        image = next;
    }
    return image;
}

} // namespace oxel::plugintest
