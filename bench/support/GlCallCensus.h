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
//
// The pass log (StartPassLog) keeps one record per scene, which is one pass of the frame: its target's
// size, format and samples, the pixels its draws shade, the texture fetches a shaded pixel makes (the
// fetch calls written in the fragment program, marked when one sits in a loop, whose count then
// depends on a uniform), and, when timed, its rasteriser time: the log finishes each pass before the
// next one starts, so a timed run shows where a frame's time goes but is slower than an untimed one.
// `lin/px` counts the textures a shaded pixel samples whose filter is linear, in programs that
// fetch through the filter (a program of texelFetch calls alone counts none): on the software
// rasteriser each such fetch reads four texels and mixes them, so a program that interpolates
// itself from such a texture filters twice.
// Uploads, copies and read-backs get records of their own (the bytes they move, their time). The log
// follows the thread that draws first after it starts; calls of other threads pass through uncounted.
// A module draws through a GL table of its own, which the census cannot replace: the engine brackets
// each module's render (kcore::gl::ForeignGlCalls), and the census counts each such call as a record
// of kind "module" with the fragments it wrote (an occlusion query around it: every fragment its draws
// wrote, none of its clears) and its time; what its programs fetch is not known.

#include <glaro/gl/GlApi.h>
#include <glaro/gl/GlStateRecord.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

