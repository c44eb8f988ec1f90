#pragma once
// The column of tool buttons at a viewer panel's left. It holds the tool choice as the user sees
// it: a click or a tool's shortcut checks a tool and announces it; a pane that switched its tool by
// itself (a middle-button drag, a double click, Escape) only has the button follow, silently.

#include <settings/LorvexAppApi.h>

#include <QList>
#include <QWidget>

class QAction;
class QActionGroup;

namespace oxel::ui::common {
class ShortcutsController;
class ToolButtonGroup;
} // namespace oxel::ui::common

namespace oxel::ui::viewer {

class LORVEX_APP_API ViewerToolBar : public QWidget {
    Q_OBJECT

public:
    // The shortcuts controller gives the key texts of the buttons' texts; it may be null.
    ViewerToolBar(common::ShortcutsController* shortcuts, QWidget* parent = nullptr);
    ~ViewerToolBar() override;

    // 0 the editor sequence (no mask, text or orbit tools), 1 a composite shot (all tools),
    // 2 a layer (no text or orbit tools). A tool hidden by the mode gives way to the selection tool.
    void SetMode(int mode);
    // Checks the tool without announcing it; ids outside the seven tools are ignored.
    void CheckToolMode(int toolModeId);
    const QList<int>& ShortcutIds() const { return m_shortcutIds; }
    // The seven tool actions in button order.
    QList<QAction*> ToolActions() const;
    common::ToolButtonGroup* Buttons() const { return m_buttons; }

signals:
    void ToolModeChanged(int toolModeId);

public slots:
    void SlotShortcutTriggered(int id);

private slots:
    void SlotSetToolMode(QAction* action);

private:
    QAction* ActionOf(int toolModeId) const;
    void Choose(int toolModeId);

    QList<int> m_shortcutIds;
    QActionGroup* m_group;
    common::ToolButtonGroup* m_buttons;
};

} // namespace oxel::ui::viewer
