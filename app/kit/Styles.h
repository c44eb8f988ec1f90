#pragma once
// The small styles that the kit's buttons and large menus install on themselves. Each is a proxy
// over the Fusion style that changes one thing: the buttons draw their keyboard-focus frame inside
// the sides they draw themselves, the large menu shows 48-pixel icons. The platform has one native
// style, so each pair of names (one per former desktop generation) names one class.
//
// A widget that uses one makes its own instance with the Create function, owns it, installs it
// with QWidget::setStyle and, when it goes, sets its style back to none with ResetOwnStyle before
// deleting it.

#include <settings/LorvexAppApi.h>

#include <QProxyStyle>

#include <memory>

namespace oxel::ui::common {

// Draws the focus frame of a ToolButton or a Button; every other primitive is the base style's.
// The frame shows only after keyboard navigation: the style answers SH_UnderlineShortcut with 0,
// as the desktop the look was made for does until the keyboard is used.
class LORVEX_APP_API ButtonFocusStyle : public QProxyStyle {
    Q_OBJECT

public:
    ButtonFocusStyle();
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
    int styleHint(StyleHint hint, const QStyleOption* option = nullptr, const QWidget* widget = nullptr,
                  QStyleHintReturn* returnData = nullptr) const override;
};

class ToolButtonStyleXP : public ButtonFocusStyle {
    Q_OBJECT
};
using ToolButtonStyleVista = ToolButtonStyleXP;

class ButtonStyleXP : public ButtonFocusStyle {
    Q_OBJECT
};
using ButtonStyleVista = ButtonStyleXP;

// The command link button's focus frame, inside all four sides; the base of its pair of names.
class CommandLinkButtonStyleXP : public ButtonFocusStyle {
    Q_OBJECT
};
using CommandLinkButtonStyleVista = CommandLinkButtonStyleXP;

// The flat link-like button: no focus frame at all, every other element the base style's.
class HyperlinkButtonStyleXP : public ButtonFocusStyle {
    Q_OBJECT

public:
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
};

// Small icons of 48 pixels; every other metric is the base style's.
class MenuStyleXP : public QProxyStyle {
    Q_OBJECT

public:
    MenuStyleXP();
    int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                    const QWidget* widget = nullptr) const override;
};
using MenuStyleVista = MenuStyleXP;

std::unique_ptr<QStyle> CreateToolButtonStyle();
std::unique_ptr<QStyle> CreateButtonStyle();
std::unique_ptr<QStyle> CreateMenuStyle();
std::unique_ptr<QStyle> CreateCommandLinkButtonStyle();
std::unique_ptr<QStyle> CreateHyperlinkButtonStyle();
// The plain native style that floating windows install on themselves.
std::unique_ptr<QStyle> CreateWindowStyle();

// Sets the style of widget back to none in its own destructor, before the style it installed on
// itself goes. A widget deleted with its parent is reset after the parent has told the style-sheet
// caches that it is gone: the reset, which polishes the widget again, would parse the style sheets
// of that parent and of its ancestors anew into entries of widgets that are gone, which nothing
// ever removes (tens of kilobytes for each panel closed). A widget inside a window leaves its
// parent first and takes the application's style sheet alone; a window keeps its owner.
LORVEX_APP_API void ResetOwnStyle(QWidget& widget);

// The rectangle of a button's focus frame: inside the sides the button draws (bits 1 left,
// 2 right, 4 top, 8 bottom), with bottomInset pixels kept free above a drawn bottom side.
LORVEX_APP_API QRect FocusFrameRect(const QRect& widgetRect, int borderSides, int bottomInset);

} // namespace oxel::ui::common