namespace benchsupport {

struct GlCensus {
    std::uint64_t draws = 0, clears = 0, frameBufferBinds = 0, renderBufferAttachments = 0, blits = 0,
                  blitPixels = 0, readPixels = 0, readBackPixels = 0, texSubClears = 0, texSubClearPixels = 0,
                  textureAttachments = 0, flushes = 0, finishes = 0, scenes = 0, frameBufferChanges = 0,
                  drawPixels = 0, uploads = 0, uploadPixels = 0, copies = 0, copyPixels = 0;
    std::uint64_t viewportPixels = 0;
    // The modules' renders and the fragments they wrote (counted by the pass log only).
    std::uint64_t moduleCalls = 0, modulePixels = 0;
};

inline GlCensus& Census() {
    static GlCensus census;
    return census;
}

// One pass of a frame (kind "pass"), or one upload, copy or read-back.
struct PassRecord {
    const char* kind = "pass";
    GLenum targetKind = 0; // GL_TEXTURE_2D, GL_RENDERBUFFER_EXT, or 0 for the window
    GLuint targetName = 0;
    GLint width = 0, height = 0, internalFormat = 0, samples = 0;
    std::uint64_t draws = 0, clears = 0, resolves = 0, shadedPixels = 0, fetchPixels = 0, linearPixels = 0,
                  bytes = 0;
    bool fetchLoop = false;
    double seconds = 0;
};

struct ProgramFetches {
    int fetches = 0;
    int filtered = 0; // the fetches that go through the texture's filter (all but texelFetch)
    bool loop = false;
};

// The texture fetch calls written in a fragment stage's text, and whether it has a loop.
inline ProgramFetches CountFetches(const std::string& source) {
    ProgramFetches result;
    const auto word = [&](std::size_t at) {
        return at < source.size() &&
               (std::isalnum(static_cast<unsigned char>(source[at])) || source[at] == '_');
    };
    for (std::size_t at = 0; at < source.size(); ++at) {
        if (at > 0 && word(at - 1))
            continue;
        std::size_t end = at;
        while (word(end))
            ++end;
        if (end == at)
            continue;
        std::size_t open = end;
        while (open < source.size() && (source[open] == ' ' || source[open] == '\t'))
            ++open;
        const bool call = open < source.size() && source[open] == '(';
        const std::string name = source.substr(at, end - at);
        // textureSize and textureQueryLevels ask about the texture without reading it.
        const bool fetch =
            (name.rfind("texture", 0) == 0 && name != "textureSize" && name != "textureQueryLevels") ||
            name.rfind("texelFetch", 0) == 0 || name.rfind("shadow2D", 0) == 0;
        if (call && fetch)
            ++result.fetches;
        if (call && fetch && name.rfind("texelFetch", 0) != 0)
            ++result.filtered;
        if (call && (name == "for" || name == "while"))
            result.loop = true;
        at = end - 1;
    }
    return result;
}

struct PassLog {
    bool on = false, timed = false;
    std::atomic<std::thread::id> thread{};
    std::vector<PassRecord> records;
    bool passOpen = false;
    std::chrono::steady_clock::time_point passStart;
    double passExcluded = 0; // time of uploads made while the pass was open
    std::map<GLuint, ProgramFetches> programs;
    // The occlusion query around a module's render, made on the followed thread's context.
    GLuint moduleQuery = 0;
    int moduleDepth = 0;
    std::chrono::steady_clock::time_point moduleStart;
};

inline PassLog& Passes() {
    static PassLog log;
    return log;
}

// Whether this call is one the log follows: the log is on and this is its thread (the first to draw).
inline bool Followed(bool draws = false) {
    PassLog& log = Passes();
    if (!log.on)
        return false;
    const std::thread::id self = std::this_thread::get_id();
    std::thread::id none{};
    if (draws && log.thread.compare_exchange_strong(none, self))
        return true;
    return log.thread.load() == self;
}

inline double SecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

inline kcore::gl::GlApi& SavedGl();

// The size, format and samples of a colour target, asked from GL without touching its bindings.
inline void DescribeTarget(PassRecord& r) {
    // A binding made around the table (a caller's own glBindFramebuffer) before the census began.
    if (r.targetKind == GL_NONE && r.targetName == 0) {
        GLint bound = 0;
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &bound);
        r.targetName = GLuint(bound);
    }
    // A framebuffer whose attachment was made before the census began: GL says what it holds.
    if (r.targetKind == GL_NONE && r.targetName != 0 && glGetNamedFramebufferAttachmentParameteriv) {
        GLint type = GL_NONE, name = 0;
        glGetNamedFramebufferAttachmentParameteriv(r.targetName, GL_COLOR_ATTACHMENT0,
                                                   GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &type);
        glGetNamedFramebufferAttachmentParameteriv(r.targetName, GL_COLOR_ATTACHMENT0,
                                                   GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &name);
        if (type == GL_TEXTURE || type == GL_RENDERBUFFER) {
            r.targetKind = type == GL_TEXTURE ? GL_TEXTURE_2D : GL_RENDERBUFFER_EXT;
            r.targetName = GLuint(name);
        }
    }
    if (r.targetKind == GL_TEXTURE_2D && glGetTextureLevelParameteriv) {
        glGetTextureLevelParameteriv(r.targetName, 0, GL_TEXTURE_WIDTH, &r.width);
        glGetTextureLevelParameteriv(r.targetName, 0, GL_TEXTURE_HEIGHT, &r.height);
        glGetTextureLevelParameteriv(r.targetName, 0, GL_TEXTURE_INTERNAL_FORMAT, &r.internalFormat);
    } else if (r.targetKind == GL_RENDERBUFFER_EXT && glGetNamedRenderbufferParameteriv) {
        glGetNamedRenderbufferParameteriv(r.targetName, GL_RENDERBUFFER_WIDTH, &r.width);
        glGetNamedRenderbufferParameteriv(r.targetName, GL_RENDERBUFFER_HEIGHT, &r.height);
        glGetNamedRenderbufferParameteriv(r.targetName, GL_RENDERBUFFER_INTERNAL_FORMAT, &r.internalFormat);
        glGetNamedRenderbufferParameteriv(r.targetName, GL_RENDERBUFFER_SAMPLES, &r.samples);
    } else if (r.targetKind == 0) {
        GLint viewport[4] = {0, 0, 0, 0};
        SavedGl().GetIntegerv(GL_VIEWPORT, viewport);
        r.width = viewport[2];
        r.height = viewport[3];
    }
}

inline void ClosePass() {
    PassLog& log = Passes();
    if (!log.passOpen)
        return;
    log.passOpen = false;
    if (log.timed) {
        SavedGl().Finish();
        log.records.back().seconds = std::max(0.0, SecondsSince(log.passStart) - log.passExcluded);
    }
}

inline void OpenPass(GLenum targetKind, GLuint targetName) {
    PassLog& log = Passes();
    ClosePass();
    PassRecord r;
    r.targetKind = targetKind;
    r.targetName = targetName;
    DescribeTarget(r);
    log.records.push_back(r);
    log.passOpen = true;
    log.passExcluded = 0;
    log.passStart = std::chrono::steady_clock::now();
}

