/*
 * Turns copied project objects into binary clipboard records and back, and finds the assets that a
 * piece of media XML names. The object lists share one layout, a quint32 count and then each
 * object's XML as a string, which WriteList and ReadList walk while a small lambda per kind does
 * the conversion. Key frames and property values lead with a control type, and text tokens are one
 * bare XML text. Each Read function must take the fields in the order and width in which its Write
 * partner puts them. Failures come back as kRecord codes, and a list may be partly filled beside
 * such a code.
 */
#include <common/formats/ClipboardRecords.h>

#include <model/AssetMetaTypes.h>
#include <model/KeyFrameMetaTypes.h>
#include <model/KtIDMetaType.h>
#include <model/LayerMetaTypes.h>
#include <model/MaskMetaTypes.h>
#include <model/ParticleMetaTypes.h>
#include <model/Scale3DLinked.h>
#include <model/TreeItem.h>
#include <model/ValueMetaTypes.h>

#include <project/AbstractPluginManager.h>
#include <project/AssetLayer.h>
#include <project/AssetList.h>
#include <project/Effect3DLayer.h>
#include <project/KeyFrameList.h>
#include <project/XmlHelpers.h>
#include <pyrel/Particle3DEffect.h>
#include <pyrel/PyrelFactory.h>
#include <pyrel/PyrelTexture.h>
#include <pyrel/TextureList.h>

#include <QSet>
#include <QXmlStreamReader>

#include <exception>

