#pragma once
// Synthetic frames for the tracking tests: a smooth textured spot on a flat ground, drawn at a
// known position with sub-pixel precision, so that every step has a known right answer.

#include <kcore/matl/KtPoint.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace oxel::project::tracking_test {

using kcore::matl::KtPoint2_32f;

constexpr float kGround = 40.0f;

// Grey level of the spot at (u, v) pixels from its centre (image axes, y down): a Gaussian with a
// ripple, so that it has gradients in every direction and no symmetry that a match could confuse.
inline float SpotLevel(float u, float v) {
    const float envelope = std::exp(-(u * u + v * v) / (2.0f * 7.0f * 7.0f));
    const float ripple = 0.75f + 0.25f * std::sin(u * 0.45f + 0.3f) * std::cos(v * 0.35f - 0.2f);
    return kGround + 150.0f * envelope * ripple + 8.0f * envelope * (u / 7.0f);
}

// A frame of width x height pixels, channels (1 or 4) bytes each, with a spot centred at each of
// the layer positions (origin at the image centre in integer halves, y up). Four-byte pixels carry
// the grey level in the first byte and other values in the rest.
inline std::vector<std::uint8_t> SpotsFrame(int width, int height, const std::vector<KtPoint2_32f>& spots,
                                            int channels, float brightness = 0.0f) {
    std::vector<std::uint8_t> frame(static_cast<std::size_t>(width) * height * channels);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            float level = kGround + brightness;
            for (const KtPoint2_32f& spot : spots) {
                const float cx = static_cast<float>(width / 2) + spot.x;
                const float cy = static_cast<float>(height / 2) - spot.y;
                level += SpotLevel(x - cx, y - cy) - kGround;
            }
            const auto g = static_cast<std::uint8_t>(std::lround(std::fmin(255.0f, level)));
            std::uint8_t* p = &frame[(static_cast<std::size_t>(y) * width + x) * channels];
            p[0] = g;
            if (channels == 4) {
                p[1] = g;
                p[2] = static_cast<std::uint8_t>(255 - g);
                p[3] = 255;
            }
        }
    return frame;
}

inline std::vector<std::uint8_t> SpotFrame(int width, int height, KtPoint2_32f layerPosition, int channels,
                                           float brightness = 0.0f) {
    return SpotsFrame(width, height, {layerPosition}, channels, brightness);
}

} // namespace oxel::project::tracking_test
