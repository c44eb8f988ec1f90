#pragma once
// A real viewer pane widget for GL drawing tests and benchmarks: a QOpenGLWidget shown on the X
// server, sharing objects with the render context as the viewer's panes do. Draw runs code with the widget's
// context current; Present runs it as the widget's paint and gives back what the widget shows.
// No GL header here: the drawing code includes GLEW, which Qt's GL headers clash with.

#include <QImage>

#include <functional>
#include <memory>

class QWidget;

namespace apptest {

class PaneHarness {
public:
    PaneHarness(int width, int height);
    ~PaneHarness();

    QWidget* Widget() const;
    // Runs draw(the widget's own framebuffer) with the widget's context current.
    void Draw(const std::function<void(unsigned paneFramebuffer)>& draw);
    // Paints the widget with paint and grabs its picture.
    QImage Present(const std::function<void(unsigned paneFramebuffer)>& paint);
    // Saves the picture beside the test's output.
    static void Save(const QImage& picture, const char* name);

private:
    struct GlWidget;
    std::unique_ptr<GlWidget> m_widget;
};

} // namespace apptest
