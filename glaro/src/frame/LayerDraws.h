#pragma once
// How a layer's finished picture (the ping-pong's current source, which its material's Render made)
// goes into the composition target. The material states what is drawn: its picture, its sizes and
// quad, its blend (geometryWord) and the facts of its kind; these draws choose the path and run the
// passes. The draws map onto the material runs of the engine as follows: Composite dispatches to
// the runs; Composite2D and Composite3D are the depth-of-field and motion-sample runs over the
// list's samples; DrawSample draws one sample; Draw2D and Draw3D are the unlit and lit runs
// (RenderUnlitRun, and the lit batch, DrawLitBatch).
//
// A kind that draws in a way of its own (AbstractMaterial::Draws) has its variant beside these
// (frame/TextDraws.h, frame/KindDraws.h); DrawsFor and CompositeLayer pick it. Every draw runs on
// the engine's GL thread.

#include <core/Canvas.h>
#include <frame/CompositeRecord.h>
#include <geometry/ScreenBox.h>
#include <geometry/TriangleList.h>
#include <gl/KtRenderBuffer.h>
#include <materials/AbstractMaterial.h>
#include <records/CameraPtr.h>
#include <records/Lights.h>
#include <records/ListRange.h>

#include <cstdint>
#include <memory>
#include <optional>

namespace oxel::glaro::lib {

struct RenderContext;
class DepthMap;
class AlphaShadowMapCache;

class LayerDraws {
public:
    explicit LayerDraws(AbstractMaterial& drawn) : material(drawn) {}
    LayerDraws(const LayerDraws&) = delete;
    LayerDraws& operator=(const LayerDraws&) = delete;
    virtual ~LayerDraws() = default;

    // The draw dispatch: puts the finished picture into `target` through exactly one drawing path,
    // chosen by the list at range.first, the camera and the renderer's switches:
    //   - a "3D Plane" list (mode 1) with a camera: the depth-of-field path (Composite2D) when the
    //     settings and the camera ask for depth of field and the list is no particle list; else the
    //     motion-sample path (Composite3D) for a motion-blurred list while motion blur is active
    //     without a viewer camera, or with `multisample` set; a particle list under those motion
    //     conditions goes to the lit batch (DrawLitBatch); any other to Draw3D. A list of any other
    //     mode with a camera draws nothing.
    //   - otherwise Draw2D, or the motion-sample path without a camera for a motion-blurred layer
    //     list while motion blur is active.
    // Without a target or lists it draws the ping-pong's current source as one full quad, rows
    // flipped, with table program 3. A range that starts outside the lists, or ends before it
    // starts (a wrapped last index), draws nothing. Returns 0.
    virtual std::int32_t Composite(const CanvasPtr& target, std::shared_ptr<DepthMap>& depthMap,
                                   const TriangleListVector& lists, const ListRange& range,
                                   const GlaroCameraPtr& camera, RenderContext& context, int downsample,
                                   float scale, const LightList& lights, AlphaShadowMapCache* shadowMaps,
                                   const kcore::gl::KtRenderBufferPtr& multisample, std::uint8_t lookAhead);