namespace oxel::ui::common {

namespace {

// Neither the count nor the element type goes into the stream, so ReadFloats must be called with
// the same tuple type and count. How wide a float is written follows the stream's floating-point
// precision, which has to be the same on both sides.
template <typename Tuple> void WriteFloats(QDataStream& stream, const Tuple& tuple, int count) {
    for (int i = 0; i < count; ++i)
        stream << tuple[i];
}

// Does not look at the stream's status: when the data end early the tuple is still returned, and
// the caller must check the status before it uses it.
template <typename Tuple> Tuple ReadFloats(QDataStream& stream, int count) {
    Tuple tuple;
    for (int i = 0; i < count; ++i)
        stream >> tuple[i];
    return tuple;
}

QString Text(const std::wstring& xml) {
    return QString::fromStdWString(xml);
}

// One XML text of a record; false when the data end or break first.
bool ReadXml(QDataStream& stream, std::wstring& xml) {
    QString text;
    stream >> text;
    // Checked before the assignment, so on failure xml keeps what it held.
    if (stream.status() != QDataStream::Ok)
        return false;
    xml = text.toStdWString();
    return true;
}

// A record is outside data, and the particle readers keep the holder each part's text names: the
// parts of a pasted element are made its own here, as a copy's are, since the shot's views put each
// part's row below the holder it names (another shot's element, or nothing).
void HoldParts(const pyrel::EmitterSystem& system);

// Particle systems and emitter systems contain each other, so these two overloads call one another
// down to the leaves; that is why one is declared ahead. Only the parts below the argument are
// changed: its own parent stays as it was. Textures name the texture list as their holder, not the
// particle system.
void HoldParts(const pyrel::ParticleSystem& particles) {
    particles.FrameStrategy()->SetParentID(particles.ID());
    const pyrel::TextureListPtr& textures = particles.TextureList();
    textures->SetParentID(particles.ID());
    for (const pyrel::PyrelTexturePtr& texture : textures->Textures())
        texture->SetParentID(textures->ID());
    if (const pyrel::EmitterSystemPtr& free = particles.FreeEmitterSystem()) {
        free->SetParentID(particles.ID());
        HoldParts(*free);
    }
}

void HoldParts(const pyrel::EmitterSystem& system) {
    system.Shape()->SetParentID(system.ID());
    system.DirectionStrategy()->SetParentID(system.ID());
    // Both lists hold particle systems, and both kinds get this emitter system as their holder.
    for (const pyrel::ParticleSystemPtrList* list : {&system.ParticleSystems(), &system.FreeEmitters()})
        for (const pyrel::ParticleSystemPtr& particles : *list) {
            particles->SetParentID(system.ID());
            HoldParts(*particles);
        }
}

void HoldParts(const pyrel::Force& force) {
    force.Shape()->SetParentID(force.ID());
    force.Strategy()->SetParentID(force.ID());
}

void HoldParts(const pyrel::Deflector& deflector) {
    deflector.Shape()->SetParentID(deflector.ID());
}

// Only a 3D effect layer whose effect is a particle effect has parts to re-home; every other layer
// is left as read.
void HoldParts(project::AbstractLayer& layer) {
    if (layer.Type() != project::LayerType::Effect3DLayer)
        return;
    const auto particles = std::dynamic_pointer_cast<pyrel::Particle3DEffect>(
        static_cast<project::Effect3DLayer&>(layer).Effect());
    if (!particles)
        return;
    // Systems, forces and deflectors name the effect as their holder, not the layer. The cast
    // picks the ID of the effect's Abstract3DEffect base.
    const kcore::KtID& effect = static_cast<const project::Abstract3DEffect&>(*particles).ID();
    for (const pyrel::EmitterSystemPtr& system : particles->EmitterSystems()) {
        system->SetParentID(effect);
        HoldParts(*system);
    }
    for (const pyrel::ForcePtr& force : particles->Forces()) {
        force->SetParentID(effect);
        HoldParts(*force);
    }
    for (const pyrel::DeflectorPtr& deflector : particles->Deflectors()) {
        deflector->SetParentID(effect);
        HoldParts(*deflector);
    }
}

template <class Ptr, class WriteOne>
int WriteList(const QList<Ptr>& objects, QDataStream& stream, WriteOne writeOne) {
    // The count has a fixed width, so the record does not depend on the width of the list's size
    // type. Three masks give the number 3 and then three texts; an empty list gives just 0. The
    // pointers in the list must not be null, as each is dereferenced.
    stream << quint32(objects.size());
    for (const Ptr& object : objects)
        writeOne(*object);
    return kRecordOk;
}

// readOne(stream, xml, object) makes the object of one record and answers its code; the rest of the
// record, if any, it reads itself. The count is not trusted: the data end first when it lies.
template <class Ptr, class ReadOne> int ReadList(QDataStream& stream, QList<Ptr>& objects, ReadOne readOne) {
    quint32 count = 0;
    stream >> count;
    if (stream.status() != QDataStream::Ok)
        return kRecordUnreadable;
    // Keeps the first failure while the good objects around it are still collected. With three
    // layers of which the second lacks its asset, the list gets the first and third and the answer
    // is kRecordAssetMissing.
    int first = kRecordOk;
    for (quint32 i = 0; i < count; ++i) {
        int code = kRecordUnreadable;
        Ptr object;
        std::wstring xml;
        if (ReadXml(stream, xml))
            code = readOne(stream, xml, object);
        // A reader may answer kRecordOk and yet leave the object null; that counts as unreadable
        // here, so callers never get a null object in the list.
        if (code == kRecordOk && object)
            objects.append(object);
        else if (first == kRecordOk)
            first = code == kRecordOk ? kRecordUnreadable : code;
        // A record that is refused but was read whole leaves the stream at the start of the next
        // one, so the loop can go on. Once the stream itself has failed there is no such boundary
        // to go on from.
        if (stream.status() != QDataStream::Ok)
            break;
    }
    return first;
}

} // namespace

// Works in two passes: first the ID of each Asset element outside any namespace is gathered, at
// whatever depth it stands, then each is looked up in the project. What is found is appended to
// assets even when the answer is kRecordAssetMissing, so the caller can use the part that exists.
int AssetsFromMediaData(const project::ProjectPtr& project, const QByteArray& mediaData,
                        QList<project::AssetPtr>& assets) {
    int code = kRecordOk;
    const auto missing = [&] {
        if (code == kRecordOk)
            code = kRecordAssetMissing;
    };
    // The set answers quickly whether a name was met before, and the list keeps the order of the
    // text. The IDs A, B, A become A, B; if the project lacks B, assets gets A and the code is
    // kRecordAssetMissing.
    QSet<QString> seen;
    QStringList names;
    QXmlStreamReader reader(mediaData);
    // Too deep a text is taken as one that does not parse.
    if (!project::xml::NestingAcceptable(mediaData))
        reader.raiseError();
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement || reader.name() != u"Asset" ||
            !reader.namespaceUri().isEmpty())
            continue;
        const QXmlStreamAttributes attributes = reader.attributes();
        if (!attributes.hasAttribute(QStringLiteral("ID")))
            continue;
        const QString name = attributes.value(QStringLiteral("ID")).toString();
        if (!seen.contains(name)) {
            seen.insert(name);
            names.append(name);
        }
    }
    // A text that breaks off midway ends the loop with an error, but the names gathered before the
    // break are still looked up below. When the error was raised before the first read, there are
    // none.
    if (reader.hasError())
        missing();
    for (const QString& name : names) {
        project::AssetPtr asset;
        try {
            asset = project->Assets().GetByID(kcore::KtID(name.toStdString()));
        } catch (const std::exception&) {
            // A text that is no identifier names no asset.
        }
        // Two spellings of one identifier name one asset.
        if (asset) {
            // The check covers the whole list, so an asset the caller had already put there is not
            // added again either.
            if (!assets.contains(asset))
                assets.append(asset);
        } else {
            missing();
        }
    }
    return code;
}

