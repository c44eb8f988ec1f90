#pragma once
// The frame loop of a composition's scene: the steps that draw a built scene into the renderer's
// ping-pong at one frame (its cameras and render groups, the shadow maps of its lights, the working
// canvas) and the loop over its batch list. The renderer runs it for the render services; the scene
// itself only asks them, so that nothing of the scene depends on how a frame is drawn.

#include <core/Canvas.h>
#include <records/CameraPtr.h>
#include <scene/CompositionLayerMaterial.h>

#include <kcore/KtID.h>

#include <cstdint>
#include <vector>

namespace oxel::glaro::lib {

struct RenderContext;

class ShotLoop {
public:
    // Draws the composition's layers before stopLayer (every layer for the null identifier) into
    // the ping-pong's target; the caller swaps. The ping-pong framebuffer must be bound.
    static void Render(CompositionLayerMaterial& shot, const kcore::KtID& stopLayer, std::uint8_t groupFlag,
                       RenderContext& context, int downsample);

    // Draws the batch list into `target` through the renderer's ping-pong, batch by batch (see
    // FindBatchEnd), with the motion-blur accumulation, the depth map and the periodic flush. The
    // handle may point at another canvas meanwhile and is restored before return, also when a
    // batch throws; the ping-pong's target canvas ends sized to the composition. Two single
    // full-frame layers at their own pixels are drawn in one pass where they pair (PairsWithNext).
    static void RenderTree(CompositionLayerMaterial& shot, PrimitiveGroups& batchList, RenderContext& context,
                           int downsample, CanvasPtr& target, const GlaroCameraPtr& camera,
                           const std::vector<GlaroCameraPtr>& cameras);
};

} // namespace oxel::glaro::lib
