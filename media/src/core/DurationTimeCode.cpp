/*
 * Formats a sample count as clock text using integer arithmetic alone, so long durations lose no
 * precision.
 */
#include "core/DurationTimeCode.h"

#include <cstdio>

namespace kstw::media {

std::string DurationTimeCode(std::uint64_t sampleCount, std::uint32_t sampleRate) {
    // 128 bits: a 64-bit sample count in milliseconds does not fit in 64.
    unsigned __int128 milliseconds = 0;
    if (sampleRate != 0)
        milliseconds = (static_cast<unsigned __int128>(sampleCount) * 1000u + sampleRate / 2) / sampleRate;
    // For example, 479981 samples at 48000 Hz give (479981000 + 24000) / 48000 = 10000 ms, which
    // splits into 10 s and 0 ms.
    const unsigned __int128 totalSeconds = milliseconds / 1000;
    const auto hours = static_cast<unsigned long long>(totalSeconds / 3600);
    const auto minutes = static_cast<unsigned>((totalSeconds / 60) % 60);
    const auto seconds = static_cast<unsigned>(totalSeconds % 60);
    const auto millis = static_cast<unsigned>(milliseconds % 1000);

    // Even at a rate of 1 the hours need at most 16 digits, so the text stays within 26
    // characters.
    char text[48];
    std::snprintf(text, sizeof text, "%02llu:%02u:%02u.%03u", hours, minutes, seconds, millis);
    return text;
}

} // namespace kstw::media
