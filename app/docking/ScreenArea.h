#pragma once
// Where a window goes on a screen, for the main window and the floating containers alike. Inline,
// so that the libraries above the docking use them without an export from it.

#include <QRect>
#include <QScreen>

#include <algorithm>

namespace oxel::ui {

// Where a maximised window goes on a screen: its work area.
inline QRect MaximisedGeometry(const QScreen* screen) {
    return screen != nullptr ? screen->availableGeometry() : QRect();
}

// The window moved, and shrunk where it is larger, to lie within area.
inline QRect KeptOnArea(const QRect& window, const QRect& area) {
    if (!area.isValid())
        return window;
    QRect kept(window.topLeft(), window.size().boundedTo(area.size()));
    kept.moveLeft(std::clamp(kept.left(), area.left(), area.right() + 1 - kept.width()));
    kept.moveTop(std::clamp(kept.top(), area.top(), area.bottom() + 1 - kept.height()));
    return kept;
}

} // namespace oxel::ui
