/*
 * Implements the render camera: three Create overloads build a Camera with its view frustum, from
 * orthographic bounds, from a field of view, or from a project's camera layer at a given frame.
 * The accessors and setters forward to that frustum, whose matrices, position and projection have
 * to be kept in step, so changes to it follow a set order. Further methods answer clip-plane
 * questions, draw the frustum outline and cut line segments at the eye. AutoOrientMatrix and
 * OrbitCamera work from their arguments alone.
 */
#include <glaro/GlaroCamera.h>

#include <geometry/Camera.h>
#include <geometry/GeometryMath.h>

#include <project/CameraLayer.h>
#include <project/CompositionAsset.h>
#include <project/Project.h>
#include <project/PropertyKeys.h>
#include <project/PropertyManager.h>

#include <boost/variant/get.hpp>

#include <algorithm>
#include <cmath>

namespace oxel::glaro {

using kcore::matl::KtMatrix44_32f;
using kcore::matl::KtPoint3_32f;
using kcore::matl::KtVector3_32f;
using lib::ViewFrustum;

using lib::geometry::Between;
using lib::geometry::NormalisedUnlessTiny;
using lib::geometry::Offset;

namespace {

KtVector3_32f Turned(const KtMatrix44_32f& m, KtVector3_32f v) {
    kcore::matl::RotateDirection(m, v);
    return v;
}

// The camera-to-world rotation whose -z axis is the unit direction d, upright for the world's y.
KtMatrix44_32f LookAlong(const KtVector3_32f& d) {
    // The transpose of a rotation is its inverse, which turns the world-to-camera matrix into a
    // camera-to-world one.
    return kcore::matl::LookAt(d, KtVector3_32f(0, 1, 0)).Transposed();
}

// The rotation by angle about the unit axis through the origin.
KtVector3_32f RotatedAbout(const KtVector3_32f& v, const KtVector3_32f& axis, float angle) {
    const KtMatrix44_32f r =
        KtMatrix44_32f::AxisRotation(axis, float(std::sin(double(angle))), float(std::cos(double(angle))));
    return KtVector3_32f(r(0, 0) * v.x + r(0, 1) * v.y + r(0, 2) * v.z,
                         r(1, 0) * v.x + r(1, 1) * v.y + r(1, 2) * v.z,
                         r(2, 0) * v.x + r(2, 1) * v.y + r(2, 2) * v.z);
}

// Within 0.01 per component of the world's vertical axis: no look-at frame can be trusted there.
bool NearVertical(const KtVector3_32f& d) {
    return std::fabs(d.x) <= 0.01f && std::fabs(d.z) <= 0.01f && std::fabs(std::fabs(d.y) - 1.0f) <= 0.01f;
}

// One orbit step: the direction from the pivot turned by yaw about the look-at frame's vertical axis
// and by pitch about its horizontal axis, at the old distance.
KtVector3_32f OrbitStep(const KtVector3_32f& direction, float yaw, float pitch, bool& degenerate) {
    degenerate = direction.IsTiny() || NearVertical(direction);
    if (degenerate)
        return direction;
    // The frame looks from the camera to the pivot. Both axes are taken before the step, and the
    // pitch is applied first, so the yaw turns the pitched direction about the old vertical axis.
    const KtMatrix44_32f frame = LookAlong(-direction);
    const KtVector3_32f horizontal = frame.Column(0);
    const KtVector3_32f vertical = frame.Column(1);
    if (horizontal.IsTiny() || vertical.IsTiny()) {
        degenerate = true;
        return direction;
    }
    return RotatedAbout(RotatedAbout(direction, horizontal, pitch), vertical, yaw);
}

// The angle between two unit vectors in radians.
float AngleOf(const KtVector3_32f& a, const KtVector3_32f& b) {
    // Rounding can push the dot product of two unit vectors just past 1, where acos would return
    // NaN; hence the clamp.
    return float(std::acos(std::clamp(double(a.Dot(b)), -1.0, 1.0)));
}

// Whether the arc of the great circle from a to b (unit vectors) comes within `limit` radians of the
// unit axis or of its opposite.
bool ArcNearAxis(const KtVector3_32f& a, const KtVector3_32f& b, const KtVector3_32f& axis, float limit) {
    for (const KtVector3_32f pole : {axis, -axis}) {
        if (AngleOf(a, pole) <= limit || AngleOf(b, pole) <= limit)
            return true;
        const KtVector3_32f n = a.Cross(b);
        // Equal or opposite ends span no plane, so the end tests above have to decide alone.
        if (n.IsTiny())
            continue;
        const KtVector3_32f unitNormal = n * (1.0f / n.Length());
        // The point of the circle nearest the pole, when it lies between a and b on the arc.
        const KtVector3_32f nearest = pole - unitNormal * pole.Dot(unitNormal);
        // The pole stands square to the circle's plane here: the whole circle is 90 degrees away
        // from it.
        if (nearest.IsTiny())
            continue;
        const KtVector3_32f c = nearest * (1.0f / nearest.Length());
        // c lies on the arc when the turns a to c and c to b both go the same way as a to b. For a
        // (1,0,0), b (0,1,0) and c halfway between them, both products are positive; for the
        // opposite c both are negative.
        const bool onArc = a.Cross(c).Dot(n) >= 0.0f && c.Cross(b).Dot(n) >= 0.0f;
        if (onArc && AngleOf(c, pole) <= limit)
            return true;
    }
    return false;
}

} // namespace

struct GlaroCamera::Record {
    lib::CameraPtr camera;
};

// The accessors dereference the camera and its frustum unchecked, so neither may be null.
GlaroCamera::GlaroCamera(const lib::CameraPtr& camera) : record_(std::make_unique<Record>(Record{camera})) {}
// Copies the record but not the Camera it points to: both objects then share one frustum, and
// SetZoom on one shows in the other.
GlaroCamera::GlaroCamera(const GlaroCamera& other) : record_(std::make_unique<Record>(*other.record_)) {}
GlaroCamera& GlaroCamera::operator=(const GlaroCamera& other) {
    *record_ = *other.record_;
    return *this;
}
GlaroCamera::~GlaroCamera() = default;

GlaroCameraPtr GlaroCamera::Create(const KtPoint3_32f& position, const KtPoint3_32f& orientationAngles,
                                   const KtPoint3_32f& eulerAngles, float left, float right, float bottom,
                                   float top, float nearDistance, float farDistance,
                                   std::uint32_t imagePlaneWidth, std::uint32_t imagePlaneHeight,
                                   float pixelAspectRatio) {
    auto camera = std::make_shared<lib::Camera>();
    // The pixel aspect ratio widens the horizontal bounds alone: -960 to 960 at a ratio of 2
    // becomes -1920 to 1920.
    camera->frustum = std::make_shared<lib::OrthographicViewFrustum>(
        position, orientationAngles.x, orientationAngles.y, orientationAngles.z, eulerAngles, nearDistance,
        farDistance, left * pixelAspectRatio, right * pixelAspectRatio, bottom, top);
    camera->frustum->UpdateProjection();
    camera->pixelAspectRatio = pixelAspectRatio;
    camera->imagePlaneWidth = imagePlaneWidth;
    camera->imagePlaneHeight = imagePlaneHeight;
    return GlaroCameraPtr(new GlaroCamera(camera));
}

GlaroCameraPtr GlaroCamera::Create(const KtPoint3_32f& position, const KtPoint3_32f& orientationAngles,
                                   const KtPoint3_32f& eulerAngles, float nearDistance, float farDistance,
                                   float aspect, float fieldOfView, std::uint32_t imagePlaneWidth,
                                   std::uint32_t imagePlaneHeight, float pixelAspectRatio) {
    auto camera = std::make_shared<lib::Camera>();
    // The field of view goes in as given; the limits applied to a camera layer do not hold here.
    camera->frustum = std::make_shared<lib::PerspectiveViewFrustum>(
        position, orientationAngles.x, orientationAngles.y, orientationAngles.z, eulerAngles, nearDistance,
        farDistance, fieldOfView, aspect * pixelAspectRatio);
    camera->frustum->UpdateProjection();
    camera->pixelAspectRatio = pixelAspectRatio;
    camera->imagePlaneWidth = imagePlaneWidth;
    camera->imagePlaneHeight = imagePlaneHeight;
    return GlaroCameraPtr(new GlaroCamera(camera));
}

// Layer and project are dereferenced at once and must not be null.
GlaroCameraPtr GlaroCamera::Create(std::uint32_t imagePlaneWidth, std::uint32_t imagePlaneHeight,
                                   float pixelAspectRatio, const std::shared_ptr<project::CameraLayer>& layer,
                                   const std::shared_ptr<project::Project>& project, int frame,
                                   double millisecondsPerFrame) {
    // Truncates towards zero: frame 10 at 33.3667 ms per frame is 333.667 ms and is evaluated at
    // 333.
    const int time = int(double(frame) * millisecondsPerFrame);
    auto camera = std::make_shared<lib::Camera>();
    camera->pixelAspectRatio = pixelAspectRatio;
    camera->imagePlaneWidth = imagePlaneWidth;
    camera->imagePlaneHeight = imagePlaneHeight;
    camera->depthOfField = layer->HasDepthOfField();

    const KtMatrix44_32f world = layer->WorldTransformationAtTime(time, project, false);
    // A layer whose transformation cannot be inverted, for example one scaled to zero, is viewed
    // through the identity instead.
    const KtMatrix44_32f view = world.IsInvertible() ? world.Inverted() : KtMatrix44_32f();

    const auto composition = layer->ParentComposition(project->Assets());
    const auto value = [&](const char* key) {
        // boost::get throws boost::bad_get when the property's value does not hold a float.
        return boost::get<float>(
            layer->Animation().ValueAtTime(key, time, project->ExpressionEngine(), composition));
    };
    const float pixelsPerMM = GetPixelsPerMM();
    const float aperture = value(project::keys::kAperture) / pixelsPerMM;
    const float zoom = value(project::keys::kZoom) / pixelsPerMM;
    camera->focusDistance = value(project::keys::kFocusDistance) / pixelsPerMM;
    camera->blur = value(project::keys::kBlurDoF) / 100.0f;

    const float height = float(imagePlaneHeight);
    // A picture of zero height gets aspect 0 rather than a division by zero; the film width is
    // then 0 too, and so is the focal length.
    const float aspect = imagePlaneHeight == 0 ? 0.0f : pixelAspectRatio * float(imagePlaneWidth) / height;
    const float filmHeight = height / pixelsPerMM;
    const float filmWidth = aspect * filmHeight;
    // Scales the zoom from the picture's width to the film's: on a 36 mm film, a zoom of 100 mm
    // over a picture 72 mm wide gives 50 mm. With an aperture of 25 mm the f-number is then 2.
    camera->focalLength =
        (filmWidth == 0.0f || zoom == 0.0f) ? 0.0f : HorizontalFilmSize() * zoom / filmWidth;
    camera->fNumber = aperture == 0.0f ? 0.0f : camera->focalLength / aperture;

    // The vertical angle, from half the picture height over the zoom: a height of 200 mm at a zoom
    // of 100 mm gives 2 atan(1), about 1.571 radians. The value for zero zoom is raised to 0.05 by
    // the next step.
    float fieldOfView =
        zoom != 0.0f ? float(2.0 * std::atan(0.5 * double(filmHeight) / double(zoom))) : 0.001f;
    // Also catches a negative zoom, whose angle is negative. The upper limit stays 0.01 below pi,
    // so that the tangent of half the angle remains finite.
    fieldOfView = std::max(fieldOfView, 0.05f);
    if (fieldOfView >= 3.1415927f)
        fieldOfView = 3.1315927f;

    auto frustum = std::make_shared<lib::PerspectiveViewFrustum>();
    frustum->SetFieldOfView(fieldOfView);
    frustum->SetAspect(aspect);
    frustum->SetEyeMatrices(view, view.IsInvertible() ? view.Inverted() : KtMatrix44_32f());
    frustum->SetNearDistance(layer->NearClip());
    frustum->UpdateProjection();
    frustum->SetFarDistance(layer->FarClip());
    frustum->UpdateProjection();
    // The eye is the camera-space origin taken through the model matrix, so this has to follow
    // SetEyeMatrices. The projection is then updated once more for the new position.
    frustum->SetPosition(kcore::matl::TransformPoint3(frustum->EyeMatrixModel(), KtPoint3_32f()));
    frustum->UpdateProjection();
    camera->frustum = frustum;
    return GlaroCameraPtr(new GlaroCamera(camera));
}

const lib::CameraPtr& GlaroCamera::RenderCamera() const {
    return record_->camera;
}
const lib::ViewFrustumPtr& GlaroCamera::Frustum() const {
    return record_->camera->frustum;
}

const KtPoint3_32f& GlaroCamera::Position() const {
    return Frustum()->Position();
}
const KtPoint3_32f& GlaroCamera::EulerAngles() const {
    return Frustum()->EulerAngles();
}
const KtMatrix44_32f& GlaroCamera::RotationMatrix() const {
    return Frustum()->RotationMatrix();
}
const KtMatrix44_32f& GlaroCamera::EyeMatrixModel() const {
    return Frustum()->EyeMatrixModel();
}
const KtMatrix44_32f& GlaroCamera::EyeMatrixView() const {
    return Frustum()->EyeMatrixView();
}
const KtMatrix44_32f& GlaroCamera::ClipMatrix() const {
    return Frustum()->ClipMatrix();
}
const KtMatrix44_32f& GlaroCamera::ClipEyeMatrix() const {
    return Frustum()->ClipEyeMatrix();
}
KtVector3_32f GlaroCamera::HeadingVector() const {
    // The camera looks along the -z axis of its own space; the model matrix turns that axis into
    // the world.
    return Turned(EyeMatrixModel(), KtVector3_32f(0, 0, -1));
}
KtVector3_32f GlaroCamera::RightVector() const {
    return Turned(EyeMatrixModel(), KtVector3_32f(1, 0, 0));
}
KtVector3_32f GlaroCamera::UpVector() const {
    return Turned(EyeMatrixModel(), KtVector3_32f(0, 1, 0));
}
GlaroCameraType GlaroCamera::GetCameraType() const {
    // A frustum kind other than perspective is reported as orthographic.
    return Frustum()->Kind() != ViewFrustum::PerspectiveKind ? Orthographic : Perspective;
}
float GlaroCamera::Zoom() const {
    return Frustum()->Zoom();
}
std::uint32_t GlaroCamera::ImagePlaneWidth() const {
    return record_->camera->imagePlaneWidth;
}
std::uint32_t GlaroCamera::ImagePlaneHeight() const {
    return record_->camera->imagePlaneHeight;
}

bool GlaroCamera::IsInFrontNearClipPlane(const KtPoint3_32f& point) const {
    const auto& f = *Frustum();
    // The near and far tests both take the negative side as inside, so the plane normals point out
    // of the frustum. One corner serves as a point of the plane. A point within 0.001 of the plane
    // does not count as inside.
    return f.PlaneNormals()[ViewFrustum::Near].Dot(Between(f.Corners()[ViewFrustum::NearBottomLeft], point)) <
           -0.001f;
}

bool GlaroCamera::BetweenNearAndFarClipPlanes(const KtPoint3_32f& point) const {
    // The side planes are not tested: a point far off to the left still passes if its depth fits.
    const auto& f = *Frustum();
    return IsInFrontNearClipPlane(point) &&
           f.PlaneNormals()[ViewFrustum::Far].Dot(Between(f.Corners()[ViewFrustum::FarBottomLeft], point)) <
               -0.001f;
}

namespace {
// The outline's segments as pairs of corner indices.
constexpr int kOutline[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6},
                                 {6, 7}, {7, 4}, {0, 4}, {3, 7}, {1, 5}, {2, 6}};
} // namespace

