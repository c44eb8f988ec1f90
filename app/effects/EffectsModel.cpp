/*
 * Gathers plugin effects, 3D effects and presets into one list and hands out filtered copies of
 * it. The constructor loads everything once; afterwards only the presets can be loaded again. A
 * null document is allowed and means no plugin manager and no project.
 */
#include <effects/EffectsModel.h>

#include <effects/ResourceLists.h>

#include <project/Project.h>

#include <mutex>

namespace oxel::ui::effects {

namespace {

bool IsPreset(const ResourcePtr& resource) {
    return resource->Type() == ResourceType::Preset || resource->Type() == ResourceType::Preset3D;
}

} // namespace

EffectsModel::EffectsModel(const std::shared_ptr<common::OxelDocument>& document) : m_document(document) {
    // The meta types are registered before any resource is loaded.
    RegisterEffectsModelMetaType();
    RegisterResourceMetaTypes();
    const PluginManagerPtr plugins = m_document ? m_document->GetPluginManager() : nullptr;
    m_resources = LoadPluginResources(plugins);
    m_resources += Load3DEffectResources();
    m_resources += LoadPresetResources(plugins);
}

EffectsModel::~EffectsModel() = default;

std::shared_ptr<project::Project> EffectsModel::Project() const {
    return m_document ? m_document->GetProject() : nullptr;
}

// Asking for Preset also brings the 3D presets, while asking for Preset3D brings those alone. The
// order of the full list is kept.
QList<ResourcePtr> EffectsModel::Resources(int show) const {
    if (show == ResourceShowAll)
        return m_resources;
    QList<ResourcePtr> shown;
    for (const ResourcePtr& resource : m_resources) {
        const int type = static_cast<int>(resource->Type());
        if (type == show || (show == static_cast<int>(ResourceType::Preset) && IsPreset(resource)))
            shown.append(resource);
    }
    return shown;
}

// Effects and transitions stay as loaded. Presets are the last group in the list, so removing and
// appending them keeps the order of the groups. A list returned earlier by Resources still holds
// the old presets and has to be fetched again.
void EffectsModel::ReloadPresets() {
    m_resources.removeIf(IsPreset);
    m_resources += LoadPresetResources(m_document ? m_document->GetPluginManager() : nullptr);
}

void RegisterEffectsModelMetaType() {
    // Every new model calls this, but the registration runs once, even when threads get here
    // together.
    static std::once_flag once;
    std::call_once(once, [] { qRegisterMetaType<EffectsModelPtr>("oxel::ui::effects::EffectsModelPtr"); });
}

} // namespace oxel::ui::effects