inline const ProgramFetches& FetchesOf(GLuint program) {
    PassLog& log = Passes();
    const auto known = log.programs.find(program);
    if (known != log.programs.end())
        return known->second;
    ProgramFetches& result = log.programs[program];
    GLuint shaders[8];
    GLsizei count = 0;
    if (program != 0)
        SavedGl().GetAttachedShaders(program, 8, &count, shaders);
    for (GLsizei i = 0; i < count; ++i) {
        GLint type = 0, length = 0;
        SavedGl().GetShaderiv(shaders[i], GL_SHADER_TYPE, &type);
        SavedGl().GetShaderiv(shaders[i], GL_SHADER_SOURCE_LENGTH, &length);
        if (type != GL_FRAGMENT_SHADER || length <= 0)
            continue;
        std::string text(std::size_t(length), '\0');
        glGetShaderSource(shaders[i], length, nullptr, text.data());
        const ProgramFetches stage = CountFetches(text);
        result.fetches += stage.fetches;
        result.filtered += stage.filtered;
        result.loop = result.loop || stage.loop;
    }
    return result;
}

// The 2D textures the current program samples that filter linearly, asked from GL (the program's
// sampler uniforms, the texture bound on each one's unit, its magnification filter).
inline int LinearSamplers(GLuint program) {
    if (program == 0)
        return 0;
    GLint uniforms = 0, active = GL_TEXTURE0;
    glGetProgramiv(program, GL_ACTIVE_UNIFORMS, &uniforms);
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    int linear = 0;
    for (GLint i = 0; i < uniforms; ++i) {
        char name[256];
        GLint size = 0;
        GLenum type = 0;
        glGetActiveUniform(program, GLuint(i), sizeof name, nullptr, &size, &type, name);
        if (type != GL_SAMPLER_2D)
            continue;
        GLint unit = 0, texture = 0, filter = 0;
        glGetUniformiv(program, glGetUniformLocation(program, name), &unit);
        glActiveTexture(GLenum(GL_TEXTURE0 + unit));
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
        if (texture != 0)
            glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &filter);
        linear += filter == GL_LINEAR ? 1 : 0;
    }
    glActiveTexture(GLenum(active));
    return linear;
}

// A record of its own for an upload, copy or read-back, timed around the call.
template <typename Call>
void LogTransfer(const char* kind, std::uint64_t pixels, std::uint64_t bytes, Call&& call) {
    if (!Followed()) {
        call();
        return;
    }
    PassLog& log = Passes();
    const auto start = std::chrono::steady_clock::now();
    call();
    if (log.timed && kind[0] != 'u')
        SavedGl().Finish();
    PassRecord r;
    r.kind = kind;
    r.shadedPixels = pixels;
    r.bytes = bytes;
    r.seconds = SecondsSince(start);
    if (log.passOpen && kind[0] == 'u')
        log.passExcluded += r.seconds;
    // Keeps the open pass last, so that its counts and time land on it.
    log.records.insert(log.passOpen ? log.records.end() - 1 : log.records.end(), r);
}

inline std::uint64_t BytesPerPixel(GLenum format, GLenum type) {
    const std::uint64_t channels =
        format == GL_RED || format == GL_ALPHA || format == GL_LUMINANCE || format == GL_DEPTH_COMPONENT ? 1
        : format == GL_RG || format == GL_LUMINANCE_ALPHA                                                ? 2
        : format == GL_RGB || format == GL_BGR                                                           ? 3
                                                                                                         : 4;
    const std::uint64_t size = type == GL_FLOAT || type == GL_UNSIGNED_INT || type == GL_INT            ? 4
                               : type == GL_HALF_FLOAT || type == GL_UNSIGNED_SHORT || type == GL_SHORT ? 2
                                                                                                        : 1;
    if (type == GL_UNSIGNED_INT_8_8_8_8 || type == GL_UNSIGNED_INT_8_8_8_8_REV ||
        type == GL_UNSIGNED_INT_2_10_10_10_REV)
        return 4;
    return channels * size;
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
        if (Followed(true))
            OpenPass(target.first, target.second);
    }
    void End() {
        open = false;
        if (Followed())
            ClosePass();
    }
};

