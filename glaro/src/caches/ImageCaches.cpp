#include <caches/ImageCaches.h>

#include <project/ImageAsset.h>

#include <stdexcept>

namespace oxel::glaro::lib {

void PixelData::Load(oxel::project::ImageAsset& asset, std::int32_t maxWidth, std::int32_t maxHeight) {
    boost::shared_array<std::uint8_t> decoded;
    int w = 0;
    int h = 0;
    if (asset.ReadPixelData(maxWidth, maxHeight, decoded, &w, &h) != 0)
        throw std::runtime_error("Cannot load image");
    const std::int64_t stride =
        asset.PixelBitCount() == 24 ? (3 * std::int64_t(w) + 3) / 4 * 4 : 4 * std::int64_t(w);
    pixels = decoded;
    width = w;
    height = h;
    byteSize = static_cast<std::int32_t>(stride * h);
}

} // namespace oxel::glaro::lib
