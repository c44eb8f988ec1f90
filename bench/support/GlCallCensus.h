#pragma once
// Counts the GL work of one call (a frame render) through the engine's GL table: draws, clears,
// framebuffer binds, render-buffer attachments and resolves, with the pixels the clears, resolves
// and read-backs cover. On the software rasteriser a framebuffer change ends the binned scene, so
// binds and pixels say more about a change than one noisy wall-clock figure on a shared machine.

#include <glaro/gl/GlApi.h>

#include <benchmark/benchmark.h>

#include <cstdint>

namespace benchsupport {

struct GlCensus {
    std::uint64_t draws = 0, clears = 0, frameBufferBinds = 0, renderBufferAttachments = 0, blits = 0,
                  blitPixels = 0, textureAttachments = 0, readPixels = 0, readBackPixels = 0,
                  texSubClears = 0, texSubClearPixels = 0;
};

inline GlCensus& Census() {
    static GlCensus census;
    return census;
}

inline kcore::gl::GlApi& SavedGl() {
    static kcore::gl::GlApi saved;
    return saved;
}

namespace census {
inline void GLAPIENTRY DrawArrays(GLenum mode, GLint first, GLsizei count) {
    ++Census().draws;
    SavedGl().DrawArrays(mode, first, count);
}
inline void GLAPIENTRY Clear(GLbitfield mask) {
    ++Census().clears;
    SavedGl().Clear(mask);
}
inline void GLAPIENTRY BindFramebuffer(GLenum target, GLuint id) {
    ++Census().frameBufferBinds;
    SavedGl().BindFramebuffer(target, id);
}
inline void GLAPIENTRY FramebufferRenderbuffer(GLenum target, GLenum attachment, GLenum kind, GLuint id) {
    ++Census().renderBufferAttachments;
    SavedGl().FramebufferRenderbuffer(target, attachment, kind, id);
}
inline void GLAPIENTRY FramebufferTexture2D(GLenum target, GLenum attachment, GLenum kind, GLuint id,
                                            GLint level) {
    ++Census().textureAttachments;
    SavedGl().FramebufferTexture2D(target, attachment, kind, id, level);
}
inline void GLAPIENTRY BlitFramebuffer(GLint x0, GLint y0, GLint x1, GLint y1, GLint dx0, GLint dy0,
                                       GLint dx1, GLint dy1, GLbitfield mask, GLenum filter) {
    ++Census().blits;
    Census().blitPixels += std::uint64_t(dx1 - dx0) * std::uint64_t(dy1 - dy0);
    SavedGl().BlitFramebuffer(x0, y0, x1, y1, dx0, dy0, dx1, dy1, mask, filter);
}
inline void GLAPIENTRY ReadPixels(GLint x, GLint y, GLsizei w, GLsizei h, GLenum format, GLenum type,
                                  void* data) {
    ++Census().readPixels;
    Census().readBackPixels += std::uint64_t(w) * std::uint64_t(h);
    SavedGl().ReadPixels(x, y, w, h, format, type, data);
}
inline void GLAPIENTRY ClearTexSubImage(GLuint texture, GLint level, GLint x, GLint y, GLint z, GLsizei w,
                                        GLsizei h, GLsizei d, GLenum format, GLenum type, const void* data) {
    ++Census().texSubClears;
    Census().texSubClearPixels += std::uint64_t(w) * std::uint64_t(h);
    SavedGl().ClearTexSubImage(texture, level, x, y, z, w, h, d, format, type, data);
}
} // namespace census

// Runs `work` once with the table's entries counted and puts the counts on the benchmark's state.
template <typename Work> void CountGlCalls(benchmark::State& state, Work&& work) {
    kcore::gl::GlApi& table = kcore::gl::Gl();
    SavedGl() = table;
    Census() = GlCensus{};
    table.DrawArrays = census::DrawArrays;
    table.Clear = census::Clear;
    table.BindFramebuffer = census::BindFramebuffer;
    table.FramebufferRenderbuffer = census::FramebufferRenderbuffer;
    table.FramebufferTexture2D = census::FramebufferTexture2D;
    table.BlitFramebuffer = census::BlitFramebuffer;
    table.ReadPixels = census::ReadPixels;
    if (table.ClearTexSubImage)
        table.ClearTexSubImage = census::ClearTexSubImage;
    work();
    table = SavedGl();
    const GlCensus& c = Census();
    state.counters["draws"] = double(c.draws);
    state.counters["clears"] = double(c.clears);
    state.counters["fb_binds"] = double(c.frameBufferBinds);
    state.counters["rb_attach"] = double(c.renderBufferAttachments);
    state.counters["tex_attach"] = double(c.textureAttachments);
    state.counters["resolves"] = double(c.blits);
    state.counters["resolve_Mpx"] = double(c.blitPixels) / 1e6;
    state.counters["texclear_Mpx"] = double(c.texSubClearPixels) / 1e6;
    state.counters["readback_Mpx"] = double(c.readBackPixels) / 1e6;
}

} // namespace benchsupport
