/*
 * Turns plain method calls into Qt signals, so a caller needs the hub but no knowledge of who
 * listens. An Emit method passes its arguments to one signal and returns nothing. Slots on direct
 * connections have finished when it returns, while queued ones run later on copies of the
 * arguments. For those copies the argument types must be known to Qt, so the constructor registers
 * them before anything can connect to the new hub.
 */
#include <model/SignalSlotController.h>

namespace oxel::ui::common {

// The strings follow the spelling in the signal declarations, which is why some begin with
// "common::" and others with "oxel::ui::common::". Lookups by name compare text, not types, so a
// parameter type respelled in a signal needs the same spelling here.
void RegisterHubMetaTypes() {
    qRegisterMetaType<kcore::KtID>("kcore::KtID");
    qRegisterMetaType<PanelType>("common::PanelType");
    qRegisterMetaType<WorkspaceInfo>("oxel::ui::common::WorkspaceInfo");
    qRegisterMetaType<PanelMenuInfo>("oxel::ui::common::PanelMenuInfo");
    qRegisterMetaType<CompositionAssetInfo>("common::CompositionAssetInfo");
    qRegisterMetaType<SolidAssetInfo>("common::SolidAssetInfo");
    qRegisterMetaType<ImageAssetInfo>("common::ImageAssetInfo");
    qRegisterMetaType<MediaAssetInfo>("common::MediaAssetInfo");
}

SignalSlotController::SignalSlotController(QObject* parent) : QObject(parent) {
    RegisterHubMetaTypes();
}

SignalSlotController::~SignalSlotController() = default;

void SignalSlotController::EmitAppActivateStateChanged(bool active) {
    emit SignalAppActivateStateChanged(active);
}
void SignalSlotController::EmitApplicationActivated(bool activated) {
    emit SignalApplicationActivated(activated);
}
void SignalSlotController::EmitExternalDragComplete() {
    emit SignalExternalDragComplete();
}
// The argument's type selects the signal overload. A slot connected to the pointer overload hears
// nothing of a call made with an id, and the other way round.
void SignalSlotController::EmitSetPanelActive(AbstractPanel* panel) {
    emit SignalSetPanelActive(panel);
}
void SignalSlotController::EmitSetPanelActive(const kcore::KtID& panelID) {
    emit SignalSetPanelActive(panelID);
}
// The number is cast without a range check, so it should be a value of PanelType.
// EmitOpenPanelFromType, by contrast, sends its number on as it is.
void SignalSlotController::EmitSetCurrentPanel(int panel) {
    emit SignalSetCurrentPanel(static_cast<common::PanelType>(panel));
}
void SignalSlotController::EmitOpenComposition(const kcore::KtID& compositionID) {
    emit SignalOpenComposition(compositionID);
}
// Only the pointer travels and ownership does not change here; a queued receiver needs the panel
// to be still alive on delivery.
void SignalSlotController::EmitRemovePanel(const kcore::KtID& containerID, AbstractPanel* panel) {
    emit SignalRemovePanel(containerID, panel);
}
void SignalSlotController::EmitInsertPanel(int index, const kcore::KtID& containerID, AbstractPanel* panel) {
    emit SignalInsertPanel(index, containerID, panel);
}
void SignalSlotController::EmitCreateNewContainer(const kcore::KtID& containerID, std::int32_t zone,
                                                  AbstractPanel* panel) {
    emit SignalCreateNewContainer(containerID, zone, panel);
}
// Both ids have the same type, so swapped arguments would still compile: the dropped container
// comes first, the moving one last.
void SignalSlotController::EmitMoveContainer(const kcore::KtID& droppedContainerId, std::int32_t zone,
                                             const kcore::KtID& movingContainerId) {
    emit SignalMoveContainer(droppedContainerId, zone, movingContainerId);
}
void SignalSlotController::EmitOpenPanelFromType(std::int32_t panelType) {
    emit SignalOpenPanelFromType(panelType);
}
void SignalSlotController::EmitOpenWorkspace(const WorkspaceInfo& workspace) {
    emit SignalOpenWorkspace(workspace);
}
void SignalSlotController::EmitClosePanel(const kcore::KtID& panelId) {
    emit SignalClosePanel(panelId);
}
// Takes the id of the composition, where EmitClosePanel takes that of the panel; the compiler
// cannot tell them apart.
void SignalSlotController::EmitCloseCompositionPanel(const kcore::KtID& compositionId) {
    emit SignalCloseCompositionPanel(compositionId);
}
void SignalSlotController::EmitUndockPanel(const kcore::KtID& panelId) {
    emit SignalUndockPanel(panelId);
}
void SignalSlotController::EmitUndockContainer(const kcore::KtID& containerId) {
    emit SignalUndockContainer(containerId);
}
void SignalSlotController::EmitWindowDocked(const kcore::KtID& containerId) {
    emit SignalWindowDocked(containerId);
}
void SignalSlotController::EmitWindowClosed(const kcore::KtID& containerId) {
    emit SignalWindowClosed(containerId);
}
void SignalSlotController::EmitReloadPreset() {
    emit SignalReloadPreset();
}
void SignalSlotController::EmitSequencePlayForwardsPauseViewer() {
    emit SignalSequencePlayForwardsPauseViewer();
}
void SignalSlotController::EmitCompositionPlayForwardsPauseViewer() {
    emit SignalCompositionPlayForwardsPauseViewer();
}
void SignalSlotController::EmitSetControlPanelActiveItem(const kcore::KtID& itemID) {
    emit SignalSetControlPanelActiveItem(itemID);
}

// Static, with the hub as an argument, so that a caller without a hub can pass null and nothing is
// sent.
void SignalSlotController::EmitTextEditingBegin(SignalSlotController* hub) {
    if (hub != nullptr)
        emit hub->SignalTextEditingBegin();
}
void SignalSlotController::EmitTextEditingEnd(SignalSlotController* hub) {
    if (hub != nullptr)
        emit hub->SignalTextEditingEnd();
}

} // namespace oxel::ui::common
