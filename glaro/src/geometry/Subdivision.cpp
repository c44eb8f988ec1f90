/*
 * Cuts triangles into smaller ones until a decision callback asks for no more splits or a depth
 * limit is reached, then appends each piece to a float vector through the vertex format. The layer
 * entry point scales a layer's corners about their centre within its plane, gives them texture
 * coordinates and feeds them on as a strip of triangles. A recursive emitter drops split pieces
 * that are out of view, asks the callback about the edges and recurses on the parts. New vertices
 * get their attributes from the coordinate generator at their place in the plane. Clip-space maths
 * serves the decisions and culling only; the emitted positions are not projected.
 */
#include <geometry/HitTests.h>
#include <geometry/ParticleGeometryPass.h>
#include <geometry/Subdivision.h>

#include <geometry/GeometryMath.h>

namespace oxel::glaro::lib {

using kcore::matl::KtMatrix44_32f;
using kcore::matl::KtPoint2_32f;
using kcore::matl::KtPoint3_32f;
using Color = VertexFormat::Color;

namespace {

// The deepest level at which a split may still be asked for. Starting from depth 0 this allows 11
// rounds, so one triangle yields at most 4^11 = 4194304 pieces.
constexpr int kDeepestDecision = 10;

// Window coordinates of a point: the clip-eye product with the divide, mapped onto the viewport.
KtPoint2_32f WindowPoint(const KtMatrix44_32f& clipEye, std::uint32_t width, std::uint32_t height,
                         const KtPoint3_32f& v) {
    const KtPoint3_32f p = kcore::matl::TransformPoint3(clipEye, v);
    return KtPoint2_32f((p.x + 1.0f) * float(width) * 0.5f, (p.y + 1.0f) * float(height) * 0.5f);
}

// Judges overlap in window pixels, and all three tests must fail before the triangle counts as
// off. The edge test is needed for a thin triangle that crosses the window from side to side: it
// has no vertex inside and covers no corner.
bool OffTheViewport(const KtMatrix44_32f& clipEye, std::uint32_t width, std::uint32_t height,
                    const std::array<KtPoint3_32f, 3>& v) {
    float triangle[6];
    for (int i = 0; i < 3; ++i) {
        const KtPoint2_32f w = WindowPoint(clipEye, width, height, v[i]);
        triangle[2 * i] = w.x;
        triangle[2 * i + 1] = w.y;
    }
    const float fw = float(width), fh = float(height);
    const KtPoint2_32f region[4] = {KtPoint2_32f(0, 0), KtPoint2_32f(fw, 0), KtPoint2_32f(fw, fh),
                                    KtPoint2_32f(0, fh)};
    return !RegionCornerInTriangle(region, triangle) && !TriangleVertexInRegion(triangle, region) &&
           !TriangleRegionEdgesCross(triangle, region);
}

// The arguments that stay the same through the recursion, mostly held by reference, so an emitter
// must not outlive the call that builds it. Only the output vector changes while it runs.
struct Emitter {
    const VertexFormat& format;
    const KtMatrix44_32f& clipEye;
    std::uint32_t width;
    std::uint32_t height;
    const ViewFrustum* frustum;
    float scaleS;
    float scaleT;
    const TextureCoordGenerator* generator;
    std::vector<float>& out;
    const EdgeSplitDecision& decide;

