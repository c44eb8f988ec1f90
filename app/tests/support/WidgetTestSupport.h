#pragma once
// What the widget tests share: showing a widget on the X server and waiting until it is exposed,
// moving the real pointer and waiting for the widget to see it, mouse drags as the server delivers
// them, a window of a known colour to put widgets on, and pixel checks of grabbed pictures that
// leave the actual and the expected picture in the build folder when they fail, and a count of
// paint events.

#include <QApplication>
#include <QColor>
#include <QElapsedTimer>
#include <QEnterEvent>
#include <QGuiApplication>
#include <QImage>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>

#include <xcb/xcb.h>

namespace kittest {

// Drops the real drag about to start onto a point of a window (in its coordinates). The X server
// finds the drop target at the pointer: the topmost window there, which may be another window the
// test shows, or the drag's own picture. So once the drag runs (its picture's window is up), the
// server is held for the drop alone: the window is raised, the server is asked which window is at
// the point, and the pointer moves there and lets go, with nothing able to cover the point in
// between. Result() tells whether the drop went that way.
class RealDrop {
public:
    RealDrop(QWidget& window, const QPoint& at) : m_window(window), m_at(at) {
        m_poll.setInterval(5);
        QObject::connect(&m_poll, &QTimer::timeout, [this] { PollForDrag(); });
        m_poll.start();
        m_deadline.start();
    }
    RealDrop(const RealDrop&) = delete;
    RealDrop& operator=(const RealDrop&) = delete;

    ::testing::AssertionResult Result() const {
        return m_result.isEmpty() ? ::testing::AssertionSuccess()
                                  : ::testing::AssertionFailure() << m_result.toStdString();
    }

private:
    static bool DragRuns() {
        for (QWindow* window : QGuiApplication::topLevelWindows())
            if (window->isVisible() && window->inherits("QShapedPixmapWindow"))
                return true;
        return false;
    }

    void PollForDrag() {
        if (!DragRuns()) {
            if (m_deadline.hasExpired(20000)) {
                m_poll.stop();
                m_result = QStringLiteral("the drag never started");
            }
            return;
        }
        m_poll.stop();
        auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        if (x11 == nullptr) {
            m_result = QStringLiteral("not on an X server");
            return;
        }
        xcb_connection_t* connection = x11->connection();
        const auto window = static_cast<xcb_window_t>(m_window.winId());
        const QPoint global = m_window.mapToGlobal(m_at);
        xcb_grab_server(connection);
        const uint32_t above = XCB_STACK_MODE_ABOVE;
        xcb_configure_window(connection, window, XCB_CONFIG_WINDOW_STACK_MODE, &above);
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
        xcb_translate_coordinates_reply_t* found = xcb_translate_coordinates_reply(
            connection,
            xcb_translate_coordinates(connection, root, root, static_cast<int16_t>(global.x()),
                                      static_cast<int16_t>(global.y())),
            nullptr);
        const xcb_window_t atPoint = found ? found->child : XCB_NONE;
        std::free(found);
        if (atPoint != window)
            m_result = QStringLiteral("the window at the drop point is 0x%1, not the test's 0x%2")
                           .arg(atPoint, 0, 16)
                           .arg(window, 0, 16);
        // Two moves: the first enters the window, the second lands on what the entry showed. The
        // release ends the drag whatever the window at the point.
        QWindow* handle = m_window.windowHandle();
        QTest::mouseMove(handle, m_at);
        QTest::mouseMove(handle, m_at + QPoint(1, 0));
        QTest::mouseRelease(handle, Qt::LeftButton, {}, m_at + QPoint(1, 0));
        xcb_ungrab_server(connection);
        xcb_flush(connection);
    }

    QWidget& m_window;
    const QPoint m_at;
    QTimer m_poll;
    QElapsedTimer m_deadline;
    QString m_result;
};

inline bool WaitFor(const std::function<bool()>& condition, int milliseconds = 2000) {
    return QTest::qWaitFor(condition, milliseconds);
}

// Shows a top-level widget and waits until the server has exposed it.
inline ::testing::AssertionResult ShowExposed(QWidget& widget) {
    widget.show();
    if (!QTest::qWaitForWindowExposed(&widget))
        return ::testing::AssertionFailure() << "the window was never exposed";
    return ::testing::AssertionSuccess();
}

// The windows a person sees. A widget carried by a graphics scene item stays a visible top-level
// in Qt's terms (Qt requires a parentless widget and keeps it off the screen), so it is left out.
inline QWidgetList ScreenWindows() {
    QWidgetList windows;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->isVisible() && !widget->testAttribute(Qt::WA_DontShowOnScreen))
            windows.append(widget);
    return windows;
}

