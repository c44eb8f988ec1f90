#pragma once
// The renderer's pair of colour targets for multi-pass work: the source canvas is read on texture
// unit 0 while the target canvas is colour attachment 0 of the framebuffer; Swap exchanges the
// roles after a pass, so one pass's result is the next one's source without a copy. A canvas from
// outside can stand in as the source (the bound source).
//
// Every operation issues GL calls on the engine's context and assumes, where it says so, that the
// ping-pong framebuffer is bound. None checks GL errors.

#include <core/Canvas.h>
#include <geometry/ScreenBox.h>
#include <gl/KtFrameBuffer.h>
#include <gl/KtRenderBuffer.h>
#include <glaro/gl/GlStateRecord.h>

#include <cstdint>
#include <memory>
#include <optional>

namespace oxel::glaro::lib {

class ResourceCacheManager;
class ShaderManager;
struct RenderSettings;

// The part of a canvas a clear is for. Whole: its whole texture. Used: what a width x height request
// uses of it at the downsample (Canvas::UsedSize), widened on the far sides by ClearMargin texels
// and kept within the texture; the rest keeps its picture, so only for a canvas that is then drawn
// inside that area and read no further out than the margin. AroundUsed: that area without the used
// part itself (or the whole texture without it, when wholeTexture), for a picture the caller draws
// next over the whole used area with a draw that writes its colours over what the texels held;
// where the state would not let that draw overwrite, the used part is cleared too.
struct ClearArea {
    enum class Part : std::uint8_t { Whole, Used, AroundUsed };
    Part part = Part::Whole;
    std::int32_t width = 0, height = 0;
    int downsample = 0;
    bool wholeTexture = false;

    static ClearArea Whole() { return {}; }
    static ClearArea Used(std::int32_t width, std::int32_t height, int downsample) {
        return {Part::Used, width, height, downsample, false};
    }
    static ClearArea AroundUsed(std::int32_t width, std::int32_t height, int downsample, bool wholeTexture) {
        return {Part::AroundUsed, width, height, downsample, wholeTexture};
    }
};

// The ping-pong's own canvases a clear can be for.
enum class PingPongCanvas : std::uint8_t { Target, Source };

class PingPong {
public:
    // Two textures of width x height in the internal format of `bpc` (exactSize 0, so a larger
    // free texture may serve; keep-unregistered), each in a new canvas sized with SetDimensions
    // (width, height, 2); a framebuffer and a multisample framebuffer. An unsupported bpc throws
    // std::runtime_error "Unsupported BPC"; texture failures throw KtGLexception.
    // The render settings, when given, say whether the clears may stop at a picture's used area
    // (without them they do).
    PingPong(std::int32_t width, std::int32_t height, std::int32_t bpc, ResourceCacheManager& caches,
             std::shared_ptr<const RenderSettings> settings = nullptr);
    PingPong(const PingPong&) = delete;
    PingPong& operator=(const PingPong&) = delete;

