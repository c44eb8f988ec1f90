#pragma once
// The dock of one composite shot's layer timeline. The timeline comes with the effects screen;
// until then the panel is its empty page. It takes the composite shot's identifier and closes
// through the panel manager's composite-shot road.

#include "AbstractPanel.h"

#include <composition/CompositionModel.h>

namespace oxel::ui {

class CompositionTimelinePanel : public AbstractPanel {
    Q_OBJECT

public:
    CompositionTimelinePanel(const composition::CompositionModelPtr& model, QWidget* parent);
    ~CompositionTimelinePanel() override;

    QString PanelTitle() const override;
    void ClosePanel(const std::shared_ptr<EffectsPanelManager>& manager) override;
    // The composite shot the panel shows.
    kcore::KtID CompositionId() const;
    composition::CompositionModelPtr GetCompositionModel() const { return m_model; }

private:
    composition::CompositionModelPtr m_model;
};

} // namespace oxel::ui
