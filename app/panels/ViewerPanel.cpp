#include <panels/ViewerPanel.h>

#include <panels/EffectsScreenMetadata.h>
#include <settings/ApplicationSettings.h>

#include <common/application/OxelApplication.h>
#include <common/document/OxelDocument.h>
#include <common/gl/OxelRenderContext.h>
#include <common/lanes/FrameSnapshot.h>
#include <kit/ShortcutsController.h>
#include <kit/Theme.h>
#include <model/SignalSlotController.h>
#include <model/UserPrompts.h>
#include <viewer/PlaybackWidget.h>
#include <viewer/ViewerPanelTools.h>
#include <viewer/ViewerPanelWidget.h>

#include <glaro/Glaro.h>
#include <project/AssetList.h>
#include <project/CompositionAsset.h>
#include <project/EditorSequence.h>
#include <project/Project.h>

#include <QDir>
#include <QFileInfo>

#include <exception>

namespace oxel::ui {

namespace {

std::shared_ptr<common::OxelDocument> Document() {
    common::OxelApplication* app = common::OxelApplication::Instance();
    return app != nullptr ? app->GetDocument() : nullptr;
}

} // namespace

ViewerPanel::ViewerPanel(QWidget* parent)
    : AbstractPanel(kcore::KtID::Generate(), common::PanelTypeViewer, parent),
      m_tools(new viewer::ViewerPanelTools(viewer::ViewerPanelTools::ViewerTools, this)) {
    m_tools->SetToolsEnabled(false);
    const auto document = Document();
    common::ShortcutsController* shortcuts = document ? document->GetShortcutsController().get() : nullptr;
    m_widget = new viewer::ViewerPanelWidget(shortcuts, GetPanelID(), this);
    m_widget->RegisterShortcuts(GetPanelID(), shortcuts);
    HostWidget(m_widget);
    m_tools->SetToolsEnabled(true);
    connect(m_tools, &viewer::ViewerPanelTools::SignalTakeSnapshot, this, &ViewerPanel::SlotTakeSnapshot);
    if (document) {
        using Hub = common::SignalSlotController;
        Hub* hub = document->GetSignalSlotController().get();
        connect(hub, &Hub::SignalAppActivateStateChanged, m_widget,
                &viewer::ViewerPanelWidget::SlotAssetWakeStateChanged);
        connect(hub, &Hub::SignalSequencePlayForwardsPauseViewer, this,
                &ViewerPanel::SlotPlayForwardsPauseViewer);
        connect(hub, &Hub::SignalCompositionPlayForwardsPauseViewer, this,
                &ViewerPanel::SlotPlayForwardsPauseViewer);
        connect(hub, &Hub::SignalViewerTransport, m_widget->Playback(),
                &viewer::PlaybackWidget::SlotShortcutTriggered);
    }
}

ViewerPanel::~ViewerPanel() = default;

QString ViewerPanel::PanelTitle() const {
    return tr("Viewer");
}

QList<QAction*> ViewerPanel::PanelActions() const {
    return m_widget->Actions();
}

QWidget* ViewerPanel::ToolsWidget() const {
    return m_tools->Widget();
}

void ViewerPanel::SetActive(bool active, AbstractPanel* activePanel) {
    m_widget->SetPanelActive(active);
    if (activePanel == nullptr || MetadataInt(OpenProject(), MetadataViewerToolMode) != kTextToolMode)
        return;
    const auto document = Document();
    common::SignalSlotController* hub = document ? document->GetSignalSlotController().get() : nullptr;
    const int type = activePanel->GetPanelType();
    if (type == common::PanelTypeViewer || type == common::PanelTypeText)
        common::SignalSlotController::EmitTextEditingBegin(hub);
    else
        common::SignalSlotController::EmitTextEditingEnd(hub);
}

void ViewerPanel::StoreActiveState(bool current) {
    if (current)
        SetMetadataInt(OpenProject(), MetadataFrontViewerPanel, common::PanelTypeViewer);
}

void ViewerPanel::SetSequenceModel(const sequence::SequenceModelPtr& model) {
    const auto sequence = model ? model->GetEditorSequence() : nullptr;
    const kcore::KtID id = sequence ? sequence->ID() : kcore::KtID();
    if (id == m_shownId)
        return;
    m_shownId = id;
    m_widget->SetSequence(model);
    m_tools->SetSequenceModel(model);
}

void ViewerPanel::SetCompositionModel(const composition::CompositionModelPtr& model) {
    const auto shot = model ? model->Composition() : nullptr;
    const kcore::KtID id = shot ? shot->ID() : kcore::KtID();
    if (id == m_shownId)
        return;
    m_shownId = id;
    m_widget->SetComposition(model);
    m_tools->SetCompositionModel(model);
    update();
}

bool ViewerPanel::RenderSnapshot(const QString& fileName) const {
    const auto document = Document();
    const auto project = document ? document->GetProject() : nullptr;
    const auto glaro = document ? document->GetGlaro() : nullptr;
    if (!project || !glaro)
        return false;
    // The engine renders on the program's shared context, which the views may have left.
    if (const auto context = document->GetRenderContext())
        context->MakeCurrent();
    const std::optional<int> kind = MetadataInt(project, MetadataTimelineKind);
    if (kind == TimelineSequence) {
        const auto sequence = project->Sequence();
        return sequence && common::SnapshotSequenceFrame(fileName, sequence, *glaro);
    }
    if (kind == TimelineComposition) {
        // The composite shot may have been deleted, or the identifier may name another asset.
        const auto shot = std::dynamic_pointer_cast<project::CompositionAsset>(
            project->Assets().GetByID(MetadataId(project, MetadataTimelineId)));
        return shot && common::SnapshotCompositionFrame(fileName, shot, *glaro);
    }
    return false;
}

void ViewerPanel::SlotTakeSnapshot() {
    QString folder = SettingsString(QStringLiteral("RecentFolders"), QStringLiteral("Snapshot"));
    if (folder.isEmpty() || !QDir(folder).exists())
        folder = common::DesktopOrHomeFolder();
    const QString fileName = common::ChooseSaveFileName(this, tr("Export Frame"), folder,
                                                        tr("PNG Image (*.png)"), {}, QStringLiteral("png"));
    if (fileName.isEmpty())
        return;
    common::SetOverrideCursorShape(Qt::BusyCursor);
    bool saved = false;
    try {
        saved = RenderSnapshot(fileName);
    } catch (const std::exception&) {
        saved = false;
    }
    common::RestoreOverrideCursor();
    if (saved)
        SetSettingsString(QStringLiteral("RecentFolders"), QStringLiteral("Snapshot"),
                          QFileInfo(fileName).absolutePath());
    else
        common::ShowCritical(this, tr("Failed to save snapshot to disk."));
}

void ViewerPanel::SlotPlayForwardsPauseViewer() {
    m_widget->PlayPause();
}

} // namespace oxel::ui
