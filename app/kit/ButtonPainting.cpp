#include <kit/ButtonPainting.h>

#include <kit/Theme.h>

#include <kit/UiTheme.h>

#include <QAbstractButton>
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
    painter.setPen(
        QPen(QBrush(VerticalGreyGradient(height, 52, 62)), 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter.drawLine(left, top + 2, left, bottom);
    painter.drawLine(right, top + 2, right, bottom);
}

PanelFace PanelFaceOf(const QAbstractButton& button) {
    if (button.isDown() || button.isChecked())
        return PanelFace::Pressed;
    if (!button.isEnabled())
        return PanelFace::Disabled;
    return button.underMouse() ? PanelFace::RaisedOver : PanelFace::Raised;
}

void DrawPanelFace(QPainter& painter, const QSize& size, PanelFace face) {
    const int w = size.width();
    const int h = size.height();
    const QRect outline(0, 0, w - 1, h - 1);
    painter.setPen(BorderGreyColor());
    switch (face) {
    case PanelFace::Pressed:
        painter.setBrush(VerticalGreyGradient(h, 57, 68));
        painter.drawRect(outline);
        DrawPressedShadow(painter, h, 1, 1, w - 2, h - 2);
        return;
    case PanelFace::Raised:
    case PanelFace::RaisedOver:
        painter.setBrush(face == PanelFace::RaisedOver ? VerticalGreyGradient(h, 106, 95)
                                                       : VerticalGreyGradient(h, 89, 76));
        painter.drawRect(outline);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QColor(255, 255, 255, 38));
        painter.drawRect(1, 1, w - 3, h - 3);
        return;
    case PanelFace::Disabled:
        painter.setBrush(VerticalGreyGradient(h, 89, 76));
        painter.drawRect(outline);
        return;
    }
}

void DrawBarFrame(QPainter& painter, int left, int width, int bottom, bool enabled) {
    const int right = left + width + 1;
    painter.setPen(enabled ? DarkGreyColor() : BorderGreyColor());
    painter.drawLine(left, 0, left, bottom);
    painter.drawLine(left, 0, right, 0);
    painter.drawLine(right, 0, right, bottom);
    painter.drawLine(left, bottom, right, bottom);
    painter.setPen(enabled ? QColor(95, 95, 95) : QColor(86, 86, 86));
    painter.drawLine(left, bottom + 1, right, bottom + 1);
}

QIcon SinglePictureIcon(const QPixmap& picture) {
    QIcon icon;
    for (const QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled, QIcon::Active, QIcon::Selected})
        for (const QIcon::State state : {QIcon::Off, QIcon::On})
            icon.addPixmap(picture, mode, state);
    return icon;
}

} // namespace oxel::ui::common
