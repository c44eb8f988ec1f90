/*
 * Builds the matrix that places one transformation sample of a triangle list and, for mode 1 lists
 * seen by a camera, turns the result towards that camera. SampleMatrix places the layer quad with
 * the sample's model matrix, takes a frame from the placed corners, gets a turn about their
 * centroid from FaceCameraMatrix and multiplies the two. The overloads that take GlaroCamera
 * handles unwrap the frustum and forward; no state is kept between calls.
 */
#include <geometry/CameraFacing.h>

#include <geometry/GeometryMath.h>

namespace oxel::glaro::lib {

using geometry::Between;
using geometry::NormalisedUnlessTiny;
using kcore::matl::KtMatrix44_32f;
using kcore::matl::KtPoint3_32f;
using kcore::matl::KtVector3_32f;

namespace {

KtVector3_32f CameraDirection(const KtMatrix44_32f& model, KtVector3_32f v) {
    kcore::matl::RotateDirection(model, v);
    return v;
}

} // namespace

// Corners (0,0,0), (2,0,0), (0,1,0), (2,1,0) give the centroid (1, 0.5, 0), the normal (0,0,1) and
// the up direction (0,1,0).
QuadFrame FrameOfQuad(const std::array<KtPoint3_32f, 4>& w) {
    QuadFrame frame;
    frame.centroid = (w[0] + w[1] + w[2] + w[3]) * 0.25f;
    frame.normal = NormalisedUnlessTiny(Between(w[0], w[1]).Cross(Between(w[0], w[2])));
    frame.up = NormalisedUnlessTiny(Between(w[0], w[2]));
    return frame;
}

KtMatrix44_32f& FaceCameraMatrix(KtMatrix44_32f& out, const ViewFrustum& camera, std::int32_t orientUpright,
                                 std::int32_t orientMode, const KtPoint3_32f& centroid,
                                 const KtVector3_32f& normal, const KtVector3_32f& up, float rotation,
                                 int faceMode) {
    out = KtMatrix44_32f();
    if (normal.IsTiny())
        return out;
    const KtMatrix44_32f& model = camera.EyeMatrixModel();
    KtVector3_32f targetUp = CameraDirection(model, KtVector3_32f(0, 1, 0));
    if (orientUpright == 1 && faceMode == 1) {
        // The quad's own up as seen on screen, so that an upright billboard keeps its tilt.
        const KtVector3_32f right = NormalisedUnlessTiny(CameraDirection(model, KtVector3_32f(1, 0, 0)));
        const KtVector3_32f cameraUp = NormalisedUnlessTiny(CameraDirection(model, KtVector3_32f(0, 1, 0)));
        // Drops the part of up that points along the view: with an unturned camera, up (0, 0.6,
        // 0.8) becomes (0, 0.6, 0) and then (0,1,0). An up that points straight along the view
        // leaves nothing, and the camera's own up stands in.
        const KtVector3_32f onScreen = right * up.Dot(right) + cameraUp * up.Dot(cameraUp);
        targetUp = onScreen.IsTiny() ? CameraDirection(model, KtVector3_32f(0, 1, 0))
                                     : NormalisedUnlessTiny(onScreen);
    }
    // Mode 0 gets neither turn nor spin. A mode other than 0 or 1 skips both turns but still
    // reaches the spin below.
    if (orientMode == 0)
        return out;
    KtMatrix44_32f m;
    if (orientMode == 1 && faceMode == 1) {
        const KtVector3_32f toCamera = -CameraDirection(model, KtVector3_32f(0, 0, -1));
        KtMatrix44_32f r1;
        RotationBetween(r1, centroid, normal, toCamera);
        KtVector3_32f up1 = up;
        // The first turn also carries the quad's up along, so the second must start from the
        // carried up, not from the original one.
        kcore::matl::RotateDirection(r1, up1);
        RotationBetween(m, centroid, up1, targetUp);
        m *= r1;
    } else if (orientMode == 1) {
        const KtVector3_32f toCamera = NormalisedUnlessTiny(Between(centroid, camera.Position()));
        RotationBetween(m, centroid, normal, toCamera);
    }
    if (orientUpright != 1)
        m *= AxisAngleRotation(centroid, normal, rotation);
    out = m;
    return out;
}

KtMatrix44_32f& FaceCameraMatrix(KtMatrix44_32f& out, const GlaroCamera& camera, std::int32_t orientUpright,
                                 std::int32_t orientMode, const KtPoint3_32f& centroid,
                                 const KtVector3_32f& normal, const KtVector3_32f& up, float rotation,
                                 int faceMode) {
    return FaceCameraMatrix(out, *camera.Frustum(), orientUpright, orientMode, centroid, normal, up, rotation,
                            faceMode);
}

void SampleMatrix(const TriangleList& list, KtMatrix44_32f& out, const ViewFrustum* camera,
                  std::size_t sample, const std::array<KtPoint3_32f, 4>& corners) {
    const KtMatrix44_32f& model = list.geometry.modelMatrices.at(sample);
    if (list.mode != 1 || camera == nullptr) {
        out = model;
        return;
    }
    std::array<KtPoint3_32f, 4> placed;
    for (int i = 0; i < 4; ++i)
        placed[i] = kcore::matl::TransformPoint3(model, corners[i]);
    const QuadFrame frame = FrameOfQuad(placed);
    FaceCameraMatrix(out, *camera, list.orientUpright, list.orientMode, frame.centroid, frame.normal,
                     frame.up, list.geometry.rotation, 1);
    // The model matrix is read again here, after out was overwritten, so out must not be the
    // list's own matrix.
    out *= model;
}

void SampleMatrix(const TriangleList& list, KtMatrix44_32f& out, const std::vector<GlaroCameraPtr>& cameras,
                  std::size_t sample, const std::array<KtPoint3_32f, 4>& corners) {
    const GlaroCameraPtr none;
    const GlaroCameraPtr& handle = cameras.empty() ? none : cameras.at(sample);
    SampleMatrix(list, out, handle ? handle->Frustum().get() : nullptr, sample, corners);
}

} // namespace oxel::glaro::lib
