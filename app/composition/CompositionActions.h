#pragma once
// Every action of one open composite shot (tools, snapping, new layers, layer attributes, key-frame
// navigation and interpolation, clipboard and selection operations, presets, moving layers by key),
// its context menu, and the slots that act on the shot through its model's undo commands. The
// composite-shot panel makes it and hands the only lasting reference to the model; the object keeps
// the model only weakly.

#include <kit/ScopedActionHider.h>
#include <model/AssetInfo.h>
#include <model/KtIDMetaType.h>
#include <model/LayerSettingsInfo.h>
#include <settings/LorvexAppApi.h>

#include <kcore/KtID.h>

#include <QAction>
#include <QActionGroup>
#include <QList>
#include <QMenu>
#include <QObject>
#include <QPoint>
#include <QVariant>

#include <cstdint>
#include <memory>

namespace oxel::ui::common {
class TreeItem;
}

namespace oxel::ui::composition {

class CompositionModel;

// True when |a - b| <= 0.00001 x min(|a|, |b|); 0 equals only 0.
LORVEX_APP_API bool IsNearlyEqual(float a, float b);

class LORVEX_APP_API CompositionActions : public QObject {
    Q_OBJECT

public:
    // The only shared pointer to the new object, for CompositionModel::SetActions. scope: the
    // panel's key under which the shortcuts controller files the actions.
    static std::shared_ptr<CompositionActions> Create(const std::shared_ptr<CompositionModel>& model,
                                                      QWidget* panel, const kcore::KtID& scope);
    CompositionActions(const std::shared_ptr<CompositionModel>& model, QWidget* panel,
                       const kcore::KtID& scope);
    // Commits a move by key still under way.
    ~CompositionActions() override;

    std::shared_ptr<CompositionModel> Model() const;

    QActionGroup* InsertLayerGroup() const;
    QActionGroup* ToolModeGroup() const;
    QAction* SnapAction() const;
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
    // Show what the model reports; values they do not know change nothing.
    void SyncToolMode(int mode);
    void SyncSnapMode(int mode);

    // The context menu for an object kind (a DataType code) and the row it was opened on, run at
    // the screen position; a kind without entries, or without a selection where it needs one, shows
    // nothing.
    void ShowContextMenu(int type, const std::shared_ptr<common::TreeItem>& row,
                         const QPoint& globalPosition);
    // The context menu as ShowContextMenu runs it: while the returned guard lives only the kind's
    // entries are visible and Cut, Paste and Reset are enabled as the selection allows; when it
    // ends every entry is visible and enabled again. Null when the kind shows no menu.
    class PreparedMenu {
    public:
        PreparedMenu(const QList<QAction*>& disabled, const QList<QAction*>& entries)
            : m_disabled(disabled), m_hidden(entries) {}

    private:
        common::ScopedActionDisabler m_disabled;
        common::ScopedActionHider m_hidden;
    };
    std::unique_ptr<PreparedMenu> PrepareContextMenu(int type, const std::shared_ptr<common::TreeItem>& row);
    QMenu* ContextMenu() const;

    // Switches the key frames of the selected animatable property rows on or off at the playhead.
    void ToggleKeyFrames();

signals:
    void SignalJumpToTime();
    void SignalOpenNewLayerMenu();
    // A rename in place of the current row of the shot's property trees.
    void SignalRename();
    void SignalSetKeyFrameInterpolation(QAction* action);
    void SignalPrevKeyFrame();
    void SignalNextKeyFrame();
    void SignalToggleKeyFrame();

public slots:
    void SlotResetSelection();
    void SlotRemoveSelection();
    void SlotCutSelection();
    void SlotCopySelection();
    void SlotPaste();
    void SlotSelectAll();
    void SlotDuplicateSelection();
    // The action's data is the new layer's LayerType.
    void SlotInsertLayer(QAction* action);
    void SlotInsertSolidAsset(const kcore::KtID&, common::SolidAssetInfo assetInfo);
    void SlotInsertTextLayer(common::TextLayerInfo textInfo);
    // The settings window of the first selected asset, camera or text layer (in that preference).
    void SlotSetProperties();
    // Apply to the first selected camera or text layer.
    void SlotCommitCameraFields(common::CameraLayerInfo cameraInfo);
    void SlotCommitTextFields(common::TextLayerInfo textInfo);
    void SlotConvertToComposition();
    void SlotConvertLayerToComp(QString newCompName, int32_t convertFromType, int32_t convertAttributesType);
    void SlotCreate2DPreset();
    void SlotCreate3DPreset();
    void SlotPresetDialogFinished(QString folderPath, QString presetName, QList<QVariant> effects,
                                  bool encodeLayer);
    void SlotSetToolMode(QAction* action);
    void SlotSetSnapMode();
    // Ten grade layers with five masks each, as one step: a load for trying the program out.
    void SlotStressTest();
    void SlotSetLayerVisibility(bool isVisible);
    void SlotSetLayerMotionBlur(bool blurEnabled);
    void SlotSetLayerBlendMode(QAction* action);
    void SlotSetLayerParent(QAction* action);
    void SlotSetLayerDimension(QAction* action);
    // The mode is the data of the action that sent the signal: 0 fit, 1 width, 2 height.
    void SlotSetLayerFitToFrame();
    void SlotSetLayerCenterInFrame();
    void SlotInsertEffect(QAction* action);
    // The action's data is a direction code (LayerMover::Offset).
    void SlotMoveObject(QAction* action);
    void SlotMoveObjectCommit();
    void SlotShowCompositionSettings();
    void SlotAlignToPlayhead();

private:
    void PrepareLayerMenu(int type);
    void CommitCameraFields(const kcore::KtID& cameraId, const common::CameraLayerInfo& info);
    void CommitTextFields(const kcore::KtID& textId, const common::TextLayerInfo& info);
    void InsertTextLayer(const common::TextLayerInfo& info);
    void InsertSolidAsset(const common::SolidAssetInfo& info);
    void ConvertLayers(const std::shared_ptr<CompositionModel>& model, const QList<kcore::KtID>& ids,
                       const QString& name, int32_t source, int32_t attributes);

    struct Private;
    std::unique_ptr<Private> d;
};

using CompositionActionsPtr = std::shared_ptr<CompositionActions>;

} // namespace oxel::ui::composition
