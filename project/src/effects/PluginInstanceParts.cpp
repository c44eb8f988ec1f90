/*
 * Carries a plug-in instance's private bytes and per-parameter UI state to and from the project's
 * XML. Saving lets the module write into a throwaway document and reads the result back with the
 * same reader that serves stored projects, so both paths share one format. Restoring works through
 * one stored element in a fixed order: parameters, version check, UI state, bytes, and last the
 * notification. Nothing is kept between calls; the caller owns the instance, the UI state map and
 * the returned bytes.
 */
#include "effects/PluginInstanceParts.h"

#include <project/AbstractPlugin.h>
#include <project/EffectsHelper.h>
#include <project/Exceptions.h>
#include <project/PropertyManager.h>
#include <project/XmlHelpers.h>

#include <QDomDocument>

#include <stdexcept>
#include <string>

namespace oxel::project {

namespace {
// Map is deduced as const or non-const, so this one body serves both overloads below and the
// returned reference has the matching constness. A null key goes straight to end(), because
// building a std::string from null is undefined.
template <typename Map> auto& Find(Map& states, const char* key) {
    const auto found = key ? states.find(std::string(key)) : states.end();
    if (found == states.end())
        throw std::runtime_error("Property not found in UI state hashmap");
    return found->second;
}
} // namespace

AbstractPluginInstance::UIState& FindUIState(PluginUIStateMap& states, const char* key) {
    return Find(states, key);
}

const AbstractPluginInstance::UIState& FindUIState(const PluginUIStateMap& states, const char* key) {
    return Find(states, key);
}

void AppendInstanceBytes(const QByteArray& bytes, void* document, void* parent) noexcept {
    if (!document || !parent)
        return;
    try {
        QDomDocument& doc = *static_cast<QDomDocument*>(document);
        QDomElement element = doc.createElement(QStringLiteral("InstanceBytes"));
        element.setAttribute(QStringLiteral("Base64"), QString::fromLatin1(bytes.toBase64()));
        static_cast<QDomNode*>(parent)->appendChild(element);
    } catch (...) {
        // Out of memory while the module saves: the bytes are lost, the program is not.
    }
}

std::optional<QByteArray> CheckedModuleBytes(const unsigned char* bytes, int length) {
    // A negative length must not get through: QByteArray reads it as "measure up to the
    // terminating zero". Null bytes with length 0 pass and give an empty array, which is not the
    // same answer as nullopt.
    if (length < 0 || (!bytes && length > 0))
        return std::nullopt;
    return QByteArray(reinterpret_cast<const char*>(bytes), length);
}

std::optional<QByteArray> ReadInstanceBytes(const QDomElement& element) {
    const QDomElement stored = element.firstChildElement(QStringLiteral("InstanceBytes"));
    if (stored.isNull())
        return std::nullopt;
    return QByteArray::fromBase64(stored.attribute(QStringLiteral("Base64")).toLatin1());
}

std::optional<QByteArray> SaveInstanceBytes(AbstractPlugin& plugin, AbstractPluginInstance& instance) {
    QDomDocument scratch;
    QDomElement holder = scratch.createElement(QStringLiteral("Instance"));
    scratch.appendChild(holder);
    // The module hands this pointer back as void*, and AppendInstanceBytes casts it to QDomNode*,
    // so a real QDomNode is passed. It is a second handle to the same node, so whatever is
    // appended through it is found under holder.
    QDomNode parent = holder;
    plugin.SerializeInstanceData(&instance, &scratch, &parent);
    return ReadInstanceBytes(holder);
}

// bytes is taken by value because the module gets a writable pointer: the non-const data()
// detaches the copy, so the caller's array keeps its content. The pointer is valid only during
// this call.
void RestoreInstanceBytes(AbstractPlugin& plugin, AbstractPluginInstance& instance, QByteArray bytes) {
    plugin.DeserializeInstanceData(&instance, reinterpret_cast<unsigned char*>(bytes.data()),
                                   static_cast<int>(bytes.size()));
}

std::optional<QByteArray> RestoreStoredInstance(const QDomElement& element, unsigned version,
                                                AbstractPlugin& plugin, AbstractPluginInstance& instance,
                                                PluginUIStateMap& uiState) {
    const QDomElement stored = element.firstChildElement(QStringLiteral("PropertyManager"));
    // Without a stored element the instance keeps the parameter values it already has.
    if (!stored.isNull()) {
        PropertyManager saved;
        saved.Deserialize(&stored);
        EffectsHelper::SynchronizeSourceWithDest(instance.Properties(), saved);
    }

    // For element version 0 this stays as constructed, and the notification at the end receives it
    // in that form.
    AbstractPlugin::VersionInfo savedVersion;
    if (version >= 1) {
        xml::ReadVersionInfoElement(element, QStringLiteral("PluginVersion"), savedVersion);
        if (EffectsHelper::ComparePluginVersions(savedVersion, plugin.Version()) > 0)
            throw InvalidPluginVersionException(plugin.Name());
    }
    if (version >= 2)
        EffectsHelper::SynchronizeUIState(&element, uiState);

    std::optional<QByteArray> bytes = ReadInstanceBytes(element);
    if (bytes)
        RestoreInstanceBytes(plugin, instance, *bytes);
    // This comes last so that the module is told once its parameters and bytes are in place. It is
    // also called when no bytes were stored.
    plugin.NotifyInstanceRestored(&instance, savedVersion);
    return bytes;
}

} // namespace oxel::project
