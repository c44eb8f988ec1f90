#pragma once
// Adaptive subdivision of the triangles of a list before they are written into a vertex stream:
// sub-triangles outside the camera's frustum (or, without one, off the viewport) are culled, and
// triangles are split where the split decision says an edge is too long on screen. New vertices
// take their texture coordinates and colours from the geometry's coordinate generator, so the
// picture stays attached to the quad's plane. Vertices are written in VertexFormat's layout.

#include <geometry/Camera.h>
#include <geometry/TextureCoordGenerator.h>
#include <geometry/TriangleList.h>
#include <geometry/VertexFormat.h>
#include <geometry/ViewFrustum.h>

#include <kcore/matl/KtMatrix.h>
#include <kcore/matl/KtPoint.h>

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace oxel::glaro::lib {

// Split flags of the triangle's edges AB, BC and CA.
using EdgeSplits = std::array<bool, 3>;

// The split decision: given the format, the clip-eye matrix (as it maps world points to clip
// space), the viewport size, the frustum (may be null) and the triangle's three positions.
using EdgeSplitDecision =
    std::function<EdgeSplits(const VertexFormat& format, const kcore::matl::KtMatrix44_32f& clipEye,
                             std::uint32_t width, std::uint32_t height, const ViewFrustum* frustum,
                             const std::array<kcore::matl::KtPoint3_32f, 3>& positions)>;

// The scene's decision: TriangleNeedsSplit with the format's limit as the size threshold.
EdgeSplits DecideEdgeSplits(const VertexFormat& format, const kcore::matl::KtMatrix44_32f& clipEye,
                            std::uint32_t width, std::uint32_t height, const ViewFrustum* frustum,
                            const std::array<kcore::matl::KtPoint3_32f, 3>& positions);

// Appends the triangle, or the sub-triangles it splits into, and returns the number of vertices
// appended (a multiple of 3; 0 when culled). Callers pass depth 0, at which nothing is culled;
// decisions are asked at depths 0 to 10. clipMatrix is given in upload order (the clip-eye matrix
// transposed), as the draws hand it over; the frustum may be null, and then sub-triangles wholly off
// the width x height viewport are culled instead. The generator may be null when the format writes
// neither texture coordinates nor colours.
int EmitSubdividedTriangle(const VertexFormat& format, int depth,
                           const kcore::matl::KtMatrix44_32f& clipMatrix, std::uint32_t width,
                           std::uint32_t height, const ViewFrustum* frustum,
                           const std::array<kcore::matl::KtPoint3_32f, 3>& positions,
                           const std::array<kcore::matl::KtPoint2_32f, 3>& texCoords,
                           const std::array<VertexFormat::Color, 3>& colors, float scaleS, float scaleT,
                           const TextureCoordGenerator* generator, std::vector<float>& out,
                           const EdgeSplitDecision& decide = DecideEdgeSplits);

// The strip triangles of a geometry, scaled by `scale` about the quad's centre within its plane,
// through EmitSubdividedTriangle with the camera's clip-eye matrix, viewport and frustum; positions
// with z, texture coordinates when asked. Returns the vertices appended; 0 without a generator.
int EmitTriangles(const LayerGeometry& geometry, const Camera& camera, float scale, std::vector<float>& out,
                  bool withTexCoords, float scaleS, float scaleT,
                  const EdgeSplitDecision& decide = DecideEdgeSplits);
// The same walk writing each vertex in the given format (the lit draws' layouts).
int EmitTriangles(const LayerGeometry& geometry, const Camera& camera, float scale,
                  const VertexFormat& format, float scaleS, float scaleT, std::vector<float>& out,
                  const EdgeSplitDecision& decide = DecideEdgeSplits);

// Whether the triangle lies wholly outside one of the frustum's six planes: all three vertices more
// than 0.001 beyond it (each plane taken through its reference corner).
bool TriangleOutsideFrustum(const ViewFrustum& frustum, const kcore::matl::KtPoint3_32f& a,
                            const kcore::matl::KtPoint3_32f& b, const kcore::matl::KtPoint3_32f& c);

} // namespace oxel::glaro::lib
