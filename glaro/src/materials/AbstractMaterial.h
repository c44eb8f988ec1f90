#pragma once
// How one layer, sequence clip or nested composition is drawn for one frame. A material knows the
// kind of thing it draws, its picture size, its effects and masks, and produces its picture into
// the renderer's ping-pong through Render: its content, then its masks, then its effects, optionally
// keeping a copy of the finished picture for later calls. The frame's draws (frame/LayerDraws.h)
// put the finished picture into the composition target; the material only states the facts they
// go by (its sizes and quad, its blend, and the answers below) and never runs them.
//
// Status convention of Render and RenderContent: 0 when the picture is now the ping-pong's current
// source, any other value when there is nothing to show (the caller then stops).
//
// Materials are made for one frame by the material factory, in parallel, without GL; every
// operation declared here runs on the engine's GL thread.

#include <core/Canvas.h>
#include <core/PingPong.h>
#include <geometry/ScreenBox.h>
#include <geometry/TriangleList.h>
#include <gl/KtRenderBuffer.h>
#include <passes/masks/MaskData.h>
#include <records/CameraPtr.h>
#include <records/LayerSurface.h>
#include <records/Lights.h>
#include <records/ListRange.h>
#include <records/MaterialKind.h>

#include <kcore/KtID.h>
#include <kcore/KtList.h>
#include <kcore/matl/KtMatrix.h>
#include <kcore/matl/KtPoint.h>
#include <pluginapi/OxelTexture.h>
#include <project/EffectInstance.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace oxel::glaro::lib {

struct RenderContext;
class CompositionLayerMaterial;
class AlphaShadowMapCache;

// 1: Render keeps a copy of its first finished picture and shows that copy on every later call.
enum MaterialCache : std::int32_t {
    MaterialCacheNone = 0,
    MaterialCacheResult = 1,
};

// The picture size after one effect and every effect before it, with the running sums of the
// growth on each side: left and bottom are how far the grown picture reaches before x = 0 and
// y = 0, right and top its growth beyond the far edges.
struct PostFilteredDimension {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t left = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
    std::int32_t top = 0;
};

using PostFilteredDimensionPtr = std::shared_ptr<PostFilteredDimension>;

// The draws of the frame that composite a material's picture: the shared paths (the dispatch, the
// sample paths and the unlit and lit runs), or the variant of a kind that draws in a way of its own.
enum class MaterialDraws : std::int32_t {
    Shared = 0,
    Text = 1,
    Grade = 2,
    ParticlePoints = 3,
    WorldGrid = 4,
};

class AbstractMaterial : public LayerSurface {
public:
    using Matrix = kcore::matl::KtMatrix44_32f;
    using Point2 = kcore::matl::KtPoint2_32f;
    using Point3 = kcore::matl::KtPoint3_32f;

    AbstractMaterial(const AbstractMaterial&) = delete;
    AbstractMaterial& operator=(const AbstractMaterial&) = delete;
    virtual ~AbstractMaterial();

    // Produces the material's finished picture (content, masks, effects) as the ping-pong's current
    // source. A material that keeps its result binds the kept copy instead on every call after the
    // first. The ping-pong framebuffer must be bound; lists[index] is the list being drawn.
    virtual std::int32_t Render(const CanvasPtr& sizeCanvas, const TriangleListVector& lists,
                                std::size_t index, const GlaroCameraPtr& camera, RenderContext& context,
                                int downsample, float scale, const LightList& lights,
                                AlphaShadowMapCache* shadowMaps);

    // Draws the material's own picture into the ping-pong.
    virtual std::int32_t RenderContent(const CanvasPtr& sizeCanvas, const TriangleListPtr& list,
                                       const GlaroCameraPtr& camera, RenderContext& context, int downsample,
                                       float scale, const LightList& lights,
                                       AlphaShadowMapCache* shadowMaps) = 0;

    // The request (width x height at the downsample) whose used area holds all RenderContent draws,
    // for a material that knows it before drawing and draws nothing outside it; false otherwise.
    // Render then clears the two ping-pong canvases only over that area (and its margin) when no
    // mask or effect follows the content.
    virtual bool ContentArea(std::int32_t& width, std::int32_t& height) const;

