/*
 * Draws the box around a mask's path and turns drags on it into edits of the path's points. The
 * box keeps its corners in path coordinates, and its eight child handles read and write those
 * corners through a plain pointer back to it. A drag runs through one set of modifiers started at
 * the press: each move writes live values through them, and the release commits them inside one
 * transaction. The box moves the path in steps from one mouse event to the next, while a handle
 * works out each result afresh from the corners and values saved at the press.
 */
#include <viewer/MaskBoundingBoxControl.h>

#include <viewer/AbstractViewModel.h>
#include <viewer/ControlDrawing.h>
#include <viewer/ControlFactory.h>
#include <viewer/ControlManager.h>
#include <viewer/HitTests.h>
#include <viewer/MaskControls.h>
#include <viewer/PropertyEdits.h>

#include <model/CommandProcessor.h>

#include <QCoreApplication>
#include <QPainterPath>

#include <boost/variant/get.hpp>

#include <cmath>

#include <project/PropertyKeys.h>

namespace oxel::ui::viewer {

using kcore::matl::KtPoint2_32f;
using kcore::matl::KtPoint3_32f;
using kcore::matl::KtVector2_32f;

namespace {

constexpr int kLines = 1;
constexpr int kLineLoop = 2;

// boost::get throws boost::bad_get when the variant holds another type, so this fits only
// modifiers begun on a left or right handle; positions go through OriginalPoint.
KtVector2_32f OriginalVector(const PropertyModifier& modifier) {
    return boost::get<KtVector2_32f>(modifier.OriginalValue());
}
KtPoint2_32f OriginalPoint(const PropertyModifier& modifier) {
    return boost::get<KtPoint2_32f>(modifier.OriginalValue());
}

// Commits point by point, one entry from each list, then the shape key. The loop counts by the
// first list alone, so the three lists must be equally long; MaskPathModifiers::Begin sees to that
// by adding one entry to each of them per point.
void CommitAll(const std::vector<PropertyModifierPtr>& a, const std::vector<PropertyModifierPtr>& b,
               const std::vector<PropertyModifierPtr>& c, const PropertyModifierPtr& last) {
    for (std::size_t i = 0; i < a.size(); ++i) {
        a[i]->Commit();
        b[i]->Commit();
        c[i]->Commit();
    }
    if (last)
        last->Commit();
}

} // namespace

void MaskPathModifiers::Begin(const project::MaskPtr& mask,
                              const std::shared_ptr<AbstractViewModel>& viewModel, int time) {
    // The struct is reused from drag to drag. Without the clearing, the entries of the previous
    // press would stay in front, and index i would no longer stand for point i of the path.
    positions.clear();
    lefts.clear();
    rights.clear();
    for (const project::PathPointPtr& point : mask->PathPoints()) {
        for (auto [list, key] :
             {std::pair{&positions, project::keys::kPosition}, std::pair{&lefts, project::keys::kLeftHandle},
              std::pair{&rights, project::keys::kRightHandle}}) {
            list->push_back(CreatePropertyModifier(key, point->ID(), common::DataTypePathPoint, viewModel));
            list->back()->Begin(time);
        }
    }
    shapeKey =
        CreatePropertyModifier(project::keys::kMotionPath, mask->ID(), common::DataTypeMask, viewModel);
    shapeKey->Begin(time);
}

// --- the box -------------------------------------------------------------------------------------

MaskBoundingBoxControl::MaskBoundingBoxControl(const project::MaskPtr& mask, const TimelineObjectPtr& layer,
                                               ControlManager* manager)
    : Control(manager, layer, mask->ID(), common::DataTypeMask, ControlMaskBoundingBox,
              ControlOrder(ControlMaskBoundingBox)),
      m_mask(mask) {
    // Corners come first, because the handles made in Update take their positions from them.
    ComputeCorners();
    Update();
}

MaskBoundingBoxControl::~MaskBoundingBoxControl() {
    // The handles point back here: they leave the manager before this box goes.
    RemoveAllChildren();
}

// Builds the path as Qt cubics and takes the bounds of the curve itself, not of its control
// points. The result is always axis-aligned, so a call after a rotation replaces the turned
// corners with an upright box.
void MaskBoundingBoxControl::ComputeCorners() {
    const project::PathPointList& points = m_mask->PathPoints();
    const std::size_t n = points.Count();
    if (n < 2) {
        m_corners = CornerQuad();
        return;
    }
    const int time = Animation()->Time();
    const auto at = [&](std::size_t i) {
        const KtPoint2_32f p = PathPointPosition(points[i], time);
        return QPointF(p.x, p.y);
    };
    const auto handle = [&](std::size_t i, int side) {
        const KtVector2_32f v = PathPointHandle(points[i], side, time);
        return QPointF(v.x, v.y);
    };
    QPainterPath path(at(0));
    // The segment from i to j leaves along i's right handle (side 1) and arrives along j's left
    // handle (side 0). Handles are offsets from their point, so they are added to it: a point at
    // (10, 0) with right handle (5, 5) gives the control point (15, 5).
    const auto cubic = [&](std::size_t i, std::size_t j) {
        path.cubicTo(at(i) + handle(i, 1), at(j) + handle(j, 0), at(j));
    };
    for (std::size_t i = 0; i + 1 < n; ++i)
        cubic(i, i + 1);
    if (m_mask->Path().IsClosed())
        cubic(n - 1, 0);
    // The centre keeps its fraction but the size is cut to whole units: a curve from x = 10.2 to
    // 50.9 gives centre 30.55 and width 40, not 40.7.
    const QRectF bounds = path.boundingRect();
    m_corners = CornerQuad::FromCentre(KtPoint2_32f(float(bounds.center().x()), float(bounds.center().y())),
                                       int(bounds.width()), int(bounds.height()));
}

void MaskBoundingBoxControl::Update() {
    // Every call makes new handle objects, so a handle pointer kept from before no longer names a
    // child of this box. All eight are stored in m_handles before the first one is added as a
    // child.
    RemoveAllChildren();
    for (int index : {0, 1, 2, 3, 5, 4, 6, 7})
        m_handles[std::size_t(index)] =
            std::make_shared<MaskBoundingBoxHandleControl>(Object(), index, Manager(), m_mask, this);
    for (int index : {0, 1, 2, 3, 5, 4, 6, 7})
        AddChild(m_handles[std::size_t(index)]);
}

void MaskBoundingBoxControl::RenderSelected() {
    LineBatch sides(ViewModel());
    std::array<float, 4> handleSides;
    // Handles 0 to 3 sit on the corners of the same index, so entry i is the size of the square at
    // corner i. It is read at each draw, since hovering or pressing changes it.
    for (int i = 0; i < 4; ++i)
        handleSides[std::size_t(i)] = float(m_handles[std::size_t(i)]->Side());
    AddCornerQuadSides(*this, m_corners, handleSides, sides);
    sides.DrawLines(LineStyle(1.5f, ControlPalette::Highlight, kLineLoop, true));

    LineBatch path(ViewModel());
    AddClippedCurve(*this, PathCurve(m_mask->Path(), Animation()->Time()), path);
    path.DrawLines(LineStyle(1.5f, ControlPalette::Highlight, kLines, true));
}

bool MaskBoundingBoxControl::IsInside(int x, int y) {
    KtPoint2_32f hit;
    if (!ViewToTimelineObject(x, y, hit))
        return false;
    // The corners are in path coordinates, so the hit has to be converted before the test. Both
    // coordinates are then cut toward zero: 12.9 is tested as 12.
    const KtPoint2_32f p = ToCentred(hit);
    return IsInsideQuad(int(p.x), int(p.y), m_corners.Data());
}

void MaskBoundingBoxControl::MousePress(MouseState&) {
    // The frame is fixed at the press; the whole drag reads and writes at m_time.
    m_time = Animation()->Time();
    m_modifiers.Begin(m_mask, ViewModel(), m_time);
}

void MaskBoundingBoxControl::MouseMove(MouseState& state) {
    KtPoint2_32f current;
    KtPoint2_32f previous;
    if (!ViewToTimelineObject(state.X(), state.Y(), current) ||
        !ViewToTimelineObject(state.PreviousX(), state.PreviousY(), previous))
        return;
    // Only the step since the previous mouse event is added, on top of what earlier moves wrote:
    // hits at x = 100 and then 103 add 3 to every point's x.
    const KtPoint2_32f delta = current - previous;
    for (std::size_t i = 0; i < m_modifiers.positions.size(); ++i) {
        m_modifiers.positions[i]->SetValue(Point2DAt(*m_modifiers.positions[i], m_time) + delta, false);
        // Handles are offsets from their point, so a translation leaves their values as they are;
        // they are still written at m_time together with the position.
        m_modifiers.lefts[i]->SetValue(m_modifiers.lefts[i]->ValueAtTime(m_time), false);
        m_modifiers.rights[i]->SetValue(m_modifiers.rights[i]->ValueAtTime(m_time), false);
    }
    m_modifiers.shapeKey->SetValue(true, true);
    m_corners.Translate(delta.x, delta.y);
}

void MaskBoundingBoxControl::MouseRelease(MouseState&) {
    const common::ScopedTransaction transaction(
        QCoreApplication::translate("AbstractCommand", "Translate mask bounding box"));
    CommitAll(m_modifiers.positions, m_modifiers.lefts, m_modifiers.rights, m_modifiers.shapeKey);
}

// --- the handles ---------------------------------------------------------------------------------

MaskBoundingBoxHandleControl::MaskBoundingBoxHandleControl(const TimelineObjectPtr& layer, int index,
                                                           ControlManager* manager,
                                                           const project::MaskPtr& mask,
                                                           MaskBoundingBoxControl* box)
    : Control(manager, layer, ControlMaskBoundingBoxHandle, ControlOrder(ControlMaskBoundingBoxHandle)),
      m_index(index), m_box(box), m_mask(mask) {}

MaskBoundingBoxHandleControl::~MaskBoundingBoxHandleControl() = default;

// Worked out from the box's live corners at each call, so the handles follow a drag without being
// moved themselves. With corners 0 and 1 at (0, 0) and (100, 40), handle 4 is at (50, 20).
KtPoint2_32f MaskBoundingBoxHandleControl::PathPosition() const {
    const CornerQuad& c = m_box->Corners();
    const auto middle = [&](int a, int b) {
        return KtPoint2_32f((c.Corner(a).x + c.Corner(b).x) / 2.0f, (c.Corner(a).y + c.Corner(b).y) / 2.0f);
    };
    switch (m_index) {
    case 4:
        return middle(0, 1);
    case 5:
        return middle(3, 2);
    case 6:
        return middle(0, 3);
    case 7:
        return middle(2, 1);
    default:
        return c.Corner(m_index);
    }
}

KtPoint2_32f MaskBoundingBoxHandleControl::WidgetPosition() const {
    return WorldToWidget(PathToWorld(*this, PathPosition()));
}

void MaskBoundingBoxHandleControl::RenderSelected() {
    LineBatch square = HandleSquare(*this, WidgetPosition(), float(Side()));
    DrawHandleSquare(square, IsPressed() || IsHovered());
}

bool MaskBoundingBoxHandleControl::IsInside(int x, int y) {
    // The test uses a constant 6 and not Side(), so the target stays the same when hovering
    // enlarges the drawn square.
    return IsInsideSquare(KtPoint2_32f(float(x), float(y)), WidgetPosition(), 6.0f);
}

bool MaskBoundingBoxHandleControl::IsVisible() const {
    return IsInFrontOfCamera(PathToWorld(*this, PathPosition()));
}

void MaskBoundingBoxHandleControl::MousePress(MouseState& state) {
    // After a failed conversion m_modifiers may still hold the entries of an earlier drag. The
    // flag keeps the following moves from writing through them and the release from committing
    // them.
    m_pressValid = ViewToTimelineObject(state.X(), state.Y(), m_pressHit);
    if (!m_pressValid)
        return;
    m_time = Animation()->Time();
    m_modifiers.Begin(m_mask, ViewModel(), m_time);
    m_pressCorners = m_box->Corners();
}

void MaskBoundingBoxHandleControl::MouseMove(MouseState& state) {
    KtPoint2_32f hit;
    if (!m_pressValid || !ViewToTimelineObject(state.X(), state.Y(), hit))
        return;
    // s and m run from the centre of the box at the press to the press point and to the pointer.
    // Using the saved centre keeps the reference fixed while the live corners change.
    const KtPoint2_32f c = m_pressCorners.Centre();
    const KtPoint2_32f s = ToCentred(m_pressHit) - c;
    const KtPoint2_32f m = ToCentred(hit) - c;
    // Alt is tested before Shift, so with both held the path turns.
    if (state.Modifiers() & Qt::AltModifier) {
        RotatePath(SignedAngle(KtPoint2_32f(0.0f, 0.0f), s, m));
        return;
    }
    const bool vertical = m_index == 4 || m_index == 5;
    const bool horizontal = m_index == 6 || m_index == 7;
    if (state.Modifiers() & Qt::ShiftModifier) {
        const float ls = KtVector2_32f(s.x, s.y).Length();
        if (ls == 0.0f)
            return;
        // A ratio of distances: pressed 50 from the centre and now 75 away gives 1.5. It is never
        // negative, so this branch cannot mirror the path.
        const float k = KtVector2_32f(m.x, m.y).Length() / ls;
        ScalePath(k, k);
        return;
    }
    // An edge handle scales one axis, so only that axis of the press vector has to be non-zero: a
    // press on the handle's exact centre still works.
    if ((!horizontal && s.y == 0.0f) || (!vertical && s.x == 0.0f))
        return;
    // The sign is kept here: a corner pressed at (50, 20) from the centre and dragged to (100,
    // -10) gives factors 2 and -0.5, which also flips the path vertically.
    ScalePath(vertical ? 1.0f : m.x / s.x, horizontal ? 1.0f : m.y / s.y);
}

// The factors count from the press, not from the last move, so everything is scaled from the saved
// corners and original values and errors do not build up. Positions scale about the centre,
// handles as plain offsets: with centre x 100 and sx 2, a point at 130 goes to 160 and a handle of
// 10 becomes 20.
void MaskBoundingBoxHandleControl::ScalePath(float sx, float sy) {
    // Needed for the Shift branch, which passes the same factor for both axes even on an edge
    // handle.
    if (m_index == 4 || m_index == 5)
        sx = 1.0f;
    if (m_index == 6 || m_index == 7)
        sy = 1.0f;
    CornerQuad corners = m_pressCorners;
    corners.Scale(sx, sy);
    m_box->Corners() = corners;
    const KtPoint2_32f c = m_pressCorners.Centre();
    for (std::size_t i = 0; i < m_modifiers.positions.size(); ++i) {
        const KtVector2_32f l = OriginalVector(*m_modifiers.lefts[i]);
        const KtVector2_32f r = OriginalVector(*m_modifiers.rights[i]);
        const KtPoint2_32f p = OriginalPoint(*m_modifiers.positions[i]);
        m_modifiers.lefts[i]->SetValue(KtVector2_32f(l.x * sx, l.y * sy), false);
        m_modifiers.rights[i]->SetValue(KtVector2_32f(r.x * sx, r.y * sy), false);
        m_modifiers.positions[i]->SetValue(KtPoint2_32f(c.x + (p.x - c.x) * sx, c.y + (p.y - c.y) * sy),
                                           false);
    }
    m_modifiers.shapeKey->SetValue(true, true);
}

// The angle is in radians and counts from the press, so each call starts again from the original
// values. Points turn about the box's centre, handles about their own point: at a quarter turn cs
// is 0 and sn is 1, and the offset (10, 0) becomes (0, 10).
void MaskBoundingBoxHandleControl::RotatePath(float angle) {
    CornerQuad corners = m_pressCorners;
    corners.Rotate(angle);
    m_box->Corners() = corners;
    const KtPoint2_32f c = m_pressCorners.Centre();
    const float cs = std::cos(angle);
    const float sn = std::sin(angle);
    const auto turn = [&](float x, float y) { return std::pair{x * cs - y * sn, x * sn + y * cs}; };
    for (std::size_t i = 0; i < m_modifiers.positions.size(); ++i) {
        const KtVector2_32f l = OriginalVector(*m_modifiers.lefts[i]);
        const KtVector2_32f r = OriginalVector(*m_modifiers.rights[i]);
        const KtPoint2_32f p = OriginalPoint(*m_modifiers.positions[i]);
        const auto [lx, ly] = turn(l.x, l.y);
        const auto [rx, ry] = turn(r.x, r.y);
        const auto [px, py] = turn(p.x - c.x, p.y - c.y);
        m_modifiers.lefts[i]->SetValue(KtVector2_32f(lx, ly), false);
        m_modifiers.rights[i]->SetValue(KtVector2_32f(rx, ry), false);
        m_modifiers.positions[i]->SetValue(KtPoint2_32f(c.x + px, c.y + py), false);
    }
    m_modifiers.shapeKey->SetValue(true, true);
}

void MaskBoundingBoxHandleControl::MouseRelease(MouseState&) {
    const common::ScopedTransaction transaction(
        QCoreApplication::translate("AbstractCommand", "Edit Path points"));
    if (m_pressValid)
        CommitAll(m_modifiers.positions, m_modifiers.rights, m_modifiers.lefts, m_modifiers.shapeKey);
}

} // namespace oxel::ui::viewer
