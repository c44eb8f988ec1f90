#pragma once
// Counts the GL work of one call (a frame render) through the engine's GL table: draws, clears,
// framebuffer binds, render-buffer attachments and resolves, with the pixels the clears, resolves
// and read-backs cover. On the software rasteriser a framebuffer change ends the binned scene, so
// binds and pixels say more about a change than one noisy wall-clock figure on a shared machine.
//
// `fb_changes` counts the binds that change a binding (the others reach GL for nothing); `flushes`
// counts glFlush and glFinish, `finishes` the glFinish calls alone (each waits for the rasteriser).
// `scenes` models that binning: drawing work (a draw, clear, resolve or texel clear) opens a scene on
// the colour target it writes; the scene ends when work goes to another target, at a flush, a finish
// or a read-back, and when a texel clear writes the texture the open scene draws into. Each scene is
// one hand-over to the rasteriser's threads, which is what costs more as their number grows.
// `draw_Mpx` adds up the viewport of each draw (what a full-viewport quad shades; a smaller quad
// shades less), `upload_Mpx` the texels of the sub-image uploads, `copy_Mpx` those of the copies
// from the bound framebuffer into a texture.

#include <glaro/gl/GlApi.h>
#include <glaro/gl/GlStateRecord.h>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <map>
#include <utility>

namespace benchsupport {

struct GlCensus {
    std::uint64_t draws = 0, clears = 0, frameBufferBinds = 0, renderBufferAttachments = 0, blits = 0,
                  blitPixels = 0, readPixels = 0, readBackPixels = 0, texSubClears = 0, texSubClearPixels = 0,
                  textureAttachments = 0, flushes = 0, finishes = 0, scenes = 0, frameBufferChanges = 0,
                  drawPixels = 0, uploads = 0, uploadPixels = 0, copies = 0, copyPixels = 0;
    std::uint64_t viewportPixels = 0;
};

inline GlCensus& Census() {
    static GlCensus census;
    return census;
}

// What colour attachment 0 of each framebuffer holds (kind, name), the bindings, and the open scene's
// target; framebuffer 0 is the window's.
struct SceneModel {
    using Target = std::pair<GLenum, GLuint>;
    std::map<GLuint, Target> attached;
    GLuint drawFramebuffer = 0, readFramebuffer = 0;
    bool open = false;
    Target sceneTarget{0, 0};

