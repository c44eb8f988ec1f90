// The control's view geometry: the pane's view parameters, the object's transformations and the
// conversions between widget, GL, canvas, world, parent and local coordinates.

#include <viewer/Control.h>

#include <composition/ProjectToViewport.h>
#include <viewer/AbstractViewModel.h>
#include <viewer/CompositionViewModel.h>
#include <viewer/ViewportMapping.h>

#include <glaro/GlaroCanvas.h>
#include <glaro/GlaroView.h>
#include <project/PropertyKeys.h>
#include <project/TrackingPoint.h>

#include <boost/variant/get.hpp>

#include <stdexcept>

namespace oxel::ui::viewer {

using kcore::matl::KtMatrix44_32f;
using kcore::matl::KtPoint2_32f;
using kcore::matl::KtPoint3_32f;
using kcore::matl::KtVector2_32f;
using kcore::matl::KtVector3_32f;

namespace {

// Guards each inversion in the control geometry. A transformation that scales an axis to 0 has no
// inverse and ends here in a std::runtime_error; the text in where names the conversion that
// asked.
KtMatrix44_32f InverseOrThrow(const KtMatrix44_32f& m, const char* where) {
    if (!m.IsInvertible())
        throw std::runtime_error(std::string("You are trying to invert a matrix that is not invertible, ") +
                                 where + ".");
    return m.Inverted();
}

// Throws when the pane has no view or the view has no canvas. CanvasWidth and CanvasHeight go
// through here, so the mappings that need the canvas size throw as well instead of working with a
// size of 0.
const glaro::GlaroCanvasPtr& CanvasOf(const AbstractViewModel& model) {
    const glaro::GlaroViewPtr& view = model.View();
    if (!view || !view->Canvas())
        throw std::runtime_error("The pane has no view to map into");
    return view->Canvas();
}

KtVector3_32f Difference(const KtPoint3_32f& a, const KtPoint3_32f& b) {
    return KtVector3_32f(a.x - b.x, a.y - b.y, a.z - b.z);
}

} // namespace

int Control::ViewWidth() const {
    return ViewModel()->ViewportSize()[0];
}

int Control::ViewHeight() const {
    return ViewModel()->ViewportSize()[1];
}

int Control::CanvasWidth() const {
    return int(CanvasOf(*ViewModel())->AssetWidth());
}

int Control::CanvasHeight() const {
    return int(CanvasOf(*ViewModel())->AssetHeight());
}

// Read from the view state on each call and not cached, so the next conversion follows a changed
// position or scale without any notification.
KtPoint2_32f Control::TexturePosition() const {
    return ViewModel()->ViewState().texturePosition;
}

float Control::TextureScale() const {
    return float(ViewModel()->ViewState().textureScale);
}

float Control::PixelAspectRatio() const {
    return float(ViewModel()->PixelAspectRatio());
}

// The view model's flag has the opposite sense of is3D, hence the negation here and in EyeMatrix.
// Passing is3D straight through would swap the flat and the 3D matrices.
KtMatrix44_32f Control::ClipEyeMatrix(bool is3D) const {
    return ViewModel()->ClipEyeMatrix(!is3D);
}

KtMatrix44_32f Control::EyeMatrix(bool is3D) const {
    return ViewModel()->EyeMatrix(!is3D);
}

bool Control::Is3D() const {
    return Animation() && Animation()->Is3D();
}

// A flat control has no camera. For a 3D one the view model's own camera wins, and the active
// layer camera is asked for only in a composition pane. Null is a normal answer: ClipToNearPlane
// and IsInFrontOfCamera take it to mean that nothing is clipped.
glaro::GlaroCameraPtr Control::Camera() const {
    if (!Is3D())
        return nullptr;
    const AbstractViewModelPtr& model = ViewModel();
    if (model->Camera())
        return model->Camera();
    // The type test is what makes the static_cast valid, as only a composition pane's model is
    // taken for a CompositionViewModel.
    if (model->Type() == ViewModelType::Composition)
        return static_cast<const CompositionViewModel&>(*model).ActiveLayerCamera();
    return nullptr;
}

KtMatrix44_32f Control::ParentTransformation() const {
    return Animation() ? Animation()->ParentTransformation() : KtMatrix44_32f();
}

KtMatrix44_32f Control::Transformation() const {
    return Animation() ? Animation()->Transformation() : KtMatrix44_32f();
}

KtMatrix44_32f Control::WorldTransformation() const {
    return Animation() ? Animation()->WorldTransformation() : KtMatrix44_32f();
}

// The local origin carried through the object's own transformation only, so the result is in the
// parent's space and still needs ParentToWorld.
KtPoint3_32f Control::OriginInParent() const {
    return kcore::matl::TransformPoint3(Transformation(), KtPoint3_32f(0, 0, 0));
}

// Evaluates the position property, expressions included, instead of reading it from the matrix.
// The control must have an animation. The value is in the parent's space, so it goes through the
// parent's transformation and not the object's own, which would apply the position twice.
KtPoint3_32f Control::WorldPosition() const {
    const AbstractViewModelPtr& model = ViewModel();
    const project::PropertyValue value =
        Animation()->ValueAtTime(project::keys::kPosition, model->ExpressionEngine(), model->Composition());
    KtPoint3_32f p;
    // A flat object stores a 2D point, which is lifted to z = 0. Anything else must be a 3D point,
    // or boost::get throws.
    if (const auto* flat = boost::get<KtPoint2_32f>(&value))
        p = KtPoint3_32f(flat->x, flat->y, 0.0f);
    else
        p = boost::get<KtPoint3_32f>(value);
    return ParentToWorld(p);
}

KtPoint2_32f Control::PositionToWidget() const {
    return WorldToWidget(WorldPosition());
}

KtPoint2_32f Control::PositionToGL() const {
    return FlipY(PositionToWidget());
}

KtPoint3_32f Control::ParentToWorld(const KtPoint3_32f& p) const {
    return kcore::matl::TransformPoint3(ParentTransformation(), p);
}

KtPoint3_32f Control::ParentToWorld(const KtPoint2_32f& p) const {
    return ParentToWorld(KtPoint3_32f(p.x, p.y, 0.0f));
}

KtPoint2_32f Control::ParentToWidget(const KtPoint3_32f& p) const {
    return WorldToWidget(ParentToWorld(p));
}

KtPoint2_32f Control::ParentToGL(const KtPoint3_32f& p) const {
    return FlipY(ParentToWidget(p));
}

// The depth is the z that ProjectToViewport gives for a world point, not a distance in world
// units; the callers here project a reference point to obtain it. The matrix follows Is3D, as in
// WorldToWidget, so the two use the same projection.
KtPoint3_32f Control::WidgetToWorld(float x, float y, float depth) const {
    return MapWidgetToWorld(KtPoint3_32f(x, y, depth), ViewWidth(), ViewHeight(), CanvasWidth(),
                            CanvasHeight(), TexturePosition(), TextureScale(), PixelAspectRatio(),
                            ClipEyeMatrix(Is3D()));
}

KtPoint2_32f Control::WorldToWidget(const KtPoint3_32f& p) const {
    return MapWorldToWidget(p, ViewWidth(), ViewHeight(), CanvasWidth(), CanvasHeight(), TexturePosition(),
                            TextureScale(), PixelAspectRatio(), ClipEyeMatrix(Is3D()));
}

KtPoint2_32f Control::WorldToGL(const KtPoint3_32f& p) const {
    return FlipY(WorldToWidget(p));
}

// Takes no matrix: the result stays in the canvas plane and has not been unprojected into the
// world.
KtPoint2_32f Control::WidgetToCanvas(float x, float y) const {
    return MapPoint(KtPoint2_32f(x, y), ViewWidth(), ViewHeight(), CanvasWidth(), CanvasHeight(),
                    TexturePosition(), TextureScale(), PixelAspectRatio());
}

// Its own inverse, so it serves both directions between widget and GL coordinates. With a view
// height of 600, y = 150 becomes 450, and 450 becomes 150 again.
KtPoint2_32f Control::FlipY(const KtPoint2_32f& p) const {
    return KtPoint2_32f(p.x, float(ViewHeight()) - p.y);
}

KtPoint3_32f Control::WorldToLocal(const KtPoint3_32f& p) const {
    return kcore::matl::TransformPoint3(InverseOrThrow(WorldTransformation(), "WorldToLocal"), p);
}

// Covers one mouse step, from the previous position to the current one, not the whole drag since
// the press.
KtVector3_32f Control::ViewAlignedLocalPan(const MouseState& state, const KtPoint3_32f& reference) const {
    return ViewAlignedLocalPan(float(state.PreviousX()), float(state.PreviousY()), float(state.X()),
                               float(state.Y()), reference);
}

// Despite the name, the result is in the parent's space, the space of the position property. The
// reference is a world point: both ends of the move are unprojected at its depth, so in
// perspective the shift fits a point as far away as the reference. A flat control uses depth 0.
KtVector3_32f Control::ViewAlignedLocalPan(float x0, float y0, float x1, float y1,
                                           const KtPoint3_32f& reference) const {
    float depth = 0.0f;
    if (Is3D())
        depth = composition::ProjectToViewport(unsigned(CanvasWidth()), unsigned(CanvasHeight()),
                                               ClipEyeMatrix(true), reference)
                    .z;
    const KtPoint3_32f w0 = WidgetToWorld(x0, y0, depth);
    const KtPoint3_32f w1 = WidgetToWorld(x1, y1, depth);
    const KtMatrix44_32f inverse = InverseOrThrow(ParentTransformation(), "ViewAlignedLocalPan");
    // Both ends are transformed before subtracting, so the parent's translation cancels and its
    // scale and rotation remain. With a parent scaled by 2 and moved by 50, world x from 100 to
    // 120 becomes 25 to 35, a pan of 10.
    return Difference(kcore::matl::TransformPoint3(inverse, w1), kcore::matl::TransformPoint3(inverse, w0));
}

KtVector2_32f Control::ViewAlignedLocalPan2D(const MouseState& state) const {
    // The flat matrix is used even for a 3D control. WidgetToWorld would choose by Is3D, which is
    // why the mapping is spelled out in the lambda below.
    const KtMatrix44_32f flat = ClipEyeMatrix(false);
    const auto toWorld = [&](int x, int y) {
        return MapWidgetToWorld(KtPoint3_32f(float(x), float(y), 0.0f), ViewWidth(), ViewHeight(),
                                CanvasWidth(), CanvasHeight(), TexturePosition(), TextureScale(),
                                PixelAspectRatio(), flat);
    };
    const KtPoint3_32f w0 = toWorld(state.PreviousX(), state.PreviousY());
    const KtPoint3_32f w1 = toWorld(state.X(), state.Y());
    const KtMatrix44_32f inverse = InverseOrThrow(ParentTransformation(), "ViewAlignedLocalPan2D");
    const KtVector3_32f d =
        Difference(kcore::matl::TransformPoint3(inverse, w1), kcore::matl::TransformPoint3(inverse, w0));
    return KtVector2_32f(d.x, d.y);
}

// The three plane points are world points. The result is false when no point is picked, so out may
// be used only after true.
bool Control::PickOnPlane(int x, int y, const KtPoint3_32f plane[3], KtPoint3_32f& out) const {
    const bool is3D = Is3D();
    return PickPointOnPlane(KtPoint2_32f(float(x), float(y)), plane[0], plane[1], plane[2], ViewWidth(),
                            ViewHeight(), CanvasWidth(), CanvasHeight(), TexturePosition(), TextureScale(),
                            PixelAspectRatio(), ClipEyeMatrix(is3D), is3D, out);
}

// Three corners of a square in the object's z = 0 plane, taken to the world. They are not on one
// line, so they fix the plane; the side of 100 does not change which plane it is.
void Control::LocalPlanePoints(KtPoint3_32f& p0, KtPoint3_32f& p1, KtPoint3_32f& p2) const {
    const KtMatrix44_32f m = WorldTransformation();
    p0 = kcore::matl::TransformPoint3(m, KtPoint3_32f(0, 0, 0));
    p1 = kcore::matl::TransformPoint3(m, KtPoint3_32f(100, 0, 0));
    p2 = kcore::matl::TransformPoint3(m, KtPoint3_32f(100, 100, 0));
}

// Picks on the object's plane in the world, then brings the hit back to local space. A miss
// returns false before the inversion and leaves out untouched.
bool Control::ViewToTimelineObject(int x, int y, KtPoint2_32f& out) const {
    KtPoint3_32f plane[3];
    LocalPlanePoints(plane[0], plane[1], plane[2]);
    KtPoint3_32f hit;
    if (!PickOnPlane(x, y, plane, hit))
        return false;
    const KtMatrix44_32f inverse = InverseOrThrow(WorldTransformation(), "ViewToTimelineObject");
    const KtPoint3_32f local = kcore::matl::TransformPoint3(inverse, hit);
    // The hit lies in the object's own z = 0 plane, so dropping z loses nothing but rounding.
    out = KtPoint2_32f(local.x, local.y);
    return true;
}

namespace {

// Without an animation the half size is zero, and ToCentred and FromCentred return their point
// unchanged.
KtPoint2_32f HalfSize(const AbstractObjectAnimationPtr& animation) {
    if (!animation)
        return KtPoint2_32f(0, 0);
    return KtPoint2_32f(float(animation->Width() / 2), float(animation->Height() / 2));
}

} // namespace

// Moves the origin from the object's corner to its centre: for a size of 200 x 100, (0, 0) becomes
// (-100, -50). FromCentred undoes it.
KtPoint2_32f Control::ToCentred(const KtPoint2_32f& p) const {
    return p - HalfSize(Animation());
}

KtPoint2_32f Control::FromCentred(const KtPoint2_32f& p) const {
    return p + HalfSize(Animation());
}

namespace {

// Evaluates the feature position at the time of the control's animation, which must exist, so the
// offsets follow an animated feature.
KtPoint2_32f FeaturePosition(const Control& control, const project::TrackingPointPtr& trackingPoint) {
    const AbstractViewModelPtr& model = control.ViewModel();
    std::shared_ptr<project::AbstractExpressionEngine> engine = model->ExpressionEngine();
    return boost::get<KtPoint2_32f>(trackingPoint->Animation().ValueAtTime(
        project::keys::kFeaturePosition, control.Animation()->Time(), engine, model->Composition()));
}

} // namespace

// Gives a point relative to the feature, whose position is itself measured from the centre. For a
// size of 200 x 100 and a feature at (10, 5), the point (130, 70) becomes (20, 15);
// FromFeatureOffset adds the same terms back.
KtPoint2_32f Control::ToFeatureOffset(const project::TrackingPointPtr& trackingPoint,
                                      const KtPoint2_32f& p) const {
    return p - HalfSize(Animation()) - FeaturePosition(*this, trackingPoint);
}

KtPoint2_32f Control::FromFeatureOffset(const project::TrackingPointPtr& trackingPoint,
                                        const KtPoint2_32f& p) const {
    return p + FeaturePosition(*this, trackingPoint) + HalfSize(Animation());
}

// Finds a point along direction whose distance from origin keeps its size on screen whatever the
// zoom or depth. The length found is multiplied by direction, so direction should have unit length
// for it to hold.
KtPoint3_32f Control::ScreenSizedPoint(const KtPoint3_32f& origin, const KtVector3_32f& direction,
                                       float pixels) const {
    const int cw = CanvasWidth();
    const int ch = CanvasHeight();
    const KtPoint3_32f canvas =
        composition::ProjectToViewport(unsigned(cw), unsigned(ch), ClipEyeMatrix(Is3D()), origin);
    // The offset is counted in widget pixels, so the projected origin goes to the widget first;
    // added on the canvas, it would grow and shrink with the texture scale.
    const KtPoint2_32f widget =
        MapCanvasToWidget(KtPoint2_32f(canvas.x, canvas.y), ViewWidth(), ViewHeight(), cw, ch,
                          TexturePosition(), TextureScale(), PixelAspectRatio());
    // The step goes along both axes, so 10 pixels measure a diagonal of about 14.1. Keeping
    // canvas.z measures it at the origin's own depth.
    const KtPoint3_32f w = WidgetToWorld(widget.x + pixels, widget.y + pixels, canvas.z);
    const float length = Difference(w, origin).Length();
    // Length() has lost the sign, so it is put back here: negative pixels give a point on the
    // opposite side of origin.
    const float signedLength = pixels >= 0.0f ? length : -length;
    return kcore::matl::Saxpy(signedLength, direction, origin);
}

// The camera works on the caller's two points by reference. Without a camera they stay as they are
// and the whole segment counts as visible.
bool Control::ClipToNearPlane(KtPoint3_32f& a, KtPoint3_32f& b) const {
    const glaro::GlaroCameraPtr camera = Camera();
    if (!camera)
        return true;
    return camera->ClipLineSegmentNearPlane(a, b);
}

bool Control::IsInFrontOfCamera(const KtPoint3_32f& p) const {
    const glaro::GlaroCameraPtr camera = Camera();
    return !camera || camera->IsInFrontNearClipPlane(p);
}

} // namespace oxel::ui::viewer
