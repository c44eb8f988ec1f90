#pragma once
// Window geometry from outside the program (a project's floating windows, the user's settings),
// as QWidget::saveGeometry wrote it. Qt restores whatever size the bytes name, up to 16,777,215
// pixels a side, and a window shown at 2^30 x 2^30 pixels asks for gigabytes of backing store.

#include <settings/LorvexAppApi.h>

#include <QByteArray>

class QWidget;

namespace oxel::ui::common {

// QWidget::restoreGeometry, then a window that lies on no screen's available area (the virtual
// desktop of the screen nearest its centre) is brought onto the screen nearest its centre: its
// size bounded by that screen's available area, moved inside it, and no longer maximised or full
// screen. False, with the window as it was, when Qt does not take the bytes.
LORVEX_APP_API bool RestoreGeometryOnScreens(QWidget& window, const QByteArray& geometry);

} // namespace oxel::ui::common
