#include <project/EffectInstance.h>

#include <project/AbstractPlugin.h>
#include <project/PropertyManager.h>
#include <project/XmlHelpers.h>

#include <QDomDocument>
#include <QDomElement>

#include <boost/variant/get.hpp>

#include <functional>
#include <stdexcept>

namespace oxel::project {

using kcore::KtID;
namespace xml = oxel::project::xml;

struct EffectInstance::EffectInstance_Impl {
    KtID id = KtID::Generate();
    std::wstring name;
    KtID pluginId;
    std::weak_ptr<AbstractPlugin> plugin;
    PropertyManagerPtr parameters = PropertyManager::Create();
    KtID parentId;
    KtID parentTimelineId;
    bool enabled = true;
};

namespace {
void CollectLayerPickers(const AbstractPluginUITreeNode& node, std::vector<std::string>& keys) {
    if (node.Type() == AbstractPluginUITreeNode::LayerPicker && node.PropertyManagerName())
        keys.emplace_back(node.PropertyManagerName());
    for (const auto& child : node.ChildNodes())
        if (child)
            CollectLayerPickers(*child, keys);
}

void WriteVersionInfo(QDomDocument& doc, QDomNode& parent, const AbstractPlugin::VersionInfo& version) {
    QDomElement element = doc.createElement(QStringLiteral("PluginVersion"));
    parent.appendChild(element);
    element.setAttribute(QStringLiteral("Ma"), QString::number(version.major));
    element.setAttribute(QStringLiteral("Mi"), QString::number(version.minor));
    element.setAttribute(QStringLiteral("Re"), QString::number(version.revision));
    element.setAttribute(QStringLiteral("Bu"), QString::number(version.build));
}
} // namespace

EffectInstance::EffectInstance(const std::shared_ptr<AbstractPlugin>& plugin)
    : impl_(std::make_unique<EffectInstance_Impl>()) {
    if (!plugin)
        throw std::invalid_argument("An effect instance needs a plug-in");
    impl_->name = plugin->Name();
    impl_->pluginId = plugin->ID();
    impl_->plugin = plugin;
    impl_->parameters = PropertyManager::Copy(plugin->Properties());
}

EffectInstance::EffectInstance(const std::shared_ptr<AbstractPlugin>& plugin, const void* elementPointer)
    : EffectInstance(plugin) {
    const QDomElement& element = *static_cast<const QDomElement*>(elementPointer);
    xml::CheckTagName(element, QStringLiteral("Instance"));
    const unsigned version = xml::ReadVersion(element, 2);
    EffectInstance_Impl read = *impl_;
    xml::ReadIDElement(element, QStringLiteral("ID"), read.id);
    xml::ReadStringElement(element, QStringLiteral("Name"), read.name);
    KtID storedPluginId;
    xml::ReadIDElement(element, QStringLiteral("PluginID"), storedPluginId);
    xml::ReadIDElement(element, QStringLiteral("ParentID"), read.parentId);
    xml::ReadIDElement(element, QStringLiteral("ParentTimelineID"), read.parentTimelineId);
    xml::ReadBoolElement(element, QStringLiteral("Enabled"), read.enabled);
    if (storedPluginId != plugin->ID())
        throw std::runtime_error("Supplied plugin does not match deserialized PluginID");
    if (version >= 1)
        xml::RequiredChild(element, QStringLiteral("PluginVersion"));

    // Stored values are taken only for the parameters the plug-in still declares.
    const QDomElement stored = element.firstChildElement(QStringLiteral("PropertyManager"));
    if (!stored.isNull()) {
        PropertyManagerPtr saved = PropertyManager::Create();
        saved->Deserialize(&stored);
        PropertyManagerPtr parameters = PropertyManager::Copy(*impl_->parameters);
        for (const std::string& key : parameters->PropertyNames()) {
            if (!saved->HasProperty(key.c_str()))
                continue;
            parameters->StaticValue(key.c_str()) = saved->StaticValue(key.c_str());
            parameters->KeyFrames(key.c_str()) = saved->KeyFrames(key.c_str());
        }
        read.parameters = parameters;
    }
    *impl_ = std::move(read);
}

EffectInstance::~EffectInstance() = default;

EffectInstancePtr EffectInstance::Create(const std::shared_ptr<AbstractPlugin>& plugin) {
    return EffectInstancePtr(new EffectInstance(plugin));
}

EffectInstancePtr EffectInstance::Copy(const EffectInstancePtr& source) {
    if (!source)
        return nullptr;
    const std::shared_ptr<AbstractPlugin> plugin = source->Plugin();
    if (!plugin)
        return nullptr;
    EffectInstancePtr copy(new EffectInstance(plugin));
    copy->impl_->name = source->impl_->name;
    copy->impl_->enabled = source->impl_->enabled;
    copy->impl_->parameters = PropertyManager::Copy(*source->impl_->parameters);
    return copy;
}

const KtID& EffectInstance::ID() const {
    return impl_->id;
}
std::shared_ptr<AbstractPlugin> EffectInstance::Plugin() const {
    return impl_->plugin.lock();
}
const KtID& EffectInstance::PluginID() const {
    return impl_->pluginId;
}
const std::wstring& EffectInstance::Name() const {
    return impl_->name;
}
void EffectInstance::SetName(const std::wstring& name) {
    impl_->name = name;
}
PropertyManager& EffectInstance::Animation() {
    return *impl_->parameters;
}
const PropertyManager& EffectInstance::Animation() const {
    return *impl_->parameters;
}
bool EffectInstance::Enabled() const {
    return impl_->enabled;
}
void EffectInstance::SetEnabled(bool enabled) {
    impl_->enabled = enabled;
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
}

void EffectInstance::ClearParent() {
    SetParent(KtID(), KtID());
}

std::vector<std::string> EffectInstance::LayerPickerProperties() const {
    std::vector<std::string> keys;
    const std::shared_ptr<AbstractPlugin> plugin = Plugin();
    if (plugin && plugin->UI())
        CollectLayerPickers(*plugin->UI(), keys);
    return keys;
}

bool EffectInstance::IsLayerReferenced(const KtID& layer) const {
    for (const std::string& key : LayerPickerProperties())
        if (boost::get<KtID>(impl_->parameters->StaticValue(key.c_str())) == layer)
            return true;
    return false;
}

void EffectInstance::ClearInvalidLayerReferences(const LayerValidSet& validLayers) {
    for (const std::string& key : LayerPickerProperties()) {
        PropertyValue& value = impl_->parameters->StaticValue(key.c_str());
        if (!validLayers.count(boost::get<KtID>(value).ToStdString()))
            value = KtID();
    }
}

void EffectInstance::ChangeLayerReferences(const LayerRedirectionMap& newIdentifiers) {
    for (const std::string& key : LayerPickerProperties()) {
        PropertyValue& value = impl_->parameters->StaticValue(key.c_str());
        const auto found = newIdentifiers.find(boost::get<KtID>(value).ToStdString());
        if (found != newIdentifiers.end())
            value = KtID(found->second);
    }
}

void EffectInstance::Serialize(void* docPointer, void* parentPointer) const {
    QDomDocument& doc = *static_cast<QDomDocument*>(docPointer);
    QDomElement& parent = *static_cast<QDomElement*>(parentPointer);
    const std::shared_ptr<AbstractPlugin> plugin = Plugin();
    QDomElement element = doc.createElement(QStringLiteral("Instance"));
    parent.appendChild(element);
    xml::WriteVersion(element, 2);
    xml::WriteIDElement(doc, element, QStringLiteral("ID"), impl_->id);
    xml::WriteStringElement(doc, element, QStringLiteral("Name"), impl_->name);
    xml::WriteIDElement(doc, element, QStringLiteral("PluginID"), impl_->pluginId);
    xml::WriteStringElement(doc, element, QStringLiteral("PluginName"),
                            plugin ? plugin->Name() : impl_->name);
    WriteVersionInfo(doc, element, plugin ? plugin->Version() : AbstractPlugin::VersionInfo());
    xml::WriteIDElement(doc, element, QStringLiteral("ParentID"), impl_->parentId);
    xml::WriteIDElement(doc, element, QStringLiteral("ParentTimelineID"), impl_->parentTimelineId);
    xml::AppendBoolElement(doc, element, QStringLiteral("Enabled"), impl_->enabled);
    impl_->parameters->Serialize(&doc, &element);
}

} // namespace oxel::project
