/*
 * Shows mask paths in the viewer and lets their points and tangent handles be dragged. The masked
 * layer's control plans either one full mask control or plain outlines; the mask control makes a
 * child for each point and each segment, and a point that is not linear makes two handle children.
 * During a drag, values are written straight into the project's properties, at the time and in the
 * edit mode taken at the press. Commands are pushed only at the release, with the values in place
 * by then as the new ones. The curve, coordinate and property helpers are shared with the mask's
 * bounding box.
 */
#include <viewer/MaskControls.h>

#include <viewer/AbstractViewModel.h>
#include <viewer/ControlFactory.h>
#include <viewer/ControlManager.h>
#include <viewer/HitTests.h>
#include <viewer/MaskPathEditing.h>
#include <viewer/SelectionManager.h>
#include <viewer/ShotViewModel.h>
#include <viewer/ViewModelCommands.h>

#include <composition/SelectionOperations.h>
#include <model/CommandProcessor.h>
#include <model/KtIDMetaType.h>
#include <model/LayerMetaTypes.h>
#include <model/MaskMetaTypes.h>
#include <model/PropertyValues.h>
#include <model/TreeItem.h>
#include <model/ValueMetaTypes.h>

#include <project/KeyFrameList.h>
#include <project/PanelRenderState.h>
#include <project/PropertyKeys.h>
#include <project/PropertyManager.h>

#include <QAction>
#include <QCoreApplication>
#include <QCursor>
#include <QMenu>

#include <boost/variant/get.hpp>

#include <cmath>

