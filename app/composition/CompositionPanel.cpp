#include <composition/CompositionPanel.h>

#include <composition/CompositionActions.h>

#include <common/OxelDocument.h>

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
    // Announces every layer of the shot to the observers attached so far.
    m_model->Initialize();
}

CompositionPanel::~CompositionPanel() {
    if (m_model)
        m_model->SetActions(nullptr);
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
