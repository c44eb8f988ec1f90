/*
 * Keeps track of which part of a texture a picture occupies, and copies pictures between textures
 * through framebuffers. Sizing only does arithmetic on the texture's existing size: it never
 * reallocates, and the used size and texture-coordinate limits it stores are what blits and the
 * plug-in record later rely on. A newly made canvas therefore has a used size of 0 until it is
 * given dimensions. The copy operations change GL bindings and finish by resetting the framebuffer
 * binding to 0 instead of restoring the earlier one.
 */
#include <caches/ResourceCacheManager.h>
#include <core/Canvas.h>
#include <core/RenderHelpers.h>
#include <gl/KtFrameBuffer.h>
#include <glaro/gl/GlApi.h>

#include <algorithm>
#include <cmath>
#include <utility>

namespace oxel::glaro::lib {

using namespace kcore::gl;

// Works without a canvas, so a caller can learn the used size before a texture exists.
// SetDimensions gets its own used size here, which keeps the two in agreement.
void Canvas::UsedSize(std::int32_t width, std::int32_t height, std::int32_t textureWidth,
                      std::int32_t textureHeight, int downsample, std::uint32_t& usedWidth,
                      std::uint32_t& usedHeight) {
    const float factor = DownsampleFactor(downsample);
    // Leaves before the divisions below, which would otherwise divide by zero for an empty
    // request.
    if (width <= 0 || height <= 0) {
        usedWidth = usedHeight = 0;
        return;
    }
    const float tw = static_cast<float>(textureWidth);
    const float th = static_cast<float>(textureHeight);
    const float w = static_cast<float>(width);
    const float h = static_cast<float>(height);
    // One scale serves both directions, so the aspect ratio is kept, and the 1 prevents enlarging
    // to fill a bigger texture. A 2000 x 1000 request in a 1000 x 1000 texture with factor 0.5
    // gives min(1, 0.5, 1) * 0.5 = 0.25, hence 500 x 250.
    const float scale = std::min({1.0f, tw / w, th / h}) * factor;
    // Rounding up in single precision can step one texel past the texture for requests much
    // larger than it; the texture is all there is.
    usedWidth =
        std::min(static_cast<std::uint32_t>(std::ceil(w * scale)), static_cast<std::uint32_t>(textureWidth));
    usedHeight =
        std::min(static_cast<std::uint32_t>(std::ceil(h * scale)), static_cast<std::uint32_t>(textureHeight));
}

void Canvas::SetDimensions(std::int32_t width, std::int32_t height, int downsample) {
    const float factor = DownsampleFactor(downsample);
    requestedWidth_ = width;
    requestedHeight_ = height;
    // The used area starts at the texture's origin, so the minimum coordinates are 0 for any
    // request.
    texCoordMin_[0] = texCoordMin_[1] = 0.0f;
    const float tw = static_cast<float>(texture_->Width());
    const float th = static_cast<float>(texture_->Height());
    if (width <= 0 || height <= 0) {
        // Nothing is divided for an empty request; the scale is then the downsample factor alone.
        scale_ = factor;
        renderedWidth_ = renderedHeight_ = 0;
        maxS_ = maxT_ = 0.0f;
        return;
    }
    scale_ = std::min({1.0f, tw / static_cast<float>(width), th / static_cast<float>(height)}) * factor;
    UsedSize(width, height, texture_->Width(), texture_->Height(), downsample, renderedWidth_,
             renderedHeight_);
    // Taken from the rounded used size, not from the scale, so the limits fall exactly on the edge
    // of the texels in use: 500 used of 1000 gives 0.5.
    maxS_ = static_cast<float>(renderedWidth_) / tw;
    maxT_ = static_cast<float>(renderedHeight_) / th;
}

void Canvas::BindTexture() const {
    kcore::gl::Gl().BindTexture(texture_->Target(), texture_->Id());
}

void Canvas::UnbindTexture() const {
    kcore::gl::Gl().BindTexture(texture_->Target(), 0);
}

// Exchanges field by field, so a field added to the class must be added here too, or it would stay
// behind with the wrong texture.
void Canvas::Swap(Canvas& other) noexcept {
    if (this == &other)
        return;
    std::swap(texture_, other.texture_);
    std::swap(scale_, other.scale_);
    std::swap(texCoordMin_, other.texCoordMin_);
    std::swap(maxS_, other.maxS_);
    std::swap(maxT_, other.maxT_);
    std::swap(requestedWidth_, other.requestedWidth_);
    std::swap(requestedHeight_, other.requestedHeight_);
    std::swap(renderedWidth_, other.renderedWidth_);
    std::swap(renderedHeight_, other.renderedHeight_);
}

CanvasPtr Canvas::Create(std::int32_t width, std::int32_t height, std::int32_t bpc) {
    // Looked up before the size check, so an unsupported bit depth throws even when the size is
    // negative.
    const std::int32_t internalFormat = GlInternalFormatForBPC(bpc);
    if (width < 0 || height < 0)
        return nullptr;
    // GL_RGBA and GL_UNSIGNED_BYTE describe client pixel data; the storage precision comes from
    // the internal format.
    return std::make_shared<Canvas>(std::make_shared<kcore::gl::KtTexture>(
        GL_TEXTURE_2D, internalFormat, width, height, GL_RGBA, GL_UNSIGNED_BYTE, GL_LINEAR));
}

void Canvas::CopyFrom(const CanvasPtr& source, const kcore::gl::KtFrameBufferPtr& drawFrameBuffer,
                      const kcore::gl::KtFrameBufferPtr& readFrameBuffer, int downsample, bool flip) {
    const kcore::gl::GlApi& gl = kcore::gl::Gl();
    // Has to come first, because the blit's destination rectangle is the used size computed here.
    // That size follows the source's requested size, so the two used areas may differ and the blit
    // then scales the picture.
    SetDimensions(source->RequestedWidth(), source->RequestedHeight(), downsample);
    readFrameBuffer->Bind();
    readFrameBuffer->AttachTexture(source->Texture(), GL_COLOR_ATTACHMENT0_EXT);
    drawFrameBuffer->Bind();
    drawFrameBuffer->AttachTexture(texture_, GL_COLOR_ATTACHMENT0_EXT);
    // Read and draw are split only after both attachments are made, since binding
    // GL_FRAMEBUFFER_EXT replaces both targets at once.
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER_EXT, readFrameBuffer->Id());
    gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER_EXT, drawFrameBuffer->Id());
    const GLint sourceWidth = static_cast<GLint>(source->RenderedWidth());
    const GLint sourceHeight = static_cast<GLint>(source->RenderedHeight());
    // Flipping swaps the source's two y edges: for a height of 300 the rows run from 300 down to 0
    // while the destination still runs upwards, which mirrors the picture.
    gl.BlitFramebuffer(0, flip ? sourceHeight : 0, sourceWidth, flip ? 0 : sourceHeight, 0, 0,
                       static_cast<GLint>(renderedWidth_), static_cast<GLint>(renderedHeight_),
                       GL_COLOR_BUFFER_BIT, GL_LINEAR);
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER_EXT, 0);
    gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER_EXT, 0);
    // Each framebuffer is bound again to take its texture off, so neither texture is still
    // attached when the framebuffers are next used.
    drawFrameBuffer->Bind();
    drawFrameBuffer->DetachTexture(GL_COLOR_ATTACHMENT0_EXT);
    gl.BindFramebuffer(GL_FRAMEBUFFER_EXT, 0);
    readFrameBuffer->Bind();
    readFrameBuffer->DetachTexture(GL_COLOR_ATTACHMENT0_EXT);
    gl.BindFramebuffer(GL_FRAMEBUFFER_EXT, 0);
}