namespace oxel::ui::viewer {

using kcore::matl::KtPoint2_32f;
using kcore::matl::KtPoint3_32f;
using kcore::matl::KtVector2_32f;
using PointList = glaro::GlaroUtilities::PointList;

namespace {

constexpr int kLines = 1;
constexpr int kLineLoop = 2;
constexpr int kPolygon = 9;
constexpr const char* kEditText = "Edit a mask handle control point.";

// Counts through the enum, so it covers exactly the values from View2D to ViewBottom; a view
// numbered outside that range would be left out.
QSet<int> EveryView() {
    QSet<int> views;
    for (int view = project::PanelRenderState::View2D; view <= project::PanelRenderState::ViewBottom; ++view)
        views.insert(view);
    return views;
}

// Side 1 is the right handle and any other value the left one.
const char* HandleKey(int side) {
    return side == 1 ? project::keys::kRightHandle : project::keys::kLeftHandle;
}

KtPoint2_32f Moved(const KtPoint2_32f& p, const KtVector2_32f& v) {
    return KtPoint2_32f(p.x + v.x, p.y + v.y);
}

QVariant AsVariant(common::TreeItem::Control control, const project::PropertyValue& value) {
    return common::DataUtilities::PropertyValueToVariant(control, value);
}

// Writes a value at once, without a command, in one of three ways: mode 1 sets the static value,
// otherwise a key frame at this time is changed in place, or a new one is added if there is none.
// In a keyed drag the first move may therefore insert a key frame that the later moves edit. With
// notify false nobody is told, and the caller has to end with a write that does notify.
template <typename T>
void LiveSet(const char* key, const T& value, AbstractViewModel& viewModel, common::DataType type, int mode,
             project::PropertyManager& properties, const kcore::KtID& id, int time, bool notify) {
    // The static case does not use time at all.
    if (mode == 1) {
        properties.SetStaticValue(key, value);
        if (notify)
            viewModel.NotifyPropertyChanged(type, id, key, kcore::KtID(), common::DataFieldNone, 0);
        return;
    }
    const project::KeyFrameList& keyFrames = properties.KeyFrames(key);
    if (keyFrames.Exists(time)) {
        const kcore::KtID keyFrame = keyFrames.At(time).ID();
        properties.EditKeyFrame(key, keyFrame, [&value](project::KeyFrame& k) { k.SetValue(value); });
        if (notify)
            viewModel.NotifyPropertyChanged(type, id, key, keyFrame, common::DataFieldKeyFrameData, 0);
        return;
    }
    // A key frame the drag makes is no selection of the user's.
    struct SelectsInsertedOff {
        PropertyModifier::Delegate* delegate;
        ~SelectsInsertedOff() {
            if (delegate)
                delegate->SetSelectsInserted(true);
        }
    } quiet{viewModel.Delegate().get()};
    // The guard already exists here, so selecting is switched on again however the scope is left,
    // even by an exception. The insertion is also announced within this scope, while selecting is
    // still off. Without a delegate there is nothing to switch.
    if (quiet.delegate)
        quiet.delegate->SetSelectsInserted(false);
    const project::KeyFrame keyFrame(time, value);
    properties.AddKeyFrame(key, keyFrame);
    if (notify)
        viewModel.NotifyKeyFrameInserted(type, id, key, keyFrame.ID());
}

int ModeOf(const project::PropertyManager& properties, const char* key, int time) {
    return int(EditModeAt(properties, key, time));
}

} // namespace

// --- geometry and writes -------------------------------------------------------------------------

PointList SegmentCurve(const project::ConstPathPointPtr& start, const project::ConstPathPointPtr& end,
                       int time) {
    PointList curve;
    // Two linear ends give just the two end positions. One curved end is enough to send the
    // segment through the Bezier routine.
    if (start->IsLinear() && end->IsLinear()) {
        curve.Append(PathPointPosition(start, time));
        curve.Append(PathPointPosition(end, time));
    } else {
        glaro::GlaroUtilities::CreateBezierCurve(start, end, time, curve);
    }
    return curve;
}

// Joins the segments end to end, so an inner point appears twice, as the end of one segment and
// the start of the next: an open linear path A, B, C gives A, B, B, C, and a closed one adds C, A.
PointList PathCurve(const project::MotionPath& path, int time) {
    PointList curve;
    const auto points = path.Points();
    const std::size_t n = points.Count();
    const auto append = [&](const project::ConstPathPointPtr& a, const project::ConstPathPointPtr& b) {
        for (const KtPoint2_32f& p : SegmentCurve(a, b, time))
            curve.Append(p);
    };
    // Written as i + 1 < n because n is unsigned: n - 1 would wrap round for an empty path. Such a
    // path returns an empty list.
    for (std::size_t i = 0; i + 1 < n; ++i)
        append(points[i], points[i + 1]);
    if (n > 0 && path.IsClosed())
        append(points[n - 1], points[0]);
    return curve;
}

// Path coordinates are the centred ones, so they are first taken back to the layer's own; z is 0
// because the path lies in the layer's plane.
KtPoint3_32f PathToWorld(const Control& control, const KtPoint2_32f& p) {
    const KtPoint2_32f local = control.FromCentred(p);
    return kcore::matl::TransformPoint3(control.WorldTransformation(), KtPoint3_32f(local.x, local.y, 0.0f));
}

// Clips each segment by itself and drops those for which the clip fails. Both ends are computed
// anew for each segment, so a cut at the end of one does not move the start of the next. A curve
// of fewer than two points adds nothing.
void AddClippedCurve(const Control& control, const PointList& curve, LineBatch& lines) {
    for (std::size_t i = 0; i + 1 < curve.Count(); ++i) {
        KtPoint3_32f a = PathToWorld(control, curve[i]);
        KtPoint3_32f b = PathToWorld(control, curve[i + 1]);
        if (control.ClipToNearPlane(a, b))
            lines.AddSegment(control.WorldToGL(a), control.WorldToGL(b));
    }
}

// Evaluates the property at the given time without an expression engine. During a drag this
// returns what the live writes have just stored, which is why the controls save the values they
// need at the press.
KtPoint2_32f PathPointPosition(const project::ConstPathPointPtr& point, int time) {
    std::shared_ptr<project::AbstractExpressionEngine> noEngine;
    return boost::get<KtPoint2_32f>(
        point->Animation().ValueAtTime(project::keys::kPosition, time, noEngine, nullptr));
}

// The result is an offset from the point, not a position: a point at (10, 20) with handle (5, 0)
// has its handle end at (15, 20).
KtVector2_32f PathPointHandle(const project::ConstPathPointPtr& point, int side, int time) {
    std::shared_ptr<project::AbstractExpressionEngine> noEngine;
    return boost::get<KtVector2_32f>(
        point->Animation().ValueAtTime(HandleKey(side), time, noEngine, nullptr));
}

bool BoolAtTime(const project::PropertyManager& properties, const char* key, int time) {
    std::shared_ptr<project::AbstractExpressionEngine> noEngine;
    return boost::get<bool>(properties.ValueAtTime(key, time, noEngine, nullptr));
}

// LiveSet is a template in the unnamed namespace and cannot be used from other files; this
// function and the two after it are its typed entries.
void LiveSetPoint2D(const char* key, const KtPoint2_32f& value, AbstractViewModel& viewModel,
                    common::DataType type, int mode, project::PropertyManager& properties,
                    const kcore::KtID& id, int time, bool notify) {
    LiveSet(key, value, viewModel, type, mode, properties, id, time, notify);
}

void LiveSetVector2D(const char* key, const KtVector2_32f& value, AbstractViewModel& viewModel,
                     common::DataType type, int mode, project::PropertyManager& properties,
                     const kcore::KtID& id, int time, bool notify) {
    LiveSet(key, value, viewModel, type, mode, properties, id, time, notify);
}

void LiveSetBool(const char* key, bool value, AbstractViewModel& viewModel, common::DataType type, int mode,
                 project::PropertyManager& properties, const kcore::KtID& id, int time, bool notify) {
    LiveSet(key, value, viewModel, type, mode, properties, id, time, notify);
}

namespace {

// All three properties are written together, so in a keyed mode the point has a key frame for each
// of them at this time. The writes are silent: the caller has to follow with KeyShape, which sends
// the notification.
void WritePoint(const project::PathPointPtr& point, const KtPoint2_32f& position, const KtVector2_32f& left,
                const KtVector2_32f& right, AbstractViewModel& viewModel, int mode, int time) {
    project::PropertyManager& properties = point->Animation();
    LiveSetVector2D(project::keys::kLeftHandle, left, viewModel, common::DataTypePathPoint, mode, properties,
                    point->ID(), time, false);
    LiveSetVector2D(project::keys::kRightHandle, right, viewModel, common::DataTypePathPoint, mode,
                    properties, point->ID(), time, false);
    LiveSetPoint2D(project::keys::kPosition, position, viewModel, common::DataTypePathPoint, mode, properties,
                   point->ID(), time, false);
}

// Sets the mask's own shape key at the same time as its points. This is the one notifying write of
// an edit, so it has to come after the points, when the whole new shape is in place.
void KeyShape(const project::MaskPtr& mask, AbstractViewModel& viewModel, int mode, int time) {
    LiveSetBool(project::keys::kMotionPath, true, viewModel, common::DataTypeMask, mode, mask->Animation(),
                mask->ID(), time, true);
}

// The three commands of one point at the release, the values being in place already.
void PushPointCommands(AbstractViewModel& viewModel, const project::PathPointPtr& point, int time, int mode,
                       const KtPoint2_32f& oldPosition, const KtVector2_32f& oldLeft,
                       const KtVector2_32f& oldRight) {
    // The new values are read back from the point, so this has to run after the last live write.
    // The old values cannot be recovered at that stage and must come from the caller.
    const QVariant object = viewModel.ObjectAsVariant(point->ID());
    using common::TreeItem;
    viewModel.PushPropertyCommand(project::keys::kPosition, object,
                                  AsVariant(TreeItem::ControlPoint2D, oldPosition),
                                  AsVariant(TreeItem::ControlPoint2D, PathPointPosition(point, time)),
                                  common::DataTypePathPoint, TreeItem::ControlPoint2D, time, mode);
    viewModel.PushPropertyCommand(project::keys::kLeftHandle, object,
                                  AsVariant(TreeItem::ControlVector2D, oldLeft),
                                  AsVariant(TreeItem::ControlVector2D, PathPointHandle(point, 0, time)),
                                  common::DataTypePathPoint, TreeItem::ControlVector2D, time, mode);
    viewModel.PushPropertyCommand(project::keys::kRightHandle, object,
                                  AsVariant(TreeItem::ControlVector2D, oldRight),
                                  AsVariant(TreeItem::ControlVector2D, PathPointHandle(point, 1, time)),
                                  common::DataTypePathPoint, TreeItem::ControlVector2D, time, mode);
}

void PushShapeKeyCommand(AbstractViewModel& viewModel, const project::MaskPtr& mask, int time, int mode,
                         bool oldValue) {
    // The new value is always true, matching what KeyShape wrote during the drag.
    viewModel.PushPropertyCommand(project::keys::kMotionPath, viewModel.ObjectAsVariant(mask->ID()),
                                  QVariant(oldValue), QVariant(true), common::DataTypeMask,
                                  common::TreeItem::ControlSwitch, time, mode);
}

} // namespace

// Writes one point's new shape and, in a keyed mode, keys the whole path at this time. The other
// points are written with the values they already have there, so they do not move at this frame.
// Editing one point of a four-point path on a frame without key frames makes twelve of them for
// the points, three each, and one for the mask.
void ApplyPathPointEdit(const KtPoint2_32f& position, const KtVector2_32f& left, const KtVector2_32f& right,
                        const project::MaskPtr& mask, const project::PathPointPtr& point,
                        AbstractViewModel& viewModel, int mode, int time) {
    if (mode != 1)
        for (const project::PathPointPtr& other : mask->PathPoints())
            if (other != point)
                WritePoint(other, PathPointPosition(other, time), PathPointHandle(other, 0, time),
                           PathPointHandle(other, 1, time), viewModel, mode, time);
    WritePoint(point, position, left, right, viewModel, mode, time);
    KeyShape(mask, viewModel, mode, time);
}

void DeleteSelection(const std::shared_ptr<AbstractViewModel>& viewModel) {
    // The selection belongs to a shot's composition model; with another kind of view model the
    // cast gives null and nothing happens.
    if (const auto shot = std::dynamic_pointer_cast<ShotViewModel>(viewModel))
        composition::RemoveSelectionAsked(shot->Model());
}

// --- the masked layer ----------------------------------------------------------------------------

MaskedLayerControl::MaskedLayerControl(const TimelineObjectPtr& layer, ControlManager* manager)
    : ContainerControl(manager, layer, ControlMaskedLayer, ControlOrder(ControlMaskedLayer)) {
    Settings().WatchedFields = {
        common::DataFieldLayerDimensions, common::DataFieldLayerVisible, common::DataFieldLayerStart,
        common::DataFieldLayerEnd,        common::DataFieldLayerIndex,   common::DataFieldAssetLayerAlignment,
        common::DataFieldCompositionCti,  common::DataFieldViewerCti,    common::DataFieldPathClosed};
    Update();
}

// With exactly one layer selected, only that layer gets a child: the editable mask for one
// selected mask, outlines for several, nothing for none. With no layer or several selected, each
// masked layer gets the outline, so there are no points to drag. The outline entry carries no
// mask, because that control looks up its masks when it draws.
ContainerControl::Plan MaskedLayerControl::MakePlan() {
    Plan plan;
    const AbstractViewModelPtr& model = ViewModel();
    const std::vector<project::LayerPtr> layers = model->Selection().Layers(model);
    if (layers.size() == 1) {
        if (layers.front()->ID() != ID())
            return plan;
        const std::vector<project::MaskPtr> masks = model->Selection().MasksUnder(ID(), model);
        if (masks.size() == 1)
            plan.push_back({ControlMask, masks.front()});
        else if (masks.size() > 1)
            plan.push_back({ControlMaskOutline, {}});
        return plan;
    }
    plan.push_back({ControlMaskOutline, {}});
    return plan;
}

ControlPtr MaskedLayerControl::Make(const Child& child) {
    // A mask control needs its mask and the flag that lets its segments be hit, neither of which
    // goes through the general factory call. std::get throws if the part is no mask, so a plan
    // entry of this type must carry one, as MakePlan's does.
    if (child.type == ControlMask)
        return std::make_shared<MaskControl>(Object(), Manager(), std::get<project::MaskPtr>(child.part),
                                             true);
    return CreateControlOfType(child.type, Object(), Manager());
}

// --- the mask, its segments and outlines ---------------------------------------------------------

MaskControl::MaskControl(const TimelineObjectPtr& layer, ControlManager* manager,
                         const project::MaskPtr& mask, bool segmentsHitTestable)
    : Control(manager, layer, mask->ID(), common::DataTypeMask, ControlMask, ControlOrder(ControlMask)),
      m_mask(mask), m_segmentsHitTestable(segmentsHitTestable) {
    Settings().SelectViews = EveryView();
    Settings().RenderViews = EveryView();
    Update();
}

MaskControl::~MaskControl() = default;

void MaskControl::Update() {
    // All children are made again, points before segments. Each segment holds its own two points,
    // so after points have been added, removed or reordered the children fit the path only once
    // this has run again.
    RemoveAllChildren();
    const project::PathPointList points = m_mask->PathPoints();
    for (const project::PathPointPtr& point : points)
        AddChild(std::make_shared<MaskPointControl>(Object(), Manager(), m_mask, point));
    const std::size_t n = points.Count();
    // A single point is shown without a segment. From two points on, an open path of n points has
    // n - 1 segments and a closed one has n, the last running from the final point back to the
    // first.
    if (n < 2)
        return;
    for (std::size_t j = 0; j + 1 < n; ++j)
        AddChild(std::make_shared<MaskBezierControl>(Object(), Manager(), points[j], points[j + 1], m_mask,
                                                     m_segmentsHitTestable));
    if (m_mask->Path().IsClosed())
        AddChild(std::make_shared<MaskBezierControl>(Object(), Manager(), points[n - 1], points[0], m_mask,
                                                     m_segmentsHitTestable));
}

MaskBezierControl::MaskBezierControl(const TimelineObjectPtr& layer, ControlManager* manager,
                                     const project::PathPointPtr& start, const project::PathPointPtr& end,
                                     const project::MaskPtr& mask, bool hitTestable)
    : Control(manager, layer, mask->ID(), common::DataTypeMask, ControlMaskBezier,
              ControlOrder(ControlMaskBezier)),
      m_start(start), m_end(end), m_mask(mask), m_hitTestable(hitTestable) {}

MaskBezierControl::~MaskBezierControl() = default;

// Built anew at each call and used for drawing as well as for the hit test, so what can be hit is
// the line as drawn, with the parts behind the near plane cut off.
LineBatch MaskBezierControl::SegmentLines() const {
    LineBatch lines(ViewModel());
    AddClippedCurve(*this, SegmentCurve(m_start, m_end, Animation()->Time()), lines);
    return lines;
}

void MaskBezierControl::RenderSelected() {
    SegmentLines().DrawLines(
        LineStyle(1.5f, IsHovered() ? ControlPalette::White : ControlPalette::Highlight, kLines, true));
}

bool MaskBezierControl::IsInside(int x, int y) {
    if (!m_hitTestable)
        return false;
    // The segment lines are in GL coordinates, so the mouse position has its y flipped before the
    // two are compared.
    return SegmentLines().IntersectsRect(SquareAround(FlipY(KtPoint2_32f(float(x), float(y))), 5.0f));
}

MaskOutlineControl::MaskOutlineControl(const TimelineObjectPtr& layer, ControlManager* manager)
    : Control(manager, layer, ControlMaskOutline, ControlOrder(ControlMaskOutline)) {}

MaskOutlineControl::~MaskOutlineControl() = default;

LineBatch MaskOutlineControl::OutlineVertices(const project::MaskPtr& mask) const {
    LineBatch lines(ViewModel());
    for (const KtPoint2_32f& p : PathCurve(mask->Path(), Animation()->Time()))
        lines.AddVertex(WorldToGL(PathToWorld(*this, p)));
    return lines;
}

void MaskOutlineControl::RenderUnselected() {
    const AbstractViewModelPtr& model = ViewModel();
    // The selected masks are asked for at each draw and not stored, so the outlines follow the
    // selection without the control being rebuilt.
    for (const project::MaskPtr& mask : model->Selection().MasksUnder(ID(), model))
        OutlineVertices(mask).DrawLines(LineStyle(1.5f, ControlPalette::Highlight, kLines, true));
}

// --- points --------------------------------------------------------------------------------------

MaskPointControl::MaskPointControl(const TimelineObjectPtr& layer, ControlManager* manager,
                                   const project::MaskPtr& mask, const project::PathPointPtr& point)
    : Control(manager, layer, point->ID(), common::DataTypePathPoint, ControlMaskPoint,
              ControlOrder(ControlMaskPoint)),
      m_mask(mask), m_point(point) {
    Settings().RubberBandSelectable = true;
    Settings().SelectViews = EveryView();
    Settings().RenderViews = EveryView();
    Update();
}

MaskPointControl::~MaskPointControl() = default;

// The selection lives in the view model's list of point IDs, not in this control, so it outlasts a
// rebuild of the controls. The point's handles consult the same list.
bool MaskPointControl::IsSelected() const {
    return ViewModel()->SelectedPathPoints().contains(m_point->ID());
}

// Works on the view model's own list through a reference. With A and B selected, selecting C
// leaves only C, or A, B and C while the add modifier is held; an ID is not added twice.
// Deselecting takes out this point alone.
void MaskPointControl::SetSelected(bool selected) {
    QList<kcore::KtID>& points = ViewModel()->SelectedPathPoints();
    if (!selected) {
        points.removeAll(m_point->ID());
    } else if (IsAddToSelectionModifier()) {
        if (!points.contains(m_point->ID()))
            points.append(m_point->ID());
    } else {
        points = {m_point->ID()};
    }
    Update();
}

std::shared_ptr<AbstractContextMenu> MaskPointControl::ContextMenu() {
    return std::make_shared<MaskPointContextMenu>(Object(), Manager());
}

void MaskPointControl::Update() {
    RemoveAllChildren();
    // A linear point has no handles, so after a change of the point's type this has to run again
    // to add or drop them.
    if (m_point->IsLinear())
        return;
    const auto left = std::make_shared<MaskHandleControl>(Object(), Manager(), m_mask, m_point, 0);
    const auto right = std::make_shared<MaskHandleControl>(Object(), Manager(), m_mask, m_point, 1);
    left->SetEnabled(IsActive());
    right->SetEnabled(IsActive());
    // The handles select in no view of their own: they join while the point counts as selected.
    // The selection is put back on every way out, and nobody is told of the passing change.
    QList<kcore::KtID>& points = ViewModel()->SelectedPathPoints();
    // The saved list is a copy made by the initialiser, before the list is cut down to this one
    // point. The other member is a reference, so the destructor writes the copy back into the view
    // model.
    struct Restore {
        QList<kcore::KtID>& points;
        QList<kcore::KtID> saved;
        ~Restore() { points = saved; }
    } restore{points, points};
    points = {m_point->ID()};
    AddChild(left);
    AddChild(right);
}

KtPoint2_32f MaskPointControl::WidgetPosition() const {
    return WorldToWidget(PathToWorld(*this, PathPointPosition(m_point, Animation()->Time())));
}

void MaskPointControl::DrawSquare(bool filled) {
    const int side = IsSelected() || IsPressed() || IsHovered() ? 6 : 4;
    LineBatch square = HandleSquare(*this, WidgetPosition(), float(side));
    DrawHandleSquare(square, filled);
}

void MaskPointControl::RenderSelected() {
    const int time = Animation()->Time();
    LineBatch tangents(ViewModel());
    for (const ControlPtr& child : Children()) {
        const auto handle = std::dynamic_pointer_cast<MaskHandleControl>(child);
        if (!handle)
            continue;
        KtPoint3_32f a = PathToWorld(*this, PathPointPosition(m_point, time));
        KtPoint3_32f b = handle->WorldPosition();
        // Both ends are recomputed for each handle, so clipping one tangent does not shift the
        // start of the other.
        if (!ClipToNearPlane(a, b))
            continue;
        const KtPoint2_32f pa = WorldToWidget(a);
        const KtPoint2_32f pb = WorldToWidget(b);
        const KtVector2_32f v(pb.x - pa.x, pb.y - pa.y);
        // Rules out a zero length, by which the vector is divided further down.
        if (v.IsTiny())
            continue;
        const float length = v.Length();
        // The line stops at the edge of the handle's circle: a handle 50 pixels away with radius 2
        // gives d = 48, so the vector is scaled by 0.96. If d is not positive the circle already
        // reaches the point, and no line is drawn.
        const float d = length - float(handle->Radius());
        if (d <= 0.0f)
            continue;
        tangents.AddSegment(FlipY(pa), FlipY(Moved(pa, v * (d / length))));
    }
    // The tangents are drawn first, so that the point's square lies on top of their ends.
    tangents.DrawLines(LineStyle(1.5f, ControlPalette::White, kLines, true));
    DrawSquare(true);
}

void MaskPointControl::RenderUnselected() {
    DrawSquare(IsHovered());
}

void MaskPointControl::MousePress(MouseState&) {
    m_time = Animation()->Time();
    m_pressPosition = PathPointPosition(m_point, m_time);
    // The mode is read before anything is written: the first move may insert a key frame, and the
    // same query could then answer differently. The drag keeps using the saved value.
    m_pressMode = ModeOf(m_point->Animation(), project::keys::kPosition, m_time);
    // Stays false after a plain click, and the release then pushes no commands.
    m_moved = false;
    // Every point of the path as it was, so that an undo puts back all the points the drag moved.
    m_pressPositions.clear();
    // The mode is saved for each point too, because the release pushes each point's command with
    // the mode that point had at the press.
    for (const project::PathPointPtr& point : m_mask->PathPoints())
        m_pressPositions.push_back({point, PathPointPosition(point, m_time),
                                    ModeOf(point->Animation(), project::keys::kPosition, m_time)});
}

void MaskPointControl::MouseMove(MouseState& state) {
    // Leaves m_moved untouched, so moving with the right button held does not count as a drag.
    if (state.IsButtonDown(Qt::RightButton))
        return;
    KtPoint2_32f hit;
    if (ViewToTimelineObject(state.X(), state.Y(), hit)) {
        const KtPoint2_32f centred = ToCentred(hit);
        const KtPoint2_32f current = PathPointPosition(m_point, m_time);
        // The way from this point's present position to the pointer: a point at (10, 10) with the
        // pointer at (14, 9) gives (4, -1). It is taken before the loop, which changes this
        // point's position, and all selected points shift by the same amount. The next event
        // starts from the new position, so nothing is added twice.
        const KtVector2_32f delta(centred.x - current.x, centred.y - current.y);
        AbstractViewModel& model = *ViewModel();
        for (const ControlPtr& control : Manager()->ControlsOfType(ControlMaskPoint)) {
            const auto pointControl = std::static_pointer_cast<MaskPointControl>(control);
            const project::PathPointPtr& point = pointControl->Point();
            KtPoint2_32f position = PathPointPosition(point, m_time);
            if (pointControl->IsSelected() && pointControl->IsActive())
                position = Moved(position, delta);
            // Points that are not selected or not active are written as well, with their present
            // values; in a keyed mode the whole shape thus gets key frames at this time.
            WritePoint(point, position, PathPointHandle(point, 0, m_time), PathPointHandle(point, 1, m_time),
                       model, m_pressMode, m_time);
        }
        KeyShape(m_mask, model, m_pressMode, m_time);
    }
    m_moved = true;
}

void MaskPointControl::MouseRelease(MouseState&) {
    if (!m_moved)
        return;
    AbstractViewModel& model = *ViewModel();
    const bool shapeKey = BoolAtTime(m_mask->Animation(), project::keys::kMotionPath, m_time);
    const common::ScopedTransaction transaction(QCoreApplication::translate("AbstractCommand", kEditText));
    for (const project::PathPointPtr& point : m_mask->PathPoints()) {
        // The present position and the dragged point's mode serve only if the path holds a point
        // that was not there at the press; otherwise the loop replaces both with the saved ones.
        KtPoint2_32f oldPosition = PathPointPosition(point, m_time);
        int mode = m_pressMode;
        for (const PressedPoint& pressed : m_pressPositions)
            if (pressed.point == point) {
                oldPosition = pressed.position;
                mode = pressed.mode;
            }
        // Moving points does not change their handles, so the present handle values can stand as
        // the old ones.
        PushPointCommands(model, point, m_time, mode, oldPosition, PathPointHandle(point, 0, m_time),
                          PathPointHandle(point, 1, m_time));
    }
    PushShapeKeyCommand(model, m_mask, m_time, m_pressMode, shapeKey);
}

bool MaskPointControl::IsInside(int x, int y) {
    // The constant 9 does not depend on the drawn square, whose side is 4 or 6, so hovering does
    // not change what can be hit.
    return IsInsideSquare(KtPoint2_32f(float(x), float(y)), WidgetPosition(), 9.0f);
}

bool MaskPointControl::IsVisible() const {
    return IsInFrontOfCamera(PathToWorld(*this, PathPointPosition(m_point, Animation()->Time())));
}

// --- handles -------------------------------------------------------------------------------------

MaskHandleControl::MaskHandleControl(const TimelineObjectPtr& layer, ControlManager* manager,
                                     const project::MaskPtr& mask, const project::PathPointPtr& point,
                                     int side)
    : Control(manager, layer, point->ID(), common::DataTypePathPoint, ControlMaskHandle,
              ControlOrder(ControlMaskHandle)),
      m_mask(mask), m_point(point), m_side(side) {}

MaskHandleControl::~MaskHandleControl() = default;

bool MaskHandleControl::IsSelected() const {
    return ViewModel()->SelectedPathPoints().contains(m_point->ID());
}

KtPoint3_32f MaskHandleControl::WorldPosition() const {
    const int time = Animation()->Time();
    return PathToWorld(*this,
                       Moved(PathPointPosition(m_point, time), PathPointHandle(m_point, m_side, time)));
}

// Used for the circle and also by the point's RenderSelected to shorten the tangent, so the line
// always ends at the circle's edge.
int MaskHandleControl::Radius() const {
    return IsPressed() || IsHovered() ? 3 : 2;
}

void MaskHandleControl::RenderSelected() {
    const KtPoint2_32f centre = WorldToWidget(WorldPosition());
    const float r = float(Radius());
    LineBatch circle(ViewModel());
    // Ten corners, 36 degrees apart, from 0 to 324; the line loop joins the last one to the first.
    for (int i = 0; i < 10; ++i) {
        const double a = double(i) * 36.0 * M_PI / 180.0;
        circle.AddVertex(
            FlipY(KtPoint2_32f(centre.x + r * float(std::cos(a)), centre.y + r * float(std::sin(a)))));
    }
    const LineStyle outline(1.0f, ControlPalette::White, kLineLoop, false);
    if (IsPressed() || IsHovered())
        circle.DrawFilledOutlined(outline, HighlightFill(kPolygon));
    else
        circle.DrawLines(outline);
}

bool MaskHandleControl::IsInside(int x, int y) {
    // Handle controls are made for unselected points too; without this test those would take the
    // mouse.
    if (!IsSelected())
        return false;
    return IsInsideCircle(KtPoint2_32f(float(x), float(y)), WorldToWidget(WorldPosition()), 9);
}

bool MaskHandleControl::IsVisible() const {
    return IsInFrontOfCamera(WorldPosition());
}

// The test of the lock keeps the repeated calls from MouseMove from pushing a command for each
// event once the point is unlocked.
void MaskHandleControl::Unlock() {
    if (m_point->IsLocked())
        common::CommandProcessor::Instance().Push(new SetPathPointLockedCmd(ViewModel(), m_point, false));
}

void MaskHandleControl::MousePress(MouseState& state) {
    // The unlocking is a command of its own, pushed outside the transaction that the release opens
    // for the drag.
    if (state.Modifiers() & Qt::ControlModifier)
        Unlock();
    m_time = Animation()->Time();
    m_pressPosition = PathPointPosition(m_point, m_time);
    m_pressLeft = PathPointHandle(m_point, 0, m_time);
    m_pressRight = PathPointHandle(m_point, 1, m_time);
    m_pressShapeKey = BoolAtTime(m_mask->Animation(), project::keys::kMotionPath, m_time);
    // The mode comes from the mask's shape key, not from the point, and is used for every point of
    // the path during the drag and at the release.
    m_pressMode = ModeOf(m_mask->Animation(), project::keys::kMotionPath, m_time);
}

void MaskHandleControl::MouseMove(MouseState& state) {
    KtPoint2_32f hit;
    if (!ViewToTimelineObject(state.X(), state.Y(), hit))
        return;
    const KtPoint2_32f centred = ToCentred(hit);
    const KtPoint2_32f position = PathPointPosition(m_point, m_time);
    // The pointer as an offset from the point, which is the form a handle is stored in: a point at
    // (10, 10) with the pointer at (25, 5) gives (15, -5).
    const KtVector2_32f v(centred.x - position.x, centred.y - position.y);
    // Ctrl may also be pressed in mid-drag. The unlocking has to come before the lock is tested,
    // so that this same event already moves one handle alone.
    if (state.Modifiers() & Qt::ControlModifier)
        Unlock();
    if (m_moveBoth || m_point->IsLocked()) {
        MoveMirrored(v);
        return;
    }
    // Only the dragged side takes the new offset; the position and the other handle are written
    // with their values from the press.
    ApplyPathPointEdit(m_pressPosition, m_side == 0 ? v : m_pressLeft, m_side == 1 ? v : m_pressRight, m_mask,
                       m_point, *ViewModel(), m_pressMode, m_time);
}

// Turns the other handle to point exactly away from the dragged one. On a locked point without
// m_moveBoth it keeps its own length: for v = (3, 4) and a length of 10, the direction is (0.6,
// 0.8) and the other handle becomes (-6, -8).
void MaskHandleControl::MoveMirrored(const KtVector2_32f& v) {
    // So short a vector has no usable direction, so both handles stay as they are.
    if (v.IsTiny())
        return;
    KtVector2_32f u = v;
    u.Normalise();
    const float length = PathPointHandle(m_point, m_moveBoth ? m_side : 1 - m_side, m_time).Length();
    const KtVector2_32f opposite = -u * length;
    ApplyPathPointEdit(m_pressPosition, m_side == 0 ? v : opposite, m_side == 1 ? v : opposite, m_mask,
                       m_point, *ViewModel(), m_pressMode, m_time);
}

void MaskHandleControl::MouseRelease(MouseState&) {
    AbstractViewModel& model = *ViewModel();
    {
        const common::ScopedTransaction transaction(
            QCoreApplication::translate("AbstractCommand", kEditText));
        for (const project::PathPointPtr& point : m_mask->PathPoints()) {
            if (point == m_point)
                PushPointCommands(model, point, m_time, m_pressMode, m_pressPosition, m_pressLeft,
                                  m_pressRight);
            else
                PushPointCommands(model, point, m_time, m_pressMode, PathPointPosition(point, m_time),
                                  PathPointHandle(point, 0, m_time), PathPointHandle(point, 1, m_time));
        }
        PushShapeKeyCommand(model, m_mask, m_time, m_pressMode, m_pressShapeKey);
    }
    // A linear point has no handle controls whose flag would need clearing.
    if (m_point->IsLinear())
        return;
    // Moving both handles together lasts for one drag only: the flag is cleared on both of them,
    // so the next drag follows the point's lock again.
    const std::vector<ControlPtr> handles = Manager()->FindControls(m_point->ID(), ControlMaskHandle);
    if (handles.size() == 2)
        for (const ControlPtr& handle : handles)
            std::static_pointer_cast<MaskHandleControl>(handle)->SetMoveBothHandles(false);
}

// --- the point menu ------------------------------------------------------------------------------

MaskPointContextMenu::MaskPointContextMenu(const TimelineObjectPtr& layer, ControlManager* manager)
    : AbstractContextMenu(manager), m_layer(layer) {}

bool MaskPointContextMenu::Show(MouseState&) {
    QMenu menu;
    // The order matters: an action's index in this list is the choice number that Run switches on.
    // Delete is not in the list and gets its number, 3, separately.
    const QList<QAction*> actions = {menu.addAction(QStringLiteral("Make Curved Locked")),
                                     menu.addAction(QStringLiteral("Make Curved Unlocked")),
                                     menu.addAction(QStringLiteral("Make Linear"))};
    menu.addSeparator();
    QAction* remove = menu.addAction(QStringLiteral("Delete"));
    // Blocks until the menu closes and gives null when it is dismissed; the choice then stays -1
    // and Run returns false.
    QAction* chosen = menu.exec(QCursor::pos());
    int choice = -1;
    if (chosen == remove)
        choice = 3;
    else if (chosen)
        choice = int(actions.indexOf(chosen));
    return Run(choice);
}

// Carries out a choice without needing the menu itself. It returns true only if something was
// chosen and at least one mask point is selected; otherwise nothing is changed.
bool MaskPointContextMenu::Run(int choice) {
    if (choice < 0)
        return false;
    const AbstractViewModelPtr model = ViewModel();
    if (Manager()->SelectedControlsOfType(ControlMaskPoint).empty())
        return false;
    switch (choice) {
    case 0:
        SetPathPointType(false, true, model);
        break;
    case 1:
        SetPathPointType(false, false, model);
        break;
    case 2:
        SetPathPointType(true, true, model);
        break;
    // Reached by 3, the Delete entry, and by any larger number.
    default:
        DeleteSelection(model);
        break;
    }
    return true;
}

} // namespace oxel::ui::viewer
