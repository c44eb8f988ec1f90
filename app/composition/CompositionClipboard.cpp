/*
 * Moves the selection of a composition to the clipboard and back. Copying turns the selected
 * objects of the first kind found into bytes through ObjectPayload and the writer named in Kind;
 * without such objects it falls back to selected property rows. Cutting copies first and then
 * pushes removals for what the copy reported, so a failed copy removes nothing. Pasting runs the
 * other way, through the reader and the paste function of the same Kind. Both directions go
 * through ClipboardStream, whose fixed settings keep the two sides in agreement. While a text
 * layer is being edited, copy and cut act on its text instead.
 */
#include <composition/CompositionClipboard.h>

#include <composition/CompositionPaste.h>
#include <composition/CompositionSelectionQueries.h>
#include <composition/ObjectListCommands.h>
#include <composition/SelectionOperations.h>
#include <composition/TextOperations.h>

#include <common/formats/ClipboardRecords.h>
#include <model/CodedObjects.h>
#include <model/CommandProcessor.h>
#include <model/DragMimeType.h>
#include <model/KtIDMetaType.h>
#include <model/LayerMetaTypes.h>
#include <model/MaskMetaTypes.h>
#include <model/ParticleMetaTypes.h>
#include <model/PropertyValues.h>
#include <model/UserPrompts.h>
#include <propertytree/TreeItemCache.h>

#include <project/KeyFrameList.h>
#include <project/Mask.h>
#include <project/MotionPath.h>
#include <project/Project.h>
#include <project/PropertyKeys.h>
#include <project/PropertyManager.h>

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>

#include <algorithm>
#include <functional>
#include <memory>

