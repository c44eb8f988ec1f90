#include <effects/EffectsPanelWidget.h>

namespace oxel::ui::effects {

EffectsPanelWidget::EffectsPanelWidget(const EffectsModelPtr& model, const kcore::KtID& panelId,
                                       QWidget* parent)
    : QWidget(parent), m_model(model), m_panelId(panelId) {}

EffectsPanelWidget::~EffectsPanelWidget() = default;

void EffectsPanelWidget::SetActive(bool active) {
    m_active = active;
}

} // namespace oxel::ui::effects