void CreateCanvasPair(std::int32_t width, std::int32_t height, std::int32_t internalFormat,
                      ResourceCacheManager& caches, kcore::gl::KtRenderBufferPtr& renderBuffer,
                      CanvasPtr& canvasA, CanvasPtr& canvasB) {
    // Drops the caller's previous buffer before the cache is asked for a new one, so this pointer
    // does not keep the old one alive during the request.
    renderBuffer.reset();
    // Exactly as large, and the canvases with it: a pair sized by whichever larger buffer the cache
    // held free would be sampled at other coordinates, and a mask drawn through it would depend on
    // what the engine drew before.
    renderBuffer = caches.CreateRenderBuffer(0, GL_DEPTH24_STENCIL8_EXT, width, height, 1);
    // The textures take their size from the buffer received, so all three match. The buffer is not
    // attached to anything here, and both canvases still need SetDimensions before they have a
    // used area.
    const std::int32_t w = renderBuffer->Width();
    const std::int32_t h = renderBuffer->Height();
    canvasA = std::make_shared<Canvas>(
        caches.CreateTexture(w, h, internalFormat, 1, GL_RGBA, GL_UNSIGNED_BYTE, nullptr, 1));
    canvasB = std::make_shared<Canvas>(
        caches.CreateTexture(w, h, internalFormat, 1, GL_RGBA, GL_UNSIGNED_BYTE, nullptr, 1));
}

