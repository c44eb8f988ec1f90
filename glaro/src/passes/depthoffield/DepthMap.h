#pragma once
// The depth of a composition render drawn through a camera with depth of field: one colour canvas
// and two depth canvases of the render target's size. While the layers are composited one after
// another, the depth canvas holds the depth of everything so far and the previous-depth canvas the
// same with the current layer whole; the depth-of-field passes read both. The colour canvas is only
// attached so that a framebuffer with a depth attachment is complete; its content is never drawn.

#include <core/Canvas.h>
#include <core/PingPong.h>
#include <geometry/TriangleList.h>
#include <records/CameraPtr.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace oxel::glaro::lib {

struct RenderContext;

class DepthMap {
public:
    // Three textures of textureWidth x textureHeight from the renderer's texture cache, each in a
    // canvas sized (width, height) at the downsample index: the two depth canvases in
    // GL_DEPTH_COMPONENT24, the colour canvas in the internal format of the ping-pong's target.
    // Then clears the depth canvas to 1.0. The ping-pong framebuffer must be bound; its colour
    // attachment is detached afterwards (the caller reattaches), as around every texture creation
    // in a render. Texture failures throw KtGLexception.
    DepthMap(RenderContext& context, std::uint32_t textureWidth, std::uint32_t textureHeight,
             std::int32_t width, std::int32_t height, int downsample);

    // Clears the depth canvas to the far plane through the target's framebuffer (bound by the
    // caller), with the colour canvas standing in at colour attachment 0; the target's attachment is
    // put back. Leaves the depth test and depth writes off and every colour channel writable.
    void ClearDepth(const PingPongPtr& target);

    // The depth and the previous-depth canvas change places, textures and sizes included.
    void ExchangeDepthCanvases();
    // The depth canvas becomes a copy of the source's depth (through the ping-pong's multisample
    // framebuffer as scratch); the ping-pong framebuffer is bound and attached again afterwards.
    void CopyDepthFrom(const CanvasPtr& source, RenderContext& context);
    // Writes the depth of the list's triangles into the depth canvas, nearer or not (GL_ALWAYS).
    void WriteListDepth(RenderContext& context, const TriangleListPtr& list, const GlaroCameraPtr& camera);
    // The same for the part of the list in front of all its clip planes (the whole list without).
    void WriteCutOutDepth(RenderContext& context, const TriangleListPtr& list,
                          const std::vector<ClipPlanePtr>& clipPlanes, const GlaroCameraPtr& camera);

    CanvasPtr colourCanvas;
    CanvasPtr depthCanvas;
    CanvasPtr previousDepthCanvas;

private:
    // The ping-pong's framebuffer drawing into the depth and colour canvases; its target texture
    // is returned for Finish, which attaches it again.
    kcore::gl::KtTexturePtr Begin(RenderContext& context);
    void Finish(RenderContext& context, const kcore::gl::KtTexturePtr& target);
};

using DepthMapPtr = std::shared_ptr<DepthMap>;

} // namespace oxel::glaro::lib