inline SceneModel& Scenes() {
    static SceneModel model;
    return model;
}

inline kcore::gl::GlApi& SavedGl() {
    static kcore::gl::GlApi saved;
    return saved;
}

// The open pass of the log, when this call is one the log follows.
inline PassRecord* FollowedPass() {
    return Followed() && Passes().passOpen ? &Passes().records.back() : nullptr;
}

namespace census {
inline void GLAPIENTRY DrawArrays(GLenum mode, GLint first, GLsizei count) {
    ++Census().draws;
    Census().drawPixels += Census().viewportPixels;
    Scenes().Work();
    if (PassRecord* pass = FollowedPass()) {
        GLint program = 0;
        SavedGl().GetIntegerv(GL_CURRENT_PROGRAM, &program);
        const ProgramFetches& fetches = FetchesOf(GLuint(program));
        ++pass->draws;
        pass->shadedPixels += Census().viewportPixels;
        pass->fetchPixels += Census().viewportPixels * std::uint64_t(fetches.fetches);
        if (fetches.filtered > 0)
            pass->linearPixels += Census().viewportPixels * std::uint64_t(LinearSamplers(GLuint(program)));
        pass->fetchLoop = pass->fetchLoop || fetches.loop;
    }
    SavedGl().DrawArrays(mode, first, count);
}
inline void GLAPIENTRY Clear(GLbitfield mask) {
    ++Census().clears;
    Scenes().Work();
    if (PassRecord* pass = FollowedPass())
        ++pass->clears;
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
    if (PassRecord* pass = FollowedPass()) {
        ++pass->resolves;
        pass->shadedPixels += std::uint64_t(dx1 - dx0) * std::uint64_t(dy1 - dy0);
    }
    SavedGl().BlitFramebuffer(x0, y0, x1, y1, dx0, dy0, dx1, dy1, mask, filter);
}
inline void GLAPIENTRY ReadPixels(GLint x, GLint y, GLsizei w, GLsizei h, GLenum format, GLenum type,
                                  void* data) {
    ++Census().readPixels;
    Census().readBackPixels += std::uint64_t(w) * std::uint64_t(h);
    Scenes().End();
    const std::uint64_t pixels = std::uint64_t(w) * std::uint64_t(h);
    LogTransfer("read-back", pixels, pixels * BytesPerPixel(format, type),
                [&] { SavedGl().ReadPixels(x, y, w, h, format, type, data); });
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
    const std::uint64_t pixels = std::uint64_t(w) * std::uint64_t(h);
    LogTransfer("upload", pixels, pixels * BytesPerPixel(format, type),
                [&] { SavedGl().TexSubImage2D(target, level, x, y, w, h, format, type, data); });
}
inline void GLAPIENTRY CopyTexSubImage2D(GLenum target, GLint level, GLint dx, GLint dy, GLint x, GLint y,
                                         GLsizei w, GLsizei h) {
    ++Census().copies;
    Census().copyPixels += std::uint64_t(w) * std::uint64_t(h);
    Scenes().End();
    const std::uint64_t pixels = std::uint64_t(w) * std::uint64_t(h);
    LogTransfer("copy", pixels, 0, [&] { SavedGl().CopyTexSubImage2D(target, level, dx, dy, x, y, w, h); });
}
} // namespace census

