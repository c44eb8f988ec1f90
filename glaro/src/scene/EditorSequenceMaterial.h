#pragma once
// The editor sequence at one frame, as the scene it is drawn from: one record per visible video
// track with a clip on the frame, in track order, holding the clip's layer or the two layers of a
// running transition. Built whole for every frame the sequence is drawn at, on the engine's thread.

#include <materials/AbstractMaterial.h>
#include <scene/VisualObjectTransition.h>

#include <project/EditorSequence.h>
#include <project/Project.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace oxel::glaro::lib {

struct RenderSettings;

class EditorSequenceMaterial : public AbstractMaterial {
public:
    // The scene of the sequence at the frame (counted at frameRate, the sequence's own): times from
    // trunc(frame x 1000 / frameRate), the sequence's frame count as length, no effects. Empty when
    // the sequence's width or height is 0.
    static std::shared_ptr<EditorSequenceMaterial>
    Create(const oxel::project::EditorSequencePtr& sequence,
           const std::shared_ptr<oxel::project::Project>& project, double frameRate, std::int32_t frame,
           std::int32_t blend, const std::shared_ptr<RenderSettings>& renderSettings, std::int32_t cacheMode);

    // Kind 3 at the sequence's size and pixel aspect, no masks; builds the track records. Property
    // reads pass boost::bad_get through.
    EditorSequenceMaterial(const oxel::project::EditorSequencePtr& sequence,
                           const std::shared_ptr<oxel::project::Project>& project, std::int32_t frame,
                           std::int32_t globalTime, std::int32_t layerTime, std::int32_t layerFrame,
                           std::int32_t renderFrame, std::int32_t layerLength, std::int32_t blend,
                           const std::shared_ptr<RenderSettings>& renderSettings,
                           const oxel::project::EffectInstanceList& effects, std::int32_t cacheResult);

    std::int32_t RenderContent(const CanvasPtr& sizeCanvas, const TriangleListPtr& list,
                               const GlaroCameraPtr& camera, RenderContext& context, int downsample,
                               float scale, const LightList& lights,
                               AlphaShadowMapCache* shadowMaps) override;
    // The frame is a canvas of its own, exchanged into the source at the end; every clip and mix
    // drawn into the ping-pong on the way clears what it draws into first.
    bool ContentBindsOwnPicture() const override { return true; }

    oxel::project::EditorSequencePtr sequence;
    std::shared_ptr<oxel::project::Project> project;
    std::int32_t frame;
    // Per track: the layer of the track's own clip, in track order.
    TriangleListVector lists;
    std::vector<VisualObjectTransitionPtr> trackEntries;
};

using EditorSequenceMaterialPtr = std::shared_ptr<EditorSequenceMaterial>;

} // namespace oxel::glaro::lib
