/*
 * Loads effect presets in two steps: the file is parsed into a DOM document, then effects or a 3D
 * effect layer are built from it. The steps answer preset codes, which ShowPresetError turns into
 * a warning for the user. Both readers build into a local result and hand it over only at the end,
 * so a failure halfway leaves the caller's list or layer untouched.
 */
#include <common/EffectPresetFiles.h>

#include <common/UserPrompts.h>

#include <project/AbstractPlugin.h>
#include <project/PropertyManager.h>
#include <pyrel/PyrelFactory.h>

#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <QTextStream>

#include <exception>

namespace oxel::ui::common {

namespace {

// Looks only at direct children of the root element, whose own name is not checked. A document
// without presets gives an empty list, which the two readers treat differently.
QList<QDomElement> PresetElements(const QDomDocument& document) {
    QList<QDomElement> presets;
    for (QDomElement child = document.documentElement().firstChildElement(QStringLiteral("EffectsPreset"));
         !child.isNull(); child = child.nextSiblingElement(QStringLiteral("EffectsPreset")))
        presets.append(child);
    return presets;
}

// Each kind of effect needs its own filter bit, and an effect that reads layers needs
// PresetCompositeShotOnly besides. With PresetVisualEffects alone, a plain video effect passes,
// while an audio effect or a video effect that reads layers does not.
bool Admitted(const project::AbstractPlugin& plugin, int filter) {
    if (plugin.Type() == project::AbstractPlugin::TypeVideoEffect && !(filter & PresetVisualEffects))
        return false;
    if (plugin.Type() == project::AbstractPlugin::TypeAudioEffect && !(filter & PresetAudioEffects))
        return false;
    return (plugin.RequiredFeatures() & project::AbstractPlugin::FeatureReadsLayers) == 0 ||
           (filter & PresetCompositeShotOnly) != 0;
}

int ReadFile(const QString& path, QDomDocument& document) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return kPresetCannotOpen;
    if (!document.setContent(&file))
        return kPresetNotXml;
    return kPresetOk;
}

} // namespace

// Some instances are skipped and others end the read. One without a plug-in identifier, or one the
// filter refuses, is passed over; an unknown plug-in or an exception gives kPresetUnusable for the
// whole document. kPresetOk can therefore come with no effect added.
int ReadEffectsPresetXml(const QDomDocument& document,
                         const std::shared_ptr<project::AbstractPluginManager>& pluginManager, int filter,
                         QList<project::EffectInstancePtr>& effects) {
    QList<project::EffectInstancePtr> read;
    try {
        for (const QDomElement& preset : PresetElements(document)) {
            const QDomNodeList instances = preset.elementsByTagName(QStringLiteral("Instance"));
            for (int i = 0; i < instances.count(); ++i) {
                const QDomElement instance = instances.at(i).toElement();
                const kcore::KtID pluginId(
                    instance.firstChildElement(QStringLiteral("PluginID")).text().trimmed().toStdString());
                if (pluginId.IsNull())
                    continue;
                // The lookup has to come before the filter, because Admitted asks the plug-in for
                // its type and features.
                const std::shared_ptr<project::AbstractPlugin> plugin = pluginManager->PluginByID(pluginId);
                if (!plugin)
                    return kPresetUnusable;
                if (!Admitted(*plugin, filter))
                    continue;
                // CreateFromXml takes text, so the DOM element is written out again. The flush
                // makes sure that all of it is in xml before the conversion.
                QString xml;
                QTextStream out(&xml);
                instance.save(out, 0);
                out.flush();
                const project::EffectInstancePtr loaded =
                    project::EffectInstance::CreateFromXml(plugin, xml.toStdWString(), {});
                // The layers the effect referred to belong to the preset's source.
                loaded->ClearInvalidLayerReferences({});
                // Copied only after the layer references are cleared, so the copy starts without
                // them. A null copy is left out without an error.
                if (project::EffectInstancePtr copy = project::EffectInstance::Copy(loaded))
                    read.append(copy);
            }
        }
    } catch (const std::exception&) {
        return kPresetUnusable;
    }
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

// With several presets in the document, each must load, but the last one becomes the layer.
int Read3DEffectPresetXml(const QDomDocument& document, project::ProjectTextureImageCache& cache,
                          const QString& layerName, project::Effect3DLayerPtr& layer) {
    project::Effect3DLayerPtr read;
    try {
        for (const QDomElement& preset : PresetElements(document)) {
            // Position matters here: the effect is the preset's first child and the optional
            // transformation its second.
            QDomElement effectElement = preset.firstChild().toElement();
            const project::Effect3DPtr effect = pyrel::PyrelFactory().CreateFromXml(&effectElement, cache);
            if (!effect)
                return kPresetUnusable;
            const project::Effect3DLayerPtr made =
                project::Effect3DLayer::Create(effect, layerName.toStdWString());
            // Counts all child nodes, comments included. With any number other than two, the new
            // layer keeps the animation it was created with.
            if (preset.childNodes().count() == 2) {
                const QDomElement transformation = preset.firstChild().nextSibling().toElement();
                // Deserialize receives the element's address as an untyped pointer, so the
                // compiler cannot check it: it must point to a QDomElement.
                made->Animation().Deserialize(static_cast<const void*>(&transformation));
            }
            read = std::static_pointer_cast<project::Effect3DLayer>(made->Clone(kcore::KtID()));
            read->ClearInvalidLayerReferences({});
        }
    } catch (const std::exception&) {
        return kPresetUnusable;
    }
    // No preset was found. ReadEffectsPresetXml answers kPresetOk in that case, but here there
    // would be no layer to return.
    if (!read)
        return kPresetNotXml;
    layer = read;
    return kPresetOk;
}

int Load3DEffectPreset(const QString& path, project::ProjectTextureImageCache& cache,
                       project::Effect3DLayerPtr& layer) {
    QDomDocument document;
    const int code = ReadFile(path, document);
    return code == kPresetOk
               ? Read3DEffectPresetXml(document, cache, QFileInfo(path).completeBaseName(), layer)
               : code;
}

// Can be called with whatever code a loader gave: kPresetOk shows nothing, and codes without a
// case get the general text.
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
    default:
        text = QObject::tr("Error during preset creation.");
        break;
    }
    ShowWarning(parent, text);
}

} // namespace oxel::ui::common