int WriteLayers(const OxelDocumentPtr& document, const QList<project::LayerPtr>& layers,
                QDataStream& stream) {
    const project::ProjectTextureImageCache& cache = document->GetProject()->TextureImageCache();
    return WriteList(layers, stream,
                     [&](const project::AbstractLayer& layer) { stream << Text(layer.Serialize(cache)); });
}

// The set of valid layers is not used for layers, masks, forces and particle systems; the
// parameter gives all the object readers the same signature.
int ReadLayers(const OxelDocumentPtr& document, QDataStream& stream, const project::LayerValidSet&,
               QList<project::LayerPtr>& layers) {
    const project::ProjectPtr project = document->GetProject();
    const pyrel::PyrelFactory effects;
    return ReadList(stream, layers, [&](QDataStream&, const std::wstring& xml, project::LayerPtr& layer) {
        layer = project::AbstractLayer::CreateFromXml(xml, document->GetPluginManager(), effects,
                                                      project->TextureImageCache());
        // Must come before HoldParts, which dereferences the layer.
        if (!layer)
            return kRecordUnreadable;
        HoldParts(*layer);
        // A layer whose asset this project does not have is refused, since it would have nothing
        // to show; the other layers of the record are still read.
        if (layer->Type() == project::LayerType::AssetLayer &&
            !static_cast<const project::AssetLayer&>(*layer).Asset(project->Assets()))
            return kRecordAssetMissing;
        return kRecordOk;
    });
}

int WriteMasks(const OxelDocumentPtr&, const QList<project::MaskPtr>& masks, QDataStream& stream) {
    return WriteList(masks, stream, [&](const project::Mask& mask) { stream << Text(mask.Serialize()); });
}

int ReadMasks(const OxelDocumentPtr&, QDataStream& stream, const project::LayerValidSet&,
              QList<project::MaskPtr>& masks) {
    return ReadList(stream, masks, [](QDataStream&, const std::wstring& xml, project::MaskPtr& mask) {
        // A null mask needs no check here, because ReadList turns it into kRecordUnreadable.
        mask = project::Mask::CreateFromXml(xml);
        return kRecordOk;
    });
}

// Each record is two strings, the XML and then the plugin's ID. The ID travels beside the XML
// because the reader must find the plugin before it can create the instance.
int WriteEffectInstances(const OxelDocumentPtr&, const QList<project::EffectInstancePtr>& effects,
                         QDataStream& stream) {
    return WriteList(effects, stream, [&](const project::EffectInstance& effect) {
        stream << Text(effect.Serialize()) << QString::fromStdString(effect.PluginID().ToStdString());
    });
}

int ReadEffectInstances(const OxelDocumentPtr& document, QDataStream& stream,
                        const project::LayerValidSet& validLayers,
                        QList<project::EffectInstancePtr>& effects) {
    return ReadList(
        stream, effects, [&](QDataStream& in, const std::wstring& xml, project::EffectInstancePtr& effect) {
            // Read before anything can refuse the record. If the plugin is missing, both strings
            // are already consumed and the next effect starts at its own XML.
            QString pluginText;
            in >> pluginText;
            if (in.status() != QDataStream::Ok)
                return kRecordUnreadable;
            std::shared_ptr<project::AbstractPlugin> plugin;
            try {
                plugin = document->GetPluginManager()->PluginByID(kcore::KtID(pluginText.toStdString()));
            } catch (const std::exception&) {
                // A text that is no identifier means a damaged record, whereas a proper identifier
                // the manager does not know gives kRecordPluginMissing, so the caller can tell the
                // two apart.
                return kRecordUnreadable;
            }
            if (!plugin)
                return kRecordPluginMissing;
            effect = project::EffectInstance::CreateFromXml(plugin, xml, validLayers);
            return kRecordOk;
        });
}

