#pragma once
// The feature-tracking editor's panel content. Until the editor is built here, it is an empty page
// on the panel's background that follows the composite shot's model its panel attaches it to.

#include <composition/CompositionModel.h>

#include <QWidget>

namespace oxel::ui::composition {

class FeatureTrackingPanelWidget : public QWidget, public common::ModelObserverAdaptor<CompositionModel> {
    Q_OBJECT

public:
    explicit FeatureTrackingPanelWidget(QWidget* parent = nullptr);
    ~FeatureTrackingPanelWidget() override;
};

} // namespace oxel::ui::composition
