/*
 * Turns the strips of a grid plane or axis line into a flat vertex array for the world-grid
 * programs and decides from the camera position whether the kind shows. Vertices unrolls the
 * strips and, for axis lines, applies the matrix from AxisOrientation on the CPU. The picture and
 * mask steps do nothing.
 */
#include <geometry/TriangleListRoles.h>
#include <materials/WorldGridMaterial.h>

#include <algorithm>
#include <cmath>

namespace oxel::glaro::lib {

using kcore::matl::KtMatrix44_32f;
using kcore::matl::KtPoint3_32f;
using kcore::matl::KtVector3_32f;

namespace {

constexpr float kQuarterTurn = 1.5707964f;

void AppendVertex(std::vector<float>& out, const KtPoint3_32f& p, const kcore::matl::KtPoint2_32f& t,
                  const KtVector3_32f& n) {
    // Vertices steps through the array eight floats at a time, so its stride must follow this
    // layout.
    out.insert(out.end(), {p.x, p.y, p.z, t.x, t.y, n.x, n.y, n.z});
}

} // namespace

WorldGridMaterial::WorldGridMaterial(float width_, float height_, std::int32_t gridKind_)
    : AbstractMaterial(WorldGridMaterialKind, static_cast<std::int32_t>(width_),
                       static_cast<std::int32_t>(height_), 1.0f, Point2(0.0f, 0.0f), 0, 0, 0, 0, 0, 0, {}, {},
                       MaterialCacheNone),
      gridKind(gridKind_) {}

std::int32_t WorldGridMaterial::RenderContent(const CanvasPtr&, const TriangleListPtr&, const GlaroCameraPtr&,
                                              RenderContext&, int, float, const LightList&,
                                              AlphaShadowMapCache*) {
    return 0;
}

bool WorldGridMaterial::RenderMasks(RenderContext&, int) {
    return false;
}

// The rightmost factor acts first: centring, the turn towards the camera, then the turn onto the
// axis.
KtMatrix44_32f WorldGridMaterial::AxisOrientation(const KtPoint3_32f& cameraPosition) const {
    const KtMatrix44_32f centre =
        KtMatrix44_32f::Translation(-static_cast<float>(width) / 2, -static_cast<float>(height) / 2, 0.0f);
    KtVector3_32f d(cameraPosition.x, 0.0f, cameraPosition.z);
    // A camera straight above or below the origin has no horizontal direction, so z stands in and
    // a division by zero is avoided.
    if (d.IsTiny())
        d = KtVector3_32f(0, 0, 1);
    else
        d = d * (1.0f / d.Length());
    KtMatrix44_32f toCamera;
    RotationBetween(toCamera, KtPoint3_32f(), d, KtVector3_32f(0, 0, 1));
    KtMatrix44_32f r;
    if (gridKind == AxisX) {
        r = AxisAngleRotation(KtPoint3_32f(), KtVector3_32f(0, 0, 1), kQuarterTurn);
    } else if (gridKind == AxisZ) {
        // The x turn carries the strip's vertical direction onto z, and the z turn then leaves it
        // there.
        r = AxisAngleRotation(KtPoint3_32f(), KtVector3_32f(0, 0, 1), kQuarterTurn);
        r *= AxisAngleRotation(KtPoint3_32f(), KtVector3_32f(1, 0, 0), kQuarterTurn);
    }
    if (toCamera.Determinant() != 0.0f)
        r *= toCamera.Inverted();
    return r * centre;
}

// The ground plane is dropped when the camera is within 0.1 of its height, where it would be seen
// edge-on. The x line needs a camera with z near 0 and the z line one with x near 0; other kinds
// always draw.
bool WorldGridMaterial::DrawsFrom(const KtPoint3_32f& p) const {
    const auto near = [](float distance) { return std::fabs(distance) < 0.1f; };
    switch (gridKind) {
    case GroundPlane:
        return !near(p.y);
    case AxisX:
        return near(p.z);
    case AxisZ:
        return near(p.x);
    default:
        return true;
    }
}

std::vector<float> WorldGridMaterial::Vertices(const TriangleListVector& lists, const ListRange& range,
                                               const KtPoint3_32f& cameraPosition) const {
    std::vector<float> out;
    // range.last is inclusive, and indices outside the lists are skipped.
    for (std::int32_t i = std::max(range.first, 0); i <= range.last && i < std::int32_t(lists.size()); ++i) {
        const TriangleList& list = *lists[std::size_t(i)];
        const auto& p = Positions(list);
        const auto& t = list.geometry.texCoords;
        const KtVector3_32f normal =
            list.geometry.coordGenerator ? list.geometry.coordGenerator->Normal() : KtVector3_32f(0, 0, 1);
        // Four strip points give triangles 0-1-2 and 1-2-3, so six vertices or 48 floats. Writing
        // k + 2 on the left avoids unsigned wraparound for lists of fewer than two points.
        for (std::size_t k = 0; k + 2 < p.size() && k + 2 < t.size(); ++k)
            for (std::size_t v = k; v < k + 3; ++v)
                AppendVertex(out, p[v], t[v], normal);
    }
    // Relies on the axis kinds coming last in GridKind. Only positions are turned; texture
    // coordinates and normals stay as they were.
    if (gridKind >= AxisX) {
        const KtMatrix44_32f r = AxisOrientation(cameraPosition);
        for (std::size_t v = 0; v + 8 <= out.size(); v += 8) {
            const KtPoint3_32f turned =
                kcore::matl::TransformPoint3(r, KtPoint3_32f(out[v], out[v + 1], out[v + 2]));
            out[v] = turned.x;
            out[v + 1] = turned.y;
            out[v + 2] = turned.z;
        }
    }
    return out;
}

} // namespace oxel::glaro::lib
