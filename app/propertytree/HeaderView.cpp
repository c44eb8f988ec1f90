/*
 * Splits the header of a property tree into a flexible first column and a narrow second one, and
 * paints both. The constructor picks the measures by tree mode; the first show, each resize and
 * each drag of the split then recompute the width of section 0, while Qt stretches section 1 over
 * what remains. These corrections run with the header's signals blocked, so that they do not set
 * off the slot that answers to drags.
 */
#include <propertytree/HeaderView.h>

#include <kit/ScopeGuards.h>
#include <kit/UiTheme.h>
#include <propertytree/PropertyTree.h>

#include <QPainter>
#include <QResizeEvent>

namespace oxel::ui::common {

HeaderView::HeaderView(PropertyTree* tree)
    : QHeaderView(Qt::Horizontal, nullptr), m_tree(tree),
      m_minimumFirstWidth(tree->TreeMode() == PropertyTree::ListMode ? 120 : 80),
      m_height(tree->TreeMode() == PropertyTree::ListMode ? 25 : 10),
      m_secondWidth(tree->TreeMode() == PropertyTree::ListMode ? 123 : 130),
      m_eyeIcon(QStringLiteral(":/Icons/16/eye_disabled.png")),
      m_3dIcon(QStringLiteral(":/Icons/16/layer_3d_disabled.png")) {
    setStretchLastSection(true);
    // The minimum holds for both sections, so in list mode a drag can narrow the second column
    // from 123 to 120 but no further.
    setMinimumSectionSize(m_minimumFirstWidth);
    setFont(HeadingFont(12));
    setStyleSheet(QStringLiteral("background: rgb(77, 77, 77);"));
    connect(this, &QHeaderView::sectionResized, this, &HeaderView::SlotSectionResized);
}

QSize HeaderView::sizeHint() const {
    return QSize(QWIDGETSIZE_MAX, m_height);
}

int HeaderView::LimitedFirstWidth(int first) const {
    // The second column's need is checked last and so wins over the first's minimum: in list mode,
    // a header 200 wide turns 100 into 120 and then into 200 - 123 = 77.
    if (first < m_minimumFirstWidth)
        first = m_minimumFirstWidth;
    if (width() - first < m_secondWidth)
        first = width() - m_secondWidth;
    return first;
}

void HeaderView::showEvent(QShowEvent* event) {
    if (!m_shownOnce) {
        // Only the user's drags of the split answer to the slot.
        SignalBlocker blocker(this);
        resizeSection(0, LimitedFirstWidth(static_cast<int>(width() * 0.5)));
        m_shownOnce = true;
    }
    QWidget::showEvent(event);
}

void HeaderView::resizeEvent(QResizeEvent* event) {
    {
        SignalBlocker blocker(this);
        // Keeps the split in proportion: 150 of 300 becomes 200 of 400. Without a positive old
        // width there is no ratio, and the 0 is raised to the minimum.
        const int oldWidth = event->oldSize().width();
        const int scaled =
            oldWidth > 0 ? static_cast<int>(sectionSize(0) * (double(event->size().width()) / oldWidth)) : 0;
        resizeSection(0, LimitedFirstWidth(scaled));
    }
    QHeaderView::resizeEvent(event);
}

void HeaderView::SlotSectionResized(int logicalIdx, int, int) {
    if (logicalIdx != 0)
        return;
    if (count() < 2)
        return;
    SignalBlocker blocker(this);
    // The parent column is the stretched last one: it is held to its width by giving the rest to
    // the first.
    if (sectionSize(1) > m_secondWidth)
        resizeSection(0, width() - m_secondWidth);
    // In a header 400 wide, sections of 350 and 120 overrun it by 70, so the first goes back to
    // 280.
    if (sectionSize(0) + sectionSize(1) > width())
        resizeSection(0, width() - sectionSize(1));
}

void HeaderView::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const {
    painter->save();
    painter->setPen(QColor(64, 64, 64));
    painter->setBrush(logicalIndex == 0 ? QColor(89, 89, 89) : QColor(77, 77, 77));
    // The pen adds a pixel at the bottom, so the rectangle is shortened by one to keep its lower
    // border inside the section.
    painter->drawRect(rect.adjusted(0, 0, 0, -1));
    if (m_tree->TreeMode() == PropertyTree::ControlsMode) {
        painter->restore();
        return;
    }
    if (logicalIndex == 0) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(QColor(64, 64, 64));
        painter->drawRect(QRect(23, 0, 1, rect.height()));
        painter->drawPixmap(4, 4, m_eyeIcon);
        const QString text = fontMetrics().elidedText(tr("Layer Name"), Qt::ElideRight, rect.width());
        painter->setPen(QColor(191, 191, 191));
        painter->drawText(rect.adjusted(30, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, text);
    } else if (logicalIndex == 1) {
        // Positions count from the right edge. In a section 123 wide that ends at 399, r - 122 =
        // 277 is its left edge.
        const int r = rect.right();
        painter->setPen(Qt::NoPen);
        painter->setBrush(QColor(89, 89, 89));
        painter->drawRect(QRect(r - 122, 1, rect.width(), rect.height() - 1));
        painter->setBrush(QColor(64, 64, 64));
        painter->drawRect(QRect(r - 122, 0, 1, rect.height()));
        painter->drawRect(QRect(r - 99, 0, 1, rect.height()));
        painter->drawPixmap(r - 118, 4, m_3dIcon);
        const QString text = fontMetrics().elidedText(tr("Parent"), Qt::ElideRight, rect.width());
        painter->setPen(QColor(191, 191, 191));
        painter->drawText(QRect(QPoint(r - 90, 0), rect.bottomRight()), Qt::AlignLeft | Qt::AlignVCenter,
                          text);
    }
    painter->restore();
}

} // namespace oxel::ui::common
