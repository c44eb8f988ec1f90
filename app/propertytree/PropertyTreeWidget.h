#pragma once
// The row widget of the property trees: it holds the row's TreeItem and its Qt row, lays out the
// indentation, the expand arrow, the name (a label or a rename-in-place edit) and, in the property
// panels, a reset button, chosen by the object type of the row; it paints the row background and
// decides which mouse events reach the row. Object rows and group headings derive from it.

#include <model/TreeItem.h>
#include <settings/LorvexAppApi.h>

#include <QWidget>

#include <memory>

class QHBoxLayout;
class QTreeWidget;
class QTreeWidgetItem;

namespace oxel::ui::common {

class PropertyTreeInlineEdit;
class PropertyTreeLabel;
class ToolButton;

class LORVEX_APP_API PropertyTreeWidget : public QWidget {
    Q_OBJECT

public:
    PropertyTreeWidget(const TreeItemPtr& item, QTreeWidgetItem* treeItem, int treeMode,
                       QWidget* parent = nullptr);
    ~PropertyTreeWidget() override;

    virtual void SetName(const QString& name);
    virtual void SetControlMode(int mode);
    virtual bool HasChildren() const;
    virtual void SetHighlighted(bool highlighted);

    const TreeItemPtr& TreeItem() const;
    QHBoxLayout* RowLayout() const;
    QTreeWidgetItem* TreeWidgetItem() const;
    QTreeWidget* TreeWidget() const;
    PropertyTreeLabel* NameLabel() const;
    PropertyTreeInlineEdit* NameWidget() const;
    ToolButton* ExpandButton() const;
    ToolButton* ResetButton() const;
    int TreeMode() const;
    void SetExpandButtonChecked(bool checked);
    void UpdateExpandButton();
    void UpdateResetButton();
    PropertyTreeWidget* ParentRowWidget() const;

    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    void SignalResetGroup();

public slots:
    void SlotExpansionChanged(bool isExpanded);
    void SlotResetGroup();

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    // Clears the tree's selection and selects this row, when it is selectable and not selected.
    void SelectRow();

private:
    struct Private;
    std::unique_ptr<Private> m_d;
};

} // namespace oxel::ui::common
