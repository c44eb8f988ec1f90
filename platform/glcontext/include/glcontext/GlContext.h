#pragma once
// The GL context that is current on the calling thread, captured with the drawables it draws to
// and reads from, so that an engine can make its own context current around its work and hand
// the caller's back afterwards. Implemented on GLX; the handles are kept opaque because GLX's
// headers break Qt's, and Qt code includes this one.
//
// A switch made here bypasses Qt: QOpenGLContext::currentContext() does not follow it, so Qt code
// that draws after an engine call makes its own context current again.

#include <cstdint>

namespace glcontext {

struct ContextHandle {
    void* display = nullptr;         // Display*
    std::uintptr_t drawable = 0;     // GLXDrawable
    std::uintptr_t readDrawable = 0; // GLXDrawable
    void* context = nullptr;         // GLXContext

    // No context: nothing was current when the handle was captured.
    bool IsNull() const { return context == nullptr; }
    friend bool operator==(const ContextHandle&, const ContextHandle&) = default;
};

// The context current on this thread with its display and drawables; a null handle when none is.
ContextHandle Current();

// Makes the captured context current with its drawables. A null handle releases the current
// context of the display given in releaseDisplay (no call when that is null too). Returns false
// when GLX refuses the switch.
bool MakeCurrent(const ContextHandle& handle, void* releaseDisplay = nullptr);

// A context on an X display connection of its own, with a small pixel buffer as its drawables,
// current nowhere. Mesa's software rasteriser keeps one set of threads per connection, shared by
// every context made on it and counted from LP_NUM_THREADS when the connection's first context is
// made: rasteriserThreads (above 0) is put there for that moment, and the caller's value, or its
// absence, is put back. The environment is the process's: call it while no other thread reads it.
// The context shares no objects; the caller's context, if any, is current again afterwards. A null
// handle when the display cannot be opened or GLX refuses.
ContextHandle MakeContextOnOwnConnection(int rasteriserThreads);
// Destroys a context MakeContextOnOwnConnection made, its drawable and its connection; the context
// must be current nowhere.
void DestroyContextOnOwnConnection(const ContextHandle& handle);

} // namespace glcontext
