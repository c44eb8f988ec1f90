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

// GL carries out a context's commands later than the calls that queue them, and makes one
// context's changes to an object it shares with others safe for them only once they are carried
// out. A fence after the GL work queued so far, flushed so that another context may wait on it;
// null without a context or where the driver has no fences.
void* FenceGl();
// Blocks until the work before the fence is carried out; the fence is deleted either way.
void AwaitAndDeleteFence(void* fence);
void DeleteFence(void* fence);

} // namespace oxel::tovik