    int Emit(int depth, const std::array<KtPoint3_32f, 3>& p, const std::array<KtPoint2_32f, 3>& t,
             const std::array<Color, 3>& c) const {
        // A triangle that enters at depth 0 is not culled, so it is emitted or split even when out
        // of view. Its pieces are tested, against the frustum if there is one and otherwise
        // against the viewport.
        if (depth >= 1) {
            if (frustum && TriangleOutsideFrustum(*frustum, p[0], p[1], p[2]))
                return 0;
            if (!frustum && OffTheViewport(clipEye, width, height, p))
                return 0;
        }
        // Past the depth limit the splits stay false, so the triangle is emitted as it is and the
        // recursion ends.
        EdgeSplits splits{false, false, false};
        if (depth <= kDeepestDecision)
            splits = decide(format, clipEye, width, height, frustum, p);
        if (!splits[0] && !splits[1] && !splits[2])
            return format.EmitTriangle(p, t, c, scaleS, scaleT, out);

        // Midpoints of AB, BC and CA with their attributes; A, B and C keep their own.
        const KtPoint3_32f mAB = (p[0] + p[1]) * 0.5f, mBC = (p[1] + p[2]) * 0.5f, mCA = (p[2] + p[0]) * 0.5f;
        KtPoint2_32f tAB, tBC, tCA;
        Color cAB{}, cBC{}, cCA{};
        // All three midpoints are worked out whichever edges split; each case below uses only
        // those of its split edges.
        Attributes(mAB, tAB, cAB);
        Attributes(mBC, tBC, cBC);
        Attributes(mCA, tCA, cCA);

        struct Vertex {
            const KtPoint3_32f& p;
            const KtPoint2_32f& t;
            const Color& c;
        };
        const Vertex A{p[0], t[0], c[0]}, B{p[1], t[1], c[1]}, C{p[2], t[2], c[2]};
        const Vertex AB{mAB, tAB, cAB}, BC{mBC, tBC, cBC}, CA{mCA, tCA, cCA};
        // Goes one level deeper with a piece; the vertices only refer to their data, and the
        // braces copy it into new arrays for the call.
        const auto sub = [&](const Vertex& x, const Vertex& y, const Vertex& z) {
            return Emit(depth + 1, {x.p, y.p, z.p}, {x.t, y.t, z.t}, {x.c, y.c, z.c});
        };
        const bool ab = splits[0], bc = splits[1], ca = splits[2];
        // Every case keeps the winding of A, B, C in its pieces and leaves an unsplit edge whole.
        // A neighbour that decides the same way about a shared edge therefore gets the same
        // midpoint, and no gap opens between them.
        if (ab && bc && ca)
            return sub(A, AB, CA) + sub(AB, B, BC) + sub(CA, BC, C) + sub(AB, BC, CA);
        if (ab && bc)
            return sub(A, BC, C) + sub(A, AB, BC) + sub(AB, B, BC);
        if (ab && ca)
            return sub(A, AB, CA) + sub(AB, B, CA) + sub(B, C, CA);
        if (bc && ca)
            return sub(A, B, CA) + sub(B, BC, CA) + sub(BC, C, CA);
        if (ab)
            return sub(A, AB, C) + sub(AB, B, C);
        if (bc)
            return sub(A, B, BC) + sub(A, BC, C);
        // Only CA is left here, since the case of no split at all has returned above.
        return sub(A, B, CA) + sub(B, C, CA);
    }

