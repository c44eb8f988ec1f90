/*
 * Turns four world-space corners into a 2D plane frame and reads values off that frame by
 * barycentric weights. The constructor and UpdateFrame share one setup routine, fed with the built
 * or the working corners. Callers map a point through the plane matrix first, since the
 * interpolation takes frame coordinates, and the weights are measured against the plane corners of
 * the latest setup.
 */
#include <geometry/TextureCoordGenerator.h>
#include <geometry/TriangleList.h>

namespace oxel::glaro::lib {

using kcore::matl::KtMatrix44_32f;
using kcore::matl::KtPoint2_32f;
using kcore::matl::KtPoint3_32f;
using kcore::matl::KtVector3_32f;

namespace {

void NormaliseUnlessTiny(KtVector3_32f& v) {
    if (!v.IsTiny())
        v = v * (1.0f / v.Length());
}

bool SamePoint(const KtPoint2_32f& a, const KtPoint2_32f& b) {
    return kcore::matl::IsEqual(a.x, b.x) && kcore::matl::IsEqual(a.y, b.y);
}

} // namespace

TextureCoordGenerator::TextureCoordGenerator(std::int32_t mode, float width, float height,
                                             const std::array<Point3, 4>& corners,
                                             const std::array<Point2, 4>& texCoords)
    : mode_(mode), width_(width), height_(height), corners_(corners), workingCorners_(corners),
      texCoords_(texCoords) {
    SetUpFrame(corners_);
}

void TextureCoordGenerator::UpdateFrame() {
    SetUpFrame(workingCorners_);
}

// Corner 3 counts in the centroid but not in the normal or the axis, which come from corners 0, 1
// and 2.
void TextureCoordGenerator::SetUpFrame(const std::array<Point3, 4>& corners) {
    float sum[3] = {0.0f, 0.0f, 0.0f};
    for (const Point3& corner : corners)
        for (int i = 0; i < 3; ++i)
            sum[i] += corner[i];
    centroid_ = Point3(sum[0] * 0.25f, sum[1] * 0.25f, sum[2] * 0.25f);

    const Vector3 edge1(corners[1].x - corners[0].x, corners[1].y - corners[0].y,
                        corners[1].z - corners[0].z);
    const Vector3 edge2(corners[2].x - corners[0].x, corners[2].y - corners[0].y,
                        corners[2].z - corners[0].z);
    normal_ = edge1.Cross(edge2);
    NormaliseUnlessTiny(normal_);
    axis_ = edge2;
    NormaliseUnlessTiny(axis_);

    planeMatrix_ = KtMatrix44_32f::Translation(-centroid_.x, -centroid_.y, -centroid_.z);
    if (!(normal_ == Vector3(0.0f, 0.0f, 1.0f))) {
        KtMatrix44_32f turn;
        RotationBetween(turn, centroid_, normal_, Vector3(0.0f, 0.0f, 1.0f));
        // The turn pivots on the untranslated centroid, so it has to act on a point before the
        // translation does.
        planeMatrix_ *= turn;
    }
    for (int i = 0; i < 4; ++i) {
        const Point3 p = kcore::matl::TransformPoint3(planeMatrix_, corners[i]);
        planeCorners_[i] = Point2(p.x, p.y);
    }
}

std::array<float, 3> AffineCoordGenerator::Weights(const Point2& p) const {
    const std::array<Point2, 4>& c = PlaneCorners();
    const Point2& a = c[0];
    const Point2& b = c[1];
    const Point2& cc = c[2];
    if (SamePoint(p, a))
        return {1.0f, 0.0f, 0.0f};
    if (SamePoint(p, b))
        return {0.0f, 1.0f, 0.0f};
    if (SamePoint(p, cc))
        return {0.0f, 0.0f, 1.0f};
    // Twice the signed area of ABC, so either winding works, as the sign cancels in the divisions.
    // With A (0,0), B (1,0) and C (0,1), the point (1,1) gives d = 1 and weights (-1, 1, 1):
    // outside the triangle a weight may be negative, but the sum stays 1.
    const float d = (b.x - a.x) * (cc.y - a.y) - (b.y - a.y) * (cc.x - a.x);
    if (d == 0.0f)
        return {0.0f, 0.0f, 1.0f};
    const float la = ((cc.x - b.x) * (p.y - b.y) - (p.x - b.x) * (cc.y - b.y)) / d;
    const float lb = ((p.x - cc.x) * (cc.y - a.y) - (cc.x - a.x) * (p.y - cc.y)) / d;
    return {la, lb, 1.0f - la - lb};
}

float AffineCoordGenerator::InterpolateValue(const Point2& point, float a, float b, float c) const {
    const std::array<float, 3> w = Weights(point);
    return w[0] * a + w[1] * b + w[2] * c;
}

AffineCoordGenerator::Point2& AffineCoordGenerator::InterpolateTexCoord(Point2& out, const Point2& point,
                                                                        const Point2& a, const Point2& b,
                                                                        const Point2& c) const {
    const std::array<float, 3> w = Weights(point);
    // The weights and the new point are complete before out is written, so out may be the same
    // object as point, a, b or c.
    out = Point2(w[0] * a.x + w[1] * b.x + w[2] * c.x, w[0] * a.y + w[1] * b.y + w[2] * c.y);
    return out;
}

} // namespace oxel::glaro::lib
