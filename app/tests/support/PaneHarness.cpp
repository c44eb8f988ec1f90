/*
 * Shows a window with its own GL context and runs the caller's drawing code in it, either directly
 * or as the window's paint. A repaint outside Present finds no callback and draws nothing.
 */
#include "PaneHarness.h"

#include <QOpenGLWidget>
#include <QTest>

namespace apptest {

struct PaneHarness::GlWidget : QOpenGLWidget {
    void paintGL() override {
        if (paint)
            paint(defaultFramebufferObject());
    }
    std::function<void(unsigned)> paint;
};

PaneHarness::PaneHarness(int width, int height) : m_widget(std::make_unique<GlWidget>()) {
    m_widget->resize(width, height);
    m_widget->show();
    (void)QTest::qWaitForWindowExposed(m_widget.get());
}

// The unique_ptr can delete GlWidget only where the type is complete, which is here and not in the
// header.
PaneHarness::~PaneHarness() = default;

QWidget* PaneHarness::Widget() const {
    return m_widget.get();
}

void PaneHarness::Draw(const std::function<void(unsigned)>& draw) {
    m_widget->makeCurrent();
    draw(m_widget->defaultFramebufferObject());
    m_widget->doneCurrent();
}

QImage PaneHarness::Present(const std::function<void(unsigned)>& paint) {
    m_widget->paint = paint;
    QImage picture = m_widget->grabFramebuffer();
    // The callback may refer to the caller's locals, so a later repaint must not find it.
    m_widget->paint = nullptr;
    return picture;
}

void PaneHarness::Save(const QImage& picture, const char* name) {
    picture.save(QString::fromLatin1(name) + QStringLiteral(".png"));
}

} // namespace apptest
