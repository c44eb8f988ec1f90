/*
 * Hands out textures and render buffers from two budgeted pools and keeps some textures outside
 * the pools' own bookkeeping. Requests become proxies that the pools match or create from; pixels
 * then arrive by a draw through a shared framebuffer or by a sub-image upload. Kept frame pictures
 * live in a list ordered by use, with a map from owner to list entry, and both must change
 * together because the map holds iterators into the list. GL work here needs the renderer's
 * context to be current.
 */
#include <caches/ResourceCacheManager.h>
#include <glaro/gl/GlApi.h>
#include <glaro/gl/GlStateRecord.h>

#include <algorithm>
#include <cstring>

namespace oxel::glaro::lib {

using namespace kcore::gl;

ResourceCacheManager::ResourceCacheManager(std::uint32_t textureBudget, std::uint32_t renderBufferBudget)
    : textureBudget_(textureBudget),
      renderBufferCache_(std::make_shared<RenderBufferCache>(renderBufferBudget)),
      textureCache_(std::make_shared<TextureCache>(textureBudget)) {}

namespace {
KtTextureProxy TextureRequest(std::int32_t width, std::int32_t height, std::int32_t internalFormat,
                              std::uint32_t format, std::uint32_t type) {
    // Only the recorded type changes; the uploads still pass the caller's type, which describes
    // the pixels in memory.
    const std::uint32_t recordedType =
        internalFormat == GL_RGBA16F_ARB ? static_cast<std::uint32_t>(GL_FLOAT) : type;
    return KtTextureProxy{internalFormat, width, height, format, recordedType, nullptr};
}
} // namespace

KtTexturePtr ResourceCacheManager::CreateTexture(std::int32_t width, std::int32_t height,
                                                 std::int32_t internalFormat, std::int32_t exactSize,
                                                 std::uint32_t format, std::uint32_t type, const void* pixels,
                                                 std::int32_t keepUnregistered) {
    const KtTextureProxy request = TextureRequest(width, height, internalFormat, format, type);
    KtTexturePtr texture = textureCache_->Acquire(request, exactSize);
    if (pixels != nullptr)
        Upload(texture, width, height, format, type, pixels);
    if (keepUnregistered == 0)
        RegisterTexture(texture);
    return texture;
}

KtTexturePtr ResourceCacheManager::CreateFrameTexture(std::int32_t width, std::int32_t height,
                                                      std::int32_t internalFormat, std::uint32_t format,
                                                      std::uint32_t type, const void* pixels,
                                                      std::int32_t exactSize, bool onlyRead) {
    KtTextureProxy request = TextureRequest(width, height, internalFormat, format, type);
    // Set before Acquire, because the request is what the cache works from.
    request.inPixelOrder = onlyRead;
    KtTexturePtr texture = textureCache_->Acquire(request, exactSize);
    const GlApi& gl = Gl();
    gl.BindTexture(GL_TEXTURE_2D, texture->Id());
    // With exactSize 0 the texture may be larger than the picture, so only its first width x
    // height texels are written.
    gl.TexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, format, type, pixels);
    gl.BindTexture(GL_TEXTURE_2D, 0);
    return texture;
}

namespace {
// Sixty-four words spread over the picture: pictures of one size but other content nearly always
// differ in some of them, while a picture's whole bytes would cost as much to read as to compare.
std::uint64_t SampleOf(const std::uint8_t* pixels, std::size_t bytes) {
    std::uint64_t sample = 0xcbf29ce484222325ull ^ bytes;
    // Too short for one 8-byte word, so each byte is mixed in by itself.
    if (bytes < 8) {
        for (std::size_t i = 0; i < bytes; ++i)
            sample = (sample ^ pixels[i]) * 0x100000001b3ull;
        return sample;
    }
    constexpr std::size_t kWords = 64;
    // Spreads the 64 start offsets so that the last word still ends inside the buffer. For 8294400
    // bytes the stride is 131657 and the last word starts at 8294391, ending one byte before the
    // end. From 8 to 70 bytes the stride is 0 and the first word is read 64 times, which only
    // makes the sample weaker, as the full comparison decides.
    const std::size_t stride = (bytes - 8) / (kWords - 1);
    for (std::size_t i = 0; i < kWords; ++i) {
        std::uint64_t word;
        // Offsets need not be multiples of 8, so the word is copied rather than read through a
        // cast pointer.
        std::memcpy(&word, pixels + i * stride, sizeof word);
        sample = (sample ^ word) * 0x100000001b3ull;
        // Multiplication carries changes only towards the high bits; this folds them back down.
        sample ^= sample >> 29;
    }
    return sample;
}
} // namespace

