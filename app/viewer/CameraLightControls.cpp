/*
 * Builds the scene handles for camera and light layers and turns mouse drags on two of them into
 * property edits. The camera and light controls start Update() from their constructors, and each
 * run throws away the old children and makes new ones, so the child list follows the layer's
 * present state. Drawing works out points in world space, tests or clips them against the viewing
 * camera, and collects them as GL pixels in a LineBatch. The reach and target handles share one
 * drag pattern: a press opens the modifiers for a property key, each move adds one common change
 * to them, and the release commits under the same key. Widget and GL pixels differ in the
 * direction of y, so a point must be flipped before the two are mixed.
 */
#include <viewer/CameraLightControls.h>

#include <composition/ProjectToViewport.h>
#include <viewer/AbstractViewModel.h>
#include <viewer/ControlFactory.h>
#include <viewer/ControlManager.h>
#include <viewer/PropertyEdits.h>
#include <viewer/QuaternionMath.h>
#include <viewer/TransformControls.h>

#include <common/document/OxelDocument.h>
#include <glaro/GlaroCamera.h>
#include <model/DataType.h>
#include <project/AudioVideoSettings.h>
#include <project/PanelRenderState.h>
#include <project/PropertyKeys.h>

#include <boost/variant/get.hpp>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace oxel::ui::viewer {

using kcore::matl::KtMatrix44_32f;
using kcore::matl::KtPoint2_32f;
using kcore::matl::KtPoint3_32f;
using kcore::matl::KtVector3_32f;

namespace {

// These equal GL_LINES and GL_LINE_LOOP: the first takes vertices in pairs, the second joins
// consecutive vertices and closes the ring itself.
constexpr int kLines = 1;
constexpr int kLineLoop = 2;

// The world direction of a vector of the object's own space.
KtVector3_32f DirectionThrough(const KtMatrix44_32f& m, const KtVector3_32f& v) {
    // Subtracting the transformed origin cancels the matrix's translation. With a pure move by
    // (10, 0, 0) and v = (0, 0, -1), the points are (10, 0, 0) and (10, 0, -1), and the result is
    // (0, 0, -1) again. Normalising then takes out any scale.
    const KtPoint3_32f o = kcore::matl::TransformPoint3(m, KtPoint3_32f(0, 0, 0));
    return NormalisedUnlessZero(Between(o, kcore::matl::TransformPoint3(m, KtPoint3_32f(v.x, v.y, v.z))));
}

// The view depth (0 near, 1 far) of a world point in the control's pane.
float ViewDepth(const Control& control, const KtPoint3_32f& p) {
    // The canvas size and the matrix are the control's own, so the depth can be handed back to
    // WidgetToWorld() during a drag to find the world point under the mouse at that same depth.
    return composition::ProjectToViewport(unsigned(control.CanvasWidth()), unsigned(control.CanvasHeight()),
                                          control.ClipEyeMatrix(control.Is3D()), p)
        .z;
}

// Reads the animated position with the expression engine taken into account, and widens a
// two-component value to three so that callers handle one type.
KtPoint3_32f PositionValue(const Control& control) {
    const AbstractViewModelPtr& model = control.ViewModel();
    const project::PropertyValue value = control.Animation()->ValueAtTime(
        project::keys::kPosition, model->ExpressionEngine(), model->Composition());
    // The pointer form of boost::get gives null on a type mismatch, so this is a test; a flat
    // position is placed at z = 0.
    if (const auto* flat = boost::get<KtPoint2_32f>(&value))
        return KtPoint3_32f(flat->x, flat->y, 0.0f);
    // The reference form throws boost::bad_get, so a position that is neither a 2D nor a 3D point
    // ends in an exception.
    return boost::get<KtPoint3_32f>(value);
}

} // namespace

// --- CameraLayerControl

