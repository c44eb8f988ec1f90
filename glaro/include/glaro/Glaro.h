#pragma once
// The render engine: made once per document on the host's GL context, which it takes as its own.
// Every entry point that works on the engine's GL objects makes that context current on entry and
// gives the caller's back on exit (also when it throws); these entry points must not be called from
// inside one another. Every call comes from the thread that owns the context: the export worker takes
// it over (QOpenGLContext::moveToThread) before BeginExport and hands it back after EndExport.

#include <glaro/AbstractGlaroContext.h>
#include <glaro/GlaroApi.h>
#include <glaro/RenderSteps.h>
#include <glaro/YuvPlanes.h>
#include <glaro/gl/KtShaderProgramTable.h>

#include <kcore/KtID.h>
#include <kcore/KtList.h>
#include <kcore/matl/KtPoint.h>
#include <media/KtMediaTypes.h>
#include <project/TextLayer.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace oxel::project {
class Project;
class FontCache;
class CompositionAsset;
class EditorSequence;
class AbstractLayer;
} // namespace oxel::project

namespace oxel::glaro {

class GlaroImpl;
class GlaroView;
class FrameReadBack;
class SharedSourceReads;

// How an export frame places the source picture in the output size.
enum ScaleMode : std::int32_t { ScaleNone = 0, ScaleStretch = 1, ScaleFit = 2, ScaleFill = 3 };
// Whether the source is widened by its pixel aspect ratio before it is placed (1) or not.
enum AspectMode : std::int32_t { AspectSquare = 0, AspectWiden = 1 };

// What the effect loops of every engine in the process have drawn since it started: the modules' own
// passes, the engine's fused passes and the stages they ran, the clears of the effects' targets, and
// the runs and transition mixes left for the planes pass to make, and the video frames whose draw from
// their decoded planes that pass made instead. For the benchmarks, which print them
// per frame beside the GL calls.
struct EffectCounts {
    std::uint64_t modulePasses = 0;
    std::uint64_t fusedPasses = 0;
    std::uint64_t fusedStages = 0;
    std::uint64_t targetClears = 0;
    std::uint64_t runsLeftForPlanes = 0;
    std::uint64_t mixesLeftForPlanes = 0;
    std::uint64_t runsInBlend = 0;
    std::uint64_t picturesLeftForPlanes = 0;
};

class GLARO_API Glaro {
public:
    // Takes the context current on the calling thread (with its drawables) as the engine's own and
    // builds the renderer on it with the project's colour depth: batch limit, shader log switch,
    // texture and render-buffer cache budgets (MiB), texture and pixel-data cache capacities. The
    // context argument is not kept. Throws what the renderer's construction throws, and
    // std::runtime_error when no context is current, GL cannot be initialised on it, or the font
    // cache lists no TrueType font (text layers could not be drawn).
    static std::shared_ptr<Glaro> Create(const std::shared_ptr<AbstractGlaroContext>& context,
                                         const std::shared_ptr<project::Project>& project,
                                         const std::shared_ptr<project::FontCache>& fontCache,
                                         const std::wstring& registryKey, int batchLimit, bool log,
                                         int texturePoolLimit, int renderBufferPoolLimit,
                                         int textureCacheBudget, int pixelCacheBudget);

    // Makes the engine's context current, releases the engine's state and GL objects, flushes and
    // finishes, and makes the context that was current before current again (none when none was).
    ~Glaro();
    Glaro(const Glaro&) = delete;
    Glaro& operator=(const Glaro&) = delete;

    // Drops the scene shown (under the engine's context).
    void Clear();

    // Binding. SetProject rebuilds the working targets in the project's colour depth. SetComposition
    // and SetSequence build the scene at the frame for the view's camera and options; an empty
    // composition or sequence, or one of width or height 0, changes nothing. A failed scene build
    // is logged and leaves no scene.
    void SetProject(const std::shared_ptr<project::Project>& project);
    void SetComposition(const std::shared_ptr<project::CompositionAsset>& composition, int frame,
                        const std::shared_ptr<GlaroView>& view);
    void SetSequence(const std::shared_ptr<project::EditorSequence>& sequence, int frame,
                     const std::shared_ptr<GlaroView>& view);
    bool HasComposition() const;
    bool HasSequence() const;

