#include <viewer/ViewBuffers.h>

#include <common/gl/OxelRenderContext.h>

#include <glaro/gl/GlInitialise.h>
#include <glaro/gl/KtTexture.h>

#include <QOpenGLContext>

namespace oxel::ui::viewer {

ViewBuffers::ViewBuffers(int width, int height,
                         const std::shared_ptr<common::OxelRenderContext>& renderContext)
    : m_renderContext(renderContext) {
    Resize(width, height);
}

ViewBuffers::~ViewBuffers() {
    ReleaseFramebuffers();
    // Shared with the render context, and deleted there; after an export that holds it now.
    auto release = [buffer = m_multisampleBuffer, texture = std::move(m_viewTexture)]() mutable {
        DeleteMultisampleBuffer(buffer);
        texture.reset();
    };
    if (m_renderContext)
        m_renderContext->ReleaseInContext(std::move(release));
    else
        release();
}

void ViewBuffers::MakeRenderContextCurrent() const {
    if (m_renderContext)
        m_renderContext->MakeCurrent();
}

void ViewBuffers::Resize(int width, int height) {
    // Without a render context there is nothing to make the buffers in; the pane stays grey.
    if (!m_renderContext) {
        m_width = width;
        m_height = height;
        return;
    }
    MakeRenderContextCurrent();
    // A pane may be the first GL user of the program (before any engine was made).
    kcore::gl::InitialiseGl();
    // Both at once: the resolve blit needs the two of equal size.
    const unsigned buffer = NewMultisampleBuffer(width, height);
    std::shared_ptr<kcore::gl::KtTexture> texture;
    try {
        texture = NewViewTexture(width, height);
    } catch (...) {
        DeleteMultisampleBuffer(buffer);
        throw;
    }
    DeleteMultisampleBuffer(m_multisampleBuffer);
    m_multisampleBuffer = buffer;
    m_viewTexture = std::move(texture);
    m_width = width;
    m_height = height;
}

unsigned ViewBuffers::ResolveFramebuffer() {
    EnsureFramebuffers();
    return m_framebuffers[0];
}

unsigned ViewBuffers::MultisampleFramebuffer() {
    EnsureFramebuffers();
    return m_framebuffers[1];
}

void ViewBuffers::EnsureFramebuffers() {
    QOpenGLContext* current = QOpenGLContext::currentContext();
    if (m_framebuffers[0] != 0 && current == m_paneContext)
        return;
    if (m_framebuffers[0] != 0) {
        // Another pane widget draws now; the old one's names are of no use here.
        ReleaseFramebuffers();
        if (current)
            current->makeCurrent(current->surface());
    }
    GenerateFramebuffers(m_framebuffers);
    m_paneContext = current;
    m_paneSurface = current ? current->surface() : nullptr;
    if (current)
        m_paneContextGone = QObject::connect(
            current, &QOpenGLContext::aboutToBeDestroyed, current, [this] { ReleaseFramebuffers(); },
            Qt::DirectConnection);
}

void ViewBuffers::ReleaseFramebuffers() {
    QObject::disconnect(m_paneContextGone);
    if (m_framebuffers[0] == 0)
        return;
    QOpenGLContext* pane = m_paneContext;
    if (!pane || pane == QOpenGLContext::currentContext() ||
        (m_paneSurface && pane->makeCurrent(m_paneSurface)))
        DeleteFramebuffers(m_framebuffers);
    m_framebuffers[0] = m_framebuffers[1] = 0;
    m_paneContext = nullptr;
    m_paneSurface = nullptr;
}

} // namespace oxel::ui::viewer