    // True when RenderContent's picture is a texture of its own that ends as the source (bound, or
    // exchanged into canvas A), and the content reads neither ping-pong canvas before it is drawn
    // over or cleared (it draws into neither, or each of its draws there clears first). With no mask
    // or effect after it nothing reads what the canvases hold until they are drawn over or cleared
    // again, so Render leaves them uncleared, unless the content has nothing to show (the caller
    // then gets two cleared canvases, as always).
    virtual bool ContentBindsOwnPicture() const { return false; }

    // True when RenderContent clears the whole texture of canvas A itself (under the state Render
    // leaves, which ContentMayStandInForClear vouches for) before it draws its picture there: with no
    // bound source Render then leaves the source to it, and with no mask or effect after it leaves
    // the target uncleared too, as for ContentBindsOwnPicture. Such a content never draws into the
    // target: with effects and no mask Render leaves the target to the effect loop's clears. A content
    // with nothing to show gets both cleared, as always.
    virtual bool ContentClearsSource() const { return false; }
    // True when the last RenderContent that showed something left in the source an 8-bit picture
    // whose every colour lies inside the cube (0 <= c <= a), as an opaque one's does: the leading
    // stages of the effects' first run that give back such colours as they are are left out.
    virtual bool ContentInsideCube() const { return false; }
    // True when Render, with the settings and state of `context`, reads neither ping-pong canvas
    // before it draws over or clears it: its picture is bound from its own texture (or its kept copy)
    // and no mask follows, so every effect clears the target it draws into and a run left undrawn
    // clears its margin when drawn after all. The frame may then leave a canvas it would clear for
    // this layer's draw uncleared.
    bool LeavesCanvasesUnread(const RenderContext& context) const;
    // Whether RenderEffects, as Render calls it, runs at least one effect: an enabled one of a video
    // effect module that is there.
    bool AnEffectRuns() const;

    // True when RenderContent, called with these arguments, clears the ping-pong target itself
    // before it draws anything, at least as far as Render's clear before it reaches (the content
    // area and its margin, or the whole texture when a mask or effect follows), and swaps its
    // picture into the source: Render then leaves the target to it and, when no mask or effect
    // follows, leaves the source uncleared, as the spare target it becomes is cleared or drawn
    // over before anything reads it.
    virtual bool ContentClearsTarget(const CanvasPtr& sizeCanvas, const TriangleList& list,
                                     const GlaroCameraPtr& camera, const RenderContext& context,
                                     int downsample) const;

    // True when the frame's draw dispatch, given a multisample buffer whose copy of the target is owed
    // (WorkResources::bufferAwaitsCopy), makes that copy itself where its draw leaves any of it:
    // the batch then leaves the copy to it.
    virtual bool CompositeCopiesTargetIntoBuffer() const { return false; }

    // Which of the frame's draws composite the material's picture: the shared ones, or its kind's own.
    virtual MaterialDraws Draws() const { return MaterialDraws::Shared; }

    // True for a material whose multisampled draws are the shared flat, lit and sample draws, whose
    // geometry is the lists' corners; a material that draws in a way of its own (a class deriving
    // from one that answers true included) answers false.
    virtual bool DrawsWithTheSharedPaths() const { return false; }

    // The material as a composition, for the passes that look into a nested composition's scene;
    // null for every other material.
    virtual CompositionLayerMaterial* AsComposition() { return nullptr; }
    virtual const CompositionLayerMaterial* AsComposition() const { return nullptr; }

    // Applies the masks to the current picture; true when one was drawn.
    virtual bool RenderMasks(RenderContext& context, int downsample);

    // Rebuilds the post-filter list from the effects: one entry per effect (one entry of the
    // material's own size without effects). Each enabled video effect is asked for its growth with
    // the size grown so far.
    void InitPostFilterDimensions();

    // Runs the enabled video effects over the current source in list order, each into the target,
    // which grows first when the effect needs more room (at most 1920 x 1088 texels); the ping-pong
    // swaps after each. The effect whose ID equals stopID ends the loop before it runs; the null ID
    // runs every effect. The ping-pong framebuffer must be bound. Afterwards no program is current,
    // the viewport is the last target's used size and the result is the current source on unit 0.
    // A plug-in's exception passes unchanged, after the ping-pong framebuffer and attachments are
    // restored. With `sourceInsideCube` (ContentInsideCube) the leading stages of the first run that
    // said they keep the cube are left out; a run left with none is still left to the planes pass or
    // the composite where the run would have been, and elsewhere draws nothing: the source stays the
    // picture it was.
    void RenderEffects(const Matrix& layerMatrix, const GlaroCameraPtr& camera, RenderContext& context,
                       int downsample, const kcore::KtID& stopID, bool sourceInsideCube = false);

