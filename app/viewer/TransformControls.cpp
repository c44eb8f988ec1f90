/*
 * Draws, hit-tests and drags the handles of an object, using Control for the manipulator frame and
 * the projections. Points are worked out in world space, projected to widget pixels for hit tests,
 * and flipped in y for GL drawing. A drag runs press, move, release: the press opens the property
 * modifiers for one key, each move turns the mouse step into a position or angle change and adds
 * it to them, and the release commits that same key. Rotation also stores the orientation and axis
 * found at the press, and every later move builds on them.
 */
#include <viewer/TransformControls.h>

#include <composition/ProjectToViewport.h>
#include <viewer/AbstractViewModel.h>
#include <viewer/ControlManager.h>
#include <viewer/HitTests.h>
#include <viewer/PropertyEdits.h>
#include <viewer/QuaternionMath.h>

#include <glaro/gl/KtTexture.h>
#include <project/PanelRenderState.h>
#include <project/PropertyKeys.h>
#include <project/PropertyValue.h>

#include <boost/variant/get.hpp>

#include <cmath>
#include <stdexcept>

namespace oxel::ui::viewer {

using kcore::KtColorRGBA_32f;
using kcore::matl::KtMatrix44_32f;
using kcore::matl::KtPoint2_32f;
using kcore::matl::KtPoint3_32f;
using kcore::matl::KtVector2_32f;
using kcore::matl::KtVector3_32f;

namespace {

// OpenGL primitive modes, handed as plain ints to the line and fill styles. The order in which
// vertices are added to a batch has to suit the mode it is drawn with.
constexpr int kLines = 1;
constexpr int kLineLoop = 2;
constexpr int kTriangleStrip = 5;
constexpr int kPolygon = 9;

// The manipulator frame's axis by number: 0 x, 1 y, anything else z.
KtVector3_32f AxisOf(Control& control, int axis) {
    switch (axis) {
    case 0:
        return control.AxisX();
    case 1:
        return control.AxisY();
    default:
        return control.AxisZ();
    }
}

} // namespace

// --- ArrowControl

ArrowControl::ArrowControl(const TimelineObjectPtr& object, int axis, ControlManager* manager)
    : Control(manager, object, ControlArrow, ControlOrder(ControlArrow)), m_axis(axis) {}

ArrowControl::~ArrowControl() = default;

KtVector3_32f ArrowControl::AxisDirection() {
    return AxisOf(*this, m_axis);
}

KtPoint3_32f ArrowControl::ArrowPoint(float pixels) {
    return ScreenSizedPoint(WorldPosition(), AxisDirection(), pixels);
}

// Hover and press lift the two other channels to 0.5, so the x arrow goes from (1, 0, 0) to (1,
// 0.5, 0.5).
KtColorRGBA_32f ArrowControl::Colour() const {
    const float b = IsPressed() || IsHovered() ? 0.5f : 0.0f;
    switch (m_axis) {
    case 0:
        return {1, b, b, 1};
    case 1:
        return {b, 1, b, 1};
    default:
        return {b, b, 1, 1};
    }
}

// At rest a shaft joins the object's position to the tip; hovered or pressed, a long guide line
// takes its place. The cone is drawn in both cases.
void ArrowControl::RenderSelected() {
    const KtPoint2_32f origin = PositionToWidget();
    const KtPoint2_32f tip = WorldToWidget(ArrowPoint(40));
    const KtColorRGBA_32f colour = Colour();
    const LineStyle style(1.5f, colour, kLines, true);
    if (!IsPressedInTree() && !IsHovered()) {
        LineBatch shaft(ViewModel());
        shaft.AddSegment(FlipY(origin), FlipY(tip));
        shaft.DrawLines(style);
    } else {
        KtPoint3_32f ahead = ArrowPoint(200);
        KtPoint3_32f behind = ArrowPoint(-200);
        // The guide reaches far enough to pass behind the camera, where a projected point is
        // meaningless, so its ends are clipped first. If nothing is left, only the guide is
        // skipped.
        if (ClipToNearPlane(behind, ahead)) {
            // Fades out towards both ends and runs through the object.
            LineBatch guide(ViewModel());
            // Line mode consumes vertices in pairs, so the origin is added twice: it ends the
            // first segment and starts the second, each with its own fade.
            guide.AddVertex(FlipY(WorldToWidget(behind)), 0.0f);
            guide.AddVertex(FlipY(origin), 1.0f);
            guide.AddVertex(FlipY(origin), 1.0f);
            guide.AddVertex(FlipY(WorldToWidget(ahead)), 0.0f);
            guide.DrawLines(style);
        }
    }

    const KtPoint3_32f base = ArrowPoint(30);
    // World length of the head, from 30 to 40 on the pixel scale. Half of it is the cone's base
    // radius, which keeps the head's proportions at any zoom.
    const float head = Between(base, ArrowPoint(40)).Length();
    KtVector3_32f axis;
    KtVector3_32f start;
    // The start vector must be perpendicular to the arrow's axis, because turning it about that
    // axis traces the base circle.
    switch (m_axis) {
    case 0:
        axis = AxisX();
        start = AxisZ();
        break;
    case 1:
        axis = AxisY();
        start = AxisZ();
        break;
    default:
        axis = AxisZ();
        start = AxisX();
        break;
    }
    LineBatch cone(ViewModel());
    const KtPoint2_32f tipGL = FlipY(tip);
    bool degenerate = false;
    // Nine steps of 40 degrees, 0 to 320. Each adds a base point and then the tip, so the strip
    // forms the side of the cone.
    for (int k = 0; k < 9 && !degenerate; ++k) {
        const KtVector3_32f turned =
            Rotate(AxisAngle(axis, DegreesToRadians(float(k) / 9.0f * 360.0f)), start);
        // A zero vector has no direction to place a base point with. The loop stops here and the
        // closing pair below is left out as well.
        if (IsZeroVector(turned)) {
            degenerate = true;
            break;
        }
        cone.AddVertex(FlipY(WorldToWidget(Moved(base, NormalisedUnlessZero(turned) * (head * 0.5f)))));
        cone.AddVertex(tipGL);
    }
    if (!degenerate) {
        // Repeats the pair at 0 degrees to close the gap between 320 and 360.
        cone.AddVertex(FlipY(WorldToWidget(Moved(base, start * (head * 0.5f)))));
        cone.AddVertex(tipGL);
    }
    cone.DrawFilled(FillStyle{KtColorRGBA_32f{colour.R, colour.G, colour.B, 0.5f}, kTriangleStrip});
}

bool ArrowControl::IsInside(int x, int y) {
    const KtPoint3_32f a = ArrowPoint(30);
    const KtPoint3_32f b = ArrowPoint(40);
    const KtPoint2_32f middle =
        WorldToWidget(KtPoint3_32f((a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f, (a.z + b.z) * 0.5f));
    const float dx = float(x) - middle.x;
    const float dy = float(y) - middle.y;
    // Compares squared lengths, which avoids a square root: an offset of (6, 7) gives 85 and hits,
    // (6, 8) gives exactly 100 and misses.
    return dx * dx + dy * dy < 100.0f;
}

bool ArrowControl::IsVisible() const {
    const glaro::GlaroCameraPtr camera = Camera();
    // Without a camera there is no near plane to be behind, so the arrow counts as visible.
    return !camera || camera->IsInFrontNearClipPlane(WorldPosition());
}

void ArrowControl::MousePress(MouseState&) {
    BeginPropertyModifiers(project::keys::kPosition, Animation()->Time(), *Manager());
}

// Projects the mouse step onto the arrow's screen direction, converts that part to a world length
// at the object's depth, and moves the object by it along the axis. Mouse movement across the
// arrow has no effect.
void ArrowControl::MouseMove(MouseState& state) {
    const KtPoint2_32f origin = PositionToWidget();
    const KtPoint2_32f tip = WorldToWidget(ArrowPoint(40));
    const KtPoint2_32f step(float(state.X() - state.PreviousX()), float(state.Y() - state.PreviousY()));
    KtVector2_32f onScreen(tip.x - origin.x, tip.y - origin.y);
    // Seen end-on the arrow has no screen direction; a vertical drag still moves it.
    if (std::fabs(onScreen.x) <= 0.00001f && std::fabs(onScreen.y) <= 0.00001f)
        onScreen = KtVector2_32f(0, 1);
    onScreen.Normalise();
    const float along = step.x * onScreen.x + step.y * onScreen.y;
    const float angle = SignedAngle(KtPoint2_32f(0, 0), step, KtPoint2_32f(onScreen.x, onScreen.y));
    const float stepLength = std::sqrt(step.x * step.x + step.y * step.y);
    // The part of the step that lies along the arrow. With the arrow pointing along (1, 0) and a
    // step of (3, 4), the step length is 5, the cosine 0.6 and the result (3, 0).
    const KtVector2_32f projected = onScreen * (std::cos(angle) * stepLength);

    const KtPoint3_32f position = WorldPosition();
    // Both ends are cut to whole pixels before they are converted. Length() drops the direction,
    // so the sign has to come back from the dot product below.
    float length =
        ViewAlignedLocalPan(float(int(origin.x)), float(int(origin.y)), float(int(origin.x + projected.x)),
                            float(int(origin.y + projected.y)), position)
            .Length();
    if (along < 0.0f)
        length = -length;

    // Position values are relative to the parent, while the axis and the length are in world
    // space, hence the inverse.
    const KtMatrix44_32f parent = ParentTransformation();
    if (!parent.IsInvertible())
        throw std::runtime_error("You are trying to invert a matrix in ArrowControl that is not invertible.");
    const KtMatrix44_32f inverse = parent.Inverted();
    const KtPoint3_32f moved = Moved(position, AxisDirection() * length);
    // Transforming both points and subtracting cancels the parent's translation, leaving a pure
    // displacement in parent space.
    const KtVector3_32f delta = Between(kcore::matl::TransformPoint3(inverse, position),
                                        kcore::matl::TransformPoint3(inverse, moved));
    // Checks the destination before anything is written. A step that would carry the object out of
    // the camera's front is dropped whole, and the modifiers keep their last values.
    if (Camera() && !IsInFrontOfCamera(ParentToWorld(Moved(OriginInParent(), delta))))
        return;
    TranslatePositionModifiers(KtVector2_32f(delta.x, delta.y), delta, Animation()->Time(), *Manager());
}

void ArrowControl::MouseRelease(MouseState&) {
    // The key must be the one opened in MousePress.
    CommitPropertyModifiers(project::keys::kPosition, "Edit position", *Manager());
}

// --- RotationHandleControl

RotationHandleControl::RotationHandleControl(const TimelineObjectPtr& object, int axis,
                                             ControlManager* manager)
    : Control(manager, object, ControlRotationHandle, ControlOrder(ControlRotationHandle)), m_axis(axis) {
    const PropertyModifier::DelegatePtr& delegate = ViewModel()->Delegate();
    // Orientation is optional on an object, so its modifier is added only where the property
    // exists; rotation Z always gets one. Dimensions() later decides which of the two a drag
    // edits.
    if (Animation()->HasProperty(project::keys::kOrientation))
        PropertyModifiers().push_back(
            Animation()->MakePropertyModifier(project::keys::kOrientation, delegate));
    PropertyModifiers().push_back(Animation()->MakePropertyModifier(project::keys::kRotationZ, delegate));
}

RotationHandleControl::~RotationHandleControl() = default;

KtVector3_32f RotationHandleControl::FrameAxis() {
    return AxisOf(*this, m_axis);
}

// Projects p to find its depth, then unprojects p and a point shifted by (pixels, pixels) at that
// same depth. The step is diagonal, so 50 covers about 71 pixels on screen, not 50.
float RotationHandleControl::ScreenLength(const KtPoint3_32f& p, float pixels) const {
    const float depth = composition::ProjectToViewport(unsigned(CanvasWidth()), unsigned(CanvasHeight()),
                                                       ClipEyeMatrix(Is3D()), p)
                            .z;
    const KtPoint2_32f s = WorldToWidget(p);
    const KtPoint3_32f u1 = WidgetToWorld(float(int(s.x)), float(int(s.y)), depth);
    const KtPoint3_32f u2 = WidgetToWorld(float(int(s.x + pixels)), float(int(s.y + pixels)), depth);
    return Between(u1, u2).Length();
}

// Each radial is perpendicular to its own turning axis, which puts the handle on the ring. The
// three differ so that the handles do not all share one spot: +Y for x, +X for y and -X for z.
KtPoint3_32f RotationHandleControl::HandlePosition() {
    const KtPoint3_32f p = WorldPosition();
    KtVector3_32f radial;
    switch (m_axis) {
    case 0:
        radial = AxisY();
        break;
    case 1:
        radial = AxisX();
        break;
    default:
        radial = -AxisX();
        break;
    }
    return Moved(p, radial * ScreenLength(p, 50));
}

std::array<KtPoint2_32f, 4> RotationHandleControl::HandleCorners() {
    const KtPoint3_32f h = HandlePosition();
    const float half = ScreenLength(h, 4);
    KtVector3_32f s;
    KtVector3_32f t;
    switch (m_axis) {
    case 0:
        s = AxisY();
        t = AxisZ();
        break;
    case 1:
        s = AxisX();
        t = AxisZ();
        break;
    default:
        s = -AxisX();
        t = -AxisY();
        break;
    }
    // The corners run around the outline in order. Swapping two of them would make the polygon and
    // its line loop cross themselves.
    return {WorldToWidget(Moved(h, (-t - s) * half)), WorldToWidget(Moved(h, (t - s) * half)),
            WorldToWidget(Moved(h, (t + s) * half)), WorldToWidget(Moved(h, (-t + s) * half))};
}

// The handle's offset from the object gives both the ring's radius and its starting direction, so
// the band passes through the handle.
LineBatch RotationHandleControl::RingBand() {
    const KtPoint3_32f p = WorldPosition();
    KtVector3_32f v = Between(p, HandlePosition());
    const float radius = v.Length();
    v = NormalisedUnlessZero(v);
    const KtVector3_32f axis = FrameAxis();
    LineBatch band(ViewModel());
    // Outer edge first, then inner, at 4 percent either side of the radius. The strip relies on
    // this alternation.
    const auto addPair = [&](const KtVector3_32f& w) {
        band.AddVertex(FlipY(WorldToWidget(Moved(p, w * (radius * 1.04f)))));
        band.AddVertex(FlipY(WorldToWidget(Moved(p, w * (radius * 0.96f)))));
    };
    // Forty steps of 9 degrees; the pair added after the loop repeats the first one to close the
    // ring, making 41 pairs.
    for (int k = 0; k < 40; ++k) {
        const KtVector3_32f turned = Rotate(AxisAngle(axis, DegreesToRadians(float(k) / 40.0f * 360.0f)), v);
        // Returns a fresh batch, so a partly built ring is not drawn.
        if (IsZeroVector(turned))
            return LineBatch(ViewModel());
        addPair(NormalisedUnlessZero(turned));
    }
    addPair(v);
    return band;
}

void RotationHandleControl::RenderSelected() {
    const bool lit = IsHovered() || IsPressed();
    if (lit) {
        const KtColorRGBA_32f bands[] = {{1, 0, 0, 0.5f}, {0, 1, 0, 0.5f}, {0, 0, 1, 0.5f}};
        // Any axis number other than 0 or 1 maps to index 2, matching the default branches
        // elsewhere and keeping the index within the array.
        RingBand().DrawFilled(FillStyle{bands[m_axis == 0 || m_axis == 1 ? m_axis : 2], kTriangleStrip});
    }
    LineBatch square(ViewModel());
    for (const KtPoint2_32f& corner : HandleCorners())
        square.AddVertex(FlipY(corner));
    FillStyle fill;
    switch (m_axis) {
    case 0:
        fill = lit ? AxisXLightFill(kPolygon) : AxisXFill(kPolygon);
        break;
    case 1:
        fill = lit ? AxisYLightFill(kPolygon) : AxisYFill(kPolygon);
        break;
    default:
        fill = lit ? AxisZLightFill(kPolygon) : AxisZFill(kPolygon);
        break;
    }
    square.DrawFilledOutlined(LineStyle(1.5f, ControlPalette::White, kLineLoop, true), fill);
}

// Tests around the projected centre rather than the drawn corners, so the handle can still be
// grabbed when its square is seen edge-on and shrinks to a line.
bool RotationHandleControl::IsInside(int x, int y) {
    return IsInsideSquare(KtPoint2_32f(float(x), float(y)), WorldToWidget(HandlePosition()), 12.0f);
}

bool RotationHandleControl::IsVisible() const {
    const glaro::GlaroCameraPtr camera = Camera();
    return !camera || camera->IsInFrontNearClipPlane(WorldPosition());
}

// Records what the whole drag is measured from: the orientation as a matrix, the turning axis, and
// a swept angle of zero.
void RotationHandleControl::MousePress(MouseState&) {
    const bool spatial = Animation()->Dimensions() != 0;
    BeginPropertyModifiers(spatial ? project::keys::kOrientation : project::keys::kRotationZ,
                           Animation()->Time(), *Manager());
    const AbstractViewModelPtr& model = ViewModel();
    project::Orientation3D angles;
    if (spatial)
        angles = boost::get<project::Orientation3D>(Animation()->ValueAtTime(
            project::keys::kOrientation, model->ExpressionEngine(), model->Composition()));
    else
        angles.Z = boost::get<float>(Animation()->ValueAtTime(
            project::keys::kRotationZ, model->ExpressionEngine(), model->Composition()));
    // The stored angles are negated here and negated back after the Euler conversion in MouseMove.
    // The signs in the two places must stay in step.
    const kcore::matl::Quaternion q = AxisAngle(KtVector3_32f(1, 0, 0), -DegreesToRadians(angles.X)) *
                                      AxisAngle(KtVector3_32f(0, 1, 0), -DegreesToRadians(angles.Y)) *
                                      AxisAngle(KtVector3_32f(0, 0, 1), -DegreesToRadians(angles.Z));
    m_pressMatrix = RotationMatrix(q);
    m_swept = 0.0f;
    // The frame can turn along with the object during the drag, so the axis is fixed here for all
    // later moves.
    m_pressAxis = FrameAxis();
}

// Finds where the previous and current mouse positions meet the ring's plane, adds the angle
// between them to the swept total, and rebuilds the orientation from the press state.
void RotationHandleControl::MouseMove(MouseState& state) {
    const KtPoint3_32f p = WorldPosition();
    KtMatrix44_32f frame;
    frame.SetColumn(0, AxisX());
    frame.SetColumn(1, AxisY());
    frame.SetColumn(2, AxisZ());
    // The quarter turn lays the frame's local XY plane onto the ring's plane: YZ for the x ring,
    // XZ for the y ring. The z ring already lies in XY.
    if (m_axis == 0)
        frame *= KtMatrix44_32f().Rotate(0, 1, 0, DegreesToRadians(90.0f));
    else if (m_axis == 1)
        frame *= KtMatrix44_32f().Rotate(1, 0, 0, DegreesToRadians(-90.0f));
    const auto inFrame = [&](float x, float y) {
        const KtPoint3_32f q = kcore::matl::TransformPoint3(frame, KtPoint3_32f(x, y, 0));
        return Moved(p, KtVector3_32f(q.x, q.y, q.z));
    };
    // Three points that are not in line define the plane through the object; the 100s only set how
    // far apart they are.
    const KtPoint3_32f plane[3] = {p, inFrame(100, 0), inFrame(100, 100)};
    KtPoint3_32f before;
    KtPoint3_32f after;
    // If either position misses the plane, the swept angle stays as it was and nothing is written.
    if (!PickOnPlane(state.PreviousX(), state.PreviousY(), plane, before) ||
        !PickOnPlane(state.X(), state.Y(), plane, after))
        return;
    if (!frame.IsInvertible())
        throw std::runtime_error(
            "You are trying to invert an invertible matrix changing RotationHandleControl.");
    const KtMatrix44_32f inverse = frame.Inverted();
    const KtVector3_32f from = Between(p, before);
    const KtVector3_32f to = Between(p, after);
    // In the frame's own coordinates both points lie in the XY plane, so x and y are enough to
    // measure the angle.
    const KtPoint3_32f a = kcore::matl::TransformPoint3(inverse, KtPoint3_32f(from.x, from.y, from.z));
    const KtPoint3_32f b = kcore::matl::TransformPoint3(inverse, KtPoint3_32f(to.x, to.y, to.z));
    // Adding up small steps lets a drag go beyond half a turn: twenty steps of 30 degrees give
    // 600, which a single angle between press and mouse could not express.
    m_swept += SignedAngle(KtPoint2_32f(0, 0), KtPoint2_32f(a.x, a.y), KtPoint2_32f(b.x, b.y));

    // Starts from the press matrix each time, so rounding in the angles written by earlier moves
    // does not build up. The turn multiplies from the left and is thus applied after the pressed
    // orientation.
    const KtMatrix44_32f turned = RotationMatrix(AxisAngle(m_pressAxis, m_swept)) * m_pressMatrix;
    KtMatrix44_32f rotation;
    // Brings the columns back to unit length, since a quaternion is only well defined for a matrix
    // without scale.
    for (int i = 0; i < 3; ++i)
        rotation.SetColumn(i, NormalisedUnlessZero(turned.Column(i)));
    const KtVector3_32f euler = kcore::matl::QuaternionToEuler(kcore::matl::QuaternionFromMatrix(rotation));
    const project::Orientation3D angles{RadiansToDegrees(-euler.x), RadiansToDegrees(-euler.y),
                                        RadiansToDegrees(-euler.z)};

    const AbstractViewModelPtr& model = ViewModel();
    const int time = Animation()->Time();
    if (Animation()->Dimensions() != 0) {
        // Read once before the loop, because the writes below may change this object's own value.
        const auto current = boost::get<project::Orientation3D>(Animation()->ValueAtTime(
            project::keys::kOrientation, model->ExpressionEngine(), model->Composition()));
        // Modifiers receive the difference, not the result, so other selected objects keep their
        // own offsets. If this object goes from 10 to 25, another one at 40 goes to 55.
        const project::Orientation3D step{angles.X - current.X, angles.Y - current.Y, angles.Z - current.Z};
        for (const PropertyModifierPtr& modifier :
             Manager()->PropertyModifiers(project::keys::kOrientation)) {
            const auto value = boost::get<project::Orientation3D>(modifier->ValueAtTime(time));
            modifier->SetValue(project::Orientation3D{WrapDegrees(value.X + step.X),
                                                      WrapDegrees(value.Y + step.Y),
                                                      WrapDegrees(value.Z + step.Z)},
                               true);
        }
    } else {
        const float current = boost::get<float>(Animation()->ValueAtTime(
            project::keys::kRotationZ, model->ExpressionEngine(), model->Composition()));
        const float step = angles.Z - current;
        for (const PropertyModifierPtr& modifier : Manager()->PropertyModifiers(project::keys::kRotationZ))
            modifier->SetValue(modifier->FloatAt(time) + step, true);
    }
}

void RotationHandleControl::MouseRelease(MouseState&) {
    if (Animation()->Dimensions() != 0)
        CommitPropertyModifiers(project::keys::kOrientation, "Edit orientation", *Manager());
    else
        CommitPropertyModifiers(project::keys::kRotationZ, "Edit rotation Z", *Manager());
}

// --- OriginControl

void DrawIcon(const Control& control, int icon, const KtPoint2_32f& centreGL) {
    const std::shared_ptr<kcore::gl::KtTexture> texture = control.Manager()->Asset(icon);
    if (!texture)
        return;
    // The drawn size has to agree with IconRect, which rubber-band selection tests against.
    SpriteBatch(20.0f, 20.0f, centreGL, control.ViewModel()).Draw(*texture);
}

QRect IconRect(const KtPoint2_32f& centre) {
    // A centre of (105.7, 4.2) gives the corner (95, -5): the -5.8 is cut to -5, not rounded down
    // to -6.
    return QRect(int(centre.x - 10.0f), int(centre.y - 10.0f), 20, 20);
}

OriginControl::OriginControl(const TimelineObjectPtr& object, ControlManager* manager, int icon)
    : Control(manager, object, ControlOrigin, ControlOrder(ControlOrigin)), m_icon(icon) {
    // Selecting and rendering get the same view types, so the icon can be picked just where it is
    // drawn.
    Settings().SelectViews = ViewTypesFrom(project::PanelRenderState::ViewPerspective);
    Settings().RenderViews = ViewTypesFrom(project::PanelRenderState::ViewPerspective);
    Settings().RubberBandSelectable = true;
    PropertyModifiers().push_back(
        Animation()->MakePropertyModifier(project::keys::kPosition, ViewModel()->Delegate()));
}

OriginControl::~OriginControl() = default;

int OriginControl::DrawnIcon() const {
    if (m_icon == CrossHair && (IsPressed() || IsHovered()))
        return CrossHairHover;
    return m_icon;
}

void OriginControl::RenderSelected() {
    DrawIcon(*this, DrawnIcon(), PositionToGL());
}

// Draws the same icon as when selected, so an unselected object still shows something to click.
// The arrows and rotation handles do not override this method.
void OriginControl::RenderUnselected() {
    RenderSelected();
}

bool OriginControl::IsInside(int x, int y) {
    return IsInsideSquare(KtPoint2_32f(float(x), float(y)), PositionToWidget(), 20.0f);
}

// Any overlap with the rubber band counts; the icon need not be fully enclosed.
bool OriginControl::IsInsideRect(const QRect& rect) {
    return IconRect(PositionToWidget()).intersects(rect);
}

bool OriginControl::IsVisible() const {
    const glaro::GlaroCameraPtr camera = Camera();
    return !camera || camera->IsInFrontNearClipPlane(WorldPosition());
}

void OriginControl::MousePress(MouseState&) {
    BeginPropertyModifiers(project::keys::kPosition, Animation()->Time(), *Manager());
}

// Computes the mouse step twice, as a 3D pan at the object's depth and as a 2D pan, and passes
// both on. With a camera, the 3D destination is checked first, and a step that leaves its front is
// dropped.
void OriginControl::MouseMove(MouseState& state) {
    const KtVector3_32f step3D = ViewAlignedLocalPan(state, WorldPosition());
    if (Camera() && !IsInFrontOfCamera(ParentToWorld(Moved(OriginInParent(), step3D))))
        return;
    TranslatePositionModifiers(ViewAlignedLocalPan2D(state), step3D, Animation()->Time(), *Manager());
}

void OriginControl::MouseRelease(MouseState&) {
    CommitPropertyModifiers(project::keys::kPosition, "Edit position", *Manager());
}

} // namespace oxel::ui::viewer
