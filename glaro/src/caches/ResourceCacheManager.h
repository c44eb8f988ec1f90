#pragma once
// The renderer's one source of textures and render buffers: a budgeted texture cache, a budgeted
// render-buffer cache, the table of textures handed out by GL name, and the pixel upload path.

#include <gl/KtFrameBuffer.h>
#include <gl/KtRenderBuffer.h>
#include <gl/KtResourceCache.h>
#include <glaro/gl/KtTexture.h>

#include <kcore/KtID.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <unordered_map>
#include <vector>

namespace oxel::glaro::lib {

using TextureCache = kcore::gl::KtResourceCache<kcore::gl::KtTexture, kcore::gl::KtTextureProxy>;
using RenderBufferCache =
    kcore::gl::KtResourceCache<kcore::gl::KtRenderBuffer, kcore::gl::RenderBufferRequest>;

class ResourceCacheManager {
public:
    // Budgets in MiB: the texture cache's first, the render-buffer cache's second.
    ResourceCacheManager(std::uint32_t textureBudget, std::uint32_t renderBufferBudget);
    ResourceCacheManager(const ResourceCacheManager&) = delete;
    ResourceCacheManager& operator=(const ResourceCacheManager&) = delete;

    // A texture from the texture cache (exactSize 0: at least as large; 1: exactly as large), with
    // the pixel type recorded as GL_FLOAT for GL_RGBA16F_ARB (so that read-backs keep the precision),
    // the given pixels drawn into its lower-left width x height corner when there are any. Unless
    // keepUnregistered is set the texture is also entered in the texture table. Throws
    // KtGLexception when GL cannot make the texture.
    //
    // The upload gives the caller its framebuffer and viewport back and leaves identity projection
    // and modelview matrices with GL_MODELVIEW selected.
    kcore::gl::KtTexturePtr CreateTexture(std::int32_t width, std::int32_t height,
                                          std::int32_t internalFormat, std::int32_t exactSize,
                                          std::uint32_t format, std::uint32_t type, const void* pixels,
                                          std::int32_t keepUnregistered);

    // A texture from the cache for a picture that changes with every frame (a video frame), its
    // pixels written with one sub-image upload: on a software rasteriser that costs about a third
    // less than the draw of CreateTexture. Not registered. exactSize as for CreateTexture. With
    // onlyRead (the caller never draws into it, nor lets anything else), the texture is stored in
    // the pixels' own order (KtTextureProxy::inPixelOrder), so the upload copies them as they are.
    kcore::gl::KtTexturePtr CreateFrameTexture(std::int32_t width, std::int32_t height,
                                               std::int32_t internalFormat, std::uint32_t format,
                                               std::uint32_t type, const void* pixels,
                                               std::int32_t exactSize = 0, bool onlyRead = false);

    // The frame texture of owner (a layer) kept from its last upload, when the picture given is that
    // one again: the same size, texture format and row order, and the same bytes (rows of
    // width x 4 bytes, top row first, as decoded). Otherwise upload makes the texture, which is then
    // kept in place of the owner's last. The bytes are compared, not where they lie: the buffers a
    // frame is read into are reused for the next, and a reader opened again or a file replaced on
    // disk gives other bytes for the same frame number. The texture must only ever be read.
    // Owners whose pictures are the same bytes share one texture: a shot of many layers of a few
    // files uploads each picture once, not once a layer. Each owner holds one picture at a time, and
    // a picture no owner holds goes at once; past kKeptFrameBytes of kept pictures, the ones used
    // longest ago give way (the last one kept always stays). Purge drops them all.
    kcore::gl::KtTexturePtr KeptFrameTexture(const kcore::KtID& owner, std::int32_t width,
                                             std::int32_t height, std::int32_t internalFormat,
                                             bool reversedRows, const std::uint8_t* pixels,
                                             const std::function<kcore::gl::KtTexturePtr()>& upload);
    // Four 1080p pictures: the copies of the bytes, and as much again on GL.
    static constexpr std::size_t kKeptFrameBytes = std::size_t(4) * 1920 * 1088 * 4;
    // The pictures kept and their bytes, for the tests.
    std::size_t KeptFrameCount() const { return keptFrames_.size(); }
    std::size_t KeptFrameBytes() const { return keptBytes_; }

