#pragma once
// An off-screen picture: a texture together with the part of it in use. The texture's size is the
// allocated one; the requested size is the picture's logical size; the used size is the part of
// the texture that holds it at the current downsample.

#include <glaro/GlaroApi.h>
#include <glaro/gl/KtRenderBuffer.h>
#include <glaro/gl/KtTexture.h>

#include <cstdint>
#include <memory>

namespace oxel::glaro::lib {

class ResourceCacheManager;

class GLARO_API Canvas {
public:
    // Shares the texture; scale 1, every other field 0.
    explicit Canvas(const kcore::gl::KtTexturePtr& texture) : texture_(texture) {}

    // Requested size = (width, height); scale = min(1, texture width / width, texture height /
    // height) x the downsample factor; used size = requested x scale rounded up, at most the texture
    // size; min s/t = 0, max s/t = used / texture size. A request of 0 or less in either direction
    // uses nothing: used size 0 and max s/t 0.
    void SetDimensions(std::int32_t width, std::int32_t height, int downsample);

    kcore::gl::KtTexturePtr Texture() const { return texture_; }
    float Scale() const { return scale_; }
    const float* TexCoordMin() const { return texCoordMin_; }
    float MaxS() const { return maxS_; }
    float MaxT() const { return maxT_; }
    std::int32_t RequestedWidth() const { return requestedWidth_; }
    std::int32_t RequestedHeight() const { return requestedHeight_; }
    std::uint32_t RenderedWidth() const { return renderedWidth_; }
    std::uint32_t RenderedHeight() const { return renderedHeight_; }

    // glBindTexture of the texture on the active unit, and of texture 0.
    void BindTexture() const;
    void UnbindTexture() const;

    // Exchanges every field, the texture's ownership included; pointers to the two canvases keep
    // pointing at the same objects.
    void Swap(Canvas& other) noexcept;

private:
    kcore::gl::KtTexturePtr texture_;
    float scale_ = 1.0f;
    float texCoordMin_[2] = {0.0f, 0.0f};
    float maxS_ = 0.0f;
    float maxT_ = 0.0f;
    std::int32_t requestedWidth_ = 0;
    std::int32_t requestedHeight_ = 0;
    std::uint32_t renderedWidth_ = 0;
    std::uint32_t renderedHeight_ = 0;
};

using CanvasPtr = std::shared_ptr<Canvas>;

// Two colour canvases that share one depth-stencil buffer: a GL_DEPTH24_STENCIL8_EXT render buffer
// of at least width x height from the render-buffer cache, and two textures of exactly the render
// buffer's size (keep-unregistered) wrapped in new canvases.
GLARO_API void CreateCanvasPair(std::int32_t width, std::int32_t height, std::int32_t internalFormat,
                                ResourceCacheManager& caches, kcore::gl::KtRenderBufferPtr& renderBuffer,
                                CanvasPtr& canvasA, CanvasPtr& canvasB);

} // namespace oxel::glaro::lib