// Tries the owner's own picture first, then those of other owners, and uploads only when neither
// matches. The pixels must hold width x height x 4 bytes, as they are both compared and copied.
KtTexturePtr ResourceCacheManager::KeptFrameTexture(const kcore::KtID& owner, std::int32_t width,
                                                    std::int32_t height, std::int32_t internalFormat,
                                                    bool reversedRows, const std::uint8_t* pixels,
                                                    const std::function<KtTexturePtr()>& upload) {
    const std::size_t bytes = std::size_t(width) * std::size_t(height) * 4;
    const auto same = [&](const KeptFrame& frame) {
        // The cheap fields come first, so the bytes are compared only when everything else agrees.
        // An entry without a texture never matches.
        return frame.texture && frame.width == width && frame.height == height &&
               frame.internalFormat == internalFormat && frame.reversedRows == reversedRows &&
               frame.bytes.size() == bytes && std::memcmp(frame.bytes.data(), pixels, bytes) == 0;
    };
    // Used now: it goes last, where the ones to give way are never looked for.
    const auto use = [&](KeptFrames::iterator frame) {
        keptFrames_.splice(keptFrames_.end(), keptFrames_, frame);
        return frame->texture;
    };
    // An unchanged picture is found here without computing a sample.
    const auto owned = keptOwners_.find(owner);
    if (owned != keptOwners_.end() && same(*owned->second))
        return use(owned->second);
    const std::uint64_t sample = SampleOf(pixels, bytes);
    for (auto frame = keptFrames_.begin(); frame != keptFrames_.end(); ++frame) {
        // The owner's own entry has already been compared and differs, so it is skipped. This also
        // guarantees that releasing it below cannot erase the entry being taken over.
        if (frame->sample != sample || (owned != keptOwners_.end() && frame == owned->second) ||
            !same(*frame))
            continue;
        if (owned != keptOwners_.end()) {
            ReleaseKeptFrame(owned->second);
            owned->second = frame;
        } else {
            keptOwners_.emplace(owner, frame);
        }
        // The count must equal the number of map entries pointing at this picture, since
        // ReleaseKeptFrame erases it at zero.
        ++frame->owners;
        return use(frame);
    }
    // The owner's last picture is given back before the upload, so that the cache may hand the same
    // texture out again; a failed upload then leaves nothing kept that could pass for the picture.
    if (owned != keptOwners_.end()) {
        ReleaseKeptFrame(owned->second);
        keptOwners_.erase(owned);
    }
    KtTexturePtr texture = upload();
    keptFrames_.push_back(KeptFrame{width, height, internalFormat, reversedRows, sample,
                                    std::vector<std::uint8_t>(pixels, pixels + bytes), texture, 1});
    const auto kept = std::prev(keptFrames_.end());
    keptBytes_ += bytes;
    keptOwners_.emplace(owner, kept);
    // The new picture is last in the list, so the loop stops at it even if it alone exceeds the
    // limit. The limit is 33423360 bytes: four pictures of 1920 x 1088 fill it exactly, and a
    // fifth pushes out the oldest.
    while (keptBytes_ > kKeptFrameBytes && keptFrames_.begin() != kept) {
        const auto oldest = keptFrames_.begin();
        // Several owners may share the picture; each of their entries must go before the iterator
        // they hold becomes invalid.
        std::erase_if(keptOwners_, [&](const auto& entry) { return entry.second == oldest; });
        DropKeptFrame(oldest);
    }
    return texture;
}

// Leaves the owner map alone: the caller must redirect or erase its entry afterwards.
void ResourceCacheManager::ReleaseKeptFrame(KeptFrames::iterator frame) {
    if (--frame->owners == 0)
        DropKeptFrame(frame);
}

void ResourceCacheManager::DropKeptFrame(KeptFrames::iterator frame) {
    // Subtracted first, because the erase destroys the bytes whose size is needed.
    keptBytes_ -= frame->bytes.size();
    keptFrames_.erase(frame);
}

KtTexturePtr ResourceCacheManager::TakeLightMap(std::int32_t width, std::int32_t height,
                                                std::int32_t internalFormat) {
    const KtTextureProxy request = TextureRequest(width, height, internalFormat, GL_RGBA, GL_UNSIGNED_BYTE);
    // The move empties the slot, so a nested request finds nothing and makes its own texture.
    KtTexturePtr kept = std::move(lightMap_);
    if (kept && Fits(*kept, request, 0))
        return kept;
    // Lets go of the unfitting map before its replacement is made, so that both need not exist at
    // once.
    kept.reset();
    return request.Create();
}

void ResourceCacheManager::KeepLightMap(KtTexturePtr texture) {
    // A count of 1 means the parameter is the sole owner, so callers have to move their pointer
    // in; a copy left behind raises it to 2 and the map is not kept.
    if (!lightMap_ && texture && texture.use_count() == 1)
        lightMap_ = std::move(texture);
}

void ResourceCacheManager::Purge() {
    lightMap_.reset();
    // Owners and pictures are cleared together, since an owner entry left over would hold a
    // dangling iterator.
    keptOwners_.clear();
    keptFrames_.clear();
    keptBytes_ = 0;
    textureCache_->ReleaseEntries();
    renderBufferCache_->ReleaseEntries();
    textureTable_.clear();
}

