#include "ContainerLayout.h"

#include <QWidget>

namespace oxel::ui {

ContainerLayout::ContainerLayout(QWidget* parent, const QMargins& margins) : BaseLayout(parent, margins) {}

ContainerLayout::~ContainerLayout() = default;

QSize ContainerLayout::ItemSize(int index) const {
    if (index < 0 || index >= count())
        return QSize(-1, -1);
    return m_items[static_cast<size_t>(index)]->item->geometry().size();
}

double ContainerLayout::StretchAt(int index) const {
    if (index < 0 || index >= count())
        return 0.0;
    return m_items[static_cast<size_t>(index)]->stretch;
}

void ContainerLayout::SetNeighbourStretches(int index, double before, double after) {
    if (index - 1 < 0 || index + 1 >= count())
        return;
    LayoutEntry* first = m_items[static_cast<size_t>(index - 1)];
    LayoutEntry* second = m_items[static_cast<size_t>(index + 1)];
    const auto length = [this](const LayoutEntry* entry) {
        const QWidget* widget = entry->item->widget();
        const QSize size = widget ? widget->size() : entry->item->geometry().size();
        return m_orientation == 1 ? size.width() : size.height();
    };
    if (m_dirty)
        SetupGeometry();
    if (first->stretch > before) {
        if (length(first) <= m_slots[static_cast<size_t>(index - 1)].minimumSize)
            return;
    } else if (length(second) <= m_slots[static_cast<size_t>(index + 1)].minimumSize) {
        return;
    }
    first->stretch = before;
    second->stretch = after;
    MarkDirty();
}

} // namespace oxel::ui
