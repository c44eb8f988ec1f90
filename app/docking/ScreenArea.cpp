/*
 * Fits window rectangles to a screen's work area; both functions return a rectangle and move no
 * window.
 */
#include <docking/ScreenArea.h>

#include <QScreen>

#include <algorithm>

namespace oxel::ui {

QRect MaximisedGeometry(const QScreen* screen) {
    return screen != nullptr ? screen->availableGeometry() : QRect();
}

QRect KeptOnArea(const QRect& window, const QRect& area) {
    if (!area.isValid())
        return window;
    // Shrinking first keeps each clamp's upper bound from falling below its lower one.
    QRect kept(window.topLeft(), window.size().boundedTo(area.size()));
    kept.moveLeft(std::clamp(kept.left(), area.left(), area.right() + 1 - kept.width()));
    kept.moveTop(std::clamp(kept.top(), area.top(), area.bottom() + 1 - kept.height()));
    return kept;
}

} // namespace oxel::ui
