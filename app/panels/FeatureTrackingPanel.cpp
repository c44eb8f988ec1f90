/*
 * Hosts the feature-tracking editor in a dock that floats and moves but cannot be closed, and
 * passes the current composite shot's model to it.
 */
#include <panels/FeatureTrackingPanel.h>

#include <composition/FeatureTrackingPanelWidget.h>

namespace oxel::ui {

FeatureTrackingPanel::FeatureTrackingPanel(QWidget* parent)
    : AbstractPanel(kcore::KtID::Generate(), common::PanelTypeFeatureTracking, parent),
      m_widget(new composition::FeatureTrackingPanelWidget(this)) {
    SetFloatable(true);
    SetMovable(true);
    SetClosable(false);
    HostWidget(m_widget);
}

FeatureTrackingPanel::~FeatureTrackingPanel() = default;

QString FeatureTrackingPanel::PanelTitle() const {
    return tr("Track");
}

void FeatureTrackingPanel::SetCompositionModel(const composition::CompositionModelPtr& model) {
    // The data types handed to the editor along with the model: the shot, its layers, and trackers
    // with their points. There is no check for an unchanged shot, so each call sets the model
    // again.
    const QList<common::DataType> types = {common::DataTypeCompositionAsset, common::DataTypeAssetLayer,
                                           common::DataTypeTracker, common::DataTypeTrackingPoint};
    m_widget->SetModel(model, common::CommonModel::TypeSet(types.begin(), types.end()), 0);
}

composition::FeatureTrackingPanelWidget* FeatureTrackingPanel::Widget() const {
    return m_widget;
}

} // namespace oxel::ui
