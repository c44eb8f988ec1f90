#include <composition/PropertyPaste.h>

#include <composition/CompositionClipboard.h>
#include <composition/KeyFrameCommands.h>
#include <composition/PropertyDataCommands.h>

#include <common/formats/ClipboardRecords.h>
#include <model/AssetMetaTypes.h>
#include <model/CodedObjects.h>
#include <model/CommandProcessor.h>
#include <model/KeyFrameUtilities.h>
#include <model/KtIDMetaType.h>
#include <model/LayerMetaTypes.h>
#include <model/MaskMetaTypes.h>
#include <model/PropertyValues.h>
#include <propertytree/TreeItemCache.h>

#include <project/CompositionAsset.h>
#include <project/KeyFrameList.h>
#include <project/Mask.h>
#include <project/MotionPath.h>
#include <project/Project.h>
#include <project/PropertyManager.h>

#include <cmath>
#include <exception>
#include <optional>

namespace oxel::ui::composition {

using common::TreeItem;
using common::TreeItemPtr;
using kcore::KtID;

namespace {

constexpr int kKeyFrameValueField = 4001;

TreeItem::Control Control(int control) {
    return TreeItem::Control(control);
}

void Check(const QDataStream& stream) {
    if (stream.status() != QDataStream::Ok)
        throw UnreadablePropertyData();
}

template <class T> T Read(QDataStream& stream) {
    T value{};
    stream >> value;
    Check(stream);
    return value;
}

void ReadKeyFrames(QDataStream& stream, int& control, QList<project::KeyFrame>& keyFrames) {
    try {
        if (common::ReadKeyFrames(stream, control, keyFrames) != common::kRecordOk)
            throw UnreadablePropertyData();
    } catch (const UnreadablePropertyData&) {
        throw;
    } catch (const std::exception&) {
        // Key-frame XML that does not parse.
        throw UnreadablePropertyData();
    }
    Check(stream);
}

QVariant ReadValue(QDataStream& stream, int& control) {
    QVariant value;
    if (common::ReadPropertyValue(stream, control, value) != common::kRecordOk)
        throw UnreadablePropertyData();
    Check(stream);
    return value;
}

int PlayheadOf(const CompositionModelPtr& model, int ownerType, const QVariant& owner) {
    const project::LayerPtr layer = model->OwnerLayer(common::DataType(ownerType), owner);
    const project::ProjectPtr project = model->Project();
    if (!layer || !project)
        throw std::domain_error("no layer owns the property");
    return layer->PlayheadRelativeTime(project->Assets());
}

struct Owner {
    int type;
    QVariant object;
};

Owner OwnerOf(const CompositionModelPtr& model, const TreeItemPtr& row) {
    const TreeItemPtr owner = model->FindObjectInfo(row->OwnerID());
    if (!owner)
        throw std::domain_error("item id not cached");
    return {owner->ObjectType(), model->ObjectAsVariant(owner->ObjectID())};
}

// Pastes the animated entry onto row; the path points' key frames only where both are paths and
// pathPoints says they are still to be read.
bool PasteAnimatedEntry(const CompositionModelPtr& model, int control,
                        const QList<project::KeyFrame>& keyFrames, const TreeItemPtr& row, int origin,
                        QDataStream& stream, bool& pathPoints) {
    const Owner owner = OwnerOf(model, row);
    if (pathPoints && row->ControlType() == TreeItem::ControlHiddenSwitch) {
        pathPoints = false;
        PastePathPointKeyFrames(model, owner.object, origin, stream);
    }
    return PasteKeyFrames(model, control, row->Key(), row->ControlType(), owner.type, owner.object, origin,
                          keyFrames);
}

} // namespace

void PasteProperties(const CompositionModelPtr& model, const QMimeData* data) {
    QList<TreeItemPtr> rows;
    for (const KtID& id : model->SelectedIds({common::DataTypePropertyRow}))
        if (const TreeItemPtr row = model->FindObjectInfo(id))
            rows.append(row);
    if (rows.isEmpty() || data == nullptr)
        return;
    common::NumberRows(model->ObjectIndex().RootItem());
    SortByTreeOrder(model, rows);
    ClipboardStream stream(data->data(CompositionPropertyMimeType()));
    const quint32 count = Read<quint32>(stream);
    if (count == 1) {
        const bool animated = Read<bool>(stream);
        int control = 0;
        if (!animated) {
            const QVariant value = ReadValue(stream, control);
            for (const TreeItemPtr& row : rows)
                PasteStaticValue(model, control, value, row);
            return;
        }
        QList<project::KeyFrame> keyFrames;
        ReadKeyFrames(stream, control, keyFrames);
        if (keyFrames.isEmpty())
            return;
        // The path points' key frames follow a path's own, once: the first path row takes them.
        bool pathPoints = control == TreeItem::ControlHiddenSwitch;
        for (const TreeItemPtr& row : rows)
            PasteAnimatedEntry(model, control, keyFrames, row, keyFrames.first().Time(), stream, pathPoints);
        return;
    }
    std::optional<int> origin;
    for (quint32 i = 0; i < count && i < quint32(rows.size()); ++i) {
        const TreeItemPtr& row = rows.at(qsizetype(i));
        const bool animated = Read<bool>(stream);
        int control = 0;
        if (!animated) {
            const QVariant value = ReadValue(stream, control);
            if (!PasteStaticValue(model, control, value, row))
                return;
            continue;
        }
        QList<project::KeyFrame> keyFrames;
        ReadKeyFrames(stream, control, keyFrames);
        if (keyFrames.isEmpty())
            return;
        if (!origin)
            origin = keyFrames.first().Time();
        bool pathPoints = control == TreeItem::ControlHiddenSwitch;
        // A path's points cannot be skipped without their path: the entries after it would be
        // read out of step.
        if (pathPoints && row->ControlType() != TreeItem::ControlHiddenSwitch)
            return;
        if (!PasteAnimatedEntry(model, control, keyFrames, row, *origin, stream, pathPoints))
            return;
    }
}

bool PasteStaticValue(const CompositionModelPtr& model, int sourceControl, const QVariant& value,
                      const TreeItemPtr& row) {
    const TreeItem::Control control = Control(row->ControlType());
    const QVariant converted =
        common::DataUtilities::ConvertControlValue(Control(sourceControl), value, control);
    if (!converted.isValid())
        return false;
    const Owner owner = OwnerOf(model, row);
    project::PropertyManager& manager =
        common::DataUtilities::GetPropertyManager(common::DataType(owner.type), owner.object);
    if (!manager.HasProperty(row->Key().c_str()))
        return false;
    common::CommandProcessor& processor = common::CommandProcessor::Instance();
    if (manager.IsStatic(row->Key().c_str())) {
        processor.Push(new SetStaticPropertyDataCmd(model, row, owner.type, owner.object, converted));
        return true;
    }
    const int time = PlayheadOf(model, owner.type, owner.object);
    const project::KeyFrameList& keyFrames =
        common::DataUtilities::GetKeyFrames(common::DataType(owner.type), owner.object, row->Key());
    if (keyFrames.Exists(time)) {
        processor.Push(new SetKeyFrameDataCmd(
            model, row->ControlType(), row->Key(), row->Name(), time, owner.type, owner.object,
            kKeyFrameValueField, converted,
            common::DataUtilities::PropertyValueToVariant(control, keyFrames.At(time).Value())));
    } else {
        QString text;
        processor.Push(new InsertKeyFrameCmd(
            model, owner.type, owner.object, row->Key(),
            project::KeyFrame(time,
                              common::DataUtilities::VariantToPropertyValue(control, converted, text))));
    }
    return true;
}

bool PasteKeyFrames(const CompositionModelPtr& model, int sourceControl, const std::string& key,
                    int targetControl, int ownerType, const QVariant& owner, int origin,
                    const QList<project::KeyFrame>& keyFrames) {
    project::PropertyManager& manager =
        common::DataUtilities::GetPropertyManager(common::DataType(ownerType), owner);
    if (!manager.HasProperty(key.c_str()) || !manager.CanAnimate(key.c_str()))
        return false;
    const int playhead = PlayheadOf(model, ownerType, owner);
    const double rate = model->Composition()->Settings().FrameRate();
    const double msPerFrame = project::AudioVideoSettings::MsPerFrame(rate);
    const project::KeyFrameList& list =
        common::DataUtilities::GetKeyFrames(common::DataType(ownerType), owner, key);
    common::CommandProcessor& processor = common::CommandProcessor::Instance();
    for (const project::KeyFrame& source : keyFrames) {
        QVariant value;
        try {
            value = common::DataUtilities::ConvertControlValue(
                Control(sourceControl),
                common::DataUtilities::PropertyValueToVariant(Control(sourceControl), source.Value()),
                Control(targetControl));
        } catch (const std::exception&) {
            // A value that is not of its own control's kind converts to nothing.
        }
        if (!value.isValid())
            return false;
        int time = source.Time() - origin + playhead;
        if (!common::KeyFrameUtilities::KeyFrameOffFrameGrid(source, rate))
            time = int(std::floor(time / msPerFrame + 0.5) * msPerFrame);
        if (list.Exists(time))
            processor.Push(
                new RemoveKeyFrameCmd(model, ownerType, owner, key, project::KeyFrame(list.At(time))));
        QString text;
        project::KeyFrame keyFrame(
            time, common::DataUtilities::VariantToPropertyValue(Control(targetControl), value, text));
        keyFrame.SetType(source.Type());
        if (source.Type() != project::KeyFrame::Linear) {
            keyFrame.SetIncomingPoint(source.IncomingPoint());
            keyFrame.SetOutgoingPoint(source.OutgoingPoint());
        }
        processor.Push(new InsertKeyFrameCmd(model, ownerType, owner, key, keyFrame));
    }
    return true;
}

void PastePathPointKeyFrames(const CompositionModelPtr& model, const QVariant& maskVariant, int origin,
                             QDataStream& stream) {
    const project::MaskPtr mask = maskVariant.value<project::MaskPtr>();
    if (!mask)
        return;
    for (const project::PathPointPtr& point : mask->PathPoints()) {
        // A path of fewer points was copied.
        if (stream.atEnd())
            return;
        for (const PathPointPart& part : kPathPointParts) {
            int control = 0;
            QList<project::KeyFrame> keyFrames;
            ReadKeyFrames(stream, control, keyFrames);
            if (!keyFrames.isEmpty())
                PasteKeyFrames(model, part.control, part.key, part.control, common::DataTypePathPoint,
                               QVariant::fromValue(point), origin, keyFrames);
        }
    }
}

} // namespace oxel::ui::composition
