/*
 * Builds preset XML from effects or a 3D layer, and reads it back into new objects. A save passes
 * its builder as a callback to WritePreset, which checks the folder, lets the builder fill a
 * document and only then writes the file. A load parses the file in ReadFile and goes on to the
 * matching reader only when that gave kPresetOk. Builders and readers catch std::exception and
 * gather their result in locals, so the caller's list or layer changes only on success.
 */
#include <common/formats/EffectPresetFiles.h>

#include <common/document/AtomicFile.h>
#include <model/UserPrompts.h>
#include <settings/ApplicationSettings.h>

#include <project/AbstractPlugin.h>
#include <project/PropertyManager.h>
#include <project/XmlHelpers.h>
#include <pyrel/PyrelFactory.h>

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <QTextStream>

#include <exception>
#include <functional>

namespace oxel::ui::common {

namespace {

// Looks only at direct children of the root element, whatever the root is called. A document
// without such children gives an empty list, which the 2D reader takes as an empty preset and the
// 3D reader as a failure.
QList<QDomElement> PresetElements(const QDomDocument& document) {
    QList<QDomElement> presets;
    for (QDomElement child = document.documentElement().firstChildElement(QStringLiteral("EffectsPreset"));
         !child.isNull(); child = child.nextSiblingElement(QStringLiteral("EffectsPreset")))
        presets.append(child);
    return presets;
}

// Each test refuses on a missing bit, so an effect may need two: with filter 1 a plain video
// effect passes, but one that reads layers needs 1 + 4 = 5. A plug-in of neither type is held to
// the layer test alone.
bool Admitted(const project::AbstractPlugin& plugin, int filter) {
    if (plugin.Type() == project::AbstractPlugin::TypeVideoEffect && !(filter & PresetVisualEffects))
        return false;
    if (plugin.Type() == project::AbstractPlugin::TypeAudioEffect && !(filter & PresetAudioEffects))
        return false;
    return (plugin.RequiredFeatures() & project::AbstractPlugin::FeatureReadsLayers) == 0 ||
           (filter & PresetCompositeShotOnly) != 0;
}

// The element a serialiser of the model wrote, taken into document; null when the text is not XML.
QDomElement ImportedElement(QDomDocument& document, const std::wstring& text) {
    QDomDocument nested;
    if (!project::xml::ParseDocument(nested, QString::fromStdWString(text)))
        return QDomElement();
    // The deep copy belongs to document, so it stays usable when nested goes away at the end of
    // this function.
    return document.importNode(nested.documentElement(), true).toElement();
}

// The checks run from cheap to final: folder and name, then the build, then the file. A failed
// build therefore never touches an existing preset. Category "|A|B" and name "Glow" end as
// "A/B/Glow.lvqr" below the presets folder.
int WritePreset(const QString& categoryPath, const QString& presetName,
                const std::function<bool(QDomDocument&)>& build) {
    const QString folder = PresetFolderPath(categoryPath);
    if (folder.isEmpty() || !QDir(folder).exists() || presetName.contains(QLatin1Char('/')))
        return kPresetNoFolder;
    QDomDocument document;
    // Must be appended before build adds the root element, as the declaration has to come first.
    // It names utf-8, so the text below has to be converted with toUtf8.
    document.appendChild(document.createProcessingInstruction(
        QStringLiteral("xml"), QStringLiteral("version=\"1.0\" encoding=\"utf-8\"")));
    if (!build(document))
        return kPresetNotCreated;
    // Tells the two failures of the write apart: still false afterwards means the file could not
    // be opened, true means that writing it failed.
    bool opened = false;
    if (WriteFileAtomically(folder + QLatin1Char('/') + presetName + QStringLiteral(".lvqr"),
                            document.toString(1).toUtf8(), &opened))
        return kPresetOk;
    return opened ? kPresetCannotWrite : kPresetCannotOpen;
}

// The document is fit for use only when the result is kPresetOk.
int ReadFile(const QString& path, QDomDocument& document) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return kPresetCannotOpen;
    if (!project::xml::ParseDocument(document, file.readAll()))
        return kPresetNotXml;
    return kPresetOk;
}

} // namespace

// An empty category path skips the loop and gives the presets folder itself. An empty result means
// refusal, which WritePreset turns into kPresetNoFolder.
QString PresetFolderPath(const QString& categoryPath) {
    QString folder = GetUserContentPath(ContentPresets);
    if (folder.isEmpty())
        return QString();
    for (const QString& name : categoryPath.split(QLatin1Char('|'), Qt::SkipEmptyParts)) {
        // One bad part refuses the whole path: "A|..|B" gives an empty string, not "A/B".
        if (name == QLatin1String(".") || name == QLatin1String("..") || name.contains(QLatin1Char('/')))
            return QString();
        folder += QLatin1Char('/') + name;
    }
    return folder;
}

