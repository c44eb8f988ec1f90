/*
 * Reads the video memory size through the document's render context, and eases between two numbers
 * along a cosine.
 */
#include <common/DisplayQueries.h>

#include <common/OxelApplication.h>
#include <common/OxelDocument.h>
#include <common/OxelRenderContext.h>

#include <glcontext/GlContext.h>
#include <gpuinfo/GpuInfo.h>

#include <QGuiApplication>

#include <cmath>
#include <numbers>

namespace oxel::ui::common {

unsigned VideoMemoryMegabytes() {
    if (QGuiApplication::screens().isEmpty())
        return 0;
    // The first monitor is the one the sources ask about: the adapter that renders drives it.
    const OxelApplication* app = OxelApplication::Instance();
    const std::shared_ptr<OxelDocument> document = app != nullptr ? app->GetDocument() : nullptr;
    // Zero means that the size is unknown, not that there is no memory.
    if (!document || !document->GetRenderContext())
        return 0;
    // The query needs the render context current, so the caller's context is remembered and put
    // back afterwards.
    const glcontext::ContextHandle previous = glcontext::Current();
    document->GetRenderContext()->MakeCurrent();
    const unsigned megabytes = gpuinfo::VideoMemoryMiB(gpuinfo::ProgramBackend());
    if (!previous.IsNull())
        glcontext::MakeCurrent(previous);
    return megabytes;
}

// With a = 10, b = 20 and t = 0.25, d is about 0.146 and the result about 11.46. t is not clamped.
double CosineInterpolate(double a, double b, double t) {
    const double d = (1.0 - std::cos(t * std::numbers::pi)) / 2.0;
    return (1.0 - d) * a + d * b;
}

} // namespace oxel::ui::common
