/*
 * Builds the browser's resource records from plug-ins, a fixed table of 3D effects, and preset
 * files on disk. The preset path runs from LoadPresetResources through a recursive
 * ScanPresetFolder, which asks ReadPresetHeader about each file and turns the accepted ones into
 * Preset records. One set of visited folders is shared by the whole preset load, so the
 * installation's and the user's trees cannot list the same folder twice. The loaders keep no state
 * between calls; each returns a new list.
 */
#include <effects/ResourceLists.h>

#include <settings/ApplicationSettings.h>

#include <project/AbstractPlugin.h>
#include <pyrel/EffectGUID.h>
#include <pyrel/PyrelFactory.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QXmlStreamReader>

namespace oxel::ui::effects {

namespace {

const QString kBuiltInVersion = QStringLiteral("1.0.0.0");

// The suffix becomes part of the resource's name, so a search or a lookup by name sees it:
// "Displace" turns into "Displace [Layer only]".
QString LayerOnly(const QString& name) {
    return name + QStringLiteral(" [Layer only]");
}

// Leaves the flag as the caller set it when the attribute is missing or holds other text: "true"
// changes nothing, only "0" and "1" count.
void ReadFlag(const QXmlStreamAttributes& attributes, const QString& name, bool& flag) {
    if (!attributes.hasAttribute(name))
        return;
    const QStringView value = attributes.value(name);
    if (value == QLatin1String("0"))
        flag = false;
    else if (value == QLatin1String("1"))
        flag = true;
}

// Windows-like order, the same on every file system.
constexpr QDir::SortFlags kListingOrder = QDir::Name | QDir::IgnoreCase;

} // namespace

// Video effects have no case of their own and reach the default together with unknown values, so a
// new plug-in type shows up as a video effect until it gets a case here.
ResourceType ResourceTypeOfPlugin(int pluginType) {
    switch (pluginType) {
    case project::AbstractPlugin::TypeAudioEffect:
        return ResourceType::AudioEffect;
    case project::AbstractPlugin::TypeVideoTransition:
        return ResourceType::VisualTransition;
    case project::AbstractPlugin::TypeAudioTransition:
        return ResourceType::AudioTransition;
    default:
        return ResourceType::VisualEffect;
    }
}

// The result rests on type, which a root other than "Preset" leaves untouched, so callers must
// pass it in empty. The flags may already have changed when the result is false, as with a
// "Preset" that has no "Type".
bool ReadPresetHeader(const PluginManagerPtr&, const QString& path, QString& type, bool& hasVisualEffects,
                      bool& hasAudioEffects, bool& hasCompositeShotOnly) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // Only the root is read: the rest of a large file never leaves the disk.
    QXmlStreamReader reader(&file);
    while (!reader.atEnd() && !reader.hasError()) {
        // Skips what may stand before the root, such as the XML declaration and comments.
        if (reader.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (reader.name() == QLatin1String("Preset")) {
            const QXmlStreamAttributes attributes = reader.attributes();
            if (attributes.hasAttribute(QStringLiteral("Type")))
                type = attributes.value(QStringLiteral("Type")).toString();
            ReadFlag(attributes, QStringLiteral("HasVisualEffects"), hasVisualEffects);
            ReadFlag(attributes, QStringLiteral("HasAudioEffects"), hasAudioEffects);
            ReadFlag(attributes, QStringLiteral("HasCompositeShotOnly"), hasCompositeShotOnly);
        }
        // Leaves at the first element whatever its name, so a "Preset" nested in another root is
        // not found.
        break;
    }
    // An empty or broken file ends the loop with a reader error. Damage further down than the root
    // goes unnoticed here, and such a preset is still listed.
    return !reader.hasError() && !type.isEmpty();
}

void ScanPresetFolder(const PluginManagerPtr& plugins, const QString& folder, QList<ResourcePtr>& entries,
                      QString categoryPath, bool root, QSet<QString>* visited) {
    QSet<QString> own;
    if (visited == nullptr)
        visited = &own;
    const QDir dir(folder);
    // The canonical path has links resolved, so two routes to one folder compare equal. It is
    // empty for a folder that does not exist.
    const QString canonical = dir.canonicalPath();
    if (canonical.isEmpty() || visited->contains(canonical))
        return;
    // Entered before the sub-folders are scanned; otherwise a link back to this folder would
    // recurse without end.
    visited->insert(canonical);

    // The root's own name stays out of the path: a file in Blur/Soft below the root gets the
    // category "Blur|Soft". The path is passed by value, so one sub-folder's name never leaks into
    // its sibling's.
    if (!root)
        categoryPath =
            categoryPath.isEmpty() ? dir.dirName() : categoryPath + QLatin1Char('|') + dir.dirName();

    const QFileInfoList files =
        dir.entryInfoList({QStringLiteral("*.lvqr")}, QDir::Files | QDir::Readable, kListingOrder);
    for (const QFileInfo& file : files) {
        // Declared anew for each file because ReadPresetHeader changes only what the root states;
        // a shared variable would carry the last file's values over.
        QString type;
        bool visual = false;
        bool audio = false;
        bool compositeShotOnly = false;
        const QString path = file.absoluteFilePath();
        if (!ReadPresetHeader(plugins, path, type, visual, audio, compositeShotOnly))
            continue;
        // Every type text other than "2D" is filed as Preset3D below, and its three flags are not
        // stored.
        const bool twoD = type == QLatin1String("2D");
        // Cuts only the last suffix: "Glow.v2.lvqr" is named "Glow.v2".
        QString name = file.completeBaseName();
        if (twoD && compositeShotOnly)
            name = LayerOnly(name);
        // The ID is generated on each scan, so the same file has another ID after a reload; its
        // path is what stays the same.
        auto preset = std::make_shared<Preset>(
            kcore::KtID::Generate(), twoD ? ResourceType::Preset : ResourceType::Preset3D, name, categoryPath,
            BuiltInResourceAuthor(), kBuiltInVersion, BuiltInResourceCopyright());
        preset->SetFilePath(path);
        if (twoD) {
            preset->SetHasVisualEffects(visual);
            preset->SetHasAudioEffects(audio);
            preset->SetHasCompositeShotOnly(compositeShotOnly);
        }
        entries.append(preset);
    }

    // Without NoDotAndDotDot the listing would hold "..", and the scan would climb out of the
    // preset folder.
    const QFileInfoList folders = dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, kListingOrder);
    for (const QFileInfo& sub : folders)
        ScanPresetFolder(plugins, sub.absoluteFilePath(), entries, categoryPath, false, visited);
}

