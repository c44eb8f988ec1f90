#pragma once
// The effects browser's panel content. Until the browser is built here, it is an empty page on the
// panel's background that keeps what the panel tells it.

#include <effects/EffectsModel.h>

#include <kcore/KtID.h>

#include <QWidget>

namespace oxel::ui::effects {

class EffectsPanelWidget : public QWidget {
    Q_OBJECT

public:
    EffectsPanelWidget(const EffectsModelPtr& model, const kcore::KtID& panelId, QWidget* parent = nullptr);
    ~EffectsPanelWidget() override;

    EffectsModelPtr Model() const { return m_model; }
    const kcore::KtID& PanelId() const { return m_panelId; }
    bool IsActive() const { return m_active; }
    void SetActive(bool active);

private:
    EffectsModelPtr m_model;
    kcore::KtID m_panelId;
    bool m_active = false;
};

} // namespace oxel::ui::effects
