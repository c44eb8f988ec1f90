#include <common/application/DisplayQueries.h>

#include <common/application/OxelApplication.h>
#include <common/document/OxelDocument.h>
#include <common/gl/OxelRenderContext.h>

#include <glcontext/GlContext.h>
#include <gpuinfo/GpuInfo.h>

#include <QGuiApplication>
#include <QOpenGLContext>

#include <cmath>
#include <numbers>

namespace oxel::ui::common {

unsigned VideoMemoryMegabytes() {
    if (QGuiApplication::screens().isEmpty())
        return 0;
    // The first monitor is the one the sources ask about: the adapter that renders drives it.
    const OxelApplication* app = OxelApplication::Instance();
    const std::shared_ptr<OxelDocument> document = app != nullptr ? app->GetDocument() : nullptr;
    if (!document || !document->GetRenderContext())
        return 0;
    // The caller's context comes back as it was made current: through Qt when Qt made it, so that
    // Qt's record of the current context stays true.
    QOpenGLContext* qtPrevious = QOpenGLContext::currentContext();
    QSurface* qtSurface = qtPrevious != nullptr ? qtPrevious->surface() : nullptr;
    const glcontext::ContextHandle glxPrevious = glcontext::Current();
    const std::shared_ptr<OxelRenderContext> render = document->GetRenderContext();
    render->MakeCurrent();
    const unsigned megabytes = gpuinfo::VideoMemoryMiB(gpuinfo::ProgramBackend());
    if (qtPrevious != nullptr && qtPrevious != render->Context())
        qtPrevious->makeCurrent(qtSurface);
    else if (qtPrevious == nullptr && !glxPrevious.IsNull())
        glcontext::MakeCurrent(glxPrevious);
    return megabytes;
}

double CosineInterpolate(double a, double b, double t) {
    const double d = (1.0 - std::cos(t * std::numbers::pi)) / 2.0;
    return (1.0 - d) * a + d * b;
}

} // namespace oxel::ui::common
