/*
 * Builds the column of tool buttons from one table: the constructor turns each row of kTools into
 * a checkable action of an exclusive group and stores its tool id as the action's data. That id is
 * the key for everything after, since ActionOf finds actions by it. A click reaches
 * SlotSetToolMode through the group's signal, while a shortcut goes through Choose, and both end
 * in ToolModeChanged. CheckToolMode changes the checked action without that signal.
 */
#include <viewer/ViewerToolBar.h>

#include <viewer/AbstractViewModel.h>

#include <kit/ShortcutsController.h>
#include <kit/ToolButtonGroup.h>

#include <QAction>
#include <QActionGroup>
#include <QVBoxLayout>

namespace oxel::ui::viewer {

namespace {

struct ToolEntry {
    int shortcutId;
    const char* icon;
    const char* name;
    int toolModeId;
};

// The row order is the button order and the order of ShortcutIds. The names are only marked for
// translation here and looked up in the constructor, so the context string must be the same in
// both places.
const ToolEntry kTools[] = {
    {common::ShortcutViewerSelectionTool, ":/Icons/16/selection_tool.png",
     QT_TRANSLATE_NOOP("ViewerToolBar", "Selection Tool"), ToolSelection},
    {common::ShortcutViewerHandTool, ":/Icons/16/hand.png", QT_TRANSLATE_NOOP("ViewerToolBar", "Hand Tool"),
     ToolHand},
    {common::ShortcutViewerTextTool, ":/Icons/16/font_family_white.png",
     QT_TRANSLATE_NOOP("ViewerToolBar", "Text Tool"), ToolText},
    {common::ShortcutViewerRectangleMaskTool, ":/Icons/16/layer_shape.png",
     QT_TRANSLATE_NOOP("ViewerToolBar", "Rectangle Mask"), ToolRectangleMask},
    {common::ShortcutViewerEllipseMaskTool, ":/Icons/16/layer_shape_ellipse.png",
     QT_TRANSLATE_NOOP("ViewerToolBar", "Ellipse Mask"), ToolEllipseMask},
    {common::ShortcutViewerFreehandMaskTool, ":/Icons/16/pen_tool.png",
     QT_TRANSLATE_NOOP("ViewerToolBar", "Freehand Mask"), ToolFreehandMask},
    {common::ShortcutViewerOrbitTool, ":/Icons/16/camera_orbit.png",
     QT_TRANSLATE_NOOP("ViewerToolBar", "Orbit"), ToolOrbit},
};

} // namespace

// With a parent widget the group belongs to that parent and not to the tool bar, so the actions
// live as long as the parent does.
ViewerToolBar::ViewerToolBar(common::ShortcutsController* shortcuts, QWidget* parent)
    : QWidget(parent), m_group(new QActionGroup(parent != nullptr ? static_cast<QObject*>(parent) : this)) {
    m_group->setExclusive(true);
    for (const ToolEntry& tool : kTools) {
        m_shortcutIds.append(tool.shortcutId);
        const QString key = shortcuts != nullptr ? shortcuts->ShortcutText(tool.shortcutId) : QString();
        const QString name = QCoreApplication::translate("ViewerToolBar", tool.name);
        // Without a key the text is the name alone, never "Name ()".
        auto* action = new QAction(QIcon(QPixmap(QString::fromLatin1(tool.icon))),
                                   key.isEmpty() ? name : QStringLiteral("%1 (%2)").arg(name, key), m_group);
        // The action joined the group by being constructed with it as parent. Only checkable
        // actions can be checked, so this comes before setChecked.
        action->setCheckable(true);
        action->setData(tool.toolModeId);
        action->setChecked(tool.toolModeId == ToolSelection);
    }
    connect(m_group, &QActionGroup::triggered, this, &ViewerToolBar::SlotSetToolMode);
    m_buttons = new common::ToolButtonGroup(Qt::Vertical, 14, true, 0);
    m_buttons->AddActions(m_group);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_buttons);
}

ViewerToolBar::~ViewerToolBar() = default;

QList<QAction*> ViewerToolBar::ToolActions() const {
    return m_group->actions();
}

// Returns null for an id without a row in kTools. SetMode and Choose use the result unchecked, so
// the ids they pass must be in the table.
QAction* ViewerToolBar::ActionOf(int toolModeId) const {
    for (QAction* action : m_group->actions())
        if (action->data().toInt() == toolModeId)
            return action;
    return nullptr;
}

void ViewerToolBar::SetMode(int mode) {
    for (const int id : {ToolRectangleMask, ToolEllipseMask, ToolFreehandMask})
        ActionOf(id)->setVisible(mode != 0);
    for (const int id : {ToolText, ToolOrbit})
        ActionOf(id)->setVisible(mode == 1);
    if (mode == 1)
        return;
    // Outside mode 1 a checked mask, text or orbit tool falls back to the selection tool and that
    // is announced. In mode 2 this includes the mask tools, although their buttons stay visible.
    for (const int id : {ToolFreehandMask, ToolEllipseMask, ToolRectangleMask, ToolText, ToolOrbit})
        if (ActionOf(id)->isChecked()) {
            Choose(ToolSelection);
            return;
        }
}

void ViewerToolBar::CheckToolMode(int toolModeId) {
    if (QAction* action = ActionOf(toolModeId)) {
        // Blocks what the group emits, not the action's own change signals.
        const QSignalBlocker quiet(m_group);
        action->setChecked(true);
    }
}

// setChecked does not fire the group's triggered signal, so the change has to be announced here.
void ViewerToolBar::Choose(int toolModeId) {
    ActionOf(toolModeId)->setChecked(true);
    emit ToolModeChanged(toolModeId);
}

void ViewerToolBar::SlotShortcutTriggered(int id) {
    for (const ToolEntry& tool : kTools) {
        if (tool.shortcutId != id)
            continue;
        // A tool hidden by SetMode keeps its shortcut id, so its key must be ignored here.
        if (ActionOf(tool.toolModeId)->isVisible())
            Choose(tool.toolModeId);
        return;
    }
}

void ViewerToolBar::SlotSetToolMode(QAction* action) {
    emit ToolModeChanged(action->data().toInt());
}

} // namespace oxel::ui::viewer