void ResourceCacheManager::DropExportEntries() {
    // The kept light map and kept frame pictures are not touched here, while the table is emptied
    // whatever the mark of its textures.
    textureCache_->ReleaseEntries(true, 1);
    renderBufferCache_->ReleaseEntries(true, 1);
    textureTable_.clear();
}

// Scales from the budget given at construction, so repeated calls do not compound. A budget of 256
// becomes 1024 for 3840 x 2176, four times the pixels. The division rounds up, and the result is
// capped to 32 bits. A zero or negative side counts as no pixels and gives the plain budget.
void ResourceCacheManager::FitTextureBudgetTo(std::int32_t width, std::int32_t height) {
    constexpr std::uint64_t kBudgetedPixels = std::uint64_t(1920) * 1088;
    const std::uint64_t pixels = width > 0 && height > 0 ? std::uint64_t(width) * std::uint64_t(height) : 0;
    std::uint64_t budget = textureBudget_;
    if (pixels > kBudgetedPixels)
        budget =
            std::min<std::uint64_t>((budget * pixels + kBudgetedPixels - 1) / kBudgetedPixels, UINT32_MAX);
    textureCache_->SetBudget(static_cast<std::uint32_t>(budget));
}

void ResourceCacheManager::SetExportMark(std::uint32_t mark) {
    textureCache_->SetExportMark(mark);
    renderBufferCache_->SetExportMark(mark);
}

void ResourceCacheManager::Upload(const KtTexturePtr& texture, std::int32_t width, std::int32_t height,
                                  std::uint32_t format, std::uint32_t type, const void* pixels) {
    const GlApi& gl = Gl();
    // The caller may be in the middle of a pass: its framebuffer and viewport are given back, so
    // that making a texture never makes it detach and re-attach its targets.
    const ScopedFramebufferAndViewport callers;
    // Made at the first upload and reused by later ones.
    if (!uploadFrameBuffer_)
        uploadFrameBuffer_ = std::make_shared<KtFrameBuffer>();
    // Viewport and projection together map one unit to one pixel, which puts the raster position
    // 0, 0 at the lower-left corner. Both matrices must be identity beforehand, because the raster
    // position is transformed by them, and DrawPixels draws nothing if it is clipped.
    gl.Viewport(0, 0, width, height);
    gl.MatrixMode(GL_PROJECTION);
    gl.LoadIdentity();
    gl.Ortho2D(0, width, 0, height);
    gl.MatrixMode(GL_MODELVIEW);
    gl.LoadIdentity();

    uploadFrameBuffer_->Bind();
    uploadFrameBuffer_->AttachTexture(texture, GL_COLOR_ATTACHMENT0_EXT);
    gl.DrawBuffer(GL_COLOR_ATTACHMENT0_EXT);
    gl.RasterPos2f(0, 0);
    gl.DrawPixels(width, height, format, type, pixels);
    // Detached so that the shared framebuffer does not keep the texture attached between uploads.
    uploadFrameBuffer_->DetachTexture(GL_COLOR_ATTACHMENT0_EXT);
    gl.MatrixMode(GL_PROJECTION);
    gl.LoadIdentity();
    gl.MatrixMode(GL_MODELVIEW);
    gl.LoadIdentity();
}

void ResourceCacheManager::RegisterTexture(const KtTexturePtr& texture) {
    // The table is an owner too, so a registered texture stays alive until its entry is released
    // or the table is cleared.
    textureTable_.try_emplace(texture->Id(), texture);
}

int ResourceCacheManager::ReleaseTexture(std::uint32_t name) {
    return textureTable_.erase(name) != 0 ? 1 : 0;
}

KtTexturePtr ResourceCacheManager::RegisteredTexture(std::uint32_t name) const {
    // A lookup that does not insert: an unknown name gives null and leaves the table as it was.
    const auto it = textureTable_.find(name);
    return it == textureTable_.end() ? nullptr : it->second;
}

std::vector<std::uint32_t> ResourceCacheManager::RegisteredTextureNames() const {
    // A copy, so the caller can release textures while walking through the names.
    std::vector<std::uint32_t> names;
    names.reserve(textureTable_.size());
    for (const auto& entry : textureTable_)
        names.push_back(entry.first);
    return names;
}

KtRenderBufferPtr ResourceCacheManager::CreateRenderBuffer(std::int32_t samples, std::int32_t internalFormat,
                                                           std::int32_t width, std::int32_t height,
                                                           std::int32_t exactSize) {
    return renderBufferCache_->Get(RenderBufferRequest{samples, internalFormat, width, height}, exactSize);
}

void PreallocateRenderBuffers(std::vector<KtRenderBufferPtr>& target, RenderBufferCache& cache,
                              std::int32_t samples, std::int32_t internalFormat, std::int32_t width,
                              std::int32_t height, int count) {
    // Each buffer is already held by target when the next is requested. If a request throws, those
    // appended before it remain there.
    for (int i = 0; i < count; ++i)
        target.push_back(cache.Get(RenderBufferRequest{samples, internalFormat, width, height}, 0));
}

} // namespace oxel::glaro::lib