// The pointer moves here are handed to this program's own input handling, as the window system
// would deliver them, without moving the server's pointer: a test's hover stays where it put it
// whatever its other windows or a real drag of its own did to the server's pointer.

// Moves this program's pointer onto a point of the widget and waits until the widget knows it is
// under it.
inline ::testing::AssertionResult HoverOver(QWidget& widget, const QPoint& point) {
    QWidget* window = widget.window();
    const QPoint local = widget.mapTo(window, point);
    // Moves inside a window hover its children only once the pointer has entered the window.
    if (!window->underMouse()) {
        QEnterEvent enter{QPointF(local), QPointF(local), QPointF(window->mapToGlobal(local))};
        QCoreApplication::sendEvent(window->windowHandle(), &enter);
    }
    QTest::mouseMove(window->windowHandle(), local);
    if (!WaitFor([&] { return widget.underMouse(); }))
        return ::testing::AssertionFailure() << "the pointer never reached the widget";
    return ::testing::AssertionSuccess();
}

// Moves this program's pointer near the top-left corner of the widget's window, off the widget.
inline ::testing::AssertionResult MoveOff(QWidget& widget) {
    QWidget* window = widget.window();
    // Not (0, 0): a null point means the window's centre to the test library.
    QTest::mouseMove(window->windowHandle(), QPoint(1, 1));
    if (!WaitFor([&] { return !widget.underMouse(); }))
        return ::testing::AssertionFailure() << "the pointer never left the widget";
    return ::testing::AssertionSuccess();
}

// Makes the window the active one. Qt asks the X server for the focus with the time of the last
// event this program heard, and the server ignores a request older than its last focus change, so
// a program that has heard nothing since another window of its own took the focus would ask in
// vain. The focus is therefore given here at the server's own time, as a window manager gives it.
inline ::testing::AssertionResult Activate(QWidget& window) {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 == nullptr || !window.isVisible())
        return ::testing::AssertionFailure() << "the window is not shown on the X server";
    xcb_connection_t* connection = x11->connection();
    xcb_set_input_focus(connection, XCB_INPUT_FOCUS_PARENT, static_cast<xcb_window_t>(window.winId()),
                        XCB_CURRENT_TIME);
    xcb_flush(connection);
    if (!QTest::qWaitForWindowActive(&window))
        return ::testing::AssertionFailure() << "the window never became active";
    return ::testing::AssertionSuccess();
}

// Runs a step that needs window to be the active window. Each test program has an X server of its
// own (scripts/own-display), so nothing but the step itself can take the focus: a window that is
// no longer active after it is a failure of the step.
template <class Step>::testing::AssertionResult WhileActive(QWidget& window, Step step) {
    ::testing::AssertionResult result = Activate(window);
    if (!result)
        return result;
    result = step();
    if (result && QApplication::activeWindow() != &window)
        return ::testing::AssertionFailure() << "the window lost the focus during the step";
    return result;
}

inline bool CloseTo(const QColor& actual, const QColor& expected, int tolerance) {
    return std::abs(actual.red() - expected.red()) <= tolerance &&
           std::abs(actual.green() - expected.green()) <= tolerance &&
           std::abs(actual.blue() - expected.blue()) <= tolerance &&
           std::abs(actual.alpha() - expected.alpha()) <= tolerance;
}

inline std::string Describe(const QColor& color) {
    return "(" + std::to_string(color.red()) + ", " + std::to_string(color.green()) + ", " +
           std::to_string(color.blue()) + ", " + std::to_string(color.alpha()) + ")";
}

