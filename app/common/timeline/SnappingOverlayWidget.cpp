/*
 * Holds the same state twice, one Half for the snapped start and one for the end, and each public
 * setter changes just one of them. Painting reads these halves and the two pictures. Because
 * update() only schedules a paint, several changes made in one drag step end up in a single
 * repaint.
 */
#include <common/timeline/SnappingOverlayWidget.h>

#include <kit/ApplicationConstants.h>

#include <QPainter>
#include <QPixmap>

namespace oxel::ui::common {

namespace {

// The shown flag alone decides whether a half is painted. Hiding also parks the line but leaves
// flags, indicators and color as they were.
struct Half {
    SnapFlags flags = 0;
    bool shown = false;
    QPoint line = kSnapIndicatorParking;
    QList<SnapIndicator> indicators;
    QColor color{Qt::transparent};

    void Show(const QPoint& point, const QColor& lineColor) {
        shown = true;
        line = point;
        color = lineColor;
    }
    void Hide() {
        shown = false;
        line = kSnapIndicatorParking;
    }
};

} // namespace

struct SnappingOverlayWidget::Private {
    Half start;
    Half end;
    QPixmap upper{QStringLiteral(":/Icons/Special/upper_snap_indicator.png")};
    QPixmap lower{QStringLiteral(":/Icons/Special/lower_snap_indicator.png")};
    // Must stay declared after upper: members are initialised in declaration order, and this reads
    // the loaded picture. The lower picture's size is not consulted.
    QSize indicatorSize = upper.size();
};

SnappingOverlayWidget::SnappingOverlayWidget(QWidget* parent)
    : QWidget(parent), m_d(std::make_unique<Private>()) {
    setPalette(QPalette(QColor(Qt::transparent)));
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

SnappingOverlayWidget::~SnappingOverlayWidget() = default;

void SnappingOverlayWidget::ShowStartSnap(const QPoint& point, const QColor& color) {
    m_d->start.Show(point, color);
    update();
}

void SnappingOverlayWidget::HideStartSnap() {
    m_d->start.Hide();
    update();
}

void SnappingOverlayWidget::ShowEndSnap(const QPoint& point, const QColor& color) {
    m_d->end.Show(point, color);
    update();
}

void SnappingOverlayWidget::HideEndSnap() {
    m_d->end.Hide();
    update();
}

void SnappingOverlayWidget::SetStartSnapIndicators(const QList<SnapIndicator>& indicators) {
    m_d->start.indicators = indicators;
    // With the half hidden, a paint that comes before the next ShowStartSnap cannot combine the
    // new pictures with the old line.
    m_d->start.shown = false;
}

void SnappingOverlayWidget::SetEndSnapIndicators(const QList<SnapIndicator>& indicators) {
    m_d->end.indicators = indicators;
    m_d->end.shown = false;
}

void SnappingOverlayWidget::SetStartSnapFlags(SnapFlags flags) {
    m_d->start.flags = flags;
}

void SnappingOverlayWidget::SetEndSnapFlags(SnapFlags flags) {
    m_d->end.flags = flags;
}

SnapFlags SnappingOverlayWidget::StartSnapFlags() const {
    return m_d->start.flags;
}

SnapFlags SnappingOverlayWidget::EndSnapFlags() const {
    return m_d->end.flags;
}

QSize SnappingOverlayWidget::IndicatorSize() const {
    return m_d->indicatorSize;
}

void SnappingOverlayWidget::paintEvent(QPaintEvent* event) {
    QWidget::paintEvent(event);
    QPainter painter(this);
    // Without a parent the line falls back to the overlay's own height.
    const int lineHeight = parentWidget() != nullptr ? parentWidget()->height() : height();
    // The end half is painted second, so its line covers the start's where both have the same x.
    for (const Half* half : {&m_d->start, &m_d->end}) {
        if (!half->shown)
            continue;
        for (const SnapIndicator& indicator : half->indicators) {
            if (indicator.type == 0)
                painter.drawPixmap(indicator.position, m_d->upper);
            else if (indicator.type == 1)
                painter.drawPixmap(indicator.position, m_d->lower);
        }
        // The line comes after the pictures and therefore lies over them where they overlap.
        painter.setPen(QPen(half->color, 1));
        const int x = half->line.x();
        painter.drawLine(x, 0, x, lineHeight);
    }
}

} // namespace oxel::ui::common
