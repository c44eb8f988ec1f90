/*
 * Fills one of two lists in the constructor, picked by the rasteriser thread count: raw handles on
 * separate connections, or Qt contexts sharing with the current one. Handle then looks a lane up
 * in whichever list was filled, and the destructor explicitly releases only the raw handles, since
 * the Qt objects free themselves.
 */
#include "LaneContexts.h"

#include "GlTestContext.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>

#include <stdexcept>
#include <vector>

namespace benchdissolve {

struct LaneContexts::Impl {
    // Members are destroyed in reverse order, so the context goes before the surface it was made
    // current on.
    struct Lane {
        QOffscreenSurface surface;
        QOpenGLContext context;
        glcontext::ContextHandle handle;
    };
    std::vector<std::unique_ptr<Lane>> lanes;
    std::vector<glcontext::ContextHandle> ownConnections;
};

LaneContexts::LaneContexts(int count, int rasteriserThreads) : impl_(std::make_unique<Impl>()) {
    if (rasteriserThreads > 0) {
        for (int i = 0; i < count; ++i) {
            const glcontext::ContextHandle handle = glcontext::MakeContextOnOwnConnection(rasteriserThreads);
            if (handle.IsNull())
                throw std::runtime_error("a lane's GL context on its own connection cannot be made");
            impl_->ownConnections.push_back(handle);
        }
        return;
    }
    QOpenGLContext* const current = QOpenGLContext::currentContext();
    if (current == nullptr)
        throw std::runtime_error("no GL context is current to share the lanes' with");
    const QSurfaceFormat format = current->format();
    for (int i = 0; i < count; ++i) {
        auto lane = std::make_unique<Impl::Lane>();
        lane->surface.setFormat(format);
        lane->surface.create();
        // Format and share context take effect only in create(), so both are set before it.
        lane->context.setFormat(format);
        lane->context.setShareContext(current);
        const bool made =
            lane->surface.isValid() && lane->context.create() && lane->context.makeCurrent(&lane->surface);
        if (made) {
            // The handle is read while the lane's context is current; doneCurrent then releases
            // it, as a context current here could not be made current on another thread.
            lane->handle = glcontext::Current();
            lane->context.doneCurrent();
        }
        if (!made || lane->handle.IsNull()) {
            ::glaro::testing::MakeTestContextCurrent();
            throw std::runtime_error("a lane's GL context cannot be made");
        }
        impl_->lanes.push_back(std::move(lane));
    }
    ::glaro::testing::MakeTestContextCurrent();
}

LaneContexts::~LaneContexts() {
    for (const glcontext::ContextHandle& handle : impl_->ownConnections)
        glcontext::DestroyContextOnOwnConnection(handle);
}

glcontext::ContextHandle LaneContexts::Handle(int lane) const {
    // A negative lane becomes a huge index, so at() throws std::out_of_range for it as for one
    // past the end.
    if (!impl_->ownConnections.empty())
        return impl_->ownConnections.at(static_cast<std::size_t>(lane));
    return impl_->lanes.at(static_cast<std::size_t>(lane))->handle;
}

} // namespace benchdissolve