int WriteForces(const OxelDocumentPtr&, const QList<pyrel::ForcePtr>& forces, QDataStream& stream) {
    return WriteList(forces, stream, [&](const pyrel::Force& force) { stream << Text(force.Serialize()); });
}

int ReadForces(const OxelDocumentPtr&, QDataStream& stream, const project::LayerValidSet&,
               QList<pyrel::ForcePtr>& forces) {
    return ReadList(stream, forces, [](QDataStream&, const std::wstring& xml, pyrel::ForcePtr& force) {
        force = pyrel::Force::CreateFromXml(xml);
        HoldParts(*force);
        return kRecordOk;
    });
}

int WriteDeflectors(const OxelDocumentPtr&, const QList<pyrel::DeflectorPtr>& deflectors,
                    QDataStream& stream) {
    return WriteList(deflectors, stream,
                     [&](const pyrel::Deflector& deflector) { stream << Text(deflector.Serialize()); });
}

int ReadDeflectors(const OxelDocumentPtr&, QDataStream& stream, const project::LayerValidSet& validLayers,
                   QList<pyrel::DeflectorPtr>& deflectors) {
    return ReadList(stream, deflectors,
                    [&](QDataStream&, const std::wstring& xml, pyrel::DeflectorPtr& deflector) {
                        // The valid layers go into the creation itself, as they do for emitter
                        // systems and effect instances.
                        deflector = pyrel::Deflector::CreateFromXml(xml, validLayers);
                        HoldParts(*deflector);
                        return kRecordOk;
                    });
}

int WriteEmitterSystems(const OxelDocumentPtr& document, const QList<pyrel::EmitterSystemPtr>& systems,
                        QDataStream& stream) {
    const project::ProjectTextureImageCache& cache = document->GetProject()->TextureImageCache();
    return WriteList(systems, stream,
                     [&](const pyrel::EmitterSystem& system) { stream << Text(system.Serialize(cache)); });
}

int ReadEmitterSystems(const OxelDocumentPtr& document, QDataStream& stream,
                       const project::LayerValidSet& validLayers, QList<pyrel::EmitterSystemPtr>& systems) {
    // Taken as mutable, unlike in WriteEmitterSystems: creating a system from XML may change the
    // project's image cache.
    project::ProjectTextureImageCache& cache = document->GetProject()->TextureImageCache();
    return ReadList(stream, systems,
                    [&](QDataStream&, const std::wstring& xml, pyrel::EmitterSystemPtr& system) {
                        system = pyrel::EmitterSystem::CreateFromXml(xml, cache, validLayers);
                        HoldParts(*system);
                        return kRecordOk;
                    });
}

int WriteParticleSystems(const OxelDocumentPtr& document, const QList<pyrel::ParticleSystemPtr>& systems,
                         QDataStream& stream) {
    const project::ProjectTextureImageCache& cache = document->GetProject()->TextureImageCache();
    return WriteList(systems, stream,
                     [&](const pyrel::ParticleSystem& system) { stream << Text(system.Serialize(cache)); });
}

int ReadParticleSystems(const OxelDocumentPtr& document, QDataStream& stream, const project::LayerValidSet&,
                        QList<pyrel::ParticleSystemPtr>& systems) {
    project::ProjectTextureImageCache& cache = document->GetProject()->TextureImageCache();
    return ReadList(stream, systems,
                    [&](QDataStream&, const std::wstring& xml, pyrel::ParticleSystemPtr& system) {
                        system = pyrel::ParticleSystem::CreateFromXml(xml, cache);
                        // Walks down through a free emitter system, if there is one, and the
                        // particle systems inside it, so the whole pasted branch is consistent.
                        HoldParts(*system);
                        return kRecordOk;
                    });
}

// The control type stands before the count, so a reader knows what kind of value the keys carry
// before it meets the first one. An empty list is a valid record of type and 0.
int WriteKeyFrames(int controlType, const QList<project::KeyFrame>& keyFrames, QDataStream& stream) {
    stream << qint32(controlType) << quint32(keyFrames.size());
    for (const project::KeyFrame& key : keyFrames)
        stream << QString::fromStdWString(project::KeyFrameList::SerializeKeyFrame(key));
    return kRecordOk;
}

