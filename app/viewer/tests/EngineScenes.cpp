/*
 * Swaps entries of the engine's GL table for wrappers that count a call and pass it on, and draws
 * a steady load of small scenes through that same table. Each watch keeps its state in one
 * function-local static: starting copies the table and then installs the wrappers, stopping puts
 * the replaced entries back and returns the count. The two watches replace different entries, so
 * they can run side by side. The turn watch counts calls on the starting thread, the lane watch
 * those on the other threads.
 */
#include "EngineScenes.h"

#include <glaro/gl/GlApi.h>
#include <glaro/gl/GlInitialise.h>
#include <glaro/gl/GlTurn.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

namespace viewertest {

namespace {

// The counters are plain ints because Note() leaves on any other thread before it touches them.
struct Watch {
    std::thread::id thread;
    bool started = false;
    kcore::gl::GlApi saved;
    TurnAtCalls seen;
};

// GL entries are plain functions with no room for a context pointer, so the wrappers find their
// state here.
Watch& Watched() {
    static Watch watch;
    return watch;
}

void Note() {
    Watch& watch = Watched();
    if (std::this_thread::get_id() != watch.thread)
        return;
    ++watch.seen.calls;
    // Asked before the saved entry runs, so a turn found held here was taken around the call and
    // not by it.
    if (kcore::gl::GlTurn::Held())
        ++watch.seen.heldAround;
}

// Forwards from whatever thread calls, counted or not. The signature and GLAPIENTRY must match the
// table's entry for the assignment to hold.
void GLAPIENTRY DrawArrays(GLenum mode, GLint first, GLsizei count) {
    Note();
    Watched().saved.DrawArrays(mode, first, count);
}

void GLAPIENTRY TexImage2D(GLenum target, GLint level, GLint internalFormat, GLsizei width, GLsizei height,
                           GLint border, GLenum format, GLenum type, const void* data) {
    Note();
    Watched().saved.TexImage2D(target, level, internalFormat, width, height, border, format, type, data);
}

void GLAPIENTRY TexSubImage2D(GLenum target, GLint level, GLint x, GLint y, GLsizei width, GLsizei height,
                              GLenum format, GLenum type, const void* data) {
    Note();
    Watched().saved.TexSubImage2D(target, level, x, y, width, height, format, type, data);
}

} // namespace

void StartTurnAtCallsWatch() {
    Watch& watch = Watched();
    // A second start changes nothing. Without this the copy would pick up the wrappers as the
    // saved entries, and each would call itself without end.
    if (watch.started)
        return;
    kcore::gl::GlApi& table = kcore::gl::Gl();
    watch = {};
    watch.thread = std::this_thread::get_id();
    watch.started = true;
    // The copy must come before the three assignments below, for the wrappers call through it.
    watch.saved = table;
    table.DrawArrays = DrawArrays;
    table.TexImage2D = TexImage2D;
    table.TexSubImage2D = TexSubImage2D;
}

TurnAtCalls StopTurnAtCallsWatch() {
    Watch& watch = Watched();
    if (!watch.started)
        return {};
    kcore::gl::GlApi& table = kcore::gl::Gl();
    // Puts back just the three replaced entries, not the whole copy, so a Finish wrapper installed
    // meanwhile stays in place.
    table.DrawArrays = watch.saved.DrawArrays;
    table.TexImage2D = watch.saved.TexImage2D;
    table.TexSubImage2D = watch.saved.TexSubImage2D;
    watch.started = false;
    return watch.seen;
}

namespace {

struct LaneWatch {
    std::thread::id starter;
    bool started = false;
    kcore::gl::GlApi saved;
    // Atomic because several lanes may finish at once. It also makes the struct unassignable, so a
    // start resets the fields one by one.
    std::atomic<int> finishes{0};
};

LaneWatch& LaneWatched() {
    static LaneWatch watch;
    return watch;
}

void GLAPIENTRY LaneFinish() {
    LaneWatch& watch = LaneWatched();
    // The starter's own finishes go uncounted but are still passed on.
    if (std::this_thread::get_id() != watch.starter)
        watch.finishes.fetch_add(1, std::memory_order_relaxed);
    watch.saved.Finish();
}

} // namespace

void StartLaneFinishesWatch() {
    LaneWatch& watch = LaneWatched();
    if (watch.started)
        return;
    kcore::gl::GlApi& table = kcore::gl::Gl();
    watch.starter = std::this_thread::get_id();
    watch.started = true;
    watch.finishes = 0;
    watch.saved = table;
    table.Finish = LaneFinish;
}

int StopLaneFinishesWatch() {
    LaneWatch& watch = LaneWatched();
    if (!watch.started)
        return 0;
    kcore::gl::Gl().Finish = watch.saved.Finish;
    watch.started = false;
    return watch.finishes.load();
}

// GL keeps an error flag until it is read, so the one GetError at the end answers for all the
// calls before it.
bool DrawEngineScenes(const std::atomic<bool>& stop, std::atomic<int>& drawn) {
    kcore::gl::InitialiseGl();
    const kcore::gl::GlApi& gl = kcore::gl::Gl();
    // More textures than a scene keeps on its first page of references.
    std::array<GLuint, 40> sources{};
    gl.GenTextures(GLsizei(sources.size()), sources.data());
    std::vector<std::uint8_t> texels(16 * 16 * 4, 200);
    for (const GLuint source : sources) {
        gl.BindTexture(GL_TEXTURE_2D, source);
        // The default minifying filter wants mipmaps; with level 0 alone the texture would be
        // incomplete and could not be sampled.
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 16, 16, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    }
    GLuint target = 0, framebuffer = 0;
    gl.GenTextures(1, &target);
    gl.BindTexture(GL_TEXTURE_2D, target);
    gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 256, 256, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    gl.GenFramebuffers(1, &framebuffer);
    gl.BindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target, 0);
    // Small draws: the scenes, not the pixels, are what the driver races on.
    gl.Viewport(0, 0, 16, 16);
    static const GLfloat quad[] = {-1, -1, 1, -1, -1, 1, 1, 1};
    // With no buffer bound, GL keeps the address and reads the corners at each draw, so the array
    // must outlive the loop.
    gl.VertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, quad);
    gl.EnableVertexAttribArray(0);
    gl.Enable(GL_TEXTURE_2D);
    for (int scene = 0; !stop.load(); ++scene) {
        // Bound anew each scene, as a render binds its targets.
        gl.BindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        for (std::size_t i = 0; i < sources.size(); ++i) {
            gl.BindTexture(GL_TEXTURE_2D, sources[i]);
            // Of the 40 textures, 0, 8, 16, 24 and 32 are uploaded anew: five uploads and 40 draws
            // a scene. The first byte follows the scene number and wraps at 256.
            if (i % 8 == 0) {
                texels[0] = std::uint8_t(scene);
                gl.TexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 16, 16, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
            }
            gl.DrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        }
        gl.Flush();
        gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
        // Raised after the flush, so a scene is counted once its commands are on their way.
        ++drawn;
    }
    // Waits for the scenes still under way before their textures are deleted.
    gl.Finish();
    gl.Disable(GL_TEXTURE_2D);
    gl.DisableVertexAttribArray(0);
    gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
    gl.DeleteFramebuffers(1, &framebuffer);
    gl.DeleteTextures(1, &target);
    gl.DeleteTextures(GLsizei(sources.size()), sources.data());
    gl.BindTexture(GL_TEXTURE_2D, 0);
    return gl.GetError() == GL_NO_ERROR;
}

} // namespace viewertest
