/*
 * Fills a square on a transparent pixmap and ends the painter before the pixmap is handed to
 * QIcon.
 */
#include <kit/ColorSwatchIcon.h>

#include <QPainter>
#include <QPixmap>

namespace oxel::ui::common {

QIcon ColorSwatchIcon(const QColor& color) {
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.fillRect(QRect(0, 0, 15, 15), color);
    painter.end();
    return QIcon(pixmap);
}

} // namespace oxel::ui::common
