#pragma once
// The renderer's pair of colour targets for multi-pass work: the source canvas is read on texture
// unit 0 while the target canvas is colour attachment 0 of the framebuffer; Swap exchanges the
// roles after a pass, so one pass's result is the next one's source without a copy. A canvas from
// outside can stand in as the source (the bound source).
//
// Every operation issues GL calls on the engine's context and assumes, where it says so, that the
// ping-pong framebuffer is bound. None checks GL errors.

#include <glaro/gl/KtFrameBuffer.h>
#include <glaro/gl/KtRenderBuffer.h>
#include <glaro/lib/Canvas.h>
#include <glaro/lib/ScreenBox.h>

#include <cstdint>
#include <memory>
#include <optional>

namespace oxel::glaro::lib {

class ResourceCacheManager;
class ShaderManager;
struct RenderSettings;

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
    // Attaches the canvas's texture as colour attachment 0, then exchanges canvas B and the canvas:
    // drawing goes into the canvas's former texture; a second call with the same canvas undoes it.
    // Assumes the framebuffer is bound.
    void AttachTarget(CanvasPtr canvas);
    // Fills canvas B's whole texture with transparent black (FillRectangle); sets the viewport to
    // the texture size.
    void ClearTarget(ShaderManager& shaders);
    // ClearTarget limited to the texels a width x height request uses in canvas B's texture at the
    // downsample (Canvas::UsedSize), widened on the far sides by ClearMargin texels and kept within
    // the texture; the rest of the texture keeps its picture. Only for a canvas that is then drawn
    // inside that area and read no further out than the margin. Leaves the state ClearTarget leaves.
    void ClearTargetUsed(ShaderManager& shaders, std::int32_t width, std::int32_t height, int downsample);
    // For a picture that the caller draws next over the whole used area of the request, with the
    // GL state found here and a draw that writes its colours over what the texels held: the clear
    // of ClearTargetUsed (or of ClearTarget when `wholeTexture`) without the used area itself,
    // which that draw writes anyway. Under a state that would not let the draw overwrite (one
    // that blends, tests, culls, clips or scissors) it clears as ClearTarget does, used area
    // included; with the bounded clears switched off the whole texture. Leaves the state
    // ClearTarget leaves.
    void ClearTargetAroundUsed(ShaderManager& shaders, std::int32_t width, std::int32_t height,
                               int downsample, bool wholeTexture);
    // Swap, ClearTarget, Swap: canvas A's texture cleared, a bound source dropped.
    void ClearSource(ShaderManager& shaders);
    // Swap, ClearTargetUsed, Swap.
    void ClearSourceUsed(ShaderManager& shaders, std::int32_t width, std::int32_t height, int downsample);
    // Clears the ping-pong texture that holds no picture to transparent black over its whole
    // texture: with a bound source canvas A (Swap, ClearTarget, Swap, and the bound source made
    // current again), without one canvas B. The current source keeps its picture and stays bound on
    // unit 0. Assumes the framebuffer is bound.
    void ClearSpare(ShaderManager& shaders);
    // AttachTarget, ClearTarget, AttachTarget: the canvas's whole texture cleared, the ping-pong as
    // it was.
    void ClearCanvas(const CanvasPtr& canvas, ShaderManager& shaders);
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
    // Binds framebuffer 0, then the multisample framebuffer; replaces what is at `attachment` by
    // the render buffer.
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
    // Clears the lower-left areaWidth x areaHeight texels of canvas B's texture (see ClearTarget),
    // except the lower-left keepWidth x keepHeight texels when the clear is a plain one.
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

} // namespace oxel::glaro::lib
