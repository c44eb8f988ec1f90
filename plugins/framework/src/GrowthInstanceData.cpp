#include <framework/GrowthInstanceData.h>

#include <cstring>
#include <new>

namespace oxel::framework {

namespace {

void PutWord(std::uint8_t* out, std::uint32_t word) {
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<std::uint8_t>(word >> (8 * i));
}

std::uint32_t GetWord(const std::uint8_t* in) {
    std::uint32_t word = 0;
    for (int i = 0; i < 4; ++i)
        word |= std::uint32_t(in[i]) << (8 * i);
    return word;
}

std::uint32_t Bits(float value) {
    std::uint32_t word;
    std::memcpy(&word, &value, 4);
    return word;
}

float FromBits(std::uint32_t word) {
    float value;
    std::memcpy(&value, &word, 4);
    return value;
}

} // namespace

std::array<std::uint8_t, 24> EncodeGrowthInstanceData(const GrowthInstanceData& data) {
    std::array<std::uint8_t, 24> bytes{};
    PutWord(&bytes[0], Bits(data.width));
    PutWord(&bytes[4], Bits(data.height));
    PutWord(&bytes[8], std::uint32_t(data.left));
    PutWord(&bytes[12], std::uint32_t(data.right));
    PutWord(&bytes[16], std::uint32_t(data.top));
    PutWord(&bytes[20], std::uint32_t(data.bottom));
    return bytes;
}

GrowthInstanceData DecodeGrowthInstanceData(const std::uint8_t* bytes) {
    GrowthInstanceData data;
    data.width = FromBits(GetWord(&bytes[0]));
    data.height = FromBits(GetWord(&bytes[4]));
    data.left = std::int32_t(GetWord(&bytes[8]));
    data.right = std::int32_t(GetWord(&bytes[12]));
    data.top = std::int32_t(GetWord(&bytes[16]));
    data.bottom = std::int32_t(GetWord(&bytes[20]));
    return data;
}

GrowthInstanceData* GrowthInstanceDataOf(tagOxelAPI* api) {
    return api ? static_cast<GrowthInstanceData*>(api->instanceData) : nullptr;
}

std::int32_t CreateGrowthInstanceData(OxelHost*, tagOxelAPI* api) {
    if (api)
        api->instanceData = new (std::nothrow) GrowthInstanceData();
    return OxelNotifySuccess;
}

std::int32_t DestroyGrowthInstanceData(OxelHost*, tagOxelAPI* api) {
    if (api) {
        delete GrowthInstanceDataOf(api);
        api->instanceData = nullptr;
    }
    return OxelNotifySuccess;
}

std::int32_t SerializeGrowthInstanceData(OxelHost* host, tagOxelAPI* api) {
    const GrowthInstanceData* data = GrowthInstanceDataOf(api);
    if (!data || !api->writeInstanceData)
        return OxelNotifySuccess;
    const std::array<std::uint8_t, 24> bytes = EncodeGrowthInstanceData(*data);
    api->writeInstanceData(host, bytes.data(), kGrowthInstanceDataSize);
    return OxelNotifySuccess;
}

std::int32_t DeserializeGrowthInstanceData(OxelHost*, tagOxelAPI* api) {
    GrowthInstanceData* data = GrowthInstanceDataOf(api);
    if (data && api->serialData && api->serialSize == kGrowthInstanceDataSize)
        *data = DecodeGrowthInstanceData(api->serialData);
    return OxelNotifySuccess;
}

} // namespace oxel::framework
