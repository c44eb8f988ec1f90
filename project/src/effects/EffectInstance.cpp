#include <project/EffectInstance.h>

#include <project/AbstractPlugin.h>
#include <project/EffectsHelper.h>
#include <project/Exceptions.h>
#include <project/PropertyManager.h>
#include <project/XmlHelpers.h>

#include "effects/PluginInstanceParts.h"

#include <QDomDocument>
#include <QDomElement>
#include <QtGlobal>

#include <boost/variant/get.hpp>

#include <optional>
#include <stdexcept>
#include <utility>

namespace oxel::project {

using kcore::KtID;

struct EffectInstance::Impl : BasicPluginInstance::Common {
    EffectInstance* owner;
    std::wstring name;
    KtID parentId;
    KtID parentTimelineId;
    bool enabled = true;
    // What the file needs of the plug-in, kept so that an instance whose plug-in has been unloaded
    // can still be written and read back, and that a copy made as data alone writes: the plug-in's
    // name and version and the module's bytes as last seen (read from the file, given by a copy,
    // or saved by the module of a set-up instance, on the thread that owns it). A data copy's
    // bytes never change: readers on several threads copy them.
    std::wstring pluginName;
    AbstractPlugin::VersionInfo pluginVersion;
    std::optional<QByteArray> lastBytes;
    bool setUp = false;
};

namespace {
std::shared_ptr<AbstractPlugin> Required(const std::shared_ptr<AbstractPlugin>& plugin) {
    if (!plugin)
        throw std::invalid_argument("An effect instance needs a plug-in");
    return plugin;
}

void CollectLayerPickers(const AbstractPluginUITreeNode& node, std::vector<std::string>& keys) {
    if (node.Type() == AbstractPluginUITreeNode::LayerPicker && node.PropertyManagerName())
        keys.emplace_back(node.PropertyManagerName());
    for (const PluginUITreeNodePtr& child : node.ChildNodes())
        if (child)
            CollectLayerPickers(*child, keys);
}
} // namespace

EffectInstance::EffectInstance(const std::shared_ptr<AbstractPlugin>& plugin) : impl_(new Impl) {
    AbstractPlugin& p = *Required(plugin);
    impl_->owner = this;
    impl_->id = KtID::Generate();
    impl_->name = p.Name();
    impl_->pluginId = p.ID();
    impl_->plugin = plugin;
    impl_->parameters = PropertyManager::Copy(p.Properties());
    LinkBelow(impl_->parameters->RevisionNodeOf());
    impl_->uiState = EffectsHelper::CreateUIState(plugin);
    impl_->pluginName = p.Name();
    impl_->pluginVersion = p.Version();
    p.SetupInstance(this);
    impl_->setUp = true;
}

EffectInstance::EffectInstance(const std::shared_ptr<AbstractPlugin>& plugin, const void* element)
    : EffectInstance(plugin) {
    // Should the read throw, the destructor runs (the delegated constructor has completed) and
    // balances SetupInstance with ShutdownInstance.
    Read(element);
}

EffectInstance::EffectInstance(const EffectInstance& source)
    : BasicPluginInstance(source), impl_(new Impl(*source.impl_)) {
    impl_->owner = this;
    impl_->instanceData = nullptr;
    impl_->hostInstanceData = nullptr;
    impl_->setUp = false;
    impl_->parentId = KtID();
    impl_->parentTimelineId = KtID();
    // A module that touches parameters while it sets the copy up must reach the copy's own.
    impl_->id = KtID::Generate();
    impl_->parameters = PropertyManager::Copy(*source.impl_->parameters);
    LinkBelow(impl_->parameters->RevisionNodeOf());
}

EffectInstance::~EffectInstance() {
    if (!impl_->setUp)
        return;
    if (const std::shared_ptr<AbstractPlugin> plugin = impl_->plugin.lock())
        plugin->ShutdownInstance(this);
}

EffectInstancePtr EffectInstance::Create(const std::shared_ptr<AbstractPlugin>& plugin) {
    return EffectInstancePtr(new EffectInstance(plugin));
}

EffectInstancePtr EffectInstance::CreateFromXml(const std::shared_ptr<AbstractPlugin>& plugin,
                                                const std::wstring& xml, const LayerValidSet& validLayers) {
    EffectInstancePtr instance(new EffectInstance(plugin));
    QDomDocument document;
    xml::ParseDocument(document, xml::ToQString(xml));
    const QDomElement element = document.documentElement();
    instance->Read(&element);
    if (!validLayers.empty())
        instance->ClearInvalidLayerReferences(validLayers);
    return instance;
}

EffectInstancePtr EffectInstance::Copy(const EffectInstancePtr& source) {
    const std::shared_ptr<AbstractPlugin> plugin = source ? source->Plugin() : nullptr;
    if (!plugin)
        return nullptr;
    EffectInstancePtr copy(new EffectInstance(*source));
    plugin->SetupInstance(copy.get());
    copy->impl_->setUp = true;
    const std::optional<QByteArray> bytes = source->BytesForCopy(*plugin);
    copy->impl_->lastBytes = bytes;
    if (bytes)
        RestoreInstanceBytes(*plugin, *copy, *bytes);
    return copy;
}

EffectInstancePtr EffectInstance::Keep(const EffectInstance& source, EffectCopy how) {
    std::shared_ptr<AbstractPlugin> plugin;
    std::optional<QByteArray> bytes = source.impl_->lastBytes;
    if (how == EffectCopy::SetUp) {
        plugin = source.Plugin();
        if (!plugin)
            return nullptr;
        bytes = source.BytesForCopy(*plugin);
    }
    EffectInstancePtr copy(new EffectInstance(source));
    Impl& record = *copy->impl_;
    record.id = source.impl_->id;
    record.parentId = source.impl_->parentId;
    record.parentTimelineId = source.impl_->parentTimelineId;
    record.lastBytes = bytes;
    if (how == EffectCopy::SetUp) {
        plugin->SetupInstance(copy.get());
        record.setUp = true;
        if (bytes)
            RestoreInstanceBytes(*plugin, *copy, *bytes);
    }
    return copy;
}

bool EffectInstance::IsSetUp() const {
    return impl_->setUp;
}

std::optional<QByteArray> EffectInstance::BytesForCopy(AbstractPlugin& plugin) const {
    if (!impl_->setUp)
        return impl_->lastBytes;
    // The module answers through SerializeInstanceDataBytes, which writes only the scratch document.
    return SaveInstanceBytes(plugin, const_cast<EffectInstance&>(*this));
}

void EffectInstance::Read(const void* elementPointer) {
    const QDomElement& element = *static_cast<const QDomElement*>(elementPointer);
    const std::shared_ptr<AbstractPlugin> plugin = Plugin();
    xml::CheckTagName(element, QStringLiteral("Instance"));
    const unsigned version = xml::ReadVersion(element, 2);

    Impl& record = *impl_;
    xml::ReadIDElement(element, QStringLiteral("ID"), record.id);
    xml::ReadNameElement(element, QStringLiteral("Name"), record.name);
    KtID storedPluginId;
    xml::ReadIDElement(element, QStringLiteral("PluginID"), storedPluginId);
    xml::ReadIDElement(element, QStringLiteral("ParentID"), record.parentId);
    xml::ReadIDElement(element, QStringLiteral("ParentTimelineID"), record.parentTimelineId);
    xml::ReadBoolElement(element, QStringLiteral("Enabled"), record.enabled);
    if (storedPluginId != plugin->ID())
        throw std::runtime_error("Supplied plugin does not match deserialized PluginID");
    record.pluginId = storedPluginId;
    record.plugin = plugin;

    if (std::optional<QByteArray> bytes =
            RestoreStoredInstance(element, version, *plugin, *this, record.uiState))
        record.lastBytes = std::move(bytes);
}

void EffectInstance::Serialize(void* documentPointer, void* parentPointer) const {
    QDomDocument& document = *static_cast<QDomDocument*>(documentPointer);
    QDomNode& parent = *static_cast<QDomNode*>(parentPointer);
    // Held for the whole write, so that the plug-in cannot go half-way through.
    const std::shared_ptr<AbstractPlugin> plugin = Plugin();
    const Impl& record = *impl_;

    QDomElement element = document.createElement(QStringLiteral("Instance"));
    parent.appendChild(element);
    xml::WriteVersion(element, 2);
    xml::WriteIDElement(document, element, QStringLiteral("ID"), record.id);
    xml::WriteStringElement(document, element, QStringLiteral("Name"), record.name);
    xml::WriteIDElement(document, element, QStringLiteral("PluginID"), record.pluginId);
    xml::WriteStringElement(document, element, QStringLiteral("PluginName"),
                            plugin ? plugin->Name() : record.pluginName);
    xml::AppendVersionInfoElement(document, element, QStringLiteral("PluginVersion"),
                                  plugin ? plugin->Version() : record.pluginVersion);
    xml::WriteIDElement(document, element, QStringLiteral("ParentID"), record.parentId);
    xml::WriteIDElement(document, element, QStringLiteral("ParentTimelineID"), record.parentTimelineId);
    xml::AppendBoolElement(document, element, QStringLiteral("Enabled"), record.enabled);
    record.parameters->Serialize(&document, &element);
    EffectsHelper::SerializeUIState(&document, &element, record.uiState);

    QDomNode elementNode = element;
    if (plugin && record.setUp) {
        // The module answers through SerializeInstanceDataBytes on this same instance; what it
        // saved before no longer counts.
        plugin->SerializeInstanceData(const_cast<EffectInstance*>(this), &document, &elementNode);
        impl_->lastBytes = ReadInstanceBytes(element);
    } else {
        if (!plugin)
            qWarning("Effect instance %s: its plug-in is not loaded; writing the module data last seen",
                     record.id.ToStdString().c_str());
        if (record.lastBytes)
            AppendInstanceBytes(*record.lastBytes, &document, &elementNode);
    }
}

std::wstring EffectInstance::Serialize() const {
    QDomDocument document;
    // Written into a holder first: a node handle taken from a document that has no content yet
    // would be a null node.
    QDomNode holder = document.createElement(QStringLiteral("holder"));
    Serialize(&document, &holder);
    document.appendChild(holder.firstChild());
    return xml::ToWString(xml::DocumentText(document));
}

void EffectInstance::SerializeInstanceDataBytes(unsigned char* bytes, int length, void* document,
                                                void* parent) {
    try {
        if (const std::optional<QByteArray> checked = CheckedModuleBytes(bytes, length))
            AppendInstanceBytes(*checked, document, parent);
    } catch (...) {
        // Running inside the module's save: nothing may unwind into its code.
    }
}

// --- plain fields -------------------------------------------------------------------------------

PropertyManager& EffectInstance::Animation() {
    return *impl_->parameters;
}
const PropertyManager& EffectInstance::Animation() const {
    return *impl_->parameters;
}
BasicPluginInstance::Common& EffectInstance::CommonFields() {
    return *impl_;
}
const BasicPluginInstance::Common& EffectInstance::CommonFields() const {
    return *impl_;
}
const std::wstring& EffectInstance::Name() const {
    return impl_->name;
}
void EffectInstance::SetName(const std::wstring& name) {
    impl_->name = name;
    RaiseRevision();
}
bool EffectInstance::Enabled() const {
    return impl_->enabled;
}
void EffectInstance::SetEnabled(bool enabled) {
    impl_->enabled = enabled;
    RaiseRevision();
}
const KtID& EffectInstance::ParentID() const {
    return impl_->parentId;
}
const KtID& EffectInstance::ParentTimelineID() const {
    return impl_->parentTimelineId;
}
void EffectInstance::SetParent(const KtID& parent, const KtID& parentTimeline) {
    impl_->parentId = parent;
    impl_->parentTimelineId = parentTimeline;
    RaiseRevision();
}
void EffectInstance::ClearParent() {
    SetParent(KtID(), KtID());
    RaiseRevision();
}

// --- layer references ---------------------------------------------------------------------------

std::vector<std::string> EffectInstance::LayerPickerProperties() const {
    std::vector<std::string> keys;
    const std::shared_ptr<AbstractPlugin> plugin = Plugin();
    if (plugin && plugin->UI())
        CollectLayerPickers(*plugin->UI(), keys);
    return keys;
}

bool EffectInstance::IsLayerReferenced(const KtID& layer) const {
    const PropertyManager& parameters = *impl_->parameters;
    for (const std::string& key : LayerPickerProperties())
        if (boost::get<KtID>(parameters.StaticValue(parameters.GetPropertyID(key.c_str()))) == layer)
            return true;
    return false;
}

void EffectInstance::ClearInvalidLayerReferences(const LayerValidSet& validLayers) {
    // Every picker is checked before any is cleared, so that a picker holding something other than
    // an identifier leaves them all as they were.
    PropertyManager& parameters = *impl_->parameters;
    std::vector<PropertyManager::PropertyID> invalid;
    for (const std::string& key : LayerPickerProperties()) {
        const PropertyManager::PropertyID id = parameters.GetPropertyID(key.c_str());
        if (!validLayers.count(boost::get<KtID>(parameters.StaticValue(id)).ToStdString()))
            invalid.push_back(id);
    }
    for (const PropertyManager::PropertyID& id : invalid)
        parameters.SetStaticValue(id, KtID());
    RaiseRevision();
}

void EffectInstance::ChangeLayerReferences(const LayerRedirectionMap& newIdentifiers) {
    // Every new identifier is parsed before any picker changes: a bad text leaves them all as
    // they were.
    PropertyManager& parameters = *impl_->parameters;
    std::vector<std::pair<PropertyManager::PropertyID, KtID>> changes;
    for (const std::string& key : LayerPickerProperties()) {
        const PropertyManager::PropertyID id = parameters.GetPropertyID(key.c_str());
        const auto found = newIdentifiers.find(boost::get<KtID>(parameters.StaticValue(id)).ToStdString());
        if (found != newIdentifiers.end())
            changes.emplace_back(id, KtID(found->second));
    }
    for (const auto& [property, id] : changes)
        parameters.SetStaticValue(property, id);
}

} // namespace oxel::project
