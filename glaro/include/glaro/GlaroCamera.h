#pragma once
// The camera through which a view looks at a composition: the viewer's free orthographic and
// perspective cameras, and the camera of a camera layer at one moment. Copies share one render
// camera. Matrices are row-major for column vectors (kcore::matl::KtMatrix).

#include <glaro/GlaroApi.h>

#include <kcore/matl/KtMatrix.h>
#include <kcore/matl/KtPoint.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace oxel::project {
class CameraLayer;
class Project;
} // namespace oxel::project

namespace oxel::glaro {

namespace lib {
struct Camera;
class ViewFrustum;
} // namespace lib

enum GlaroCameraType : std::int32_t { Perspective = 0, Orthographic = 1 };

class GlaroCamera;
using GlaroCameraPtr = std::shared_ptr<GlaroCamera>;

class GLARO_API GlaroCamera {
public:
    // Orthographic: the box (left x pixel aspect, right x pixel aspect, bottom, top) at zoom 1.
    static GlaroCameraPtr Create(const kcore::matl::KtPoint3_32f& position,
                                 const kcore::matl::KtPoint3_32f& orientationAngles,
                                 const kcore::matl::KtPoint3_32f& eulerAngles, float left, float right,
                                 float bottom, float top, float nearDistance, float farDistance,
                                 std::uint32_t imagePlaneWidth, std::uint32_t imagePlaneHeight,
                                 float pixelAspectRatio);
    // Perspective: the vertical field of view in radians and aspect x pixel aspect.
    static GlaroCameraPtr Create(const kcore::matl::KtPoint3_32f& position,
                                 const kcore::matl::KtPoint3_32f& orientationAngles,
                                 const kcore::matl::KtPoint3_32f& eulerAngles, float nearDistance,
                                 float farDistance, float aspect, float fieldOfView,
                                 std::uint32_t imagePlaneWidth, std::uint32_t imagePlaneHeight,
                                 float pixelAspectRatio);
    // The camera of a camera layer at frame x milliseconds per frame (truncated): placed by the
    // layer's world matrix (identity when it is singular), lens and field of view from "zoom",
    // "aperture", "focusDistance" and "blurDoF". Throws what the layer's evaluation throws.
    static GlaroCameraPtr Create(std::uint32_t imagePlaneWidth, std::uint32_t imagePlaneHeight,
                                 float pixelAspectRatio, const std::shared_ptr<project::CameraLayer>& layer,
                                 const std::shared_ptr<project::Project>& project, int frame,
                                 double millisecondsPerFrame);

    GlaroCamera(const GlaroCamera& other);
    GlaroCamera& operator=(const GlaroCamera& other);
    ~GlaroCamera();

    // -1 for an empty handle, 0 otherwise.
    static int IsNull(const GlaroCameraPtr& camera) { return camera ? 0 : -1; }
    static float HorizontalFilmSize() { return 36.0f; }
    static float GetPixelsPerMM() { return 2.8352f; }

    const kcore::matl::KtPoint3_32f& Position() const;
    const kcore::matl::KtPoint3_32f& EulerAngles() const;
    const kcore::matl::KtMatrix44_32f& RotationMatrix() const;
    const kcore::matl::KtMatrix44_32f& EyeMatrixModel() const;
    const kcore::matl::KtMatrix44_32f& EyeMatrixView() const;
    const kcore::matl::KtMatrix44_32f& ClipMatrix() const;
    const kcore::matl::KtMatrix44_32f& ClipEyeMatrix() const;
    // (0, 0, -1), (1, 0, 0) and (0, 1, 0) turned by the eye model matrix's normalised axes.
    kcore::matl::KtVector3_32f HeadingVector() const;
    kcore::matl::KtVector3_32f RightVector() const;
    kcore::matl::KtVector3_32f UpVector() const;
    GlaroCameraType GetCameraType() const;
    float Zoom() const;
    std::uint32_t ImagePlaneWidth() const;
    std::uint32_t ImagePlaneHeight() const;
    // More than 0.001 inside the near plane and the far plane.
    bool BetweenNearAndFarClipPlanes(const kcore::matl::KtPoint3_32f& point) const;
    // More than 0.001 inside the near plane.
    bool IsInFrontNearClipPlane(const kcore::matl::KtPoint3_32f& point) const;
    // The outline as 12 segments of two points (72 floats): the near rectangle, the far rectangle,
    // then the side edges N0-F0, N3-F3, N1-F1, N2-F2.
    std::vector<float> FrustumGeometryWorldSpace() const;
    // The same segments through m with the divide by w, in pixels of width x height, z 0.
    std::vector<float> FrustumGeometryScreenSpace(std::uint32_t width, std::uint32_t height,
                                                  const kcore::matl::KtMatrix44_32f& m) const;

    void UpdatePosition(const kcore::matl::KtPoint3_32f& position);
    // Turns the camera in place: the position is kept.
    void SetEulerAngles(const kcore::matl::KtPoint3_32f& angles);
    void SetZoom(float zoom);
    // Clips the segment against the plane through the camera normal to the heading: the end behind
    // it moves onto the segment one unit in front of that plane. False, with the points unchanged,
    // when both ends are behind, or the segment is (nearly) parallel to the plane or does not cross
    // it; true, unchanged, when both are in front.
    bool ClipLineSegmentNearPlane(kcore::matl::KtPoint3_32f& p0, kcore::matl::KtPoint3_32f& p1) const;

    // The new position of a camera turned about pivot by yaw and pitch x upSign (radians). An orbit
    // that starts on or would pass over the axis `up` through the pivot crosses over it, negates
    // upSign and continues on the other side. The distance to the pivot is kept.
    static kcore::matl::KtPoint3_32f OrbitCamera(const kcore::matl::KtPoint3_32f& position,
                                                 const kcore::matl::KtPoint3_32f& pivot, float yaw,
                                                 float pitch, int& upSign,
                                                 const kcore::matl::KtVector3_32f& up);
    // The rotation that turns the camera's -z axis towards `to` seen from `from`, upright for the
    // world's y axis; the identity when the two points are equal. No translation.
    static kcore::matl::KtMatrix44_32f AutoOrientMatrix(const kcore::matl::KtPoint3_32f& from,
                                                        const kcore::matl::KtPoint3_32f& to);

    // The engine's render camera and its frustum.
    GLARO_HIDDEN const std::shared_ptr<lib::Camera>& RenderCamera() const;
    GLARO_HIDDEN const std::shared_ptr<lib::ViewFrustum>& Frustum() const;

private:
    GLARO_HIDDEN explicit GlaroCamera(const std::shared_ptr<lib::Camera>& camera);

    struct Record;
    std::unique_ptr<Record> record_;
};

} // namespace oxel::glaro