QList<ResourcePtr> LoadPresetResources(const PluginManagerPtr& plugins) {
    QList<ResourcePtr> entries;
    QSet<QString> visited;
    // The order matters for a folder reachable from both roots: the installation's scan comes
    // first and keeps its entries, and the user's scan then skips it.
    for (const QString& folder : {common::GetContentPath(common::ContentPresets),
                                  common::GetUserContentPath(common::ContentPresets)}) {
        // An unset path names no folder (not the working folder).
        if (!folder.isEmpty() && QFileInfo(folder).isDir())
            ScanPresetFolder(plugins, folder, entries, QString(), true, &visited);
    }
    return entries;
}

QList<ResourcePtr> LoadPluginResources(const PluginManagerPtr& plugins) {
    QList<ResourcePtr> entries;
    if (!plugins)
        return entries;
    plugins->Plugins().ForEach([&](const std::shared_ptr<project::AbstractPlugin>& plugin) {
        if (!plugin)
            return;
        const project::AbstractPlugin::VersionInfo& v = plugin->Version();
        const QString version =
            QStringLiteral("%1.%2.%3.%4").arg(v.major).arg(v.minor).arg(v.revision).arg(v.build);
        QString name = QString::fromStdWString(plugin->Name());
        // RequiredFeatures is a bit mask, so the test holds whatever other features the plug-in
        // asks for.
        if (plugin->RequiredFeatures() & project::AbstractPlugin::FeatureReadsLayers)
            name = LayerOnly(name);
        entries.append(std::make_shared<Resource>(plugin->ID(), ResourceTypeOfPlugin(plugin->Type()), name,
                                                  QString::fromStdWString(plugin->CategoryPath()),
                                                  QString::fromStdWString(plugin->Author()), version,
                                                  QString::fromStdWString(plugin->Copyright())));
    });
    return entries;
}

QList<ResourcePtr> Load3DEffectResources() {
    using pyrel::EffectGUID;
    // The exploding debris kind has no entry of its own.
    const std::pair<const kcore::KtID*, const char*> kinds[] = {
        {&EffectGUID::Particle3DEffect, ""},
        {&EffectGUID::MuzzleFlash3DEffect, ""},
        {&EffectGUID::Smoke3DEffect, "Smoke"},
        {&EffectGUID::Bonfire3DEffect, "Fire"},
        {&EffectGUID::FlameExplosion3DEffect, "Explosion"},
        {&EffectGUID::SciFiShockwave3DEffect, "Explosion"},
        {&EffectGUID::FallingDebris3DEffect, "Debris"},
        {&EffectGUID::Sparks3DEffect, "Sparks"},
        {&EffectGUID::FluffyCloud3DEffect, "Weather"},
        {&EffectGUID::StormCloud3DEffect, "Weather"},
        {&EffectGUID::Rain3DEffect, "Weather"},
        {&EffectGUID::MissileSmoke3DEffect, "Smoke"},
    };
    QList<ResourcePtr> entries;
    // The record copies the ID, so the table and its pointers are needed only during this loop.
    // The display name comes from the factory, not from the table.
    for (const auto& [id, category] : kinds)
        entries.append(std::make_shared<Resource>(
            *id, ResourceType::Effect3D, QString::fromStdWString(pyrel::PyrelFactory::EffectName(*id)),
            QString::fromLatin1(category), BuiltInResourceAuthor(), kBuiltInVersion,
            BuiltInResourceCopyright()));
    return entries;
}

} // namespace oxel::ui::effects
