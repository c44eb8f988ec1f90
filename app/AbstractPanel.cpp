#include "AbstractPanel.h"

namespace oxel::ui {

struct AbstractPanel::Private {
    common::PanelType type;
    kcore::KtID id;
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

} // namespace oxel::ui
