/*
 * Paints a fixed-size push button as a flat icon whose opacity depends on whether the mouse is
 * over it.
 */
#include <kit/WindowStateButton.h>

#include <QPainter>
#include <QStyleOptionButton>

namespace oxel::ui::common {

WindowStateButton::WindowStateButton(const QPixmap& picture, QWidget* parent) : QPushButton(parent) {
    setIcon(QIcon(picture));
    setFixedSize(22, 20);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Maximum);
    setFocusPolicy(Qt::NoFocus);
}

void WindowStateButton::SetPixmap(const QPixmap& picture) {
    setIcon(QIcon(picture));
    update();
}

void WindowStateButton::paintEvent(QPaintEvent*) {
    QStyleOptionButton option;
    initStyleOption(&option);
    // Flat asks the style to leave out the raised button panel, so that the icon stands alone.
    option.features |= QStyleOptionButton::Flat;
    option.icon = icon();
    option.iconSize = iconSize();
    QPainter painter(this);
    // The hover state is read at paint time, which is why enterEvent and leaveEvent must each ask
    // for a repaint.
    painter.setOpacity(underMouse() ? 1.0 : 0.6);
    style()->drawControl(QStyle::CE_PushButton, &option, &painter, this);
}

void WindowStateButton::enterEvent(QEnterEvent* event) {
    QPushButton::enterEvent(event);
    update();
}

void WindowStateButton::leaveEvent(QEvent* event) {
    QPushButton::leaveEvent(event);
    update();
}

} // namespace oxel::ui::common
