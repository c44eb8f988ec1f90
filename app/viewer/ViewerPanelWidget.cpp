#include <viewer/ViewerPanelWidget.h>

#include <viewer/ToolMode.h>

#include <common/ShortcutsController.h>

#include <project/CompositionAsset.h>
#include <project/EditorSequence.h>

#include <QAction>
#include <QMetaObject>

namespace oxel::ui::viewer {

namespace {

// Selection, hand, text, rectangle, ellipse and freehand masks, orbit.
const QList<int> kToolBarShortcutIds = {5000, 5001, 5006, 5007, 5008, 5009, 5010};
// Mask points linear and curved, taken by the mask tool.
const QList<int> kPanelShortcutIds = {5024, 5025};

} // namespace

ViewerPanelWidget::ViewerPanelWidget(common::ShortcutsController*, const kcore::KtID& panelId,
                                     QWidget* parent)
    : QWidget(parent), m_panelId(panelId) {}

ViewerPanelWidget::~ViewerPanelWidget() = default;

void ViewerPanelWidget::SetSequence(const sequence::SequenceModelPtr& model) {
    const auto sequence = model ? model->GetEditorSequence() : nullptr;
    m_calls << QStringLiteral("SetSequence(%1)")
                   .arg(sequence ? QString::fromStdWString(sequence->Name()) : "none");
}

void ViewerPanelWidget::SetComposition(const composition::CompositionModelPtr& model) {
    const auto shot = model ? model->Composition() : nullptr;
    m_calls
        << QStringLiteral("SetComposition(%1)").arg(shot ? QString::fromStdWString(shot->Name()) : "none");
}

QList<QAction*> RegisterViewerShortcuts(const kcore::KtID& owner, common::ShortcutsController* shortcuts,
                                        QWidget* widget) {
    QList<QAction*> tools = RegisterShortcutActions(owner, kToolBarShortcutIds, shortcuts, widget);
    RegisterShortcutActions(owner, kPanelShortcutIds, shortcuts, widget);
    return tools;
}

void ViewerPanelWidget::RegisterShortcuts(const kcore::KtID& owner, common::ShortcutsController* shortcuts) {
    m_toolActions = RegisterViewerShortcuts(owner, shortcuts, this);
}

void ViewerPanelWidget::StopPlayback() {
    m_calls << QStringLiteral("StopPlayback()");
    m_playing = false;
}

void ViewerPanelWidget::PlayPause() {
    m_calls << QStringLiteral("PlayPause()");
    m_playing = !m_playing;
}

void ViewerPanelWidget::SetPanelActive(bool active) {
    m_calls << QStringLiteral("SetPanelActive(%1)").arg(active);
}

void ViewerPanelWidget::SlotShortcutTriggered(int id) {
    m_calls << QStringLiteral("SlotShortcutTriggered(%1)").arg(id);
}

void ViewerPanelWidget::SlotAssetWakeStateChanged(bool haveWoken) {
    m_asleep = !haveWoken;
}

void StopViewerPlayback(ViewerPanelWidget* viewer) {
    if (viewer != nullptr && viewer->IsPlaying())
        viewer->StopPlayback();
}

} // namespace oxel::ui::viewer
