#include <kit/PopLayout.h>

#include <QWidget>

#include <algorithm>

namespace oxel::ui::common {

namespace {

// A width that cannot be negative, whatever an item reports.
int Width(const QSize& size) {
    return std::max(size.width(), 0);
}

bool ExpandsHorizontally(const QLayoutItem* item) {
    return (item->expandingDirections() & Qt::Horizontal) != 0;
}

// An item's own size: its maximum, or its preferred size widened by extra when it expands.
QSize ItemSize(const QLayoutItem* item, int extra) {
    if (!ExpandsHorizontally(item))
        return item->maximumSize();
    const QSize hint = item->sizeHint();
    return QSize(std::max(Width(hint) + extra, 0), hint.height());
}

} // namespace

int UniformMargin(const QLayout& layout) {
    const QMargins margins = layout.contentsMargins();
    const int left = margins.left();
    return margins.top() == left && margins.right() == left && margins.bottom() == left ? left : -1;
}

struct PopLayout::Private {
    int minimumWidth = 0;
    QList<QLayoutItem*> items;
};

PopLayout::PopLayout(const QMargins& margins, int minimumWidth, QWidget* parent)
    : QLayout(parent), m_d(std::make_unique<Private>()) {
    m_d->minimumWidth = minimumWidth;
    setContentsMargins(margins);
}

PopLayout::~PopLayout() {
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void PopLayout::addItem(QLayoutItem* item) {
    m_d->items.append(item);
}

QLayoutItem* PopLayout::itemAt(int index) const {
    return index >= 0 && index < m_d->items.size() ? m_d->items.at(index) : nullptr;
}

QLayoutItem* PopLayout::takeAt(int index) {
    return index >= 0 && index < m_d->items.size() ? m_d->items.takeAt(index) : nullptr;
}

int PopLayout::count() const {
    return m_d->items.size();
}

QSize PopLayout::sizeHint() const {
    return minimumSize();
}

QSize PopLayout::minimumSize() const {
    QSize size(-1, -1);
    for (const QLayoutItem* item : m_d->items)
        size = size.expandedTo(item->minimumSize());
    return QSize(m_d->minimumWidth, size.height() + 2 * UniformMargin(*this));
}

Qt::Orientations PopLayout::expandingDirections() const {
    return Qt::Horizontal;
}

void PopLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    const QMargins margins = contentsMargins();
    const QRect area = rect.adjusted(margins.left(), margins.top(), -margins.right(), -margins.bottom());
    const int gap = spacing();
    const int y = area.top();

    int total = 0;
    int expanding = 0;
    for (int i = 0; i < m_d->items.size(); ++i) {
        const QLayoutItem* item = m_d->items.at(i);
        if (ExpandsHorizontally(item)) {
            total += Width(item->sizeHint());
            ++expanding;
        } else {
            total += Width(item->maximumSize());
        }
        if (i > 0)
            total += gap;
        // Unbounded maximum widths add up past any area: the row cannot fit.
        total = std::min(total, QWIDGETSIZE_MAX);
    }

    int x = area.left();
    if (total <= area.width()) {
        const int extra = expanding > 0 ? (area.width() - total) / expanding : 0;
        for (QLayoutItem* item : m_d->items) {
            const QSize size = ItemSize(item, ExpandsHorizontally(item) ? extra : 0);
            item->setGeometry(QRect(QPoint(x, y), size));
            x += Width(size) + gap;
        }
        return;
    }

    // Each item's rectangle, null for the items that drop off the row.
    QList<QRect> planned;
    bool fits = true;
    int used = 0;
    for (const QLayoutItem* item : m_d->items) {
        const QSize size = ItemSize(item, 0);
        // An item fits while its last column lies inside the area.
        if (fits && x + Width(size) - 1 > area.right())
            fits = false;
        if (fits) {
            planned.append(QRect(QPoint(x, y), size));
            used = x + Width(size) - area.left();
            x += Width(size) + gap;
        } else {
            planned.append(QRect());
        }
    }
    // What the placed items leave, spacing counted only between them; the items after a widened
    // one move right by its extra so that none overlaps the next.
    const int extra = expanding > 0 ? (area.width() - used) / expanding : 0;
    int shift = 0;
    for (int i = 0; i < m_d->items.size(); ++i) {
        QLayoutItem* item = m_d->items.at(i);
        QRect placed = planned.at(i);
        if (placed.isNull()) {
            item->setGeometry(QRect(0, 0, 0, 0));
            // A widget keeps at least its minimum size whatever rectangle it is given: a dropped
            // one is moved out of sight instead of lying over the start of the row.
            if (QWidget* widget = item->widget(); widget != nullptr && !widget->geometry().isEmpty())
                widget->move(-widget->width() - 1, -widget->height() - 1);
            continue;
        }
        placed.translate(shift, 0);
        if (ExpandsHorizontally(item) && !placed.isEmpty()) {
            placed.setWidth(std::max(placed.width() + extra, 0));
            shift += extra;
        }
        item->setGeometry(placed);
    }
}

} // namespace oxel::ui::common
