#pragma once
// The layout of docked containers, container groups and the splitters between them: a splitter
// stands between every two neighbours. Items are told apart by their exact class and found by
// their identifiers.

#include <docking/BaseLayout.h>
#include <settings/LorvexAppApi.h>

#include <model/KtIDMetaType.h>

#include <kcore/KtID.h>

#include <memory>

class QXmlStreamWriter;

namespace oxel::ui {

class LORVEX_APP_API ContainerLayout : public BaseLayout {
    Q_OBJECT

public:
    ContainerLayout(QWidget* parent, const QMargins& margins);
    ~ContainerLayout() override;

    // The size of the item at index; (-1, -1) out of range.
    QSize ItemSize(int index) const;
    // Gives the neighbours of the splitter at index new stretches, unless the one that would shrink
    // is already at its minimum.
    void SetNeighbourStretches(int index, double before, double after);
    double StretchAt(int index) const;
    int Orientation() const { return m_orientation; }
    int Spacing() const { return m_spacing; }
    void SetSpacing(int spacing);

    // A splitter (made on splitterParent) first when the layout holds an item, then the widget.
    void AppendWidget(QWidget* widget, QWidget* splitterParent, double stretch);
    // The widget lands at index with a new splitter after it.
    void InsertWidgetBefore(int index, QWidget* widget, double stretch);
    // The widget lands after the item at index, behind a new splitter.
    void InsertWidgetAfter(int index, QWidget* widget, double stretch);
    // Appends an entry taken from another layout (behind a new splitter when this one holds an
    // item); its widget moves to parent and shows.
    void AppendEntry(std::unique_ptr<LayoutEntry> entry, QWidget* parent);
    // Takes out the entry of the item with the identifier, stretch and all; null when none has it.
    std::unique_ptr<LayoutEntry> TakeEntryById(const kcore::KtID& id);
    // The container, group or splitter with the identifier among this layout's own items.
    QWidget* FindById(const kcore::KtID& id) const;
    int IndexOfId(const kcore::KtID& id) const;
    // The first item's identifier when it is a container or a group; null otherwise.
    kcore::KtID FirstItemId() const;
    // Turns this layout's own splitters (not those of nested groups), then stores the orientation.
    void SetOrientation(int orientation);
    // Every entry, in order, to the end of target (no splitter at the seam); target's widgets move
    // to parent and show, its splitters take its orientation.
    void MoveAllTo(ContainerLayout* target, QWidget* parent);
    // Takes out and deletes later the splitter beside the item with the identifier: the nearest one
    // before it, or after it for the first item. Nothing while the layout holds a single item.
    void RemoveSplitterBeside(const kcore::KtID& id);
    void ShowAll();
    // Containers and groups in layout order with their stretches; splitters are not written.
    void WriteXml(QXmlStreamWriter& writer) const;
    int MarginLeft() const { return m_marginLeft; }
    int MarginTop() const { return m_marginTop; }
    int MarginRight() const { return m_marginRight; }
    int MarginBottom() const { return m_marginBottom; }
    void ShowSplitters();
    // Puts the first item of the group in the group's place and deletes the group later.
    void UnwrapGroup(const kcore::KtID& groupId);
    // Unwraps every group that holds a single item, and looks into the others.
    void CollapseGroups();
    // A lone group at the top gives this layout its contents; otherwise lone groups collapse.
    void Simplify();
    // How deep groups nest in this layout: 0 when it holds none, 1 when its groups hold none.
    int GroupLevels() const;

    // The identifier of a container, group or splitter; null for any other widget.
    static kcore::KtID ItemId(const QWidget* widget);

private:
    QWidget* WidgetAt(int index) const;
};

} // namespace oxel::ui
