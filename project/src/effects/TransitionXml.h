#pragma once
// The plug-in transition at one end of a clip in the project file, under an element whose tag the
// clip chooses ("InTrans", "OutTrans"): in full (a "Transition" child) or, for a transition that
// another clip writes in full, as a reference (ref, transID, fromObjectID). EffectsHelper's
// SerializeTransition and DeserializeTransition are these rules applied to the Transition class,
// whose own writer and reader they pass in.

#include <kcore/KtID.h>

#include <QDomDocument>
#include <QDomElement>
#include <QString>

#include <functional>
#include <memory>

namespace oxel::project {

class AbstractPlugin;
class AbstractPluginManager;

// Appends tagName to parent: the reference form when asReference is set and fromObject is not the
// null identifier, else the full form, for which writeFull appends the "Transition" element to the
// node it is given.
void WriteTransitionElement(QDomDocument* document, QDomElement* parent, const QString& tagName,
                            const kcore::KtID& transitionId, const kcore::KtID& fromObject, bool asReference,
                            const std::function<void(QDomDocument*, QDomNode*)>& writeFull);

// Reads the first child tagName of element. Nothing happens without a manager or without that
// child. A child with a "ref" attribute (any value) is a reference: "transID" and "fromObjectID"
// are required and must be identifiers, and resolveReference gets the clip the transition starts
// from. Otherwise its "Transition" child (none: nothing happens) goes to readFull with the loaded
// plug-in it names; a plug-in the manager does not have throws MissingPluginException with the
// stored "PluginName".
void ReadTransitionElement(
    const QDomElement* element, const QString& tagName,
    const std::shared_ptr<AbstractPluginManager>& pluginManager,
    const std::function<void(const kcore::KtID& fromObject)>& resolveReference,
    const std::function<void(const std::shared_ptr<AbstractPlugin>&, const QDomElement&)>& readFull);

} // namespace oxel::project
