#pragma once
// The dark theme that every widget of the program draws with: shared colours, brushes, pens and
// fonts (each call returns a fresh value), the conversion between Qt's colours and the document's
// float colours, the number comparison at shown precision, and the override cursor as the kit uses
// it. GUI thread only.

#include <settings/LorvexAppApi.h>

#include <kcore/KtColor.h>

#include <QBrush>
#include <QColor>
#include <QCursor>
#include <QFont>
#include <QPen>
#include <QPointF>

namespace oxel::ui::common {

// 64, 64, 64: window borders and the default outline of buttons and icons.
LORVEX_APP_API QColor BorderGreyColor();
LORVEX_APP_API QPen BorderGreyPen();
// A linear gradient from start to end, 57, 57, 57 to 68, 68, 68.
LORVEX_APP_API QBrush SunkenGradientBrush(const QPointF& start, const QPointF& end);
// 64, 128, 255: selections.
LORVEX_APP_API QColor HighlightBlueColor();
// 122, 122, 122: secondary and disabled text.
LORVEX_APP_API QColor MidGreyColor();
LORVEX_APP_API QColor TranslucentWhiteColor();
LORVEX_APP_API QColor ShadowTintColor();
LORVEX_APP_API QBrush PanelBackgroundBrush();
LORVEX_APP_API QColor WhiteColor();
LORVEX_APP_API QBrush FaintShadeBrush();
// "Trebuchet MS", bold, 10 pixels.
LORVEX_APP_API QFont SmallBoldFont();
// "Trebuchet MS", semi-bold, 12 pixels.
LORVEX_APP_API QFont CaptionFont();
// "Trebuchet MS" at normal weight and the given pixel size.
LORVEX_APP_API QFont NormalFont(int pixelSize);

LORVEX_APP_API kcore::KtColorRGBA_32f ToKtColor(const QColor& color);
// Each channel times 255, the fraction dropped. Channels outside 0 to 1 (bright float colours) are
// clamped, and a channel that is not a number counts as 0, so the result is always a valid colour.
LORVEX_APP_API QColor ToQColor(const kcore::KtColorRGBA_32f& color);

// Whether a and b print alike with that many decimals, rounding as printf's "%.*f" does in the C
// locale (0.125 prints as "0.12"). False for decimals outside 0 to 9.
LORVEX_APP_API bool EqualAtPrecision(double a, double b, int decimals);

// The application's override cursor, one level of it at most: an existing one is changed rather
// than stacked.
LORVEX_APP_API void SetOverrideCursor(const QCursor& cursor);
LORVEX_APP_API void SetOverrideCursorShape(Qt::CursorShape shape);
LORVEX_APP_API void RestoreOverrideCursor();

} // namespace oxel::ui::common