    // The export bracket: both empty the resource pools and rebuild the working targets at the
    // preview size; resources made in between are marked and dropped by EndExport. The exporter
    // pairs the two in a guard so that a failed export still ends the bracket.
    void BeginExport();
    void EndExport();
    // Until EndExport, the video clips and layers of an export on several engines at once are read
    // through the reads the engines share (each placement decoded forward once for all of them)
    // instead of a reader of this engine's own. Set before BeginExport; null reads alone again.
    void ShareSourceReads(std::shared_ptr<SharedSourceReads> reads);
    // Forgets the decoded pixels and the texture cached for the file, so that the next render reads
    // it again. The caller has a context sharing the engine's objects current.
    void RemovePixelData(const std::wstring& path);

    // Draws the bound scene into the view's canvas (through the view's camera when it has one and a
    // composition is bound). Without a scene the canvas is left as it was. A failed render leaves
    // the canvas transparent and is logged once.
    void Render(const std::shared_ptr<GlaroView>& view);
    // Render for a caller that may want the picture no longer before it is done (a still superseded
    // by a newer one): givenUp is asked on this thread before each layer and each effect and before
    // the picture is drawn into the canvas, and reads state that another thread sets (an atomic).
    // Once it answers true the render stops there and gives false: the canvas then holds no picture
    // to show, and the engine keeps nothing of the frame as done, so the next render is as it would
    // have been without this one. True when the render ran to its end (failed or not).
    bool Render(const std::shared_ptr<GlaroView>& view, const std::function<bool()>& givenUp);
    // Draws one layer of the bound composition alone into the view's canvas, at the layer frame,
    // with the render steps (RenderStep bits). When the layer cannot be found or
    // rendered only the picture area is filled with the background.
    void RenderLayer(const std::shared_ptr<project::AbstractLayer>& layer, int layerFrame,
                     std::shared_ptr<GlaroView> view, int renderSteps);
    // The same at the scene's own frame, from a flat copy of the layer's triangle list.
    void RenderLayer(const std::shared_ptr<project::AbstractLayer>& layer, std::shared_ptr<GlaroView> view,
                     int renderSteps);
    // Renders the frame into the caller's buffer of `size` channel values (bytes for BPC 1000,
    // floats for 1001), placed into width x height by the scale and aspect modes, top row first;
    // four-channel output carries straight colour, three-channel output premultiplied colour.
    // Never writes past `size`. A failed render throws (std::exception) with the caller's context
    // current again; a composition or sequence of width or height 0 leaves the buffer untouched.
    void RenderFrame(const std::shared_ptr<project::CompositionAsset>& composition, int frame,
                     std::int32_t bpc, kstw::media::KtChannelOrder order, ScaleMode scaleMode,
                     AspectMode aspectMode, int width, int height, std::uint32_t size, void* buffer);
    void RenderFrame(const std::shared_ptr<project::EditorSequence>& sequence, int frame, std::int32_t bpc,
                     kstw::media::KtChannelOrder order, ScaleMode scaleMode, AspectMode aspectMode, int width,
                     int height, std::uint32_t size, void* buffer);

    // RenderFrame in two halves, for an export that renders the next frame while the last one is
    // read back: StartRenderFrame renders the frame and starts its read-back into the ring without
    // waiting for it (std::logic_error when the ring already holds its depth of frames);
    // FinishRenderFrame waits for the oldest frame the ring holds and writes it into the buffer as
    // RenderFrame would have (a timeline or output of width or height 0 leaves it untouched), and
    // throws std::logic_error when the ring is empty. A failed render or read-back throws as
    // RenderFrame does and leaves that frame out of the ring. ReleaseReadBack forgets what the ring
    // holds and deletes its buffers under the engine's context: call it before EndExport.
    void StartRenderFrame(const std::shared_ptr<project::CompositionAsset>& composition, int frame,
                          std::int32_t bpc, kstw::media::KtChannelOrder order, ScaleMode scaleMode,
                          AspectMode aspectMode, int width, int height, FrameReadBack& ring);
    void StartRenderFrame(const std::shared_ptr<project::EditorSequence>& sequence, int frame,
                          std::int32_t bpc, kstw::media::KtChannelOrder order, ScaleMode scaleMode,
                          AspectMode aspectMode, int width, int height, FrameReadBack& ring);
    // True when the frame was written as planes (the planes form of StartRenderFrame), false when
    // packed.
    bool FinishRenderFrame(FrameReadBack& ring, std::uint32_t size, void* buffer);
    void ReleaseReadBack(FrameReadBack& ring);
    // StartRenderFrame for a frame read back as planes: the 8-bit frame RenderFrame gives in BGR
    // (premultiplied colour) is turned into Y, U and V in one last pass, and FinishRenderFrame then
    // writes the planes into the buffer, tight and in that order (PlanesBufferSize bytes, `size`
    // counting bytes); a buffer smaller than that is left untouched. With planes.onlyWhereMixed a
    // frame that is not mixed into its planes comes back as that BGR frame instead (the buffer then
    // needs FrameBufferSize bytes).
    void StartRenderFrame(const std::shared_ptr<project::CompositionAsset>& composition, int frame,
                          ScaleMode scaleMode, AspectMode aspectMode, int width, int height,
                          const YuvPlanes& planes, FrameReadBack& ring);
    void StartRenderFrame(const std::shared_ptr<project::EditorSequence>& sequence, int frame,
                          ScaleMode scaleMode, AspectMode aspectMode, int width, int height,
                          const YuvPlanes& planes, FrameReadBack& ring);

