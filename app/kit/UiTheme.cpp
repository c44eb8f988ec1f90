#include <kit/UiTheme.h>

namespace oxel::ui {

QFont HeadingFont(int pixelSize) {
    QFont font(QStringLiteral("Trebuchet MS"));
    font.setWeight(QFont::DemiBold);
    font.setPixelSize(pixelSize);
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

QColor DarkGreyColor() {
    return QColor(51, 51, 51, 255);
}

QPen HighlightPen() {
    return QPen(QColor(64, 128, 255, 255), 0, Qt::SolidLine);
}

QFont projectscreen::SectionHeadingFont() {
    return HeadingFont(12);
}

} // namespace oxel::ui
