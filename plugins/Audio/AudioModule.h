#pragma once
// The shell the audio modules share: they carry no framework (no GL, no module data, no
// exceptions), so the information record and the message switch are written here once, header
// only, for both.

#include <pluginapi/OxelPluginAPI.h>

#include <cstdint>
#include <cstring>

namespace oxel::modules::audio {

struct AudioIdentity {
    std::uint32_t guid[4];
    const char16_t* name;
};

// Bounded copy with the NUL always written.
inline void CopyText(char16_t* buffer, int units, const char16_t* text) {
    if (!buffer || units <= 0)
        return;
    int i = 0;
    for (; text && text[i] && i < units - 1; ++i)
        buffer[i] = text[i];
    buffer[i] = 0;
}

// Type 3, category "Audio", version 1.0.0.0, no required features.
inline std::int32_t FillAudioInfo(tagOxelPluginInfo* info, const AudioIdentity& identity) noexcept {
    if (!info)
        return OxelNotifyFailed;
    info->type = OxelModuleAudioEffect;
    info->id.data1 = identity.guid[0];
    info->id.data2 = static_cast<std::uint16_t>(identity.guid[1] & 0xFFFFu);
    info->id.data3 = static_cast<std::uint16_t>(identity.guid[1] >> 16);
    for (int i = 0; i < 4; ++i) {
        info->id.data4[i] = static_cast<std::uint8_t>(identity.guid[2] >> (8 * i));
        info->id.data4[4 + i] = static_cast<std::uint8_t>(identity.guid[3] >> (8 * i));
    }
    CopyText(info->name, OxelNameUnits, identity.name);
    CopyText(info->categoryPath, OxelCategoryPathUnits, u"Audio");
    CopyText(info->author, OxelAuthorUnits, u"Kestrow");
    CopyText(info->copyright, OxelCopyrightUnits, u"Copyright \u00A9 Kestrow. All rights reserved.");
    const std::uint32_t version[4] = {1, 0, 0, 0};
    for (int i = 0; i < 4; ++i)
        info->version[i] = version[i];
    info->requiredFeatures = 0;
    return OxelNotifySuccess;
}

// Messages 0, 1, 3, 4 and 8 need nothing; 2 declares, 10 processes the buffer; the rest are not
// handled.
template <typename Declare, typename Process>
std::int32_t DispatchAudio(OxelHost* host, tagOxelAPI* api, std::int32_t message, Declare declare,
                           Process process) noexcept {
    switch (message) {
    case OxelPluginLoaded:
    case OxelPluginUnload:
    case OxelSetupInstance:
    case OxelShutdownInstance:
    case OxelRenderSetup:
        return OxelNotifySuccess;
    case OxelQueryProperties:
        return api ? declare(host, api) : OxelNotifyFailed;
    case OxelRender:
        if (!api || !api->messageData)
            return OxelNotifyFailed;
        return process(host, api, *static_cast<tagOxelAudioContext*>(api->messageData));
    default:
        return OxelNotifyNotHandled;
    }
}

// Sample i of an interleaved stereo 16-bit buffer (the buffer need not be aligned).
inline std::int16_t ReadSample(const std::uint8_t* samples, std::int64_t index) {
    std::int16_t value;
    std::memcpy(&value, samples + index * 2, 2);
    return value;
}
inline void WriteSample(std::uint8_t* samples, std::int64_t index, std::int16_t value) {
    std::memcpy(samples + index * 2, &value, 2);
}

} // namespace oxel::modules::audio
