#include <viewer/CompositionViewModel.h>

#include <composition/KeyFrameCommands.h>
#include <composition/PropertyDataCommands.h>

#include <common/ApplicationSettings.h>
#include <common/CommandProcessor.h>
#include <common/DataUtilities.h>
#include <common/OxelDocument.h>
#include <common/OxelRenderContext.h>
#include <common/TreeItemCache.h>

#include <glaro/Glaro.h>
#include <project/AudioVideoSettings.h>
#include <project/CameraLayer.h>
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
using kcore::matl::KtMatrix44_32f;

namespace {

// The model answers an unknown KtID with an empty pointer; the viewer's contract is an exception.
template <typename P> P Cached(P object) {
    if (!object)
        throw std::domain_error("item id not cached");
    return object;
}

} // namespace

CompositionViewModel::CompositionViewModel(const composition::CompositionModelPtr& model, int position,
                                           const std::shared_ptr<ViewerData>& panelData)
    : AbstractViewModel(position, panelData), m_model(model),
      m_refreshDuringPlayback(common::GetRefreshPropertiesDuringPlayback()) {}

CompositionViewModel::~CompositionViewModel() {
    // The engine frees the view's GL objects in the context they were made in.
    if (View()) {
        if (const auto document = m_model->Document())
            if (const auto context = document->GetRenderContext())
                context->MakeCurrent();
        View().reset();
    }
}

project::PanelRenderState& CompositionViewModel::PanelState() {
    return m_model->Composition()->ViewerPanelState();
}
const project::PanelRenderState& CompositionViewModel::PanelState() const {
    return m_model->Composition()->ViewerPanelState();
}

int CompositionViewModel::CurrentTimeIndicator() const {
    return m_model->Composition()->CurrentTimeIndicator();
}

void CompositionViewModel::SetCurrentTimeIndicator(int frame) {
    const project::CompositionAssetPtr shot = m_model->Composition();
    shot->SetCurrentTimeIndicator(frame);
    const common::DataField field =
        m_refreshDuringPlayback ? common::DataFieldCompositionCti : common::DataFieldViewerCti;
    m_model->NotifyDataChanged(common::DataTypeCompositionAsset, shot->ID(), field, 1, QVariant());
}

bool CompositionViewModel::IsModelUpdating() const {
    return m_model->IsBuilding();
}

int CompositionViewModel::Width() const {
    return m_model->Composition()->Width();
}
int CompositionViewModel::Height() const {
    return m_model->Composition()->Height();
}
double CompositionViewModel::PixelAspectRatio() const {
    return m_model->Composition()->Settings().PixelAspectRatioValue();
}
double CompositionViewModel::FrameRate() const {
    return m_model->Composition()->Settings().FrameRate();
}

project::LayerPtr CompositionViewModel::ActiveCamera() const {
    const project::CompositionAssetPtr shot = m_model->Composition();
    return shot->ActiveCameraLayer(shot->CurrentTimeIndicator());
}

std::shared_ptr<common::OxelDocument> CompositionViewModel::Document() const {
    return m_model->Document();
}

std::shared_ptr<project::AbstractExpressionEngine> CompositionViewModel::ExpressionEngine() const {
    return Document()->GetProject()->ExpressionEngine();
}

std::shared_ptr<project::CompositionAsset> CompositionViewModel::Composition() const {
    return m_model->Composition();
}

void CompositionViewModel::HandOverToGlaro() {
    const project::CompositionAssetPtr shot = m_model->Composition();
    Document()->GetGlaro()->SetComposition(shot, shot->CurrentTimeIndicator(), View());
    RenderFlags().documentDirty = false;
}

void CompositionViewModel::NotifyPropertyChanged(DataType type, const KtID& id, const char* key,
                                                 const KtID& keyFrame, int field, int mode) {
    m_model->NotifyPropertyChanged(type, id, std::string(key), keyFrame, common::DataField(field), mode);
}
void CompositionViewModel::NotifyKeyFrameInserted(DataType type, const KtID& id, const char* key,
                                                  const KtID& keyFrame) {
    m_model->NotifyKeyFrameInserted(type, id, std::string(key), keyFrame);
}
void CompositionViewModel::NotifyKeyFrameRemoved(DataType type, const KtID& id, const char* key,
                                                 const KtID& keyFrame) {
    m_model->NotifyKeyFrameRemoved(type, id, std::string(key), keyFrame);
}
void CompositionViewModel::NotifyInserted(DataType type, const KtID& id, const QVariant& object) {
    m_model->NotifyInserted(type, id, object);
}
void CompositionViewModel::NotifyRemoved(DataType type, const KtID& id) {
    m_model->NotifyRemoved(type, id, QVariant());
}
void CompositionViewModel::NotifyDataChanged(DataType type, const KtID& id, int field, int mode) {
    m_model->NotifyDataChanged(type, id, common::DataField(field), mode, QVariant());
}

