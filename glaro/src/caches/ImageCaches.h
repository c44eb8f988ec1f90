#pragma once
// The renderer's two caches of image files: decoded pixels (PixelData) and the finished textures
// made from them, keyed by the file as it is on disk (ImageCacheKey). Both count their entries in
// MiB.

#include <caches/LFUCache.h>
#include <glaro/gl/KtTexture.h>

#include <boost/shared_array.hpp>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

namespace oxel::project {
class ImageAsset;
}

namespace oxel::glaro::lib {

// The file as it is now gives no picture (damaged, cut short, half written, not an image).
struct ImageUnreadable : std::runtime_error {
    ImageUnreadable() : std::runtime_error("Cannot load image") {}
};

// One decoded image, rows as the asset delivers them (top row first; 24-bit rows padded to a
// multiple of 4 bytes).
struct PixelData {
    // Decodes the asset's file, scaled down to fit maxWidth x maxHeight keeping its aspect; the byte
    // size becomes the size of the decoded rows, so that the pixel cache bounds memory. A file that
    // cannot be read throws ImageUnreadable and leaves the record as it was.
    void Load(oxel::project::ImageAsset& asset, std::int32_t maxWidth, std::int32_t maxHeight);

    std::int32_t byteSize = 0;
    boost::shared_array<std::uint8_t> pixels;
    std::int32_t width = 0;
    std::int32_t height = 0;
};

// The key of a file's pictures: its name, then its size and modification time, so that a file
// replaced on disk is another key and no engine finds what it cached of the old one, whether or
// not it heard of the change. A file that cannot be looked at has the name's prefix alone.
std::wstring ImageCacheKey(const std::wstring& path);
// What every key of the file begins with.
std::wstring ImageCacheKeyPrefix(const std::wstring& path);

// The entry cached under the key; for a file that cannot be looked at now (gone since it was
// read), the one cached of it last, which is all that is left of it.
template <typename T> bool GetImageCacheEntry(LFUCache<T>& cache, const std::wstring& key, T& out) {
    if (cache.Get(key, out))
        return true;
    return !key.empty() && key.back() == L'\n' && cache.GetWithPrefix(key, out);
}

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
