#pragma once
// The little GL work the host does around module calls. Every function does nothing (and reads 0)
// when no context is current on the calling thread, so audio renders on a mixing thread and tests
// without a context are safe.

namespace oxel::tovik {

// At most this many error reads per drain: a context that keeps reporting an error (a lost one
// reports GL_CONTEXT_LOST every time) must not hang the caller.
constexpr int kMaxGlErrorReads = 64;

bool HasCurrentGlContext();
// Reads and discards pending GL errors until none is left, the context is lost, or
// kMaxGlErrorReads reads were made.
void DrainGlErrors();
// Reads the GL error flag once.
unsigned ReadGlErrorOnce();
void FlushGl();
// Modules draw from client memory: a vertex buffer left bound would be read instead.
void UnbindArrayBuffer();
// After a module's GL work: the module's own calls went round the engine's state record, which
// reads the state back from GL when next asked.
void ForgetEngineGlState();

} // namespace oxel::tovik
