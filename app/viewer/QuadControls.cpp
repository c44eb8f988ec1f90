/*
 * Draws an object's rectangle in a viewer pane, hit-tests it, and turns mouse drags on it into
 * edits of position, scale and z rotation. All shapes start from ObjectCorners in the object's own
 * pixels; the world transformation and the widget projection then place them on screen. The quad
 * creates its four handles and relies on them for its projected corners, so they must exist before
 * it draws or is tested. Each drag runs in order: press begins the modifiers the manager holds for
 * a property key, moves write values through them, release commits them.
 */
#include <viewer/QuadControls.h>

#include <viewer/AbstractViewModel.h>
#include <viewer/ControlManager.h>
#include <viewer/HitTests.h>
#include <viewer/PropertyEdits.h>
#include <viewer/QuaternionMath.h>

#include <model/CommandProcessor.h>
#include <project/PanelRenderState.h>
#include <project/PropertyKeys.h>

#include <QCoreApplication>
#include <QLineF>

#include <boost/variant/get.hpp>

#include <cmath>
#include <stdexcept>

namespace oxel::ui::viewer {

using kcore::matl::KtMatrix44_32f;
using kcore::matl::KtPoint2_32f;
using kcore::matl::KtPoint3_32f;
using kcore::matl::KtVector2_32f;
using kcore::matl::KtVector3_32f;

namespace {

// The quad draws separate segments because each edge is clipped and trimmed on its own and may be
// missing, while the outline joins its corners into one closed loop.
constexpr int kLines = 1;
constexpr int kLineLoop = 2;

} // namespace

// The order goes round the rectangle, so neighbouring entries share an edge. Handle indices, the
// edge pairs in EdgeSegments and the outline's line loop all depend on it. A 1920 x 1080 object
// gives (0, 0), (1920, 0), (1920, 1080), (0, 1080).
std::array<KtPoint3_32f, 4> ObjectCorners(const Control& control) {
    const float w = float(control.Animation()->Width());
    const float h = float(control.Animation()->Height());
    return {KtPoint3_32f(0, 0, 0), KtPoint3_32f(w, 0, 0), KtPoint3_32f(w, h, 0), KtPoint3_32f(0, h, 0)};
}

// --- QuadControl

QuadControl::QuadControl(ControlManager* manager, const TimelineObjectPtr& object,
                         const PropertyModifierPtr& position)
    : Control(manager, object, ControlQuad, ControlOrder(ControlQuad)) {
    PropertyModifiers().push_back(position);
    Settings().SelectViews = ViewTypesFrom(project::PanelRenderState::View2D);
    Settings().RenderViews = ViewTypesFrom(project::PanelRenderState::ViewPerspective);
    // SelectionManager::MousePress reads this: among several controls under the pointer, one with
    // this flag is chosen when its object is the first the engine reports as drawn there.
    Settings().PickByRenderedObject = true;
    for (int corner = 0; corner < 4; ++corner)
        m_handles[std::size_t(corner)] = std::make_shared<QuadHandleControl>(object, corner, manager);
    for (const auto& handle : m_handles)
        AddChild(handle);
}

QuadControl::~QuadControl() = default;

// Clipping comes first, in world space, because a point behind the camera has no usable
// projection. Trimming follows in widget pixels, the space of HandleRect, and only the finished
// ends are flipped for GL.
LineBatch QuadControl::EdgeSegments(bool trim) {
    LineBatch lines(ViewModel());
    static constexpr int kPairs[4][2] = {{2, 3}, {3, 0}, {0, 1}, {1, 2}};
    for (const auto& pair : kPairs) {
        const QuadHandleControl& a = *m_handles[std::size_t(pair[0])];
        const QuadHandleControl& b = *m_handles[std::size_t(pair[1])];
        KtPoint3_32f start = a.WorldCorner();
        KtPoint3_32f end = b.WorldCorner();
        // Clipping may move either end; an edge it rejects is left out and the others are still
        // drawn.
        if (!ClipToNearPlane(start, end))
            continue;
        KtPoint2_32f from = WorldToWidget(start);
        KtPoint2_32f to = WorldToWidget(end);
        if (trim) {
            // Built once from the untrimmed ends, so trimming the start does not alter the line
            // that the second handle's square is tested against.
            const QLineF line(from.x, from.y, to.x, to.y);
            QPointF hit;
            if (IntersectLineRect(line, a.HandleRect(), hit))
                from = KtPoint2_32f(float(hit.x()), float(hit.y()));
            if (IntersectLineRect(line, b.HandleRect(), hit))
                to = KtPoint2_32f(float(hit.x()), float(hit.y()));
        }
        lines.AddSegment(FlipY(from), FlipY(to));
    }
    return lines;
}

void QuadControl::RenderSelected() {
    EdgeSegments(true).DrawLines(HighlightLine(kLines, true));
}

void QuadControl::RenderUnselected() {
    EdgeSegments(false).DrawLines(TranslucentWhiteLine(kLines, true));
}

bool QuadControl::IsInside(int x, int y) {
    KtPoint2_32f corners[4];
    // With dimensions set, the pointer is taken into the object's pixels and tested against the
    // plain rectangle there; otherwise the projected corners are tested in widget pixels.
    // Coordinates are truncated for the local test, so x = 199.7 is tested as 199.
    if (Animation()->Dimensions() != 0) {
        KtPoint2_32f local;
        if (!ViewToTimelineObject(x, y, local))
            return false;
        const auto object = ObjectCorners(*this);
        for (int i = 0; i < 4; ++i)
            corners[i] = KtPoint2_32f(object[std::size_t(i)].x, object[std::size_t(i)].y);
        return IsInsideQuad(int(local.x), int(local.y), corners);
    }
    for (int i = 0; i < 4; ++i)
        corners[i] = m_handles[std::size_t(i)]->ViewCorner();
    return IsInsideQuad(x, y, corners);
}

// One corner in front of the near plane is enough, since EdgeSegments clips the rest. Without a
// camera there is no near plane to fail, and the quad counts as visible.
bool QuadControl::IsVisible() const {
    const glaro::GlaroCameraPtr camera = Camera();
    if (!camera)
        return true;
    for (const int corner : {0, 1, 3, 2})
        if (camera->IsInFrontNearClipPlane(m_handles[std::size_t(corner)]->WorldCorner()))
            return true;
    return false;
}

void QuadControl::MousePress(MouseState&) {
    BeginPropertyModifiers(project::keys::kPosition, Animation()->Time(), *Manager());
}

void QuadControl::MouseMove(MouseState& state) {
    // Passes on the mouse step in two forms, a 2D pan and a pan aligned to the view at the
    // object's world position, and leaves the choice between them to the helper.
    TranslatePositionModifiers(ViewAlignedLocalPan2D(state), ViewAlignedLocalPan(state, WorldPosition()),
                               Animation()->Time(), *Manager());
}

void QuadControl::MouseRelease(MouseState&) {
    CommitPropertyModifiers(project::keys::kPosition, "Edit position", *Manager());
}

// --- QuadHandleControl

QuadHandleControl::QuadHandleControl(const TimelineObjectPtr& object, int corner, ControlManager* manager)
    : Control(manager, object, ControlQuadHandle, ControlOrder(ControlQuadHandle)), m_corner(corner) {
    const PropertyModifier::DelegatePtr& delegate = ViewModel()->Delegate();
    PropertyModifiers().push_back(Animation()->MakePropertyModifier(project::keys::kRotationZ, delegate));
    PropertyModifiers().push_back(Animation()->MakePropertyModifier(project::keys::kScale, delegate));
}

QuadHandleControl::~QuadHandleControl() = default;

KtPoint3_32f QuadHandleControl::LocalCorner() const {
    // The mask keeps the index within 0 to 3, so a corner of 4 would read entry 0 instead of
    // running past the array.
    return ObjectCorners(*this)[std::size_t(m_corner & 3)];
}

KtPoint3_32f QuadHandleControl::WorldCorner() const {
    return kcore::matl::TransformPoint3(WorldTransformation(), LocalCorner());
}

KtPoint2_32f QuadHandleControl::ViewCorner() const {
    return WorldToWidget(WorldCorner());
}

QRectF QuadHandleControl::HandleRect() const {
    const KtPoint2_32f corner = ViewCorner();
    const float side = IsHovered() || IsPressed() ? 6.0f : 4.0f;
    // Flooring puts the square on whole pixels: a corner at (10.7, 20.2) is centred on (10, 20).
    return SquareAround(KtPoint2_32f(std::floor(corner.x), std::floor(corner.y)), side);
}

void QuadHandleControl::RenderSelected() {
    LineBatch square = HandleSquare(*this, ViewCorner(), float(HandleRect().width()));
    DrawHandleSquare(square, IsPressed() || IsHovered());
}

bool QuadHandleControl::IsInside(int x, int y) {
    return IsInsideSquare(KtPoint2_32f(float(x), float(y)), ViewCorner(), 6.0f);
}

bool QuadHandleControl::IsVisible() const {
    const glaro::GlaroCameraPtr camera = Camera();
    // Tested per handle, so a quad that is partly behind the near plane still shows the handles in
    // front of it.
    return !camera || camera->IsInFrontNearClipPlane(WorldCorner());
}

void QuadHandleControl::MousePress(MouseState& state) {
    // Stored in the object's own pixels; DragScale divides by its offset from the object's centre
    // for the rest of the drag.
    ViewToTimelineObject(state.X(), state.Y(), m_pressPoint);
    m_scaleMode = true;
    // Both properties are begun, because Alt can switch between scaling and turning at any move
    // and either one may then be written.
    BeginPropertyModifiers(project::keys::kRotationZ, Animation()->Time(), *Manager());
    BeginPropertyModifiers(project::keys::kScale, Animation()->Time(), *Manager());
}

void QuadHandleControl::MouseMove(MouseState& state) {
    // Read again on each move, so the mode follows the Alt key during the drag; the last value
    // also names the transaction on release.
    m_scaleMode = !state.Modifiers().testFlag(Qt::AltModifier);
    if (m_scaleMode)
        DragScale(state);
    else
        DragRotation(state);
}

void QuadHandleControl::MouseRelease(MouseState&) {
    // A drag that changed modes is undone whole; a modifier that did not change commits nothing.
    const common::ScopedTransaction transaction(
        QCoreApplication::translate("AbstractCommand", m_scaleMode ? "Edit scale" : "Edit rotation Z"));
    // Both commits fall inside the transaction, whose text comes from the last move: a drag that
    // scaled first and ended with Alt held is named "Edit rotation Z" but holds both edits.
    CommitPropertyModifiers(project::keys::kRotationZ, "Edit rotation Z", *Manager());
    CommitPropertyModifiers(project::keys::kScale, "Edit scale", *Manager());
}

// Scales about the object's centre by comparing the pointer's offset from it with the offset at
// the press, both in object pixels. With a width of 100 the centre is 50; a press at x = 100 and a
// pointer at 125 give 75 / 50, a factor of 1.5.
void QuadHandleControl::DragScale(const MouseState& state) {
    KtPoint2_32f p;
    if (!ViewToTimelineObject(state.X(), state.Y(), p))
        return;
    const KtPoint2_32f centre(float(Animation()->Width()) * 0.5f, float(Animation()->Height()) * 0.5f);
    const KtVector2_32f mouse(p.x - centre.x, p.y - centre.y);
    const KtVector2_32f press(m_pressPoint.x - centre.x, m_pressPoint.y - centre.y);
    // A zero press offset has no length to divide by, and a zero pointer offset would multiply the
    // scale by 0.
    if (mouse.IsZero() || press.IsZero())
        return;
    double sx = 1.0;
    double sy = 1.0;
    if (state.Modifiers().testFlag(Qt::ShiftModifier)) {
        // Uniform scaling compares distances, so the factor is never negative: press (30, 40) and
        // pointer (60, 80) give 100 / 50 = 2 on both axes.
        sx = sy = double(mouse.Length()) / double(press.Length());
    } else {
        // Per axis the sign is kept, so crossing the centre mirrors the object: press 50 and
        // pointer -25 give -0.5. An axis with no press offset keeps the factor 1.
        if (press.x != 0.0f)
            sx = double(mouse.x) / double(press.x);
        if (press.y != 0.0f)
            sy = double(mouse.y) / double(press.y);
    }
    const int time = Animation()->Time();
    for (const PropertyModifierPtr& modifier : Manager()->PropertyModifiers(project::keys::kScale)) {
        // The factors go onto each modifier's own scale, so objects with different scales keep
        // their proportions; Z is left as it is.
        project::Scale3D scale = ScaleAt(*modifier, time);
        scale.X *= sx;
        scale.Y *= sy;
        modifier->SetValue(scale, true);
    }
}

// Adds the turn between the previous and the current pointer position, not the turn since the
// press, so switching to rotation in mid-drag starts from where the pointer is.
void QuadHandleControl::DragRotation(const MouseState& state) {
    KtPoint3_32f plane[3];
    LocalPlanePoints(plane[0], plane[1], plane[2]);
    KtPoint3_32f before;
    KtPoint3_32f after;
    if (!PickOnPlane(state.PreviousX(), state.PreviousY(), plane, before) ||
        !PickOnPlane(state.X(), state.Y(), plane, after))
        return;
    const KtMatrix44_32f world = WorldTransformation();
    // A world matrix that flattens the object, such as one with a zero scale on an axis, has no
    // inverse to bring the hits back into the layer's plane.
    if (!world.IsInvertible())
        throw std::runtime_error("You are trying to invert a matrix applying z-rotation in QuadHandleControl "
                                 "that is not invertible.");
    const KtMatrix44_32f inverse = world.Inverted();
    // The pointer's turn about the layer's position, both taken into the layer's plane: a point
    // difference taken through the inverse as if it were a point would turn about another place.
    const KtPoint3_32f centre = kcore::matl::TransformPoint3(inverse, WorldPosition());
    const auto local = [&](const KtPoint3_32f& hit) {
        const KtPoint3_32f q = kcore::matl::TransformPoint3(inverse, hit);
        return KtPoint2_32f(q.x - centre.x, q.y - centre.y);
    };
    // Crossing the line opposite the start direction must not add or remove a whole turn.
    const float angle = WrapHalfTurn(SignedAngle(KtPoint2_32f(0, 0), local(before), local(after)));
    const int time = Animation()->Time();
    // The step is subtracted from each object's own angle: 0.5 radians is about 28.6 degrees,
    // taking 90 to about 61.4. Only the step is wrapped, never the sum, so repeated turns can pass
    // 360 degrees.
    for (const PropertyModifierPtr& modifier : Manager()->PropertyModifiers(project::keys::kRotationZ))
        modifier->SetValue(modifier->FloatAt(time) - angle * kRadiansToDegrees, true);
}

// --- OutlineControl

OutlineControl::OutlineControl(const TimelineObjectPtr& object, ControlManager* manager)
    : Control(manager, object, ControlOutline, ControlOrder(ControlOutline)) {}

OutlineControl::~OutlineControl() = default;

// The world transformation is read once, so all corners come from the same state of the object.
LineBatch OutlineControl::Outline() const {
    LineBatch lines(ViewModel());
    const KtMatrix44_32f world = WorldTransformation();
    for (const KtPoint3_32f& corner : ObjectCorners(*this))
        lines.AddVertex(WorldToGL(kcore::matl::TransformPoint3(world, corner)));
    return lines;
}

void OutlineControl::RenderSelected() {
    Outline().DrawLines(HighlightLine(kLineLoop, true));
}

void OutlineControl::RenderUnselected() {
    Outline().DrawLines(TranslucentWhiteLine(kLineLoop, true));
}

} // namespace oxel::ui::viewer
