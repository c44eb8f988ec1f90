#pragma once
// Turns a tracker's tracked "featurePosition" key frames into key frames of a layer's transform:
// stabilising holds the feature still on the tracked layer itself (anchor point, rotation, scale),
// transforming makes a destination layer follow it (position, rotation, scale). One point gives
// position only; two points also give rotation (the angle of the line between them) and scale
// (their distance). A key frame that stands at a written time is replaced by a removal and an
// insertion, so that undo brings it back. The callers open the undo step.

#include <composition/CompositionModel.h>
#include <settings/LorvexAppApi.h>

#include <kcore/matl/KtMatrix.h>
#include <kcore/matl/KtPoint.h>
#include <project/AssetLayer.h>
#include <project/KeyFrameList.h>
#include <project/Tracker.h>

namespace oxel::ui::composition {

// False when the tracked layer has lost its asset; nothing is written then.
bool StabilizeLayer(const CompositionModelPtr& model, const project::TrackerPtr& tracker);
bool TransformLayer(const CompositionModelPtr& model, const project::TrackerPtr& tracker);

void ApplyTrackedAnchorPoint(const CompositionModelPtr& model, unsigned options,
                             const kcore::matl::KtPoint2_32f& feature, const project::LayerPtr& layer,
                             float pixelAspectRatio, int time);
void ApplyTrackedPosition(const CompositionModelPtr& model, unsigned options,
                          const kcore::matl::KtPoint2_32f& feature, const project::AssetLayerPtr& tracked,
                          const project::LayerPtr& destination, float globalFrame, int trackedTime,
                          int destinationTime);
void ApplyTrackedRotation(const CompositionModelPtr& model, const project::TrackerPtr& tracker,
                          float referenceAngle, const kcore::matl::KtPoint2_32f& a,
                          const kcore::matl::KtPoint2_32f& b, const project::LayerPtr& layer, int time);
void ApplyTrackedScale(const CompositionModelPtr& model, const project::TrackerPtr& tracker,
                       const kcore::matl::KtVector2_32f& reference, const kcore::matl::KtPoint2_32f& a,
                       const kcore::matl::KtPoint2_32f& b, const project::LayerPtr& layer, int time);

// The index in first's locations of the first one at which second has a key frame.
LORVEX_APP_API bool FirstCommonKeyFrameIndex(const project::KeyFrameList& first,
                                             const project::KeyFrameList& second, unsigned& index);
// A point of the tracked layer's picture (from its centre) in world space at the layer's time.
LORVEX_APP_API kcore::matl::KtPoint3_32f LayerPointToWorld(const CompositionModelPtr& model,
                                                           const project::AssetLayerPtr& layer, int time,
                                                           const kcore::matl::KtPoint3_32f& point);
// A world point as the shot's active camera shows it, from the frame's centre with y up; the point
// itself when no camera is active at the frame.
LORVEX_APP_API kcore::matl::KtPoint3_32f
WorldPointToCompositionScreen(const CompositionModelPtr& model, float globalFrame,
                              const kcore::matl::KtPoint3_32f& point);

} // namespace oxel::ui::composition
