#pragma once
// Putting one batch of a composition into the composition's target once its material has drawn its
// picture. RenderBatch is the plain path: it prepares the multisample buffer and the work canvases
// the batch may need and lets the material composite. RenderBatchWithDepthOfField is the path of
// particle batches under depth of field: the material composites into a work canvas, the
// depth-of-field pass draws that into a colour canvas, and the result is composited into the
// target. Both fill the renderer's work resources for the batch and empty them after it.

#include <glaro/gl/KtRenderBuffer.h>
#include <glaro/lib/AbstractMaterial.h>
#include <glaro/lib/Canvas.h>
#include <glaro/lib/PingPong.h>
#include <glaro/lib/TriangleList.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace oxel::glaro::lib {

class Renderer;
class ResourceCacheManager;
struct WorkResources;

// Appends `count` canvases on textures of at least width x height in the internal format (from the
// texture cache, unregistered), each sized for width x height at the downsample index.
void AppendWorkCanvases(std::vector<CanvasPtr>& canvases, ResourceCacheManager& caches, std::int32_t width,
                        std::int32_t height, std::int32_t internalFormat, int downsample, std::int32_t count);
// Appends `count` render buffers of that sample count and format, at least width x height.
void AppendWorkRenderBuffers(std::vector<kcore::gl::KtRenderBufferPtr>& buffers, ResourceCacheManager& caches,
                             std::int32_t samples, std::int32_t internalFormat, std::int32_t width,
                             std::int32_t height, std::int32_t count);
// Copies the used area of a width x height request at the downsample from the canvas into every sample
// of the multisample buffer under the multisample framebuffer, as a multisampled batch begins; then
// binds the ping-pong framebuffer with the buffer detached, no program in use and no texture on unit
// 0, which is left active. The viewport becomes the used area.
void CopyCanvasIntoBuffer(PingPong& pingPong, ShaderManager& shaders,
                          const kcore::gl::KtRenderBufferPtr& buffer, const Canvas& canvas,
                          std::int32_t width, std::int32_t height, int downsample);
// Empties both lists; what nobody else holds returns to its cache.
void ClearWorkResources(WorkResources& resources);

// The plain path for lists range.first..range.last of `group`, drawn by the first list's material:
// with `multisample`, a multisample buffer of min(W, MaxWidth) x min(H, MaxHeight) holding a copy of
// the target's picture (resolved into the ping-pong after the batch when its first list is a
// particle list); where the batch's draw is known to stay inside a box of the target, only that box
// is filled, copied and resolved; work canvases when depth of field applies, or for a layer list with motion
// blur or multisampling; the current source unbound while the buffers are made when any of those apply.
// `composition` gives the pixel aspect. Exceptions of the material and of resource creation pass
// through, the work resources emptied.
void RenderBatch(const AbstractMaterial& composition, const CanvasPtr& target,
                 const TriangleListVector& group, const ListRange& range, const GlaroCameraPtr& camera,
                 const LightList& lights, bool motionBlur, bool depthOfField, bool multisample,
                 std::int32_t width, std::int32_t height, AlphaShadowMapCache* shadowMaps,
                 std::shared_ptr<DepthMap>& depthMap, Renderer& renderer, int downsample,
                 std::uint8_t lookAhead);

// The two steps of the depth-of-field pass that the batch path calls: its draw of the batch (the
// colour canvas attached as the ping-pong's target, the batch's picture as `source`) and the update
// of the frame's depth map from the ping-pong (empty without a depth map).
struct DepthOfFieldBatchSteps {
    std::function<void(Renderer& renderer, PingPong& pingPong, int downsample, const CanvasPtr& colour,
                       const CanvasPtr& source, const TriangleListVector& group, const ListRange& range,
                       const GlaroCameraPtr& camera)>
        render;
    std::function<void(PingPong& pingPong)> updateDepthMap;
};

// Whether depth of field applies: a camera with its flag, the settings' switch, and no viewer view.
bool DepthOfFieldApplies(const Renderer& renderer, const GlaroCameraPtr& camera);

// When depth of field applies: the colour canvas attached as the ping-pong's target and the
// depth-of-field draw; with a render buffer the result copied into it; the depth map brought up to
// date. Nothing otherwise.
void PrepareDepthOfFieldBatch(Renderer& renderer, PingPong& pingPong, int downsample,
                              const TriangleListVector& group, const ListRange& range,
                              const GlaroCameraPtr& camera, const CanvasPtr& source,
                              const DepthOfFieldBatchSteps& steps, const CanvasPtr& colour,
                              const kcore::gl::KtRenderBufferPtr& renderBuffer);

// The depth-of-field path: the batch composited into work canvas 1, drawn through the
// depth-of-field steps into a colour canvas, then composited into `target` with the first list's
// material blend. `target` changes only in that last step.
void RenderBatchWithDepthOfField(const AbstractMaterial& composition, const CanvasPtr& target,
                                 const TriangleListVector& group, const ListRange& range,
                                 const GlaroCameraPtr& camera, const LightList& lights, bool multisample,
                                 std::int32_t width, std::int32_t height, AlphaShadowMapCache* shadowMaps,
                                 std::shared_ptr<DepthMap>& depthMap, const DepthOfFieldBatchSteps& steps,
                                 Renderer& renderer, int downsample);

} // namespace oxel::glaro::lib
