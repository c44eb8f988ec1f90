#include <viewer/ShotViewModel.h>

#include <viewer/CompositionPropertyModifierDelegate.h>

#include <composition/KeyFrameCommands.h>
#include <composition/PropertyDataCommands.h>

#include <common/document/OxelDocument.h>
#include <common/model/CommandProcessor.h>
#include <common/model/DataUtilities.h>
#include <common/propertytree/TreeItemCache.h>

#include <project/AudioVideoSettings.h>
#include <project/CompositionAsset.h>
#include <project/MotionPath.h>
#include <project/Project.h>
#include <pyrel/Collider.h>
#include <pyrel/EmitterShape.h>

#include <QObject>

#include <stdexcept>

namespace oxel::ui::viewer {

using common::DataType;
using kcore::KtID;

ShotViewModel::ShotViewModel(const composition::CompositionModelPtr& model, int position,
                             const std::shared_ptr<ViewerData>& panelData)
    : AbstractViewModel(position, panelData, model->Document()->GetRenderContext(),
                        std::make_shared<CompositionPropertyModifierDelegate>(model)),
      m_model(model) {}

ShotViewModel::~ShotViewModel() {
    DropViewInRenderContext();
}

int ShotViewModel::CurrentTimeIndicator() const {
    return m_model->Composition()->CurrentTimeIndicator();
}

bool ShotViewModel::IsModelUpdating() const {
    return m_model->IsBuilding();
}

double ShotViewModel::FrameRate() const {
    return m_model->Composition()->Settings().FrameRate();
}

project::LayerPtr ShotViewModel::ActiveCamera() const {
    const project::CompositionAssetPtr shot = m_model->Composition();
    return shot->ActiveCameraLayer(shot->CurrentTimeIndicator());
}

std::shared_ptr<common::OxelDocument> ShotViewModel::Document() const {
    return m_model->Document();
}

std::shared_ptr<project::AbstractExpressionEngine> ShotViewModel::ExpressionEngine() const {
    return Document()->GetProject()->ExpressionEngine();
}

std::shared_ptr<project::CompositionAsset> ShotViewModel::Composition() const {
    return m_model->Composition();
}

void ShotViewModel::NotifyPropertyChanged(DataType type, const KtID& id, const char* key,
                                          const KtID& keyFrame, int field, int mode) {
    m_model->NotifyPropertyChanged(type, id, std::string(key), keyFrame, common::DataField(field), mode);
}

void ShotViewModel::NotifyKeyFrameInserted(DataType type, const KtID& id, const char* key,
                                           const KtID& keyFrame) {
    m_model->NotifyKeyFrameInserted(type, id, std::string(key), keyFrame);
}

void ShotViewModel::NotifyKeyFrameRemoved(DataType type, const KtID& id, const char* key,
                                          const KtID& keyFrame) {
    m_model->NotifyKeyFrameRemoved(type, id, std::string(key), keyFrame);
}

void ShotViewModel::NotifyInserted(DataType type, const KtID& id, const QVariant& object) {
    m_model->NotifyInserted(type, id, object);
}

void ShotViewModel::NotifyRemoved(DataType type, const KtID& id) {
    m_model->NotifyRemoved(type, id, QVariant());
}

void ShotViewModel::NotifyDataChanged(DataType type, const KtID& id, int field, int mode) {
    m_model->NotifyDataChanged(type, id, common::DataField(field), mode, QVariant());
}

void ShotViewModel::SetSelection(const SelectionByType& selection) {
    m_model->Select(selection, common::DataTypeNone, KtID());
    CachedSelection().Assign(m_model->Selection());
}

ViewSelection& ShotViewModel::Selection() {
    CachedSelection().Assign(m_model->Selection());
    return CachedSelection();
}

QList<KtID>& ShotViewModel::SelectedPathPoints() {
    return m_model->SelectedPathPoints();
}

void ShotViewModel::PushPropertyCommand(const char* key, const QVariant& object, const QVariant& oldValue,
                                        const QVariant& newValue, DataType type, int controlType, int time,
                                        int mode) {
    const std::string property(key);
    QUndoCommand* command = nullptr;
    switch (mode) {
    case 1:
        command = new composition::SetStaticPropertyDataCmd(m_model, type, object, controlType, property,
                                                            newValue, oldValue);
        break;
    case 2:
        command = new composition::SetKeyFrameDataCmd(m_model, controlType, property,
                                                      QObject::tr("Keyframe edited"), time, type, object,
                                                      common::DataFieldKeyFrameData, newValue, oldValue);
        break;
    case 3: {
        project::KeyFrameList& keyFrames =
            common::DataUtilities::GetPropertyManager(type, object).KeyFrames(key);
        if (keyFrames.Exists(time)) {
            // The live key frame of the drag makes way for the undoable insert.
            const KtID existing = keyFrames.At(time).ID();
            keyFrames.Remove(time);
            m_model->NotifyKeyFrameRemoved(type, common::DataUtilities::GetObjectId(type, object), property,
                                           existing);
        }
        QString text;
        const project::PropertyValue value = common::DataUtilities::VariantToPropertyValue(
            common::TreeItem::Control(controlType), newValue, text);
        command = new composition::InsertKeyFrameCmd(m_model, type, object, property,
                                                     project::KeyFrame(time, value));
        break;
    }
    default:
        return;
    }
    common::CommandProcessor::Instance().Push(command);
}

KtID ShotViewModel::TreeAncestor(const KtID& id, DataType type) const {
    if (!m_model->ObjectIndex().Contains(id))
        return KtID();
    const common::TreeItemPtr item = common::FindAncestorOfType(m_model->FindObjectInfo(id), type);
    return item ? item->ObjectID() : KtID();
}

KtID ShotViewModel::AncestorID(const KtID& id, DataType type) const {
    if (m_model->HasPathPoint(id)) {
        const project::PathPointPtr point = m_model->GetPathPoint(id);
        if (type == common::DataTypeMotionPath)
            return point->ParentPathID();
        if (type == common::DataTypePathPoint)
            return point->ID();
        return TreeAncestor(m_model->MaskIdOfPath(point->ParentPathID()), type);
    }
    if (m_model->HasMotionPath(id))
        return TreeAncestor(m_model->MaskIdOfPath(id), type);
    return TreeAncestor(id, type);
}

KtID ShotViewModel::TopLevelID(const KtID& id) const {
    const common::TreeItemPtr item = CachedOrThrow(m_model->FindObjectInfo(id));
    const common::TreeItemPtr top = item->TopLevelItem().lock();
    return top ? top->ObjectID() : KtID();
}

QVariant ShotViewModel::ObjectAsVariant(const KtID& id) const {
    if (m_model->HasPathPoint(id))
        return QVariant::fromValue(PathPoint(id));
    return m_model->ObjectAsVariant(id);
}

project::LayerPtr ShotViewModel::Layer(const KtID& id) const {
    return CachedOrThrow(m_model->GetLayer(id));
}

std::shared_ptr<project::Mask> ShotViewModel::Mask(const KtID& id) const {
    return CachedOrThrow(m_model->GetMask(id));
}

std::shared_ptr<pyrel::EmitterShape> ShotViewModel::EmitterShape(const KtID& id) const {
    return CachedOrThrow(m_model->GetEmitterShape(id));
}

std::shared_ptr<pyrel::Collider> ShotViewModel::Collider(const KtID& id) const {
    return CachedOrThrow(m_model->GetCollider(id));
}

KtID ShotViewModel::PathOwnerID(const KtID& path) const {
    const KtID owner = m_model->MaskIdOfPath(path);
    if (owner.IsNull())
        throw std::domain_error("item id not cached");
    return owner;
}

std::shared_ptr<project::PathPoint> ShotViewModel::PathPoint(const KtID& id) const {
    return CachedOrThrow(m_model->GetPathPoint(id));
}

std::shared_ptr<project::VisualObject> ShotViewModel::VisualObject(const KtID&) const {
    throw std::domain_error("Composition does not support visual objects");
}

common::TreeItemPtr ShotViewModel::FindItem(const KtID& id) const {
    return CachedOrThrow(m_model->FindObjectInfo(id));
}

void ShotViewModel::Layers(DataType type, kcore::KtList<project::LayerPtr>& layers) const {
    for (const project::LayerPtr& layer : m_model->Composition()->Layers())
        if (common::DataUtilities::LayerObjectType(std::uint32_t(layer->Type())) == type)
            layers.Append(layer);
}

} // namespace oxel::ui::viewer
