#pragma once
// The theme values that the main window's widgets and the common kit share: the heading
// font of captions, buttons and title bars, the outline grey of painted controls without focus, and
// the pen of keyboard-focus frames.

#include <settings/LorvexAppApi.h>

#include <QColor>
#include <QFont>
#include <QPen>

namespace oxel::ui {

// "Trebuchet MS" (the system substitutes its nearest family), semi-bold, at a pixel size.
LORVEX_APP_API QFont HeadingFont(int pixelSize);
// 51, 51, 51.
LORVEX_APP_API QColor DarkGreyColor();
// The selection blue, cosmetic width.
LORVEX_APP_API QPen HighlightPen();

namespace projectscreen {
// The 12-pixel heading font of section titles.
LORVEX_APP_API QFont SectionHeadingFont();
} // namespace projectscreen

} // namespace oxel::ui