    // Copies the ping-pong's current source (its bound source when one is set, else canvas A) into a
    // new canvas of the source's used size, sized for the source's requested size, and keeps it as
    // the cached picture. The ping-pong framebuffer is bound again afterwards with its attachments.
    void CaptureResult(const PingPongPtr& target);

    // Places every mask for the material's picture of width x height (the used size of its canvas
    // over the downsample factor), drawn with `matrix` (16 floats, column-major): the masks of a text
    // material are offset by minus half the post-filtered size and the post-filter offset, those of
    // a grade material not at all, every other kind's by minus the post-filter offset.
    void PlaceMasks(float width, float height, const float matrix[16]);

    // The size after every effect: the last post-filter entry's, or the material's own.
    std::int32_t PostFilteredWidth() const override;
    std::int32_t PostFilteredHeight() const override;
    // (left, bottom) and (right, top) of the last post-filter entry; (0, 0) without entries.
    Point2 PostFilterOffset() const;
    Point2 PostFilterFarOffset() const;
    // The layer quad, corners in triangle-strip order with z = 0, shifted so that the grown margin
    // lies before the origin; grade materials use their own size and no shift. Also written to out.
    std::array<Point3, 4> BuildLayerQuad(std::vector<Point3>& out) const override;

    std::int32_t SurfaceKind() const override { return kind; }
    std::int32_t CompositingKey() const override { return geometryWord; }
    const CanvasPtr& KeptPicture() const override { return cachedPicture; }
    std::int32_t DrawPicture(const CanvasPtr& sizeCanvas, const TriangleListVector& lists, std::size_t index,
                             RenderContext& context, int downsample) override {
        return Render(sizeCanvas, lists, index, nullptr, context, downsample, 1.0f, LightList{}, nullptr);
    }

    std::int32_t kind;
    std::int32_t width;
    std::int32_t height;
    // Added to every corner of the layer quad: a text block's smallest x and y, else (0, 0).
    Point2 origin;
    // Handed to every effect plug-in unchanged: the global time and the layer time in ms, the
    // frame, the frame in the layer and the layer's length in frames. The second also goes to the
    // render-growth query.
    std::array<std::int32_t, 5> pluginInts;
    // The blend the material is composited with: the compositing key.
    std::int32_t geometryWord;
    oxel::project::EffectInstanceList effects;
    MaskDataList masks;
    std::int32_t cacheResult;
    CanvasPtr cachedPicture;
    std::vector<PostFilteredDimensionPtr> postFilteredDimensions;
    double pixelAspect;

protected:
    // Stores the fields (pixel aspect widened), copies both lists, leaves cachedPicture empty and
    // builds the post-filter list.
    AbstractMaterial(std::int32_t kind, std::int32_t width, std::int32_t height, float pixelAspect,
                     const Point2& origin, std::int32_t globalTime, std::int32_t layerTime,
                     std::int32_t frame, std::int32_t layerFrame, std::int32_t layerLength,
                     std::int32_t blend, const MaskDataList& masks,
                     const oxel::project::EffectInstanceList& effects, std::int32_t cacheResult);
};

using AbstractMaterialPtr = std::shared_ptr<AbstractMaterial>;

// The material that draws a list, for the code above the passes that needs more than its surface.
// Every surface on a triangle list is a material (only materials make lists), so the cast is
// checked by construction, not at run time.
inline AbstractMaterial* MaterialOf(const TriangleList& list) {
    return static_cast<AbstractMaterial*>(list.surface.get());
}
inline AbstractMaterialPtr MaterialPtrOf(const TriangleList& list) {
    return std::static_pointer_cast<AbstractMaterial>(list.surface);
}

// Copies the used area of `picture` into `texture`, scaled to width x height, through the
// ping-pong's two framebuffers (the multisample one reads). The ping-pong must be detached. Both
// framebuffers are left with nothing attached and framebuffer 0 bound, also when GL throws.
void BlitPictureInto(PingPong& pingPong, const Canvas& picture, const kcore::gl::KtTexturePtr& texture,
                     std::int32_t width, std::int32_t height);

} // namespace oxel::glaro::lib
