#pragma once
// What the kit's painted buttons and bars share when they draw their faces: the vertical grey
// gradients of raised and pressed faces, the inner shadow of a pressed face, the frame of the
// gradient bars, and the one-picture icon they hand to the style.

#include <settings/LorvexAppApi.h>

#include <QIcon>
#include <QLinearGradient>

class QAbstractButton;
class QPainter;

namespace oxel::ui::common {

// From grey level top at the widget's top to bottom at its height.
QLinearGradient VerticalGreyGradient(int height, int top, int bottom);
QLinearGradient VerticalGradient(int height, const QColor& top, const QColor& bottom);

// The shadow inside a pressed face: a line of 43 grey at row top from left to right, one of 53 grey
// under it, and side lines graded 52 to 62 from row top + 2 down to row bottom.
void DrawPressedShadow(QPainter& painter, int height, int left, int top, int right, int bottom);

// The face of the large picture and command buttons over the whole widget of that size: pressed
// (sunken gradient with its shadow), raised (lighter while under the mouse, with a faint inner
// line) or disabled (raised, no inner line), always in a border-grey outline.
enum class PanelFace { Pressed, Raised, RaisedOver, Disabled };
// The face for the button's state now: pressed while down or on.
PanelFace PanelFaceOf(const QAbstractButton& button);
void DrawPanelFace(QPainter& painter, const QSize& size, PanelFace face);

// The frame of the kit's gradient bars (the levels bar, the colour gradient): a dark grey outline
// (border grey when disabled) around width columns from column left + 1, from row 0 down to row
// bottom, and a lighter line under it.
LORVEX_APP_API void DrawBarFrame(QPainter& painter, int left, int width, int bottom, bool enabled);

// An icon that shows one picture whatever its mode and state: the face a button chose for itself,
// handed to the style so that the style does not grey it a second time.
QIcon SinglePictureIcon(const QPixmap& picture);

} // namespace oxel::ui::common
