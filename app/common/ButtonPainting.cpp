/*
 * Supplies vertical gradients, the dark inner edge of a pressed shape, and icons that look the
 * same in every state.
 */
#include <common/ButtonPainting.h>

#include <QPainter>
#include <QPen>

namespace oxel::ui::common {

QLinearGradient VerticalGreyGradient(int height, int top, int bottom) {
    return VerticalGradient(height, QColor(top, top, top), QColor(bottom, bottom, bottom));
}

QLinearGradient VerticalGradient(int height, const QColor& top, const QColor& bottom) {
    QLinearGradient gradient(0, 0, 0, height);
    gradient.setColorAt(0.0, top);
    gradient.setColorAt(1.0, bottom);
    return gradient;
}

void DrawPressedShadow(QPainter& painter, int height, int left, int top, int right, int bottom) {
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QColor(43, 43, 43));
    painter.drawLine(left, top, right, top);
    painter.setPen(QColor(53, 53, 53));
    painter.drawLine(left, top + 1, right, top + 1);
    // The sides start below the two top lines, and their grey blends into them: at height 20 the
    // gradient gives 52 + 10 * 2 / 20 = 53 at y = 2, the grey of the second line.
    painter.setPen(
        QPen(QBrush(VerticalGreyGradient(height, 52, 62)), 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter.drawLine(left, top + 2, left, bottom);
    painter.drawLine(right, top + 2, right, bottom);
}

QIcon SinglePictureIcon(const QPixmap& picture) {
    // QIcon makes a greyed picture for a mode that has none, so all four modes are filled, in both
    // states.
    QIcon icon;
    for (const QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled, QIcon::Active, QIcon::Selected})
        for (const QIcon::State state : {QIcon::Off, QIcon::On})
            icon.addPixmap(picture, mode, state);
    return icon;
}

} // namespace oxel::ui::common
