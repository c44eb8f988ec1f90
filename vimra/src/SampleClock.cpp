/*
 * Converts between video frame numbers and audio sample positions using an exact integer ratio, so
 * rounding error does not build up over a long timeline. A floating-point frame rate is first
 * turned into a fraction, which the clock stores with the sample rate. Both conversions then work
 * from frame zero in 128-bit integers and clamp the result to 64 bits.
 */
#include "SampleClock.h"

#include <cmath>
#include <initializer_list>
#include <limits>

namespace oxel::vimra {
namespace {

// floor(a / b) for b > 0.
__int128 FloorDiv(__int128 a, __int128 b) {
    __int128 q = a / b;
    // Division truncates toward zero, so negative inexact quotients need one less: -1 / 2 gives 0,
    // but the floor is -1.
    if ((a % b != 0) && (a < 0))
        --q;
    return q;
}

std::int64_t Clamp64(__int128 value) {
    if (value > std::numeric_limits<std::int64_t>::max())
        return std::numeric_limits<std::int64_t>::max();
    if (value < std::numeric_limits<std::int64_t>::min())
        return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(value);
}

} // namespace

FrameRateRatio ExactFrameRate(double fps) {
    // The lower bound keeps the thousandths numerator below at least 1.
    if (!std::isfinite(fps) || fps < 0.001)
        return {1, 1};
    for (const std::int64_t whole : {24, 30, 60}) {
        const double ntsc = static_cast<double>(whole * 1000) / 1001.0;
        // Relative: the settings store 29.97, which is 3e-5 away from 30000/1001.
        if (std::fabs(fps - ntsc) <= 1e-5 * ntsc)
            return {whole * 1000, 1001};
    }
    const double rounded = std::round(fps);
    if (fps == rounded && rounded <= 1e9)
        return {static_cast<std::int64_t>(rounded), 1};
    const double thousandths = std::round(fps * 1000.0);
    if (thousandths > 1e12)
        return {1000000000, 1};
    return {static_cast<std::int64_t>(thousandths), 1000};
}

SampleClock::SampleClock(double fps, std::int64_t sampleRate)
    : SampleClock(ExactFrameRate(fps), sampleRate) {}

// A zero sample rate is kept as a silent clock: every frame then starts at sample 0.
SampleClock::SampleClock(FrameRateRatio rate, std::int64_t sampleRate)
    : rate_(rate.num > 0 && rate.den > 0 ? rate : FrameRateRatio{1, 1}),
      sampleRate_(sampleRate > 0 ? sampleRate : 0) {}

std::int64_t SampleClock::FirstSample(std::int64_t frame) const {
    // At 48000 Hz and 30000/1001, frame 1 starts at 1601.6, giving 1601, and frame 2 at 3203.
    return Clamp64(FloorDiv(static_cast<__int128>(frame) * sampleRate_ * rate_.den, rate_.num));
}

std::int64_t SampleClock::FrameOfSample(std::int64_t sample) const {
    const __int128 perSecondDen = static_cast<__int128>(sampleRate_) * rate_.den;
    if (perSecondDen == 0)
        return 0;
    // The last frame f with S(f) <= sample: S rounds down, so a sample just before a frame's exact
    // start may already be that frame's first.
    return Clamp64(FloorDiv((static_cast<__int128>(sample) + 1) * rate_.num - 1, perSecondDen));
}

std::int64_t SampleClock::MaxSamplesPerFrame() const {
    const __int128 numerator = static_cast<__int128>(sampleRate_) * rate_.den;
    // Rounds up: 1601.6 samples per frame gives 1602, the length of frame 1 above.
    return Clamp64((numerator + rate_.num - 1) / rate_.num);
}

std::int32_t SaturateToInt32(double value) {
    if (std::isnan(value))
        return 0;
    if (value >= 2147483647.0)
        return std::numeric_limits<std::int32_t>::max();
    if (value <= -2147483648.0)
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(value);
}

std::int64_t SaturateToInt64(double value) {
    if (std::isnan(value))
        return 0;
    // The limit is 2^63, since a double cannot hold 2^63 - 1; casting an out-of-range value would
    // be undefined.
    if (value >= 9.2233720368547758e18)
        return std::numeric_limits<std::int64_t>::max();
    if (value <= -9.2233720368547758e18)
        return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(value);
}

} // namespace oxel::vimra
