#pragma once
// The row widgets of the effects tree: one CategoryWidget per category row and one ResourceWidget
// per effect, transition or preset row, both drawn by EffectsWidget: the row's grey, the selection
// right of the 22-pixel margin (blue while the panel is active, grey otherwise) and, on resource
// rows, a hover veil.

#include <effects/Resources.h>
#include <settings/LorvexAppApi.h>

#include <QPixmap>
#include <QWidget>

#include <memory>

class QLabel;
class QTreeWidgetItem;

namespace oxel::ui::common {
class Label;
class ToolButton;
} // namespace oxel::ui::common

namespace oxel::ui::effects {

// QTreeWidgetItem types of the tree's rows.
inline constexpr int kCategoryRowType = 3000;
inline constexpr int kResourceRowType = 3001;

// What the rows keep under Qt::UserRole, by column (column 0 holds the sort text as display text).
namespace RowData {
inline constexpr int SortText = 0;
inline constexpr int HiddenByShow = 1;     // bool
inline constexpr int PanelActive = 2;      // bool
inline constexpr int ExpandedBySearch = 3; // bool, category rows
inline constexpr int MatchesSearch = 4;    // bool
inline constexpr int Type = 5;             // ResourceType as int, resource rows
inline constexpr int TreeOrder = 6;        // int, numbered when a drag starts
} // namespace RowData

class EffectsWidget : public QWidget {
public:
    enum Kind : int { CategoryKind = 0, ResourceKind = 1 };

    EffectsWidget(QTreeWidgetItem* row, Kind kind, QWidget* parent = nullptr);
    ~EffectsWidget() override;

    QTreeWidgetItem* Row() const;
    Kind GetKind() const;
    // The pointer is over the row, right of its margin.
    LORVEX_APP_API bool IsHovered() const;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    struct Private;
    std::unique_ptr<Private> m_d;
};

class LORVEX_APP_API ResourceWidget : public EffectsWidget {
public:
    ResourceWidget(QTreeWidgetItem* row, const ResourcePtr& resource, QWidget* parent = nullptr);
    ~ResourceWidget() override;

    const ResourcePtr& GetResource() const;
    common::Label* NameLabel() const;
    QLabel* IconLabel() const;

private:
    struct Private;
    std::unique_ptr<Private> m_d;
};

// The icon of a resource type; a null pixmap for an unknown type.
QPixmap ResourceIcon(ResourceType type);

class CategoryWidget : public EffectsWidget {
    Q_OBJECT

public:
    CategoryWidget(QTreeWidgetItem* row, const CategoryPtr& category, QWidget* parent = nullptr);
    ~CategoryWidget() override;

    const CategoryPtr& GetCategory() const;
    // The arrow and the folder picture follow the row: the tree calls this whenever the row opens
    // or closes, whichever way it did.
    void SetExpanded(bool expanded);
    LORVEX_APP_API common::ToolButton* ArrowButton() const;
    LORVEX_APP_API QLabel* FolderLabel() const;
    common::Label* NameLabel() const;

public slots:
    void SlotExpandCategory(bool expand);

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    struct Private;
    std::unique_ptr<Private> m_d;
};

} // namespace oxel::ui::effects