CameraLayerControl::CameraLayerControl(const TimelineObjectPtr& object, ControlManager* manager)
    : Control(manager, object, ControlCameraLayer, ControlOrder(ControlCameraLayer)) {
    Settings().SelectViews = ViewTypesFrom(project::PanelRenderState::ViewPerspective);
    Settings().RenderViews = ViewTypesFrom(project::PanelRenderState::ViewPerspective);
    Settings().WatchedFields = {
        common::DataFieldCameraAlignment,     common::DataFieldLayerDimensions, common::DataFieldLayerVisible,
        common::DataFieldLayerStart,          common::DataFieldLayerEnd,        common::DataFieldLayerIndex,
        common::DataFieldAssetLayerAlignment, common::DataFieldCompositionCti,  common::DataFieldViewerCti};
    // Inside a constructor the virtual call runs this class's Update(), not an override from a
    // subclass.
    Update();
}

CameraLayerControl::~CameraLayerControl() = default;

// In the 2D and active-camera views the camera is hidden when it is itself the active one, and
// also when there is no active camera at all. In the remaining view types it is shown without
// asking which camera is active.
bool CameraLayerControl::IsShown() const {
    const int view = int(ViewModel()->ViewState().type);
    if (view != project::PanelRenderState::View2D && view != project::PanelRenderState::ViewActiveCamera)
        return true;
    const project::LayerPtr active = ViewModel()->ActiveCamera();
    return active && active->ID() != ID();
}

namespace {

KtVector3_32f CameraAxis(const Control& control, const KtVector3_32f& v, const char* which) {
    const KtMatrix44_32f world = control.WorldTransformation();
    // The test has to precede Inverted(). Nothing here catches the exception, so a singular matrix
    // also ends BuildCameraBody() and the render call that asked for it.
    if (!world.IsInvertible())
        throw std::runtime_error(
            std::string("You are trying to invert an invertible matrix changing CameraLayerControl ") +
            which + ".");
    return DirectionThrough(world.Inverted(), v);
}

} // namespace

KtVector3_32f CameraLayerControl::Direction() const {
    return CameraAxis(*this, KtVector3_32f(0, 0, -1), "Direction");
}

KtVector3_32f CameraLayerControl::Up() const {
    return CameraAxis(*this, KtVector3_32f(0, 1, 0), "Up");
}

KtVector3_32f CameraLayerControl::Side() const {
    return CameraAxis(*this, KtVector3_32f(1, 0, 0), "Side");
}

