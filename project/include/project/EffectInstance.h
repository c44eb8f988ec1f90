#pragma once
// One application of an effect plug-in to a layer or clip: its own identity and parameter values,
// the plug-in it was made from (held weakly), its on/off switch and the object and timeline it
// belongs to. Layer-picker parameters hold the KtID of another layer; the reference operations
// find and rewrite them.

#include <kcore/KtID.h>
#include <kcore/KtList.h>
#include <project/LayerReferences.h>
#include <project/ProjectApi.h>

#include <memory>
#include <string>
#include <vector>

namespace oxel::project {

class AbstractPlugin;
class EffectInstance;
class PropertyManager;
using EffectInstancePtr = std::shared_ptr<EffectInstance>;
using EffectInstanceList = kcore::KtList<EffectInstancePtr, std::vector>;

class PROJECT_API EffectInstance {
public:
    // A new enabled instance named after the plug-in, with the plug-in's parameters at their defaults
    // and no parents.
    static EffectInstancePtr Create(const std::shared_ptr<AbstractPlugin>& plugin);
    // An independent copy with a fresh identity, its own parameters and no parents; empty when the
    // source's plug-in is no longer loaded.
    static EffectInstancePtr Copy(const EffectInstancePtr& source);

    virtual ~EffectInstance();
    EffectInstance(const EffectInstance&) = delete;
    EffectInstance& operator=(const EffectInstance&) = delete;

    virtual const kcore::KtID& ID() const;
    // Empty once the plug-in has been unloaded.
    virtual std::shared_ptr<AbstractPlugin> Plugin() const;
    const kcore::KtID& PluginID() const;
    const std::wstring& Name() const;
    void SetName(const std::wstring& name);
    PropertyManager& Animation();
    const PropertyManager& Animation() const;
    bool Enabled() const;
    void SetEnabled(bool enabled);

    // The layer or clip that carries the instance and the composition or sequence that holds it.
    const kcore::KtID& ParentID() const;
    const kcore::KtID& ParentTimelineID() const;
    void SetParent(const kcore::KtID& parent, const kcore::KtID& parentTimeline);
    void ClearParent();

    // The keys of the layer-picker parameters, in the depth-first order of the plug-in's UI tree;
    // empty when the plug-in is no longer loaded.
    std::vector<std::string> LayerPickerProperties() const;
    bool IsLayerReferenced(const kcore::KtID& layer) const;
    // Layer pickers naming a layer that is not a key become the nil identifier.
    void ClearInvalidLayerReferences(const LayerValidSet& validLayers);
    // Layer pickers naming a key are re-pointed at the mapped identifier; a mapped text that is not
    // an identifier throws std::runtime_error, and pickers changed before it stay changed.
    void ChangeLayerReferences(const LayerRedirectionMap& newIdentifiers);

private:
    friend class EffectsHelper;

    explicit EffectInstance(const std::shared_ptr<AbstractPlugin>& plugin);
    // element is a const QDomElement* holding an "Instance" element saved for that plug-in.
    EffectInstance(const std::shared_ptr<AbstractPlugin>& plugin, const void* element);
    // doc is a QDomDocument*, parent a QDomElement*: appends the "Instance" element.
    void Serialize(void* doc, void* parent) const;

    struct EffectInstance_Impl;
    std::unique_ptr<EffectInstance_Impl> impl_;
};

} // namespace oxel::project