std::vector<float> GlaroCamera::FrustumGeometryWorldSpace() const {
    const auto& corners = Frustum()->Corners();
    std::vector<float> out;
    // 12 segments with 2 ends of 3 coordinates make 72 floats.
    out.reserve(72);
    for (const auto& segment : kOutline)
        for (const int i : segment)
            out.insert(out.end(), {corners[i].x, corners[i].y, corners[i].z});
    return out;
}

std::vector<float> GlaroCamera::FrustumGeometryScreenSpace(std::uint32_t width, std::uint32_t height,
                                                           const KtMatrix44_32f& m) const {
    const auto& corners = Frustum()->Corners();
    std::vector<float> out;
    out.reserve(72);
    for (const auto& segment : kOutline) {
        for (const int i : segment) {
            // m must bring the visible range to -1..1: at width 1920, x = 0 lands on 960 and x =
            // -1 on 0. y is not flipped, and corners outside the range are not clipped, so they
            // land outside the picture.
            const KtPoint3_32f p = kcore::matl::TransformPoint3(m, corners[i]);
            out.insert(out.end(),
                       {(p.x + 1.0f) * float(width) / 2.0f, (p.y + 1.0f) * float(height) / 2.0f, 0.0f});
        }
    }
    return out;
}

void GlaroCamera::UpdatePosition(const KtPoint3_32f& position) {
    Frustum()->UpdatePosition(position);
}

