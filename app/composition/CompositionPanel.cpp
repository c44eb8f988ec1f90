#include <composition/CompositionPanel.h>

#include <composition/CompositionActions.h>

#include <common/OxelDocument.h>

#include <project/CompositionAsset.h>

#include <QContextMenuEvent>

namespace oxel::ui::composition {

CompositionPanel::CompositionPanel(const CompositionModelPtr& model, const kcore::KtID& panelId,
                                   QWidget* parent)
    : AbstractTimelinePanel(parent), m_model(model), m_panelId(panelId) {
    if (!m_model)
        return;
    // The model holds the only lasting reference to the actions, so that their slots find it.
    m_model->SetActions(CompositionActions::Create(m_model, this, panelId));
    const auto document = m_model->Document();
    CreateTimelineActions(document ? document->GetShortcutsController().get() : nullptr, panelId);
    m_modes.SetModel(m_model);
    // Announces every layer of the shot to the observers attached so far.
    m_model->Initialize();
}

CompositionPanel::~CompositionPanel() {
    // The actions go before the observers.
    if (m_model)
        m_model->SetActions(nullptr);
    m_modes.SetModel(nullptr);
}

void CompositionPanel::ModeObserver::OnDataChanged(const common::CommonModel::Notification& n) {
    const CompositionModelPtr& model = m_panel.m_model;
    const auto actions = model ? model->Actions() : nullptr;
    if (!actions || n.type != common::DataTypeCompositionAsset)
        return;
    if (n.field == common::DataFieldToolMode)
        actions->SyncToolMode(model->ToolMode());
    else if (n.field == common::DataFieldCompositionSnapMode)
        actions->SyncSnapMode(int(model->Composition()->TimelineSnapMode()));
}

void CompositionPanel::SetActive(bool active) {
    m_active = active;
}

void CompositionPanel::contextMenuEvent(QContextMenuEvent* event) {
    if (const auto actions = m_model ? m_model->Actions() : nullptr)
        actions->ShowContextMenu(1000, m_model->RootItem(), event->globalPos());
    event->accept();
}

void CompositionPanel::GoToNextEditPoint() {}

void CompositionPanel::GoToPreviousEditPoint() {}

} // namespace oxel::ui::composition
