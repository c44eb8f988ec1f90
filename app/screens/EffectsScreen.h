#pragma once
// The "Edit & Effects" screen: it owns the docking arrangement of the dockable panels (containers,
// groups, splitters, floating windows and the four edge strips) and carries out every docking
// request of the signal hub, deciding which panel is active and which one each container shows.

#include <composition/CompositionModel.h>
#include <model/AssetInfo.h>
#include <model/KtIDMetaType.h>
#include <model/PanelMenuInfo.h>
#include <model/PanelType.h>
#include <model/WorkspaceInfo.h>
#include <screens/AbstractScreen.h>
#include <settings/LorvexAppApi.h>

#include <kcore/KtID.h>

#include <QMargins>

#include <array>
#include <memory>

namespace oxel::ui {

class AbstractPanel;
class ContainerLayout;
class ContainerManager;
class EffectsPanelManager;
class ScreenDropEdgeOverlay;

class LORVEX_APP_API EffectsScreen : public AbstractScreen {
    Q_OBJECT

public:
    EffectsScreen(QWidget* parent, const WindowSystemModelPtr& model);
    ~EffectsScreen() override;

    common::ScreenType GetScreenType() const override;
    void HandleNotification(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) override;
    void Activated() override;
    void LoadXml(const QString& xml) override;
    // The layout text of the live screen.
    QString SaveXml() override;
    // The open composite-shot timelines and the current timeline.
    QString WriteOpenCompositeShots() const;

    void SetLayoutProperties(const QMargins& margins, int orientation, int spacing);

    ContainerLayout* TopLayout() const;
    const std::shared_ptr<ContainerManager>& GetContainerManager() const;
    const std::shared_ptr<EffectsPanelManager>& GetPanelManager() const;
    ScreenDropEdgeOverlay* EdgeOverlay(int edge) const;

    using WindowSystemModelObserver::OnDataChanged;
    void OnDataChanged(const common::CommonModel::Notification& notification) override;

public slots:
    void SlotSetPanelActive(AbstractPanel* panel);
    void SlotSetPanelActive(kcore::KtID panelID);
    void SlotSetPanelActive(common::PanelType panelType);
    void SlotSetCurrentPanel(common::PanelType panelType);
    void SlotEnableActivePanelActions(bool enable);
    void SlotRemovePanel(kcore::KtID containerId, AbstractPanel* panel);
    void SlotInsertPanel(int position, kcore::KtID containerId, AbstractPanel* panel);
    void SlotOpenPanelFromType(int32_t type);
    void SlotCreateNewContainer(kcore::KtID containerId, int32_t zone, AbstractPanel* panel);
    void SlotMoveContainer(kcore::KtID droppedContainerId, int32_t zone, kcore::KtID movingContainerId);
    void SlotCreateWorkspace(QString name);
    void SlotOpenWorkspace(oxel::ui::common::WorkspaceInfo info);
    void SlotPanelMenuClicked(oxel::ui::common::PanelMenuInfo info);
    void SlotDroppedPanelOntoScreenEdge(int edge, AbstractPanel* panel);
    void SlotDroppedContainerOntoScreenEdge(int edge, kcore::KtID movingContainerId);
    void SlotOpenCompositionPanel(kcore::KtID compositionId);
    void SlotClosePanel(kcore::KtID panelId);
    void SlotCloseCompositionPanel(kcore::KtID compositionId);
    void SlotUndockPanel(kcore::KtID panelId);
    void SlotUndockContainer(kcore::KtID containerId);
    void SlotWindowDocked(kcore::KtID containerId);
    void SlotWindowClosed(kcore::KtID containerId);
    void SlotSetControlPanelActiveItem(kcore::KtID itemID);
    void SlotUpdateCompositionSettings(kcore::KtID id, common::CompositionAssetInfo info);
    void SlotUpdatePlaneSettings(kcore::KtID id, common::SolidAssetInfo info);
    void SlotUpdateImageSettings(kcore::KtID id, common::ImageAssetInfo info);
    void SlotUpdateMediaSettings(kcore::KtID id, common::MediaAssetInfo info);

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void PostPanel(int field, const kcore::KtID& panelId);
    // Builds the loaded layout; a layout that still fails is taken down and the built-in one built.
    void BuildLayout(class EffectsLayoutMarshall& marshall);
    void TearDownLayout();
    void DockBeside(kcore::KtID targetId, int zone, AbstractPanel* panel, class Container* moving);
    void DockAtEdge(int edge, AbstractPanel* panel, class Container* moving);
    void ClosePanelInto(AbstractPanel* panel, int kind, const kcore::KtID& currentShot, bool& wasCurrentShot);
    // The open panel of the type as its class; null when none is open (none is made).
    template <class PanelClass> PanelClass* OpenPanel(common::PanelType type) const;
    // The current composite shot's model; empty when the media model does not know it.
    composition::CompositionModelPtr CurrentCompositionModel() const;
    // The timeline-dependent panels follow the current timeline.
    void SequenceBecameCurrent(int mode);
    void CompositionBecameCurrent(const kcore::KtID& compositionId, int mode);
    void RetitlePanel(AbstractPanel* panel);
    int MetadataInt(std::uint32_t key, int fallback) const;
    kcore::KtID MetadataId(std::uint32_t key) const;
    void SetMetadataInt(std::uint32_t key, int value);

    struct Private;
    std::unique_ptr<Private> m_d;
};

} // namespace oxel::ui
