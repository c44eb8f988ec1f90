/*
 * Takes over one control, the rubber band, and only when the option really is a rubber band's; all
 * others go on to the wrapped Fusion style.
 */
#include <kit/RubberBandStyle.h>

#include <QPainter>
#include <QStyleFactory>
#include <QStyleOptionRubberBand>

namespace oxel::ui::common {

RubberBandStyle::RubberBandStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

void RubberBandStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                                  const QWidget* widget) const {
    if (element != CE_RubberBand || qstyleoption_cast<const QStyleOptionRubberBand*>(option) == nullptr) {
        QProxyStyle::drawControl(element, option, painter, widget);
        return;
    }
    painter->save();
    painter->setPen(QPen(QBrush(QColor(255, 255, 255, 255)), 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter->setBrush(QColor(255, 255, 255, 64));
    // A pen one pixel wide draws a rectangle's right and bottom edges one pixel further out, so
    // the rectangle is shrunk to keep them inside.
    painter->drawRect(option->rect.adjusted(0, 0, -1, -1));
    painter->restore();
}

} // namespace oxel::ui::common
