#pragma once
// One application of an effect plug-in to a layer or clip: its own identity, name and parameter
// values, the plug-in it was made from (held weakly), its on/off switch, the object and timeline
// it belongs to, the UI state of each parameter and the two opaque pointers of the module and the
// host. Layer-picker parameters hold the KtID of another layer; the reference operations find and
// rewrite them.
//
// The plug-in sees SetupInstance once for every instance made (new, read or copied to be rendered)
// and ShutdownInstance when the instance is destroyed while the plug-in is still loaded. A copy
// made as data alone (EffectCopy::DataOnly) is never set up: it holds the module's data as the
// bytes last taken from the module, so that a snapshot's readers copy it without calling the
// module or waiting for a render that holds the module's lock.

#include <kcore/KtID.h>
#include <kcore/KtList.h>
#include <project/BasicPluginInstance.h>
#include <project/LayerReferences.h>
#include <project/ProjectApi.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QByteArray;

namespace oxel::project {

// How a copy holds its effect instances: set up with their modules, for a copy that renders, or
// as their data alone, for a snapshot that readers only look at or copy again.
enum class EffectCopy : std::int32_t { SetUp, DataOnly };

class AbstractPlugin;
class EffectInstance;
class PropertyManager;
using EffectInstancePtr = std::shared_ptr<EffectInstance>;
using EffectInstanceList = kcore::KtList<EffectInstancePtr, std::vector>;

class PROJECT_API EffectInstance final : public BasicPluginInstance {
public:
    // A new enabled instance named after the plug-in, with the plug-in's parameters at their
    // defaults, the UI state its parameter tree gives and no parents. The plug-in must not be empty
    // (std::invalid_argument).
    static EffectInstancePtr Create(const std::shared_ptr<AbstractPlugin>& plugin);
    // An instance read from the text of an "Instance" element saved for that plug-in. A non-empty
    // validLayers map then clears the references to layers that are not among its keys. Throws the
    // reader's errors (XmlParseException, InvalidProjectVersionException, std::runtime_error for a
    // bad identifier or a different plug-in, InvalidPluginVersionException); nothing is left behind.
    static EffectInstancePtr CreateFromXml(const std::shared_ptr<AbstractPlugin>& plugin,
                                           const std::wstring& xml, const LayerValidSet& validLayers);
    // An independent copy with a fresh identity, its own parameters, the source's module state and
    // no parents; empty when the source's plug-in is no longer loaded.
    static EffectInstancePtr Copy(const EffectInstancePtr& source);
    // A copy keeping the source's identity and parents. SetUp: set up with the module and given the
    // source's module data (empty when the source's plug-in is no longer loaded); DataOnly: never
    // set up, holding the bytes the source holds. Neither writes the source, and a copy of a
    // DataOnly instance calls no module on it.
    static EffectInstancePtr Keep(const EffectInstance& source, EffectCopy how);
    // False for a copy made as data alone.
    bool IsSetUp() const;

    ~EffectInstance() override;
    EffectInstance& operator=(const EffectInstance&) = delete;

    // --- AbstractPluginInstance (the rest in BasicPluginInstance) -----------------------------------
    InstanceType Type() const override { return InstanceEffect; }
    // The "Instance" element as a fragment, as CreateFromXml reads it.
    std::wstring Serialize() const override;
    // Called from inside a module's save: appends the bytes to the document; it never throws, and
    // ignores a negative length or missing bytes.
    void SerializeInstanceDataBytes(unsigned char* bytes, int length, void* document, void* parent) override;

    // --- the document's fields -------------------------------------------------------------------
    const std::wstring& Name() const;
    void SetName(const std::wstring& name);
    // The same manager as Properties().
    PropertyManager& Animation();
    const PropertyManager& Animation() const;
    bool Enabled() const;
    void SetEnabled(bool enabled);
    // The layer or clip that carries the instance and the composition or sequence that holds it;
    // null until the owner sets them.
    const kcore::KtID& ParentID() const;
    const kcore::KtID& ParentTimelineID() const;
    void SetParent(const kcore::KtID& parent, const kcore::KtID& parentTimeline);
    void ClearParent();

    // --- layer references ------------------------------------------------------------------------
    // The keys of the layer-picker parameters, depth first through the plug-in's UI tree; empty
    // once the plug-in is gone (then nothing below finds or changes a reference).
    std::vector<std::string> LayerPickerProperties() const;
    bool IsLayerReferenced(const kcore::KtID& layer) const;
    // Pickers naming a layer that is not a key of the map become the null identifier.
    void ClearInvalidLayerReferences(const LayerValidSet& validLayers);
    // Pickers naming a key are re-pointed at the mapped identifier. All or nothing: a mapped text
    // that is not an identifier throws std::runtime_error before any picker changes.
    void ChangeLayerReferences(const LayerRedirectionMap& newIdentifiers);

private:
    friend class EffectsHelper;
    // Gives an object whose identifier another holds, or none, one of its own.
    friend class DocumentCheck;

    explicit EffectInstance(const std::shared_ptr<AbstractPlugin>& plugin);
    // element is a const QDomElement* holding an "Instance" element saved for that plug-in.
    EffectInstance(const std::shared_ptr<AbstractPlugin>& plugin, const void* element);
    // Takes over every field but the module's state, the identity and the parents; used by the
    // copies only.
    EffectInstance(const EffectInstance& source);
    // The source's module data for a copy: asked of the module for a set-up instance (into a
    // scratch document: nothing of the instance is written), the bytes held otherwise.
    std::optional<QByteArray> BytesForCopy(AbstractPlugin& plugin) const;
    void Read(const void* element);
    // document is a QDomDocument*, parent a QDomNode*: appends the "Instance" element.
    void Serialize(void* document, void* parent) const;

    Common& CommonFields() override;
    const Common& CommonFields() const override;
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace oxel::project
