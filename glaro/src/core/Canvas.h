#pragma once
// An off-screen picture: a texture together with the part of it in use. The texture's size is the
// allocated one; the requested size is the picture's logical size; the used size is the part of
// the texture that holds it at the current downsample.

#include <gl/KtFrameBuffer.h>
#include <gl/KtRenderBuffer.h>
#include <glaro/gl/KtTexture.h>

#include <pluginapi/OxelTexture.h>

#include <cstdint>
#include <memory>

namespace oxel::glaro::lib {

class ResourceCacheManager;
class Canvas;
using CanvasPtr = std::shared_ptr<Canvas>;

class Canvas {
public:
    // Shares the texture; scale 1, every other field 0.
    explicit Canvas(const kcore::gl::KtTexturePtr& texture) : texture_(texture) {}

    // A canvas on a new texture of that size in the bit depth's colour format (GL_LINEAR). An
    // unsupported bit depth throws std::runtime_error "Unsupported BPC", a GL failure KtGLexception;
    // a negative size gives no canvas.
    static CanvasPtr Create(std::int32_t width, std::int32_t height, std::int32_t bpc);

    // Requested size = (width, height); scale = min(1, texture width / width, texture height /
    // height) x the downsample factor; used size = requested x scale rounded up, at most the texture
    // size; min s/t = 0, max s/t = used / texture size. A request of 0 or less in either direction
    // uses nothing: used size 0 and max s/t 0.
    void SetDimensions(std::int32_t width, std::int32_t height, int downsample);
    // The used size SetDimensions gives a width x height request in a texture of that size.
    static void UsedSize(std::int32_t width, std::int32_t height, std::int32_t textureWidth,
                         std::int32_t textureHeight, int downsample, std::uint32_t& usedWidth,
                         std::uint32_t& usedHeight);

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

    // The picture's logical size, for a canvas around a texture made at another size.
    void SetRequestedSize(std::int32_t width, std::int32_t height) {
        requestedWidth_ = width;
        requestedHeight_ = height;
    }

    // Sizes this canvas for the source's requested size at the downsample index and copies the
    // source's used area into its used area (linear filtering), rows reversed when flip is set.
    // Both framebuffers are left without a colour attachment and GL_FRAMEBUFFER_EXT is 0.
    void CopyFrom(const CanvasPtr& source, const kcore::gl::KtFrameBufferPtr& drawFrameBuffer,
                  const kcore::gl::KtFrameBufferPtr& readFrameBuffer, int downsample, bool flip);

    // Copies the source's depth texture (its texture width x height, at most this canvas's) into
    // this canvas's depth texture through `frameBuffer` as scratch: the source at its depth
    // attachment, a scratch colour texture at colour attachment 0. Leaves framebuffer 0 bound.
    void CopyDepthFrom(ResourceCacheManager& caches, const CanvasPtr& source,
                       const kcore::gl::KtFrameBufferPtr& frameBuffer);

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

// Two colour canvases that share one depth-stencil buffer: a GL_DEPTH24_STENCIL8_EXT render buffer
// of exactly width x height from the render-buffer cache, and two textures of that size
// (keep-unregistered) wrapped in new canvases.
void CreateCanvasPair(std::int32_t width, std::int32_t height, std::int32_t internalFormat,
                      ResourceCacheManager& caches, kcore::gl::KtRenderBufferPtr& renderBuffer,
                      CanvasPtr& canvasA, CanvasPtr& canvasB);

// The plug-in texture record of a canvas: its texture's name, pixel type, internal format and
// allocated size, the canvas's used size and its texture-coordinate range.
tagOxelTexture TextureDescription(const Canvas& canvas);

} // namespace oxel::glaro::lib
