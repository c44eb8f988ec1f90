/*
 * Works out the colour that drawing a layer over a base should give, mode by mode.
 * ExpectedLayerBlend composites the result with the base, while ExpectedGradeBlend keeps the
 * layer's own alpha and adds no share of the uncovered base. Both divide the layer by its alpha
 * through Straight, leave the base premultiplied, and pass the two to ModeColour for modes without
 * a formula of their own. Neither limits its result to 0..1; Clamp01 is a separate step.
 */
#pragma once
// The blend formulas of the layer and grade programs written out on the CPU, for comparison with
// what the programs draw. Colours are premultiplied RGBA in 0..1.

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>

namespace glaro::testing {

using Colour = std::array<float, 4>;

inline Colour FromBytes(std::array<int, 4> c) {
    return {c[0] / 255.0f, c[1] / 255.0f, c[2] / 255.0f, c[3] / 255.0f};
}

struct Hsl {
    float h, s, l;
    bool achromatic;
};

// Hue is a fraction of a full turn. Channels within 0.001 of each other count as grey, with hue
// and saturation 0; a single byte step, about 0.0039, is still a colour.
inline Hsl RgbToHsl(float r, float g, float b) {
    const float mx = std::max({r, g, b}), mn = std::min({r, g, b});
    Hsl out{0, 0, (mx + mn) * 0.5f, false};
    const float delta = mx - mn;
    if (delta <= 0.001f) {
        out.achromatic = true;
        return out;
    }
    out.s = out.l < 0.5f ? delta / (mx + mn) : delta / (2.0f - mx - mn);
    const float dr = ((mx - r) / 6.0f + delta / 2.0f) / delta;
    const float dg = ((mx - g) / 6.0f + delta / 2.0f) / delta;
    const float db = ((mx - b) / 6.0f + delta / 2.0f) / delta;
    // The comparison is exact because `mx` is a copy of one of the channels. Green (0, 1, 0) gives
    // dr and db 2/3, so its hue is 1/3.
    if (r == mx)
        out.h = db - dg;
    else if (g == mx)
        out.h = 1.0f / 3 + dr - db;
    else
        out.h = 2.0f / 3 + dg - dr;
    // Reds leaning to blue come out negative: (1, 0, 0.5) gives about -0.083, wrapped to 0.917.
    if (out.h < 0)
        out.h += 1;
    else if (out.h > 1)
        out.h -= 1;
    return out;
}

// Callers shift a hue by a third at most, so one wrap is enough. The channel climbs from n1 to n2
// over the first sixth, holds until a half, falls back by two thirds and then stays at n1.
inline float HueToRgb(float n1, float n2, float hue) {
    if (hue < 0)
        hue += 1;
    else if (hue > 1)
        hue -= 1;
    if (hue * 6 < 1)
        return n1 + (n2 - n1) * hue * 6;
    if (hue * 2 < 1)
        return n2;
    if (hue * 3 < 2)
        return n1 + (n2 - n1) * (2.0f / 3 - hue) * 6;
    return n1;
}

// Hue 1/3, saturation 1 and lightness 0.5 give m2 1 and m1 0, hence (0, 1, 0).
inline std::array<float, 3> HslToRgb(float h, float s, float l) {
    if (s == 0)
        return {l, l, l};
    const float m2 = l < 0.5f ? l * (1 + s) : (l + s) - s * l;
    const float m1 = 2 * l - m2;
    return {HueToRgb(m1, m2, h + 1.0f / 3), HueToRgb(m1, m2, h), HueToRgb(m1, m2, h - 1.0f / 3)};
}

// Zero alpha returns the channels undivided, which avoids a division by zero.
inline std::array<float, 3> Straight(const Colour& c) {
    return c[3] > 0 ? std::array<float, 3>{c[0] / c[3], c[1] / c[3], c[2] / c[3]}
                    : std::array<float, 3>{c[0], c[1], c[2]};
}

// X of modes 3 to 19 (9: the product) from the base's premultiplied and the layer's straight colour.
inline std::array<float, 3> ModeColour(int mode, const std::array<float, 3>& B,
                                       const std::array<float, 3>& S) {
    const auto each = [&](const std::function<float(float, float)>& f) {
        return std::array<float, 3>{f(B[0], S[0]), f(B[1], S[1]), f(B[2], S[2])};
    };
    const Hsl bh = RgbToHsl(B[0], B[1], B[2]), sh = RgbToHsl(S[0], S[1], S[2]);
    switch (mode) {
    case 3:
        return each([](float b, float s) { return std::max(s, b); });
    case 4:
        return each([](float b, float s) { return 1 - (1 - b) * (1 - s); });
    case 5:
        // A layer channel of exactly 1 would divide by zero, so it yields 1. Modes 10 and 12 guard
        // a zero layer channel in the same way, with 1 and 0.
        return each([](float b, float s) { return s == 1 ? s : std::clamp(b / (1 - s), 0.0f, 1.0f); });
    case 6:
        return each([](float b, float s) { return b < 0.5f ? 2 * b * s : 1 - 2 * (1 - s) * (1 - b); });
    case 7:
        return each([](float b, float s) {
            return s < 0.5f ? 2 * b * s + b * b * (1 - 2 * s) : std::sqrt(b) * (2 * s - 1) + 2 * b * (1 - s);
        });
    case 8:
        return each([](float b, float s) { return s < 0.5f ? 2 * b * s : 1 - 2 * (1 - s) * (1 - b); });
    case 9:
        return each([](float b, float s) { return s * b; });
    case 10:
        return each([](float b, float s) { return s > 0 ? std::min(1.0f, b / s) : 1.0f; });
    case 11:
        return each([](float b, float s) { return std::min(s, b); });
    case 12:
        return each([](float b, float s) { return s == 0 ? s : std::clamp(1 - (1 - b) / s, 0.0f, 1.0f); });
    case 13:
        // Not clamped: 0.2 - 0.5 stays -0.3, and the callers weight it by alpha as it is.
        return each([](float b, float s) { return b - s; });
    case 14:
        return each([](float b, float s) { return std::fabs(b - s); });
    case 15:
        return each([](float b, float s) { return s + b - 2 * s * b; });
    case 16:
        // A grey has no hue to take or replace, so the base is returned as it came.
        return bh.achromatic || sh.achromatic ? B : HslToRgb(sh.h, bh.s, bh.l);
    case 17:
        return HslToRgb(bh.h, sh.s, bh.l);
    case 18:
        return HslToRgb(sh.h, sh.s, bh.l);
    // Takes mode 19 and also any number without a case above.
    default:
        return HslToRgb(bh.h, bh.s, sh.l);
    }
}

inline Colour Clamp01(Colour c) {
    for (float& v : c)
        v = std::clamp(v, 0.0f, 1.0f);
    return c;
}

// The layer blend of every mode but dissolve: `base` and `layer` premultiplied.
inline Colour ExpectedLayerBlend(int mode, const Colour& base, const Colour& layer) {
    const float a = layer[3];
    const std::array<float, 3> S = Straight(layer);
    const std::array<float, 3> B{base[0], base[1], base[2]};
    switch (mode) {
    case 0:
        return {layer[0] + B[0] * (1 - a), layer[1] + B[1] * (1 - a), layer[2] + B[2] * (1 - a),
                a + base[3] * (1 - a)};
    // The base is added at full weight, so channels can pass 1; only alpha follows the usual
    // compositing.
    case 2:
        return {layer[0] + B[0], layer[1] + B[1], layer[2] + B[2], a + base[3] * (1 - a)};
    // Multiplying by the premultiplied layer already includes its alpha. With layer 0.3, alpha 0.5
    // and base 0.4 this is 0.12 + 0.2 = 0.32, the same as weighting the straight product 0.24 by
    // 0.5.
    case 9:
        return {layer[0] * B[0] + B[0] * (1 - a), layer[1] * B[1] + B[1] * (1 - a),
                layer[2] * B[2] + B[2] * (1 - a), a + base[3] * (1 - a)};
    default: {
        const std::array<float, 3> X = ModeColour(mode, B, S);
        return {X[0] * a + B[0] * (1 - a), X[1] * a + B[1] * (1 - a), X[2] * a + B[2] * (1 - a),
                a + base[3] * (1 - a)};
    }
    }
}

// The grade blend of every mode but dissolve, before the mask.
inline Colour ExpectedGradeBlend(int mode, const Colour& base, const Colour& layer) {
    const float a = layer[3];
    const std::array<float, 3> S = Straight(layer);
    const std::array<float, 3> B{base[0], base[1], base[2]};
    switch (mode) {
    case 0:
        return layer;
    case 2:
        return {layer[0] + B[0], layer[1] + B[1], layer[2] + B[2], a};
    default: {
        const std::array<float, 3> X = ModeColour(mode, B, S);
        // Multiplying by alpha makes the straight result premultiplied again.
        return {X[0] * a, X[1] * a, X[2] * a, a};
    }
    }
}

} // namespace glaro::testing