void CompositionViewModel::SetSelection(const SelectionByType& selection) {
    m_model->Select(selection, common::DataTypeNone, KtID());
    CachedSelection().Assign(m_model->Selection());
}

ViewSelection& CompositionViewModel::Selection() {
    CachedSelection().Assign(m_model->Selection());
    return CachedSelection();
}

QList<KtID>& CompositionViewModel::SelectedPathPoints() {
    return m_model->SelectedPathPoints();
}

void CompositionViewModel::PushPropertyCommand(const char* key, const QVariant& object,
                                               const QVariant& oldValue, const QVariant& newValue,
                                               DataType type, int controlType, int time, int mode) {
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

KtMatrix44_32f CompositionViewModel::ClipEyeMatrix(bool flat) const {
    if (flat)
        return FlatProjection(Width(), Height(), PixelAspectRatio());
    if (Camera())
        return Camera()->ClipEyeMatrix();
    const project::LayerPtr layer = ActiveCamera();
    if (!layer)
        return FlatProjection(Width(), Height(), PixelAspectRatio());
    const project::CompositionAssetPtr shot = m_model->Composition();
    const glaro::GlaroCameraPtr camera = glaro::GlaroCamera::Create(
        std::uint32_t(Width()), std::uint32_t(Height()), float(PixelAspectRatio()),
        std::dynamic_pointer_cast<project::CameraLayer>(layer), Document()->GetProject(),
        CurrentTimeIndicator() - layer->StartFrame(), project::AudioVideoSettings::MsPerFrame(FrameRate()));
    return camera->ClipEyeMatrix();
}

KtMatrix44_32f CompositionViewModel::EyeMatrix(bool flat) const {
    if (flat)
        return KtMatrix44_32f();
    if (Camera())
        return Camera()->EyeMatrixView();
    const project::LayerPtr layer = ActiveCamera();
    if (!layer)
        return KtMatrix44_32f();
    const project::ProjectPtr project = Document()->GetProject();
    return layer->WorldTransformationAtTime(layer->PlayheadRelativeTime(project->Assets()), project, false);
}

KtID CompositionViewModel::TreeAncestor(const KtID& id, DataType type) const {
    if (!m_model->ObjectIndex().Contains(id))
        return KtID();
    const common::TreeItemPtr item = common::FindAncestorOfType(m_model->FindObjectInfo(id), type);
    return item ? item->ObjectID() : KtID();
}

KtID CompositionViewModel::AncestorID(const KtID& id, DataType type) const {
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

KtID CompositionViewModel::TopLevelID(const KtID& id) const {
    const common::TreeItemPtr item = Cached(m_model->FindObjectInfo(id));
    const common::TreeItemPtr top = item->TopLevelItem().lock();
    return top ? top->ObjectID() : KtID();
}

QVariant CompositionViewModel::ObjectAsVariant(const KtID& id) const {
    if (m_model->HasPathPoint(id))
        return QVariant::fromValue(PathPoint(id));
    return m_model->ObjectAsVariant(id);
}

project::LayerPtr CompositionViewModel::Layer(const KtID& id) const {
    return Cached(m_model->GetLayer(id));
}
std::shared_ptr<project::Mask> CompositionViewModel::Mask(const KtID& id) const {
    return Cached(m_model->GetMask(id));
}
std::shared_ptr<pyrel::EmitterShape> CompositionViewModel::EmitterShape(const KtID& id) const {
    return Cached(m_model->GetEmitterShape(id));
}
std::shared_ptr<pyrel::Collider> CompositionViewModel::Collider(const KtID& id) const {
    return Cached(m_model->GetCollider(id));
}
KtID CompositionViewModel::PathOwnerID(const KtID& path) const {
    const KtID owner = m_model->MaskIdOfPath(path);
    if (owner.IsNull())
        throw std::domain_error("item id not cached");
    return owner;
}
std::shared_ptr<project::PathPoint> CompositionViewModel::PathPoint(const KtID& id) const {
    return Cached(m_model->GetPathPoint(id));
}

std::shared_ptr<project::VisualObject> CompositionViewModel::VisualObject(const KtID&) const {
    throw std::domain_error("Composition does not support visual objects");
}

common::TreeItemPtr CompositionViewModel::FindItem(const KtID& id) const {
    return Cached(m_model->FindObjectInfo(id));
}

void CompositionViewModel::Layers(DataType type, kcore::KtList<project::LayerPtr>& layers) const {
    for (const project::LayerPtr& layer : m_model->Composition()->Layers())
        if (common::DataUtilities::LayerObjectType(std::uint32_t(layer->Type())) == type)
            layers.Append(layer);
}

} // namespace oxel::ui::viewer
