#pragma once
// The viewing volume of one camera: its placement, the five matrices that go with it, and the eight
// corners and six outward plane normals derived from them. Every change of placement, zoom or
// projection ends in UpdateGeometry, so corners and normals always match the matrices.

#include <kcore/matl/KtMatrix.h>
#include <kcore/matl/KtPoint.h>
#include <kcore/matl/KtQuaternion.h>

#include <array>
#include <cstdint>
#include <memory>

namespace oxel::glaro::lib {

class ViewFrustum {
public:
    // Projection kinds as the camera factory sets them.
    static constexpr std::int32_t PerspectiveKind = 0;
    static constexpr std::int32_t OrthographicKind = 2;

    // Corner order: near bottom-left, near bottom-right, near top-right, near top-left, then the
    // same four on the far plane.
    enum Corner : int {
        NearBottomLeft,
        NearBottomRight,
        NearTopRight,
        NearTopLeft,
        FarBottomLeft,
        FarBottomRight,
        FarTopRight,
        FarTopLeft
    };
    // Normal order.
    enum Plane : int { Left, Right, Bottom, Top, Near, Far };

    // Stores the placement, builds the orientation qx (x) qy (x) qz from the orientation angles
    // (radians, halved for the quaternions), runs UpdateMatrices and takes the position back from
    // the eye model matrix. Projection, corners and normals wait for the owner's UpdateProjection.
    ViewFrustum(const kcore::matl::KtPoint3_32f& position, float orientationX, float orientationY,
                float orientationZ, const kcore::matl::KtPoint3_32f& eulerAngles, float nearDistance,
                float farDistance, std::int32_t kind);
    // Near 0.1, far 100000, position (0, 0, 1000), no rotation, identity matrices, zero corners and
    // normals: a frustum that its owner fills in.
    explicit ViewFrustum(std::int32_t kind);
    virtual ~ViewFrustum();

    // Moves the eye; the view matrices, the clip-eye matrix and the geometry follow.
    virtual void UpdatePosition(const kcore::matl::KtPoint3_32f& position) = 0;
    // The field of view of a perspective frustum, the zoom of an orthographic one.
    virtual float Zoom() const = 0;
    virtual void SetZoom(float value) = 0;
    // Rebuilds the clip matrix and the clip-eye matrix, then the geometry.
    virtual void UpdateProjection() = 0;
    // Rebuilds the corners from the eye model matrix, then the plane normals.
    virtual void UpdateGeometry() = 0;

    // Rotation = Rx . Ry . Rz (Euler angles) . R(orientation); eye model = T(position) . rotation;
    // eye view = its inverse. Leaves the projection and the geometry to the caller.
    void UpdateMatrices();
    // The six outward unit normals from the corners.
    void ComputePlaneNormals();

    float NearDistance() const { return near_; }
    float FarDistance() const { return far_; }
    void SetNearDistance(float distance) { near_ = distance; }
    void SetFarDistance(float distance) { far_ = distance; }
    const kcore::matl::KtPoint3_32f& Position() const { return position_; }
    // Stores the position alone; the matrices are not touched.
    void SetPosition(const kcore::matl::KtPoint3_32f& position) { position_ = position; }
    const kcore::matl::KtQuaternion_32f& Orientation() const { return orientation_; }
    const kcore::matl::KtPoint3_32f& EulerAngles() const { return eulerAngles_; }
    void SetEulerAngles(const kcore::matl::KtPoint3_32f& angles) { eulerAngles_ = angles; }
    std::int32_t Kind() const { return kind_; }

    const kcore::matl::KtMatrix44_32f& RotationMatrix() const { return rotation_; }
    const kcore::matl::KtMatrix44_32f& ClipMatrix() const { return clip_; }
    const kcore::matl::KtMatrix44_32f& EyeMatrixView() const { return eyeView_; }
    const kcore::matl::KtMatrix44_32f& EyeMatrixModel() const { return eyeModel_; }
    const kcore::matl::KtMatrix44_32f& ClipEyeMatrix() const { return clipEye_; }
    // Replaces both eye matrices as they are given (a camera placed by a layer's world matrix).
    void SetEyeMatrices(const kcore::matl::KtMatrix44_32f& view, const kcore::matl::KtMatrix44_32f& model) {
        eyeView_ = view;
        eyeModel_ = model;
    }

