/*
 * Prepares particle lists for drawing: it rebuilds the corners of per-instance motion samples and
 * decides whether each particle quad needs subdividing. Both entry points run the same ProcessList
 * over a batch, one on parallel workers and one in a plain loop. Results are written into the list
 * itself, in instanceCorners and geometry.subdivide, while the sample views and the render camera
 * are only read. The subdivision decision clips triangle edges to the camera's frustum, projects
 * them to pixels and compares their lengths with a threshold.
 */
#include <geometry/CameraFacing.h>
#include <geometry/ParticleGeometryPass.h>
#include <geometry/TriangleListRoles.h>

#include <geometry/GeometryMath.h>
#include <geometry/ParallelLists.h>

#include <cmath>

namespace oxel::glaro::lib {

using geometry::Between;
using kcore::matl::KtMatrix44_32f;
using kcore::matl::KtPoint3_32f;
using kcore::matl::KtVector3_32f;

namespace {

// The reference corners of the clipping planes: any corner on the plane serves, and these are the
// ones the clipping has always used.
constexpr std::array<int, 6> kClipReferenceCorners = {0, 1, 0, 3, 0, 5};

void ProcessList(TriangleList& list, const std::vector<ViewFrustumPtr>& sampleViews,
                 const Camera& renderView) {
    if (!IsParticleList(list))
        return;
    if (list.perInstance)
        BuildParticleMotionCorners(list, sampleViews);
    TestParticleQuadSubdivision(list.geometry, renderView);
}

// The height of vertex v over the line through o1 and o2; 0 when o1 and o2 coincide.
float HeightOver(const KtPoint3_32f& v, const KtPoint3_32f& o1, const KtPoint3_32f& o2) {
    const float base = Between(o1, o2).Length();
    // Coinciding ends would otherwise divide by zero.
    if (base == 0.0f)
        return 0.0f;
    // The cross product's length is twice the triangle's area, so dividing by the base leaves the
    // height: v = (0, 2, 0) over (0, 0, 0) to (5, 0, 0) gives 10 / 5 = 2.
    return Between(o1, v).Cross(Between(o2, v)).Length() / base;
}

} // namespace

bool IsInsideFrustum(const ViewFrustum& frustum, const KtPoint3_32f& point) {
    for (int k = 0; k < 6; ++k) {
        const KtPoint3_32f& q = frustum.Corners()[kPlaneReferenceCorners[k]];
        // The normals point outwards, so a positive product means beyond the plane; up to 0.001
        // still counts as inside.
        if (frustum.PlaneNormals()[k].Dot(Between(q, point)) > geometry::kPlaneTolerance)
            return false;
    }
    return true;
}

bool ClipEdgeToFrustum(const ViewFrustum& frustum, bool startInside, bool endInside, KtPoint3_32f& start,
                       KtPoint3_32f& end) {
    if (startInside && endInside)
        return false;
    // An entry is meaningful only where found is set.
    std::array<KtPoint3_32f, 6> candidates;
    std::array<bool, 6> found{};
    const KtVector3_32f d = Between(start, end);
    for (int i = 0; i < 6; ++i) {
        const KtVector3_32f& n = frustum.PlaneNormals()[i];
        const float denominator = d.Dot(n);
        // An edge nearly parallel to the plane has no usable crossing, and its t would come from a
        // division by almost zero.
        if (std::fabs(denominator) <= geometry::kPlaneTolerance)
            continue;
        const float numerator = n.Dot(Between(frustum.Corners()[kClipReferenceCorners[i]], start));
        // For a start at x = 0, an end at x = 10 and a plane x = 4 with normal (1, 0, 0), the
        // numerator is -4 and the denominator 10, so t = 0.4 and the candidate is x = 4.
        const float t = -numerator / denominator;
        // The small slack keeps crossings that rounding pushes just past an end.
        if (t >= -0.000001f && t <= 1.000001f) {
            candidates[i] = kcore::matl::Saxpy(t, d, start);
            found[i] = true;
        }
    }
    // The candidate nearest to `from` (squared distance; ties to the lower plane), or -1.
    const auto nearest = [&](const KtPoint3_32f& from) {
        int best = -1;
        float bestDistance = 0.0f;
        for (int i = 0; i < 6; ++i) {
            if (!found[i])
                continue;
            const KtVector3_32f v = Between(from, candidates[i]);
            const float distance = v.Dot(v);
            if (best < 0 || distance < bestDistance) {
                best = i;
                bestDistance = distance;
            }
        }
        return best;
    };
    const KtPoint3_32f originalStart = start;
    const KtPoint3_32f originalEnd = end;
    // From an inside end, the nearest crossing is where the edge leaves the frustum; farther
    // candidates lie on planes extended beyond it.
    if (startInside) {
        const int i = nearest(originalStart);
        if (i >= 0)
            end = candidates[i];
        return i >= 0;
    }
    if (endInside) {
        const int i = nearest(originalEnd);
        if (i >= 0)
            start = candidates[i];
        return i >= 0;
    }
    // Both searches run over the same candidates, so they succeed or fail together and i alone can
    // give the result. With no candidate, both ends stay as they were.
    const int i = nearest(originalStart);
    const int j = nearest(originalEnd);
    if (i >= 0)
        start = candidates[i];
    if (j >= 0)
        end = candidates[j];
    return i >= 0;
}

bool TriangleNeedsSplit(float threshold, const KtMatrix44_32f& clipEye, std::uint32_t width,
                        std::uint32_t height, const ViewFrustum* frustum,
                        const std::array<KtPoint3_32f, 3>& points, std::array<bool, 3>& splits) {
    constexpr int kEdges[3][2] = {{0, 1}, {1, 2}, {2, 0}};
    // Every edge works on copies of its own ends.
    std::array<std::array<KtPoint3_32f, 2>, 3> edges;
    // Clipping moves these ends, and a vertex shared by two edges may move to a different place on
    // each.
    for (int e = 0; e < 3; ++e)
        edges[e] = {points[kEdges[e][0]], points[kEdges[e][1]]};

    if (frustum && frustum->Kind() == ViewFrustum::PerspectiveKind) {
        std::array<bool, 3> inside;
        for (int i = 0; i < 3; ++i)
            inside[i] = IsInsideFrustum(*frustum, points[i]);
        for (int e = 0; e < 3; ++e) {
            const bool startInside = inside[kEdges[e][0]];
            const bool endInside = inside[kEdges[e][1]];
            const KtVector3_32f d = Between(edges[e][0], edges[e][1]);
            // Edges shorter than one unit are projected unclipped. The result is not needed, since
            // an edge that could not be clipped keeps its ends.
            if ((!startInside || !endInside) && d.Dot(d) >= 1.0f)
                ClipEdgeToFrustum(*frustum, startInside, endInside, edges[e][0], edges[e][1]);
        }
    }

    bool any = false;
    const float halfWidth = float(width) * 0.5f;
    const float halfHeight = float(height) * 0.5f;
    for (int e = 0; e < 3; ++e) {
        const KtPoint3_32f a = kcore::matl::TransformPoint3(clipEye, edges[e][0]);
        const KtPoint3_32f b = kcore::matl::TransformPoint3(clipEye, edges[e][1]);
        // The +1 terms cancel in the difference, leaving pixels in x and y and half the depth
        // difference in z: at a width of 800, x = 0.5 against -0.5 gives 400.
        const KtVector3_32f extent(((a.x + 1.0f) - (b.x + 1.0f)) * halfWidth,
                                   ((a.y + 1.0f) - (b.y + 1.0f)) * halfHeight,
                                   ((a.z + 1.0f) - (b.z + 1.0f)) * 0.5f);
        // An edge exactly at the threshold is not split.
        splits[e] = threshold < extent.Length();
        any = any || splits[e];
    }
    if (!any)
        return false;

    // A sliver gains nothing from being cut.
    for (int i = 0; i < 3; ++i) {
        // Heights are taken from the original points, not the clipped ends or pixels. Coinciding
        // points have height 0 and end here too; splits is cleared so that it agrees with the
        // returned false.
        if (HeightOver(points[i], points[(i + 1) % 3], points[(i + 2) % 3]) <= 0.04f) {
            splits = {false, false, false};
            return false;
        }
    }
    return true;
}

void TestParticleQuadSubdivision(LayerGeometry& geometry, const Camera& renderView) {
    const std::vector<KtPoint3_32f>& p = geometry.corners;
    const ViewFrustum* frustum = renderView.frustum.get();
    const KtMatrix44_32f clipEye = frustum ? frustum->ClipEyeMatrix() : KtMatrix44_32f();
    std::array<bool, 3> splits{};
    const auto needsSplit = [&](std::size_t first) {
        // The size check makes a geometry with fewer than 3 corners end up with subdivide false,
        // and one with exactly 3 test a single triangle.
        return p.size() >= first + 3 &&
               TriangleNeedsSplit(kSubdivisionThreshold, clipEye, renderView.imagePlaneWidth,
                                  renderView.imagePlaneHeight, frustum,
                                  {p[first], p[first + 1], p[first + 2]}, splits);
    };
    // The quad is a strip, so its triangles are corners 0, 1, 2 and 1, 2, 3. One needing a split
    // is enough, and splits serves only as scratch space.
    geometry.subdivide = needsSplit(0) || needsSplit(1);
}

KtMatrix44_32f BuildQuadGeometryClipped(const TriangleList& list,
                                        const std::vector<ViewFrustumPtr>& sampleViews, std::size_t sample,
                                        std::array<KtPoint3_32f, 4>& corners) {
    KtMatrix44_32f m;
    // The corners go through by reference, so the caller must transform what they hold after this
    // call. A sample without a view passes null.
    SampleMatrix(list, m, sample < sampleViews.size() ? sampleViews[sample].get() : nullptr, sample, corners);
    return m;
}

void BuildParticleMotionCorners(TriangleList& list, const std::vector<ViewFrustumPtr>& sampleViews) {
    const TextureCoordGenerator* generator = list.geometry.coordGenerator.get();
    const float w = generator ? float(std::trunc(generator->Width())) : 0.0f;
    const float h = generator ? float(std::trunc(generator->Height())) : 0.0f;
    const std::size_t samples = list.geometry.modelMatrices.size();
    // The loop below runs from the last sample down to 2, so it needs at least 3; this also keeps
    // samples - 1 from wrapping at 0.
    if (samples < 3 || sampleViews.empty() || !sampleViews[0])
        return;
    KtMatrix44_32f firstView = sampleViews[0]->EyeMatrixView();
    if (firstView.IsInvertible())
        firstView.Invert();
    std::size_t k = 0;
    // With 5 samples, i = 4, 3, 2 fill the slots k = 0, 1, 2, that is corners 0-3, 4-7 and 8-11.
    // Because k also advances on continue, a sample without a view leaves its slot unchanged and
    // the others keep their places.
    for (std::size_t i = samples - 1; i >= 2; --i, ++k) {
        // The array is never grown here, so it must already hold 4 corners per sample to be
        // filled.
        if (4 * k + 3 >= list.instanceCorners.size())
            break;
        if (i >= sampleViews.size() || !sampleViews[i])
            continue;
        std::array<KtPoint3_32f, 4> corners = {KtPoint3_32f(0, 0, 0), KtPoint3_32f(w, 0, 0),
                                               KtPoint3_32f(0, h, 0), KtPoint3_32f(w, h, 0)};
        const KtMatrix44_32f a = firstView * sampleViews[i]->EyeMatrixView();
        const KtMatrix44_32f t = BuildQuadGeometryClipped(list, sampleViews, i, corners);
        // The sample's own matrix applies first, then the change from its view to the first one.
        const KtMatrix44_32f b = a * t;
        for (std::size_t c = 0; c < 4; ++c)
            list.instanceCorners[4 * k + c] = kcore::matl::TransformPoint3(b, corners[c]);
    }
}

void RunParticleGeometryPass(const TriangleListVector& batch, const std::vector<ViewFrustumPtr>& sampleViews,
                             const Camera& renderView) {
    // Workers write to their lists without locking, so a list must not appear twice in the batch.
    ForEachListInParallel(batch,
                          [&](const TriangleListPtr& list) { ProcessList(*list, sampleViews, renderView); });
}

void RunParticleGeometryPassSerially(const TriangleListVector& batch,
                                     const std::vector<ViewFrustumPtr>& sampleViews,
                                     const Camera& renderView) {
    for (const TriangleListPtr& list : batch)
        ProcessList(*list, sampleViews, renderView);
}

} // namespace oxel::glaro::lib
