#include <composition/FeatureTrackingPanelWidget.h>

namespace oxel::ui::composition {

FeatureTrackingPanelWidget::FeatureTrackingPanelWidget(QWidget* parent) : QWidget(parent) {}

FeatureTrackingPanelWidget::~FeatureTrackingPanelWidget() = default;

} // namespace oxel::ui::composition
