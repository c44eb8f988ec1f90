#pragma once
// What the widget kit's tests share: showing a widget on the X server and waiting until it is
// exposed, moving the real pointer and waiting for the widget to see it, and pixel checks of
// grabbed pictures that leave the actual and the expected picture in the build folder when they
// fail.

#include <QColor>
#include <QCursor>
#include <QImage>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

namespace kittest {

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

// Puts the real pointer on a point of the widget and waits until the widget knows it is under it.
inline ::testing::AssertionResult HoverOver(QWidget& widget, const QPoint& point) {
    QCursor::setPos(widget.mapToGlobal(point));
    if (!WaitFor([&] { return widget.underMouse(); }))
        return ::testing::AssertionFailure() << "the pointer never reached the widget";
    QTest::qWait(20);
    return ::testing::AssertionSuccess();
}

// Moves the real pointer away from every test window.
inline void PointerAway() {
    QCursor::setPos(1900, 1060);
    QTest::qWait(30);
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

inline QImage Grab(QWidget& widget) {
    return widget.grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

} // namespace kittest
