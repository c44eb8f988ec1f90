#pragma once
// What the passes may ask of the layer a triangle list draws: its kind, its blend, its size after
// effects, its layer quad, its kept picture, and a way to have its picture drawn. The passes sit
// below the materials that answer it, so they see the layer through this alone; every surface on a
// list is a material.

#include <kcore/matl/KtPoint.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace oxel::project {
class TextLayer;
}

namespace oxel::glaro::lib {

class Canvas;
class TriangleList;
struct RenderContext;

class LayerSurface {
public:
    using Point3 = kcore::matl::KtPoint3_32f;

    virtual ~LayerSurface() = default;

    // The MaterialKind of the layer.
    virtual std::int32_t SurfaceKind() const = 0;
    // The blend the layer is composited with: the compositing key.
    virtual std::int32_t CompositingKey() const = 0;
    // The size of the picture after every effect.
    virtual std::int32_t PostFilteredWidth() const = 0;
    virtual std::int32_t PostFilteredHeight() const = 0;
    // The layer quad, corners in triangle-strip order with z = 0, shifted so that the grown margin
    // lies before the origin. Also written to out.
    virtual std::array<Point3, 4> BuildLayerQuad(std::vector<Point3>& out) const = 0;
    // The finished picture kept from an earlier draw; empty when none is kept.
    virtual const std::shared_ptr<Canvas>& KeptPicture() const = 0;
    // Draws the layer's finished picture, with no camera, lights or shadow maps, as the ping-pong's
    // current source (the ping-pong framebuffer must be bound); lists[index] is the list drawn.
    // 0 when there is a picture, any other value when there is nothing to show.
    virtual std::int32_t DrawPicture(const std::shared_ptr<Canvas>& sizeCanvas,
                                     const std::vector<std::shared_ptr<TriangleList>>& lists,
                                     std::size_t index, RenderContext& context, int downsample) = 0;
    // The text whose glyphs make the picture, for a pass that draws glyphs itself; null for a
    // layer that is no text.
    virtual std::shared_ptr<oxel::project::TextLayer> GlyphLayer() const { return nullptr; }

protected:
    LayerSurface() = default;
    LayerSurface(const LayerSurface&) = delete;
    LayerSurface& operator=(const LayerSurface&) = delete;
};

using LayerSurfacePtr = std::shared_ptr<LayerSurface>;

} // namespace oxel::glaro::lib