namespace oxel::ui::composition {

using common::DataType;
using common::TreeItem;
using common::TreeItemPtr;
using kcore::KtID;

// The context string is part of the lookup key for translations, and it differs from the one used
// by Tr below. A text moved from one function to the other no longer finds its translation.
QString CompositionToolsTr(const char* text, const char* comment) {
    return QCoreApplication::translate("CompositionTools", text, comment);
}

QString CompositionFreeParticleSystemMimeType() {
    return common::DragMimeType(common::DragKind::CompositionFreeParticleSystem);
}

QString CompositionPropertyMimeType() {
    return common::DragMimeType(common::DragKind::CompositionProperty);
}

namespace {

// QDataStream encodes some types differently depending on these settings, and none of them is
// recorded in the bytes. Writer and reader must therefore set the same three. With big-endian
// order a quint32 count of 2 becomes the bytes 00 00 00 02, and double precision makes a float
// take eight bytes.
void Pin(QDataStream& stream) {
    stream.setVersion(QDataStream::Qt_4_6);
    stream.setByteOrder(QDataStream::BigEndian);
    stream.setFloatingPointPrecision(QDataStream::DoublePrecision);
}

} // namespace

// The stream writes straight into the caller's array, which has to outlive it. Nothing is held
// back for a flush, so ObjectPayload can return the array while its stream still exists.
ClipboardStream::ClipboardStream(QByteArray* bytes) : QDataStream(bytes, QIODevice::WriteOnly) {
    Pin(*this);
}

// The base class keeps its own implicitly shared QByteArray, so a temporary may be passed, as
// PasteFromMimeData does.
ClipboardStream::ClipboardStream(const QByteArray& bytes) : QDataStream(bytes) {
    Pin(*this);
}

namespace {

QString Tr(const char* text) {
    return QCoreApplication::translate("CompositionActions", text);
}

// Kinds are kept here as plain int codes, while SelectedIds takes DataType values. This converts
// on the way in, and LayerCodes converts the other way.
QSet<DataType> Types(const QSet<int>& codes) {
    QSet<DataType> types;
    for (int code : codes)
        types.insert(DataType(code));
    return types;
}

QSet<int> LayerCodes() {
    QSet<int> codes;
    for (DataType type : LayerTypes())
        codes.insert(int(type));
    return codes;
}

// The rows of ids in tree order; std::domain_error "item id not cached" for an id without one.
QList<TreeItemPtr> RowsInTreeOrder(const CompositionModelPtr& model, const QList<KtID>& ids) {
    QList<TreeItemPtr> rows;
    for (const KtID& id : ids)
        rows.append(RequireObjectInfo(model, id));
    // Sorts by the order numbers stored in the rows, so those have to be current; CopyToClipboard
    // renumbers them before it gets here.
    SortByTreeOrder(model, rows);
    return rows;
}

// Model objects carry no tree position, so the comparator looks up both rows by ID at each
// comparison. An object without a cached row makes the lookup throw out of the sort. Objects with
// equal order numbers keep the order they came in.
template <class Ptr> void SortObjects(const CompositionModelPtr& model, QList<Ptr>& objects) {
    std::stable_sort(objects.begin(), objects.end(), [&](const Ptr& a, const Ptr& b) {
        return RequireObjectInfo(model, a->ID())->TreeOrder() <
               RequireObjectInfo(model, b->ID())->TreeOrder();
    });
}

// One object kind of the clipboard: how the model finds it, and how the shared records write and
// read it and paste it.
template <class Ptr> struct Kind;
// Binding the functions at compile time lets ObjectPayload and PasteFromMimeData stay one template
// for all kinds. A new kind needs a specialization here, a SortByTreeOrder overload, a case in
// CopySelectedToMimeData, an entry in the table of CopyToClipboard and the explicit instantiations
// further down.
template <> struct Kind<project::LayerPtr> {
    static project::LayerPtr Find(const CompositionModelPtr& m, const KtID& id) { return m->GetLayer(id); }
    static constexpr auto Write = &common::WriteLayers;
    static constexpr auto Read = &common::ReadLayers;
    static constexpr auto Paste = &PasteLayers;
};
template <> struct Kind<project::MaskPtr> {
    static project::MaskPtr Find(const CompositionModelPtr& m, const KtID& id) { return m->GetMask(id); }
    static constexpr auto Write = &common::WriteMasks;
    static constexpr auto Read = &common::ReadMasks;
    static constexpr auto Paste = &PasteMasks;
};
// Serves visual and audio effects alike; the two differ only in their type code and clipboard
// format.
template <> struct Kind<project::EffectInstancePtr> {
    static project::EffectInstancePtr Find(const CompositionModelPtr& m, const KtID& id) {
        return m->GetEffectInstance(id);
    }
    static constexpr auto Write = &common::WriteEffectInstances;
    static constexpr auto Read = &common::ReadEffectInstances;
    static constexpr auto Paste = &PasteEffectInstances;
};
template <> struct Kind<pyrel::ForcePtr> {
    static pyrel::ForcePtr Find(const CompositionModelPtr& m, const KtID& id) { return m->GetForce(id); }
    static constexpr auto Write = &common::WriteForces;
    static constexpr auto Read = &common::ReadForces;
    static constexpr auto Paste = &PasteForces;
};
template <> struct Kind<pyrel::DeflectorPtr> {
    static pyrel::DeflectorPtr Find(const CompositionModelPtr& m, const KtID& id) {
        return m->GetDeflector(id);
    }
    static constexpr auto Write = &common::WriteDeflectors;
    static constexpr auto Read = &common::ReadDeflectors;
    static constexpr auto Paste = &PasteDeflectors;
};
template <> struct Kind<pyrel::EmitterSystemPtr> {
    static pyrel::EmitterSystemPtr Find(const CompositionModelPtr& m, const KtID& id) {
        return m->GetEmitterSystem(id);
    }
    static constexpr auto Write = &common::WriteEmitterSystems;
    static constexpr auto Read = &common::ReadEmitterSystems;
    static constexpr auto Paste = &PasteEmitterSystems;
};
// Serves both particle systems and free particle systems, which likewise have separate codes and
// formats but share one record layout.
template <> struct Kind<pyrel::ParticleSystemPtr> {
    static pyrel::ParticleSystemPtr Find(const CompositionModelPtr& m, const KtID& id) {
        return m->GetParticleSystem(id);
    }
    static constexpr auto Write = &common::WriteParticleSystems;
    static constexpr auto Read = &common::ReadParticleSystems;
    static constexpr auto Paste = &PasteParticleSystems;
};

// The payload of the selected objects ids of one kind, in tree order.
template <class Ptr> QByteArray ObjectPayload(const CompositionModelPtr& model, const QList<KtID>& ids) {
    QList<Ptr> objects;
    for (const KtID& id : ids)
        objects.append(Kind<Ptr>::Find(model, id));
    SortByTreeOrder(model, objects);
    QByteArray bytes;
    ClipboardStream stream(&bytes);
    // A writer may stop partway, so any result but kRecordOk drops the bytes already written. The
    // empty array is what CopySelectedToMimeData takes as "nothing copied".
    if (Kind<Ptr>::Write(model->Document(), objects, stream) != common::kRecordOk)
        return {};
    return bytes;
}

// What a copy put on the clipboard. Empty types mean the clipboard was left as it was. The rows
// are filled only when no object kind was copied, and types then holds just the property row code.
struct Copied {
    QSet<int> types;
    QList<TreeItemPtr> propertyRows;
};

// The rows of the selected property rows that can be copied, in tree order.
QList<TreeItemPtr> CopiedPropertyRows(const CompositionModelPtr& model) {
    QList<TreeItemPtr> rows;
    for (const TreeItemPtr& row : RowsInTreeOrder(model, model->SelectedIds({common::DataTypePropertyRow}))) {
        if (!IsClipboardControl(row))
            continue;
        // A property belongs to the object of its owner row, so the manager is fetched through
        // that owner. Rows whose key the manager does not know are dropped here, because
        // PropertyPayload later queries the same manager by that key.
        const TreeItemPtr owner = RequireObjectInfo(model, row->OwnerID());
        if (common::DataUtilities::GetPropertyManager(owner->ObjectType(),
                                                      model->ObjectAsVariant(owner->ObjectID()))
                .HasProperty(row->Key().c_str()))
            rows.append(row);
    }
    return rows;
}

// Writes the row count, then for each row a flag and its content. Two rows, the first animated and
// the second static, give: 2, true, key frames, false, value. This function writes no property
// keys, so the order of the rows matters to whoever reads the payload.
QByteArray PropertyPayload(const CompositionModelPtr& model, const QList<TreeItemPtr>& rows) {
    const QList<KtID> keyFrames = model->SelectedIds({common::DataTypeKeyFrame});
    QByteArray bytes;
    ClipboardStream stream(&bytes);
    stream << quint32(rows.size());
    for (const TreeItemPtr& row : rows) {
        const TreeItemPtr owner = RequireObjectInfo(model, row->OwnerID());
        const QVariant object = model->ObjectAsVariant(owner->ObjectID());
        project::PropertyManager& manager =
            common::DataUtilities::GetPropertyManager(owner->ObjectType(), object);
        const bool animated = !manager.IsStatic(row->Key().c_str());
        stream << animated;
        if (animated) {
            QList<project::KeyFrame> copied;
            // An animated row contributes its selected key frames, not its whole animation. With
            // none selected the list is empty but is still written, so the count at the head stays
            // true.
            for (const KeyFrameReference& reference : SelectedKeyFramesOfProperty(model, keyFrames, row))
                copied.append(reference.keyFrame);
            common::WriteKeyFrames(row->ControlType(), copied, stream);
            // The hidden switch row of a mask stands for its path, whose animation lives in the
            // path points. Their key frames follow the row's own list directly, and a reader has
            // to consume them at this place.
            if (row->ControlType() == TreeItem::ControlHiddenSwitch)
                WritePathPointKeyFrames(object, copied, stream);
        } else {
            common::WritePropertyValue(
                row->ControlType(),
                common::DataUtilities::GetPropertyStaticValue(manager, row->ControlType(), row->Key()),
                stream);
        }
    }
    return bytes;
}

Copied CopyToClipboard(const CompositionModelPtr& model) {
    Copied copied;
    // What is being typed in the viewer is the text panel's to copy.
    if (EditedTextLayer(model))
        return copied;
    // Has to come before the copying below, which sorts by TreeOrder(). CopySelectedToMimeData
    // does not renumber by itself, so a direct caller depends on the numbers already in the rows.
    common::NumberRows(model->ObjectIndex().RootItem());
    // Owned here until the clipboard takes it over. An early return or an exception on the way
    // frees it and leaves the previous clipboard contents in place.
    auto mime = std::make_unique<QMimeData>();
    // The order of the entries is their priority: with a layer and a mask both selected, the layer
    // entry succeeds first and the mask is not copied.
    const struct {
        QSet<int> types;
        QString format;
    } kinds[] = {
        {LayerCodes(), common::DragMimeType(common::DragKind::CompositionLayer)},
        {{common::DataTypeMask}, common::DragMimeType(common::DragKind::CompositionMask)},
        {{common::DataTypeVisualEffect}, common::DragMimeType(common::DragKind::CompositionVisualEffect)},
        {{common::DataTypeAudioEffect}, common::DragMimeType(common::DragKind::CompositionAudioEffect)},
        {{common::DataTypeForce}, common::DragMimeType(common::DragKind::CompositionForce)},
        {{common::DataTypeDeflector}, common::DragMimeType(common::DragKind::CompositionDeflector)},
        {{common::DataTypeEmitterSystem}, common::DragMimeType(common::DragKind::CompositionEmitterSystem)},
        {{common::DataTypeParticleSystem}, common::DragMimeType(common::DragKind::CompositionParticleSystem)},
        {{common::DataTypeFreeParticleSystem}, CompositionFreeParticleSystemMimeType()},
    };
    for (const auto& kind : kinds) {
        // Adds the whole set of the entry, not just the types that were selected. Copying a single
        // text layer thus reports all layer codes, and CutSelection relies on this when it tests
        // for the asset layer code alone.
        if (CopySelectedToMimeData(model, kind.types, kind.format, mime.get()))
            copied.types += kind.types;
        // Visual and audio effects go together; every other kind alone.
        if (!copied.types.isEmpty() && !kind.types.contains(common::DataTypeVisualEffect))
            break;
    }
    // Property rows count only when no object was copied, so a selected layer takes precedence
    // over its selected properties.
    if (copied.types.isEmpty()) {
        copied.propertyRows = CopiedPropertyRows(model);
        if (copied.propertyRows.isEmpty())
            return copied;
        mime->setData(CompositionPropertyMimeType(), PropertyPayload(model, copied.propertyRows));
        copied.types.insert(common::DataTypePropertyRow);
    }
    // QClipboard takes ownership of the mime data, hence the release.
    QApplication::clipboard()->setMimeData(mime.release());
    return copied;
}

} // namespace

// Returns true only when data was stored in target. Empty selection, null target, unknown kind and
// failed writing all give false and leave target unchanged.
bool CopySelectedToMimeData(const CompositionModelPtr& model, const QSet<int>& types, const QString& mime,
                            QMimeData* target) {
    const QList<KtID> ids = model->SelectedIds(Types(types));
    if (ids.isEmpty() || target == nullptr)
        return false;
    QByteArray bytes;
    // Layers come as a set of several codes, so they are recognised by overlap. Any other set is
    // judged by one member alone and must therefore hold a single kind; QSet has no defined order
    // to choose by.
    if (!LayerCodes().intersect(types).isEmpty()) {
        bytes = ObjectPayload<project::LayerPtr>(model, ids);
    } else {
        switch (*types.cbegin()) {
        case common::DataTypeMask:
            bytes = ObjectPayload<project::MaskPtr>(model, ids);
            break;
        case common::DataTypeVisualEffect:
        case common::DataTypeAudioEffect:
            bytes = ObjectPayload<project::EffectInstancePtr>(model, ids);
            break;
        case common::DataTypeForce:
            bytes = ObjectPayload<pyrel::ForcePtr>(model, ids);
            break;
        case common::DataTypeDeflector:
            bytes = ObjectPayload<pyrel::DeflectorPtr>(model, ids);
            break;
        case common::DataTypeEmitterSystem:
            bytes = ObjectPayload<pyrel::EmitterSystemPtr>(model, ids);
            break;
        case common::DataTypeParticleSystem:
        case common::DataTypeFreeParticleSystem:
            bytes = ObjectPayload<pyrel::ParticleSystemPtr>(model, ids);
            break;
        default:
            return false;
        }
    }
    if (bytes.isEmpty())
        return false;
    target->setData(mime, bytes);
    return true;
}

// A single layer code also works: it still overlaps the layer codes, and just the selected layers
// of that type are written.
bool CopySelectedToMimeData(const CompositionModelPtr& model, int type, const QString& mime,
                            QMimeData* target) {
    return CopySelectedToMimeData(model, QSet<int>{type}, mime, target);
}

// Rows carry their own order number, so the model is not needed; the parameter keeps the signature
// in line with the overloads below.
void SortByTreeOrder(const CompositionModelPtr&, QList<TreeItemPtr>& rows) {
    std::stable_sort(rows.begin(), rows.end(), [](const TreeItemPtr& a, const TreeItemPtr& b) {
        return a->TreeOrder() < b->TreeOrder();
    });
}

void SortByTreeOrder(const CompositionModelPtr& model, QList<project::LayerPtr>& objects) {
    SortObjects(model, objects);
}

void SortByTreeOrder(const CompositionModelPtr& model, QList<project::MaskPtr>& objects) {
    SortObjects(model, objects);
}

void SortByTreeOrder(const CompositionModelPtr& model, QList<project::EffectInstancePtr>& objects) {
    SortObjects(model, objects);
}

void SortByTreeOrder(const CompositionModelPtr& model, QList<pyrel::ForcePtr>& objects) {
    SortObjects(model, objects);
}

void SortByTreeOrder(const CompositionModelPtr& model, QList<pyrel::DeflectorPtr>& objects) {
    SortObjects(model, objects);
}

void SortByTreeOrder(const CompositionModelPtr& model, QList<pyrel::EmitterSystemPtr>& objects) {
    SortObjects(model, objects);
}

void SortByTreeOrder(const CompositionModelPtr& model, QList<pyrel::ParticleSystemPtr>& objects) {
    SortObjects(model, objects);
}

// Acts as an allow list for CopiedPropertyRows: a control missing here is silently left out of
// copy and cut. A new control kind also needs support in the key frame and value writers before it
// is added.
bool IsClipboardControl(const TreeItemPtr& row) {
    // Every value control but the plain scale, the widget colour, lists, texts and the wide ones.
    return common::CodeIn(row->ControlType(), {{TreeItem::ControlPoint2D, TreeItem::ControlVector3D},
                                               {TreeItem::ControlScaleLinked, TreeItem::ControlColor},
                                               TreeItem::ControlOrientation,
                                               {TreeItem::ControlLayer, TreeItem::ControlColorChannel},
                                               TreeItem::ControlHiddenSwitch});
}

// The order of the parts is the order in which WritePathPointKeyFrames stores them for a point.
// Reordering them or changing a control alters the clipboard layout, so the reading side has to
// follow.
const PathPointPart kPathPointParts[3] = {{project::keys::kPosition, TreeItem::ControlPoint2D},
                                          {project::keys::kLeftHandle, TreeItem::ControlVector2D},
                                          {project::keys::kRightHandle, TreeItem::ControlVector2D}};

// The given key frames supply only times; the values come from the animation of the points. Three
// lists are written per point, even empty ones, so a mask with four points gives twelve. The
// number of points is not written here.
void WritePathPointKeyFrames(const QVariant& maskVariant, const QList<project::KeyFrame>& keyFrames,
                             QDataStream& stream) {
    const project::MaskPtr mask = maskVariant.value<project::MaskPtr>();
    // The variant yields null when it holds something other than a mask, and then nothing is added
    // to the stream.
    if (!mask)
        return;
    for (const project::PathPointPtr& point : mask->PathPoints()) {
        for (const PathPointPart& part : kPathPointParts) {
            const project::KeyFrameList& list = point->Animation().KeyFrames(part.key);
            QList<project::KeyFrame> atTimes;
            // A part may lack a key frame at some of the times, so existence is checked before
            // access. With times 0 and 10 copied and a left handle keyed at 10 alone, its list
            // holds one entry.
            for (const project::KeyFrame& keyFrame : keyFrames)
                if (list.Exists(keyFrame.Time()))
                    atTimes.append(list.At(keyFrame.Time()));
            common::WriteKeyFrames(part.control, atTimes, stream);
        }
    }
}

// The returned codes tell the caller which kinds were copied. An empty set can mean that nothing
// was copied or that the text under edit was handled instead.
QSet<int> CopySelection(const CompositionModelPtr& model) {
    if (const std::shared_ptr<project::TextLayer> text = EditedTextLayer(model)) {
        CopyText(text);
        return {};
    }
    return CopyToClipboard(model).types;
}

void CutSelection(const CompositionModelPtr& model) {
    if (const std::shared_ptr<project::TextLayer> text = EditedTextLayer(model)) {
        CutText(model, text);
        return;
    }
    // The copy has to come first, since it reads the objects the commands below remove.
    const Copied copied = CopyToClipboard(model);
    if (copied.types.isEmpty())
        return;
    const auto removeEach = [&](const QSet<int>& types,
                                const std::function<QUndoCommand*(const KtID&)>& command) {
        // The loop runs over a list of ids fetched once beforehand, so changes to the selection
        // caused by a removal do not disturb it.
        for (const KtID& id : model->SelectedIds(Types(types)))
            common::CommandProcessor::Instance().Push(command(id));
    };
    const QSet<int>& types = copied.types;
    // One branch is enough, because a copy holds a single kind apart from the two effect kinds.
    // Those share a branch, and removeEach receives both codes, so mixed effects go in the same
    // transaction.
    if (types.contains(common::DataTypeAssetLayer)) {
        common::ScopedTransaction transaction(Tr("Cut Layer(s)"));
        RemoveLayers(model, model->SelectedIds(LayerTypes()));
    } else if (types.contains(common::DataTypeMask)) {
        common::ScopedTransaction transaction(Tr("Cut Mask(s)"));
        removeEach(types, [&](const KtID& id) { return new RemoveMaskCmd(model, id); });
    } else if (types.contains(common::DataTypeVisualEffect) || types.contains(common::DataTypeAudioEffect)) {
        common::ScopedTransaction transaction(Tr("Cut Effect(s)"));
        removeEach(types, [&](const KtID& id) { return new RemoveEffect2DCmd(model, id); });
    } else if (types.contains(common::DataTypeForce)) {
        common::ScopedTransaction transaction(Tr("Cut Force(s)"));
        removeEach(types, [&](const KtID& id) { return new RemoveForceCmd(model, id); });
    } else if (types.contains(common::DataTypeDeflector)) {
        common::ScopedTransaction transaction(Tr("Cut Deflector(s)"));
        removeEach(types, [&](const KtID& id) { return new RemoveDeflectorCmd(model, id); });
    } else if (types.contains(common::DataTypeEmitterSystem)) {
        common::ScopedTransaction transaction(Tr("Cut Emitter System(s)"));
        removeEach(types, [&](const KtID& id) { return new RemoveEmitterSystemCmd(model, id); });
    } else if (types.contains(common::DataTypeParticleSystem) ||
               types.contains(common::DataTypeFreeParticleSystem)) {
        common::ScopedTransaction transaction(Tr("Cut Particle System(s)"));
        removeEach(types, [&](const KtID& id) { return new RemoveParticleSystemCmd(model, id); });
    } else {
        common::ScopedTransaction transaction(Tr("Cut KeyFrame(s)"));
        // Reached for property rows. The rows that were actually copied are passed on, so rows
        // dropped by CopiedPropertyRows are not included.
        RemoveSelectedKeyFrames(model, copied.propertyRows);
    }
}

bool CanCut(const CompositionModelPtr& model) {
    const common::CommonModel::SelectionByType selection = model->Selection().selection;
    bool any = false;
    // Types can stay in the map with an empty list, so the map having entries does not prove that
    // something is selected.
    for (auto it = selection.cbegin(); it != selection.cend() && !any; ++it)
        any = !it.value().isEmpty();
    if (!any)
        return false;
    const QList<KtID> rows = model->SelectedIds({common::DataTypePropertyRow});
    if (rows.isEmpty())
        return true;
    const QList<KtID> keyFrames = model->SelectedIds({common::DataTypeKeyFrame});
    // Once property rows are selected, they alone decide: at least one must have a selected key
    // frame. With two rows, the first without and the second with one, the answer is true; with
    // none in either it is false, even if objects are selected too.
    for (const KtID& id : rows)
        if (!SelectedKeyFramesOfProperty(model, keyFrames, RequireObjectInfo(model, id)).isEmpty())
            return true;
    return false;
}

// Gives the readers and paste functions the ids of the layers present in this composition. An id
// not in the map is not one of its layers.
project::LayerValidSet ValidLayerIds(const CompositionModelPtr& model) {
    project::LayerValidSet valid;
    for (const project::LayerPtr& layer : model->Composition()->Layers())
        valid[layer->ID().ToStdString()] = true;
    return valid;
}

template <class Ptr> bool PasteFromClipboard(const CompositionModelPtr& model, const QString& mime) {
    return PasteFromMimeData<Ptr>(model, QApplication::clipboard()->mimeData(), mime);
}

// The result says whether data of this format was present, not whether anything was pasted.
// Unreadable data also returns true, after a warning, so false simply means that the format is
// absent or there is no data.
template <class Ptr>
bool PasteFromMimeData(const CompositionModelPtr& model, const QMimeData* data, const QString& mime) {
    if (data == nullptr || !data->hasFormat(mime))
        return false;
    // The data may come from another process: whatever cannot be read pastes nothing.
    ClipboardStream stream(data->data(mime));
    // Taken before anything is pasted, so reader and paste function work with the same set, which
    // holds none of the new layers.
    const project::LayerValidSet valid = ValidLayerIds(model);
    const common::OxelDocumentPtr document = model->Document();
    QWidget* window = PromptParent(model);
    QList<Ptr> objects;
    int code = common::kRecordUnreadable;
    try {
        code = Kind<Ptr>::Read(document, stream, valid, objects);
    } catch (const std::exception& error) {
        qWarning("Clipboard data of %s left unread: %s", qPrintable(mime), error.what());
        code = common::kRecordUnreadable;
    }
    // A reader can return normally although the stream ran short, so the stream status is checked
    // as well. Objects read up to that point are discarded rather than pasted in part.
    if (code == common::kRecordUnreadable || stream.status() != QDataStream::Ok) {
        common::ShowWarning(window, Tr("The clipboard contents could not be read."));
        return true;
    }
    // A missing asset or plug-in does not stop the paste: the objects that could be read go in
    // first, and the warning then explains the rest.
    Kind<Ptr>::Paste(model, objects, valid);
    if (code == common::kRecordAssetMissing)
        common::ShowWarning(window,
                            Tr("One or more layers could not be pasted because the asset(s) from which they "
                               "were instantiated was not found."));
    else if (code == common::kRecordPluginMissing)
        common::ShowWarning(
            window, Tr("One or more effects could not be pasted because their plug-in is not installed."));
    return true;
}

// The template bodies are in this source file, so other files can link only to the kinds
// instantiated here. A kind left out shows up as a link error.
template bool PasteFromClipboard<project::LayerPtr>(const CompositionModelPtr&, const QString&);
template bool PasteFromClipboard<project::MaskPtr>(const CompositionModelPtr&, const QString&);
template bool PasteFromClipboard<project::EffectInstancePtr>(const CompositionModelPtr&, const QString&);
template bool PasteFromClipboard<pyrel::ForcePtr>(const CompositionModelPtr&, const QString&);
template bool PasteFromClipboard<pyrel::DeflectorPtr>(const CompositionModelPtr&, const QString&);
template bool PasteFromClipboard<pyrel::EmitterSystemPtr>(const CompositionModelPtr&, const QString&);
template bool PasteFromClipboard<pyrel::ParticleSystemPtr>(const CompositionModelPtr&, const QString&);

// The same holds for the variant that takes the mime data directly; both lists need an entry for a
// new kind.
template bool PasteFromMimeData<project::LayerPtr>(const CompositionModelPtr&, const QMimeData*,
                                                   const QString&);
template bool PasteFromMimeData<project::MaskPtr>(const CompositionModelPtr&, const QMimeData*,
                                                  const QString&);
template bool PasteFromMimeData<project::EffectInstancePtr>(const CompositionModelPtr&, const QMimeData*,
                                                            const QString&);
template bool PasteFromMimeData<pyrel::ForcePtr>(const CompositionModelPtr&, const QMimeData*,
                                                 const QString&);
template bool PasteFromMimeData<pyrel::DeflectorPtr>(const CompositionModelPtr&, const QMimeData*,
                                                     const QString&);
template bool PasteFromMimeData<pyrel::EmitterSystemPtr>(const CompositionModelPtr&, const QMimeData*,
                                                         const QString&);
template bool PasteFromMimeData<pyrel::ParticleSystemPtr>(const CompositionModelPtr&, const QMimeData*,
                                                          const QString&);

// Inserting at the current count appends the copy: with three effects present it goes to index 3.
// The given effect itself is not inserted, and no undo command is pushed here.
void CopyEffectInstanceInto::operator()(const project::EffectInstancePtr& effect) const {
    common::DataUtilities::InsertLayerEffect(m_target,
                                             common::DataUtilities::GetLayerEffects(m_target).Count(),
                                             project::EffectInstance::Copy(effect));
}

// The count is read anew at each call, so masks handed over one after another keep their order: a
// target with two masks receives the next ones at 2 and 3.
void CopyMaskInto::operator()(const project::MaskPtr& mask) const {
    common::DataUtilities::InsertLayerMask(m_target, common::DataUtilities::GetLayerMasks(m_target).Count(),
                                           project::Mask::Copy(mask));
}

} // namespace oxel::ui::composition
