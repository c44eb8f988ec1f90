#include <viewer/SequenceViewModel.h>

#include <viewer/SequencePropertyModifierDelegate.h>
#include <viewer/ShotViewModel.h>

#include <common/document/OxelDocument.h>
#include <common/propertytree/TreeItemCache.h>
#include <common/settings/ApplicationSettings.h>

#include <glaro/Glaro.h>
#include <project/AudioVideoSettings.h>
#include <project/SequenceTracks.h>
#include <project/VisualObject.h>

#include <stdexcept>

namespace oxel::ui::viewer {

using common::DataType;
using kcore::KtID;

SequenceViewModel::SequenceViewModel(const SequenceModelSeamPtr& model, int position,
                                     const std::shared_ptr<ViewerData>& panelData)
    : AbstractViewModel(position, panelData, model->GetDocument()->GetRenderContext(),
                        std::make_shared<SequencePropertyModifierDelegate>(model)),
      m_model(model), m_refreshDuringPlayback(common::GetRefreshPropertiesDuringPlayback()) {}

SequenceViewModel::~SequenceViewModel() {
    DropViewInRenderContext();
}

project::PanelRenderState& SequenceViewModel::PanelState() {
    return m_model->GetEditorSequence()->ViewerPanelState();
}

const project::PanelRenderState& SequenceViewModel::PanelState() const {
    return m_model->GetEditorSequence()->ViewerPanelState();
}

int SequenceViewModel::CurrentTimeIndicator() const {
    return m_model->GetEditorSequence()->CurrentTimeIndicator();
}

void SequenceViewModel::SetCurrentTimeIndicator(int frame) {
    const project::EditorSequencePtr sequence = m_model->GetEditorSequence();
    sequence->SetCurrentTimeIndicator(frame);
    const common::DataField field =
        m_refreshDuringPlayback ? common::DataFieldSequenceCti : common::DataFieldSequenceViewerCti;
    m_model->Notifications().NotifyDataChanged(common::DataTypeSequence, sequence->ID(), field, 1,
                                               QVariant());
}

bool SequenceViewModel::IsModelUpdating() const {
    return m_model->IsRefreshing();
}

int SequenceViewModel::Width() const {
    return m_model->GetEditorSequence()->Settings().Width();
}

int SequenceViewModel::Height() const {
    return m_model->GetEditorSequence()->Settings().Height();
}

double SequenceViewModel::PixelAspectRatio() const {
    return m_model->GetEditorSequence()->Settings().PixelAspectRatioValue();
}

double SequenceViewModel::FrameRate() const {
    return m_model->GetEditorSequence()->Settings().FrameRate();
}

std::shared_ptr<common::OxelDocument> SequenceViewModel::Document() const {
    return m_model->GetDocument();
}

void SequenceViewModel::HandOverToGlaro() {
    const project::EditorSequencePtr sequence = m_model->GetEditorSequence();
    Document()->GetGlaro()->SetSequence(sequence, sequence->CurrentTimeIndicator(), View());
    RenderFlags().documentDirty = false;
}

void SequenceViewModel::NotifyPropertyChanged(DataType type, const KtID& id, const char* key,
                                              const KtID& keyFrame, int field, int mode) {
    Delegate()->NotifyPropertyChanged(int(type), id, key, keyFrame, field, mode);
}

void SequenceViewModel::NotifyKeyFrameInserted(DataType type, const KtID& id, const char* key,
                                               const KtID& keyFrame) {
    Delegate()->NotifyKeyFrameInserted(int(type), id, key, keyFrame);
}

void SequenceViewModel::NotifyKeyFrameRemoved(DataType type, const KtID& id, const char* key,
                                              const KtID& keyFrame) {
    Delegate()->NotifyKeyFrameRemoved(int(type), id, key, keyFrame);
}

void SequenceViewModel::NotifyInserted(DataType type, const KtID& id, const QVariant& object) {
    m_model->Notifications().NotifyInserted(type, id, object);
}

void SequenceViewModel::NotifyRemoved(DataType type, const KtID& id) {
    m_model->Notifications().NotifyRemoved(type, id, QVariant());
}

void SequenceViewModel::NotifyDataChanged(DataType type, const KtID& id, int field, int mode) {
    m_model->Notifications().NotifyDataChanged(type, id, common::DataField(field), mode, QVariant());
}

void SequenceViewModel::SetSelection(const SelectionByType& selection) {
    common::CommonModel& model = m_model->Notifications();
    model.Select(selection, common::DataTypeNone, KtID());
    CachedSelection().Assign(model.Selection());
}

ViewSelection& SequenceViewModel::Selection() {
    CachedSelection().Assign(m_model->Notifications().Selection());
    return CachedSelection();
}

kcore::matl::KtMatrix44_32f SequenceViewModel::ClipEyeMatrix(bool) const {
    return FlatProjection(Width(), Height(), PixelAspectRatio());
}

kcore::matl::KtMatrix44_32f SequenceViewModel::EyeMatrix(bool) const {
    return kcore::matl::KtMatrix44_32f();
}

KtID SequenceViewModel::AncestorID(const KtID& id, DataType type) const {
    if (!m_model->ObjectCache().Contains(id))
        return KtID();
    const common::TreeItemPtr item = common::FindAncestorOfType(m_model->FindCachedObject(id), type);
    return item ? item->ObjectID() : KtID();
}

KtID SequenceViewModel::TopLevelID(const KtID& id) const {
    const common::TreeItemPtr top = FindItem(id)->TopLevelItem().lock();
    return top ? top->ObjectID() : KtID();
}

QVariant SequenceViewModel::ObjectAsVariant(const KtID& id) const {
    return m_model->ObjectVariant(id);
}

project::LayerPtr SequenceViewModel::Layer(const KtID&) const {
    throw std::domain_error("SequenceModel does not support layers");
}

std::shared_ptr<project::Mask> SequenceViewModel::Mask(const KtID&) const {
    throw std::domain_error("SequenceModel does not support masks");
}

std::shared_ptr<pyrel::EmitterShape> SequenceViewModel::EmitterShape(const KtID&) const {
    throw std::domain_error("SequenceModel does not support emittershapes");
}

std::shared_ptr<pyrel::Collider> SequenceViewModel::Collider(const KtID&) const {
    throw std::domain_error("SequenceModel does not support colliders");
}

KtID SequenceViewModel::PathOwnerID(const KtID&) const {
    throw std::domain_error("SequenceModel does not support masks");
}

std::shared_ptr<project::PathPoint> SequenceViewModel::PathPoint(const KtID&) const {
    throw std::domain_error("SequenceModel does not support masks");
}

std::shared_ptr<project::VisualObject> SequenceViewModel::VisualObject(const KtID& id) const {
    return m_model->GetEditorSequence()->FindVisualObjectByID(id);
}

common::TreeItemPtr SequenceViewModel::FindItem(const KtID& id) const {
    return CachedOrThrow(m_model->FindCachedObject(id));
}

void SequenceViewModel::VisualObjects(QList<std::shared_ptr<project::VisualObject>>& objects) const {
    for (const project::VideoTrackPtr& track : m_model->GetEditorSequence()->VideoTracks())
        track->Objects().ForEach([&](const project::SequenceObjectPtr& object) {
            if (object->Type() == project::ObjectType_Visual)
                objects.append(std::static_pointer_cast<project::VisualObject>(object));
        });
}

} // namespace oxel::ui::viewer
