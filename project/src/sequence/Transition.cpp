#include <project/Transition.h>

#include <project/AbstractPlugin.h>
#include <project/EffectsHelper.h>
#include <project/PropertyManager.h>
#include <project/XmlHelpers.h>

#include "effects/PluginInstanceParts.h"

#include <QDomDocument>
#include <QDomElement>
#include <QtGlobal>

#include <optional>
#include <stdexcept>

namespace oxel::project {

using kcore::KtID;

namespace {
const QString kTag = QStringLiteral("Transition");
constexpr unsigned kHighestVersion = 2;
} // namespace

struct Transition::Transition_Impl : BasicPluginInstance::Common {
    Transition* owner = nullptr;
    KtID fromObject;
    KtID toObject;
    int length = 0;
    int relativeStart = 0;
    // The plug-in's name and version as the file needs them, kept so that a transition whose
    // plug-in has been unloaded can still be saved.
    std::wstring pluginName;
    AbstractPlugin::VersionInfo pluginVersion;
    // A copy made as data alone is never set up and writes these bytes; they never change.
    bool setUp = false;
    std::optional<QByteArray> bytes;
};

Transition::Transition(const std::shared_ptr<AbstractPlugin>& plugin) : impl_(new Transition_Impl) {
    if (!plugin)
        throw std::invalid_argument("A transition needs a plug-in");
    Transition_Impl& record = *impl_;
    record.owner = this;
    record.id = KtID::Generate();
    record.pluginId = plugin->ID();
    record.plugin = plugin;
    record.parameters = PropertyManager::Copy(plugin->Properties());
    LinkBelow(record.parameters->RevisionNodeOf());
    record.uiState = EffectsHelper::CreateUIState(plugin);
    record.pluginName = plugin->Name();
    record.pluginVersion = plugin->Version();
    plugin->SetupInstance(this);
    record.setUp = true;
}

Transition::Transition(const std::shared_ptr<AbstractPlugin>& plugin, const void* element)
    : Transition(plugin) {
    // Should the read throw, the destructor runs (the delegated constructor has completed) and
    // balances SetupInstance with ShutdownInstance.
    Read(element);
}

Transition::Transition(const Transition& source)
    : BasicPluginInstance(source), impl_(new Transition_Impl(*source.impl_)) {
    impl_->owner = this;
    impl_->instanceData = nullptr;
    impl_->hostInstanceData = nullptr;
    impl_->setUp = false;
    impl_->bytes.reset();
    // Parameters of their own: editing a duplicated clip's fade must not change the original's,
    // just as the two are separate once saved and read back.
    impl_->parameters = PropertyManager::Copy(*source.impl_->parameters);
    LinkBelow(impl_->parameters->RevisionNodeOf());
}

Transition::~Transition() {
    if (!impl_->setUp)
        return;
    if (const std::shared_ptr<AbstractPlugin> plugin = impl_->plugin.lock())
        plugin->ShutdownInstance(this);
}

TransitionPtr Transition::Create(const std::shared_ptr<AbstractPlugin>& plugin) {
    return TransitionPtr(new Transition(plugin));
}

TransitionPtr Transition::CreateFromXml(const std::shared_ptr<AbstractPlugin>& plugin,
                                        const std::wstring& xml) {
    TransitionPtr transition(new Transition(plugin));
    QDomDocument document;
    xml::ParseDocument(document, xml::ToQString(xml));
    const QDomElement element = document.documentElement();
    transition->Read(&element);
    return transition;
}

TransitionPtr Transition::Copy(const TransitionPtr& source) {
    const std::shared_ptr<AbstractPlugin> plugin = source ? source->Plugin() : nullptr;
    if (!plugin)
        return nullptr;
    TransitionPtr copy(new Transition(*source));
    // The module sets the copy up while it still carries the source's identity; the host keys
    // nothing by it.
    plugin->SetupInstance(copy.get());
    copy->impl_->setUp = true;
    copy->impl_->id = KtID::Generate();
    copy->impl_->fromObject = KtID();
    copy->impl_->toObject = KtID();
    if (const std::optional<QByteArray> bytes = source->BytesForCopy(*plugin))
        RestoreInstanceBytes(*plugin, *copy, *bytes);
    return copy;
}

TransitionPtr Transition::Keep(const Transition& source, EffectCopy how) {
    const std::shared_ptr<AbstractPlugin> plugin = source.Plugin();
    if (!plugin && (how == EffectCopy::SetUp || source.impl_->setUp))
        return nullptr;
    const std::optional<QByteArray> bytes = plugin ? source.BytesForCopy(*plugin) : source.impl_->bytes;
    TransitionPtr copy(new Transition(source));
    if (how == EffectCopy::DataOnly) {
        copy->impl_->bytes = bytes;
        return copy;
    }
    plugin->SetupInstance(copy.get());
    copy->impl_->setUp = true;
    if (bytes)
        RestoreInstanceBytes(*plugin, *copy, *bytes);
    return copy;
}

std::optional<QByteArray> Transition::BytesForCopy(AbstractPlugin& plugin) const {
    if (!impl_->setUp)
        return impl_->bytes;
    // The module answers through SerializeInstanceDataBytes, which writes only the scratch document.
    return SaveInstanceBytes(plugin, const_cast<Transition&>(*this));
}

void Transition::Read(const void* elementPointer) {
    const QDomElement& element = *static_cast<const QDomElement*>(elementPointer);
    // The caller hands the plug-in in and holds it for the whole read.
    const std::shared_ptr<AbstractPlugin> plugin = Plugin();
    xml::CheckTagName(element, kTag);
    const unsigned version = xml::ReadVersion(element, kHighestVersion);

    Transition_Impl& record = *impl_;
    xml::ReadIDElement(element, QStringLiteral("ID"), record.id);
    KtID storedPluginId;
    xml::ReadIDElement(element, QStringLiteral("PluginID"), storedPluginId);
    xml::ReadIDElement(element, QStringLiteral("FromObjectID"), record.fromObject);
    xml::ReadIDElement(element, QStringLiteral("ToObjectID"), record.toObject);
    xml::ReadIntElement(element, QStringLiteral("Length"), record.length);
    xml::ReadIntElement(element, QStringLiteral("RelativeStart"), record.relativeStart);
    if (storedPluginId != plugin->ID())
        throw std::runtime_error("Supplied plugin does not match deserialized PluginID");
    record.pluginId = storedPluginId;

    RestoreStoredInstance(element, version, *plugin, *this, record.uiState);
}

void Transition::Serialize(void* documentPointer, void* parentPointer) const {
    QDomDocument& document = *static_cast<QDomDocument*>(documentPointer);
    QDomNode& parent = *static_cast<QDomNode*>(parentPointer);
    // Held for the whole write, so that the plug-in cannot go half-way through.
    const std::shared_ptr<AbstractPlugin> plugin = Plugin();
    const Transition_Impl& record = *impl_;

    QDomElement element = document.createElement(kTag);
    parent.appendChild(element);
    xml::WriteVersion(element, kHighestVersion);
    xml::WriteIDElement(document, element, QStringLiteral("ID"), record.id);
    xml::WriteIDElement(document, element, QStringLiteral("PluginID"), record.pluginId);
    xml::WriteStringElement(document, element, QStringLiteral("PluginName"),
                            plugin ? plugin->Name() : record.pluginName);
    xml::AppendVersionInfoElement(document, element, QStringLiteral("PluginVersion"),
                                  plugin ? plugin->Version() : record.pluginVersion);
    xml::WriteIDElement(document, element, QStringLiteral("FromObjectID"), record.fromObject);
    xml::WriteIDElement(document, element, QStringLiteral("ToObjectID"), record.toObject);
    xml::AppendIntElement(document, element, QStringLiteral("Length"), record.length);
    xml::AppendIntElement(document, element, QStringLiteral("RelativeStart"), record.relativeStart);
    record.parameters->Serialize(&document, &element);
    EffectsHelper::SerializeUIState(&document, &element, record.uiState);

    QDomNode elementNode = element;
    if (!record.setUp) {
        if (record.bytes)
            AppendInstanceBytes(*record.bytes, &document, &elementNode);
        return;
    }
    if (!plugin) {
        // The module's state lives in the module alone: without it there are no bytes to write,
        // and the rest of the transition is saved as it is.
        qWarning("Transition %s: its plug-in is not loaded; saved without the module's data",
                 record.id.ToStdString().c_str());
        return;
    }
    // The module answers through SerializeInstanceDataBytes on this same transition.
    plugin->SerializeInstanceData(const_cast<Transition*>(this), &document, &elementNode);
}

std::wstring Transition::Serialize() const {
    QDomDocument document;
    QDomNode& root = document;
    Serialize(&document, &root);
    return xml::ToWString(xml::DocumentText(document));
}

void Transition::SerializeInstanceDataBytes(unsigned char* bytes, int length, void* document, void* parent) {
    try {
        if (const std::optional<QByteArray> checked = CheckedModuleBytes(bytes, length))
            AppendInstanceBytes(*checked, document, parent);
    } catch (...) {
        // Running inside the module's save: nothing may unwind into its code.
    }
}

// --- plain fields -------------------------------------------------------------------------------

PropertyManager& Transition::Animation() {
    return *impl_->parameters;
}
const PropertyManager& Transition::Animation() const {
    return *impl_->parameters;
}
BasicPluginInstance::Common& Transition::CommonFields() {
    return *impl_;
}
const BasicPluginInstance::Common& Transition::CommonFields() const {
    return *impl_;
}
const KtID& Transition::FromObject() const {
    return impl_->fromObject;
}
void Transition::SetFromObject(const KtID& id) {
    impl_->fromObject = id;
    RaiseRevision();
}
void Transition::ClearFromObject() {
    impl_->fromObject = KtID();
    RaiseRevision();
}
const KtID& Transition::ToObject() const {
    return impl_->toObject;
}
void Transition::SetToObject(const KtID& id) {
    impl_->toObject = id;
    RaiseRevision();
}
void Transition::ClearToObject() {
    impl_->toObject = KtID();
    RaiseRevision();
}
int Transition::Length() const {
    return impl_->length;
}
void Transition::SetLength(int length) {
    impl_->length = length;
    RaiseRevision();
}
int Transition::RelativeStartFrame() const {
    return impl_->relativeStart;
}
void Transition::SetRelativeStartFrame(int frame) {
    impl_->relativeStart = frame;
    RaiseRevision();
}

} // namespace oxel::project
