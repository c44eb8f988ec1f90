#pragma once
// Tone: replaces the audio with a sine or square tone whose phase follows the buffer's position,
// so that consecutive buffers join without a break.

#include <pluginapi/OxelPluginAPI.h>

#include <cstdint>

namespace oxel::modules::tone {

// Fills frameCount interleaved stereo frames with the tone (type 0 sine, 1 square) at the
// frequency for a buffer starting at the frame position. A period shorter than one frame (a
// frequency above the sample rate, or one that is not positive) gives silence.
void FillTone(std::uint8_t* samples, int frameCount, int type, int frequency, int sampleRate,
              std::int64_t position);

// The bodies of the two entry points.
std::int32_t FillInfo(tagOxelPluginInfo* info) noexcept;
std::int32_t HandleMessage(OxelHost* host, tagOxelAPI* api, std::int32_t message) noexcept;

} // namespace oxel::modules::tone
