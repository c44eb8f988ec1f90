#include <project/TimeCode.h>

#include <project/AudioVideoSettings.h>

#include "FrameMath.h"

#include <cmath>
#include <limits>
#include <regex>

namespace oxel::project {

namespace {

// Block sizes of drop-frame counting. Ten minutes hold 600 * R frames minus the D labels skipped
// in nine of their minutes. Deriving them from the labels rather than from the fractional rate
// keeps FromFrame and ToFrame exact inverses at 23.976 as well, where round(600 * 23.976) would
// be 5 frames short of the labels that ToFrame counts.
struct DropFrame {
    std::int64_t rate;          // nominal rate R
    std::int64_t dropped;       // labels skipped per minute D
    std::int64_t perTenMinutes; // 600 R - 9 D
};

DropFrame DropFrameOf(double frameRate) {
    DropFrame d{};
    d.rate = AudioVideoSettings::IntegerFrameRate(frameRate);
    d.dropped = AudioVideoSettings::IntegerFrameRate(0.06 * frameRate);
    d.perTenMinutes = 600 * d.rate - 9 * d.dropped;
    return d;
}

template <typename String> String Format(const TimeCode& tc) {
    const auto separator =
        static_cast<typename String::value_type>(TimeCode::IsDropTimeCode(tc.FrameRate) ? ';' : ':');
    String text;
    if (tc.Negative)
        text.push_back('-');
    auto append = [&text](std::int32_t value) {
        const std::string digits = std::to_string(value);
        if (digits.size() < 2)
            text.push_back('0');
        text.append(digits.begin(), digits.end());
    };
    append(tc.Hours);
    text.push_back(separator);
    append(tc.Minutes);
    text.push_back(separator);
    append(tc.Seconds);
    text.push_back(separator);
    append(tc.Frames);
    return text;
}

std::int32_t ClampToInt(std::int64_t value) {
    if (value > std::numeric_limits<std::int32_t>::max())
        return std::numeric_limits<std::int32_t>::max();
    if (value < std::numeric_limits<std::int32_t>::min())
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(value);
}

} // namespace

bool TimeCode::IsDropTimeCode(double frameRate) {
    return frame_math::NearlyEqual(frameRate, 23.976) || frame_math::NearlyEqual(frameRate, 29.97) ||
           frame_math::NearlyEqual(frameRate, 59.94);
}

bool TimeCode::FromString(const wchar_t* text, double frameRate, TimeCode& target) {
    if (text == nullptr || !(frameRate > 0.0))
        return false;
    // [0-9] rather than \d: digits of other scripts must not count whatever the locale.
    static const std::wregex pattern(L"(-?)([0-9]{1,2})[:|;]([0-9]{1,2})[:|;]([0-9]{1,2})[:|;]([0-9]{1,2})",
                                     std::regex_constants::ECMAScript);
    std::wcmatch match;
    if (!std::regex_match(text, match, pattern))
        return false;
    auto number = [&match](int group) {
        std::int32_t value = 0;
        for (wchar_t c : match[group].str())
            value = value * 10 + (c - L'0');
        return value;
    };
    target.FrameRate = frameRate;
    target.Hours = number(2);
    target.Minutes = number(3);
    target.Seconds = number(4);
    target.Frames = number(5);
    target.Negative = match[1].length() == 1;
    return true;
}

TimeCode TimeCode::FromFrame(std::int32_t frame, double frameRate) {
    TimeCode tc;
    tc.FrameRate = frameRate;
    tc.Negative = frame < 0;
    // 64-bit so that the magnitude of the lowest int still fits.
    std::int64_t n = frame < 0 ? -static_cast<std::int64_t>(frame) : frame;
    if (!std::isfinite(frameRate) || frameRate < 1.0)
        return tc;

    std::int64_t rate;
    if (IsDropTimeCode(frameRate)) {
        const DropFrame d = DropFrameOf(frameRate);
        rate = d.rate;
        n %= 24 * 6 * d.perTenMinutes;
        const std::int64_t blocks = n / d.perTenMinutes;
        const std::int64_t rest = n % d.perTenMinutes;
        n += 9 * d.dropped * blocks;
        if (rest > d.dropped)
            n += d.dropped * ((rest - d.dropped) / (60 * d.rate - d.dropped));
    } else {
        rate = AudioVideoSettings::IntegerFrameRate(frameRate);
    }
    const std::int64_t seconds = n / rate;
    tc.Frames = static_cast<std::int32_t>(n % rate);
    tc.Hours = static_cast<std::int32_t>(seconds / 3600);
    tc.Minutes = static_cast<std::int32_t>((seconds / 60) % 60);
    tc.Seconds = static_cast<std::int32_t>(seconds % 60);
    return tc;
}

std::int32_t TimeCode::ToFrame() const {
    const std::int64_t rate = AudioVideoSettings::IntegerFrameRate(FrameRate);
    std::int64_t value = rate * (3600 * std::int64_t{Hours} + 60 * std::int64_t{Minutes} + Seconds) + Frames;
    if (IsDropTimeCode(FrameRate)) {
        const std::int64_t minutes = 60 * std::int64_t{Hours} + Minutes;
        value -= DropFrameOf(FrameRate).dropped * (minutes - minutes / 10);
    }
    return ClampToInt(Negative ? -value : value);
}

std::int32_t TimeCode::TotalSeconds() const {
    return 3600 * Hours + 60 * Minutes + Seconds;
}

std::string TimeCode::ToString() const {
    return Format<std::string>(*this);
}
std::wstring TimeCode::ToWideString() const {
    return Format<std::wstring>(*this);
}

} // namespace oxel::project
