/*
 * Builds the Qt application, an offscreen surface and a GLX context in that order and keeps them
 * in one static state that the functions share. CreateTestContext has to succeed before the
 * context can be made current again or shared from. A failure leaves the parts made so far in
 * place for DestroyTestContext, which takes them down in reverse.
 */
#include "GlTestContext.h"

#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QSurfaceFormat>

#include <cstdlib>
#include <memory>

namespace glaro::testing {
namespace {

struct State {
    std::unique_ptr<QGuiApplication> app;
    std::unique_ptr<QOffscreenSurface> surface;
    std::unique_ptr<QOpenGLContext> context;
    std::unique_ptr<QOpenGLContext> second;
};

State& TheState() {
    static State state;
    return state;
}

QSurfaceFormat EngineFormat() {
    QSurfaceFormat format;
    format.setRenderableType(QSurfaceFormat::OpenGL);
    format.setVersion(2, 1);
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    return format;
}

} // namespace

std::string CreateTestContext(int& argc, char** argv) {
    const char* display = std::getenv("DISPLAY");
    // Checked before the application object is made, because Qt aborts the process when it cannot
    // reach a display, and then no reason could be returned.
    if (display == nullptr || *display == '\0')
        return "no DISPLAY: GL tests need the Xvfb that scripts/test starts";
    // Debian's GLEW is the GLX build: it cannot initialise on an EGL context.
    if (qEnvironmentVariableIsEmpty("QT_XCB_GL_INTEGRATION"))
        qputenv("QT_XCB_GL_INTEGRATION", "xcb_glx");
    State& state = TheState();
    if (QGuiApplication::instance() == nullptr) {
        // The attribute has to be set before the application object exists. That object keeps a
        // reference to argc, so the caller's argc and argv have to outlive it.
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
        state.app = std::make_unique<QGuiApplication>(argc, argv);
    }
    state.surface = std::make_unique<QOffscreenSurface>();
    state.surface->setFormat(EngineFormat());
    state.surface->create();
    if (!state.surface->isValid())
        return "cannot create an offscreen surface";
    state.context = std::make_unique<QOpenGLContext>();
    state.context->setFormat(EngineFormat());
    if (!state.context->create())
        return "cannot create an OpenGL 2.1 compatibility context";
    if (!state.context->makeCurrent(state.surface.get()))
        return "cannot make the OpenGL context current";
    return {};
}

void MakeTestContextCurrent() {
    State& state = TheState();
    // Qt does not see raw GLX switches; dropping its idea of the current context first makes it
    // switch for real.
    state.context->doneCurrent();
    state.context->makeCurrent(state.surface.get());
}

void* SharedSecondContext() {
    State& state = TheState();
    // Made on the first call and reused; one that fails is dropped, so the next call tries again.
    if (!state.second) {
        state.second = std::make_unique<QOpenGLContext>();
        state.second->setFormat(EngineFormat());
        state.second->setShareContext(state.context.get());
        if (!state.second->create()) {
            state.second.reset();
            return nullptr;
        }
    }
    // Null when the context is not a GLX one; a handle returned still belongs to Qt.
    auto* glx = state.second->nativeInterface<QNativeInterface::QGLXContext>();
    return glx ? static_cast<void*>(glx->nativeContext()) : nullptr;
}

void DestroyTestContext() {
    State& state = TheState();
    state.second.reset();
    // The context is missing after an early failure; the resets do nothing on empty pointers.
    if (state.context)
        state.context->doneCurrent();
    state.context.reset();
    state.surface.reset();
    // Qt cannot be torn down by static destructors; it goes while main() still runs.
    state.app.reset();
}

} // namespace glaro::testing
