#include <composition/CompositionClipboard.h>

#include <composition/CompositionSelectionQueries.h>
#include <composition/ObjectListCommands.h>
#include <composition/SelectionOperations.h>

#include <common/ClipboardRecords.h>
#include <common/CommandProcessor.h>
#include <common/DataUtilities.h>
#include <common/DragMimeType.h>
#include <common/TreeItemCache.h>

#include <project/KeyFrameList.h>
#include <project/Mask.h>
#include <project/MotionPath.h>
#include <project/Project.h>
#include <project/PropertyManager.h>

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>

#include <algorithm>
#include <functional>
#include <memory>

namespace oxel::ui::composition {

namespace du = common::DataUtilities;
using common::DataType;
using common::TreeItem;
using common::TreeItemPtr;
using kcore::KtID;

QString CompositionFreeParticleSystemMimeType() {
    return common::DragMimeType(QStringLiteral("composition-free-particle-system"));
}

QString CompositionPropertyMimeType() {
    return common::DragMimeType(QStringLiteral("composition-property"));
}

namespace {

void Pin(QDataStream& stream) {
    stream.setVersion(QDataStream::Qt_4_6);
    stream.setByteOrder(QDataStream::BigEndian);
    stream.setFloatingPointPrecision(QDataStream::DoublePrecision);
}

} // namespace

ClipboardStream::ClipboardStream(QByteArray* bytes) : QDataStream(bytes, QIODevice::WriteOnly) {
    Pin(*this);
}

ClipboardStream::ClipboardStream(const QByteArray& bytes) : QDataStream(bytes) {
    Pin(*this);
}

namespace {

QString Tr(const char* text) {
    return QCoreApplication::translate("CompositionActions", text);
}

QSet<DataType> Types(const QSet<int>& codes) {
    QSet<DataType> types;
    for (int code : codes)
        types.insert(DataType(code));
    return types;
}

QSet<int> LayerCodes() {
    QSet<int> codes;
    for (int code = common::DataTypeAssetLayer; code <= common::DataTypeTextLayer; ++code)
        codes.insert(code);
    return codes;
}

// The rows of ids in tree order; std::domain_error "item id not cached" for an id without one.
QList<TreeItemPtr> RowsInTreeOrder(const CompositionModelPtr& model, const QList<KtID>& ids) {
    QList<TreeItemPtr> rows;
    for (const KtID& id : ids)
        rows.append(RequireObjectInfo(model, id));
    SortByTreeOrder(model, rows);
    return rows;
}

// The XML records of one object kind, in tree order.
QList<QStringList> ObjectRecords(const CompositionModelPtr& model, const QList<TreeItemPtr>& rows, int type) {
    const project::ProjectPtr project = model->Project();
    const auto text = [](const std::wstring& xml) { return QString::fromStdWString(xml); };
    QList<QStringList> records;
    for (const TreeItemPtr& row : rows) {
        const KtID& id = row->ObjectID();
        switch (type) {
        case common::DataTypeMask:
            records.append({text(model->GetMask(id)->Serialize())});
            break;
        case common::DataTypeVisualEffect:
        case common::DataTypeAudioEffect: {
            const project::EffectInstancePtr effect = model->GetEffectInstance(id);
            records.append(
                {text(effect->Serialize()), QString::fromStdString(effect->PluginID().ToStdString())});
            break;
        }
        case common::DataTypeForce:
            records.append({text(model->GetForce(id)->Serialize())});
            break;
        case common::DataTypeDeflector:
            records.append({text(model->GetDeflector(id)->Serialize())});
            break;
        case common::DataTypeEmitterSystem:
            records.append({text(model->GetEmitterSystem(id)->Serialize(project->TextureImageCache()))});
            break;
        case common::DataTypeParticleSystem:
        case common::DataTypeFreeParticleSystem:
            records.append({text(model->GetParticleSystem(id)->Serialize(project->TextureImageCache()))});
            break;
        default:
            records.append({text(model->GetLayer(id)->Serialize(project->TextureImageCache()))});
            break;
        }
    }
    return records;
}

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
        const TreeItemPtr owner = RequireObjectInfo(model, row->OwnerID());
        if (du::GetPropertyManager(owner->ObjectType(), model->ObjectAsVariant(owner->ObjectID()))
                .HasProperty(row->Key().c_str()))
            rows.append(row);
    }
    return rows;
}