    // Picking in canvas pixels at the asset size, y up from the bottom-left corner. ClickIntersect
    // gives the first point of a 3D layer under the pixel, top first; false (point untouched) when
    // none is hit or no composition is bound. Select appends the IDs of the objects under the point
    // or overlapping the quadrilateral (four corners in order), top first, each at most once, to
    // `result`. Neither makes a GL call.
    bool ClickIntersect(const std::shared_ptr<GlaroView>& view, int x, int y,
                        kcore::matl::KtPoint3_32f& point) const;
    void Select(const std::shared_ptr<GlaroView>& view, int x, int y,
                kcore::KtList<kcore::KtID>& result) const;
    void Select(const std::shared_ptr<GlaroView>& view, const kcore::matl::KtPoint2_32f* corners,
                kcore::KtList<kcore::KtID>& result) const;

    // The text tool's questions about a text layer, answered by laying the layer out with the
    // engine's text layout; the layer is only read (the tool stores the answers in it). Points are in
    // layer coordinates: the layout's (y up, the box's top at the layer's height) moved by the box's
    // smallest x and y. No GL call is made, but the layout is shared with the text drawing: call them
    // from the thread that renders, never while a render runs.
    //
    // The caret's destination from the layer's cursor for Home (LineStart), End (LineEnd), Up and
    // Down; false when there is none (no line above or below, or a cursor the layout cannot place),
    // with `token` then holding the token the move started from.
    bool GetCursor(const std::shared_ptr<project::TextLayer>& layer,
                   project::TextLayer::CursorDestinationType destination, project::TextLayer::TokenPtr& token,
                   project::TextLayer::CursorPositionType& type) const;
    // The bottom and top point of the caret after `cursor` (with the layer's cursor position type);
    // false, points untouched, when the token cannot be placed or its line reaches the box's bottom.
    bool GetCursorPosition(const std::shared_ptr<project::TextLayer>& layer,
                           const project::TextLayer::TokenPtr& cursor, kcore::matl::KtPoint2_32f& bottom,
                           kcore::matl::KtPoint2_32f& top) const;
    // The token after which the caret goes for a click at the point: in front of the character whose
    // centre is nearest when the click is left of that centre, else after it; the text's first token
    // when the click is near no character.
    void GetCursorToken(const std::shared_ptr<project::TextLayer>& layer,
                        const kcore::matl::KtPoint2_32f& point, project::TextLayer::TokenPtr& result) const;
    // The selection of a drag from `from` to `to` (either direction) and where the caret goes: after
    // the selection for a forward drag, before it for a backward one. A drag within one character
    // collapses to a caret (start and end empty); a drag near no character empties the selection and
    // keeps the layer's cursor.
    void SelectText(const std::shared_ptr<project::TextLayer>& layer, const kcore::matl::KtPoint2_32f& from,
                    const kcore::matl::KtPoint2_32f& to, project::TextLayer::TokenPtr& cursor,
                    project::TextLayer::TokenPtr& start, project::TextLayer::TokenPtr& end) const;
    // Appends the highlight of the layer's selection: per line of the selection one rectangle as two
    // triangles (six points). The points the list held before are left as they were.
    void GetSelectedTriangleData(const std::shared_ptr<project::TextLayer>& layer,
                                 kcore::KtList<kcore::matl::KtPoint2_32f>& points) const;

