/*
 * Builds the text keys under which image files are cached and decodes a file into a PixelData
 * record.
 */
#include <caches/ImageCaches.h>

#include <project/ImageAsset.h>

#include <filesystem>
#include <system_error>

namespace oxel::glaro::lib {

std::wstring ImageCacheKeyPrefix(const std::wstring& path) {
    return path + L'\n';
}

std::wstring ImageCacheKey(const std::wstring& path) {
    std::wstring key = ImageCacheKeyPrefix(path);
    std::error_code error;
    const std::filesystem::path file(path);
    const std::uintmax_t size = std::filesystem::file_size(file, error);
    // A failed lookup returns the bare prefix, whose closing newline tells GetImageCacheEntry to
    // search by prefix. A complete key looks like "a.png\n10:5".
    if (error)
        return key;
    const std::filesystem::file_time_type time = std::filesystem::last_write_time(file, error);
    if (error)
        return key;
    key += std::to_wstring(size);
    key += L':';
    key += std::to_wstring(time.time_since_epoch().count());
    return key;
}

void PixelData::Load(oxel::project::ImageAsset& asset, std::int32_t maxWidth, std::int32_t maxHeight) {
    // Decoding goes into locals, so a failure throws before the record is touched.
    boost::shared_array<std::uint8_t> decoded;
    int w = 0;
    int h = 0;
    if (asset.ReadPixelData(maxWidth, maxHeight, decoded, &w, &h) != 0)
        throw ImageUnreadable();
    // A 24-bit row of 5 pixels has 15 bytes and is padded to 16; otherwise a row takes 4 bytes a
    // pixel.
    const std::int64_t stride =
        asset.PixelBitCount() == 24 ? (3 * std::int64_t(w) + 3) / 4 * 4 : 4 * std::int64_t(w);
    pixels = decoded;
    width = w;
    height = h;
    byteSize = static_cast<std::int32_t>(stride * h);
}

} // namespace oxel::glaro::lib
