/*
 * Keeps a row or column of containers, groups and splitters as owned LayoutEntry pointers in
 * m_items, so an entry can pass to another layout with its stretch intact. Adding an item to a
 * filled layout also adds a splitter, but taking an entry out leaves one behind;
 * RemoveSplitterBeside has to run before the take, because it finds the item by identifier. Code
 * that edits m_items directly calls MarkDirty afterwards. UnwrapGroup, CollapseGroups and Simplify
 * flatten nesting by moving entries out of a group's layout, and WriteXml walks the nested layouts
 * recursively.
 */
#include <docking/ContainerLayout.h>

#include <docking/Container.h>
#include <docking/ContainerGroup.h>
#include <docking/ContainerSplitter.h>

#include <QWidget>
#include <QXmlStreamWriter>

#include <algorithm>

namespace oxel::ui {

namespace {

// Compares meta-objects by address, so a subclass with its own Q_OBJECT does not match, unlike
// with qobject_cast. The static_cast relies on that match; a null widget gives null.
template <class T> T* Exactly(QWidget* widget) {
    return widget != nullptr && widget->metaObject() == &T::staticMetaObject ? static_cast<T*>(widget)
                                                                             : nullptr;
}

} // namespace

ContainerLayout::ContainerLayout(QWidget* parent, const QMargins& margins) : BaseLayout(parent, margins) {}

ContainerLayout::~ContainerLayout() = default;

QSize ContainerLayout::ItemSize(int index) const {
    // ContainerSplitter asks for index - 1 and index + 1 without checking them, so both ends of
    // the range are tested here.
    if (index < 0 || index >= count())
        return QSize(-1, -1);
    return m_items[static_cast<size_t>(index)]->item->geometry().size();
}

double ContainerLayout::StretchAt(int index) const {
    if (index < 0 || index >= count())
        return 0.0;
    return m_items[static_cast<size_t>(index)]->stretch;
}

void ContainerLayout::SetSpacing(int spacing) {
    m_spacing = spacing;
    MarkDirty();
}

void ContainerLayout::SetNeighbourStretches(int index, double before, double after) {
    // The index is the splitter's own, so an item is needed on both sides; -1 from a failed
    // indexOf also ends here.
    if (index - 1 < 0 || index + 1 >= count())
        return;
    LayoutEntry* first = m_items[static_cast<size_t>(index - 1)];
    LayoutEntry* second = m_items[static_cast<size_t>(index + 1)];
    // Length runs along the layout: width for orientation 1, height otherwise. The widget's actual
    // size is preferred to the geometry of its item.
    const auto length = [this](const LayoutEntry* entry) {
        const QWidget* widget = entry->item->widget();
        const QSize size = widget ? widget->size() : entry->item->geometry().size();
        return m_orientation == 1 ? size.width() : size.height();
    };
    // The minimum sizes below come from m_slots, which must match the current items before it is
    // indexed.
    if (m_dirty)
        SetupGeometry();
    // Only the shrinking side is tested. With a first stretch of 0.5 and a new value of 0.4 the
    // first item shrinks, and the change is dropped if it is already at its minimum; with 0.6 the
    // second item is tested instead.
    if (first->stretch > before) {
        if (length(first) <= m_slots[static_cast<size_t>(index - 1)].minimumSize)
            return;
    } else if (length(second) <= m_slots[static_cast<size_t>(index + 1)].minimumSize) {
        return;
    }
    // Both values are stored together, after the test, so a refused move leaves the pair's sum
    // unchanged.
    first->stretch = before;
    second->stretch = after;
    MarkDirty();
}

kcore::KtID ContainerLayout::ItemId(const QWidget* widget) {
    // The cast only satisfies the signature of Exactly; the widget is not modified.
    auto* w = const_cast<QWidget*>(widget);
    if (const Container* container = Exactly<Container>(w))
        return container->GetID();
    if (const ContainerGroup* group = Exactly<ContainerGroup>(w))
        return group->GetID();
    if (const ContainerSplitter* splitter = Exactly<ContainerSplitter>(w))
        return splitter->GetID();
    return kcore::KtID();
}

// FindById and UnwrapGroup pass on the -1 of an unknown identifier, so this relies on itemAt
// returning null out of range, as Qt requires of a layout.
QWidget* ContainerLayout::WidgetAt(int index) const {
    QLayoutItem* item = itemAt(index);
    return item != nullptr ? item->widget() : nullptr;
}

int ContainerLayout::IndexOfId(const kcore::KtID& id) const {
    // ItemId gives a null identifier for widgets of other classes, so a search for null would
    // otherwise match one of them.
    if (id.IsNull())
        return -1;
    for (int i = 0; i < count(); ++i)
        if (ItemId(WidgetAt(i)) == id)
            return i;
    return -1;
}

void ContainerLayout::AppendWidget(QWidget* widget, QWidget* splitterParent, double stretch) {
    if (count() > 0)
        AddWidget(new ContainerSplitter(m_orientation, splitterParent), 0.0);
    AddWidget(widget, stretch);
}

void ContainerLayout::InsertWidgetBefore(int index, QWidget* widget, double stretch) {
    if (count() == 0) {
        AppendWidget(widget, widget->parentWidget(), stretch);
        return;
    }
    // Both insertions use the same index, so the widget pushes the splitter behind it. Inserting N
    // before index 2 of A, s, B first gives A, s, t, B and then A, s, N, t, B.
    InsertWidget(index, new ContainerSplitter(m_orientation, widget->parentWidget()), 0.0);
    InsertWidget(index, widget, stretch);
}

void ContainerLayout::InsertWidgetAfter(int index, QWidget* widget, double stretch) {
    if (count() == 0) {
        AppendWidget(widget, widget->parentWidget(), stretch);
        return;
    }
    // The widget goes in first and the splitter then takes its place. Inserting N after index 0 of
    // A, s, B gives A, N, s, B and then A, t, N, s, B.
    InsertWidget(index + 1, widget, stretch);
    InsertWidget(index + 1, new ContainerSplitter(m_orientation, widget->parentWidget()), 0.0);
}

void ContainerLayout::AppendEntry(std::unique_ptr<LayoutEntry> entry, QWidget* parent) {
    if (!entry)
        return;
    if (count() > 0)
        AddWidget(new ContainerSplitter(m_orientation, parent), 0.0);
    QWidget* widget = entry->item->widget();
    // From here the list owns the entry, which keeps the stretch it had in its former layout.
    m_items.push_back(entry.release());
    if (widget != nullptr) {
        // Qt hides a widget when its parent is set, hence the show that follows.
        widget->setParent(parent);
        widget->show();
    }
    MarkDirty();
}

std::unique_ptr<LayoutEntry> ContainerLayout::TakeEntryById(const kcore::KtID& id) {
    const int index = IndexOfId(id);
    if (index < 0)
        return nullptr;
    // Ownership passes from the list to the caller; the erase drops just the pointer. The widget
    // keeps its parent until the caller moves it.
    std::unique_ptr<LayoutEntry> entry(m_items[static_cast<size_t>(index)]);
    m_items.erase(m_items.begin() + index);
    MarkDirty();
    return entry;
}

QWidget* ContainerLayout::FindById(const kcore::KtID& id) const {
    return WidgetAt(IndexOfId(id));
}

kcore::KtID ContainerLayout::FirstItemId() const {
    // An empty layout or a leading splitter gives a null identifier, which TakeEntryById turns
    // into a null entry.
    QWidget* first = WidgetAt(0);
    if (Exactly<Container>(first) || Exactly<ContainerGroup>(first))
        return ItemId(first);
    return kcore::KtID();
}

void ContainerLayout::SetOrientation(int orientation) {
    for (int i = 0; i < count(); ++i)
        if (auto* splitter = Exactly<ContainerSplitter>(WidgetAt(i)))
            splitter->SetOrientation(orientation);
    m_orientation = orientation;
    MarkDirty();
}

void ContainerLayout::MoveAllTo(ContainerLayout* target, QWidget* parent) {
    for (LayoutEntry* entry : m_items)
        target->m_items.push_back(entry);
    // The entries now belong to target, so they are dropped here without being deleted. This comes
    // before any widget changes parent, so that this layout no longer holds their items when that
    // happens.
    m_items.clear();
    MarkDirty();
    target->MarkDirty();
    // Runs over all of target's items, not just the new ones, so its earlier widgets also end up
    // under parent.
    for (int i = 0; i < target->count(); ++i) {
        QWidget* widget = target->WidgetAt(i);
        if (widget == nullptr)
            continue;
        if (widget->parentWidget() != parent) {
            widget->setParent(parent);
            widget->show();
        }
        if (auto* splitter = Exactly<ContainerSplitter>(widget))
            splitter->SetOrientation(target->m_orientation);
    }
}

void ContainerLayout::RemoveSplitterBeside(const kcore::KtID& id) {
    if (count() == 1)
        return;
    const int i = IndexOfId(id);
    int found = -1;
    // In A, s, B, t, C the search for B starts at 2 and goes back to s at 1; for A it goes forward
    // from 0 and also finds s. An unknown identifier gives -1 and matches neither branch.
    if (i > 0) {
        for (int j = i; j >= 0 && found < 0; --j)
            if (Exactly<ContainerSplitter>(WidgetAt(j)))
                found = j;
    } else if (i == 0 && i != count() - 1) {
        for (int j = i; j < count() && found < 0; ++j)
            if (Exactly<ContainerSplitter>(WidgetAt(j)))
                found = j;
    }
    if (found >= 0) {
        // takeAt hands over the item, and deleting a widget item does not delete its widget, so
        // the two are disposed of separately.
        QLayoutItem* item = takeAt(found);
        if (QWidget* splitter = item->widget())
            splitter->deleteLater();
        delete item;
    }
    MarkDirty();
}

void ContainerLayout::ShowAll() {
    for (int i = 0; i < count(); ++i)
        if (QWidget* widget = WidgetAt(i))
            widget->show();
}

void ContainerLayout::ShowSplitters() {
    for (int i = 0; i < count(); ++i)
        if (auto* splitter = Exactly<ContainerSplitter>(WidgetAt(i)))
            splitter->show();
}

void ContainerLayout::UnwrapGroup(const kcore::KtID& groupId) {
    const int index = IndexOfId(groupId);
    auto* group = Exactly<ContainerGroup>(WidgetAt(index));
    if (group == nullptr)
        return;
    // An empty group, or one that starts with a splitter, yields no entry and stays as it is.
    // Further items in the group are not moved, which is why CollapseGroups calls this for a count
    // of 1.
    std::unique_ptr<LayoutEntry> first = group->Layout()->TakeEntryById(group->Layout()->FirstItemId());
    if (!first)
        return;
    // The group's own entry and item go; its stretch is dropped.
    delete m_items[static_cast<size_t>(index)];
    QWidget* widget = first->item->widget();
    // The entry replaces the group's in the same slot with its own stretch, so the other indexes
    // do not shift.
    m_items[static_cast<size_t>(index)] = first.release();
    if (widget != nullptr)
        widget->setParent(parentWidget());
    MarkDirty();
    if (widget != nullptr)
        widget->show();
    // The widget has left the group by now; as a child it would be deleted along with it.
    group->deleteLater();
}

void ContainerLayout::CollapseGroups() {
    for (int i = 0; i < count(); ++i) {
        auto* group = Exactly<ContainerGroup>(WidgetAt(i));
        if (group == nullptr)
            continue;
        // Unwrapping swaps one entry for another, so count() and the loop index stay valid.
        if (group->Layout()->count() == 1)
            UnwrapGroup(group->GetID());
        else
            group->Layout()->CollapseGroups();
    }
}

// Takes the deepest branch, not the sum: a group holding a group of plain containers gives 0 + 1
// for the inner one and 1 + 1 = 2 here.
int ContainerLayout::GroupLevels() const {
    int levels = 0;
    for (int i = 0; i < count(); ++i)
        if (auto* group = Exactly<ContainerGroup>(WidgetAt(i));
            group != nullptr && group->Layout() != nullptr)
            levels = std::max(levels, group->Layout()->GroupLevels() + 1);
    return levels;
}

void ContainerLayout::Simplify() {
    if (count() != 1) {
        CollapseGroups();
        return;
    }
    auto* group = Exactly<ContainerGroup>(WidgetAt(0));
    if (group == nullptr)
        return;
    // Holds the group's entry until the function returns, while the list is emptied to receive the
    // group's contents.
    std::unique_ptr<LayoutEntry> groupEntry(m_items.front());
    m_items.clear();
    ContainerLayout* inner = group->Layout();
    if (inner == nullptr) {
        MarkDirty();
        return;
    }
    // The list is empty at this point, so no splitter is turned; the incoming ones come from a
    // layout of this same orientation.
    SetOrientation(inner->m_orientation);
    // Orientation and spacing are taken from the inner layout, but the margins are set to 5 on
    // each side whatever the group had.
    SetMargins(5, 5, 5, 5);
    m_spacing = inner->m_spacing;
    MarkDirty();
    // Out of the group's layout before the widgets leave the group: the toolkit would otherwise
    // take their items out of it while they are already ours.
    std::vector<LayoutEntry*> moved;
    moved.swap(inner->m_items);
    inner->MarkDirty();
    for (LayoutEntry* entry : moved) {
        m_items.push_back(entry);
        if (QWidget* widget = entry->item->widget())
            widget->setParent(parentWidget());
    }
    // Setting a new parent hid the moved widgets.
    ShowAll();
    MarkDirty();
    group->deleteLater();
}

// Writes the items but not this layout's own orientation, spacing and margins; for a nested layout
// the enclosing call has already written them.
void ContainerLayout::WriteXml(QXmlStreamWriter& writer) const {
    for (const LayoutEntry* entry : m_items) {
        QWidget* widget = entry->item ? entry->item->widget() : nullptr;
        // Six significant digits: a stretch of 1/3 is written as 0.333333.
        const QString stretch = QString::number(entry->stretch, 'g', 6);
        // A splitter matches neither cast and is skipped. These casts also accept subclasses,
        // which Exactly would not.
        if (const auto* container = qobject_cast<const Container*>(widget)) {
            writer.writeStartElement(QStringLiteral("Container"));
            writer.writeAttribute(QStringLiteral("IsUndocked"),
                                  container->IsFloating() ? QStringLiteral("1") : QStringLiteral("0"));
            writer.writeAttribute(QStringLiteral("HasFocus"),
                                  container->HasFocusFlag() ? QStringLiteral("1") : QStringLiteral("0"));
            writer.writeAttribute(QStringLiteral("Stretch"), stretch);
            container->WritePanelsXml(writer);
            writer.writeEndElement();
        } else if (const auto* group = qobject_cast<const ContainerGroup*>(widget)) {
            const ContainerLayout* inner = group->Layout();
            writer.writeStartElement(QStringLiteral("ContainerGroup"));
            writer.writeAttribute(QStringLiteral("Stretch"), stretch);
            writer.writeStartElement(QStringLiteral("ContainerLayout"));
            writer.writeAttribute(QStringLiteral("Orientation"), QString::number(inner->Orientation()));
            writer.writeAttribute(QStringLiteral("Spacing"), QString::number(inner->Spacing()));
            writer.writeAttribute(QStringLiteral("MarginsLeft"), QString::number(inner->m_marginLeft));
            writer.writeAttribute(QStringLiteral("MarginsTop"), QString::number(inner->m_marginTop));
            writer.writeAttribute(QStringLiteral("MarginsRight"), QString::number(inner->m_marginRight));
            writer.writeAttribute(QStringLiteral("MarginsBottom"), QString::number(inner->m_marginBottom));
            inner->WriteXml(writer);
            writer.writeEndElement();
            writer.writeEndElement();
        }
    }
}

} // namespace oxel::ui
