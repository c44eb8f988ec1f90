#pragma once
// The one place where video frames and sample frames are converted into each other. A frame rate
// is taken as an exact ratio num/den (24000/1001, 30000/1001 and 60000/1001 for the NTSC rates,
// n/1 for whole rates, thousandths otherwise) and every conversion is integer arithmetic, so
// sound and picture never drift apart however long a timeline plays. Video frame f starts at sample
// S(f) = floor(f * R * den / num); sample p lies in the last frame f with S(f) <= p.

#include <cstdint>

namespace oxel::vimra {

struct FrameRateRatio {
    std::int64_t num = 30;
    std::int64_t den = 1;
};

// NTSC rates are recognised within a relative 1e-5. A rate that is not finite or below 1/1000
// counts as 1 frame a second.
FrameRateRatio ExactFrameRate(double framesPerSecond);

class SampleClock {
public:
    SampleClock(double framesPerSecond, std::int64_t sampleRate);
    SampleClock(FrameRateRatio rate, std::int64_t sampleRate);

    std::int64_t SampleRate() const { return sampleRate_; }
    FrameRateRatio Rate() const { return rate_; }
    // S(frame); negative frames mirror (floor toward minus infinity).
    std::int64_t FirstSample(std::int64_t frame) const;
    // The frame that sample lies in: the buffer [S(f), S(f + 1)) is stamped f.
    std::int64_t FrameOfSample(std::int64_t sample) const;
    // S(frame + 1) - S(frame).
    std::int64_t SamplesInFrame(std::int64_t frame) const {
        return FirstSample(frame + 1) - FirstSample(frame);
    }
    // The longest frame: ceil(R * den / num).
    std::int64_t MaxSamplesPerFrame() const;

private:
    FrameRateRatio rate_;
    std::int64_t sampleRate_;
};

// Saturating, NaN-free conversions of the mixers' floating-point values.
std::int32_t SaturateToInt32(double value);
std::int64_t SaturateToInt64(double value);

} // namespace oxel::vimra
