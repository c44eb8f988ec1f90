#include <effects/EffectsModel.h>

#include <mutex>

namespace oxel::ui::effects {

EffectsModel::EffectsModel(const std::shared_ptr<common::OxelDocument>& document) : m_document(document) {
    RegisterEffectsModelMetaType();
}

EffectsModel::~EffectsModel() = default;

void RegisterEffectsModelMetaType() {
    static std::once_flag once;
    std::call_once(once, [] { qRegisterMetaType<EffectsModelPtr>("oxel::ui::effects::EffectsModelPtr"); });
}

} // namespace oxel::ui::effects