    // Gives the pair back canvases of its own size, as the constructor makes them: a canvas whose
    // texture is of another size (a picture a pass exchanged in) gets a new texture from the caches,
    // every canvas its construction dimensions, and the bound source and the resolve region are
    // dropped. The framebuffers stay.
    void RenewCanvases(ResourceCacheManager& caches);
    // Makes the canvas the bound source: unit 0 active, canvas A's target unbound, the canvas's
    // texture bound.
    void BindTexture(const CanvasPtr& canvas);
    // Binds the framebuffer, then Reattach.
    void Bind();
    // Detaches colour attachment 0, binds the current source on unit 0, attaches canvas B.
    void Reattach();
    // Unbinds the current source's texture (on the active unit) and detaches colour attachment 0.
    void Detach();
    // Makes the canvas the bound source and binds it on unit 0, without unbinding the previous one.
    void RebindSource(const CanvasPtr& canvas);
    // Clears the bound source without a GL call: 0 when one was set, -1 when none was.
    int ReleaseBoundSource();
    bool HasBoundSource() const { return static_cast<bool>(boundSource_); }
    bool HasOverrideCanvas() const { return HasBoundSource(); }
    // Exchanges canvas A and `canvas` (every field) and binds canvas A's texture on the active unit:
    // the canvas's picture becomes the source, the canvas receives the former source.
    void ExchangeSource(CanvasPtr canvas);
    // Detach, then framebuffer 0.
    void Unbind();
    // Drops the bound source (its canvas untouched), exchanges canvas A and B, binds the new source
    // on unit 0 and attaches the new target. Assumes the framebuffer is bound.
    void Swap();
    // Readies the target for a pass that draws a width x height request at the downsample into at
    // least needWidth x needHeight texels: a target texture smaller than that is replaced by a new
    // one of the caches, of exactly that size and cleared whole (true); else the target is only
    // sized for the request (false). Texture failures pass with the ping-pong attached again.
    // Assumes the framebuffer is bound.
    bool SizeTarget(ShaderManager& shaders, ResourceCacheManager& caches, float needWidth, float needHeight,
                    std::int32_t width, std::int32_t height, int downsample);
    // Attaches the canvas's texture as colour attachment 0, then exchanges canvas B and the canvas:
    // drawing goes into the canvas's former texture; a second call with the same canvas undoes it.
    // Assumes the framebuffer is bound.
    void AttachTarget(CanvasPtr canvas);
    // The one clear: `area` of a canvas to transparent black, of the target (canvas B), of the source
    // (canvas A: Swap, the clear, Swap; a bound source is dropped) or of an outside canvas attached
    // in the target's place for the clear (the ping-pong as it was afterwards). The clear decides
    // how: a bounded area stops where the render settings allow bounded clears (else the whole
    // texture is cleared), and under a state where the transparent fill would not simply overwrite
    // (blending, tests, a scissor, a mask) it is that fill over the whole texture, as FillRectangle
    // draws it. It leaves the state the fill leaves: the texture's viewport, no program, no array
    // buffer. Assumes the framebuffer is bound.
    void Clear(ShaderManager& shaders, const ClearArea& area = ClearArea::Whole(),
               PingPongCanvas canvas = PingPongCanvas::Target);
    void Clear(ShaderManager& shaders, const ClearArea& area, const CanvasPtr& canvas);
    // Readies the target for a pass that draws over its requested frame: `clear` of it cleared as
    // Clear clears it (none: nothing is, the pass writes over what it holds), then the viewport set
    // over its used area, the orthographic projection of its requested size written into
    // `projection`. Assumes the framebuffer is bound.
    void ReadyTarget(ShaderManager& shaders, const std::optional<ClearArea>& clear, float* projection);
    // Whether a content stage that writes every texel of the used area may stand in for the target's
    // clear of it: only when the clears may be bounded and the state lets a draw simply overwrite.
    bool ContentMayStandInForClear() const;
    // Blits the multisample framebuffer into the framebuffer over canvas B's texture size, or only
    // over the resolve region (clipped to that size) while one is set, then detaches `attachment`
    // from the multisample framebuffer and binds the ping-pong framebuffer.
    void ResolveMultisample(std::uint32_t attachment);
    // Limits every following ResolveMultisample to `region`; std::nullopt resolves the whole
    // target again. Texels outside the region keep what the target held, so the setter promises
    // that nothing drawn into the multisample buffer outside it matters.
    void SetResolveRegion(const std::optional<PixelRect>& region) { resolveRegion_ = region; }
    const std::optional<PixelRect>& ResolveRegion() const { return resolveRegion_; }
    // How many resolves ran so far, and the GL name of the texture the last one wrote into (0
    // before the first), so that a caller can tell whether a draw it called resolved already.
    std::uint64_t ResolveCount() const { return resolveCount_; }
    std::uint32_t LastResolveTexture() const { return lastResolveTexture_; }
    // Binds the multisample framebuffer; replaces what is at `attachment` by the render buffer.
    void AttachMultisample(const kcore::gl::KtRenderBufferPtr& renderBuffer, std::uint32_t attachment);

