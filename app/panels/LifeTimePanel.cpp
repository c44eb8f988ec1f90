/*
 * Hosts the particle life-time editor in a dock and attaches it to the current composite shot's
 * model, remembering the shot's ID to avoid attaching the same one twice.
 */
#include <panels/LifeTimePanel.h>

#include <composition/LifeTimeWidget.h>

#include <project/CompositionAsset.h>

namespace oxel::ui {

LifeTimePanel::LifeTimePanel(QWidget* parent)
    : AbstractPanel(kcore::KtID::Generate(), common::PanelTypeLifeTime, parent),
      m_widget(new composition::LifeTimeWidget(GetPanelID(), this)) {
    SetFloatable(true);
    SetMovable(true);
    SetClosable(false);
    HostWidget(m_widget);
}

LifeTimePanel::~LifeTimePanel() = default;

QString LifeTimePanel::PanelTitle() const {
    return tr("Lifetime");
}

QList<QAction*> LifeTimePanel::PanelActions() const {
    return m_widget->Actions();
}

void LifeTimePanel::SetCompositionModel(const composition::CompositionModelPtr& model) {
    const auto shot = model ? model->Composition() : nullptr;
    const kcore::KtID id = shot ? shot->ID() : kcore::KtID();
    // Compares shot IDs, not model pointers: another model object for the same shot is ignored. A
    // null model yields the null ID, so it does nothing on a new panel but replaces the model once
    // a shot was attached.
    if (id == m_compositionId)
        return;
    const QList<common::DataType> types = {
        common::DataTypeCompositionAsset, common::DataType3DEffectLayer, common::DataTypeParticleSystem,
        common::DataTypeParticleSystemLifeTime, common::DataTypeFreeParticleSystem};
    m_widget->SetModel(model, common::CommonModel::TypeSet(types.begin(), types.end()), 0);
    m_compositionId = id;
}

const kcore::KtID& LifeTimePanel::CompositionId() const {
    return m_compositionId;
}

composition::LifeTimeWidget* LifeTimePanel::Widget() const {
    return m_widget;
}

} // namespace oxel::ui
