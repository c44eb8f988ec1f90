/*
 * Declares a thin panel around one browser widget, which is built in the constructor and handed
 * out by Widget() without transferring ownership.
 */
#pragma once
// The dock of the effects browser.

#include <docking/AbstractPanel.h>
#include <settings/LorvexAppApi.h>

#include <effects/EffectsModel.h>

namespace oxel::ui {

namespace effects {
class EffectsPanelWidget;
}

class EffectsPanel : public AbstractPanel {
    Q_OBJECT

public:
    EffectsPanel(const effects::EffectsModelPtr& model, QWidget* parent);
    ~EffectsPanel() override;

    QString PanelTitle() const override;
    QList<QAction*> PanelActions() const override;
    void SetActive(bool active, AbstractPanel* activePanel) override;
    LORVEX_APP_API effects::EffectsPanelWidget* Widget() const;

private:
    // Set once in the constructor and not reassigned; the panel's overrides dereference it without
    // a null check.
    effects::EffectsPanelWidget* m_widget;
};

} // namespace oxel::ui