    // A new vertex's texture coordinate and colour from the plane generator; zero when the format
    // writes neither or there is no generator.
    void Attributes(const KtPoint3_32f& m, KtPoint2_32f& t, Color& c) const {
        if ((!format.hasTexCoords && !format.hasColors) || generator == nullptr)
            return;
        // Takes the point into plane coordinates, where x and y alone locate it, so the value
        // follows the plane's own mapping and not the average of the edge's ends.
        const KtPoint3_32f q = kcore::matl::TransformPoint3(generator->PlaneMatrix(), m);
        const KtPoint2_32f planePoint(q.x, q.y);
        if (format.hasTexCoords) {
            const auto& tc = generator->TexCoords();
            generator->InterpolateTexCoord(t, planePoint, tc[0], tc[1], tc[2]);
        }
        // Each of the four channels is interpolated on its own from the three source colours.
        if (format.hasColors)
            for (int j = 0; j < 4; ++j)
                c[j] = generator->InterpolateValue(planePoint, format.colorSources[0][j],
                                                   format.colorSources[1][j], format.colorSources[2][j]);
    }
};

} // namespace

// Positive distance means outside a plane, and all three corners must be outside the same one. A
// triangle that is out of view but beyond different planes at different corners is kept, so the
// test may keep too much but does not drop a visible triangle. A corner exactly on a plane, at
// distance 0, counts as inside.
bool TriangleOutsideFrustum(const ViewFrustum& frustum, const KtPoint3_32f& a, const KtPoint3_32f& b,
                            const KtPoint3_32f& c) {
    for (int k = 0; k < 6; ++k) {
        const KtPoint3_32f& q = frustum.Corners()[kPlaneReferenceCorners[k]];
        const auto& n = frustum.PlaneNormals()[k];
        if (geometry::SignedDistance(n, q, a) > 0.0f && geometry::SignedDistance(n, q, b) > 0.0f &&
            geometry::SignedDistance(n, q, c) > 0.0f)
            return true;
    }
    return false;
}

EdgeSplits DecideEdgeSplits(const VertexFormat& format, const KtMatrix44_32f& clipEye, std::uint32_t width,
                            std::uint32_t height, const ViewFrustum* frustum,
                            const std::array<KtPoint3_32f, 3>& positions) {
    EdgeSplits splits{false, false, false};
    // The format's limit is the threshold for the split test, and the answer is read from the
    // per-edge flags, which start out false.
    TriangleNeedsSplit(float(format.limit), clipEye, width, height, frustum, positions, splits);
    return splits;
}

int EmitSubdividedTriangle(const VertexFormat& format, int depth, const KtMatrix44_32f& clipMatrix,
                           std::uint32_t width, std::uint32_t height, const ViewFrustum* frustum,
                           const std::array<KtPoint3_32f, 3>& positions,
                           const std::array<KtPoint2_32f, 3>& texCoords, const std::array<Color, 3>& colors,
                           float scaleS, float scaleT, const TextureCoordGenerator* generator,
                           std::vector<float>& out, const EdgeSplitDecision& decide) {
    // The matrix arrives in upload order; the maths here maps points with the clip-eye matrix itself.
    const KtMatrix44_32f clipEye = clipMatrix.Transposed();
    // The emitter refers to the local clipEye and to the caller's vector; both outlive the
    // recursion, which finishes before this function returns.
    const Emitter emitter{format, clipEye, width, height, frustum, scaleS, scaleT, generator, out, decide};
    return emitter.Emit(depth, positions, texCoords, colors);
}

int EmitTriangles(const LayerGeometry& geometry, const Camera& camera, float scale, std::vector<float>& out,
                  bool withTexCoords, float scaleS, float scaleT, const EdgeSplitDecision& decide) {
    const VertexFormat format(200, TriangleList::LayerKind, true, withTexCoords, nullptr, nullptr, nullptr,
                              false, false);
    // The emitter only borrows the format, so one local to this call is enough.
    return EmitTriangles(geometry, camera, scale, format, scaleS, scaleT, out, decide);
}

int EmitTriangles(const LayerGeometry& geometry, const Camera& camera, float scale,
                  const VertexFormat& format, float scaleS, float scaleT, std::vector<float>& out,
                  const EdgeSplitDecision& decide) {
    const TextureCoordGenerator* generator = geometry.coordGenerator.get();
    // The plane matrix and the texture coordinates both come from the generator, so nothing can be
    // emitted without one.
    if (!generator)
        return 0;
    const KtMatrix44_32f& toPlane = generator->PlaneMatrix();
    // A plane matrix without an inverse is replaced by a default matrix, so Inverted is not called
    // on it.
    const KtMatrix44_32f fromPlane = toPlane.IsInvertible() ? toPlane.Inverted() : KtMatrix44_32f();

    const std::vector<KtPoint3_32f>& corners = geometry.corners;
    const std::size_t n = corners.size();
    KtPoint3_32f centre;
    for (const KtPoint3_32f& c : corners)
        centre = centre + c;
    // The guard avoids dividing by zero for a layer without corners, which then emits nothing.
    if (n > 0)
        centre = centre * (1.0f / float(n));
    // The fixed point of the scaling: with scale 2 and the centre at 5 along an axis, a corner at
    // 3 moves to (3 - 5) * 2 + 5 = 1.
    const KtPoint3_32f cp = kcore::matl::TransformPoint3(toPlane, centre);
    // Into the plane, then scaled about the centre's plane position.
    const KtMatrix44_32f scaling = KtMatrix44_32f::Translation(cp.x, cp.y, cp.z)
                                       .Scale(scale, scale, 1.0f)
                                       .Translate(-cp.x, -cp.y, -cp.z) *
                                   toPlane;

    std::vector<KtPoint3_32f> positions(n);
    std::vector<KtPoint2_32f> texCoords(n);
    const auto& tc = generator->TexCoords();
    for (std::size_t i = 0; i < n; ++i) {
        KtPoint3_32f q = kcore::matl::TransformPoint3(scaling, corners[i]);
        // Flattened onto the plane before the way back, so a corner slightly off it returns
        // exactly in the plane. The texture coordinate is taken at the scaled place, not at the
        // original corner.
        q.z = 0.0f;
        generator->InterpolateTexCoord(texCoords[i], KtPoint2_32f(q.x, q.y), tc[0], tc[1], tc[2]);
        positions[i] = kcore::matl::TransformPoint3(fromPlane, q);
    }

    const ViewFrustum* frustum = camera.frustum.get();
    // Transposed into upload order because EmitSubdividedTriangle transposes it back. Without a
    // frustum a default matrix goes in, and split pieces are culled against the image plane's size
    // instead.
    const KtMatrix44_32f clipMatrix = frustum ? frustum->ClipEyeMatrix().Transposed() : KtMatrix44_32f();
    const std::array<Color, 3> noColours{};
    int emitted = 0;
    // Corners are read as a strip: four of them give (0, 1, 2) and (1, 2, 3). Writing the test as
    // i + 2 < n keeps it right for fewer than two corners, where the unsigned n - 2 would wrap.
    for (std::size_t i = 0; i + 2 < n; ++i)
        emitted +=
            EmitSubdividedTriangle(format, 0, clipMatrix, camera.imagePlaneWidth, camera.imagePlaneHeight,
                                   frustum, {positions[i], positions[i + 1], positions[i + 2]},
                                   {texCoords[i], texCoords[i + 1], texCoords[i + 2]}, noColours, scaleS,
                                   scaleT, generator, out, decide);
    return emitted;
}

} // namespace oxel::glaro::lib