QByteArray PropertyPayload(const CompositionModelPtr& model, const QList<TreeItemPtr>& rows) {
    const QList<KtID> keyFrames = model->SelectedIds({common::DataTypeKeyFrame});
    QByteArray bytes;
    ClipboardStream stream(&bytes);
    stream << quint32(rows.size());
    for (const TreeItemPtr& row : rows) {
        const TreeItemPtr owner = RequireObjectInfo(model, row->OwnerID());
        const QVariant object = model->ObjectAsVariant(owner->ObjectID());
        project::PropertyManager& manager = du::GetPropertyManager(owner->ObjectType(), object);
        const bool animated = !manager.IsStatic(row->Key().c_str());
        stream << animated;
        if (animated) {
            QList<project::KeyFrame> copied;
            for (const KeyFrameReference& reference : SelectedKeyFramesOfProperty(model, keyFrames, row))
                copied.append(reference.keyFrame);
            common::WriteKeyFrames(row->ControlType(), copied, stream);
            if (row->ControlType() == TreeItem::ControlHiddenSwitch)
                WritePathPointKeyFrames(object, copied, stream);
        } else {
            common::WritePropertyValue(row->ControlType(),
                                       du::GetPropertyStaticValue(manager, row->ControlType(), row->Key()),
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
    common::NumberRows(model->ObjectIndex().RootItem());
    auto mime = std::make_unique<QMimeData>();
    const struct {
        QSet<int> types;
        QString format;
    } kinds[] = {
        {LayerCodes(), common::CompositionLayerMimeType()},
        {{common::DataTypeMask}, common::CompositionMaskMimeType()},
        {{common::DataTypeVisualEffect}, common::CompositionVisualEffectInstanceMimeType()},
        {{common::DataTypeAudioEffect}, common::CompositionAudioEffectInstanceMimeType()},
        {{common::DataTypeForce}, common::CompositionForceMimeType()},
        {{common::DataTypeDeflector}, common::CompositionDeflectorMimeType()},
        {{common::DataTypeEmitterSystem}, common::CompositionEmitterSystemMimeType()},
        {{common::DataTypeParticleSystem}, common::CompositionParticleSystemMimeType()},
        {{common::DataTypeFreeParticleSystem}, CompositionFreeParticleSystemMimeType()},
    };
    for (const auto& kind : kinds) {
        if (CopySelectedToMimeData(model, kind.types, kind.format, mime.get()))
            copied.types += kind.types;
        // Visual and audio effects go together; every other kind alone.
        if (!copied.types.isEmpty() && !kind.types.contains(common::DataTypeVisualEffect))
            break;
    }
    if (copied.types.isEmpty()) {
        copied.propertyRows = CopiedPropertyRows(model);
        if (copied.propertyRows.isEmpty())
            return copied;
        mime->setData(CompositionPropertyMimeType(), PropertyPayload(model, copied.propertyRows));
        copied.types.insert(common::DataTypePropertyRow);
    }
    QApplication::clipboard()->setMimeData(mime.release());
    return copied;
}

} // namespace

bool CopySelectedToMimeData(const CompositionModelPtr& model, const QSet<int>& types, const QString& mime,
                            QMimeData* target) {
    const QList<KtID> ids = model->SelectedIds(Types(types));
    if (ids.isEmpty() || target == nullptr)
        return false;
    const int type =
        types.contains(common::DataTypeAssetLayer) ? common::DataTypeAssetLayer : *types.cbegin();
    QByteArray bytes;
    ClipboardStream stream(&bytes);
    const QList<QStringList> records = ObjectRecords(model, RowsInTreeOrder(model, ids), type);
    stream << quint32(records.size());
    for (const QStringList& record : records)
        for (const QString& text : record)
            stream << text;
    target->setData(mime, bytes);
    return true;
}

bool CopySelectedToMimeData(const CompositionModelPtr& model, int type, const QString& mime,
                            QMimeData* target) {
    return CopySelectedToMimeData(model, QSet<int>{type}, mime, target);
}

void SortByTreeOrder(const CompositionModelPtr&, QList<TreeItemPtr>& rows) {
    std::stable_sort(rows.begin(), rows.end(), [](const TreeItemPtr& a, const TreeItemPtr& b) {
        return a->TreeOrder() < b->TreeOrder();
    });
}

bool IsClipboardControl(const TreeItemPtr& row) {
    const int control = row->ControlType();
    return (control >= 1001 && control <= 1004) || (control >= 1006 && control <= 1013) || control == 1019 ||
           (control >= 1021 && control <= 1023) || control == 1025;
}

void WritePathPointKeyFrames(const QVariant& maskVariant, const QList<project::KeyFrame>& keyFrames,
                             QDataStream& stream) {
    const project::MaskPtr mask = maskVariant.value<project::MaskPtr>();
    if (!mask)
        return;
    for (const project::PathPointPtr& point : mask->Path().Points()) {
        const struct {
            const char* key;
            int control;
        } parts[] = {{"position", TreeItem::ControlPoint2D},
                     {"leftHandle", TreeItem::ControlVector2D},
                     {"rightHandle", TreeItem::ControlVector2D}};
        for (const auto& part : parts) {
            const project::KeyFrameList& list = point->Animation().KeyFrames(part.key);
            QList<project::KeyFrame> atTimes;
            for (const project::KeyFrame& keyFrame : keyFrames)
                if (list.Exists(keyFrame.Time()))
                    atTimes.append(list.At(keyFrame.Time()));
            common::WriteKeyFrames(part.control, atTimes, stream);
        }
    }
}

QSet<int> CopySelection(const CompositionModelPtr& model) {
    return CopyToClipboard(model).types;
}

void CutSelection(const CompositionModelPtr& model) {
    const Copied copied = CopyToClipboard(model);
    if (copied.types.isEmpty())
        return;
    const auto removeEach = [&](const QSet<int>& types,
                                const std::function<QUndoCommand*(const KtID&)>& command) {
        for (const KtID& id : model->SelectedIds(Types(types)))
            common::CommandProcessor::Instance().Push(command(id));
    };
    const QSet<int>& types = copied.types;
    if (types.contains(common::DataTypeAssetLayer)) {
        common::ScopedTransaction transaction(Tr("Cut Layer(s)"));
        RemoveLayers(model, model->SelectedIds(Types(LayerCodes())));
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
        RemoveSelectedKeyFrames(model, copied.propertyRows);
    }
}

bool CanCut(const CompositionModelPtr& model) {
    const common::CommonModel::SelectionByType selection = model->Selection().selection;
    bool any = false;
    for (auto it = selection.cbegin(); it != selection.cend() && !any; ++it)
        any = !it.value().isEmpty();
    if (!any)
        return false;
    const QList<KtID> rows = model->SelectedIds({common::DataTypePropertyRow});
    if (rows.isEmpty())
        return true;
    const QList<KtID> keyFrames = model->SelectedIds({common::DataTypeKeyFrame});
    for (const KtID& id : rows)
        if (!SelectedKeyFramesOfProperty(model, keyFrames, RequireObjectInfo(model, id)).isEmpty())
            return true;
    return false;
}

} // namespace oxel::ui::composition
