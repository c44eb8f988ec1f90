/*
 * Draws the docking hint over a panel: a dimmed ground, a centre picture and four direction icons,
 * with the chosen zone lit. The zone and active setters merely store their value, so whoever
 * changes them has to ask for a repaint. IconRect, EdgeRect and paintEvent share one table of
 * rectangles, which LayOut rebuilds when the size it was made for differs from the present one.
 * Zones run 0 top, 1 right, 2 bottom, 3 left, the order of the icon names.
 */
#include <docking/PanelOverlay.h>

#include <QPainter>

namespace oxel::ui {

namespace {

const char* const kIcons[4] = {
    ":/Icons/Special/add_container_north.png", ":/Icons/Special/add_container_east.png",
    ":/Icons/Special/add_container_south.png", ":/Icons/Special/add_container_west.png"};

} // namespace

PanelOverlay::PanelOverlay(QWidget* panel)
    : QWidget(panel), m_arrows(QStringLiteral(":/Icons/Special/drop_container_arrows.png")) {
    setPalette(QPalette(QColor(Qt::transparent)));
    // Pointer and drag events have to reach the panel underneath, which this child covers.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    hide();
}

PanelOverlay::~PanelOverlay() = default;

QRect PanelOverlay::IconRect(int zone) const {
    if (m_laidOutFor != size())
        LayOut();
    return zone >= 0 && zone < 4 ? m_zones[static_cast<size_t>(zone)].iconRect : QRect();
}

QRect PanelOverlay::EdgeRect(int zone) const {
    if (m_laidOutFor != size())
        LayOut();
    return zone >= 0 && zone < 4 ? m_zones[static_cast<size_t>(zone)].edgeRect : QRect();
}

void PanelOverlay::resizeEvent(QResizeEvent* event) {
    LayOut();
    QWidget::resizeEvent(event);
}

void PanelOverlay::LayOut() const {
    m_laidOutFor = size();
    const QRect r = rect();
    const int x1 = r.left();
    const int y1 = r.top();
    const int x2 = r.right();
    const int y2 = r.bottom();
    const QPoint centre((x1 + x2) / 2, (y1 + y2) / 2);
    // For a 201 x 101 overlay the centre is (100, 50), so a 32 x 32 icon is centred on (100, 18)
    // for zone 0 and on (132, 50) for zone 1, whose strip covers columns 195 to 200. Zone 0 gets
    // no strip, so its edgeRect stays null.
    for (int zone = 0; zone < 4; ++zone) {
        ZoneEntry& entry = m_zones[static_cast<size_t>(zone)];
        if (entry.icon.isNull())
            entry.icon = QPixmap(QString::fromLatin1(kIcons[zone]));
        QRect icon = entry.icon.rect();
        const int w = icon.width();
        const int h = icon.height();
        switch (zone) {
        case 0:
            icon.moveCenter(centre + QPoint(0, -h));
            break;
        case 1:
            icon.moveCenter(centre + QPoint(w, 0));
            entry.edgeRect = QRect(QPoint(x2 - 5, y1), QPoint(x2, y2));
            break;
        case 2:
            icon.moveCenter(centre + QPoint(0, h));
            entry.edgeRect = QRect(QPoint(x1, y2 - 5), QPoint(x2, y2));
            break;
        default:
            icon.moveCenter(centre + QPoint(-w, 0));
            entry.edgeRect = QRect(QPoint(x1, y1), QPoint(x1 + 5, y2));
            break;
        }
        entry.iconRect = icon;
    }
}

void PanelOverlay::paintEvent(QPaintEvent*) {
    if (!m_active)
        return;
    if (m_laidOutFor != size())
        LayOut();
    QPainter painter(this);
    painter.setPen(Qt::NoPen);
    painter.fillRect(rect(), QColor(32, 32, 32, 128));
    painter.setOpacity(0.5);
    QRect arrows = m_arrows.rect();
    arrows.moveCenter(rect().center());
    painter.drawPixmap(arrows.topLeft(), m_arrows);
    for (int zone = 0; zone < 4; ++zone) {
        const ZoneEntry& entry = m_zones[static_cast<size_t>(zone)];
        // The painter's opacity carries over to the next round, so both branches set it. The
        // initial zone 5 matches none and leaves the four icons dim.
        if (zone == m_zone) {
            painter.setOpacity(1.0);
            painter.fillRect(entry.iconRect, QColor(64, 128, 255, 255));
            if (zone != 0)
                painter.fillRect(entry.edgeRect, QColor(29, 206, 29, 255));
        } else {
            painter.setOpacity(0.5);
        }
        painter.drawPixmap(entry.iconRect, entry.icon);
    }
}

} // namespace oxel::ui
