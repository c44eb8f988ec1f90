/*
 * Builds the drawable unit from a quad and supplies the rotation matrices that the plane frame
 * relies on. BuildLayerGeometry places the corners with the first model matrix and hands the same
 * placed points to a new coordinate generator, so positions and plane frame agree from the start.
 * The constructor then takes over that geometry. The matrix builders fill the 3x3 part first and
 * derive the translation from it, which keeps the pivot fixed.
 */
#include <geometry/TriangleList.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace oxel::glaro::lib {

using kcore::matl::KtMatrix44_32f;
using kcore::matl::KtPoint2_32f;
using kcore::matl::KtPoint3_32f;
using kcore::matl::KtVector3_32f;

namespace {

KtVector3_32f Difference(const KtPoint3_32f& a, const KtPoint3_32f& b) {
    return KtVector3_32f(a.x - b.x, a.y - b.y, a.z - b.z);
}

// pivot - M pivot, written into the translation column of M.
void SetTranslationAboutPivot(KtMatrix44_32f& m, const KtPoint3_32f& pivot) {
    // Needs the finished 3x3 part. A half turn about z with pivot (1,0,0) sends the pivot to
    // (-1,0,0), so the translation becomes (2,0,0) and brings it back to (1,0,0).
    for (int r = 0; r < 3; ++r)
        m(r, 3) = pivot[r] - (m(r, 0) * pivot.x + m(r, 1) * pivot.y + m(r, 2) * pivot.z);
}

} // namespace

LayerGeometry BuildLayerGeometry(std::int32_t stamp, std::vector<KtPoint3_32f> corners,
                                 const KtMatrix44_32f& matrix,
                                 const std::vector<KtMatrix44_32f>& modelMatrices, float rotation) {
    if (corners.size() < 4 || modelMatrices.empty())
        throw std::invalid_argument("A layer geometry needs four corners and a model matrix");
    LayerGeometry geometry;
    geometry.stamp = stamp;
    geometry.matrix = matrix;
    geometry.modelMatrices = modelMatrices;
    geometry.corners.reserve(4);
    geometry.originalCorners.reserve(4);
    geometry.texCoords.reserve(4);
    geometry.rotation = rotation;
    geometry.subdivide = true;

    // Taken from the unplaced corners: a 100 by 50 quad under a model matrix that scales by 2
    // still reports 100 and 50, while its placed corners span 200 by 100.
    const float width = Difference(corners[1], corners[0]).Length();
    const float height = Difference(corners[2], corners[0]).Length();
    std::array<KtPoint3_32f, 4> placed;
    for (int i = 0; i < 4; ++i)
        placed[i] = kcore::matl::TransformPoint3(modelMatrices.front(), corners[i]);
    geometry.corners.assign(placed.begin(), placed.end());
    geometry.originalCorners.assign(placed.begin(), placed.end());
    const std::array<KtPoint2_32f, 4> texCoords{KtPoint2_32f(0, 0), KtPoint2_32f(1, 0), KtPoint2_32f(0, 1),
                                                KtPoint2_32f(1, 1)};
    geometry.texCoords.assign(texCoords.begin(), texCoords.end());
    geometry.coordGenerator = std::make_shared<AffineCoordGenerator>(2, width, height, placed, texCoords);
    return geometry;
}

TriangleList::TriangleList(std::int32_t kind_, LayerGeometry geometry_, std::int32_t mode_,
                           TextureEnvModePtr textureEnv_, const std::shared_ptr<LayerSurface>& surface_,
                           const kcore::KtID& ownerID_, const MaterialPropertiesPtr& properties_,
                           bool perInstance_, bool visible_, bool castShadowsWhenHidden_,
                           std::int32_t orientUpright_, std::int32_t orientMode_, bool classifyByVertices_,
                           const std::shared_ptr<void>& instanceSource_,
                           const std::vector<ClipPlanePtr>& attachments_)
    : kind(kind_), geometry(std::move(geometry_)), mode(mode_), textureEnv(std::move(textureEnv_)),
      surface(surface_), ownerID(ownerID_), properties(properties_), orientUpright(orientUpright_),
      orientMode(orientMode_), classifyByVertices(classifyByVertices_), attachments(attachments_),
      instanceSource(instanceSource_), perInstance(perInstance_), visible(visible_),
      castShadowsWhenHidden(castShadowsWhenHidden_) {
    // Reads the members, as the geometry argument has been moved from by now. Three model matrices
    // give 12 corners and 3 values; matrices added later through ModelMatrices() do not enlarge
    // these arrays.
    if (perInstance && kind == ParticleKind) {
        const std::size_t instances = geometry.modelMatrices.size();
        instanceCorners.assign(4 * instances, KtPoint3_32f());
        instanceValues.assign(instances, 0);
    }
}

KtMatrix44_32f AxisAngleRotation(const KtPoint3_32f& pivot, const KtVector3_32f& axis, float angle) {
    float s = 0.0f;
    float c = 1.0f;
    ::sincosf(angle, &s, &c);
    KtMatrix44_32f out = KtMatrix44_32f::AxisRotation(axis, s, c);
    SetTranslationAboutPivot(out, pivot);
    return out;
}

// Computes I - 2vv^T, which mirrors only for a unit v. With v = (0,0,1) and a pivot at z = 5, z is
// negated and 10 added, so a point at z = 7 lands at 3 while x and y stay.
KtMatrix44_32f& ReflectionAcross(KtMatrix44_32f& out, const KtPoint3_32f& pivot, const KtVector3_32f& v) {
    out = KtMatrix44_32f();
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            out(r, c) = (r == c ? 1.0f : 0.0f) - 2.0f * v[r] * v[c];
    SetTranslationAboutPivot(out, pivot);
    return out;
}

KtMatrix44_32f& RotationBetween(KtMatrix44_32f& out, const KtPoint3_32f& pivot, const KtVector3_32f& from,
                                const KtVector3_32f& to) {
    // Rounding can push the dot product of two unit vectors just past 1, where acos would return
    // NaN and spoil the whole matrix.
    const float d = std::clamp(from.Dot(to), -1.0f, 1.0f);
    const float angle = std::acos(d);
    if (angle == 0.0f) {
        out = KtMatrix44_32f();
        return out;
    }
    // From (1,0,0) to (0,0,1) the axis is (0,-1,0) and the angle a quarter turn. For parallel or
    // opposite directions the cross product vanishes and gives no axis to normalise, hence the
    // separate cases below.
    KtVector3_32f axis = from.Cross(to);
    if (!axis.IsTiny()) {
        axis = axis * (1.0f / axis.Length());
        out = AxisAngleRotation(pivot, axis, angle);
        return out;
    }
    // Parallel: the same direction needs nothing, the opposite one a mirror.
    if (from == -to)
        return ReflectionAcross(out, pivot, from);
    out = KtMatrix44_32f();
    return out;
}

} // namespace oxel::glaro::lib
