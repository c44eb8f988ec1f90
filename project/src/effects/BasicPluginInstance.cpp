#include <project/BasicPluginInstance.h>

#include "PluginInstanceParts.h"

#include <project/AbstractPlugin.h>
#include <project/PropertyManager.h>

namespace oxel::project {

const kcore::KtID& BasicPluginInstance::ID() const {
    return CommonFields().id;
}
const kcore::KtID& BasicPluginInstance::PluginID() const {
    return CommonFields().pluginId;
}
std::shared_ptr<AbstractPlugin> BasicPluginInstance::Plugin() const {
    return CommonFields().plugin.lock();
}
PropertyManager& BasicPluginInstance::Properties() {
    return *CommonFields().parameters;
}
const PropertyManager& BasicPluginInstance::Properties() const {
    return *CommonFields().parameters;
}
const AbstractPluginInstance::UIState& BasicPluginInstance::PropertyUIState(const char* key) const {
    return FindUIState(CommonFields().uiState, key);
}
void BasicPluginInstance::SetPropertyUIState(const char* key, const UIState& state) {
    FindUIState(CommonFields().uiState, key) = state;
    RaiseRevision();
}
void BasicPluginInstance::NotifyPropertyChanged(const char* key) {
    if (const std::shared_ptr<AbstractPlugin> plugin = Plugin())
        plugin->NotifyPropertyChanged(this, key);
}
void* BasicPluginInstance::InstanceData() const {
    return CommonFields().instanceData;
}
void BasicPluginInstance::SetInstanceData(void* data) {
    CommonFields().instanceData = data;
    RaiseRevision();
}
void* BasicPluginInstance::HostInstanceData() const {
    return CommonFields().hostInstanceData;
}
void BasicPluginInstance::SetHostInstanceData(void* data) {
    CommonFields().hostInstanceData = data;
    RaiseRevision();
}

} // namespace oxel::project
