#pragma once
// Where a window goes on a screen, for the main window and the floating containers alike.

#include <QRect>

class QScreen;

namespace oxel::ui {

// Where a maximised window goes on a screen: its work area.
QRect MaximisedGeometry(const QScreen* screen);
// The window moved, and shrunk where it is larger, to lie within area.
QRect KeptOnArea(const QRect& window, const QRect& area);

} // namespace oxel::ui
