#include "AbstractPanel.h"

namespace oxel::ui {

struct AbstractPanel::Private {
    common::PanelType type;
    kcore::KtID id;
    bool active = false;
    bool activationRequested = false;
};

AbstractPanel::AbstractPanel(const kcore::KtID& id, common::PanelType type, QWidget* parent)
    : QWidget(parent), m_d(new Private{type, id}) {}

AbstractPanel::~AbstractPanel() = default;

common::PanelType AbstractPanel::GetPanelType() const {
    return m_d->type;
}

const kcore::KtID& AbstractPanel::GetPanelID() const {
    return m_d->id;
}

bool AbstractPanel::IsActivePanel() const {
    return m_d->active;
}

void AbstractPanel::SetActivePanel(bool active) {
    m_d->active = active;
}

bool AbstractPanel::IsActivationRequested() const {
    return m_d->activationRequested;
}

void AbstractPanel::SetActivationRequested(bool requested) {
    m_d->activationRequested = requested;
}

} // namespace oxel::ui
