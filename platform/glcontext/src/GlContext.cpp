#include <glcontext/GlContext.h>

#include <GL/glx.h>

namespace glcontext {

ContextHandle Current() {
    ContextHandle handle;
    handle.context = glXGetCurrentContext();
    if (handle.context == nullptr)
        return handle;
    handle.display = glXGetCurrentDisplay();
    handle.drawable = static_cast<std::uintptr_t>(glXGetCurrentDrawable());
    handle.readDrawable = static_cast<std::uintptr_t>(glXGetCurrentReadDrawable());
    return handle;
}

bool MakeCurrent(const ContextHandle& handle, void* releaseDisplay) {
    if (handle.IsNull()) {
        Display* display = static_cast<Display*>(handle.display ? handle.display : releaseDisplay);
        if (display == nullptr)
            return true;
        return glXMakeContextCurrent(display, None, None, nullptr) == True;
    }
    return glXMakeContextCurrent(static_cast<Display*>(handle.display),
                                 static_cast<GLXDrawable>(handle.drawable),
                                 static_cast<GLXDrawable>(handle.readDrawable),
                                 static_cast<GLXContext>(handle.context)) == True;
}

} // namespace glcontext