    // Enters the texture under its GL name unless the name is there already.
    void RegisterTexture(const kcore::gl::KtTexturePtr& texture);
    // Removes the entry of that name: 1 when one was removed, 0 when there was none.
    int ReleaseTexture(std::uint32_t name);
    kcore::gl::KtTexturePtr RegisteredTexture(std::uint32_t name) const;
    // The names in the table, in no particular order.
    std::vector<std::uint32_t> RegisteredTextureNames() const;

    // A render buffer from the render-buffer cache, at least as large as asked (exactSize 0) or
    // exactly as large (1).
    kcore::gl::KtRenderBufferPtr CreateRenderBuffer(std::int32_t samples, std::int32_t internalFormat,
                                                    std::int32_t width, std::int32_t height,
                                                    std::int32_t exactSize = 0);

    // The light map of a lit draw: the kept one when it fits the request as a pool entry would (its
    // slot is empty until it is given back, so a second user at the same time makes its own), else a
    // new texture the pools do not hold. A full pool would otherwise make and delete one every frame,
    // and deleting a texture waits for the whole pipeline. Throws KtGLexception.
    kcore::gl::KtTexturePtr TakeLightMap(std::int32_t width, std::int32_t height,
                                         std::int32_t internalFormat);
    // Keeps a light map its draw has finished with for the next one, unless one is kept already or
    // another owner still holds it (its next user clears it).
    void KeepLightMap(kcore::gl::KtTexturePtr texture);

    // Fits the texture budget to frames of width x height (the ping-pong's size): the budget given
    // holds the canvases and pictures a 1920 x 1088 frame works with, so a larger frame has it grown
    // by as much as its pixels are more. Beyond the budget every texture a frame asks for is made
    // and cleared anew, and at 2160 lines the ping-pong's own canvases alone fill the budget given.
    // Any other size gives the budget given. Entries beyond a smaller budget stay until released.
    void FitTextureBudgetTo(std::int32_t width, std::int32_t height);

    // Empties every slot of both pools, the kept light map and the texture table; resources in use
    // elsewhere live on with their other owners.
    void Purge();
    // Empties the slots of both pools made while an export was marked (mark 1), then the texture
    // table.
    void DropExportEntries();
    // Marks every pool entry made from now on (1 during an export, 0 otherwise).
    void SetExportMark(std::uint32_t mark);

    TextureCache& Textures() { return *textureCache_; }
    RenderBufferCache& RenderBuffers() { return *renderBufferCache_; }

private:
    void Upload(const kcore::gl::KtTexturePtr& texture, std::int32_t width, std::int32_t height,
                std::uint32_t format, std::uint32_t type, const void* pixels);

    std::uint32_t textureBudget_;
    std::shared_ptr<RenderBufferCache> renderBufferCache_;
    std::shared_ptr<TextureCache> textureCache_;
    std::unordered_map<std::uint32_t, kcore::gl::KtTexturePtr> textureTable_;
    kcore::gl::KtFrameBufferPtr uploadFrameBuffer_;
    kcore::gl::KtTexturePtr lightMap_;

    struct KeptFrame {
        std::int32_t width = 0;
        std::int32_t height = 0;
        std::int32_t internalFormat = 0;
        bool reversedRows = false;
        // A few words of the bytes, so that the pictures another owner keeps are passed over without
        // comparing them whole.
        std::uint64_t sample = 0;
        std::vector<std::uint8_t> bytes;
        kcore::gl::KtTexturePtr texture;
        std::size_t owners = 0;
    };
    using KeptFrames = std::list<KeptFrame>;
    // One owner fewer; the picture goes with its last.
    void ReleaseKeptFrame(KeptFrames::iterator frame);
    void DropKeptFrame(KeptFrames::iterator frame);
    // Most recently used last.
    KeptFrames keptFrames_;
    std::unordered_map<kcore::KtID, KeptFrames::iterator> keptOwners_;
    std::size_t keptBytes_ = 0;
};

// Makes `count` render buffers through the cache (exact 0) and appends them to `target`; nothing
// when count is below 1.
void PreallocateRenderBuffers(std::vector<kcore::gl::KtRenderBufferPtr>& target, RenderBufferCache& cache,
                              std::int32_t samples, std::int32_t internalFormat, std::int32_t width,
                              std::int32_t height, int count);

} // namespace oxel::glaro::lib
