#pragma once
// The row of one folder in a tree of preset folders: an expand arrow when the folder has
// subfolders, a folder picture and the name, highlighted right of the arrow area when selected or
// under the pointer. The owning dialog calls SetExpanded whenever the tree item expands or
// collapses, so that the row follows the tree whichever way it changed.

#include <settings/LorvexAppApi.h>

#include <QWidget>

#include <memory>

class QLabel;
class QTreeWidgetItem;

namespace oxel::ui::common {

class Label;
class ToolButton;

class LORVEX_APP_API PresetFolderWidget : public QWidget {
    Q_OBJECT

public:
    PresetFolderWidget(const QString& name, QTreeWidgetItem* item, bool expandable,
                       QWidget* parent = nullptr);
    ~PresetFolderWidget() override;

    void SetExpanded(bool expanded);
    QTreeWidgetItem* FolderItem() const;
    // Null without subfolders.
    ToolButton* ExpandButton() const;
    QLabel* IconLabel() const;
    Label* NameLabel() const;
    bool IsHovered() const;

public slots:
    void SlotExpandFolder(bool expand);

protected:
    bool event(QEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    struct Private;
    std::unique_ptr<Private> m_d;
};

} // namespace oxel::ui::common
