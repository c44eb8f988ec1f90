#pragma once
// The effect list of a layer or clip in the project file: an "Effects" element with one "Instance"
// element per effect, in list order.

#include <project/EffectInstance.h>
#include <project/ProjectApi.h>

#include <QDomDocument>
#include <QDomElement>

#include <exception>
#include <memory>
#include <string>

namespace oxel::project {

class AbstractPluginManager;

// A stored effect names a plug-in that is not loaded.
class PROJECT_API MissingPluginException : public std::exception {
public:
    explicit MissingPluginException(const std::wstring& pluginName);
    const char* what() const noexcept override { return message_.c_str(); }

private:
    std::string message_;
};

class PROJECT_API EffectsHelper {
public:
    // Appends "Effects" to parent, also for an empty list.
    static void SerializeEffects(QDomDocument* document, QDomElement* parent,
                                 const EffectInstanceList& effects);
    // Replaces the list with the effects stored under element. An empty manager or a missing
    // "Effects" child gives an empty list. A plug-in the manager does not know throws
    // MissingPluginException; the list then holds the effects read before it.
    static void DeserializeEffects(const QDomElement* element, EffectInstanceList& effects,
                                   const std::shared_ptr<AbstractPluginManager>& pluginManager);
};

} // namespace oxel::project