// The tree is put together apart from document and appended as the last step, so a false result
// leaves no half-built Preset in it.
bool BuildEffectsPresetXml(QDomDocument& document, const QString&,
                           const QList<project::EffectInstancePtr>& effects, bool compositeShotOnly) {
    QDomElement preset = document.createElement(QStringLiteral("Preset"));
    preset.setAttribute(QStringLiteral("Type"), QStringLiteral("2D"));
    QDomElement list = document.createElement(QStringLiteral("EffectsPreset"));
    bool visual = false;
    bool audio = false;
    try {
        for (const project::EffectInstancePtr& effect : effects) {
            // A null entry fails the whole preset; it is not skipped, since the saved preset would
            // then silently lack an effect.
            if (!effect)
                return false;
            // An effect without a plug-in sets neither flag but is still written.
            if (const std::shared_ptr<project::AbstractPlugin> plugin = effect->Plugin()) {
                visual = visual || plugin->Type() == project::AbstractPlugin::TypeVideoEffect;
                audio = audio || plugin->Type() == project::AbstractPlugin::TypeAudioEffect;
            }
            const QDomElement instance = ImportedElement(document, effect->Serialize());
            if (instance.isNull())
                return false;
            list.appendChild(instance);
        }
    } catch (const std::exception&) {
        return false;
    }
    // The first two flags come from the effects themselves: one video and one audio effect give 1
    // and 1. The third is the caller's word. ReadEffectsPresetXml consults none of them and asks
    // the plug-ins again.
    preset.setAttribute(QStringLiteral("HasVisualEffects"), visual ? 1 : 0);
    preset.setAttribute(QStringLiteral("HasAudioEffects"), audio ? 1 : 0);
    preset.setAttribute(QStringLiteral("HasCompositeShotOnly"), compositeShotOnly ? 1 : 0);
    preset.appendChild(list);
    document.appendChild(preset);
    return true;
}

// The order of children under EffectsPreset is part of the format: the Effect wrapper first, the
// transformation second. Read3DEffectPresetXml finds them by position, not by tag name, so nothing
// may be put before or between them.
bool Build3DEffectPresetXml(QDomDocument& document, const QString&, const project::Effect3DLayerPtr& layer,
                            const project::ProjectTextureImageCache& cache, bool includeTransform) {
    if (!layer || !layer->Effect())
        return false;
    QDomElement preset = document.createElement(QStringLiteral("Preset"));
    preset.setAttribute(QStringLiteral("Type"), QStringLiteral("3D"));
    QDomElement list = document.createElement(QStringLiteral("EffectsPreset"));
    QDomElement effect = document.createElement(QStringLiteral("Effect"));
    try {
        const QDomElement content = ImportedElement(document, layer->Effect()->Serialize(cache));
        if (content.isNull())
            return false;
        effect.appendChild(content);
        list.appendChild(effect);
        if (includeTransform) {
            const QDomElement transformation = ImportedElement(document, layer->Animation().Serialize());
            if (transformation.isNull())
                return false;
            list.appendChild(transformation);
        }
    } catch (const std::exception&) {
        return false;
    }
    preset.appendChild(list);
    document.appendChild(preset);
    return true;
}

int SaveEffectsPreset(const QList<project::EffectInstancePtr>& effects, const QString& categoryPath,
                      const QString& presetName, bool compositeShotOnly) {
    // Capturing by reference is fine here because WritePreset calls the builder before it returns
    // and does not keep it.
    return WritePreset(categoryPath, presetName, [&](QDomDocument& document) {
        return BuildEffectsPresetXml(document, presetName, effects, compositeShotOnly);
    });
}

int Save3DEffectPreset(const project::Effect3DLayerPtr& layer, const project::ProjectTextureImageCache& cache,
                       const QString& categoryPath, const QString& presetName, bool includeTransform) {
    return WritePreset(categoryPath, presetName, [&](QDomDocument& document) {
        return Build3DEffectPresetXml(document, presetName, layer, cache, includeTransform);
    });
}