    // The depth-of-field path: each list of the range is rebuilt with one quad per motion sample,
    // drawn (DrawSample) into the renderer's first working canvas, blurred by the per-layer
    // depth-of-field pass with the depth map (when one is given) kept up to date around it, and
    // composited into `target` with `geometryWord`'s blend (a text material with the list's own
    // texture environment, others with opaque white). With `multisample` set the renderer's first
    // auxiliary canvas takes part. Nothing is drawn without the two working canvases. Returns 0.
    virtual std::int32_t Composite2D(const CanvasPtr& target, std::shared_ptr<DepthMap>& depthMap,
                                     const TriangleListVector& lists, const ListRange& range,
                                     const GlaroCameraPtr& camera, RenderContext& context, int downsample,
                                     float scale, const LightList& lights, AlphaShadowMapCache* shadowMaps,
                                     const kcore::gl::KtRenderBufferPtr& multisample, std::uint8_t lookAhead,
                                     std::int32_t width, std::int32_t height, std::int32_t geometryWord);
    // The motion-sample path: one triangle list per transformation sample, each drawn with
    // DrawSample.
    virtual std::int32_t Composite3D(CanvasPtr& result, const TriangleListVector& lists,
                                     const ListRange& range, const GlaroCameraPtr& camera,
                                     RenderContext& context, int downsample, float scale,
                                     const LightList& lights, AlphaShadowMapCache* shadowMaps,
                                     const kcore::gl::KtRenderBufferPtr& multisample, std::uint8_t lookAhead,
                                     std::int32_t width, std::int32_t height, std::int32_t geometryWord);
    // Draws one sample of the layer into the composition target.
    virtual std::int32_t DrawSample(const CompositeRecord& record);
    // The unlit and the lit run of the compositors.
    virtual std::int32_t Draw2D(const CanvasPtr& picture, const TriangleListVector& lists, std::size_t index,
                                std::int32_t key, RenderContext& context, int downsample, float scale,
                                const kcore::gl::KtRenderBufferPtr& multisample);
    // The unlit run: the lists of the range emitted flat into one vertex array and drawn by the
    // planar compositor with `blend` into `target` (prepared and finished as a layer-quad draw).
    // A list without model matrices adds nothing; an index outside the lists throws out_of_range.
    virtual void RenderUnlitRun(const CanvasPtr& target, const TriangleListVector& lists,
                                const ListRange& range, std::int32_t blend, RenderContext& context,
                                int downsample, float aspect,
                                const kcore::gl::KtRenderBufferPtr& multisample);
    virtual std::int32_t Draw3D(const CanvasPtr& picture, const TriangleListVector& lists,
                                const ListRange& range, const GlaroCameraPtr& camera, std::int32_t key,
                                RenderContext& context, int downsample,
                                const kcore::gl::KtRenderBufferPtr& multisample, const LightList& lights,
                                AlphaShadowMapCache* shadowMaps);

    // For a kind that draws in a way of its own: the pixels of `destination` its flat composite of
    // `list` can change (outside them every sample keeps its value), or std::nullopt for any.
    virtual std::optional<PixelRect> FlatCompositeBox(const CanvasPtr& /*destination*/,
                                                      const TriangleList& /*list*/, std::int32_t /*key*/,
                                                      const RenderContext& /*context*/,
                                                      int /*downsample*/) const {
        return std::nullopt;
    }

protected:
    AbstractMaterial& material;

private:
    struct SampleSteps;
    // The loop the depth-of-field and motion-sample paths share: each list of the range rebuilt
    // with its samples, drawn by DrawSample into the first working canvas and handed to `steps`.
    std::int32_t DrawSamples(const CanvasPtr& target, const TriangleListVector& lists, const ListRange& range,
                             const GlaroCameraPtr& camera, RenderContext& context, int downsample,
                             float scale, const LightList& lights, AlphaShadowMapCache* shadowMaps,
                             std::int32_t width, std::int32_t height, const SampleSteps& steps);
};

// The draws of the material's kind (AbstractMaterial::Draws), over `material`, which must outlive them.
std::unique_ptr<LayerDraws> DrawsFor(AbstractMaterial& material);

// The draw dispatch (LayerDraws::Composite) of the material's kind.
std::int32_t CompositeLayer(AbstractMaterial& material, const CanvasPtr& target,
                            std::shared_ptr<DepthMap>& depthMap, const TriangleListVector& lists,
                            const ListRange& range, const GlaroCameraPtr& camera, RenderContext& context,
                            int downsample, float scale, const LightList& lights,
                            AlphaShadowMapCache* shadowMaps, const kcore::gl::KtRenderBufferPtr& multisample,
                            std::uint8_t lookAhead);

// A draw dispatch of CompositeLayer's form, which the batch paths hand their lists to.
using LayerComposite = std::int32_t (*)(AbstractMaterial& material, const CanvasPtr& target,
                                        std::shared_ptr<DepthMap>& depthMap, const TriangleListVector& lists,
                                        const ListRange& range, const GlaroCameraPtr& camera,
                                        RenderContext& context, int downsample, float scale,
                                        const LightList& lights, AlphaShadowMapCache* shadowMaps,
                                        const kcore::gl::KtRenderBufferPtr& multisample,
                                        std::uint8_t lookAhead);

} // namespace oxel::glaro::lib
