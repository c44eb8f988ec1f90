/*
 * Restores a window's saved geometry through Qt, then checks the normal geometry against the
 * screens and, where it does not fit, shrinks and moves the window onto one of them.
 */
#include <kit/WindowGeometry.h>

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace oxel::ui::common {

bool RestoreGeometryOnScreens(QWidget& window, const QByteArray& geometry) {
    if (!window.restoreGeometry(geometry))
        return false;
    // A maximised or full-screen window returns to its normal geometry later; that one must fit too.
    const bool normal = !window.isMaximized() && !window.isFullScreen();
    const QRect restored = normal ? window.geometry() : window.normalGeometry();
    QScreen* screen = QGuiApplication::screenAt(restored.center());
    if (screen == nullptr)
        screen = QGuiApplication::primaryScreen();
    if (screen == nullptr || screen->availableVirtualGeometry().contains(restored))
        return true;
    const QRect area = screen->availableGeometry();
    // The size is bounded before the clamps below, because std::clamp needs a lower bound no
    // greater than the upper. In an area 1920 wide starting at 0, a window 800 wide gets a left
    // between 0 and 1120.
    QRect kept(restored.topLeft(), restored.size().boundedTo(area.size()));
    kept.moveLeft(std::clamp(kept.left(), area.left(), area.left() + area.width() - kept.width()));
    kept.moveTop(std::clamp(kept.top(), area.top(), area.top() + area.height() - kept.height()));
    if (!normal)
        window.setWindowState(window.windowState() & ~(Qt::WindowMaximized | Qt::WindowFullScreen));
    window.setGeometry(kept);
    return true;
}

} // namespace oxel::ui::common
