#pragma once
// The per-instance data of the modules that grow their frame (message 9) and render in the grown
// frame (message 10): the frame size and growth of the last growth request. Its 24 bytes are also
// what the project file stores for the instance: little-endian float width, float height, then the
// int32 growth on the left, right, top and bottom.

#include <framework/PluginEntry.h>

#include <pluginapi/OxelPluginAPI.h>

#include <array>
#include <cstdint>

namespace oxel::framework {

struct GrowthInstanceData {
    float width = 0.0f; // frame size seen by the last growth request; 0 or less: none yet
    float height = 0.0f;
    std::int32_t left = 0, right = 0, top = 0, bottom = 0;
};

inline constexpr std::int32_t kGrowthInstanceDataSize = 24;

std::array<std::uint8_t, 24> EncodeGrowthInstanceData(const GrowthInstanceData& data);
GrowthInstanceData DecodeGrowthInstanceData(const std::uint8_t* bytes);

// The instance's data, null when there is none (message 3 could not allocate it).
GrowthInstanceData* GrowthInstanceDataOf(tagOxelAPI* api);

// Message 3: new zeroed data into instanceData (null when the memory is not there). Message 4:
// frees it. Message 5: hands its 24 bytes to writeInstanceData. Message 6: exactly 24 bytes replace
// it, any other count changes nothing. Each answers 1, also without data.
std::int32_t CreateGrowthInstanceData(OxelHost* host, tagOxelAPI* api);
std::int32_t DestroyGrowthInstanceData(OxelHost* host, tagOxelAPI* api);
std::int32_t SerializeGrowthInstanceData(OxelHost* host, tagOxelAPI* api);
std::int32_t DeserializeGrowthInstanceData(OxelHost* host, tagOxelAPI* api);

// The handlers with the growth data's messages 3 to 6 above, for the modules that grow their frame.
constexpr ModuleHandlers WithGrowthInstanceData(ModuleHandlers handlers) {
    handlers.setupInstance = CreateGrowthInstanceData;
    handlers.shutdownInstance = DestroyGrowthInstanceData;
    handlers.serializeInstanceData = SerializeGrowthInstanceData;
    handlers.deserializeInstanceData = DeserializeGrowthInstanceData;
    return handlers;
}

} // namespace oxel::framework
