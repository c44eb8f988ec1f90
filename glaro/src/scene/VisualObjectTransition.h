#pragma once
// One visible video track of the editor sequence at one frame: the layer of its clip, or the two
// layers of the transition that is running on it with the transition's timing. The render core
// draws the records in track order and hands the two layers of a transition to its plug-in.
//
// Times are milliseconds, trunc(frames x 1000 / rate) in double precision.

#include <geometry/TriangleList.h>
#include <materials/AbstractMaterial.h>
#include <scene/SceneLists.h>

#include <kcore/matl/KtMatrix.h>
#include <project/AbstractLayer.h>
#include <project/EditorSequence.h>
#include <project/Project.h>
#include <project/Transition.h>
#include <project/VisualObject.h>

#include <cstdint>
#include <memory>
#include <utility>

namespace oxel::glaro::lib {

struct RenderSettings;
struct RenderContext;

struct VisualObjectTransition {
    // A record without layers (kind 0), filled field by field.
    VisualObjectTransition() = default;
    // The record of the clip at the frame: its incoming transition when that runs, else its
    // outgoing one, else the clip alone. The layers take consecutive orders from *counter in the
    // order they are built.
    VisualObjectTransition(const oxel::project::VisualObjectPtr& clip,
                           const oxel::project::EditorSequencePtr& sequence,
                           const std::shared_ptr<oxel::project::Project>& project, std::int32_t frame,
                           oxel::project::Blend blend, const std::shared_ptr<RenderSettings>& renderSettings,
                           std::int32_t* counter);

    // Incoming: the clip the transition comes from; outgoing or none: the track's own clip.
    TriangleListPtr firstLayer;
    // Incoming: the track's own clip; outgoing: the clip it goes to; empty without a transition.
    TriangleListPtr secondLayer;
    // 0 none, 1 the incoming transition runs, 2 the outgoing one.
    std::int32_t direction = 0;
    // 0 none; 1 only the first layer was made, 2 only the second, 3 both.
    std::int32_t layersPresent = 0;
    // Since the transition began; -1 when none runs.
    std::int32_t transitionTime = -1;
    oxel::project::TransitionPtr transition;
    // 1 a single clip (first layer only), 2 a transition (both slots).
    std::int32_t layerCount = 0;
    double msPerFrame = 0.0;
    std::int32_t reserved = 0;
    std::int32_t transitionLength = 0;
    // The part of the transition before the clip's cut (0 when it starts at the cut).
    std::int32_t leadIn = 0;
};

using VisualObjectTransitionPtr = std::shared_ptr<VisualObjectTransition>;

// The flat layer of a clip: its material (a placeholder when it has no picture: 1 at opacity 0 for
// a frame outside its source, 0 at its opacity for media that cannot be read or an asset that is
// gone), placed by VisualObjectMatrix, with the next order of *counter. In a transition the clip
// may show frames of its media before its in-point and after its out-point.
TriangleListPtr BuildVisualObjectLayer(const oxel::project::VisualObjectPtr& clip,
                                       const oxel::project::EditorSequencePtr& sequence,
                                       const std::shared_ptr<oxel::project::Project>& project,
                                       std::int32_t frame, oxel::project::Blend blend,
                                       const std::shared_ptr<RenderSettings>& renderSettings,
                                       std::int32_t* counter, bool inTransition);

// Whether the clip's asset has a picture at the frame (media and compositions are checked against
// their length at the sequence's rate; images and solids always have one).
AssetFrameState CheckVisualObjectFrame(const oxel::project::VisualObjectPtr& clip,
                                       const oxel::project::EditorSequencePtr& sequence,
                                       const std::shared_ptr<oxel::project::Project>& project,
                                       std::int32_t frame, bool inTransition);

// The clip's material at the frame, the source frame of media and compositions kept inside their
// length; empty when the asset gives no picture.
AbstractMaterialPtr CreateVisualObjectMaterial(oxel::project::VisualObjectPtr clip,
                                               const std::shared_ptr<oxel::project::Project>& project,
                                               double frameRate, std::int32_t frame,
                                               oxel::project::Blend blend,
                                               const std::shared_ptr<RenderSettings>& renderSettings,
                                               std::int32_t cacheMode);

// T(width / 2, height / 2, 0) of the sequence, then the clip's placement, or for media that cannot
// be read the offline card centred instead.
kcore::matl::KtMatrix44_32f VisualObjectMatrix(const oxel::project::VisualObjectPtr& clip,
                                               const oxel::project::EditorSequencePtr& sequence,
                                               const std::shared_ptr<oxel::project::Project>& project,
                                               std::int32_t frame, bool inTransition);

} // namespace oxel::glaro::lib
