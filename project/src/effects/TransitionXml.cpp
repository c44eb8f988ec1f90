/*
 * Writes and reads the transition at one end of a clip, either in full or as a reference to the
 * clip it starts from. The form and the element layout are settled here, while the callbacks
 * passed in handle the transition's own content and the lookup of a referenced one. Each call uses
 * at most one callback, and no state survives it.
 */
#include "effects/TransitionXml.h"

#include <project/AbstractPlugin.h>
#include <project/AbstractPluginManager.h>
#include <project/Exceptions.h>
#include <project/XmlHelpers.h>

namespace oxel::project {

void WriteTransitionElement(QDomDocument* document, QDomElement* parent, const QString& tagName,
                            const kcore::KtID& transitionId, const kcore::KtID& fromObject, bool asReference,
                            const std::function<void(QDomDocument*, QDomNode*)>& writeFull) {
    QDomElement element = document->createElement(tagName);
    // Attached before it is filled: Qt's DOM handles share the node, so attributes and children
    // added later still land in the document.
    parent->appendChild(element);
    // A null fromObject would leave a reference that leads nowhere, so the full form is written
    // even when a reference was asked for.
    if (asReference && !fromObject.IsNull()) {
        element.setAttribute(QStringLiteral("ref"), QStringLiteral("1"));
        element.setAttribute(QStringLiteral("transID"), QString::fromStdString(transitionId.ToStdString()));
        element.setAttribute(QStringLiteral("fromObjectID"),
                             QString::fromStdString(fromObject.ToStdString()));
        return;
    }
    QDomNode node = element;
    writeFull(document, &node);
}

void ReadTransitionElement(
    const QDomElement* element, const QString& tagName,
    const std::shared_ptr<AbstractPluginManager>& pluginManager,
    const std::function<void(const kcore::KtID& fromObject)>& resolveReference,
    const std::function<void(const std::shared_ptr<AbstractPlugin>&, const QDomElement&)>& readFull) {
    if (!pluginManager)
        return;
    const QDomElement stored = element->firstChildElement(tagName);
    if (stored.isNull())
        return;
    if (stored.hasAttribute(QStringLiteral("ref"))) {
        // attribute() returns an empty text for a missing attribute, so presence is checked before
        // the values are parsed.
        xml::CheckAttribute(stored, QStringLiteral("transID"));
        xml::CheckAttribute(stored, QStringLiteral("fromObjectID"));
        // The transition's own identifier is checked for form only: the clip it starts from
        // decides which transition this is.
        xml::ParseID(stored.attribute(QStringLiteral("transID")), stored, QStringLiteral("transID"));
        const kcore::KtID fromObject = xml::ParseID(stored.attribute(QStringLiteral("fromObjectID")), stored,
                                                    QStringLiteral("fromObjectID"));
        resolveReference(fromObject);
        return;
    }
    const QDomElement transition = stored.firstChildElement(QStringLiteral("Transition"));
    if (transition.isNull())
        return;
    kcore::KtID pluginId;
    xml::ReadIDElement(transition, QStringLiteral("PluginID"), pluginId);
    const std::shared_ptr<AbstractPlugin> plugin = pluginManager->PluginByID(pluginId);
    // The stored name is read only on this path, to tell the user which plug-in is absent. Past
    // this point readFull can rely on a non-null plug-in.
    if (!plugin) {
        std::wstring name;
        xml::ReadStringElement(transition, QStringLiteral("PluginName"), name);
        throw MissingPluginException(name);
    }
    readFull(plugin, transition);
}

} // namespace oxel::project
