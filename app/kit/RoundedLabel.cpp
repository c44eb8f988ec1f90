/*
 * Fixes the label's height and font, then replaces QLabel's own drawing with a rounded shape from
 * which the outline of the text has been cut.
 */
#include <kit/RoundedLabel.h>

#include <kit/Theme.h>

#include <QPainter>
#include <QPainterPath>

namespace oxel::ui::common {

RoundedLabel::RoundedLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
    setStyleSheet(QStringLiteral("padding: 0px 4px 0px 4px;"));
    setFixedHeight(14);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Maximum);
    setFont(NormalFont(10));
}

void RoundedLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath letters;
    letters.addText(QPointF(6, height() - 3), font(), text());
    QPainterPath pill;
    // The radius of 7 is half the fixed height of 14, so both ends are half circles.
    pill.addRoundedRect(QRectF(rect()), 7, 7, Qt::AbsoluteSize);
    painter.setPen(Qt::NoPen);
    painter.fillPath(pill.subtracted(letters), QColor(255, 255, 255, 128));
}

} // namespace oxel::ui::common
