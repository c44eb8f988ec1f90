/*
 * Answers a pane's questions about size, playhead and camera from the composition of the shot
 * model, and passes that composition to Glaro for drawing. Nothing is cached apart from one
 * setting, so a change in the composition shows at the next call. ClipEyeMatrix and EyeMatrix
 * choose their camera in the same order and have to stay in step, since together they describe one
 * view. The composition is dereferenced without a test and must exist.
 */
#include <viewer/CompositionViewModel.h>

#include <common/document/OxelDocument.h>
#include <settings/ApplicationSettings.h>

#include <glaro/Glaro.h>
#include <project/AudioVideoSettings.h>
#include <project/CameraLayer.h>
#include <project/CompositionAsset.h>
#include <project/Project.h>

namespace oxel::ui::viewer {

using kcore::matl::KtMatrix44_32f;

CompositionViewModel::CompositionViewModel(const composition::CompositionModelPtr& model, int position,
                                           const std::shared_ptr<ViewerData>& panelData)
    : ShotViewModel(model, position, panelData),
      m_refreshDuringPlayback(common::GetRefreshPropertiesDuringPlayback()) {}

// Done in this destructor, while virtual calls still reach this class's overrides; in the base
// destructor they no longer would.
CompositionViewModel::~CompositionViewModel() {
    DropViewInRenderContext();
}

// The state belongs to the composition, so view models of the same composition share it.
project::PanelRenderState& CompositionViewModel::PanelState() {
    return ShotModel()->Composition()->ViewerPanelState();
}

const project::PanelRenderState& CompositionViewModel::PanelState() const {
    return ShotModel()->Composition()->ViewerPanelState();
}

// The playhead is moved before the notification goes out, so that a listener reading it back gets
// the new frame.
void CompositionViewModel::SetCurrentTimeIndicator(int frame) {
    const project::CompositionAssetPtr shot = ShotModel()->Composition();
    shot->SetCurrentTimeIndicator(frame);
    // The setting was read once in the constructor; changing it later affects only view models
    // created afterwards.
    const common::DataField field =
        m_refreshDuringPlayback ? common::DataFieldCompositionCti : common::DataFieldViewerCti;
    ShotModel()->NotifyDataChanged(common::DataTypeCompositionAsset, shot->ID(), field, 1, QVariant());
}

int CompositionViewModel::Width() const {
    return ShotModel()->Composition()->Width();
}

int CompositionViewModel::Height() const {
    return ShotModel()->Composition()->Height();
}

double CompositionViewModel::PixelAspectRatio() const {
    return ShotModel()->Composition()->Settings().PixelAspectRatioValue();
}

void CompositionViewModel::HandOverToGlaro() {
    const project::CompositionAssetPtr shot = ShotModel()->Composition();
    Document()->GetGlaro()->SetComposition(shot, shot->CurrentTimeIndicator(), View());
    // Cleared last: if the hand-over throws, the document stays marked for the next attempt.
    RenderFlags().documentDirty = false;
}

// Order of choice: flat on request, the pane's own camera, the active camera layer, then flat
// again when there is no such layer.
KtMatrix44_32f CompositionViewModel::ClipEyeMatrix(bool flat) const {
    if (flat)
        return FlatProjection(Width(), Height(), PixelAspectRatio());
    if (Camera())
        return Camera()->ClipEyeMatrix();
    const glaro::GlaroCameraPtr camera = ActiveLayerCamera();
    if (!camera)
        return FlatProjection(Width(), Height(), PixelAspectRatio());
    return camera->ClipEyeMatrix();
}

glaro::GlaroCameraPtr CompositionViewModel::ActiveLayerCamera() const {
    const project::LayerPtr layer = ActiveCamera();
    if (!layer)
        return nullptr;
    // The camera is evaluated in the layer's own time: with the playhead at frame 30 and a layer
    // starting at frame 10, it gets frame 20.
    return glaro::GlaroCamera::Create(
        std::uint32_t(Width()), std::uint32_t(Height()), float(PixelAspectRatio()),
        std::dynamic_pointer_cast<project::CameraLayer>(layer), Document()->GetProject(),
        CurrentTimeIndicator() - layer->StartFrame(), project::AudioVideoSettings::MsPerFrame(FrameRate()));
}

// The identity here is the partner of FlatProjection in ClipEyeMatrix, both for a flat view and
// for a shot without an active camera.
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

} // namespace oxel::ui::viewer
