#pragma once
// What the plug-in host and the effect modules see of a document object that carries an applied
// plug-in: an effect instance on a layer or clip, or a transition between clips.

#include <kcore/KtID.h>
#include <project/ProjectApi.h>
#include <project/Revision.h>

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

namespace oxel::project {

class AbstractPlugin;
class PropertyManager;

class PROJECT_API AbstractPluginInstance : public Revisioned {
public:
    enum InstanceType : std::int32_t {
        InstanceEffect = 0,     // an EffectInstance
        InstanceTransition = 1, // a Transition
    };
    // The user-interface state of one parameter of one instance.
    struct UIState {
        bool visible = true; // whether the parameter's control is shown
    };

    AbstractPluginInstance() = default;
    AbstractPluginInstance(const AbstractPluginInstance&) : Revisioned() {}
    AbstractPluginInstance& operator=(const AbstractPluginInstance&) { return *this; }
    virtual ~AbstractPluginInstance() {}

    virtual InstanceType Type() const = 0;
    virtual const kcore::KtID& ID() const = 0;
    // Kept also when the plug-in is no longer loaded.
    virtual const kcore::KtID& PluginID() const = 0;
    // Empty once the plug-in has been unloaded: instances never keep a plug-in alive.
    virtual std::shared_ptr<AbstractPlugin> Plugin() const = 0;
    virtual PropertyManager& Properties() = 0;
    virtual const PropertyManager& Properties() const = 0;
    // Both throw std::runtime_error "Property not found in UI state hashmap" for a key without
    // state. Host callbacks that modules call must catch it: no exception may unwind into a module.
    virtual const UIState& PropertyUIState(const char* key) const = 0;
    virtual void SetPropertyUIState(const char* key, const UIState& state) = 0;
    // Called by whoever changed a parameter value; forwarded to the plug-in.
    virtual void NotifyPropertyChanged(const char* key) = 0;
    // The module's per-instance state and the host's per-instance pointer; never read, copied or
    // freed by the document.
    virtual void* InstanceData() const = 0;
    virtual void SetInstanceData(void* data) = 0;
    virtual void* HostInstanceData() const = 0;
    virtual void SetHostInstanceData(void* data) = 0;
    // The instance as a stand-alone XML fragment.
    virtual std::wstring Serialize() const = 0;
    // The host's answer to AbstractPlugin::SerializeInstanceData: appends the module's bytes to
    // parent (a QDomElement* of the QDomDocument* document) as "InstanceBytes" in Base64.
    virtual void SerializeInstanceDataBytes(unsigned char* bytes, int length, void* document,
                                            void* parent) = 0;
};

// The UI state of every parameter of one instance, by property key.
using PluginUIStateMap = std::unordered_map<std::string, AbstractPluginInstance::UIState>;

} // namespace oxel::project
