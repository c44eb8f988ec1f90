/*
 * Implements the Fusion-based proxy styles that draw the buttons' focus frame and enlarge menu
 * icons, and the functions that hand each caller an instance of its own. A push button is first
 * drawn by the base style with its focus state removed, then the frame is requested as a separate
 * primitive. The shape of that frame comes from the border sides of the widget being drawn.
 */
#include <kit/Styles.h>

#include <kit/Button.h>
#include <kit/ToolButton.h>
#include <kit/UiTheme.h>

#include <QPainter>
#include <QStyleFactory>
#include <QStyleOptionButton>
#include <QStyleOptionFocusRect>
#include <QWidget>

namespace oxel::ui::common {
namespace {

// Makes a new style on each call, because a QProxyStyle takes ownership of its base and two
// proxies cannot share one.
QStyle* FusionBase() {
    return QStyleFactory::create(QStringLiteral("Fusion"));
}

} // namespace

// For a 100 by 30 widget at 0, 0 with all sides drawn and an inset of 2, the edges become 1, 1, 97
// and 27. The right and bottom edges move in even where no side is drawn, since drawRect with a
// one-pixel pen paints one pixel beyond the rectangle there.
QRect FocusFrameRect(const QRect& widgetRect, int borderSides, int bottomInset) {
    QRect frame = widgetRect;
    if (borderSides & 1)
        frame.setLeft(frame.left() + 1);
    if (borderSides & 4)
        frame.setTop(frame.top() + 1);
    frame.setRight(frame.right() - ((borderSides & 2) ? 2 : 1));
    frame.setBottom(frame.bottom() - ((borderSides & 8) ? bottomInset : 1));
    return frame;
}

ButtonFocusStyle::ButtonFocusStyle() : QProxyStyle(FusionBase()) {}

void ButtonFocusStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                     const QWidget* widget) const {
    if (element != PE_FrameFocusRect) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    if (qstyleoption_cast<const QStyleOptionFocusRect*>(option) == nullptr)
        return;
    // This style's own hint is 0, so in practice the keyboard state bit decides.
    if (!(option->state & State_KeyboardFocusChange) && styleHint(SH_UnderlineShortcut, option, widget) == 0)
        return;
    // All four sides, 1 + 2 + 4 + 8, for a widget that is neither of the two button types.
    int sides = 15;
    int bottomInset = 2;
    if (const auto* button = qobject_cast<const Button*>(widget)) {
        sides = button->BorderSides();
        bottomInset = (button->OptionFlags() & 1) ? 3 : 2;
    } else if (const auto* toolButton = qobject_cast<const ToolButton*>(widget)) {
        sides = toolButton->BorderSides();
    }
    painter->save();
    painter->setBackgroundMode(Qt::TransparentMode);
    painter->setBrush(Qt::NoBrush);
    painter->setPen(HighlightPen());
    painter->drawRect(FocusFrameRect(widget != nullptr ? widget->rect() : option->rect, sides, bottomInset));
    painter->restore();
}

void ButtonFocusStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                                   const QWidget* widget) const {
    const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option);
    if (element != CE_PushButton || button == nullptr) {
        QProxyStyle::drawControl(element, option, painter, widget);
        return;
    }
    // The base style marks focus in its own way, or not at all on flat buttons: the frame is drawn
    // here, once.
    QStyleOptionButton unfocused = *button;
    unfocused.state &= ~State_HasFocus;
    QProxyStyle::drawControl(element, &unfocused, painter, widget);
    if (button->state & State_HasFocus) {
        QStyleOptionFocusRect frame;
        // Copies the common option fields, among them the state, whose keyboard bit drawPrimitive
        // tests.
        frame.QStyleOption::operator=(*button);
        // Going through proxy() lets an override in a derived style have its say.
        proxy()->drawPrimitive(PE_FrameFocusRect, &frame, painter, widget);
    }
}

int ButtonFocusStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                                QStyleHintReturn* returnData) const {
    if (hint == SH_UnderlineShortcut)
        return 0;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

// The frame that drawControl asks for ends here too, so the focus leaves no mark on the button.
void HyperlinkButtonStyleXP::drawPrimitive(PrimitiveElement element, const QStyleOption* option,
                                           QPainter* painter, const QWidget* widget) const {
    if (element == PE_FrameFocusRect)
        return;
    ButtonFocusStyle::drawPrimitive(element, option, painter, widget);
}

MenuStyleXP::MenuStyleXP() : QProxyStyle(FusionBase()) {}

int MenuStyleXP::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const {
    if (metric == PM_SmallIconSize)
        return 48;
    return QProxyStyle::pixelMetric(metric, option, widget);
}

void ResetOwnStyle(QWidget& widget) {
    if (!widget.isWindow())
        widget.setParent(nullptr);
    // The widget falls back to the application's style. setStyle does not own or delete the
    // previous style, so that remains the caller's to destroy afterwards.
    widget.setStyle(nullptr);
}

std::unique_ptr<QStyle> CreateToolButtonStyle() {
    return std::make_unique<ToolButtonStyleXP>();
}

std::unique_ptr<QStyle> CreateButtonStyle() {
    return std::make_unique<ButtonStyleXP>();
}

std::unique_ptr<QStyle> CreateMenuStyle() {
    return std::make_unique<MenuStyleXP>();
}

std::unique_ptr<QStyle> CreateCommandLinkButtonStyle() {
    return std::make_unique<CommandLinkButtonStyleXP>();
}

std::unique_ptr<QStyle> CreateHyperlinkButtonStyle() {
    return std::make_unique<HyperlinkButtonStyleXP>();
}

// Plain Fusion without a proxy around it, so the returned pointer owns it directly.
std::unique_ptr<QStyle> CreateWindowStyle() {
    return std::unique_ptr<QStyle>(FusionBase());
}

} // namespace oxel::ui::common