    // The bound source when one is set, else canvas A.
    const CanvasPtr& Source() const { return boundSource_ ? boundSource_ : canvasA_; }
    const CanvasPtr& Target() const { return canvasB_; }
    const CanvasPtr& CanvasA() const { return canvasA_; }
    const kcore::gl::KtFrameBufferPtr& FrameBuffer() const { return frameBuffer_; }
    const kcore::gl::KtFrameBufferPtr& MultisampleFrameBuffer() const { return multisampleFrameBuffer_; }
    std::int32_t Width() const { return width_; }
    std::int32_t Height() const { return height_; }
    std::int32_t BitsPerChannel() const { return bitsPerChannel_; }

private:
    bool BoundedClears() const;
    // Clears the lower-left areaWidth x areaHeight texels of canvas B's texture (see Clear), except
    // the lower-left keepWidth x keepHeight texels when the clear is a plain one.
    void ClearTargetArea(ShaderManager& shaders, std::int32_t areaWidth, std::int32_t areaHeight,
                         std::int32_t keepWidth = 0, std::int32_t keepHeight = 0);

    // Declared in the reverse of the release order: multisample framebuffer first, canvas A last.
    CanvasPtr canvasA_;
    CanvasPtr canvasB_;
    CanvasPtr boundSource_;
    kcore::gl::KtFrameBufferPtr frameBuffer_;
    kcore::gl::KtFrameBufferPtr multisampleFrameBuffer_;
    std::int32_t width_;
    std::int32_t height_;
    std::int32_t bitsPerChannel_;
    std::shared_ptr<const RenderSettings> settings_;
    std::optional<PixelRect> resolveRegion_;
    std::uint64_t resolveCount_ = 0;
    std::uint32_t lastResolveTexture_ = 0;
};

using PingPongPtr = std::shared_ptr<PingPong>;

// The texels beyond a used extent of `used` texels that a bounded clear also clears: a bilinear read
// at the edge takes the next texel, and the light passes draw a layer's quad scaled by 1.01 about
// its centre, so their texture coordinates run half a percent of the extent past each edge.
std::int32_t ClearMargin(std::uint32_t used);

// Fills a rectangle of the bound target with one colour through table program 12: the viewport and
// projection become a width x height space, the strip covers (x, y) to (x + width, y + height).
// Blending, framebuffer and scissor are the caller's; the program is unbound afterwards.
void FillRectangle(std::int32_t width, std::int32_t height, ShaderManager& shaders, float x, float y,
                   float red, float green, float blue, float alpha);

// Leaves the state FillRectangle(width, height, shaders, ...) leaves behind: its viewport, no
// program, no array buffer, its attributes disabled; for a clear that stands in for that fill.
void TakeFillState(std::int32_t width, std::int32_t height, ShaderManager& shaders);

// A glClear of `rect` alone to transparent black; the clear colour and the scissor come back as
// the state record held them.
void ClearToTransparent(const PixelRect& rect);

// Clears the lower-left areaWidth x areaHeight texels of the bound target but its lower-left
// keepWidth x keepHeight corner, with scissored clears (the plain state's).
void ClearAroundCorner(std::int32_t areaWidth, std::int32_t areaHeight, std::int32_t keepWidth,
                       std::int32_t keepHeight);
// What Clear(shaders, ClearArea::AroundUsed(width, height, downsample, false)) clears under a plain
// state with bounded clears, for `texture` attached to the bound framebuffer: the margin around the
// request's used area.
void ClearMarginAroundUsed(const kcore::gl::KtTexture& texture, std::int32_t width, std::int32_t height,
                           int downsample);

// The state record's scissor setter for a pixel rectangle: GL's scissor test kept to the box while
// it lives (nothing without one), the switch and rectangle put back afterwards.
class ScissorScope {
public:
    explicit ScissorScope(const std::optional<PixelRect>& box);

private:
    kcore::gl::ScopedScissor scissor_;
};

} // namespace oxel::glaro::lib
