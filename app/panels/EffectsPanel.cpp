/*
 * Wraps the effects browser widget as a dockable panel that can be floated and moved but not
 * closed, forwarding its actions and active state to the widget.
 */
#include <panels/EffectsPanel.h>

#include <effects/EffectsPanelWidget.h>

namespace oxel::ui {

// Each instance gets a freshly generated identifier, so the panel's ID differs from one run to the
// next.
EffectsPanel::EffectsPanel(const effects::EffectsModelPtr& model, QWidget* parent)
    : AbstractPanel(kcore::KtID::Generate(), common::PanelTypeEffects, parent),
      m_widget(new effects::EffectsPanelWidget(model)) {
    SetFloatable(true);
    SetMovable(true);
    SetClosable(false);
    HostWidget(m_widget);
}

EffectsPanel::~EffectsPanel() = default;

QString EffectsPanel::PanelTitle() const {
    return tr("Effects");
}

QList<QAction*> EffectsPanel::PanelActions() const {
    return m_widget->Actions();
}

void EffectsPanel::SetActive(bool active, AbstractPanel*) {
    m_widget->SetPanelActive(active);
}

effects::EffectsPanelWidget* EffectsPanel::Widget() const {
    return m_widget;
}

} // namespace oxel::ui
