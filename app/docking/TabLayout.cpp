#include <docking/TabLayout.h>

#include <docking/AbstractPanel.h>
#include <docking/DockingDrag.h>
#include <docking/Tab.h>

#include <QPainter>

namespace oxel::ui {

TabSpacer::TabSpacer(QWidget* parent) : QWidget(parent) {
    setAcceptDrops(true);
    setFixedWidth(m_width);
}

TabSpacer::~TabSpacer() = default;

void TabSpacer::SetWidth(int width) {
    m_width = width;
    setFixedWidth(width);
}

void TabSpacer::SetGhost(bool show, int offset, const QImage& image) {
    m_showGhost = show;
    m_ghostOffset = offset;
    m_ghostImage = image;
}

void TabSpacer::ResetWidth(bool atEnd) {
    SetWidth(atEnd ? 0 : 5);
    m_showGhost = false;
    repaint();
}

QPixmap TabSpacer::GetCursor(QWidget* source) const {
    return DragCursorPixmap(source);
}

void TabSpacer::paintEvent(QPaintEvent*) {
    if (!m_showGhost)
        return;
    QPainter painter(this);
    painter.setOpacity(0.5);
    painter.drawImage(QPoint(m_ghostOffset, 0), m_ghostImage);
}

TabLayout::TabLayout(QWidget* parent) : BaseLayout(parent, QMargins()) {
    setAlignment(Qt::AlignLeft);
}

TabLayout::~TabLayout() = default;

QWidget* TabLayout::WidgetAt(int index) const {
    QLayoutItem* item = itemAt(index);
    return item ? item->widget() : nullptr;
}

TabSpacer* TabLayout::SpacerAt(int index) const {
    QWidget* widget = WidgetAt(index);
    return IsTabSpacer(widget) ? static_cast<TabSpacer*>(widget) : nullptr;
}

void TabLayout::InsertSpacer(int position) {
    auto* spacer = new TabSpacer(parentWidget());
    spacer->installEventFilter(parentWidget());
    InsertWidget(position, spacer, 0.0);
}

void TabLayout::InsertTab(int position, Tab* tab) {
    if (count() == 0)
        InsertSpacer(-1);
    if (position < 0 || position > count()) {
        // The end: the tab becomes the last, followed by the closing spacer.
        InsertWidget(count(), tab, 0.0);
        InsertSpacer(count());
    } else if (position == count()) {
        InsertSpacer(position);
        InsertWidget(position, tab, 0.0);
    } else {
        InsertWidget(position, tab, 0.0);
        InsertSpacer(position);
    }
    ResetSpacers();
    ShowAllWidgets();
    MarkDirty();
}

void TabLayout::RemoveTab(Tab* tab) {
    const int index = indexOf(tab);
    if (index < 0)
        return;
    int spacerIndex = -1;
    for (int i = index; i < count(); ++i)
        if (SpacerAt(i)) {
            spacerIndex = i;
            break;
        }
    QWidget* spacer = spacerIndex >= 0 ? WidgetAt(spacerIndex) : nullptr;
    // The later index first, so the earlier one still holds.
    if (spacerIndex >= 0)
        delete takeAt(spacerIndex);
    delete takeAt(index);
    for (QWidget* widget : {static_cast<QWidget*>(tab), spacer}) {
        if (!widget)
            continue;
        widget->removeEventFilter(parentWidget());
        widget->hide();
        widget->deleteLater();
    }
    ResetSpacers();
    MarkDirty();
}

void TabLayout::ResetSpacers() {
    const int last = count() - 1;
    for (int i = 0; i <= last; ++i)
        if (TabSpacer* spacer = SpacerAt(i))
            spacer->ResetWidth(i == 0 || i == last);
    MarkDirty();
}

QLayoutItem* TabLayout::FindById(const kcore::KtID& id) const {
    const int index = IndexOfId(id);
    return index >= 0 ? itemAt(index) : nullptr;
}

int TabLayout::IndexOfId(const kcore::KtID& id) const {
    for (int i = 0; i < count(); ++i) {
        QWidget* widget = WidgetAt(i);
        if (IsTab(widget) && static_cast<Tab*>(widget)->TabId() == id)
            return i;
        if (IsTabSpacer(widget) && static_cast<TabSpacer*>(widget)->SpacerId() == id)
            return i;
    }
    return -1;
}

TabSpacer* TabLayout::PreviousSpacer(int index, bool any) const {
    for (int i = std::min(index, count() - 1); i >= 0; --i)
        if (TabSpacer* spacer = SpacerAt(i); spacer && (any || spacer->isVisible()))
            return spacer;
    return nullptr;
}

TabSpacer* TabLayout::NextSpacer(int index, bool any) const {
    for (int i = std::max(index, 0); i < count(); ++i)
        if (TabSpacer* spacer = SpacerAt(i); spacer && (any || spacer->isVisible()))
            return spacer;
    return nullptr;
}

int TabLayout::SpacerIndexBeside(const kcore::KtID& tabId, bool before) const {
    const int index = IndexOfId(tabId);
    if (index < 0)
        return -1;
    TabSpacer* spacer = before ? PreviousSpacer(index, true) : NextSpacer(index, true);
    return spacer ? indexOf(spacer) : -1;
}

QList<Tab*> TabLayout::Tabs() const {
    QList<Tab*> tabs;
    for (int i = 0; i < count(); ++i)
        if (QWidget* widget = WidgetAt(i); IsTab(widget))
            tabs.append(static_cast<Tab*>(widget));
    return tabs;
}

kcore::KtID TabLayout::FirstTabId() const {
    const QList<Tab*> tabs = Tabs();
    return tabs.isEmpty() ? kcore::KtID() : tabs.first()->TabId();
}

kcore::KtID TabLayout::LastTabId() const {
    const QList<Tab*> tabs = Tabs();
    return tabs.isEmpty() ? kcore::KtID() : tabs.last()->TabId();
}

QList<kcore::KtID> TabLayout::PanelIds() const {
    QList<kcore::KtID> ids;
    for (Tab* tab : Tabs())
        if (tab->Panel() && !tab->PanelId().IsNull())
            ids.append(tab->PanelId());
    return ids;
}

void TabLayout::ShowGhost(const kcore::KtID& draggedTabId, const kcore::KtID& targetTabId, bool before,
                          int width, const QImage& image) {
    ResetSpacers();
    const int s = IndexOfId(draggedTabId);
    const int t = IndexOfId(targetTabId);
    if (t < 0)
        return;
    TabSpacer* left = PreviousSpacer(t, true);
    TabSpacer* right = NextSpacer(t, true);
    if (!left || !right)
        return;
    const int l = indexOf(left);
    const int r = indexOf(right);
    const int last = count() - 1;
    if (before) {
        if (s >= 0 && l == s + 1)
            return;
        left->SetWidth(l == 0 ? width + 5 : width + 10);
        left->SetGhost(true, l == 0 ? 0 : 5, image);
        left->repaint();
        right->SetWidth(r == 0 || r == last ? 0 : 5);
        right->SetGhost(false, right->GhostOffset(), QImage());
        right->repaint();
    } else {
        if (s >= 0 && s == r + 1)
            return;
        right->SetWidth(r == last ? width + 5 : width + 10);
        right->SetGhost(true, 5, image);
        right->repaint();
        left->ResetWidth(l == 0 || l == last);
    }
    MarkDirty();
}

void TabLayout::MoveItem(int from, int to) {
    LayoutEntry* entry = m_items[static_cast<size_t>(from)];
    m_items.erase(m_items.begin() + from);
    m_items.insert(m_items.begin() + std::min<int>(to, static_cast<int>(m_items.size())), entry);
}

void TabLayout::MoveTab(const kcore::KtID& targetSpacerId, const kcore::KtID& tabId) {
    const int a = IndexOfId(targetSpacerId);
    const int c = IndexOfId(tabId);
    if (a < 0 || c < 0 || !SpacerAt(a))
        return;
    TabSpacer* following = NextSpacer(c, true);
    if (!following)
        return;
    const int b = indexOf(following);
    if (a == c + 1 || c == a + 1)
        return;
    MoveItem(b, a < b ? a + 1 : a);
    const int e = IndexOfId(targetSpacerId);
    const int f = IndexOfId(tabId);
    MoveItem(f, e < f ? e + 1 : e);
    ShowAllWidgets();
    ResetSpacers();
    MarkDirty();
}

void TabLayout::MoveTabBeside(const kcore::KtID& targetTabId, const kcore::KtID& tabId, bool before) {
    const int t = IndexOfId(targetTabId);
    if (t < 0)
        return;
    TabSpacer* spacer = before ? PreviousSpacer(t, false) : NextSpacer(t, false);
    if (spacer)
        MoveTab(spacer->SpacerId(), tabId);
}

void TabLayout::ShowAllWidgets() {
    for (int i = 0; i < count(); ++i)
        if (QWidget* widget = WidgetAt(i))
            widget->show();
}

} // namespace oxel::ui
