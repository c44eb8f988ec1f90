#include <kit/TreeRowHover.h>

#include <QEvent>
#include <QHoverEvent>
#include <QPainter>
#include <QTreeWidgetItem>
#include <QWidget>

namespace oxel::ui::common {

namespace {

const QColor kRowGrey(77, 77, 77);
const QColor kHoverVeil(255, 255, 255, 64);

} // namespace

bool TreeRowHover::Event(QWidget& row, const QTreeWidgetItem& item, QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseMove:
        return !(item.flags() & Qt::ItemIsDragEnabled);
    case QEvent::HoverEnter:
        m_tracking = true;
        break;
    case QEvent::HoverMove:
        if (m_tracking) {
            const bool inside = row.rect()
                                    .adjusted(kMargin, 0, 0, 0)
                                    .contains(static_cast<QHoverEvent*>(event)->position().toPoint());
            if (inside != m_hovered) {
                m_hovered = inside;
                row.update();
            }
        }
        break;
    case QEvent::HoverLeave:
    case QEvent::Leave:
        m_tracking = false;
        m_hovered = false;
        row.update();
        break;
    default:
        break;
    }
    return false;
}

void TreeRowHover::Paint(QWidget& row, const QColor& selection, bool veiled) const {
    QPainter painter(&row);
    painter.setPen(Qt::NoPen);
    painter.fillRect(row.rect(), kRowGrey);
    const QRect highlighted = row.rect().adjusted(kMargin, 0, 0, -1);
    if (selection.isValid())
        painter.fillRect(highlighted, selection);
    if (veiled && m_hovered)
        painter.fillRect(highlighted, kHoverVeil);
}

} // namespace oxel::ui::common