int ReadEffectsPresetXml(const QDomDocument& document,
                         const std::shared_ptr<project::AbstractPluginManager>& pluginManager, int filter,
                         QList<project::EffectInstancePtr>& effects) {
    // Collects the instances until all are read. If the third of three names an unknown plug-in,
    // the function returns early and the caller's list has gained none of the first two.
    QList<project::EffectInstancePtr> read;
    try {
        for (const QDomElement& preset : PresetElements(document)) {
            // Finds Instance elements at any depth below the preset, not only its direct children.
            const QDomNodeList instances = preset.elementsByTagName(QStringLiteral("Instance"));
            for (int i = 0; i < instances.count(); ++i) {
                const QDomElement instance = instances.at(i).toElement();
                const kcore::KtID pluginId(
                    instance.firstChildElement(QStringLiteral("PluginID")).text().trimmed().toStdString());
                // A null plug-in ID skips just this instance, while an ID text on which KtID
                // throws ends in the catch below and fails the whole preset.
                if (pluginId.IsNull())
                    continue;
                // Looked up before the filter is applied, because Admitted needs the plug-in's
                // type and features. An unknown plug-in thus fails the load even if the filter
                // would have refused its effect.
                const std::shared_ptr<project::AbstractPlugin> plugin = pluginManager->PluginByID(pluginId);
                if (!plugin)
                    return kPresetUnusable;
                if (!Admitted(*plugin, filter))
                    continue;
                // CreateFromXml takes text, so the element is written out again. The flush makes
                // sure that xml holds all of it before it is read.
                QString xml;
                QTextStream out(&xml);
                instance.save(out, 0);
                out.flush();
                const project::EffectInstancePtr loaded =
                    project::EffectInstance::CreateFromXml(plugin, xml.toStdWString(), {});
                // The layers the effect referred to belong to the preset's source.
                loaded->ClearInvalidLayerReferences({});
                // The list gets the copy, not the loaded instance; a null copy is left out without
                // failing the load.
                if (project::EffectInstancePtr copy = project::EffectInstance::Copy(loaded))
                    read.append(copy);
            }
        }
    } catch (const std::exception&) {
        return kPresetUnusable;
    }
    // Also reached when nothing was found or admitted, so kPresetOk does not promise that effects
    // grew.
    effects.append(read);
    return kPresetOk;
}

int LoadEffectsPreset(const QString& path,
                      const std::shared_ptr<project::AbstractPluginManager>& pluginManager, int filter,
                      QList<project::EffectInstancePtr>& effects) {
    QDomDocument document;
    const int code = ReadFile(path, document);
    return code == kPresetOk ? ReadEffectsPresetXml(document, pluginManager, filter, effects) : code;
}

// Goes through every EffectsPreset element, and each one must be readable; when there are several,
// the layer made from the last one is handed back.
int Read3DEffectPresetXml(const QDomDocument& document, project::ProjectTextureImageCache& cache,
                          const QString& layerName, project::Effect3DLayerPtr& layer) {
    project::Effect3DLayerPtr read;
    try {
        for (const QDomElement& preset : PresetElements(document)) {
            QDomElement effectElement = preset.firstChild().toElement();
            const project::Effect3DPtr effect = pyrel::PyrelFactory().CreateFromXml(&effectElement, cache);
            if (!effect)
                return kPresetUnusable;
            const project::Effect3DLayerPtr made =
                project::Effect3DLayer::Create(effect, layerName.toStdWString());
            // Only a count of exactly two means that a transformation is stored. With one child
            // the new layer keeps the animation it was created with.
            if (preset.childNodes().count() == 2) {
                const QDomElement transformation = preset.firstChild().nextSibling().toElement();
                // Deserialize takes an untyped pointer, so the compiler cannot check that it
                // really points to a QDomElement.
                made->Animation().Deserialize(static_cast<const void*>(&transformation));
            }
            read = std::static_pointer_cast<project::Effect3DLayer>(made->Clone(kcore::KtID()));
            read->ClearInvalidLayerReferences({});
        }
    } catch (const std::exception&) {
        return kPresetUnusable;
    }
    // Still null only when the document had no EffectsPreset element, since the other failures
    // have returned by now.
    if (!read)
        return kPresetNotXml;
    layer = read;
    return kPresetOk;
}

int Load3DEffectPreset(const QString& path, project::ProjectTextureImageCache& cache,
                       project::Effect3DLayerPtr& layer) {
    QDomDocument document;
    const int code = ReadFile(path, document);
    // For "Fire.v2.lvqr" completeBaseName gives "Fire.v2", so dots within a preset's name survive.
    return code == kPresetOk
               ? Read3DEffectPresetXml(document, cache, QFileInfo(path).completeBaseName(), layer)
               : code;
}

void ShowPresetError(QWidget* parent, int code) {
    QString text;
    switch (code) {
    case kPresetOk:
        return;
    case kPresetCannotOpen:
        text = QObject::tr("Unable to open preset file.");
        break;
    case kPresetCannotWrite:
        text = QObject::tr("Unable to write into file.");
        break;
    case kPresetNotXml:
        text = QObject::tr("Unable to read content from preset file.");
        break;
    case kPresetNoFolder:
        text = QObject::tr("Unable to retrieve the choosen path, the preset will not be save.");
        break;
    case kPresetUnusable:
        text = QObject::tr(
            "This preset cannot be used. It may have been saved using a newer version of Lorvex.");
        break;
    // Takes kPresetNotCreated and any code without a case of its own, so a new code shows this
    // text until it gets one.
    default:
        text = QObject::tr("Error during preset creation.");
        break;
    }
    ShowWarning(parent, text);
}

} // namespace oxel::ui::common
