/*
 * Creates one framebuffer name and keeps GL's attachments and the two slot arrays in step.
 * SlotIndex maps an attachment point to the index both arrays share. An attach checks its
 * arguments, makes the GL call, then fills one array and clears the other; a detach asks the
 * arrays what there is to undo.
 */
#include <gl/KtFrameBuffer.h>
#include <glaro/gl/GlApi.h>
#include <glaro/gl/KtGLexception.h>

#include <stdexcept>

namespace kcore::gl {

KtFrameBuffer::KtFrameBuffer() {
    const GlApi& gl = Gl();
    // Errors left by earlier calls would otherwise be read below and blamed on this framebuffer.
    DrainGLErrors("creating a framebuffer");
    gl.GenFramebuffers(1, &id_);
    // A generated name becomes a framebuffer object at its first bind. The binding is then left at
    // 0, so a caller needs Bind before attaching.
    gl.BindFramebuffer(GL_FRAMEBUFFER_EXT, id_);
    gl.BindFramebuffer(GL_FRAMEBUFFER_EXT, 0);
    const GLenum error = gl.GetError();
    if (error != GL_NO_ERROR) {
        // The destructor does not run for a constructor that throws, so the name has to be deleted
        // here.
        gl.DeleteFramebuffers(1, &id_);
        throw GLExceptionFor(error);
    }
}

KtFrameBuffer::~KtFrameBuffer() {
    Gl().DeleteFramebuffers(1, &id_);
}

void KtFrameBuffer::Bind() const {
    Gl().BindFramebuffer(GL_FRAMEBUFFER_EXT, id_);
}

int KtFrameBuffer::SlotIndex(std::uint32_t attachment) {
    if (attachment == GL_DEPTH_ATTACHMENT_EXT)
        return 16;
    if (attachment == GL_STENCIL_ATTACHMENT_EXT)
        return 17;
    if (attachment >= GL_COLOR_ATTACHMENT0_EXT && attachment < GL_COLOR_ATTACHMENT0_EXT + 16)
        return static_cast<int>(attachment - GL_COLOR_ATTACHMENT0_EXT);
    throw std::invalid_argument("Unknown framebuffer attachment point");
}

void KtFrameBuffer::AttachTexture(KtTexturePtr texture, std::uint32_t attachment) {
    if (!texture)
        throw std::invalid_argument("AttachTexture needs a texture");
    const int slot = SlotIndex(attachment);
    // An unknown point has thrown by now, with GL and the slots untouched. Target and id must be
    // read before the pointer is moved into the slot.
    Gl().FramebufferTexture2D(GL_FRAMEBUFFER_EXT, attachment, texture->Target(), texture->Id(), 0);
    textures_[slot] = std::move(texture);
    renderBuffers_[slot].reset();
}

void KtFrameBuffer::DetachTexture(std::uint32_t attachment) {
    const int slot = SlotIndex(attachment);
    if (textures_[slot]) {
        Gl().FramebufferTexture2D(GL_FRAMEBUFFER_EXT, attachment, textures_[slot]->Target(), 0, 0);
        textures_[slot].reset();
    }
    if (renderBuffers_[slot]) {
        Gl().FramebufferRenderbuffer(GL_FRAMEBUFFER_EXT, attachment, GL_RENDERBUFFER_EXT, 0);
        renderBuffers_[slot].reset();
    }
}

void KtFrameBuffer::AttachRenderBuffer(const KtRenderBufferPtr& renderBuffer, std::uint32_t attachment) {
    if (!renderBuffer)
        throw std::invalid_argument("AttachRenderBuffer needs a render buffer");
    const int slot = SlotIndex(attachment);
    Gl().FramebufferRenderbuffer(GL_FRAMEBUFFER_EXT, attachment, GL_RENDERBUFFER_EXT, renderBuffer->Id());
    renderBuffers_[slot] = renderBuffer;
    textures_[slot].reset();
}

KtTexturePtr KtFrameBuffer::TextureAt(std::uint32_t attachment) const {
    return textures_[SlotIndex(attachment)];
}

KtRenderBufferPtr KtFrameBuffer::RenderBufferAt(std::uint32_t attachment) const {
    return renderBuffers_[SlotIndex(attachment)];
}

} // namespace kcore::gl
