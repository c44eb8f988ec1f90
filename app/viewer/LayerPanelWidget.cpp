/*
 * Shows the one selected layer of a composite shot in its own pane and keeps the heading, tool bar
 * and playback strip in step with it. SetComposition starts observing a model, builds the pane and
 * looks at the selection; after that the model's notifications come in through the observer
 * methods and go on to the pane's responder as view events. UpdateShownLayer settles which layer
 * is shown and ShowLayer carries it out, with m_layer as the state they share. There is no pane
 * before the first shot, so the handlers test for it.
 */
#include <model/MetadataKeys.h>
#include <viewer/LayerPanelWidget.h>

#include <viewer/GraphicsScene.h>
#include <viewer/GraphicsView.h>
#include <viewer/LayerViewModel.h>
#include <viewer/PlaybackWidget.h>
#include <viewer/ViewRelease.h>
#include <viewer/ViewResponder.h>
#include <viewer/ViewerData.h>
#include <viewer/ViewerPanelWidget.h>
#include <viewer/ViewerToolBar.h>

#include <kit/BreadCrumbTrail.h>
#include <kit/ShortcutsController.h>

#include <project/AssetLayer.h>
#include <project/CompositionAsset.h>
#include <project/ImageAsset.h>
#include <project/Project.h>
#include <project/ProjectMetadata.h>

#include <QGridLayout>