// Draws a box for the body and a short cylinder for the lens. Sizes are chosen in pixels,
// converted to world lengths at the camera's position, and then used as local coordinates under
// the world matrix, which lets the glyph turn with the camera while its size on screen stays put.
LineBatch CameraLayerControl::BuildCameraBody() const {
    LineBatch lines(ViewModel());
    const KtPoint3_32f p = WorldPosition();
    // Gives the world distance that covers the wanted number of pixels along an axis. The result
    // is a length and so not negative: the minus signs below choose the side on which it is
    // measured, not the sign of the outcome.
    const auto length = [&](float pixels, const KtVector3_32f& axis) {
        return Between(p, ScreenSizedPoint(p, axis, pixels)).Length();
    };
    const float depth = length(-35, Direction());
    const float height = length(25, Up());
    const float width = length(16, Side());
    const float lens = length(-6, Direction());
    const float radius = length(7, Up());
    const float m = depth / 2, t = height / 2, u = width / 2;

    const KtMatrix44_32f world = WorldTransformation();
    // Shifts the box's centre so that it begins where the lens ends. With depth 10 and lens 2, m
    // is 5 and the shift 7, so the box covers local z from 2 to 12 and the lens covers 0 to 2.
    const KtMatrix44_32f body = world * KtMatrix44_32f::Translation(0, 0, m + lens);
    const KtPoint3_32f local[8] = {{-u, -t, m}, {-u, -t, -m}, {u, -t, -m}, {u, -t, m},
                                   {-u, t, m},  {-u, t, -m},  {u, t, -m},  {u, t, m}};
    KtPoint2_32f corners[8];
    for (int i = 0; i < 8; ++i) {
        const KtPoint3_32f c = kcore::matl::TransformPoint3(body, local[i]);
        // One corner behind the viewing camera discards the whole glyph, since its projection
        // would give stray lines; the new empty batch replaces anything collected so far.
        if (!IsInFrontOfCamera(c))
            return LineBatch(ViewModel());
        corners[i] = WorldToGL(c);
    }
    // Corners 0 to 3 lie at y = -t and 4 to 7 at y = +t. The first four edges go round the lower
    // face, the next four round the upper one, and the last four join each corner to the one above
    // it, so the order of the corner table matters.
    static constexpr int kEdges[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6},
                                          {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
    for (const auto& edge : kEdges)
        lines.AddSegment(corners[edge[0]], corners[edge[1]]);

    // The lens has two rims: ringA at the camera's position and ringB one lens length along local
    // z, on the near face of the box.
    const KtMatrix44_32f back = world * KtMatrix44_32f::Translation(0, 0, lens);
    KtPoint3_32f ringA[20];
    KtPoint3_32f ringB[20];
    for (int k = 0; k < 20; ++k) {
        // Twenty points stand 18 degrees apart; k = 5 gives 90 degrees and so the point (0,
        // radius).
        const float a = DegreesToRadians(float(k) * 360.0f / 20.0f);
        const KtPoint3_32f q(radius * std::cos(a), radius * std::sin(a), 0);
        ringA[k] = kcore::matl::TransformPoint3(world, q);
        ringB[k] = kcore::matl::TransformPoint3(back, q);
    }
    for (int k = 1; k < 20; ++k) {
        lines.AddSegment(WorldToGL(ringA[k - 1]), WorldToGL(ringA[k]));
        if (!IsInFrontOfCamera(ringB[k - 1]))
            return LineBatch(ViewModel());
        lines.AddSegment(WorldToGL(ringB[k - 1]), WorldToGL(ringB[k]));
    }
    // The loop above stops at point 19, so the last segment of each rim is added here to close it.
    lines.AddSegment(WorldToGL(ringA[19]), WorldToGL(ringA[0]));
    lines.AddSegment(WorldToGL(ringB[19]), WorldToGL(ringB[0]));
    // Four ribs join the rims, at 0, 72, 162 and 252 degrees.
    for (const int k : {0, 4, 9, 14})
        lines.AddSegment(WorldToGL(ringA[k]), WorldToGL(ringB[k]));
    return lines;
}

// Asks a render camera, made for this pane's size, the layer and the current frame, for its
// frustum in world space, then projects the lines through the viewing camera. Unlike the body,
// lines that reach behind the viewer are clipped one by one instead of emptying the batch.
LineBatch CameraLayerControl::BuildFrustum() const {
    LineBatch lines(ViewModel());
    const AbstractViewModelPtr& model = ViewModel();
    const double msPerFrame = project::AudioVideoSettings::MsPerFrame(model->FrameRate());
    const auto layer = std::dynamic_pointer_cast<project::CameraLayer>(Object()->AsLayer());
    // The camera wants a frame number, so the time is divided by the frame's length and cut off,
    // not rounded: at 40 ms per frame, times 1000 and 1039 both give frame 25.
    const glaro::GlaroCameraPtr camera = glaro::GlaroCamera::Create(
        std::uint32_t(CanvasWidth()), std::uint32_t(CanvasHeight()), float(model->PixelAspectRatio()), layer,
        model->Document()->GetProject(), int(double(Animation()->Time()) / msPerFrame), msPerFrame);
    const std::vector<float> points = camera->FrustumGeometryWorldSpace();
    // Six floats make one segment, two points of three coordinates. Testing i + 5 leaves out an
    // incomplete tail: 12 floats give two segments, 11 give one.
    for (std::size_t i = 0; i + 5 < points.size(); i += 6) {
        // Not const, because clipping may move either end; a false result means that nothing of
        // the segment is left to draw.
        KtPoint3_32f a(points[i], points[i + 1], points[i + 2]);
        KtPoint3_32f b(points[i + 3], points[i + 4], points[i + 5]);
        if (ClipToNearPlane(a, b))
            lines.AddSegment(WorldToGL(a), WorldToGL(b));
    }
    return lines;
}

void CameraLayerControl::Update() {
    // Clearing first keeps repeated updates from piling up handles, and leaves a hidden camera
    // with none.
    RemoveAllChildren();
    if (!IsShown())
        return;
    AddChild(std::make_shared<OriginControl>(Object(), Manager(), CrossHair));
    AddChild(CreateControlOfType(ControlArrowGroup, Object(), Manager()));
}

void CameraLayerControl::RenderSelected() {
    // Asked again at draw time because the glyph is drawn by this control itself, not by one of
    // the children that Update() leaves out.
    if (!IsShown())
        return;
    BuildCameraBody().DrawLines(HighlightLine(kLines, true));
    BuildFrustum().DrawLines(HighlightLine(kLines, true));
}

void CameraLayerControl::RenderUnselected() {
    if (!IsShown())
        return;
    BuildCameraBody().DrawLines(TranslucentWhiteLine(kLines, true));
}

// --- LightLayerControl

LightLayerControl::LightLayerControl(const TimelineObjectPtr& object, ControlManager* manager)
    : Control(manager, object, ControlLightLayer, ControlOrder(ControlLightLayer)),
      m_light(std::dynamic_pointer_cast<project::LightLayer>(object->AsLayer())) {
    Settings().WatchedFields = {
        common::DataFieldLightType,    common::DataFieldLightAlignment, common::DataFieldLayerDimensions,
        common::DataFieldLayerVisible, common::DataFieldLayerStart,     common::DataFieldLayerEnd,
        common::DataFieldLayerIndex,   common::DataFieldCompositionCti, common::DataFieldViewerCti};
    // Must follow the setting of m_light, which Update() reads at once; the object therefore has
    // to be a light layer.
    Update();
}

LightLayerControl::~LightLayerControl() = default;

// Chooses the handles by the light's present type. A change of type is dealt with by dropping the
// old set and building another, so no child has to cope with a type other than its own.
void LightLayerControl::Update() {
    RemoveAllChildren();
    switch (m_light->LightSourceType()) {
    case project::LightLayer::Point: {
        // The point light's handles sit under a plain group so that the perspective-view
        // restriction on selection is set on that one parent. The base class takes the manager
        // before the object, the reverse of the handle classes.
        auto group = std::make_shared<Control>(Manager(), Object(), ControlLightGroup,
                                               ControlOrder(ControlLightGroup));
        group->Settings().SelectViews = ViewTypesFrom(project::PanelRenderState::ViewPerspective);
        group->AddChild(std::make_shared<OriginControl>(Object(), Manager(), LightOmni));
        group->AddChild(std::make_shared<PointLightReachControl>(Object(), m_light, Manager()));
        group->AddChild(CreateControlOfType(ControlArrowGroup, Object(), Manager()));
        AddChild(group);
        break;
    }
    case project::LightLayer::Spot:
        // The spot light's control adds its icon, arrows and target in its own constructor, so
        // nothing more is added here.
        AddChild(std::make_shared<SpotLightControl>(Object(), Manager()));
        break;
    case project::LightLayer::Directional:
        AddChild(std::make_shared<OriginControl>(Object(), Manager(), LightParallel));
        AddChild(CreateControlOfType(ControlArrowGroup, Object(), Manager()));
        break;
    // Light types without a case of their own get no handles.
    default:
        break;
    }
}

// --- SpotLightControl

SpotLightControl::SpotLightControl(const TimelineObjectPtr& object, ControlManager* manager)
    : Control(manager, object, ControlSpotLight, ControlOrder(ControlSpotLight)),
      m_light(std::dynamic_pointer_cast<project::LightLayer>(object->AsLayer())) {
    Settings().SelectViews = ViewTypesFrom(project::PanelRenderState::ViewPerspective);
    Settings().RenderViews = ViewTypesFrom(project::PanelRenderState::ViewPerspective);
    AddChild(std::make_shared<OriginControl>(object, manager, LightSpot));
    AddChild(CreateControlOfType(ControlArrowGroup, object, manager));
    // Decided once, at construction. A light that gains or loses its target later needs a new
    // control, which LightLayerControl::Update() makes each time it runs for a spot light.
    if (HasTarget())
        AddChild(std::make_shared<SpotLightTargetControl>(object, m_light, manager));
}

SpotLightControl::~SpotLightControl() = default;

bool SpotLightControl::HasTarget() const {
    return m_light->AutoOrientation() == project::AutoOrient::TowardsTarget;
}

KtVector3_32f SpotLightControl::Direction() const {
    // The light shines along -z of its own space; the world matrix turns that into a unit vector.
    return DirectionThrough(WorldTransformation(), KtVector3_32f(0, 0, -1));
}

float SpotLightControl::HalfAngle() const {
    const AbstractViewModelPtr& model = ViewModel();
    std::shared_ptr<project::AbstractExpressionEngine> engine = model->ExpressionEngine();
    // Evaluated at the animation's current time with expressions applied, so the cone follows
    // keyframes. The property must hold a float, or boost::get throws.
    const float angle = boost::get<float>(m_light->Animation().ValueAtTime(
        project::keys::kSpotlightAngle, Animation()->Time(), engine, model->Composition()));
    // The stored value is the full opening in degrees: 90 becomes 45 degrees, about 0.785 radians.
    // The cap keeps the half angle below 90 degrees, where the tangent in ConePoints() has no
    // finite value; at the cap the tangent is about 1146.
    return DegreesToRadians(std::min(angle, 179.9f)) / 2.0f;
}

// Spaces count points evenly on the cone's cross-section at centre. The ring is laid in the
// light's own xy plane, taken to world space, and then moved from the light to centre, so centre
// should lie on the light's axis.
std::vector<KtPoint3_32f> SpotLightControl::ConePoints(const KtPoint3_32f& centre, int count) const {
    const KtPoint3_32f p = WorldPosition();
    const KtVector3_32f shift = Between(p, centre);
    // For an opening of 90 degrees and a centre 40 units away, r is tan(45 degrees) * 40 = 40.
    const float r = std::tan(HalfAngle()) * shift.Length();
    const KtMatrix44_32f world = WorldTransformation();
    std::vector<KtPoint3_32f> points;
    for (int k = 0; k < count; ++k) {
        const float a = DegreesToRadians(float(k) * 360.0f / float(count));
        // The shift is a world vector, so it is added after the transformation; added before, it
        // would be turned by the light's rotation.
        points.push_back(Moved(
            kcore::matl::TransformPoint3(world, KtPoint3_32f(r * std::cos(a), r * std::sin(a), 0)), shift));
    }
    return points;
}

// Takes the end points by value: clipping changes them, while neighbouring segments of a circle
// share the caller's points.
void SpotLightControl::AddClipped(LineBatch& lines, KtPoint3_32f a, KtPoint3_32f b) const {
    if (ClipToNearPlane(a, b))
        lines.AddSegment(WorldToGL(a), WorldToGL(b));
}

LineBatch SpotLightControl::BuildConeCircle(const KtPoint3_32f& centre) const {
    LineBatch lines(ViewModel());
    const std::vector<KtPoint3_32f> points = ConePoints(centre, 75);
    // The remainder closes the circle: after point 74 comes (74 + 1) % 75 = 0.
    for (std::size_t k = 0; k < points.size(); ++k)
        AddClipped(lines, points[k], points[(k + 1) % points.size()]);
    return lines;
}

LineBatch SpotLightControl::BuildConeLines(const KtPoint3_32f& centre) const {
    LineBatch lines(ViewModel());
    const KtPoint3_32f p = WorldPosition();
    // Four points make four edges from the light to the circle, at 0, 90, 180 and 270 degrees.
    for (const KtPoint3_32f& point : ConePoints(centre, 4))
        AddClipped(lines, p, point);
    return lines;
}

void SpotLightControl::RenderSelected() {
    const KtPoint3_32f p = WorldPosition();
    // Both distances are in screen pixels, so the cone keeps its drawn length whatever the zoom;
    // ConePoints() turns them into world radii.
    const KtPoint3_32f near = ScreenSizedPoint(p, Direction(), 40);
    const KtPoint3_32f far = ScreenSizedPoint(p, Direction(), 250);
    const LineStyle style = HighlightLine(kLines, true);
    BuildConeCircle(near).DrawLines(style);
    // Lengths are compared in world space. If the 40-pixel point comes out farther from the light
    // than the 250-pixel one, the cone ends at the near circle and the far one is left out.
    if (Between(p, near).Length() > Between(p, far).Length()) {
        BuildConeLines(near).DrawLines(style);
    } else {
        BuildConeCircle(far).DrawLines(style);
        BuildConeLines(far).DrawLines(style);
    }
}

void SpotLightControl::RenderUnselected() {
    // An unselected light shows the short cone alone, to the 40-pixel circle.
    const KtPoint3_32f near = ScreenSizedPoint(WorldPosition(), Direction(), 40);
    const LineStyle style = TranslucentWhiteLine(kLines, true);
    BuildConeCircle(near).DrawLines(style);
    BuildConeLines(near).DrawLines(style);
}

// --- PointLightReachControl

PointLightReachControl::PointLightReachControl(const TimelineObjectPtr& object,
                                               const project::LightLayerPtr& light, ControlManager* manager)
    : Control(manager, object, ControlPointLightReach, ControlOrder(ControlPointLightReach)), m_light(light),
      m_reach(Animation()->MakePropertyModifier(project::keys::kReach, ViewModel()->Delegate())) {
    // The modifier is registered here as well as kept: Reach() reads m_reach directly, while the
    // drag works on the modifiers that the manager returns for the key.
    PropertyModifiers().push_back(m_reach);
}

PointLightReachControl::~PointLightReachControl() = default;

float PointLightReachControl::Reach() const {
    return m_reach->FloatAt(Animation()->Time());
}

// Finds which world direction appears as "right" in this pane, goes one reach along it from the
// light, and projects the result. The handle's place thus depends on the view as well as on the
// light.
KtPoint2_32f PointLightReachControl::HandlePosition() const {
    const KtPoint2_32f c = PositionToWidget();
    const KtPoint3_32f p = WorldPosition();
    // The 100 pixels serve to get a direction and their length drops out in the normalisation.
    // Should the pan come out as zero, the handle falls on the light itself.
    const KtVector3_32f right = NormalisedUnlessZero(ViewAlignedLocalPan(c.x, c.y, c.x + 100.0f, c.y, p));
    return WorldToWidget(Moved(p, right * Reach()));
}

void PointLightReachControl::RenderSelected() {
    // HandlePosition() is in widget pixels and PositionToGL() in GL pixels, so the handle is
    // flipped before the two are subtracted.
    const KtPoint2_32f h = FlipY(HandlePosition());
    const KtPoint2_32f c = PositionToGL();
    // The radius is the distance on screen between light and handle, so the circle passes through
    // the handle: offsets of 30 and 40 pixels give 50.
    const float radius = std::hypot(h.x - c.x, h.y - c.y);
    LineBatch circle(ViewModel());
    // The first vertex is not repeated at the end, as the line loop joins the last one to it.
    for (int k = 0; k < 100; ++k) {
        const float a = DegreesToRadians(float(k) * 360.0f / 100.0f);
        circle.AddVertex(KtPoint2_32f(c.x + radius * std::cos(a), c.y + radius * std::sin(a)));
    }
    circle.DrawLines(HighlightLine(kLineLoop, true));
    // Given the unflipped widget position, the same one IsInside() tests, so the drawn icon and
    // the area that takes the mouse agree.
    DrawCrossHair(*this, HandlePosition());
}

bool PointLightReachControl::IsInside(int x, int y) {
    return IconRect(HandlePosition()).contains(x, y);
}

bool PointLightReachControl::IsVisible() const {
    // Depends on the light's own position, not on the handle's.
    return IsInFrontOfCamera(WorldPosition());
}

void PointLightReachControl::MousePress(MouseState&) {
    BeginPropertyModifiers(project::keys::kReach, Animation()->Time(), *Manager());
}

// Makes the dragged light's reach equal to the distance from its position to the mouse, and gives
// the other modifiers the same change, not the same value. With a reach of 100 and the mouse 130
// away, delta is 30, and a second light goes from 50 to 80.
void PointLightReachControl::MouseMove(MouseState& state) {
    const KtPoint3_32f p = PositionValue(*this);
    // The mouse gives two coordinates; the third is the light's own view depth, which puts the
    // point in the plane through the light that faces the viewer.
    const KtPoint3_32f under = WidgetToWorld(float(state.X()), float(state.Y()), ViewDepth(*this, p));
    // Worked out before the loop, because the loop may change the value that Reach() returns.
    const float delta = Between(p, under).Length() - Reach();
    const int time = Animation()->Time();
    for (const PropertyModifierPtr& modifier : Manager()->PropertyModifiers(project::keys::kReach))
        modifier->SetValue(modifier->FloatAt(time) + delta, true);
}

void PointLightReachControl::MouseRelease(MouseState&) {
    // The key must be the one MousePress() began with.
    CommitPropertyModifiers(project::keys::kReach, "Edit point light reach", *Manager());
}

// --- SpotLightTargetControl

SpotLightTargetControl::SpotLightTargetControl(const TimelineObjectPtr& object,
                                               const project::LightLayerPtr& light, ControlManager* manager)
    : Control(manager, object, ControlSpotLightTarget, ControlOrder(ControlSpotLightTarget)), m_light(light),
      m_target(Animation()->MakePropertyModifier(project::keys::kTarget, ViewModel()->Delegate())) {
    PropertyModifiers().push_back(m_target);
}

SpotLightTargetControl::~SpotLightTargetControl() = default;

KtPoint3_32f SpotLightTargetControl::TargetPosition() const {
    // Read from the modifier at the current time, so drawing, hit test and drag all start from one
    // value.
    return Point3DAt(*m_target, Animation()->Time());
}

void SpotLightTargetControl::RenderSelected() {
    DrawCrossHair(*this, WorldToWidget(TargetPosition()));
}

bool SpotLightTargetControl::IsInside(int x, int y) {
    return IconRect(WorldToWidget(TargetPosition())).contains(x, y);
}

bool SpotLightTargetControl::IsVisible() const {
    // The target's own position counts here; the light may be behind the viewer while its target
    // can still be picked.
    return IsInFrontOfCamera(TargetPosition());
}

void SpotLightTargetControl::MousePress(MouseState&) {
    BeginPropertyModifiers(project::keys::kTarget, Animation()->Time(), *Manager());
}

// Moves targets by a shared offset, so they keep their distances from each other. If this target
// is at (0, 0, 0) and the mouse at (5, 2, 0), one at (10, 0, 0) goes to (15, 2, 0).
void SpotLightTargetControl::MouseMove(MouseState& state) {
    const KtPoint3_32f target = TargetPosition();
    // Using the target's present depth keeps the drag parallel to the screen; moving towards or
    // away from the viewer takes a different view.
    const KtPoint3_32f under = WidgetToWorld(float(state.X()), float(state.Y()), ViewDepth(*this, target));
    const KtVector3_32f delta = Between(target, under);
    const int time = Animation()->Time();
    for (const PropertyModifierPtr& modifier : Manager()->PropertyModifiers(project::keys::kTarget))
        modifier->SetValue(Moved(Point3DAt(*modifier, time), delta), true);
}

void SpotLightTargetControl::MouseRelease(MouseState&) {
    CommitPropertyModifiers(project::keys::kTarget, "Edit Spot Light Target", *Manager());
}

} // namespace oxel::ui::viewer