// The pixel at point of image is expected within tolerance per channel. On failure the picture and
// a copy with the expected colour painted around the point are saved as <name>-actual.png and
// <name>-expected.png.
inline ::testing::AssertionResult PixelIs(const QImage& image, const QPoint& point, const QColor& expected,
                                          int tolerance, const std::string& name) {
    const QColor actual = image.pixelColor(point);
    if (CloseTo(actual, expected, tolerance))
        return ::testing::AssertionSuccess();
    const QString base = QString::fromStdString(name);
    image.save(base + QStringLiteral("-actual.png"));
    QImage marked = image.convertToFormat(QImage::Format_ARGB32);
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            if (marked.rect().contains(point + QPoint(dx, dy)))
                marked.setPixelColor(point + QPoint(dx, dy), expected);
    marked.save(base + QStringLiteral("-expected.png"));
    return ::testing::AssertionFailure()
           << name << ": pixel (" << point.x() << ", " << point.y() << ") is " << Describe(actual)
           << ", expected " << Describe(expected) << " within " << tolerance;
}

// Counts the paint events a widget receives while it lives.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            ++count;
        return false;
    }
};

inline QImage Grab(QWidget& widget) {
    return widget.grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

// The brightest grey level of any pixel: the core of glyphs and lines drawn in a light colour.
inline int Brightest(const QImage& image) {
    int brightest = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            brightest = std::max(brightest, qGray(image.pixel(x, y)));
    return brightest;
}

inline QColor Grey(int level) {
    return QColor(level, level, level);
}

// The grey level of a vertical gradient from top (row 0) to bottom (row h) at the centre of row y.
inline int GreyGradientAt(int top, int bottom, int y, int h) {
    return static_cast<int>(std::lround(top + (bottom - top) * (y + 0.5) / h));
}

// veil drawn over under.
inline QColor Over(const QColor& under, const QColor& veil) {
    const double a = veil.alphaF();
    const auto mix = [a](int below, int above) {
        return static_cast<int>(std::lround(below * (1 - a) + above * a));
    };
    return QColor(mix(under.red(), veil.red()), mix(under.green(), veil.green()),
                  mix(under.blue(), veil.blue()));
}

// A top-level window filled with a known colour, away from the screen's edges, on which widgets
// are placed; what it shows where a widget is includes whatever the widget does not paint.
struct BackgroundWindow {
    static inline const QColor kColor{20, 40, 60};
    QWidget window;
    explicit BackgroundWindow(const QSize& size = QSize(260, 140)) {
        window.setAutoFillBackground(true);
        QPalette palette = window.palette();
        palette.setColor(QPalette::Window, kColor);
        window.setPalette(palette);
        window.resize(size);
        window.move(400, 300);
    }
    template <class W> W* Add(W* child, const QPoint& at = QPoint(10, 10)) {
        child->setParent(&window);
        child->move(at);
        return child;
    }
    QImage Picture(QWidget* child) {
        return window.grab(child->geometry()).toImage().convertToFormat(QImage::Format_ARGB32);
    }
};

// A mouse event with its global position, as the X server would deliver it.
inline void SendMouse(QWidget* target, QEvent::Type type, const QPoint& local, Qt::MouseButtons buttons) {
    QMouseEvent event(type, QPointF(local), QPointF(target->mapToGlobal(local)),
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

// A wheel turn at local, delivered as the window system's are: spontaneous, so that a widget that
// ignores it hands it on to its parents.
inline void Wheel(QWidget* target, const QPoint& local, int delta, Qt::KeyboardModifiers modifiers) {
    QWheelEvent event(QPointF(local), QPointF(target->mapToGlobal(local)), QPoint(), QPoint(0, delta),
                      Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
    QSpontaneKeyEvent::setSpontaneous(&event);
    qApp->notify(target, &event);
}

// Press at from, one move by by, release there. The target may move during the drag: the later
// global positions are taken from the press's.
inline void Drag(QWidget* target, const QPoint& from, const QPoint& by) {
    const QPoint globalFrom = target->mapToGlobal(from);
    SendMouse(target, QEvent::MouseButtonPress, from, Qt::LeftButton);
    QMouseEvent move(QEvent::MouseMove, QPointF(from + by), QPointF(globalFrom + by), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &move);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(from + by), QPointF(globalFrom + by),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(target, &release);
}

} // namespace kittest
