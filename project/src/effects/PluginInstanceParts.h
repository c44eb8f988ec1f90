#pragma once
// What every kind of plug-in instance (effect instance, transition) does alike with the plug-in's
// per-instance bytes and the per-parameter UI state, kept here once for both.

#include <project/AbstractPluginInstance.h>

#include <QByteArray>
#include <QDomElement>

#include <optional>

namespace oxel::project {

class AbstractPlugin;

// The state of key; throws std::runtime_error "Property not found in UI state hashmap" for a key
// (or a null key) without one.
AbstractPluginInstance::UIState& FindUIState(PluginUIStateMap& states, const char* key);
const AbstractPluginInstance::UIState& FindUIState(const PluginUIStateMap& states, const char* key);

// Appends "InstanceBytes" with the bytes in Base64 to parent (a QDomNode*) of document (a
// QDomDocument*). Never throws: it runs inside a module's save, where an exception would unwind
// through the module's C code.
void AppendInstanceBytes(const QByteArray& bytes, void* document, void* parent) noexcept;
// The module's bytes as a host hands them over: none for a negative length or missing bytes.
std::optional<QByteArray> CheckedModuleBytes(const unsigned char* bytes, int length);
// The decoded bytes of the first "InstanceBytes" child of element (empty when "Base64" is
// missing), or nothing when there is no such child.
std::optional<QByteArray> ReadInstanceBytes(const QDomElement& element);
// Asks the plug-in for instance's bytes by saving them into a scratch document; nothing when the
// module saves none.
std::optional<QByteArray> SaveInstanceBytes(AbstractPlugin& plugin, AbstractPluginInstance& instance);
// Hands the bytes to the module for instance (empty bytes too).
void RestoreInstanceBytes(AbstractPlugin& plugin, AbstractPluginInstance& instance, QByteArray bytes);

// What reading a stored instance of any kind ends with, once its own fields are read: the stored
// parameter values carried over, the stored plug-in version checked against the loaded one (from
// element version 1 on; a newer one throws InvalidPluginVersionException), the UI state read (from
// version 2 on), the module's bytes restored and the module told the stored version. Returns the
// bytes restored, if any.
std::optional<QByteArray> RestoreStoredInstance(const QDomElement& element, unsigned version,
                                                AbstractPlugin& plugin, AbstractPluginInstance& instance,
                                                PluginUIStateMap& uiState);

} // namespace oxel::project
