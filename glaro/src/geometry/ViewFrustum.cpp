/*
 * Keeps a camera's matrices, corner points and face normals in step. Data flows one way: placement
 * gives the eye matrices, the projection gives the clip matrix, their product is the clip-eye
 * matrix, and the corners and normals come last. The base class owns the shared steps, while the
 * perspective and orthographic classes supply the clip matrix and the half extents passed to
 * SetCorners. The plain setters only store a value, so a caller that changes the near or far
 * distance, for instance, has to run UpdateProjection afterwards.
 */
#include <geometry/ViewFrustum.h>

#include <geometry/GeometryMath.h>

#include <algorithm>
#include <cmath>

namespace oxel::glaro::lib {

using kcore::matl::KtMatrix44_32f;
using kcore::matl::KtPoint3_32f;
using kcore::matl::KtVector3_32f;
using kcore::matl::Quaternion;

using geometry::Between;
using geometry::NormalisedUnlessTiny;
using geometry::Offset;

// UpdateProjection cannot run from here because the derived members are not yet constructed. Until
// the owner calls it, the clip and clip-eye matrices, corners and normals keep their defaults.
ViewFrustum::ViewFrustum(const KtPoint3_32f& position, float orientationX, float orientationY,
                         float orientationZ, const KtPoint3_32f& eulerAngles, float nearDistance,
                         float farDistance, std::int32_t kind)
    : near_(nearDistance), far_(farDistance), position_(position), eulerAngles_(eulerAngles), kind_(kind) {
    orientation_ = Quaternion::FromAxisAngle(KtVector3_32f(1, 0, 0), orientationX);
    orientation_ *= Quaternion::FromAxisAngle(KtVector3_32f(0, 1, 0), orientationY);
    orientation_ *= Quaternion::FromAxisAngle(KtVector3_32f(0, 0, 1), orientationZ);
    UpdateMatrices();
    position_ = kcore::matl::TransformPoint3(eyeModel_, KtPoint3_32f());
}

ViewFrustum::ViewFrustum(std::int32_t kind) : kind_(kind) {}

ViewFrustum::~ViewFrustum() = default;

// Reads position_, eulerAngles_ and orientation_, so these must be set first. With the translation
// on the left, the camera turns about its own eye point and not about the world origin. Clip-eye
// is stale after this until UpdateClipEye runs.
void ViewFrustum::UpdateMatrices() {
    KtMatrix44_32f euler;
    euler.Rotate(1, 0, 0, eulerAngles_.x);
    euler.Rotate(0, 1, 0, eulerAngles_.y);
    euler.Rotate(0, 0, 1, eulerAngles_.z);
    euler.RotateByQuaternion(orientation_);
    rotation_ = euler;
    eyeModel_ = KtMatrix44_32f::Translation(position_.x, position_.y, position_.z) * rotation_;
    eyeView_ = eyeModel_.Inverted();
}

void ViewFrustum::UpdateClipEye() {
    // The view matrix applies first, taking a world point to eye space, and then the projection.
    // Needs a current eyeView_ and clip_.
    clipEye_ = clip_ * eyeView_;
}

void ViewFrustum::SetCorners(float nearHalfWidth, float nearHalfHeight, float farHalfWidth,
                             float farHalfHeight) {
    // The columns of the eye model matrix are the camera's axes in world space. The eye looks down
    // its negative z axis, hence the minus on forward. Normalising keeps a scale in the matrix
    // from stretching the volume.
    const KtVector3_32f right = NormalisedUnlessTiny(eyeModel_.Column(0));
    const KtVector3_32f up = NormalisedUnlessTiny(eyeModel_.Column(1));
    const KtVector3_32f forward = -NormalisedUnlessTiny(eyeModel_.Column(2));
    // The centres start from position_, not from the translation in eyeModel_. After
    // SetEyeMatrices the two agree only if the position has been stored as well.
    const KtPoint3_32f nearCentre = Offset(position_, forward * near_);
    const KtPoint3_32f farCentre = Offset(position_, forward * far_);
    // The four offsets follow the Corner enumeration, so first is 0 for the near rectangle and 4
    // for the far one. ComputePlaneNormals and kPlaneReferenceCorners rely on this order.
    const auto rectangle = [&](const KtPoint3_32f& c, float w, float h, int first) {
        corners_[first + 0] = Offset(c, up * -h + right * -w);
        corners_[first + 1] = Offset(c, up * -h + right * w);
        corners_[first + 2] = Offset(c, up * h + right * w);
        corners_[first + 3] = Offset(c, up * h + right * -w);
    };
    rectangle(nearCentre, nearHalfWidth, nearHalfHeight, NearBottomLeft);
    rectangle(farCentre, farHalfWidth, farHalfHeight, FarBottomLeft);
    ComputePlaneNormals();
}

void ViewFrustum::ComputePlaneNormals() {
    const auto& c = corners_;
    const auto normal = [&](int a0, int a1, int b0, int b1) {
        return NormalisedUnlessTiny(Between(c[a1], c[a0]).Cross(Between(c[b1], c[b0])));
    };
    // Each normal is (a0 - a1) x (b0 - b1) of two edges of its face, ordered so that it points out.
    normals_[Left] = normal(NearBottomLeft, FarBottomLeft, FarTopLeft, FarBottomLeft);
    // For an unrotated box the first edge runs along -z and the second along +y, and (-z) x (+y) =
    // +x, which points out of the right face. Swapping the two edges would turn the normal
    // inwards.
    normals_[Right] = normal(FarBottomRight, NearBottomRight, NearTopRight, NearBottomRight);
    normals_[Near] = normal(NearBottomRight, NearBottomLeft, NearTopLeft, NearBottomLeft);
    normals_[Far] = normal(FarBottomLeft, FarBottomRight, FarTopRight, FarBottomRight);
    normals_[Top] = normal(NearTopRight, NearTopLeft, FarTopLeft, NearTopLeft);
    normals_[Bottom] = normal(NearBottomLeft, NearBottomRight, FarBottomRight, NearBottomRight);
}

// --- perspective ---------------------------------------------------------------------------------

PerspectiveViewFrustum::PerspectiveViewFrustum(const KtPoint3_32f& position, float orientationX,
                                               float orientationY, float orientationZ,
                                               const KtPoint3_32f& eulerAngles, float nearDistance,
                                               float farDistance, float fieldOfView, float aspect)
    : ViewFrustum(position, orientationX, orientationY, orientationZ, eulerAngles, nearDistance, farDistance,
                  PerspectiveKind),
      fieldOfView_(fieldOfView), aspect_(aspect) {}

PerspectiveViewFrustum::PerspectiveViewFrustum() : ViewFrustum(PerspectiveKind) {}

// The projection does not depend on the position, so clip_ is kept. The matrices have to be
// rebuilt before the position is read back from them, and the corners come last because they use
// both.
void PerspectiveViewFrustum::UpdatePosition(const KtPoint3_32f& position) {
    position_ = position;
    UpdateMatrices();
    position_ = kcore::matl::TransformPoint3(eyeModel_, KtPoint3_32f());
    UpdateClipEye();
    UpdateGeometry();
}

void PerspectiveViewFrustum::SetZoom(float value) {
    // With the constant as first argument, std::max also returns 0.01 for a NaN. The upper limit
    // keeps half the angle below pi / 2, beyond which the tangent turns negative.
    fieldOfView_ = std::max(0.01f, value);
    if (fieldOfView_ >= 3.1415927f)
        fieldOfView_ = 3.1315928f;
    UpdateProjection();
}

void PerspectiveViewFrustum::UpdateProjection() {
    clip_ = KtMatrix44_32f();
    if (near_ != far_ && aspect_ != 0.0f && fieldOfView_ != 0.0f) {
        const float f = 1.0f / std::tan(fieldOfView_ / 2.0f);
        // Depth maps near to -1 and far to 1. With near 1 and far 3 the third row ends in -2, -3:
        // a point at z = -1 gives 2 - 3 = -1 over w = 1, and one at z = -3 gives 6 - 3 = 3 over w
        // = 3.
        clip_ =
            KtMatrix44_32f({f / aspect_, 0, 0, 0,                                                        //
                            0, f, 0, 0,                                                                  //
                            0, 0, (near_ + far_) / (near_ - far_), 2.0f * near_ * far_ / (near_ - far_), //
                            0, 0, -1, 0});
    }
    UpdateClipEye();
    UpdateGeometry();
}

void PerspectiveViewFrustum::UpdateGeometry() {
    // The half height at a distance is that distance times tan(fov / 2). With a field of view of
    // pi / 2, aspect 2 and near 1, the near rectangle reaches 1 up and 2 sideways.
    const float t = std::tan(fieldOfView_ / 2.0f);
    const float nearHalfHeight = near_ * t;
    const float farHalfHeight = far_ * t;
    SetCorners(nearHalfHeight * aspect_, nearHalfHeight, farHalfHeight * aspect_, farHalfHeight);
}

// --- orthographic --------------------------------------------------------------------------------

OrthographicViewFrustum::OrthographicViewFrustum(const KtPoint3_32f& position, float orientationX,
                                                 float orientationY, float orientationZ,
                                                 const KtPoint3_32f& eulerAngles, float nearDistance,
                                                 float farDistance, float left, float right, float bottom,
                                                 float top)
    : ViewFrustum(position, orientationX, orientationY, orientationZ, eulerAngles, nearDistance, farDistance,
                  OrthographicKind),
      left_(left), right_(right), bottom_(bottom), top_(top) {}

OrthographicViewFrustum::OrthographicViewFrustum() : ViewFrustum(OrthographicKind) {}

void OrthographicViewFrustum::UpdatePosition(const KtPoint3_32f& position) {
    position_ = position;
    UpdateMatrices();
    UpdateClipEye();
    UpdateGeometry();
}

void OrthographicViewFrustum::SetZoom(float value) {
    // The lower limit moves with the near distance: near 0.1 gives a zoom of at least 0.11. It is
    // applied only here, so changing near later leaves zoom_ as it is.
    zoom_ = std::max(near_ + 0.01f, value);
    UpdateProjection();
}

void OrthographicViewFrustum::UpdateProjection() {
    // Zoom scales the bounds before the matrix is built. Bounds of -2 and 2 at zoom 2 become -4
    // and 4, so the x scale is 2 / 8 = 0.25 and x = 4 lands on 1.
    const float l = left_ * zoom_, r = right_ * zoom_, b = bottom_ * zoom_, t = top_ * zoom_;
    const float n = near_, f = far_;
    clip_ = KtMatrix44_32f();
    if (r != l && t != b && f != n) {
        clip_ = KtMatrix44_32f({2.0f / (r - l), 0, 0, -(r + l) / (r - l),  //
                                0, 2.0f / (t - b), 0, -(t + b) / (t - b),  //
                                0, 0, -2.0f / (f - n), -(f + n) / (f - n), //
                                0, 0, 0, 1});
    }
    UpdateClipEye();
    UpdateGeometry();
}

void OrthographicViewFrustum::UpdateGeometry() {
    const float halfHeight = (top_ * zoom_ - bottom_ * zoom_) / 2.0f;
    const float halfWidth = (right_ * zoom_ - left_ * zoom_) / 2.0f;
    // Parallel projection: the near and far rectangles have the same size.
    SetCorners(halfWidth, halfHeight, halfWidth, halfHeight);
}

} // namespace oxel::glaro::lib