void GlaroCamera::SetEulerAngles(const KtPoint3_32f& angles) {
    ViewFrustum& f = *Frustum();
    f.SetEulerAngles(angles);
    f.UpdateMatrices();
    // The matrices must be rebuilt from the new angles first, since the position is read back from
    // the model matrix. Otherwise Position would disagree with the matrices.
    f.SetPosition(kcore::matl::TransformPoint3(f.EyeMatrixModel(), KtPoint3_32f()));
    f.UpdateProjection();
}

void GlaroCamera::SetZoom(float zoom) {
    Frustum()->SetZoom(zoom);
}

// The cutting plane runs through the eye, square to the heading; the near distance plays no part.
// Returns false when nothing of the segment is kept, and leaves both points alone when both lie in
// front.
bool GlaroCamera::ClipLineSegmentNearPlane(KtPoint3_32f& p0, KtPoint3_32f& p1) const {
    const KtVector3_32f h = HeadingVector();
    const KtPoint3_32f& eye = Position();
    // A point level with the eye, or at most 0.001 in front, counts as behind.
    const bool front0 = h.Dot(Between(eye, p0)) > 0.001f;
    const bool front1 = h.Dot(Between(eye, p1)) > 0.001f;
    if (front0 == front1)
        return front0;
    const KtVector3_32f d = Between(p0, p1);
    const float denominator = d.Dot(h);
    const float numerator = h.Dot(Between(eye, p0));
    // A segment almost parallel to the plane has no dependable crossing and is rejected.
    if (std::fabs(denominator) <= 0.001f)
        return false;
    const float t = -numerator / denominator;
    if (t < -1e-6f || t > 1.000001f)
        return false;
    const KtPoint3_32f crossing = kcore::matl::Saxpy(t, d, p0);
    const KtVector3_32f u = NormalisedUnlessTiny(d);
    // The end behind the eye moves to one unit in front of the crossing, measured along the
    // segment, so it does not sit in the eye's plane itself. With the eye at the origin looking
    // along -z, p0 (0,0,-5) and p1 (0,0,3) give t = 5/8, a crossing at z = 0 and a new p1 of
    // (0,0,-1).
    if (front0)
        p1 = Offset(crossing, -u);
    else
        p0 = Offset(crossing, u);
    return true;
}

