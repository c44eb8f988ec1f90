#include <project/EffectsHelper.h>

#include <project/AbstractPlugin.h>
#include <project/AbstractPluginManager.h>
#include <project/XmlHelpers.h>

namespace oxel::project {

namespace xml = oxel::project::xml;

MissingPluginException::MissingPluginException(const std::wstring& pluginName)
    : message_("This project uses the " + xml::ToQString(pluginName).toStdString() +
               " plugin but it cannot be found.") {}

void EffectsHelper::SerializeEffects(QDomDocument* document, QDomElement* parent,
                                     const EffectInstanceList& effects) {
    QDomElement list = document->createElement(QStringLiteral("Effects"));
    parent->appendChild(list);
    for (const EffectInstancePtr& effect : effects)
        effect->Serialize(document, &list);
}

void EffectsHelper::DeserializeEffects(const QDomElement* element, EffectInstanceList& effects,
                                       const std::shared_ptr<AbstractPluginManager>& pluginManager) {
    effects.Clear();
    if (!pluginManager)
        return;
    const QDomElement list = element->firstChildElement(QStringLiteral("Effects"));
    if (list.isNull())
        return;
    for (QDomElement instance = list.firstChildElement(QStringLiteral("Instance")); !instance.isNull();
         instance = instance.nextSiblingElement(QStringLiteral("Instance"))) {
        kcore::KtID pluginId;
        xml::ReadIDElement(instance, QStringLiteral("PluginID"), pluginId);
        const std::shared_ptr<AbstractPlugin> plugin = pluginManager->PluginByID(pluginId);
        if (!plugin) {
            std::wstring name;
            xml::ReadStringElement(instance, QStringLiteral("PluginName"), name);
            throw MissingPluginException(name);
        }
        effects.Append(EffectInstancePtr(new EffectInstance(plugin, &instance)));
    }
}

} // namespace oxel::project