int ReadKeyFrames(QDataStream& stream, int& controlType, QList<project::KeyFrame>& keyFrames) {
    qint32 type = 0;
    quint32 count = 0;
    stream >> type >> count;
    if (stream.status() != QDataStream::Ok)
        return kRecordUnreadable;
    // Set only once both header fields have been read, so a broken header leaves the caller's type
    // alone.
    controlType = type;
    // The count is not trusted: the data end first when it lies.
    for (quint32 i = 0; i < count; ++i) {
        std::wstring xml;
        // Unlike ReadList, this stops at the first text that cannot be read. Keys appended before
        // it stay in keyFrames, so a caller that gets a failure code must not take the list as
        // complete.
        if (!ReadXml(stream, xml))
            return kRecordUnreadable;
        keyFrames.append(project::KeyFrameList::DeserializeKeyFrame(xml));
    }
    return kRecordOk;
}

// Writes the control type and then a payload whose layout that type alone decides. The variant
// must hold the type that the case asks for: value<T>() gives a default T when it can't convert,
// and that default would be written without an error. A new case here needs its twin in
// ReadPropertyValue with the same fields in the same order.
int WritePropertyValue(int controlType, const QVariant& value, QDataStream& stream) {
    stream << qint32(controlType);
    switch (controlType) {
    case TreeItem::ControlPoint2D:
        WriteFloats(stream, value.value<kcore::matl::KtPoint2_32f>(), 2);
        break;
    case TreeItem::ControlPoint3D:
        WriteFloats(stream, value.value<kcore::matl::KtPoint3_32f>(), 3);
        break;
    case TreeItem::ControlVector2D:
        WriteFloats(stream, value.value<kcore::matl::KtVector2_32f>(), 2);
        break;
    case TreeItem::ControlVector3D:
        WriteFloats(stream, value.value<kcore::matl::KtVector3_32f>(), 3);
        break;
    case TreeItem::ControlScale: {
        const auto scale = value.value<project::Scale3D>();
        stream << scale.X << scale.Y << scale.Z;
        break;
    }
    case TreeItem::ControlScaleLinked: {
        const auto scale = value.value<Scale3DLinked>();
        // The linked flag follows the three factors. A ControlScale record has no such field, so
        // the two types cannot be read as one another.
        stream << scale.scale.X << scale.scale.Y << scale.scale.Z << scale.linked;
        break;
    }
    case TreeItem::ControlInteger:
    case TreeItem::ControlChoice:
        // Choices travel as plain numbers, in the same form as integers; only the leading type
        // tells them apart.
        stream << qint32(value.toInt());
        break;
    case TreeItem::ControlUnsigned:
        stream << quint32(value.toUInt());
        break;
    case TreeItem::ControlFloat:
    case TreeItem::ControlAngle:
        stream << value.toFloat();
        break;
    case TreeItem::ControlDouble:
        stream << value.toDouble();
        break;
    case TreeItem::ControlSwitch:
        stream << value.toBool();
        break;
    case TreeItem::ControlColor: {
        const auto color = value.value<kcore::KtColorRGBA_32f>();
        stream << color.R << color.G << color.B << color.A;
        break;
    }
    case TreeItem::ControlText:
        stream << value.toString();
        break;
    case TreeItem::ControlOrientation: {
        const auto orientation = value.value<project::Orientation3D>();
        stream << orientation.X << orientation.Y << orientation.Z;
        break;
    }
    case TreeItem::ControlLayer:
    case TreeItem::ControlPluginLayer:
        stream << QString::fromStdString(value.value<kcore::KtID>().ToStdString());
        break;
    // A type without a case gets no payload: the record is its type alone, which the reader's
    // default case expects.
    default:
        break;
    }
    return kRecordOk;
}

