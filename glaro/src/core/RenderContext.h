#pragma once
// What a material, a pass or a compositor reaches of the engine while it draws: the frame target,
// the programs, the pools and caches, the frame's settings, the other passes, the counters and the
// engine's operations (RenderServices). The renderer owns everything here and hands the pieces this
// record of references instead of itself, so that the document, the scene shown, the prefetcher and
// the engine's own bookkeeping stay out of their reach.

#include <caches/ImageCaches.h>
#include <caches/ResourceCacheManager.h>
#include <core/Canvas.h>
#include <core/PingPong.h>
#include <core/RenderServices.h>
#include <core/RenderSettings.h>
#include <core/ShaderManager.h>
#include <gl/KtRenderBuffer.h>
#include <glaro/gl/KtTexture.h>

#include <boost/shared_array.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace oxel::glaro::lib {

class FontRenderer;
class MaskRenderer;
class GradeCompositor;
class DepthOfFieldRenderer;
class MotionBlurRenderer;
class AbstractCompositor;
class PlanarCompositor;
class PlanarParticleCompositor;
class AlphaShadowMapRenderer;
class WorldGrid;
class PlaybackReadAhead;
class PlanePictureDraw;
struct KeptSolidPictures;

// 1920 x 1088 x 4: the size of one picture of the preview size.
inline constexpr std::uint32_t StagingBufferSize = 8355840;

// Canvases kept between renders: the depth-of-field working canvases and the auxiliary canvas.
struct CanvasCache {
    std::vector<CanvasPtr> working;
    std::vector<CanvasPtr> auxiliary;
};

// The work canvases and multisample render buffers of the batch being composited: filled for one
// batch by the batch paths and emptied after it; the compositing code reads them by index.
struct WorkResources {
    std::vector<CanvasPtr> canvases;
    std::vector<kcore::gl::KtRenderBufferPtr> renderBuffers;
    // The batch's render buffer does not hold its copy of the target yet: the material's draw makes
    // it (CopyCanvasIntoBuffer) unless that draw writes every sample the copy would.
    bool bufferAwaitsCopy = false;
};

// What the effect loops and the sequence frames of a renderer drew (Renderer::effectCensus).
struct EffectCensus {
    std::uint64_t modulePasses = 0;
    std::uint64_t fusedPasses = 0;
    std::uint64_t fusedStages = 0;
    // Clear-only passes of a working canvas before it is drawn: the effect loops' targets, and a
    // sequence frame's canvas, its transition sides and the mix's output.
    std::uint64_t targetClears = 0;
    // Fused runs left undrawn for the planes pass to make from their input (fusedStages counts their
    // stages too).
    std::uint64_t runsLeftForPlanes = 0;
    // Transition mixes left undrawn for the planes pass to make from the two sides' pictures.
    std::uint64_t mixesLeftForPlanes = 0;
    // Fused runs drawn by the layer's composite from their input, in place of a pass of their own
    // (fusedStages counts their stages too).
    std::uint64_t runsInBlend = 0;
    // Video frames bound from their decoded planes whose draw into a picture was left undrawn: the
    // planes pass reads the planes of the run or the transition side left to it.
    std::uint64_t picturesLeftForPlanes = 0;
};

// Counts n more of one field in a renderer's census and in the process's, which adds up the work of
// every renderer (export lanes each have their own) for the benchmarks (Glaro::ProcessEffectCounts).
void CountEffectWork(EffectCensus& census, std::uint64_t EffectCensus::*field, std::uint64_t n = 1);
// Counts a whole tally at once, every field of `work` added to both censuses.
void CountEffectWork(EffectCensus& census, const EffectCensus& work);
// The process's census so far.
EffectCensus ProcessEffectCensus();

// A byte buffer with its size, in the form the document's decoders fill.
struct ByteBuffer {
    std::uint32_t size = 0;
    boost::shared_array<std::uint8_t> bytes;
};

// The fields are the renderer's own (their meaning is documented there), held by reference so that
// a field the renderer replaces (the ping-pong, a shared read-ahead) is seen replaced.
struct RenderContext {
    RenderServices& services;

    std::shared_ptr<ShaderManager>& shaderManager;
    std::shared_ptr<FontRenderer>& fontRenderer;
    std::shared_ptr<MaskRenderer>& maskRenderer;
    std::shared_ptr<GradeCompositor>& gradeCompositor;
    std::shared_ptr<DepthOfFieldRenderer>& depthOfFieldRenderer;
    std::shared_ptr<MotionBlurRenderer>& motionBlurRenderer;
    std::shared_ptr<PlanarCompositor>& planarCompositor;
    std::shared_ptr<PlanarParticleCompositor>& particleCompositor;
    PingPongPtr& pingPong;
    std::shared_ptr<ResourceCacheManager>& resourceCaches;
    std::shared_ptr<ImageTextureCache>& textureCache;
    std::shared_ptr<PixelDataCache>& pixelDataCache;
    std::shared_ptr<AlphaShadowMapRenderer>& alphaShadowMapRenderer;
    kcore::gl::KtTexturePtr& dotTexture;
    std::shared_ptr<RenderSettings>& renderSettings;
    std::shared_ptr<CanvasCache>& canvasCache;
    std::shared_ptr<KeptSolidPictures>& keptSolidPictures;
    WorkResources& workResources;
    std::uint64_t& coveredBatchesSkipped;
    std::uint64_t& clipsDrawnSingleSampled;
    std::uint64_t& blendsDrawnSingleSampled;
    std::uint64_t& canvasClearsLeft;
    std::uint64_t& layersDrawnUnblended;
    std::uint64_t& layersDrawnLean;
    std::uint64_t& videoFramesBound;
    std::uint64_t& videoFramesFromPlanes;
    std::uint64_t& sidesShownWithoutCopy;
    std::uint64_t& mixesDrawnIntoFrame;
    std::uint64_t& clipsShownWithoutCopy;
    EffectCensus& effectCensus;
    ByteBuffer& flippedFrameBuffer;
    ByteBuffer& frameWorkBuffer;
    ByteBuffer& stagingBuffer;
    std::shared_ptr<Fog>& fog;
    std::shared_ptr<WorldGrid>& worldGrid;
    bool& floatMultisampleSupported;
    bool& playbackMode;
    bool& exportMode;
    std::shared_ptr<PlaybackReadAhead>& readAhead;
    std::shared_ptr<PlanePictureDraw>& planePictures;
    std::shared_ptr<PlaybackReadAhead>& sharedReads;
    int& sharedReadsKept;
    const std::function<bool()>*& givenUp;
    // The frame's target while it holds its clear to transparent black and nothing has been drawn
    // into it since, for the first batch's draw alone; null otherwise. The frame loop sets it, the
    // first flat draw into it takes it.
    const kcore::gl::KtTexture* clearedTarget = nullptr;
};

// Thrown at a safe point of a render whose caller has given it up: not a failure, so it is no
// std::exception, and the handlers that log and go on past a failed layer let it through.
struct RenderGivenUp {};

// A safe point: between the layers and the effects, where everything drawn so far is either in a
// canvas of the frame being rendered, which the next render clears, or in a picture kept only once
// whole (a material's captured result).
inline void StopIfGivenUp(const RenderContext& context) {
    if (context.givenUp && (*context.givenUp)())
        throw RenderGivenUp{};
}

} // namespace oxel::glaro::lib
