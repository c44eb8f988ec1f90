#pragma once
// The application-wide signal hub: panels, screens, containers and dialogs that do not know each
// other announce requests here, and whoever handles them connects to the signal. The hub keeps
// no state and handles nothing itself. The signals are declared with the exact type spellings
// that receivers connect to by name ("SignalOpenComposition(kcore::KtID)"), and their order is
// part of its interface.

#include <model/AssetInfo.h>
#include <model/KtIDMetaType.h>
#include <model/PanelMenuInfo.h>
#include <model/PanelType.h>
#include <model/WorkspaceInfo.h>
#include <settings/LorvexAppApi.h>

#include <kcore/KtID.h>

#include <QObject>
#include <QString>

#include <cstdint>

namespace oxel::ui {
class AbstractPanel;
}

namespace oxel::ui::common {

class LORVEX_APP_API SignalSlotController : public QObject {
    Q_OBJECT

public:
    explicit SignalSlotController(QObject* parent = nullptr);
    ~SignalSlotController() override;

    void EmitAppActivateStateChanged(bool active);
    void EmitApplicationActivated(bool activated);
    void EmitExternalDragComplete();
    void EmitSetPanelActive(AbstractPanel* panel);
    void EmitSetPanelActive(const kcore::KtID& panelID);
    // Brings the panel of that type to the front of its container.
    void EmitSetCurrentPanel(int panel);
    void EmitOpenComposition(const kcore::KtID& compositionID);
    void EmitRemovePanel(const kcore::KtID& containerID, AbstractPanel* panel);
    void EmitInsertPanel(int index, const kcore::KtID& containerID, AbstractPanel* panel);
    void EmitCreateNewContainer(const kcore::KtID& containerID, std::int32_t zone, AbstractPanel* panel);
    void EmitMoveContainer(const kcore::KtID& droppedContainerId, std::int32_t zone,
                           const kcore::KtID& movingContainerId);
    void EmitOpenPanelFromType(std::int32_t panelType);
    void EmitOpenWorkspace(const WorkspaceInfo& workspace);
    void EmitClosePanel(const kcore::KtID& panelId);
    void EmitCloseCompositionPanel(const kcore::KtID& compositionId);
    void EmitUndockPanel(const kcore::KtID& panelId);
    void EmitUndockContainer(const kcore::KtID& containerId);
    void EmitWindowDocked(const kcore::KtID& containerId);
    void EmitWindowClosed(const kcore::KtID& containerId);
    void EmitReloadPreset();
    void EmitSequencePlayForwardsPauseViewer();
    void EmitCompositionPlayForwardsPauseViewer();
    void EmitSetControlPanelActiveItem(const kcore::KtID& itemID);
    // The viewer's text tool announces on the given hub that text editing begins and ends.
    static void EmitTextEditingBegin(SignalSlotController* hub);
    static void EmitTextEditingEnd(SignalSlotController* hub);

signals:
    void SignalAppActivateStateChanged(bool);
    void SignalApplicationActivated(bool);
    void SignalExternalDragComplete();
    void SignalSetPanelActive(AbstractPanel*);
    void SignalSetPanelActive(kcore::KtID panelID);
    void SignalSetPanelActive(common::PanelType panelType);
    void SignalSetCurrentPanel(common::PanelType panelType);
    void SignalOpenComposition(kcore::KtID);
    void SignalRemovePanel(kcore::KtID, AbstractPanel*);
    void SignalInsertPanel(int, kcore::KtID, AbstractPanel*);
    void SignalCreateNewContainer(kcore::KtID, int32_t, AbstractPanel*);
    void SignalMoveContainer(kcore::KtID droppedContainerId, int32_t zone, kcore::KtID movingContainerId);
    void SignalOpenPanelFromType(int32_t);
    void SignalCreateWorkspace(QString);
    void SignalOpenWorkspace(oxel::ui::common::WorkspaceInfo);
    void SignalPanelMenuClicked(oxel::ui::common::PanelMenuInfo);
    void SignalClosePanel(kcore::KtID panelId);
    void SignalCloseCompositionPanel(kcore::KtID compositionId);
    void SignalUndockPanel(kcore::KtID panelId);
    void SignalUndockContainer(kcore::KtID containerId);
    void SignalWindowDocked(kcore::KtID containerId);
    void SignalWindowClosed(kcore::KtID containerId);
    void SignalUpdateCompositionSettings(kcore::KtID, common::CompositionAssetInfo);
    void SignalUpdatePlaneSettings(kcore::KtID, common::SolidAssetInfo);
    void SignalUpdateImageSettings(kcore::KtID, common::ImageAssetInfo);
    void SignalUpdateMediaSettings(kcore::KtID, common::MediaAssetInfo);
    void SignalReloadPreset();
    void SignalSequencePlayForwardsPauseViewer();
    void SignalCompositionPlayForwardsPauseViewer();
    // A transport key of the viewer (play backwards, pause, play forwards: the shortcut's
    // identifier) pressed where the timeline the viewer shows has the keys.
    void SignalViewerTransport(int shortcutId);
    void SignalSetControlPanelActiveItem(kcore::KtID itemID);
    void SignalTextEditingBegin();
    void SignalTextEditingEnd();
};

// Registers the hub's argument types with Qt's meta-type system under their spelled names, so
// that queued connections and QVariant values carry them. Safe to call more than once.
void RegisterHubMetaTypes();

} // namespace oxel::ui::common
