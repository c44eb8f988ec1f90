#pragma once
// The program's one OpenGL context, which every renderer shares: the render engine and the
// plug-in host receive it as the interface that makes it current, and the viewer's GL widgets
// share objects with it (the application shares every context with Qt's global one). It draws
// nowhere: an offscreen surface backs it. Also here: the smallest window and screen the program
// accepts, and the console of the "console" switch.

#include <settings/LorvexAppApi.h>

#include <glaro/AbstractGlaroContext.h>

#include <QSize>

#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <vector>

class QOffscreenSurface;
class QOpenGLContext;

namespace oxel::ui::common {

// No usable OpenGL: the context could not be made or made current, or GLEW cannot run on it. The
// program tells the user and stops; it is not a crash.
class OpenGLUnavailable : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The engine's context interface is also the plug-in host's (tovik::AbstractRenderContext names it).
class OxelRenderContext final : public glaro::AbstractGlaroContext {
public:
    // Makes the context (OpenGL 2.1 compatibility profile, depth 24, alpha 8) current on this
    // thread and initialises GLEW on it. Throws OpenGLUnavailable.
    LORVEX_APP_API OxelRenderContext();
    // Releases the context; it is current on no thread afterwards.
    LORVEX_APP_API ~OxelRenderContext() override;

    // Makes the context current on the calling thread, also after a context
    // switch that Qt did not see (the render engine switches through GLX directly).
    LORVEX_APP_API void MakeCurrent() override;

    // The hand-over of the context to another thread (an export worker): Qt makes a context current
    // only on the thread it belongs to. Release leaves it current nowhere and belonging to no
    // thread; Acquire, on the taking thread, pulls it there and makes it current, and is false when
    // it still belongs to another thread or cannot be made current.
    LORVEX_APP_API void ReleaseFromThisThread();
    LORVEX_APP_API bool AcquireOnThisThread();

    // Whether the calling thread may make the context current: false while another thread holds
    // it (an export) or it belongs to none.
    LORVEX_APP_API bool IsOnThisThread() const;
    // Runs release with the context current, at once when this thread may make it current;
    // otherwise keeps it until the program's thread next takes the context back (the end of an
    // export) and runs it there. For what a widget going on the program's thread must delete in
    // this context: Qt aborts on a context made current on a thread it does not belong to.
    LORVEX_APP_API void ReleaseInContext(std::function<void()> release);

    LORVEX_APP_API QOpenGLContext* Context() const;

private:
    void RunKeptReleases();

    std::unique_ptr<QOffscreenSurface> m_surface;
    std::unique_ptr<QOpenGLContext> m_context;
    std::mutex m_keptMutex;
    std::vector<std::function<void()>> m_kept;
};

// 1024 x 768: the smallest main window, and the smallest screen the program starts on.
LORVEX_APP_API QSize GetMinimumWindowSize();

// The console of the "console" switch: standard output and standard error become unbuffered, so
// that the logs and the capability report appear in order with everything else.
LORVEX_APP_API void OpenLogConsole();

} // namespace oxel::ui::common