namespace oxel::ui::viewer {

using Notification = common::CommonModel::Notification;

namespace {

// LayerViewModel stores its tool mode under the same metadata key, so the two must stay equal for
// RebuildView to find the tool chosen in an earlier pane.
constexpr std::uint32_t kLayerToolModeKey = common::MetadataKeyLayerToolMode;

// A layer with a picture of its own that the engine can render by itself.
bool HasOwnPicture(const project::LayerPtr& layer, const project::ProjectPtr& project) {
    const auto assetLayer = std::dynamic_pointer_cast<project::AssetLayer>(layer);
    if (!assetLayer || !project)
        return false;
    const project::AssetPtr asset = assetLayer->Asset(project->Assets());
    if (!asset)
        return false;
    switch (asset->Type()) {
    case project::AssetType::MediaAsset:
        return !asset->IsOffline() && asset->HasVideo();
    case project::AssetType::ImageAsset:
        return std::static_pointer_cast<project::ImageAsset>(asset)->Status() == project::ImageAsset::Ok;
    case project::AssetType::SolidAsset:
        return true;
    default:
        return false;
    }
}

} // namespace

LayerPanelWidget::LayerPanelWidget(const common::OxelDocumentPtr& document, const kcore::KtID& panelId,
                                   QWidget* parent)
    : QWidget(parent), m_document(document), m_panelId(panelId), m_heading(new common::BreadCrumbTrail),
      m_playback(new PlaybackWidget),
      m_toolBar(new ViewerToolBar(document ? document->GetShortcutsController().get() : nullptr)) {
    m_heading->setFixedHeight(22);
    m_toolBar->SetMode(2);
    // The cell at row 1, column 1 is left free for the pane, which RebuildView puts there, and the
    // stretch factors give it the spare room. Adding the widgets to the grid also makes them
    // children of this panel, which then deletes them.
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(0);
    grid->addWidget(m_heading, 0, 1);
    grid->addWidget(m_toolBar, 1, 0, 1, 1, Qt::AlignTop);
    grid->addWidget(m_playback, 2, 1, 1, 1, Qt::AlignBottom);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(1, 1);
    SetHeading(tr("No selection"));
    SetControlsEnabled(false);
    connect(m_toolBar, &ViewerToolBar::ToolModeChanged, this, &LayerPanelWidget::SlotToolModeChanged);
}

LayerPanelWidget::~LayerPanelWidget() {
    // Observing ends before the pane and the model are released, so that no notification arrives
    // halfway through.
    SetModel(nullptr);
    m_pane.reset();
    m_model.reset();
}

void LayerPanelWidget::SetComposition(const composition::CompositionModelPtr& model) {
    common::CommonModel::TypeSet types;
    for (const int type : {2204, 1404, 1403, 1402, 1401, 1500, 1600, 1601, 1602, 2400, 2401})
        types.insert(static_cast<common::DataType>(type));
    SetModel(model, types, common::CommonModel::kDeferredObserver);
    m_model = model;
    if (!model)
        return;
    m_playback->SetComposition(model, ViewModelType::Layer);
    m_data = std::make_shared<ViewerData>();
    m_data->panelId = m_panelId;
    m_data->panel = this;
    m_data->shownId = model->Composition()->ID();
    // Cleared before the new pane is filled: ShowLayer returns at once for the layer it already
    // holds, and the new pane would stay without it.
    m_layer.reset();
    RebuildView();
    SetAssetsAsleep(m_asleep);
    SetHeading(tr("No selection"));
    SetControlsEnabled(false);
    UpdateShownLayer();
}

void LayerPanelWidget::RebuildView() {
    auto* grid = static_cast<QGridLayout*>(layout());
    if (m_viewWidget != nullptr) {
        grid->removeWidget(m_viewWidget);
        m_viewWidget->hide();
        // The rebuild may run inside a handler of the old pane: it dies once that has returned.
        m_viewWidget->setParent(nullptr);
        m_viewWidget->deleteLater();
        m_viewWidget = nullptr;
    }
    if (m_pane)
        ReleaseViewsLater({std::move(m_pane)});
    const auto& model = m_model;
    m_pane = std::make_shared<View>(CreateLayerViewModel(model, m_data), this);
    const project::ProjectPtr project = model->Document()->GetProject();
    const int toolMode =
        project ? project->Metadata().GetOrSetIntegerValue(project->ID(), kLayerToolModeKey, ToolSelection)
                : ToolSelection;
    m_pane->Scene()->SetToolMode(toolMode);
    grid->addWidget(m_pane->Widget(), 1, 1);
    m_viewWidget = m_pane->Widget();
    // Rendering starts switched off and ShowLayer turns it on with the first layer. A call of
    // ShowLayer(nullptr) could not do this here, as it returns early while m_layer is null.
    m_pane->Scene()->SetRenderingEnabled(false);
    m_pane->Scene()->ViewModel()->MakeActive();
    connect(m_pane->Scene(), &GraphicsScene::SignalToolModeChanged, this,
            &LayerPanelWidget::SlotToolBarChanged);
}

// An empty selection keeps the last layer on show together with its heading. Several layers, or
// one without a picture of its own, clear the pane. With layer A shown, deselecting everything
// keeps A, while selecting A and B together takes it away.
void LayerPanelWidget::UpdateShownLayer() {
    const auto& model = m_model;
    if (!model || !m_pane)
        return;
    if (!m_layer)
        SetHeading(tr("No selection"));
    const AbstractViewModelPtr viewModel = m_pane->Scene()->ViewModel();
    const std::vector<project::LayerPtr> layers = viewModel->Selection().Layers(viewModel);
    if (layers.empty())
        return;
    if (layers.size() > 1) {
        SetHeading(tr("Multi selection"));
        ShowLayer(nullptr);
        return;
    }
    const project::LayerPtr& layer = layers.front();
    if (HasOwnPicture(layer, model->Document()->GetProject())) {
        ShowLayer(layer);
        SetHeading(QString::fromStdWString(layer->Name()));
    } else {
        SetHeading(tr("Invalid layer"));
        ShowLayer(nullptr);
    }
}

void LayerPanelWidget::ShowLayer(const project::LayerPtr& layer) {
    // The same layer, or null once more, changes nothing, which spares the pane a new fit on each
    // selection change.
    if (layer == m_layer)
        return;
    m_layer = layer;
    const bool shown = layer != nullptr;
    SetControlsEnabled(shown);
    if (!m_pane)
        return;
    m_pane->Scene()->SetRenderingEnabled(shown);
    // The cast is unchecked and relies on RebuildView giving the pane a model from
    // CreateLayerViewModel.
    std::static_pointer_cast<LayerViewModel>(m_pane->Scene()->ViewModel())->SetLayer(layer);
    m_playback->SetLayer(layer);
    // Scaling comes after SetLayer, since the view model takes its width and height from the layer
    // it holds; earlier, the fit would use the size of the layer before.
    m_pane->Scene()->SlotScaleToFit();
    m_pane->Responder().Refresh();
}

void LayerPanelWidget::SetHeading(const QString& text) {
    const auto& model = m_model;
    const auto shot = model ? model->Composition() : nullptr;
    m_crumbs = {shot ? QString::fromStdWString(shot->Name()) : tr("No Composite Shot selected"), text};
    m_heading->SetCrumbs(m_crumbs);
}

void LayerPanelWidget::SetControlsEnabled(bool enabled) {
    m_heading->setEnabled(enabled);
    m_playback->setEnabled(enabled);
    m_toolBar->setEnabled(enabled);
    if (m_viewWidget != nullptr)
        m_viewWidget->setEnabled(enabled);
}

void LayerPanelWidget::SetAssetsAsleep(bool asleep) {
    if (m_pane)
        m_pane->Scene()->SetAssetsAsleep(asleep);
}

void LayerPanelWidget::RegisterShortcuts(const kcore::KtID& owner, common::ShortcutsController* shortcuts) {
    m_actions = RegisterViewerShortcuts(owner, shortcuts, m_playback, m_toolBar, this);
}

void LayerPanelWidget::SlotToolModeChanged(int toolMode) {
    if (!m_pane)
        return;
    // The mode is set first, so that ToolMode() hands back the new tool and HandleActivate reaches
    // that one.
    m_pane->Scene()->SetToolMode(toolMode);
    m_pane->Scene()->ToolMode()->HandleActivate();
    m_toolBar->CheckToolMode(toolMode);
}

// The way back from the scene: the tool bar's button follows, and the scene, which has already
// changed, is not set again.
void LayerPanelWidget::SlotToolBarChanged(int toolMode) {
    m_toolBar->CheckToolMode(toolMode);
}

void LayerPanelWidget::SlotShortcutTriggered(int id) {
    if (m_pane)
        m_pane->Scene()->ForwardShortcut(id);
}

void LayerPanelWidget::SlotAssetWakeStateChanged(bool haveWoken) {
    // The last known state, also for a pane built later.
    m_asleep = !haveWoken;
    if (!m_pane)
        return;
    SetAssetsAsleep(m_asleep);
    // Waking asks HasOwnPicture again, as its answer for media and images depends on the state
    // they are in now.
    if (haveWoken)
        UpdateShownLayer();
}

// --- notifications -------------------------------------------------------------------------------

void LayerPanelWidget::OnInserted(const Notification& n) {
    if (!m_pane)
        return;
    const ViewEvent event(int(n.type), n.id, 1000, 1, n.value);
    if (!event.IsIgnored())
        m_pane->Responder().ObjectInserted(event);
}

void LayerPanelWidget::OnKeyFrameInserted(const Notification& n) {
    if (!m_pane)
        return;
    const ViewEvent event(int(n.type), n.id, 1000, 1);
    if (!event.IsIgnored())
        m_pane->Responder().KeyFrameInserted(event);
}

void LayerPanelWidget::OnDataChanged(const Notification& n) {
    if (!m_pane)
        return;
    // Another asset can give the layer a picture or take it away. This runs before the event is
    // tested, so the panel follows even when the event is ignored.
    if (int(n.field) == common::DataFieldAsset)
        UpdateShownLayer();
    const ViewEvent event(int(n.type), n.id, int(n.field), m_model->CurrentMode());
    if (event.IsIgnored())
        return;
    if (IsKeyFrameDataType(n.type))
        m_pane->Responder().PropertyChanged(event);
    else
        m_pane->Responder().DataChanged(event);
}

void LayerPanelWidget::OnPropertyChanged(const Notification& n) {
    if (!m_pane)
        return;
    const ViewEvent event(int(n.type), n.id, int(n.field), m_model->CurrentMode());
    if (!event.IsIgnored())
        m_pane->Responder().PropertyChanged(event);
}

void LayerPanelWidget::OnRemoved(const Notification& n) {
    if (!m_pane)
        return;
    // UpdateShownLayer does not cover this, as it keeps the shown layer when the selection is
    // empty; without this step a removed layer would stay on show.
    if (m_layer && n.id == m_layer->ID()) {
        SetHeading(tr("No selection"));
        ShowLayer(nullptr);
    }
    const ViewEvent event(int(n.type), n.id, 1000, 1, n.value);
    if (!event.IsIgnored())
        m_pane->Responder().ObjectRemoved(event);
}

void LayerPanelWidget::OnKeyFrameRemoved(const Notification& n) {
    if (!m_pane)
        return;
    const ViewEvent event(int(n.type), n.id, 1000, 1);
    if (!event.IsIgnored())
        m_pane->Responder().KeyFrameRemoved(event);
}

void LayerPanelWidget::OnSelectionChanged(const common::CommonModel::DataRecord& record) {
    // The shown layer changes first, so the responder handles the new selection with the right
    // layer in the pane.
    UpdateShownLayer();
    if (m_pane)
        m_pane->Responder().SelectionChanged(record.selection);
}

} // namespace oxel::ui::viewer
