// The program's render context on the test server's driver: current after construction, current
// again through either interface after another context took over (also behind Qt's back), and
// released when it goes.

#include <common/gl/OxelRenderContext.h>

#include <glcontext/GlContext.h>

#include <QOffscreenSurface>
#include <QOpenGLContext>

#include <gtest/gtest.h>

#include <memory>

using oxel::ui::common::OxelRenderContext;

namespace {

// Requires Qt to run on GLX, since nativeInterface returns null on other backends. The handle is
// cast to void* so that it can be compared with the one glcontext reports.
void* NativeOf(QOpenGLContext* context) {
    return static_cast<void*>(context->nativeInterface<QNativeInterface::QGLXContext>()->nativeContext());
}

} // namespace

TEST(RenderContext, AfterConstructionItsSharedCompatibilityContextIsCurrent) {
    OxelRenderContext renderContext;
    QOpenGLContext* context = renderContext.Context();
    EXPECT_EQ(QOpenGLContext::currentContext(), context);
    // Qt's own record and the driver's current context are checked separately, because the two can
    // disagree, as the next test shows.
    EXPECT_EQ(glcontext::Current().context, NativeOf(context));
    EXPECT_EQ(context->format().profile(), QSurfaceFormat::CompatibilityProfile);
    EXPECT_GE(context->format().majorVersion(), 2);
    EXPECT_TRUE(QOpenGLContext::areSharing(context, QOpenGLContext::globalShareContext()));
}

TEST(RenderContext, TheContextInterfaceMakesItCurrentAgain) {
    auto renderContext = std::make_shared<OxelRenderContext>();
    QOffscreenSurface surface;
    surface.setFormat(QSurfaceFormat::defaultFormat());
    surface.create();
    QOpenGLContext other;
    other.setFormat(QSurfaceFormat::defaultFormat());
    ASSERT_TRUE(other.create());
    // Held through the base interface, so the calls below take the path of code that knows nothing
    // of Qt.
    const std::shared_ptr<oxel::glaro::AbstractGlaroContext> forEngine = renderContext;

    ASSERT_TRUE(other.makeCurrent(&surface));
    forEngine->MakeCurrent();
    EXPECT_EQ(glcontext::Current().context, NativeOf(renderContext->Context()));
    ASSERT_TRUE(other.makeCurrent(&surface));
    forEngine->MakeCurrent();
    EXPECT_EQ(glcontext::Current().context, NativeOf(renderContext->Context()));

    // The engine switches through GLX alone; Qt still believes the render context is current.
    const glcontext::ContextHandle mine = glcontext::Current();
    ASSERT_TRUE(other.makeCurrent(&surface));
    // Taken while the other context is current, so that it can be restored below without Qt
    // noticing.
    const glcontext::ContextHandle theirs = glcontext::Current();
    forEngine->MakeCurrent();
    ASSERT_TRUE(glcontext::MakeCurrent(theirs));
    ASSERT_EQ(QOpenGLContext::currentContext(), renderContext->Context());
    // Qt's record already names the render context here, so an implementation that trusted it
    // would skip the switch and leave the other context current.
    forEngine->MakeCurrent();
    EXPECT_EQ(glcontext::Current(), mine);
}

TEST(RenderContext, DestructionReleasesIt) {
    {
        OxelRenderContext renderContext;
        // Makes sure a context was current at all; otherwise the null checks after the block would
        // prove nothing.
        ASSERT_FALSE(glcontext::Current().IsNull());
    }
    EXPECT_TRUE(glcontext::Current().IsNull());
    EXPECT_EQ(QOpenGLContext::currentContext(), nullptr);
}
