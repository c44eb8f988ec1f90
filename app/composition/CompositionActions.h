#pragma once
// The composite shot's actions, as the composition panel makes them and hands them to the model.
// This first form carries the signals, slots and operations that the model and the panel reach,
// and records the calls it receives; the action sets, menus and their behaviour come with the
// composition actions themselves behind the same names.

#include <kcore/KtID.h>

#include <QAction>
#include <QActionGroup>
#include <QObject>
#include <QPoint>
#include <QStringList>

#include <memory>

namespace oxel::ui::common {
class TreeItem;
}

namespace oxel::ui::composition {

class CompositionModel;

class CompositionActions : public QObject {
    Q_OBJECT

public:
    CompositionActions(const std::shared_ptr<CompositionModel>& model, QWidget* parent,
                       const kcore::KtID& panel);
    ~CompositionActions() override;

    QActionGroup* NewLayerActions() const;
    QActionGroup* ToolModeActions() const;
    QAction* SnappingAction() const;
    // The operations that stay live while text is being edited.
    QAction* CutAction() const;
    QAction* CopyAction() const;
    QAction* PasteAction() const;
    QAction* SelectAllAction() const;
    // The actions whose shortcuts follow the panel's activity.
    QList<QAction*> PanelActions() const;
    // The actions whose shortcuts are off while text is being edited. Whoever owns the panel
    // switches them; the actions object never does.
    QList<QAction*> SuspendedWhileTyping() const;
    void CheckToolMode(int mode);
    void CheckSnapMode(int mode);
    void ShowContextMenu(int type, const std::shared_ptr<common::TreeItem>& row,
                         const QPoint& globalPosition);
    // Switches the key frames of the selected animatable property rows on or off at the playhead.
    void ToggleKeyFrames();

    // What was asked of the actions so far, one line per call, for the callers' tests.
    const QStringList& Calls() const { return m_calls; }
    // The row and position of the last context menu asked for.
    const std::shared_ptr<common::TreeItem>& MenuRow() const { return m_menuRow; }
    const QPoint& MenuPosition() const { return m_menuPosition; }

signals:
    void SignalJumpToTime();
    void SignalOpenNewLayerMenu();
    void SignalPrevKeyFrame();
    void SignalNextKeyFrame();
    void SignalToggleKeyFrame();
    void SignalSetKeyFrameInterpolation(QAction* action);
    // A rename in place of the current row of the shot's property trees.
    void SignalRename();

public slots:
    void SlotShowCompositionSettings();
    void SlotSetLayerMotionBlur(bool enabled);
    void SlotConvertToComposition();
    void SlotSetProperties();
    // Resets the selected objects of the shot, as one undo step.
    void SlotResetSelection();

private:
    std::weak_ptr<CompositionModel> m_model;
    kcore::KtID m_panel;
    QActionGroup* m_newLayerActions;
    QActionGroup* m_toolModeActions;
    QAction* m_snapping;
    QList<QAction*> m_operationActions;
    QStringList m_calls;
    std::shared_ptr<common::TreeItem> m_menuRow;
    QPoint m_menuPosition;
};

using CompositionActionsPtr = std::shared_ptr<CompositionActions>;

} // namespace oxel::ui::composition
