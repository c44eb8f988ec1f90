#pragma once
// The renderer's two caches of image files, keyed by file name: decoded pixels (PixelData) and the
// finished textures made from them. Both count their entries in MiB.

#include <caches/LFUCache.h>
#include <glaro/gl/KtTexture.h>

#include <boost/shared_array.hpp>

#include <cstdint>
#include <memory>

namespace oxel::project {
class ImageAsset;
}

namespace oxel::glaro::lib {

// One decoded image, rows as the asset delivers them (top row first; 24-bit rows padded to a
// multiple of 4 bytes).
struct PixelData {
    // Decodes the asset's file, scaled down to fit maxWidth x maxHeight keeping its aspect; the byte
    // size becomes the size of the decoded rows, so that the pixel cache bounds memory. A file that
    // cannot be read throws std::runtime_error "Cannot load image" and leaves the record as it was.
    void Load(oxel::project::ImageAsset& asset, std::int32_t maxWidth, std::int32_t maxHeight);

    std::int32_t byteSize = 0;
    boost::shared_array<std::uint8_t> pixels;
    std::int32_t width = 0;
    std::int32_t height = 0;
};

using PixelDataPtr = std::shared_ptr<PixelData>;
using PixelDataCache = LFUCache<PixelDataPtr>;
using ImageTextureCache = LFUCache<kcore::gl::KtTexturePtr>;

// Whole MiB of decoded bytes (rounded down).
template <> struct LFUCacheSize<PixelDataPtr> {
    static std::int32_t Of(const PixelDataPtr& data) { return data ? data->byteSize / (1 << 20) : 0; }
};

// The texture budget's rule: 4 bytes a texel for GL_RGBA, 8 for GL_RGBA16F_ARB, other formats 0.
template <> struct LFUCacheSize<kcore::gl::KtTexturePtr> {
    static std::int32_t Of(const kcore::gl::KtTexturePtr& texture) {
        return texture ? static_cast<std::int32_t>(kcore::gl::Cost(*texture)) : 0;
    }
};

} // namespace oxel::glaro::lib