    const std::array<kcore::matl::KtPoint3_32f, 8>& Corners() const { return corners_; }
    const std::array<kcore::matl::KtVector3_32f, 6>& PlaneNormals() const { return normals_; }

protected:
    // Clip-eye = clip . eye view.
    void UpdateClipEye();
    // The corners for the half extents of the near and far rectangles, centred on the viewing axis.
    void SetCorners(float nearHalfWidth, float nearHalfHeight, float farHalfWidth, float farHalfHeight);

    float near_ = 0.1f;
    float far_ = 100000.0f;
    kcore::matl::KtPoint3_32f position_{0.0f, 0.0f, 1000.0f};
    kcore::matl::KtQuaternion_32f orientation_{1.0f, 0.0f, 0.0f, 0.0f};
    kcore::matl::KtPoint3_32f eulerAngles_{};
    kcore::matl::KtMatrix44_32f rotation_;
    std::int32_t kind_ = PerspectiveKind;
    kcore::matl::KtMatrix44_32f clip_;
    kcore::matl::KtMatrix44_32f eyeView_;
    kcore::matl::KtMatrix44_32f eyeModel_;
    kcore::matl::KtMatrix44_32f clipEye_;
    std::array<kcore::matl::KtPoint3_32f, 8> corners_{};
    std::array<kcore::matl::KtVector3_32f, 6> normals_{};
};

// A vertical field of view (radians) and an aspect ratio (width over height, pixel aspect included).
class PerspectiveViewFrustum : public ViewFrustum {
public:
    PerspectiveViewFrustum(const kcore::matl::KtPoint3_32f& position, float orientationX, float orientationY,
                           float orientationZ, const kcore::matl::KtPoint3_32f& eulerAngles,
                           float nearDistance, float farDistance, float fieldOfView, float aspect);
    // The default frustum of ViewFrustum(kind 0) with no field of view and no aspect yet.
    PerspectiveViewFrustum();

    // Position stored, matrices updated, then the position taken back from the eye model matrix.
    void UpdatePosition(const kcore::matl::KtPoint3_32f& position) override;
    float Zoom() const override { return fieldOfView_; }
    // Field of view = max(0.01, value), and pi - 0.01 for pi or more.
    void SetZoom(float value) override;
    // The perspective matrix with f = 1 / tan(fov / 2); the identity when near equals far or the
    // aspect or the field of view is zero.
    void UpdateProjection() override;
    void UpdateGeometry() override;

    float FieldOfView() const { return fieldOfView_; }
    float Aspect() const { return aspect_; }
    void SetFieldOfView(float fieldOfView) { fieldOfView_ = fieldOfView; }
    void SetAspect(float aspect) { aspect_ = aspect; }

private:
    float fieldOfView_ = 0.0f;
    float aspect_ = 0.0f;
};

// A box given by left, right, bottom and top at zoom 1; the zoom multiplies all four, so zoom 2
// shows twice as much.
class OrthographicViewFrustum : public ViewFrustum {
public:
    OrthographicViewFrustum(const kcore::matl::KtPoint3_32f& position, float orientationX, float orientationY,
                            float orientationZ, const kcore::matl::KtPoint3_32f& eulerAngles,
                            float nearDistance, float farDistance, float left, float right, float bottom,
                            float top);
    // The default frustum of ViewFrustum(kind 2) with an empty box.
    OrthographicViewFrustum();

    // Keeps the position given.
    void UpdatePosition(const kcore::matl::KtPoint3_32f& position) override;
    float Zoom() const override { return zoom_; }
    // Zoom = max(near + 0.01, value).
    void SetZoom(float value) override;
    // The OpenGL box projection of the zoomed bounds; the identity when left equals right, bottom
    // equals top or near equals far.
    void UpdateProjection() override;
    void UpdateGeometry() override;

    float LeftBound() const { return left_; }
    float RightBound() const { return right_; }
    float BottomBound() const { return bottom_; }
    float TopBound() const { return top_; }

private:
    float left_ = 0.0f;
    float right_ = 0.0f;
    float bottom_ = 0.0f;
    float top_ = 0.0f;
    float zoom_ = 1.0f;
};

using ViewFrustumPtr = std::shared_ptr<ViewFrustum>;

// The reference corner of each plane in the normal order: a point the plane passes through.
inline constexpr std::array<int, 6> kPlaneReferenceCorners = {0, 1, 0, 2, 0, 4};

} // namespace oxel::glaro::lib
