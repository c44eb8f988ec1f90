#pragma once
// The dock of the feature-tracking editor.

#include <docking/AbstractPanel.h>
#include <settings/LorvexAppApi.h>

#include <composition/CompositionModel.h>

namespace oxel::ui {

namespace composition {
class FeatureTrackingPanelWidget;
}

class LORVEX_APP_API FeatureTrackingPanel : public AbstractPanel {
    Q_OBJECT

public:
    explicit FeatureTrackingPanel(QWidget* parent);
    ~FeatureTrackingPanel() override;

    QString PanelTitle() const override;
    // Attaches the editor to the composite shot's model (again on every call); an empty model
    // detaches it.
    void SetCompositionModel(const composition::CompositionModelPtr& model);
    composition::FeatureTrackingPanelWidget* Widget() const;

private:
    composition::FeatureTrackingPanelWidget* m_widget;
};

} // namespace oxel::ui
