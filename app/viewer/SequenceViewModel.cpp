/*
 * Answers the viewer's questions about the editor sequence by fetching the sequence from the model
 * on each call and reading its settings, tracks or panel state. The access functions at the top
 * are what the shared base template uses to reach the model; the methods below add what is special
 * to a sequence. Moving the time indicator changes the sequence first and then notifies, and a
 * separate step hands the sequence to the render engine and clears the dirty flag. Lookups of
 * shot-only objects throw.
 */
#include <viewer/SequenceViewModel.h>

#include <viewer/SequencePropertyModifierDelegate.h>
#include <viewer/ShotViewModel.h>

#include <common/document/OxelDocument.h>
#include <model/KtIDMetaType.h>
#include <model/LayerMetaTypes.h>
#include <model/MaskMetaTypes.h>
#include <model/ParticleMetaTypes.h>
#include <model/SequenceMetaTypes.h>
#include <propertytree/TreeItemCache.h>
#include <settings/ApplicationSettings.h>

#include <glaro/Glaro.h>
#include <project/AudioVideoSettings.h>
#include <project/SequenceTracks.h>
#include <project/VisualObject.h>

#include <stdexcept>

namespace oxel::ui::viewer {

using common::DataType;
using kcore::KtID;

common::CommonModel& SequenceModelAccess::Notifications(const ModelPtr& model) {
    return model->Notifications();
}

std::shared_ptr<common::OxelDocument> SequenceModelAccess::Document(const ModelPtr& model) {
    return model->GetDocument();
}

project::EditorSequencePtr SequenceModelAccess::Shown(const ModelPtr& model) {
    return model->GetEditorSequence();
}

bool SequenceModelAccess::IsUpdating(const ModelPtr& model) {
    return model->IsRefreshing();
}

// Asks the cache for membership only, so an unknown ID gives false and no item has to be fetched.
bool SequenceModelAccess::Holds(const ModelPtr& model, const KtID& id) {
    return model->ObjectCache().Contains(id);
}

common::TreeItemPtr SequenceModelAccess::Find(const ModelPtr& model, const KtID& id) {
    return model->FindCachedObject(id);
}

PropertyModifier::DelegatePtr SequenceModelAccess::MakeDelegate(const ModelPtr& model) {
    return std::make_shared<SequencePropertyModifierDelegate>(model);
}

// The playback preference is read once, here. Changing the setting later has no effect on a view
// model that already exists.
SequenceViewModel::SequenceViewModel(const SequenceModelSeamPtr& model, int position,
                                     const std::shared_ptr<ViewerData>& panelData)
    : BoundViewModel(model, position, panelData),
      m_refreshDuringPlayback(common::GetRefreshPropertiesDuringPlayback()) {}

// The state lives in the sequence and not in this object, so what is written through the reference
// outlasts the view model. The const overload below reads the same state.
project::PanelRenderState& SequenceViewModel::PanelState() {
    return BoundModel()->GetEditorSequence()->ViewerPanelState();
}

const project::PanelRenderState& SequenceViewModel::PanelState() const {
    return BoundModel()->GetEditorSequence()->ViewerPanelState();
}

void SequenceViewModel::SetCurrentTimeIndicator(int frame) {
    const project::EditorSequencePtr sequence = BoundModel()->GetEditorSequence();
    // The sequence must hold the new frame before the notification goes out, or a listener that
    // reads it back would see the old one.
    sequence->SetCurrentTimeIndicator(frame);
    // The choice of field decides who reacts: with refresh on, the general time field is posted,
    // otherwise the field meant for the viewer alone, which spares the property displays an update
    // per frame.
    const common::DataField field =
        m_refreshDuringPlayback ? common::DataFieldSequenceCti : common::DataFieldSequenceViewerCti;
    BoundModel()->Notifications().NotifyDataChanged(common::DataTypeSequence, sequence->ID(), field, 1,
                                                    QVariant());
}

int SequenceViewModel::Width() const {
    return BoundModel()->GetEditorSequence()->Settings().Width();
}

int SequenceViewModel::Height() const {
    return BoundModel()->GetEditorSequence()->Settings().Height();
}

double SequenceViewModel::PixelAspectRatio() const {
    return BoundModel()->GetEditorSequence()->Settings().PixelAspectRatioValue();
}

void SequenceViewModel::HandOverToGlaro() {
    // One local pointer serves both arguments, so the frame handed over belongs to the very
    // sequence handed over.
    const project::EditorSequencePtr sequence = BoundModel()->GetEditorSequence();
    Document()->GetGlaro()->SetSequence(sequence, sequence->CurrentTimeIndicator(), View());
    // Cleared last: if the hand-over throws, the flag stays set and the document still counts as
    // not delivered.
    RenderFlags().documentDirty = false;
}

// The flag is ignored because the projection depends only on the sequence's size and pixel aspect
// ratio; there is no camera to switch to.
kcore::matl::KtMatrix44_32f SequenceViewModel::ClipEyeMatrix(bool) const {
    return FlatProjection(Width(), Height(), PixelAspectRatio());
}

kcore::matl::KtMatrix44_32f SequenceViewModel::EyeMatrix(bool) const {
    return kcore::matl::KtMatrix44_32f();
}

QVariant SequenceViewModel::ObjectAsVariant(const KtID& id) const {
    return BoundModel()->ObjectVariant(id);
}

// Throws where a null could have been returned, so a caller that mixes up the pane kinds stops at
// the call and does not carry a null layer along. The lookups that follow do the same.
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
    return BoundModel()->GetEditorSequence()->FindVisualObjectByID(id);
}

// Appends without clearing, so the caller decides whether to start from an empty list.
void SequenceViewModel::VisualObjects(QList<std::shared_ptr<project::VisualObject>>& objects) const {
    for (const project::VideoTrackPtr& track : BoundModel()->GetEditorSequence()->VideoTracks())
        track->Objects().ForEach([&](const project::SequenceObjectPtr& object) {
            // The type test is what makes the static cast below valid; without it another kind of
            // track object would be treated as a VisualObject.
            if (object->Type() == project::ObjectType_Visual)
                objects.append(std::static_pointer_cast<project::VisualObject>(object));
        });
}

} // namespace oxel::ui::viewer
