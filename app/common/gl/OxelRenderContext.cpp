/*
 * Keeps one OpenGL context with an offscreen surface behind it, and moves it between threads. One
 * thread gives it up with ReleaseFromThisThread before another can take it with
 * AcquireOnThisThread. Work that must delete objects in the context goes through ReleaseInContext,
 * which runs it at once or queues it under m_keptMutex. The queue is emptied when the
 * application's thread takes the context back, or by a destructor running on the owning thread.
 */
#include <common/gl/OxelRenderContext.h>

#include <common/gl/OpenGLChecks.h>

#include <glcontext/GlContext.h>

#include <QCoreApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QSurfaceFormat>
#include <QThread>

#include <cstdio>
#include <iostream>

namespace oxel::ui::common {

OxelRenderContext::OxelRenderContext()
    : m_surface(std::make_unique<QOffscreenSurface>()), m_context(std::make_unique<QOpenGLContext>()) {
    const QSurfaceFormat format = QSurfaceFormat::defaultFormat();
    m_surface->setFormat(format);
    m_surface->create();
    m_context->setFormat(format);
    // Format and sharing take effect only in create, so both are set before it.
    m_context->setShareContext(QOpenGLContext::globalShareContext());
    if (!m_surface->isValid() || !m_context->create())
        throw OpenGLUnavailable("Could not create an OpenGL context.");
    if (!m_context->makeCurrent(m_surface.get()))
        throw OpenGLUnavailable("Could not make the OpenGL context current.");
    if (!InitializeGlew()) {
        // The destructor does not run for an object whose constructor throws, so the context is
        // let go here.
        m_context->doneCurrent();
        throw OpenGLUnavailable("Could not initialize Glew.");
    }
}

OxelRenderContext::~OxelRenderContext() {
    // The kept releases need a living context, so they run before it is reset.
    if (IsOnThisThread())
        RunKeptReleases();
    // Current either in Qt's record or, after an engine call, through GLX only.
    const auto* glx = m_context->nativeInterface<QNativeInterface::QGLXContext>();
    if (QOpenGLContext::currentContext() == m_context.get() ||
        (glx != nullptr && glcontext::Current().context == static_cast<void*>(glx->nativeContext()))) {
        m_context->makeCurrent(m_surface.get());
        m_context->doneCurrent();
    }
    m_context.reset();
    m_surface.reset();
}

void OxelRenderContext::MakeCurrent() {
    // Qt's record of the current context misses GLX switches made by the engine: drop it so that
    // makeCurrent really switches.
    if (QOpenGLContext::currentContext() == m_context.get())
        m_context->doneCurrent();
    m_context->makeCurrent(m_surface.get());
}

void OxelRenderContext::ReleaseFromThisThread() {
    // Through Qt, so that its record of the current context and GLX's agree before it lets go.
    MakeCurrent();
    m_context->doneCurrent();
    // Qt refuses to move a context that is still current, hence doneCurrent first. The null thread
    // is what AcquireOnThisThread looks for.
    m_context->moveToThread(nullptr);
}

bool OxelRenderContext::AcquireOnThisThread() {
    QThread* here = QThread::currentThread();
    if (m_context->thread() != here) {
        if (m_context->thread() != nullptr)
            return false;
        m_context->moveToThread(here);
        if (m_context->thread() != here)
            return false;
    }
    MakeCurrent();
    if (QOpenGLContext::currentContext() != m_context.get())
        return false;
    // Only there: what was kept belongs to widgets of the program's thread.
    if (QCoreApplication::instance() != nullptr && here == QCoreApplication::instance()->thread())
        RunKeptReleases();
    return true;
}

bool OxelRenderContext::IsOnThisThread() const {
    return m_context->thread() == QThread::currentThread();
}

void OxelRenderContext::ReleaseInContext(std::function<void()> release) {
    if (!release)
        return;
    if (IsOnThisThread()) {
        MakeCurrent();
        release();
        return;
    }
    const std::lock_guard lock(m_keptMutex);
    m_kept.push_back(std::move(release));
}

void OxelRenderContext::RunKeptReleases() {
    std::vector<std::function<void()>> kept;
    {
        const std::lock_guard lock(m_keptMutex);
        // Taken out under the lock and run without it, so that other threads can go on queueing
        // while the releases run.
        kept.swap(m_kept);
    }
    if (kept.empty())
        return;
    MakeCurrent();
    for (std::function<void()>& release : kept) {
        release();
        // Drops the captures while the context is still current, in case destroying them deletes
        // GL objects.
        release = nullptr;
    }
}

QOpenGLContext* OxelRenderContext::Context() const {
    return m_context.get();
}

QSize GetMinimumWindowSize() {
    return QSize(1024, 768);
}

void OpenLogConsole() {
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    std::setvbuf(stderr, nullptr, _IONBF, 0);
    std::ios::sync_with_stdio(true);
}

} // namespace oxel::ui::common
