#pragma once
// The triangle list of one composition layer by itself, for showing it alone (the single-layer view,
// the effect controls, a plug-in's layer input): its material at the frame, its quad placed by the
// layer's world transformation, and its lighting properties. A layer whose source has no picture at
// the frame gets a placeholder. No GL call is made.

#include <geometry/TriangleList.h>
#include <scene/SceneLists.h>

#include <project/AbstractAsset.h>
#include <project/AbstractLayer.h>
#include <project/CompositionAsset.h>
#include <project/Project.h>

#include <cstdint>
#include <memory>

namespace oxel::glaro::lib {

struct RenderSettings;

// Grade and text layers: their list is taken from the scene of their whole composition.
bool IsGradeOrText(oxel::project::LayerType type);

// Whether the asset has a picture at the frame counted from the layer's start, at the composition's
// rate (see CheckAssetFrame; an asset that is gone cannot give one).
AssetFrameState AssetFrameStatus(const oxel::project::AssetPtr& asset,
                                 const oxel::project::CompositionAssetPtr& composition,
                                 const std::shared_ptr<oxel::project::Project>& project, std::int32_t frame);

// The list of the layer of `composition` at the composition's global frame, also stored in
// `result`. A grade or text layer is taken from the scene of the whole composition at that frame,
// whose one-list form (owner the null ID, identity placement, cleared properties) goes to `parent`;
// it is the very list of that scene, or an empty-square placeholder when the scene has none for it
// or the frame lies outside the composition. An asset layer gets its material from the factory: the
// empty square for a frame outside its source, the offline card when its media cannot be read or
// its asset is gone. Camera, light, point and 3D-effect layers take the factory's material, else
// the offline card. A 2D layer is centred in the composition before its own world transformation
// (which media without video, cameras, lights, points and 3D effects do not apply). The factory's
// and the property readers' exceptions pass through.
TriangleListPtr BuildSingleLayerList(TriangleListPtr& result, const oxel::project::LayerPtr& layer,
                                     const oxel::project::CompositionAssetPtr& composition,
                                     const std::shared_ptr<oxel::project::Project>& project,
                                     std::int32_t globalFrame,
                                     const std::shared_ptr<RenderSettings>& renderSettings,
                                     TriangleListPtr& parent);

} // namespace oxel::glaro::lib
