#pragma once
// The arguments of one sample draw of a layer (LayerDraws::DrawSample): the lists of the
// batch and the one being drawn, the camera, the render context and quality, the value handed on to the
// motion-blur accumulation, the multisample buffer and the canvas the sample goes into. The
// depth-of-field path's sample draws also carry the material's own size, the canvas the sample is
// composited over, the frame's lights and shadow maps, and the renderer's auxiliary canvas.

#include <core/Canvas.h>
#include <core/PingPong.h>
#include <geometry/ScreenBox.h>
#include <geometry/TriangleList.h>
#include <gl/KtRenderBuffer.h>
#include <records/CameraPtr.h>
#include <records/Lights.h>

#include <cstddef>
#include <cstdint>
#include <optional>

namespace oxel::glaro::lib {

struct RenderContext;
class AlphaShadowMapCache;

struct CompositeRecord {
    const TriangleListVector* lists = nullptr;
    std::size_t index = 0;
    GlaroCameraPtr camera;
    RenderContext* context = nullptr;
    int downsample = 3;
    float value = 1.0f;
    kcore::gl::KtRenderBufferPtr multisample;
    // The sample canvas.
    CanvasPtr target;
    std::int32_t width = 0;
    std::int32_t height = 0;
    // The canvas the sample is composited over; may be empty.
    CanvasPtr base;
    const LightList* lights = nullptr;
    AlphaShadowMapCache* shadowMaps = nullptr;
    // The renderer's auxiliary canvas when the draw is multisampled; may be empty.
    CanvasPtr auxiliary;
    // With a multisample buffer: the only pixels the sample's draw can reach, so that only they are
    // filled and resolved; std::nullopt for the whole canvas.
    std::optional<PixelRect> bounds;
    // With bounds: whether whatever reads the sample canvas after the draw reads it only inside them
    // (a filter reaching at most the next texel past them), so that it need not be cleared further out.
    bool readInsideBounds = false;
};

} // namespace oxel::glaro::lib
