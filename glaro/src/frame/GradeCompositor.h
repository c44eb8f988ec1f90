#pragma once
// Grade layers: the graded picture of the layers beneath a grade layer is blended back over them
// inside the layer's shape and masks, with one of twenty blend modes. The compositor holds the
// GradeBlend of every mode; their programs are built at first use.
//
// Compositing a grade layer starts with the graded picture as the ping-pong's current source and
// the picture beneath the layer in a canvas of its own; it ends with the result in the ping-pong's
// target: per pixel clamp(mode(beneath, graded), 0, 1) x coverage + beneath x (1 - coverage), the
// coverage being the layer's shape in its colour's alpha times its masks. The grade layer's draw
// (frame/KindDraws.h) composites through it.

#include <compositing/GradeBlend.h>
#include <core/Canvas.h>
#include <core/PingPong.h>
#include <geometry/TriangleList.h>
#include <gl/KtRenderBuffer.h>
#include <passes/masks/MaskData.h>

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace oxel::glaro {
class GlaroCamera;
}

namespace oxel::glaro::lib {

struct RenderContext;

// out = transpose(transpose(a) x transpose(b)) for matrices of 16 floats; out may be a or b.
void MultiplyTransposed(const float a[16], const float b[16], float out[16]);

// Triangles of 2D shape vertices (x, y, r, g, b, a) or 3D ones (x, y, z, r, g, b, a) from client
// memory with the program in use: attributes 0 and 3, enabled around the draw.
void DrawColoredTriangles2D(const float* vertices, std::int32_t count, std::uint32_t mode);
void DrawColoredTriangles3D(const float* vertices, std::int32_t count, std::uint32_t mode);

class GradeCompositor {
public:
    // One GradeBlend for each mode 0 to 19 from its generated sources, then glFlush. Compiles
    // nothing.
    GradeCompositor();
    GradeCompositor(const GradeCompositor&) = delete;
    GradeCompositor& operator=(const GradeCompositor&) = delete;

    // The blend of a blend key. A key outside 0..19 has no program of its own: it gets mode 0's,
    // with one line on standard output the first time that key is met.
    const GradeBlendPtr& Find(std::int32_t key) const;
    const std::map<std::int32_t, GradeBlendPtr>& Blends() const { return blends_; }

    // The grade of `list` blended over `picture` with the blend of `key`: the mask map, the graded
    // picture moved back into place when its effects grew it before the origin, then the blend into
    // the ping-pong's target (drawn into `multisample` and resolved when one is given).
    void Composite(const CanvasPtr& picture, const MaskDataList& masks, const TriangleList& list,
                   std::int32_t key, const std::shared_ptr<GlaroCamera>& camera, RenderContext& context,
                   int downsample, float scale, const kcore::gl::KtRenderBufferPtr& multisample);
    // Whether the mask map would hold full coverage at every pixel the blend reads: no masks, an
    // opaque shape whose flat rectangle covers the picture's whole requested area at scale 1. Such
    // a map is the one opaque texel of OpaqueMask, read at every position alike.
    static bool CoversWholePicture(const CanvasPtr& picture, const MaskDataList& masks,
                                   const TriangleList& list, const std::shared_ptr<GlaroCamera>& camera,
                                   float scale);
    const CanvasPtr& OpaqueMask(const PingPong& pingPong);
    // A new canvas of the ping-pong's size and bit depth, sized as the picture, holding the layer's
    // coverage (RenderMaskMap); the graded picture stays the current source.
    void CreateMaskMap(const CanvasPtr& picture, const MaskDataList& masks, const TriangleList& list,
                       const std::shared_ptr<GlaroCamera>& camera, RenderContext& context, int downsample,
                       float scale, const kcore::gl::KtRenderBufferPtr& multisample, CanvasPtr& maskMap);
    // Draws the layer's shape in its colour into the mask map (2D through the orthographic view of
    // the map, 3D through the camera; multisampled at downsample index 3 unless the target is a
    // float one the renderer cannot multisample) and applies the masks to it.
    void RenderMaskMap(const CanvasPtr& maskMap, const MaskDataList& masks, const TriangleList& list,
                       const std::shared_ptr<GlaroCamera>& camera, RenderContext& context, int downsample,
                       float scale);
    // When the effects grew the graded picture before the origin or beyond its far edges (a
    // negative post-filter offset), redraws it shifted back into place as the new current source;
    // true when it did.
    bool AlignPicture(const CanvasPtr& picture, const TriangleList& list, RenderContext& context,
                      int downsample);
    // The blend pass: graded picture on unit 0, mask map on unit 1, the picture beneath on unit 2,
    // the post-filtered quad (shifted by the post-filter offset unless aligned) with the list's
    // texture environment, drawn into the ping-pong's target.
    void Blend(const CanvasPtr& maskMap, bool aligned, const CanvasPtr& picture, const TriangleList& list,
               std::int32_t key, RenderContext& context, int downsample,
               const kcore::gl::KtRenderBufferPtr& multisample);

    // The strip triangles of the geometry as 2D shape vertices in one colour, subdivided for the
    // width x height viewport of `clipMatrix` (column-major, as uploaded); returns the vertices
    // appended (none for fewer than three corners).
    static int ShapeTriangles2D(const LayerGeometry& geometry, const float clipMatrix[16],
                                std::uint32_t width, std::uint32_t height, float red, float green, float blue,
                                float alpha, std::vector<float>& out);
    // The same as 3D shape vertices: subdivided and culled through the camera when the geometry asks
    // for subdivision, else each strip triangle as it is.
    static int ShapeTriangles3D(const LayerGeometry& geometry, const GlaroCamera& camera,
                                const float colour[4], std::vector<float>& out);

private:
    std::map<std::int32_t, GradeBlendPtr> blends_;
    CanvasPtr opaqueMask_;
    mutable std::set<std::int32_t> reported_;
};

} // namespace oxel::glaro::lib
