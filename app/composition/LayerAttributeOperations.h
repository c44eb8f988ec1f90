#pragma once
// Attributes of chosen layers of a composite shot (visibility, motion blur, blend mode, parent,
// dimension, placement in the frame and in time) and the shot's own in and out points. Only
// AlignLayersToPlayhead opens an undo step of its own; the others push into the caller's step.
// A value that is already set pushes nothing, so that repeating an operation adds no step.

#include <composition/CompositionModel.h>
#include <settings/LorvexAppApi.h>

#include <kcore/KtID.h>
#include <project/AbstractLayer.h>

#include <QList>

namespace oxel::ui::composition {

LORVEX_APP_API void SetLayersVisibility(const CompositionModelPtr& model,
                                        const QList<project::LayerPtr>& layers, bool visible);
LORVEX_APP_API void SetLayersMotionBlur(const CompositionModelPtr& model,
                                        const QList<project::LayerPtr>& layers, bool enabled);
// 3D-unrolled layers keep their blend mode.
LORVEX_APP_API void SetLayersBlendMode(const CompositionModelPtr& model,
                                       const QList<project::LayerPtr>& layers, int mode);
// A null parent unparents. A layer that would end up in its own parent chain is left alone and
// the user is warned once, after the others were parented; false then.
LORVEX_APP_API bool SetLayersParent(const CompositionModelPtr& model, const QList<project::LayerPtr>& layers,
                                    const kcore::KtID& parent);
// A 3D dimension in a shot without a camera asks whether to add one; false (nothing changed)
// unless the user says Yes. Among asset layers only nested shots unroll.
LORVEX_APP_API bool SetLayersDimension(const CompositionModelPtr& model,
                                       const QList<project::LayerPtr>& layers, int dimension);
// Centres the layer and scales it to the frame: 0 both ways (unlinked), 1 to its width, 2 to its
// height (linked). A layer whose size is unknown or zero, or whose picture is offline, is only
// centred.
LORVEX_APP_API void FitLayerToFrame(const CompositionModelPtr& model, const project::LayerPtr& layer,
                                    int mode);
void CenterLayerInFrame(const CompositionModelPtr& model, const project::LayerPtr& layer);
// Moves each layer in time to start at the frame, keeping its length.
LORVEX_APP_API void AlignLayersToPlayhead(const CompositionModelPtr& model,
                                          const QList<project::LayerPtr>& layers, int frame);
// The in and out points around what the layers cover.
LORVEX_APP_API void SetInOutPointsToContents(const CompositionModelPtr& model);
LORVEX_APP_API void SetInOutPoints(const CompositionModelPtr& model, int in, int out);

} // namespace oxel::ui::composition