// Copies texels only; this canvas's requested size, used size and coordinates stay as they were.
void Canvas::CopyDepthFrom(ResourceCacheManager& caches, const CanvasPtr& source,
                           const KtFrameBufferPtr& frameBuffer) {
    const GlApi& gl = Gl();
    frameBuffer->Bind();
    const KtTexturePtr depth = source->Texture();
    frameBuffer->AttachTexture(depth, GL_DEPTH_ATTACHMENT_EXT);
    // The scratch texture supplies a colour image, without which a framebuffer that draws to and
    // reads from colour attachment 0 is incomplete. It is as large as the depth texture because
    // the EXT framebuffer rules want attachments of equal size. Its contents are not used.
    const KtTexturePtr scratch = caches.CreateTexture(depth->Width(), depth->Height(), GL_RGBA, 1, GL_RGBA,
                                                      GL_UNSIGNED_BYTE, nullptr, 1);
    frameBuffer->AttachTexture(scratch, GL_COLOR_ATTACHMENT0_EXT);
    // Since the destination has a depth format, glCopyTexSubImage2D reads the bound framebuffer's
    // depth attachment and not its colour. Both corners start at 0, 0: a 300 x 200 source copied
    // into a 256 x 256 texture fills 256 x 200 and leaves the rest untouched.
    gl.BindTexture(texture_->Target(), texture_->Id());
    // A copy beyond this canvas's texture would fail as a whole; the part that fits is copied.
    gl.CopyTexSubImage2D(texture_->Target(), 0, 0, 0, 0, 0, std::min(depth->Width(), texture_->Width()),
                         std::min(depth->Height(), texture_->Height()));
    gl.BindTexture(texture_->Target(), 0);
    // Both attachments come off while the framebuffer is still bound, so it goes back to the
    // caller without the source's depth or the scratch texture.
    frameBuffer->DetachTexture(GL_DEPTH_ATTACHMENT_EXT);
    frameBuffer->DetachTexture(GL_COLOR_ATTACHMENT0_EXT);
    gl.BindFramebuffer(GL_FRAMEBUFFER_EXT, 0);
}

tagOxelTexture TextureDescription(const Canvas& canvas) {
    const KtTexturePtr texture = canvas.Texture();
    // Value-initialised, so any member not assigned below is zero.
    tagOxelTexture description{};
    // The record carries the bare GL name and no ownership, so the texture must be kept alive for
    // as long as the record is used.
    description.name = texture->Id();
    description.type = static_cast<std::int32_t>(texture->Type());
    description.internalFormat = texture->InternalFormat();
    description.allocatedWidth = texture->Width();
    description.allocatedHeight = texture->Height();
    // The used size goes beside the allocated one, so a reader can tell the picture from the
    // unused rest of the texture; both are 0 for a canvas that was never given dimensions.
    description.width = static_cast<std::int32_t>(canvas.RenderedWidth());
    description.height = static_cast<std::int32_t>(canvas.RenderedHeight());
    description.sMin = canvas.TexCoordMin()[0];
    description.tMin = canvas.TexCoordMin()[1];
    description.sMax = canvas.MaxS();
    description.tMax = canvas.MaxT();
    return description;
}

} // namespace oxel::glaro::lib
