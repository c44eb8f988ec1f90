// The 2D predicates, the segment against a triangle and the convex hull on arbitrary floats: no
// crash, results from their documented sets, and no NaN or infinity coming out of finite input.
// The first byte picks the routine; the rest is read as floats.

#include <geometry/ConvexHull2D.h>
#include <geometry/HitTests.h>
#include <geometry/Segments2D.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using kcore::matl::KtPoint2_32f;
using kcore::matl::KtPoint3_32f;
using namespace oxel::glaro::lib;

void Require(bool condition) {
    if (!condition)
        std::abort();
}

// Finite and of a size the geometry is used with; the tests of finiteness only apply to such input.
bool Tame(const std::vector<float>& values) {
    for (float v : values)
        if (!std::isfinite(v) || std::fabs(v) > 1e6f)
            return false;
    return true;
}

KtPoint2_32f P(const std::vector<float>& f, std::size_t i) {
    return KtPoint2_32f(f[i], f[i + 1]);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1)
        return 0;
    std::vector<float> f((size - 1) / sizeof(float));
    std::memcpy(f.data(), data + 1, f.size() * sizeof(float));
    const bool tame = Tame(f);
    switch (data[0] % 4) {
    case 0: { // segments
        if (f.size() < 8)
            return 0;
        KtPoint2_32f x(0, 0);
        const int r = IntersectSegments(P(f, 0), P(f, 2), P(f, 4), P(f, 6), x);
        Require(r >= 0 && r <= 2);
        if (tame && r == 1)
            Require(std::isfinite(x.x) && std::isfinite(x.y));
        const bool crosses = SegmentsCross2D(P(f, 0), P(f, 2), P(f, 4), P(f, 6));
        Require(!crosses || r != 0);
        Require(std::isfinite(DistanceToSegment(P(f, 0), P(f, 2), P(f, 4))) || !tame);
        break;
    }
    case 1: { // a region against a screen triangle
        if (f.size() < 14)
            return 0;
        const KtPoint2_32f region[4] = {P(f, 6), P(f, 8), P(f, 10), P(f, 12)};
        RegionCornerInTriangle(region, f.data());
        TriangleVertexInRegion(f.data(), region);
        TriangleRegionEdgesCross(f.data(), region);
        break;
    }
    case 2: { // a segment against a triangle
        if (f.size() < 15)
            return 0;
        KtPoint3_32f point(1, 2, 3);
        const int r = IntersectSegmentTriangle(f.data(), f.data() + 6, point);
        Require(r == 0 || r == 1);
        if (r == 0)
            Require(point.Identical(KtPoint3_32f(1, 2, 3)));
        else if (tame)
            Require(std::isfinite(point.x) && std::isfinite(point.y) && std::isfinite(point.z));
        break;
    }
    case 3: { // the hull of the points
        std::vector<KtPoint2_32f> points;
        for (std::size_t i = 0; i + 1 < f.size() && points.size() < 64; i += 2)
            points.push_back(P(f, i));
        std::vector<KtPoint2_32f> hull = {KtPoint2_32f(-1, -1)};
        ConvexHull2D(points).Compute(hull);
        if (points.size() >= 3)
            Require(hull.empty() || hull.size() >= 3);
        Require(hull.size() <= std::max<std::size_t>(points.size(), 1));
        if (tame && points.size() >= 3)
            for (const KtPoint2_32f& p : hull)
                Require(std::isfinite(p.x) && std::isfinite(p.y));
        break;
    }
    }
    return 0;
}
