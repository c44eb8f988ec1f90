/*
 * Captures, switches and restores the calling thread's GLX context, and builds contexts that have
 * an X connection to themselves. Current fills a handle and MakeCurrent passes the same fields
 * back to GLX, so the pair brackets a piece of work. MakeContextOnOwnConnection uses both to give
 * the caller its context back, and runs under a mutex because it changes an environment variable
 * of the whole process meanwhile. The handle it returns owns a connection, a context and a pixel
 * buffer, which DestroyContextOnOwnConnection releases.
 */
#include <glcontext/GlContext.h>

#include <GL/glx.h>

#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>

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
        // A null handle from Current carries no display either, so releasing after such a capture
        // depends on releaseDisplay.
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

namespace {

// Sets LP_NUM_THREADS for the life of the object and puts the caller's back after.
class RasteriserThreads {
public:
    explicit RasteriserThreads(int threads) {
        // With 0 or less, set_ stays false and the destructor leaves the environment alone too.
        if (threads <= 0)
            return;
        // The value is copied into a string because the setenv below may invalidate the pointer
        // getenv returned.
        if (const char* before = std::getenv(kName))
            before_ = before;
        set_ = true;
        ::setenv(kName, std::to_string(threads).c_str(), 1);
    }
    ~RasteriserThreads() {
        if (!set_)
            return;
        if (before_)
            ::setenv(kName, before_->c_str(), 1);
        else
            ::unsetenv(kName);
    }
    RasteriserThreads(const RasteriserThreads&) = delete;
    RasteriserThreads& operator=(const RasteriserThreads&) = delete;

private:
    static constexpr const char* kName = "LP_NUM_THREADS";
    // Empty when the variable did not exist. That differs from one set to an empty string, which
    // is put back as such rather than removed.
    std::optional<std::string> before_;
    bool set_ = false;
};

} // namespace

ContextHandle MakeContextOnOwnConnection(int rasteriserThreads) {
    // One connection at a time: each must see its own count while its screen is made.
    static std::mutex making;
    const std::lock_guard lock(making);
    const ContextHandle caller = Current();
    // Declared after the lock, so it is destroyed first: on each return the variable is restored
    // before another thread can enter and read it.
    const RasteriserThreads threads(rasteriserThreads);
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return {};
    const int attributes[] = {GLX_DRAWABLE_TYPE,
                              GLX_PBUFFER_BIT,
                              GLX_RENDER_TYPE,
                              GLX_RGBA_BIT,
                              GLX_RED_SIZE,
                              8,
                              GLX_GREEN_SIZE,
                              8,
                              GLX_BLUE_SIZE,
                              8,
                              GLX_ALPHA_SIZE,
                              8,
                              None};
    int count = 0;
    GLXFBConfig* configs = glXChooseFBConfig(display, DefaultScreen(display), attributes, &count);
    if (configs == nullptr || count == 0) {
        if (configs)
            XFree(configs);
        XCloseDisplay(display);
        return {};
    }
    // XFree releases only the array; the config handle copied out of it stays usable.
    const GLXFBConfig config = configs[0];
    XFree(configs);
    const int bufferSize[] = {GLX_PBUFFER_WIDTH, 16, GLX_PBUFFER_HEIGHT, 16, None};
    const GLXPbuffer buffer = glXCreatePbuffer(display, config, bufferSize);
    const GLXContext context = glXCreateNewContext(display, config, GLX_RGBA_TYPE, nullptr, True);
    // The rasteriser is made with the context's first making current, so it is made here, under
    // the count set above.
    const bool made =
        buffer != 0 && context != nullptr && glXMakeContextCurrent(display, buffer, buffer, context) == True;
    // Without this release a caller that had no context would be left with the new one current,
    // since the restore below is skipped for a null handle.
    if (made)
        glXMakeContextCurrent(display, None, None, nullptr);
    if (!caller.IsNull())
        MakeCurrent(caller);
    // Either the buffer or the context may have failed alone, so each is tested before it is
    // destroyed. The connection closes last because both destroy calls go through it.
    if (!made) {
        if (context)
            glXDestroyContext(display, context);
        if (buffer)
            glXDestroyPbuffer(display, buffer);
        XCloseDisplay(display);
        return {};
    }
    ContextHandle handle;
    handle.display = display;
    handle.drawable = static_cast<std::uintptr_t>(buffer);
    handle.readDrawable = static_cast<std::uintptr_t>(buffer);
    handle.context = context;
    return handle;
}

void DestroyContextOnOwnConnection(const ContextHandle& handle) {
    if (handle.IsNull())
        return;
    auto* display = static_cast<Display*>(handle.display);
    glXDestroyContext(display, static_cast<GLXContext>(handle.context));
    // drawable and readDrawable name the same pixel buffer, so it is destroyed once.
    glXDestroyPbuffer(display, static_cast<GLXPbuffer>(handle.drawable));
    XCloseDisplay(display);
}

} // namespace glcontext
