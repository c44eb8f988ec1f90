#include <viewer/ViewerPanelWidget.h>

#include <viewer/PlaybackWidget.h>
#include <viewer/ToolMode.h>
#include <viewer/ViewerController.h>
#include <viewer/ViewerToolBar.h>

#include <kit/ShortcutsController.h>

#include <QGridLayout>

namespace oxel::ui::viewer {

namespace {

// Mask points linear and curved, taken by the mask tool of the active pane.
const QList<int> kPanelShortcutIds = {common::ShortcutMaskPointsLinear, common::ShortcutMaskPointsCurved};

} // namespace

ViewerPanelWidget::ViewerPanelWidget(common::ShortcutsController* shortcuts, const kcore::KtID& panelId,
                                     QWidget* parent)
    : QWidget(parent), m_playback(new PlaybackWidget(this)), m_toolBar(new ViewerToolBar(shortcuts, this)),
      m_panelId(panelId) {
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 10, 0, 0);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(0);
    grid->addWidget(m_toolBar, 0, 0, 1, 1, Qt::AlignTop);
    grid->addWidget(m_playback, 1, 1, 1, 1, Qt::AlignBottom);
    // The picture takes what the tool bar and the strip leave.
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(0, 1);
    connect(m_toolBar, &ViewerToolBar::ToolModeChanged, this, &ViewerPanelWidget::SlotToolModeChanged);
    // A click on the strip leaves the keys with the button, or with the panel: a person who clicked
    // Play and types into the text of the picture expects the keys there, the first of them
    // stopping the playback as every key does.
    connect(m_playback, &PlaybackWidget::SignalUsedByMouse, this, [this] {
        if (m_panelActive && m_controller)
            m_controller->SetPanelActive(true);
    });
}

ViewerPanelWidget::~ViewerPanelWidget() {
    // The panes leave the grid before the tool bar and the strip go.
    m_controller.reset();
}

void ViewerPanelWidget::InstallController(std::shared_ptr<AbstractViewerController> controller) {
    m_controller = std::move(controller);
    m_controller->SetAssetsAsleep(m_asleep);
}

void ViewerPanelWidget::SetSequence(const sequence::SequenceModelPtr& model) {
    m_controller.reset();
    if (!model)
        return;
    m_playback->SetSequence(model);
    m_toolBar->SetMode(0);
    InstallController(std::make_shared<SequenceViewerController>(model, this));
}

void ViewerPanelWidget::SetComposition(const composition::CompositionModelPtr& model) {
    m_controller.reset();
    if (!model)
        return;
    m_playback->SetComposition(model, ViewModelType::Composition);
    m_toolBar->SetMode(1);
    InstallController(std::make_shared<CompositionViewerController>(model, this));
}

QList<QAction*> RegisterViewerShortcuts(const kcore::KtID& owner, common::ShortcutsController* shortcuts,
                                        PlaybackWidget* playback, ViewerToolBar* toolBar, QWidget* panel) {
    QList<QAction*> actions = RegisterShortcutActions(
        owner, QList<int>(playback->ShortcutIds().begin(), playback->ShortcutIds().end()), shortcuts,
        playback);
    actions += RegisterShortcutActions(owner, toolBar->ShortcutIds(), shortcuts, toolBar);
    RegisterShortcutActions(owner, kPanelShortcutIds, shortcuts, panel);
    return actions;
}

void ViewerPanelWidget::RegisterShortcuts(const kcore::KtID& owner, common::ShortcutsController* shortcuts) {
    m_actions = RegisterViewerShortcuts(owner, shortcuts, m_playback, m_toolBar, this);
}

void ViewerPanelWidget::StopPlayback() {
    m_playback->StopPlayback();
}

void ViewerPanelWidget::PlayPause() {
    m_playback->SlotPlayPause();
}

bool ViewerPanelWidget::IsPlaying() const {
    return m_playback->IsPlaying();
}

void ViewerPanelWidget::SetPanelActive(bool active) {
    m_panelActive = active;
    if (m_controller)
        m_controller->SetPanelActive(active);
}

void ViewerPanelWidget::SlotShortcutTriggered(int id) {
    if (m_controller)
        m_controller->ForwardShortcut(id);
}

void ViewerPanelWidget::SlotToolModeChanged(int toolMode) {
    if (!m_controller)
        return;
    m_controller->SetToolMode(toolMode);
    // A click on the tool bar of the panel that is already active leaves the keys with the button:
    // they go back to the active pane, as when the panel became active.
    if (m_panelActive)
        m_controller->SetPanelActive(true);
}

void ViewerPanelWidget::SlotToolBarChanged(int toolMode) {
    m_toolBar->CheckToolMode(toolMode);
}

void ViewerPanelWidget::SlotAssetWakeStateChanged(bool haveWoken) {
    m_asleep = !haveWoken;
    if (!m_controller)
        return;
    m_controller->SetAssetsAsleep(m_asleep);
    if (haveWoken)
        m_controller->RefreshPanes();
}

void StopViewerPlayback(ViewerPanelWidget* viewer) {
    if (viewer != nullptr && viewer->IsPlaying())
        viewer->StopPlayback();
}

} // namespace oxel::ui::viewer
