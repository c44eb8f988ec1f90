// The transitions at a clip's ends in the project file: the forms and reading rules of
// effects/TransitionXml applied to the Transition class and the track's clip list.

#include <project/EffectsHelper.h>

#include <project/SequenceObjectList.h>
#include <project/Transition.h>

#include "effects/TransitionXml.h"

namespace oxel::project {

void EffectsHelper::SerializeTransition(QDomDocument* document, QDomElement* clip, const QString& name,
                                        const std::shared_ptr<Transition>& transition, bool asReference) {
    if (!transition)
        return;
    WriteTransitionElement(
        document, clip, name, transition->ID(), transition->FromObject(), asReference,
        [&transition](QDomDocument* doc, QDomNode* parent) { transition->Serialize(doc, parent); });
}

void EffectsHelper::DeserializeTransition(const QDomElement* clip, const QString& name,
                                          const std::shared_ptr<AbstractPluginManager>& pluginManager,
                                          std::shared_ptr<Transition>& out, SequenceObjectList* objects) {
    out.reset();
    ReadTransitionElement(
        clip, name, pluginManager,
        [&](const kcore::KtID& fromObject) {
            if (!objects)
                return;
            if (const SequenceObjectPtr from = objects->GetByID(fromObject))
                out = from->OutgoingTransition();
        },
        [&](const std::shared_ptr<AbstractPlugin>& plugin, const QDomElement& element) {
            out = std::shared_ptr<Transition>(new Transition(plugin, &element));
        });
}

} // namespace oxel::project