namespace census {
// A module's render, bracketed by the engine: the pass open before it ends there (the module's draws
// are no part of it), and the module's own draws are counted by an occlusion query.
inline void ModuleCalls(bool begins) {
    PassLog& log = Passes();
    if (!Followed(begins))
        return;
    if (begins) {
        if (log.moduleDepth++ > 0)
            return;
        Scenes().End();
        if (log.moduleQuery == 0)
            glGenQueries(1, &log.moduleQuery);
        glBeginQuery(GL_SAMPLES_PASSED, log.moduleQuery);
        log.moduleStart = std::chrono::steady_clock::now();
        return;
    }
    if (log.moduleDepth == 0 || --log.moduleDepth > 0)
        return;
    glEndQuery(GL_SAMPLES_PASSED);
    if (log.timed)
        SavedGl().Finish();
    GLuint samples = 0;
    glGetQueryObjectuiv(log.moduleQuery, GL_QUERY_RESULT, &samples);
    PassRecord r;
    r.kind = "module";
    r.shadedPixels = samples;
    r.draws = 1;
    r.seconds = SecondsSince(log.moduleStart);
    log.records.push_back(r);
    ++Census().moduleCalls;
    Census().modulePixels += samples;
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
    kcore::gl::ForeignGlCalls::Watch(census::ModuleCalls);
}

inline void RemoveGlCensus() {
    kcore::gl::ForeignGlCalls::Watch(nullptr);
    kcore::gl::Gl() = SavedGl();
}

// Starts the pass log; the census must be installed. `timed` finishes each pass to time it.
inline void StartPassLog(bool timed) {
    PassLog& log = Passes();
    log.records.clear();
    log.programs.clear();
    log.passOpen = false;
    log.timed = timed;
    log.thread.store(std::thread::id{});
    log.moduleQuery = 0;
    log.moduleDepth = 0;
    log.on = true;
}

// Ends the log (before RemoveGlCensus) and gives its records; a pass still open on another thread
// than the caller's keeps the time it has (a frame's last pass ends at its read-back).
inline std::vector<PassRecord> StopPassLog() {
    PassLog& log = Passes();
    if (log.passOpen && log.thread.load() == std::this_thread::get_id())
        ClosePass();
    log.passOpen = false;
    log.on = false;
    return std::move(log.records);
}

inline std::string FormatName(GLint format) {
    switch (format) {
    case GL_RGBA8:
        return "RGBA8";
    case GL_RGBA:
        return "RGBA";
    case GL_RGB8:
        return "RGB8";
    case GL_RGB:
        return "RGB";
    case GL_R8:
        return "R8";
    case GL_RG8:
        return "RG8";
    case GL_RGBA16F:
        return "RGBA16F";
    case GL_RGBA32F:
        return "RGBA32F";
    case GL_RGB16F:
        return "RGB16F";
    case GL_R16F:
        return "R16F";
    case GL_R32F:
        return "R32F";
    case GL_RGBA16:
        return "RGBA16";
    case GL_DEPTH_COMPONENT24:
        return "DEPTH24";
    case 0:
        return "-";
    default: {
        char text[16];
        std::snprintf(text, sizeof text, "0x%04X", unsigned(format));
        return text;
    }
    }
}

// The records grouped by kind, target size, format, samples and fetches a pixel.
struct PassGroup {
    std::string kind, target, format;
    int samples = 0;
    double fetchesPerPixel = 0, linearPerPixel = 0;
    bool loop = false;
    std::uint64_t count = 0, draws = 0, clears = 0, resolves = 0, shadedPixels = 0, bytes = 0;
    double seconds = 0;
};

inline std::vector<PassGroup> GroupPasses(const std::vector<PassRecord>& records) {
    std::map<std::tuple<std::string, std::string, std::string, int, long, bool>, PassGroup> groups;
    for (const PassRecord& r : records) {
        const bool pass = std::string(r.kind) == "pass";
        char size[48] = "";
        if (pass)
            std::snprintf(size, sizeof size, "%s %dx%d",
                          r.targetKind == GL_TEXTURE_2D         ? "texture"
                          : r.targetKind == GL_RENDERBUFFER_EXT ? "renderbuffer"
                          : r.targetName == 0                   ? "window"
                                                                : "framebuffer",
                          r.width, r.height);
        const double fetches = r.shadedPixels ? double(r.fetchPixels) / double(r.shadedPixels) : 0.0;
        const double linear = r.shadedPixels ? double(r.linearPixels) / double(r.shadedPixels) : 0.0;
        const std::string format = pass ? FormatName(r.internalFormat) : "";
        PassGroup& g = groups[{r.kind, size, format, r.samples,
                               std::lround(fetches * 10) * 100 + std::lround(linear * 10), r.fetchLoop}];
        g.kind = r.kind;
        g.target = size;
        g.format = format;
        g.samples = r.samples;
        g.fetchesPerPixel = fetches;
        g.linearPerPixel = linear;
        g.loop = r.fetchLoop;
        ++g.count;
        g.draws += r.draws;
        g.clears += r.clears;
        g.resolves += r.resolves;
        g.shadedPixels += r.shadedPixels;
        g.bytes += r.bytes;
        g.seconds += r.seconds;
    }
    std::vector<PassGroup> result;
    for (auto& [key, group] : groups)
        result.push_back(group);
    std::sort(result.begin(), result.end(),
              [](const PassGroup& a, const PassGroup& b) { return a.seconds > b.seconds; });
    return result;
}

// What a frame costs the rasteriser, in the units a frame's size gives: passes (the engine's scenes and
// the modules' renders), clears (the engine's glClear calls and texel clears; a module's own are not
// seen), full-frame writes (the fragments shaded, the modules' counted by their query, over the
// frame's pixels) and texture fetches a frame pixel (the engine's programs; the modules' not known).
struct FrameCensus {
    double passes = 0, modulePasses = 0, clears = 0, texelClears = 0, writes = 0, moduleWrites = 0,
           fetches = 0;
};

inline FrameCensus CensusOfFrames(const std::vector<PassRecord>& records, int frames,
                                  std::uint64_t framePixels) {
    FrameCensus c;
    const double n = std::max(1, frames);
    const double pixels = double(std::max<std::uint64_t>(1, framePixels));
    for (const PassRecord& r : records) {
        const std::string kind = r.kind;
        if (kind == "pass") {
            c.passes += 1;
            c.clears += double(r.clears);
            c.writes += double(r.shadedPixels) / pixels;
            c.fetches += double(r.fetchPixels) / pixels;
        } else if (kind == "module") {
            c.modulePasses += 1;
            c.moduleWrites += double(r.shadedPixels) / pixels;
        }
    }
    c.texelClears = double(Census().texSubClears);
    c.passes /= n;
    c.modulePasses /= n;
    c.clears /= n;
    c.texelClears /= n;
    c.writes /= n;
    c.moduleWrites /= n;
    c.fetches /= n;
    return c;
}

inline void PrintFrameCensus(std::FILE* out, const char* title, const FrameCensus& c) {
    std::fprintf(out,
                 "census a frame: %s: %.2f passes (engine %.2f, modules %.2f), %.2f clears (+%.2f texel "
                 "clears), %.2f full-frame writes (engine %.2f, modules %.2f), %.2f fetches a frame pixel "
                 "(the engine's programs)\n",
                 title, c.passes + c.modulePasses, c.passes, c.modulePasses, c.clears, c.texelClears,
                 c.writes + c.moduleWrites, c.writes, c.moduleWrites, c.fetches);
}

// One line per group, per frame over `frames` frames; `share` is the group's part of the time of all
// records (timed logs only). Fetches a pixel marked `+loop` count a loop's body once. With the frame's
// pixels given, a last line gives the frame's census (FrameCensus).
inline void PrintPassCensus(std::FILE* out, const char* title, const std::vector<PassRecord>& records,
                            int frames, std::uint64_t framePixels = 0) {
    const std::vector<PassGroup> groups = GroupPasses(records);
    double total = 0;
    std::uint64_t shaded = 0, readBack = 0, readBackPixels = 0;
    for (const PassGroup& g : groups) {
        total += g.seconds;
        if (g.kind == "pass" || g.kind == "module")
            shaded += g.shadedPixels;
        if (g.kind == "read-back") {
            readBack += g.bytes;
            readBackPixels += g.shadedPixels;
        }
    }
    const double n = std::max(1, frames);
    std::fprintf(out,
                 "pass census: %s, %d frame(s); per frame: %.2f Mpx shaded, %.2f ms timed, "
                 "read-back %.2f bytes a pixel\n",
                 title, frames, double(shaded) / 1e6 / n, total * 1e3 / n,
                 readBackPixels ? double(readBack) / double(readBackPixels) : 0.0);
    std::fprintf(out, "  %-9s %-24s %-8s %4s %7s %7s %6s %6s %9s %9s %7s %8s %9s %6s\n", "kind", "target",
                 "format", "msaa", "count", "draws", "clears", "blits", "Mpx", "fetch/px", "lin/px", "MB",
                 "ms", "share");
    for (const PassGroup& g : groups) {
        char fetches[24] = "", linear[24] = "";
        if (g.kind == "pass") {
            std::snprintf(fetches, sizeof fetches, "%.1f%s", g.fetchesPerPixel, g.loop ? "+loop" : "");
            std::snprintf(linear, sizeof linear, "%.1f", g.linearPerPixel);
        }
        std::fprintf(out, "  %-9s %-24s %-8s %4d %7.2f %7.2f %6.2f %6.2f %9.3f %9s %7s %8.2f %9.3f %5.1f%%\n",
                     g.kind.c_str(), g.target.c_str(), g.format.c_str(), g.samples, double(g.count) / n,
                     double(g.draws) / n, double(g.clears) / n, double(g.resolves) / n,
                     double(g.shadedPixels) / 1e6 / n, fetches, linear, double(g.bytes) / 1e6 / n,
                     g.seconds * 1e3 / n, total > 0 ? 100.0 * g.seconds / total : 0.0);
    }
    if (framePixels > 0)
        PrintFrameCensus(out, title, CensusOfFrames(records, frames, framePixels));
}

// Runs `work` `frames` times with the table's entries counted and each pass logged and timed, and
// prints the log's census under `title`.
template <typename Work> void PrintTimedPasses(const char* title, int frames, Work&& work) {
    InstallGlCensus();
    StartPassLog(true);
    for (int i = 0; i < frames; ++i)
        work();
    std::vector<PassRecord> records = StopPassLog();
    RemoveGlCensus();
    PrintPassCensus(stdout, title, records, frames);
    std::fflush(stdout);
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

// The texture uploads (glTexImage2D with pixels, glTexSubImage2D) of the threads other than the one
// that installed the count: a render lane's, while the program's thread draws on beside it. Only
// the two upload entries are replaced, and the counts are atomic, so that other threads may render
// while it counts. The table is read without a lock: install and remove it while the threads it
// counts are idle, after the last engine was made (making one fills the table afresh).
struct ThreadUploads {
    std::atomic<std::uint64_t> uploads{0};
    std::atomic<std::uint64_t> pixels{0};
    // Texture storage made without pixels (glTexImage2D with none): what shows the count is in place
    // on the other threads when they upload nothing.
    std::atomic<std::uint64_t> allocations{0};
    std::thread::id installer;
    kcore::gl::GlApi saved;
};

inline ThreadUploads& OtherThreadUploads() {
    static ThreadUploads counts;
    return counts;
}

namespace census {
inline void CountOtherThreadUpload(GLsizei w, GLsizei h) {
    ThreadUploads& counts = OtherThreadUploads();
    if (std::this_thread::get_id() == counts.installer)
        return;
    counts.uploads.fetch_add(1, std::memory_order_relaxed);
    counts.pixels.fetch_add(std::uint64_t(w) * std::uint64_t(h), std::memory_order_relaxed);
}
inline void GLAPIENTRY CountedTexImage2D(GLenum target, GLint level, GLint internalFormat, GLsizei w,
                                         GLsizei h, GLint border, GLenum format, GLenum type,
                                         const void* data) {
    if (data)
        CountOtherThreadUpload(w, h);
    else if (std::this_thread::get_id() != OtherThreadUploads().installer)
        OtherThreadUploads().allocations.fetch_add(1, std::memory_order_relaxed);
    OtherThreadUploads().saved.TexImage2D(target, level, internalFormat, w, h, border, format, type, data);
}
inline void GLAPIENTRY CountedTexSubImage2D(GLenum target, GLint level, GLint x, GLint y, GLsizei w,
                                            GLsizei h, GLenum format, GLenum type, const void* data) {
    CountOtherThreadUpload(w, h);
    OtherThreadUploads().saved.TexSubImage2D(target, level, x, y, w, h, format, type, data);
}
} // namespace census

inline void InstallOtherThreadUploadCount() {
    ThreadUploads& counts = OtherThreadUploads();
    kcore::gl::GlApi& table = kcore::gl::Gl();
    counts.saved = table;
    counts.installer = std::this_thread::get_id();
    table.TexImage2D = census::CountedTexImage2D;
    table.TexSubImage2D = census::CountedTexSubImage2D;
}

inline void RemoveOtherThreadUploadCount() {
    kcore::gl::GlApi& table = kcore::gl::Gl();
    table.TexImage2D = OtherThreadUploads().saved.TexImage2D;
    table.TexSubImage2D = OtherThreadUploads().saved.TexSubImage2D;
}

} // namespace benchsupport
