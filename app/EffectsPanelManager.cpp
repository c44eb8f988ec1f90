#include <EffectsPanelManager.h>

#include <AbstractPanel.h>

namespace oxel::ui {

EffectsPanelManager::EffectsPanelManager(QWidget* parent, const WindowSystemModelPtr& model)
    : m_parent(parent), m_model(model) {}

EffectsPanelManager::~EffectsPanelManager() = default;

AbstractPanel* EffectsPanelManager::Panel(common::PanelType type) {
    if (const auto it = m_panels.constFind(type); it != m_panels.constEnd() && !it->isNull())
        return *it;
    switch (type) {
    case common::PanelTypeMedia:
    case common::PanelTypeControls:
    case common::PanelTypeEffects:
    case common::PanelTypeSequenceTimeline:
    case common::PanelTypeViewer:
    case common::PanelTypeText:
    case common::PanelTypeHistory:
    case common::PanelTypeLayer:
    case common::PanelTypeFeatureTracking:
    case common::PanelTypeLifeTime:
        break;
    default:
        return nullptr;
    }
    auto* panel = new AbstractPanel(kcore::KtID::Generate(), type, m_parent);
    m_panels.insert(type, panel);
    return panel;
}

bool EffectsPanelManager::HasPanel(common::PanelType type) const {
    const auto it = m_panels.constFind(type);
    return it != m_panels.constEnd() && !it->isNull();
}

void EffectsPanelManager::ClosePanel(common::PanelType type) {
    if (const QPointer<AbstractPanel> panel = m_panels.take(type))
        delete panel.data();
}

} // namespace oxel::ui
