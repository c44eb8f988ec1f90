#pragma once
// The three lists the effects browser is made of: the loaded plug-ins, the built-in 3D effects and
// the preset files below the installation's and the user's preset folders. A preset file is listed
// from its root element alone; its effects are read only when it is applied.

#include <effects/Resources.h>
#include <settings/LorvexAppApi.h>

#include <project/AbstractPluginManager.h>

#include <QList>
#include <QSet>
#include <QString>

#include <memory>

namespace oxel::ui::effects {

using PluginManagerPtr = std::shared_ptr<project::AbstractPluginManager>;

// The browser's kind of a plug-in type (AbstractPlugin::Type); an unknown type counts as a video
// effect.
LORVEX_APP_API ResourceType ResourceTypeOfPlugin(int pluginType);

// Reads the root of one preset file: true when it is a "Preset" with a non-empty "Type". Changes
// only what the root states: the type text, and each flag whose attribute reads "0" or "1".
LORVEX_APP_API bool ReadPresetHeader(const PluginManagerPtr& plugins, const QString& path, QString& type,
                                     bool& hasVisualEffects, bool& hasAudioEffects,
                                     bool& hasCompositeShotOnly);

// Appends an entry for every readable ".lvqr" file of the folder, then of its sub-folders, depth
// first, each level sorted by name ignoring case. Below the root the category path grows by each
// folder's name. visited holds the canonical folders already scanned: a folder reached twice (a
// link back up the tree, or the same folder configured twice) is scanned once.
void ScanPresetFolder(const PluginManagerPtr& plugins, const QString& folder, QList<ResourcePtr>& entries,
                      QString categoryPath, bool root, QSet<QString>* visited = nullptr);

// The installation's presets, then the user's; nothing from a folder that does not exist.
LORVEX_APP_API QList<ResourcePtr> LoadPresetResources(const PluginManagerPtr& plugins);
// One entry per loaded plug-in, in the manager's order.
QList<ResourcePtr> LoadPluginResources(const PluginManagerPtr& plugins);
// The twelve built-in 3D effects.
QList<ResourcePtr> Load3DEffectResources();

} // namespace oxel::ui::effects
