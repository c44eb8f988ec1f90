// GLEW comes in through the engine's GL table; this file includes no Qt GL header.
#include "GlState.h"

#include <glaro/gl/GlApi.h>
#include <glaro/gl/GlStateRecord.h>
#include <glcontext/GlContext.h>

#ifndef GL_CONTEXT_LOST
#define GL_CONTEXT_LOST 0x0507
#endif

namespace oxel::tovik {

namespace {

// The engine's GL table, filled on first use when the host made the context current before the
// engine did. Null when GL cannot be used on this thread.
const kcore::gl::GlApi* UsableGl() {
    if (!HasCurrentGlContext())
        return nullptr;
    kcore::gl::GlApi& gl = kcore::gl::Gl();
    if (!gl.GetError) {
        try {
            kcore::gl::InitialiseGl();
        } catch (...) {
            return nullptr;
        }
    }
    return gl.GetError ? &gl : nullptr;
}

} // namespace

bool HasCurrentGlContext() {
    return !glcontext::Current().IsNull();
}

void DrainGlErrors() {
    const kcore::gl::GlApi* gl = UsableGl();
    if (!gl)
        return;
    for (int i = 0; i < kMaxGlErrorReads; ++i) {
        const GLenum error = gl->GetError();
        if (error == GL_NO_ERROR || error == GL_CONTEXT_LOST)
            break;
    }
}

unsigned ReadGlErrorOnce() {
    const kcore::gl::GlApi* gl = UsableGl();
    return gl ? gl->GetError() : 0u;
}

void FlushGl() {
    if (const kcore::gl::GlApi* gl = UsableGl(); gl && gl->Flush)
        gl->Flush();
}

void UnbindArrayBuffer() {
    if (const kcore::gl::GlApi* gl = UsableGl(); gl && gl->BindBuffer)
        gl->BindBuffer(GL_ARRAY_BUFFER, 0);
}

void ForgetEngineGlState() {
    if (UsableGl())
        kcore::gl::GlStateRecord::Forget();
}

void* FenceGl() {
    const kcore::gl::GlApi* gl = UsableGl();
    if (!gl || !gl->FenceSync || !gl->Flush)
        return nullptr;
    GLsync fence = gl->FenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    // Unflushed, a fence another context waits on might never be reached.
    gl->Flush();
    return fence;
}

void AwaitAndDeleteFence(void* fence) {
    const kcore::gl::GlApi* gl = UsableGl();
    if (!fence || !gl || !gl->ClientWaitSync || !gl->DeleteSync)
        return;
    GLsync sync = static_cast<GLsync>(fence);
    // A second a try: a lost context reports a failure instead of hanging the caller.
    constexpr GLuint64 kSecond = 1'000'000'000;
    for (int tries = 0; tries < 30; ++tries) {
        const GLenum status = gl->ClientWaitSync(sync, 0, kSecond);
        if (status != GL_TIMEOUT_EXPIRED)
            break;
    }
    gl->DeleteSync(sync);
}

void DeleteFence(void* fence) {
    const kcore::gl::GlApi* gl = UsableGl();
    if (fence && gl && gl->DeleteSync)
        gl->DeleteSync(static_cast<GLsync>(fence));
}

} // namespace oxel::tovik