    Target Current() const {
        if (drawFramebuffer == 0)
            return {0, 0};
        const auto it = attached.find(drawFramebuffer);
        return it == attached.end() ? Target{GL_NONE, drawFramebuffer} : it->second;
    }
    void Work() {
        const Target target = Current();
        if (open && target == sceneTarget)
            return;
        ++Census().scenes;
        open = true;
        sceneTarget = target;
    }
    void End() { open = false; }
};

inline SceneModel& Scenes() {
    static SceneModel model;
    return model;
}

inline kcore::gl::GlApi& SavedGl() {
    static kcore::gl::GlApi saved;
    return saved;
}

namespace census {
inline void GLAPIENTRY DrawArrays(GLenum mode, GLint first, GLsizei count) {
    ++Census().draws;
    Census().drawPixels += Census().viewportPixels;
    Scenes().Work();
    SavedGl().DrawArrays(mode, first, count);
}
inline void GLAPIENTRY Clear(GLbitfield mask) {
    ++Census().clears;
    Scenes().Work();
    SavedGl().Clear(mask);
}
inline void GLAPIENTRY BindFramebuffer(GLenum target, GLuint id) {
    ++Census().frameBufferBinds;
    SceneModel& scenes = Scenes();
    const bool draws = target != GL_READ_FRAMEBUFFER_EXT, reads = target != GL_DRAW_FRAMEBUFFER_EXT;
    if ((draws && scenes.drawFramebuffer != id) || (reads && scenes.readFramebuffer != id))
        ++Census().frameBufferChanges;
    if (draws)
        scenes.drawFramebuffer = id;
    if (reads)
        scenes.readFramebuffer = id;
    SavedGl().BindFramebuffer(target, id);
}
inline void GLAPIENTRY FramebufferRenderbuffer(GLenum target, GLenum attachment, GLenum kind, GLuint id) {
    ++Census().renderBufferAttachments;
    if (attachment == GL_COLOR_ATTACHMENT0_EXT && Scenes().drawFramebuffer != 0)
        Scenes().attached[Scenes().drawFramebuffer] = {GL_RENDERBUFFER_EXT, id};
    SavedGl().FramebufferRenderbuffer(target, attachment, kind, id);
}
inline void GLAPIENTRY BlitFramebuffer(GLint x0, GLint y0, GLint x1, GLint y1, GLint dx0, GLint dy0,
                                       GLint dx1, GLint dy1, GLbitfield mask, GLenum filter) {
    ++Census().blits;
    Census().blitPixels += std::uint64_t(dx1 - dx0) * std::uint64_t(dy1 - dy0);
    Scenes().Work();
    SavedGl().BlitFramebuffer(x0, y0, x1, y1, dx0, dy0, dx1, dy1, mask, filter);
}
inline void GLAPIENTRY ReadPixels(GLint x, GLint y, GLsizei w, GLsizei h, GLenum format, GLenum type,
                                  void* data) {
    ++Census().readPixels;
    Census().readBackPixels += std::uint64_t(w) * std::uint64_t(h);
    Scenes().End();
    SavedGl().ReadPixels(x, y, w, h, format, type, data);
}
inline void GLAPIENTRY ClearTexSubImage(GLuint texture, GLint level, GLint x, GLint y, GLint z, GLsizei w,
                                        GLsizei h, GLsizei d, GLenum format, GLenum type, const void* data) {
    ++Census().texSubClears;
    Census().texSubClearPixels += std::uint64_t(w) * std::uint64_t(h);
    // The clear writes the texture directly, after the rasteriser has finished what it draws there.
    if (Scenes().open && Scenes().sceneTarget == SceneModel::Target{GL_TEXTURE_2D, texture})
        Scenes().End();
    SavedGl().ClearTexSubImage(texture, level, x, y, z, w, h, d, format, type, data);
}
inline void GLAPIENTRY FramebufferTexture2D(GLenum target, GLenum attachment, GLenum kind, GLuint id,
                                            GLint level) {
    ++Census().textureAttachments;
    if (attachment == GL_COLOR_ATTACHMENT0_EXT && Scenes().drawFramebuffer != 0)
        Scenes().attached[Scenes().drawFramebuffer] = {GL_TEXTURE_2D, id};
    SavedGl().FramebufferTexture2D(target, attachment, kind, id, level);
}
inline void GLAPIENTRY Flush() {
    ++Census().flushes;
    Scenes().End();
    SavedGl().Flush();
}
inline void GLAPIENTRY Finish() {
    ++Census().finishes;
    Scenes().End();
    SavedGl().Finish();
}
inline void GLAPIENTRY Viewport(GLint x, GLint y, GLsizei w, GLsizei h) {
    Census().viewportPixels = std::uint64_t(w) * std::uint64_t(h);
    SavedGl().Viewport(x, y, w, h);
}
inline void GLAPIENTRY TexSubImage2D(GLenum target, GLint level, GLint x, GLint y, GLsizei w, GLsizei h,
                                     GLenum format, GLenum type, const void* data) {
    ++Census().uploads;
    Census().uploadPixels += std::uint64_t(w) * std::uint64_t(h);
    SavedGl().TexSubImage2D(target, level, x, y, w, h, format, type, data);
}
inline void GLAPIENTRY CopyTexSubImage2D(GLenum target, GLint level, GLint dx, GLint dy, GLint x, GLint y,
                                         GLsizei w, GLsizei h) {
    ++Census().copies;
    Census().copyPixels += std::uint64_t(w) * std::uint64_t(h);
    Scenes().End();
    SavedGl().CopyTexSubImage2D(target, level, dx, dy, x, y, w, h);
}
} // namespace census

// Puts the counting entries in the engine's table, with the counts and the scene model started
// afresh from the current bindings (read from GL when `readBindings`, which needs a current context;
// else the window's framebuffer and no viewport); RemoveGlCensus gives the table its own entries back.
inline void InstallGlCensus(bool readBindings = true) {
    kcore::gl::GlApi& table = kcore::gl::Gl();
    SavedGl() = table;
    Census() = GlCensus{};
    Scenes() = SceneModel{};
    if (readBindings) {
        Scenes().drawFramebuffer = GLuint(kcore::gl::GlStateRecord::DrawFramebuffer());
        GLint read = 0;
        table.GetIntegerv(GL_READ_FRAMEBUFFER_BINDING_EXT, &read);
        Scenes().readFramebuffer = GLuint(read);
        GLint viewport[4] = {0, 0, 0, 0};
        table.GetIntegerv(GL_VIEWPORT, viewport);
        Census().viewportPixels = std::uint64_t(viewport[2]) * std::uint64_t(viewport[3]);
    }
    table.DrawArrays = census::DrawArrays;
    table.Clear = census::Clear;
    table.BindFramebuffer = census::BindFramebuffer;
    table.FramebufferRenderbuffer = census::FramebufferRenderbuffer;
    table.BlitFramebuffer = census::BlitFramebuffer;
    table.ReadPixels = census::ReadPixels;
    table.FramebufferTexture2D = census::FramebufferTexture2D;
    table.Flush = census::Flush;
    table.Finish = census::Finish;
    table.Viewport = census::Viewport;
    table.TexSubImage2D = census::TexSubImage2D;
    table.CopyTexSubImage2D = census::CopyTexSubImage2D;
    if (table.ClearTexSubImage)
        table.ClearTexSubImage = census::ClearTexSubImage;
}

inline void RemoveGlCensus() {
    kcore::gl::Gl() = SavedGl();
}

// Runs `work` once with the table's entries counted and puts the counts on the benchmark's state.
template <typename Work> void CountGlCalls(benchmark::State& state, Work&& work) {
    InstallGlCensus();
    work();
    RemoveGlCensus();
    const GlCensus& c = Census();
    state.counters["draws"] = double(c.draws);
    state.counters["clears"] = double(c.clears);
    state.counters["fb_binds"] = double(c.frameBufferBinds);
    state.counters["fb_changes"] = double(c.frameBufferChanges);
    state.counters["rb_attach"] = double(c.renderBufferAttachments);
    state.counters["tex_attach"] = double(c.textureAttachments);
    state.counters["flushes"] = double(c.flushes + c.finishes);
    state.counters["finishes"] = double(c.finishes);
    state.counters["scenes"] = double(c.scenes);
    state.counters["resolves"] = double(c.blits);
    state.counters["resolve_Mpx"] = double(c.blitPixels) / 1e6;
    state.counters["texclears"] = double(c.texSubClears);
    state.counters["texclear_Mpx"] = double(c.texSubClearPixels) / 1e6;
    state.counters["readback_Mpx"] = double(c.readBackPixels) / 1e6;
}

} // namespace benchsupport
