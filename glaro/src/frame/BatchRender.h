#pragma once
// The frame's batch paths: one batch of a composition put into the composition's target once its
// material has drawn its picture. RenderBatch is the plain path: it prepares the multisample buffer
// and the work canvases the batch may need and hands the batch to the draw dispatch
// (frame/LayerDraws.h). RenderBatchWithDepthOfField is the path of particle batches under depth of
// field: the dispatch composites the batch into a work canvas, the
// depth-of-field pass draws that into a colour canvas, and the result is composited into the
// target. Both fill the renderer's work resources for the batch and empty them after it.

#include <core/Canvas.h>
#include <core/PingPong.h>
#include <frame/LayerDraws.h>
#include <geometry/TriangleList.h>
#include <gl/KtRenderBuffer.h>
#include <materials/AbstractMaterial.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace oxel::glaro::lib {

struct RenderContext;
class DepthMap;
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

// Whether the batch's lists need no multisample buffer at all: a flat layer draw in place (as a run
// takes it) of pictures at their own pixels (IsTransformed false: sampled texel for texel) whose
// rectangles lie on pixel edges writes every sample of a pixel as its centre, so its single-sampled
// draw is the resolve of the multisampled one. It belongs to the bounded work: false
// without RenderSettings::boundedMultisampleBatches. `pixelAspect` is the one the lists are projected
// with (the composition's). When true and `covered` is given, it becomes the pixels the lists cover
// (as CoversWholePixels).
bool DrawsOnWholePixels(float pixelAspect, const Canvas& target, const TriangleListVector& group,
                        const ListRange& range, RenderContext& context, bool motionBlur, bool depthOfField,
                        PixelRect* covered = nullptr);

// Whether the batch's lists, flat layers of the shared draws composited by a blend program (a blend
// the compositor computes from the destination, not GL blending), need no multisample buffer: at
// their own pixels on whole pixels, as DrawsOnWholePixels tells it, each pixel's samples would all
// take the one texel and the one destination value its centre takes, so the single-sampled draw
// over a copy of the destination is the resolve of the multisampled one. False for a draw of the
// material's own, motion samples and depth of field, as for the in-place draws; false without
// RenderSettings::boundedMultisampleBatches or RenderSettings::wholePixelBlendPrograms.
bool BlendsOnWholePixels(float pixelAspect, const Canvas& target, const TriangleListVector& group,
                         const ListRange& range, RenderContext& context, bool motionBlur, bool depthOfField);

// Whether nothing the lists range.first..range.last of `group` would write survives to the picture:
// a later list of the group is an opaque solid (no masks, effects or motion samples, opacity and
// colour alpha exactly 1, the normal blend) drawn on whole pixels that holds every pixel they can
// touch, they too are plain pictures on whole pixels (as DrawsOnWholePixels), and every list
// between is a plain flat picture with the normal blend, whose draw reads the target at its own
// pixels alone. False when any of that cannot be told, and without RenderSettings::skipCoveredLists.
bool CoveredByLaterSolid(const AbstractMaterial& composition, const Canvas& target,
                         const TriangleListVector& group, const ListRange& range, RenderContext& context,
                         bool depthOfField);

// Consecutive multisampled batches of a group that draw in place inside a box of the target (flat
// layers, and particles lit through the lens in one light pass) keep one multisample buffer from the
// first to the last: the target is copied into it once, over every batch's box, and each batch draws over the
// samples the ones before it left there; the last resolves the run's box. The target is whole
// again only once the run is closed: by its last batch, or by CloseMultisampleRun.
struct MultisampleRun {
    // The group index of the run's last list; -1 when no run is open.
    std::int32_t end = -1;
    // Where the run's batches can draw; std::nullopt for the whole target.
    std::optional<PixelRect> box;
    // Held from the run's first batch on, with the target texture its samples copy.
    kcore::gl::KtRenderBufferPtr buffer;
    kcore::gl::KtTexturePtr texture;
};

// Opens the run that starts with the batch at group index `start` when it and at least the next
// batch qualify (batches split as FindBatchEnd splits them, against a target of `target`'s size and
// the composition's pixel aspect); otherwise leaves no run open.
void PlanMultisampleRun(MultisampleRun& run, RenderContext& context, const TriangleListVector& group,
                        std::int32_t start, std::int32_t lightCount, const GlaroCameraPtr& camera,
                        const Canvas& target, float pixelAspect, bool motionBlur, bool depthOfField);

// Resolves what the open run's batches drew into the target they drew for (attached to the
// ping-pong's framebuffer for the resolve alone when it is no longer the ping-pong's target), and
// leaves no run open. Nothing to resolve before the run's first batch.
void CloseMultisampleRun(PingPong& pingPong, MultisampleRun& run);

// The plain path for lists range.first..range.last of `group`, drawn by the first list's material:
// with `multisample`, a multisample buffer of min(W, MaxWidth) x min(H, MaxHeight) holding a copy of
// the target's picture (resolved into the ping-pong after the batch when its first list is a
// particle list); where the batch's draw is known to stay inside a box of the target, only that box
// is filled, copied and resolved (a batch of an open `run` fills and copies the run's box, at its first
// batch only); work canvases when depth of field applies, or for a layer list with motion
// blur or multisampling; the current source unbound while the buffers are made when any of those apply.
// `composition` gives the pixel aspect; `composite` is the draw dispatch the batch goes to. Exceptions of the
// material and of resource creation pass through, the work resources emptied.
void RenderBatch(const AbstractMaterial& composition, const CanvasPtr& target,
                 const TriangleListVector& group, const ListRange& range, const GlaroCameraPtr& camera,
                 const LightList& lights, bool motionBlur, bool depthOfField, bool multisample,
                 std::int32_t width, std::int32_t height, AlphaShadowMapCache* shadowMaps,
                 std::shared_ptr<DepthMap>& depthMap, RenderContext& context, int downsample,
                 std::uint8_t lookAhead, MultisampleRun* run = nullptr,
                 LayerComposite composite = CompositeLayer);

// The two steps of the depth-of-field pass that the batch path calls: its draw of the batch (the
// colour canvas attached as the ping-pong's target, the batch's picture as `source`) and the update
// of the frame's depth map from the ping-pong (empty without a depth map).
struct DepthOfFieldBatchSteps {
    std::function<void(RenderContext& context, PingPong& pingPong, int downsample, const CanvasPtr& colour,
                       const CanvasPtr& source, const TriangleListVector& group, const ListRange& range,
                       const GlaroCameraPtr& camera)>
        render;
    std::function<void(PingPong& pingPong)> updateDepthMap;
};

// Whether depth of field applies: a camera with its flag, the settings' switch, and no viewer view.
bool DepthOfFieldApplies(const RenderContext& context, const GlaroCameraPtr& camera);

// When depth of field applies: the colour canvas attached as the ping-pong's target and the
// depth-of-field draw; with a render buffer the result copied into it; the depth map brought up to
// date. Nothing otherwise.
void PrepareDepthOfFieldBatch(RenderContext& context, PingPong& pingPong, int downsample,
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
                                 RenderContext& context, int downsample,
                                 LayerComposite composite = CompositeLayer);

} // namespace oxel::glaro::lib
