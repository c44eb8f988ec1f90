#pragma once
// What every owner of effects and plug-in transitions shares for the project file: the effect
// list of a layer or clip ("Effects" with one "Instance" per effect), and the ties between one
// stored plug-in instance and the plug-in loaded now (its UI state, the carrying over of stored
// parameter values, the order of plug-in versions).

#include <project/AbstractPlugin.h>
#include <project/EffectInstance.h>
#include <project/Exceptions.h>
#include <project/ProjectApi.h>

#include <QDomDocument>
#include <QDomElement>
#include <QString>

#include <memory>

namespace oxel::project {

class AbstractPluginManager;
class PropertyManager;
class SequenceObjectList;
class Transition;

class PROJECT_API EffectsHelper {
public:
    // --- one instance and its plug-in -----------------------------------------------------------
    // The UI state of a new instance: one entry per control of the plug-in's UI tree (depth first;
    // the first node naming a key decides), hidden when the node has OptionHidden. Groups, colour
    // wheels and histograms get none. The plug-in must not be empty.
    static PluginUIStateMap CreateUIState(const std::shared_ptr<AbstractPlugin>& plugin);
    // Appends "UIState" with one "Property" (name, vis) per entry, in the map's order.
    static void SerializeUIState(QDomDocument* document, QDomElement* parent, const PluginUIStateMap& states);
    // Updates the entries of states from the "UIState" child of element, if any; adds and removes
    // none. A "Property" without "vis" shows its parameter; a "vis" that is not a number hides it.
    static void SynchronizeUIState(const QDomElement* element, PluginUIStateMap& states);
    // source is the instance's own manager, dest the one read from the file: every property of
    // source that dest also has takes dest's static value and keyframes; nothing else changes.
    static void SynchronizeSourceWithDest(PropertyManager& source, const PropertyManager& dest);
    // 0 when equal, 1 when lhs is the later version, -1 when the earlier; parts compare as unsigned
    // numbers, major first.
    static int ComparePluginVersions(const AbstractPlugin::VersionInfo& lhs,
                                     const AbstractPlugin::VersionInfo& rhs);

    // --- effect lists ----------------------------------------------------------------------------
    // Appends "Effects" to parent, also for an empty list, with one "Instance" per effect in order.
    static void SerializeEffects(QDomDocument* document, QDomElement* parent,
                                 const EffectInstanceList& effects);
    // Replaces the list with the effects stored under element's "Effects" child. The list is
    // emptied first; an empty manager or no "Effects" child leaves it empty. A plug-in the manager
    // does not have throws MissingPluginException with the stored name; the effects read before it
    // stay in the list.
    static void DeserializeEffects(const QDomElement* element, EffectInstanceList& effects,
                                   const std::shared_ptr<AbstractPluginManager>& pluginManager);

    // --- transitions at a clip's ends ------------------------------------------------------------
    // Appends name to clip for a transition (nothing for an empty one): a reference (ref,
    // transID, fromObjectID) when asReference is set and the transition has a from-object, else
    // the transition's whole "Transition" element. A joining transition is thus written in full
    // once, by the clip it leads out of.
    static void SerializeTransition(QDomDocument* document, QDomElement* clip, const QString& name,
                                    const std::shared_ptr<Transition>& transition, bool asReference);
    // Replaces out with the transition stored under clip's child name; nothing without a manager
    // or without that child. A reference takes the outgoing transition of the clip it names, as
    // objects->GetByID finds it (empty when it does not, or without a list); a full element is
    // read for its plug-in, and a plug-in the manager does not have throws MissingPluginException.
    static void DeserializeTransition(const QDomElement* clip, const QString& name,
                                      const std::shared_ptr<AbstractPluginManager>& pluginManager,
                                      std::shared_ptr<Transition>& out, SequenceObjectList* objects);
};

namespace xml {
// A child element of that name without text whose attributes "Ma", "Mi", "Re" and "Bu" are the
// four parts of the version.
PROJECT_API void AppendVersionInfoElement(QDomDocument& document, QDomNode& parent, const QString& name,
                                          const AbstractPlugin::VersionInfo& version);
// The first child of that name must exist and carry all four attributes (read as decimal
// numbers, 0 when they do not parse); out is left unchanged on an error.
PROJECT_API void ReadVersionInfoElement(const QDomElement& parent, const QString& name,
                                        AbstractPlugin::VersionInfo& out);
} // namespace xml

} // namespace oxel::project
