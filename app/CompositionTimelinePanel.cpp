#include "CompositionTimelinePanel.h"

#include "EffectsPanelManager.h"

#include <project/CompositionAsset.h>

namespace oxel::ui {

namespace {

kcore::KtID ShotId(const composition::CompositionModelPtr& model) {
    const auto shot = model ? model->Composition() : nullptr;
    return shot ? shot->ID() : kcore::KtID();
}

} // namespace

CompositionTimelinePanel::CompositionTimelinePanel(const composition::CompositionModelPtr& model,
                                                   QWidget* parent)
    : AbstractPanel(ShotId(model), common::PanelTypeCompositionTimeline, parent), m_model(model) {
    SetFloatable(true);
    SetMovable(true);
    SetClosable(true);
}

CompositionTimelinePanel::~CompositionTimelinePanel() = default;

QString CompositionTimelinePanel::PanelTitle() const {
    const auto shot = m_model ? m_model->Composition() : nullptr;
    return shot ? QString::fromStdWString(shot->Name()) : QString();
}

void CompositionTimelinePanel::ClosePanel(const std::shared_ptr<EffectsPanelManager>& manager) {
    if (manager)
        manager->CloseCompositionPanel(CompositionId());
}

kcore::KtID CompositionTimelinePanel::CompositionId() const {
    return ShotId(m_model);
}

} // namespace oxel::ui