// Reads the type, then the payload that WritePropertyValue lays out for it. For a ControlColor
// record it takes the type and then R, G, B and A; if the data end after B, the answer is
// kRecordUnreadable, controlType is already set and value is unchanged.
int ReadPropertyValue(QDataStream& stream, int& controlType, QVariant& value) {
    qint32 type = 0;
    stream >> type;
    if (stream.status() != QDataStream::Ok)
        return kRecordUnreadable;
    controlType = type;
    // Filled first and handed over only after the status check at the end, so a payload cut short
    // never reaches the caller's value.
    QVariant read;
    switch (type) {
    case TreeItem::ControlPoint2D:
        read = QVariant::fromValue(ReadFloats<kcore::matl::KtPoint2_32f>(stream, 2));
        break;
    case TreeItem::ControlPoint3D:
        read = QVariant::fromValue(ReadFloats<kcore::matl::KtPoint3_32f>(stream, 3));
        break;
    case TreeItem::ControlVector2D:
        read = QVariant::fromValue(ReadFloats<kcore::matl::KtVector2_32f>(stream, 2));
        break;
    case TreeItem::ControlVector3D:
        read = QVariant::fromValue(ReadFloats<kcore::matl::KtVector3_32f>(stream, 3));
        break;
    case TreeItem::ControlScale: {
        project::Scale3D scale;
        stream >> scale.X >> scale.Y >> scale.Z;
        read = QVariant::fromValue(scale);
        break;
    }
    case TreeItem::ControlScaleLinked: {
        Scale3DLinked scale;
        stream >> scale.scale.X >> scale.scale.Y >> scale.scale.Z >> scale.linked;
        read = QVariant::fromValue(scale);
        break;
    }
    case TreeItem::ControlInteger:
    case TreeItem::ControlChoice: {
        qint32 number = 0;
        stream >> number;
        // The explicit type fixes what the variant holds, here a signed int and an unsigned one in
        // the ControlUnsigned case.
        read = QVariant(int(number));
        break;
    }
    case TreeItem::ControlUnsigned: {
        quint32 number = 0;
        stream >> number;
        read = QVariant(uint(number));
        break;
    }
    case TreeItem::ControlFloat:
    case TreeItem::ControlAngle: {
        float number = 0;
        stream >> number;
        read = QVariant(number);
        break;
    }
    case TreeItem::ControlDouble: {
        double number = 0;
        stream >> number;
        read = QVariant(number);
        break;
    }
    case TreeItem::ControlSwitch: {
        bool on = false;
        stream >> on;
        read = QVariant(on);
        break;
    }
    case TreeItem::ControlColor: {
        kcore::KtColorRGBA_32f color;
        stream >> color.R >> color.G >> color.B >> color.A;
        read = QVariant::fromValue(color);
        break;
    }
    case TreeItem::ControlText: {
        QString text;
        stream >> text;
        read = QVariant(text);
        break;
    }
    case TreeItem::ControlOrientation: {
        project::Orientation3D orientation;
        stream >> orientation.X >> orientation.Y >> orientation.Z;
        read = QVariant::fromValue(orientation);
        break;
    }
    case TreeItem::ControlLayer:
    case TreeItem::ControlPluginLayer: {
        QString text;
        stream >> text;
        // Checked here, ahead of the common check below, so that only a text that was read whole
        // is parsed as an identifier.
        if (stream.status() != QDataStream::Ok)
            return kRecordUnreadable;
        try {
            read = QVariant::fromValue(kcore::KtID(text.toStdString()));
        } catch (const std::exception&) {
            // The identifier's constructor throws on a malformed text; it is caught here so that
            // bad clipboard data end as a code, not as an exception in the caller.
            return kRecordUnreadable;
        }
        break;
    }
    default:
        // Answers kRecordOk without touching value, so a caller must judge by controlType whether
        // a value came with the record.
        return kRecordOk;
    }
    // One check serves all the cases: a QDataStream keeps its first error through later reads, so
    // a failure at any field is still visible here.
    if (stream.status() != QDataStream::Ok)
        return kRecordUnreadable;
    value = read;
    return kRecordOk;
}

// The run of tokens becomes a single text with no count or type before it, so the reader has to
// know from elsewhere that such a record follows.
int WriteTextTokens(const project::TextLayerPtr& layer, const project::TextLayer::TokenPtr& first,
                    const project::TextLayer::TokenPtr& last, QDataStream& stream) {
    stream << Text(layer->SerializeTokens(first, last));
    return kRecordOk;
}

int ReadTextTokens(const project::TextLayerPtr& layer, QDataStream& stream,
                   project::TextLayer::TokenList& tokens, project::TextLayer::FormatList& formats) {
    std::wstring xml;
    if (!ReadXml(stream, xml))
        return kRecordUnreadable;
    // The layer parses the text and fills both lists; they are touched only when the text was read
    // whole.
    layer->DeserializeTokens(xml, tokens, formats);
    return kRecordOk;
}

} // namespace oxel::ui::common
