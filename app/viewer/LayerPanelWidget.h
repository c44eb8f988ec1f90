#pragma once
// The layer panel's content: the one layer selected in a composite shot, by itself, in a single
// pane under a heading that names the shot and the layer, with the tool bar at the left and the
// transport strip underneath. Only a layer with a picture of its own is shown (media with video
// that is online, a readable image, a solid); anything else leaves the pane grey and the controls
// disabled.

#include <settings/LorvexAppApi.h>
#include <viewer/View.h>

#include <composition/CompositionModel.h>

#include <common/document/OxelDocument.h>
#include <model/KtIDMetaType.h>

#include <project/AbstractLayer.h>

#include <kcore/KtID.h>

#include <QList>
#include <QStringList>
#include <QWidget>

#include <memory>

class QAction;

namespace oxel::ui::common {
class BreadCrumbTrail;
class ShortcutsController;
} // namespace oxel::ui::common

namespace oxel::ui::viewer {

class PlaybackWidget;
class ViewerToolBar;
struct ViewerData;

class LORVEX_APP_API LayerPanelWidget : public QWidget,
                                        public common::ModelObserverAdaptor<composition::CompositionModel> {
    Q_OBJECT

public:
    LayerPanelWidget(const common::OxelDocumentPtr& document, const kcore::KtID& panelId,
                     QWidget* parent = nullptr);
    ~LayerPanelWidget() override;

    // Observes the composite shot's model (on the list of final changes) and builds the pane anew.
    void SetComposition(const composition::CompositionModelPtr& model);
    QList<QAction*> Actions() const { return m_actions; }
    void RegisterShortcuts(const kcore::KtID& owner, common::ShortcutsController* shortcuts);
    bool AssetsAsleep() const { return m_asleep; }

    const project::LayerPtr& ShownLayer() const { return m_layer; }
    common::BreadCrumbTrail* Heading() const { return m_heading; }
    ViewerToolBar* ToolBar() const { return m_toolBar; }
    PlaybackWidget* Playback() const { return m_playback; }
    // Null before the first composite shot.
    const ViewPtr& Pane() const { return m_pane; }
    // The crumbs the heading shows.
    const QStringList& HeadingCrumbs() const { return m_crumbs; }

    void OnInserted(const common::CommonModel::Notification& n) override;
    void OnRemoved(const common::CommonModel::Notification& n) override;
    void OnDataChanged(const common::CommonModel::Notification& n) override;
    void OnKeyFrameInserted(const common::CommonModel::Notification& n) override;
    void OnPropertyChanged(const common::CommonModel::Notification& n) override;
    void OnKeyFrameRemoved(const common::CommonModel::Notification& n) override;
    void OnSelectionChanged(const common::CommonModel::DataRecord& record) override;

public slots:
    void SlotShortcutTriggered(int id);
    void SlotAssetWakeStateChanged(bool haveWoken);

private slots:
    void SlotToolModeChanged(int toolMode);
    void SlotToolBarChanged(int toolMode);

private:
    void RebuildView();
    void UpdateShownLayer();
    void ShowLayer(const project::LayerPtr& layer);
    void SetHeading(const QString& text);
    void SetControlsEnabled(bool enabled);
    void SetAssetsAsleep(bool asleep);

    common::OxelDocumentPtr m_document;
    composition::CompositionModelPtr m_model;
    kcore::KtID m_panelId;
    project::LayerPtr m_layer;
    common::BreadCrumbTrail* m_heading;
    PlaybackWidget* m_playback;
    ViewerToolBar* m_toolBar;
    QWidget* m_viewWidget = nullptr;
    ViewPtr m_pane;
    std::shared_ptr<ViewerData> m_data;
    bool m_asleep = false;
    QList<QAction*> m_actions;
    QStringList m_crumbs;
};

} // namespace oxel::ui::viewer