KtMatrix44_32f GlaroCamera::AutoOrientMatrix(const KtPoint3_32f& from, const KtPoint3_32f& to) {
    // Coincident points give no direction to look along, so the result is the identity.
    if (kcore::matl::IsEqualToLarger(from.x, to.x) && kcore::matl::IsEqualToLarger(from.y, to.y) &&
        kcore::matl::IsEqualToLarger(from.z, to.z))
        return KtMatrix44_32f();
    return LookAlong(NormalisedUnlessTiny(Between(from, to)));
}

// upSign is read and written: the caller has to keep it from one step to the next, as it reverses
// the pitch once a pole has been crossed.
KtPoint3_32f GlaroCamera::OrbitCamera(const KtPoint3_32f& position, const KtPoint3_32f& pivot, float yaw,
                                      float pitch, int& upSign, const KtVector3_32f& up) {
    const KtVector3_32f offset = Between(pivot, position);
    const float distance = offset.Length();
    // A camera sitting on the pivot has no direction to orbit from; it stays there and upSign is
    // untouched.
    if (offset.IsTiny())
        return position;
    const KtVector3_32f direction = offset * (1.0f / distance);
    const KtVector3_32f axis = NormalisedUnlessTiny(up.IsTiny() ? KtVector3_32f(0, 0, 1) : up);
    constexpr float kPoleLimit = 0.0174533f; // 1 degree

    bool degenerate = false;
    const KtVector3_32f turned = OrbitStep(direction, yaw, float(upSign) * pitch, degenerate);
    // The whole arc is tested, not just its end, because a large pitch can leap over the pole and
    // finish well clear of it.
    if (!degenerate && !ArcNearAxis(direction, NormalisedUnlessTiny(turned), axis, kPoleLimit))
        return Offset(pivot, turned * distance);

    // Cross the pole: put the camera 2 degrees past the axis on the far side (away from where it
    // was, or towards where the step was heading), where the look-at frame is sound again, turn the
    // up sign, and take the step from there.
    const KtVector3_32f towardsPole = axis * (direction.Dot(axis) >= 0.0f ? 1.0f : -1.0f);
    KtVector3_32f away = direction - towardsPole * direction.Dot(towardsPole);
    if (away.IsTiny())
        away = turned - towardsPole * turned.Dot(towardsPole);
    if (away.IsTiny())
        away = axis.Cross(std::fabs(axis.x) < 0.9f ? KtVector3_32f(1, 0, 0) : KtVector3_32f(0, 1, 0));
    // The minus sign puts the camera across the pole from its old place: for direction (0.1,
    // 0.995, 0) and axis y, away becomes (-1,0,0) and moved about (-0.035, 0.999, 0).
    away = away * (-1.0f / away.Length());
    constexpr float kPastThePole = 2.0f * kPoleLimit;
    // Both parts are unit vectors at right angles, so moved has length 1. Two degrees off a
    // vertical axis also clears the 0.01 limit of NearVertical, as the sine is about 0.035.
    const KtVector3_32f moved = towardsPole * std::cos(kPastThePole) + away * std::sin(kPastThePole);
    upSign = -upSign;
    bool stillDegenerate = false;
    // If no look-at frame exists here either, OrbitStep returns moved unchanged and the camera
    // still ends at the old distance.
    const KtVector3_32f result = OrbitStep(moved, yaw, float(upSign) * pitch, stillDegenerate);
    return Offset(pivot, NormalisedUnlessTiny(result) * distance);
}

} // namespace oxel::glaro
