#pragma once
// The sequence editor's user actions: the timeline's tools and snapping, the edit actions (cut,
// copy, paste, duplicate, rename, reset, remove, select all, link, unlink, ripple delete), fitting
// and centring clips in the frame, the arrow-key nudge, and saving the selected effects as a
// preset. It registers their keyboard shortcuts under the owner's shortcut context and adds them
// to the owning widget; the owner switches the shortcuts of the two lists it hands out. The slots
// hand the edits to SequenceTools, which make the undo steps.

#include <sequence/SequenceModel.h>
#include <settings/LorvexAppApi.h>

#include <model/KtIDMetaType.h>

#include <kcore/KtID.h>
#include <project/TimelineFormats.h>

#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <memory>

class QAction;
class QActionGroup;
class QMenu;
class QPoint;
class QWidget;

namespace oxel::ui::sequence {

class MoveObjectAgent;

class SequenceActions : public QObject {
    Q_OBJECT

public:
    // The tree or the two views may be null; the owner is the widget that carries the shortcuts.
    SequenceActions(const SequenceModelPtr& model, QWidget* propertyTree, QWidget* videoView,
                    QWidget* audioView, const kcore::KtID& shortcutContext, QWidget* owner);
    // A nudge still pending becomes its undo step.
    ~SequenceActions() override;

    SequenceModelPtr Model() const { return m_model; }
    LORVEX_APP_API QActionGroup* ToolActionGroup() const;
    LORVEX_APP_API QAction* SnapAction() const;
    LORVEX_APP_API QAction* MakeCompositeShotAction() const;
    // The three tools, snapping, "Create Preset" and the jump-to-time action.
    LORVEX_APP_API QList<QAction*> ToolShortcutActions() const;
    // Cut, Copy, Paste, Duplicate, Rename, Reset, Remove, Select All, the eight nudges, the
    // jump-to-time action and "Composite Shot Settings...".
    LORVEX_APP_API QList<QAction*> EditShortcutActions() const;
    // The action of that text (untranslated), null when there is none.
    LORVEX_APP_API QAction* FindAction(const QString& text) const;
    QMenu* TransformMenu() const;

    void CheckToolAction(common::SequenceToolMode mode);
    void CheckSnapAction(project::SnapMode mode);

    // Shows the timeline's context menu from the two views' viewports; never takes the event.
    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    void SignalJumpToTimeAction();
    void SignalRenameAction();

public slots:
    void SlotResetAction();
    void SlotRemoveAction();
    void SlotCutAction();
    void SlotCopyAction();
    void SlotPasteAction();
    void SlotPasteOverlay();
    void SlotPasteInsert();
    void SlotPasteCreate();
    void SlotRippleDeleteAction();
    void SlotDuplicateAction();
    void SlotSelectAllAction();
    void SlotCreatePreset();
    void SlotLinkAction();
    void SlotUnlinkAction();
    void SlotPresetDialogFinished(QString folderPath, QString presetName, QList<QVariant> effects,
                                  bool encodeLayer);
    void SlotFitToFrame();
    void SlotConvertToComposition();
    void SlotOpenCompositionSettings();
    void SlotConvertLayerToComp(QString newCompName, std::int32_t convertFromType,
                                std::int32_t convertAttributesType);
    void SlotCenterInFrame();
    void SlotSetToolMode(QAction* action);
    void SlotSetSnapMode();
    void SlotMoveObjectAction(QAction* action);
    void SlotMoveObjectCommit();

private:
    void Paste(int mode);
    void TreeMenu(const QPoint& position, const QPoint& globalPosition);
    void TimelineMenu(QWidget* view, const QPoint& position, const QPoint& globalPosition);

    struct Private;
    std::unique_ptr<Private> m_d;
    SequenceModelPtr m_model;
};

} // namespace oxel::ui::sequence
