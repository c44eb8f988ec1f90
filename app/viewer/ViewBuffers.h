#pragma once
// A pane's off-screen GL objects: the view texture that holds the pane's last picture with its
// controls, the 4-sample render buffer the controls are drawn into, and the two framebuffers that
// write them. Texture and render buffer live in the application's render context, which every pane
// shares; framebuffers are not shared between contexts, so the two are made in the pane's own
// context the first time a drawing asks for them there, and deleted in it.

#include <settings/LorvexAppApi.h>

#include <kcore/KtID.h>

#include <QMetaObject>
#include <QPointer>

#include <memory>

class QOpenGLContext;
class QSurface;

namespace kcore::gl {
class KtTexture;
}

namespace oxel::ui::common {
class OxelRenderContext;
}

namespace oxel::ui::viewer {

class ViewBuffers {
public:
    static constexpr int kSamples = 4;

    // Makes the render context current (when there is one) and the objects of that size.
    ViewBuffers(int width, int height, const std::shared_ptr<common::OxelRenderContext>& renderContext);
    ~ViewBuffers();
    ViewBuffers(const ViewBuffers&) = delete;
    ViewBuffers& operator=(const ViewBuffers&) = delete;

    // A new render buffer and view texture of that size; the framebuffers stay.
    void Resize(int width, int height);

    const std::shared_ptr<common::OxelRenderContext>& RenderContext() const { return m_renderContext; }
    // The framebuffers of the context current now, made there on first use (a pane widget that
    // was made anew gets new ones).
    LORVEX_APP_API unsigned ResolveFramebuffer();
    LORVEX_APP_API unsigned MultisampleFramebuffer();
    unsigned MultisampleBuffer() const { return m_multisampleBuffer; }
    const std::shared_ptr<kcore::gl::KtTexture>& ViewTexture() const { return m_viewTexture; }
    int Width() const { return m_width; }
    int Height() const { return m_height; }

private:
    void MakeRenderContextCurrent() const;
    void EnsureFramebuffers();
    // With the pane's context current again when it can be made current; the names are dropped
    // either way.
    void ReleaseFramebuffers();

    // The raw GL side, in a file of its own (GLEW and Qt's GL headers do not mix).
    static void GenerateFramebuffers(unsigned (&names)[2]);
    static void DeleteFramebuffers(unsigned (&names)[2]);
    static unsigned NewMultisampleBuffer(int width, int height);
    static void DeleteMultisampleBuffer(unsigned name);
    static std::shared_ptr<kcore::gl::KtTexture> NewViewTexture(int width, int height);

    std::shared_ptr<common::OxelRenderContext> m_renderContext;
    unsigned m_framebuffers[2] = {0, 0};
    QPointer<QOpenGLContext> m_paneContext;
    QSurface* m_paneSurface = nullptr;
    QMetaObject::Connection m_paneContextGone;
    unsigned m_multisampleBuffer = 0;
    std::shared_ptr<kcore::gl::KtTexture> m_viewTexture;
    int m_width = 0;
    int m_height = 0;
};

} // namespace oxel::ui::viewer
