#pragma once
// The GL contexts of the dissolve's lanes: each shares the test context's objects, is made through
// Qt on the calling thread and left current nowhere, and a lane's thread makes its own current
// with glcontext::MakeCurrent. With rasteriser threads given, each is made instead on a display
// connection of its own, sharing nothing, with a software rasteriser of that many threads. Apart from the
// benchmark's source, which includes GLEW: Qt's GL headers and GLEW's do not mix.

#include <glcontext/GlContext.h>

#include <memory>

namespace benchdissolve {

class LaneContexts {
public:
    // Throws std::runtime_error when one cannot be made; the test context is current again after.
    explicit LaneContexts(int count, int rasteriserThreads = 0);
    ~LaneContexts();
    LaneContexts(const LaneContexts&) = delete;
    LaneContexts& operator=(const LaneContexts&) = delete;

    glcontext::ContextHandle Handle(int lane) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace benchdissolve
