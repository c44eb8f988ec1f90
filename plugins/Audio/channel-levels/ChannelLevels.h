#pragma once
// Channel Levels: a gain in decibels for the left and for the right channel of interleaved 16-bit
// stereo, ramped linearly across the buffer when it is animated.

#include <pluginapi/OxelPluginAPI.h>

#include <cstdint>

namespace oxel::modules::channel_levels {

// 16-bit saturation of a product: truncated toward zero, held within -32768 ... 32767 (a value
// that is not a number gives 0).
std::int16_t Saturate(float value);

// Scales frameCount interleaved frames in place, the left level ramping from leftStart towards
// leftEnd (reached at the next buffer's first frame), the right likewise.
void ApplyLevels(std::uint8_t* samples, int frameCount, float leftStart, float leftEnd, float rightStart,
                 float rightEnd);

// The bodies of the two entry points.
std::int32_t FillInfo(tagOxelPluginInfo* info) noexcept;
std::int32_t HandleMessage(OxelHost* host, tagOxelAPI* api, std::int32_t message) noexcept;

} // namespace oxel::modules::channel_levels