    // Packed 8-bit buffer sizes: width x height x 4 for the four-channel order, x 3 otherwise.
    static std::uint32_t FrameBufferSize(const std::shared_ptr<project::CompositionAsset>& composition,
                                         kstw::media::KtChannelOrder order);
    static std::uint32_t FrameBufferSize(const std::shared_ptr<project::EditorSequence>& sequence,
                                         kstw::media::KtChannelOrder order);
    static std::uint32_t FrameBufferSize(int width, int height, kstw::media::KtChannelOrder order);
    // The bytes of a frame's planes: width x height of Y, and of U and V (width + 1) / 2 x
    // (height + 1) / 2 each; 0 when they would not fit 32 bits.
    static std::uint32_t PlanesBufferSize(int width, int height);
    // Whether an export reads its frames back as the planes of an encoder that takes 8-bit 4:2:0,
    // and whether only the frames mixed into their planes (YuvPlanes::onlyWhereMixed). Unless
    // LORVEX_PLANE_FRAMES says otherwise, the frames the planes pass makes from their pictures come
    // as planes (their frame is never drawn) and the others packed, which their encoder converts: a
    // frame drawn first costs its planes pass more than the packed conversion it spares on the
    // software rasteriser. LORVEX_PLANE_FRAMES=export (video frames still enter the engine packed)
    // or =1 (they enter as their planes too) reads every frame as planes; =packed none.
    static bool PlaneFramesWanted();
    static bool PlaneFramesOnlyWhereMixed();
    // Whether new engines fuse the effects that offer pixel stages: unless LORVEX_FUSE_STAGES=0.
    static bool PixelStagesFused();
    static EffectCounts ProcessEffectCounts();
    // The table of basic programs, for drawing canvases.
    const kcore::gl::KtShaderProgramTablePtr& Shaders() const;
    // The renderer's buffer probe (false after any failure); the caller has a context sharing the
    // engine's objects current.
    bool IsBufferSupported(int width, int height, std::int32_t bpc);
    // The size of the renderer's working targets in viewer use: 1920 x 1088.
    void PreviewBufferSize(int& width, int& height) const;
    // While on, the sequence frames the engine renders are reported to the prefetcher, which reads
    // upcoming clips ahead; on reports the last sequence frame at once, off stops the prefetcher.
    // While on, the pictures of the video clips and layers rendered are decoded ahead of the
    // playhead on worker threads; off drops them.
    void SetPlaybackMode(bool on);
    // The clips being read ahead for playback, and the decoded pictures they hold.
    int PlaybackReadAheadClips() const;
    int PlaybackReadAheadPictures() const;
    // In an export, the source frames decoded and held for the clip: by its own reads, or by the reads
    // the export's engines share. Empty while nothing is read for it.
    std::vector<int> ExportHeldFrames(const kcore::KtID& clip) const;

private:
    friend struct GlaroTestAccess;
    explicit Glaro(std::unique_ptr<GlaroImpl> impl);
    bool RenderView(const std::shared_ptr<GlaroView>& view, const std::function<bool()>* givenUp);
    void RenderSingleLayer(const std::shared_ptr<project::AbstractLayer>& layer, int layerFrame, bool atFrame,
                           std::shared_ptr<GlaroView> view, int renderSteps);
    // The frame render after the scene is bound: placement, output canvas and read-back.
    void RenderFrameOfScene(std::int32_t bpc, kstw::media::KtChannelOrder order, ScaleMode scaleMode,
                            AspectMode aspectMode, int width, int height, std::uint32_t size, void* buffer);

    std::unique_ptr<GlaroImpl> impl_;
};

using GlaroPtr = std::shared_ptr<Glaro>;

// The pixel-pack buffers of StartRenderFrame and FinishRenderFrame: up to `depth` frames whose
// read-back has been started and whose pixels have not been taken yet, oldest first. Its buffers
// belong to the engine's context; Glaro::ReleaseReadBack deletes them.
class GLARO_API FrameReadBack {
public:
    // depth below 1 is taken as 1: each frame is then taken before the next one starts.
    explicit FrameReadBack(int depth);
    ~FrameReadBack();
    FrameReadBack(const FrameReadBack&) = delete;
    FrameReadBack& operator=(const FrameReadBack&) = delete;

    int Depth() const;
    int Pending() const;

    struct GLARO_HIDDEN Impl;

private:
    friend class Glaro;
    std::unique_ptr<Impl> impl_;
};

// The decoded source pictures of one export that several engines render at once: each placement of
// a clip is decoded forward once, on a thread of its own, into a small ring that every engine takes
// its pictures from, and a placement's ring ends a few renders after the last that used it.
class GLARO_API SharedSourceReads {
public:
    // engines: how many render through it at once; framesApart: how far apart (in frames of the
    // export) the frames they render at one time may lie, which is how long a picture is kept.
    SharedSourceReads(int engines, int framesApart);
    ~SharedSourceReads();
    SharedSourceReads(const SharedSourceReads&) = delete;
    SharedSourceReads& operator=(const SharedSourceReads&) = delete;

    // The placements being read, and the decoded pictures they hold.
    int Placements() const;
    int HeldPictures() const;

    struct GLARO_HIDDEN Impl;

private:
    friend class Glaro;
    std::unique_ptr<Impl> impl_;
};

} // namespace oxel::glaro
