#pragma once
// A framebuffer object that keeps whatever it has attached alive: one texture slot and one
// render-buffer slot per attachment point (colour 0-15, depth, stencil), at most one of the two
// filled. As long as every attachment goes through the wrapper, the slots mirror GL's attachments.
//
// Attach and detach act on the framebuffer the caller has bound to GL_FRAMEBUFFER_EXT.

#include <gl/KtRenderBuffer.h>
#include <glaro/gl/KtTexture.h>

#include <array>
#include <cstdint>
#include <memory>

namespace kcore::gl {

class KtFrameBuffer {
public:
    static constexpr int SlotCount = 18;

    // Generates the framebuffer, binds it once and binds framebuffer 0. A GL error throws
    // KtGLexception; the name is deleted first.
    KtFrameBuffer();
    // Deletes the framebuffer, then releases every kept texture and render buffer.
    ~KtFrameBuffer();
    KtFrameBuffer(const KtFrameBuffer&) = delete;
    KtFrameBuffer& operator=(const KtFrameBuffer&) = delete;

    std::uint32_t Id() const { return id_; }
    // glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, Id()).
    void Bind() const;

    // Attaches level 0 of the texture and keeps it; a render buffer kept at that point is released
    // without a GL call, since the texture replaced it in GL. An empty pointer throws
    // std::invalid_argument.
    void AttachTexture(KtTexturePtr texture, std::uint32_t attachment);
    // Detaches and releases what is kept at that point; no GL call when nothing is kept there.
    void DetachTexture(std::uint32_t attachment);
    // Attaches the render buffer and keeps it; a texture kept at that point is released. An empty
    // pointer throws std::invalid_argument.
    void AttachRenderBuffer(const KtRenderBufferPtr& renderBuffer, std::uint32_t attachment);

    KtTexturePtr TextureAt(std::uint32_t attachment) const;
    KtRenderBufferPtr RenderBufferAt(std::uint32_t attachment) const;

    // GL_COLOR_ATTACHMENT0_EXT + i gives i (0 to 15), GL_DEPTH_ATTACHMENT_EXT 16,
    // GL_STENCIL_ATTACHMENT_EXT 17; any other value throws std::invalid_argument.
    static int SlotIndex(std::uint32_t attachment);

private:
    std::uint32_t id_ = 0;
    std::array<KtTexturePtr, SlotCount> textures_;
    std::array<KtRenderBufferPtr, SlotCount> renderBuffers_;
};

using KtFrameBufferPtr = std::shared_ptr<KtFrameBuffer>;

} // namespace kcore::gl
