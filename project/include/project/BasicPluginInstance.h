#pragma once
// What effect instances and transitions keep alike: their identity, the plug-in they were made from
// (held weakly) and its identifier, the parameter values, the UI state of each parameter and the two
// opaque pointers of the module and the host, with the interface's accessors over them. Each kind
// holds these fields in its own record, so that a record read whole is swapped in with them.

#include <kcore/KtID.h>
#include <project/AbstractPluginInstance.h>
#include <project/ProjectApi.h>

#include <memory>

namespace oxel::project {

class AbstractPlugin;
class PropertyManager;

class PROJECT_API BasicPluginInstance : public AbstractPluginInstance {
public:
    const kcore::KtID& ID() const override;
    const kcore::KtID& PluginID() const override;
    std::shared_ptr<AbstractPlugin> Plugin() const override;
    PropertyManager& Properties() override;
    const PropertyManager& Properties() const override;
    const UIState& PropertyUIState(const char* key) const override;
    void SetPropertyUIState(const char* key, const UIState& state) override;
    // Does nothing once the plug-in is gone.
    void NotifyPropertyChanged(const char* key) override;
    void* InstanceData() const override;
    void SetInstanceData(void* data) override;
    void* HostInstanceData() const override;
    void SetHostInstanceData(void* data) override;

protected:
    struct Common {
        kcore::KtID id;
        kcore::KtID pluginId;
        std::weak_ptr<AbstractPlugin> plugin;
        std::shared_ptr<PropertyManager> parameters;
        PluginUIStateMap uiState;
        void* instanceData = nullptr;
        void* hostInstanceData = nullptr;
    };
    virtual Common& CommonFields() = 0;
    virtual const Common& CommonFields() const = 0;
};

} // namespace oxel::project
