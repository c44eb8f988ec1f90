#pragma once
// The duration text every audio stream of the library reports.

#include <cstdint>
#include <string>

namespace kstw::media {

// "HH:MM:SS.mmm" for sampleCount / sampleRate seconds, hours with at least two digits. The
// duration is rounded to the nearest millisecond (halves up) before it is split, so 9.9996 s reads
// "00:00:10.000" and 59.9995 s "00:01:00.000". A rate of 0 (which readers refuse) reads as zero.
std::string DurationTimeCode(std::uint64_t sampleCount, std::uint32_t sampleRate);

} // namespace kstw::media
