/*
 * Turns pointer presses and menu choices into edits of a mask's path: adding, inserting and
 * splitting points, closing the path, and changing a point's type. A press is mapped to layer
 * coordinates, the selection is narrowed to one layer and one mask, and the change goes out as
 * undo commands. The manager is then told of the insertion, so that the new point's control exists
 * and can take over the same press as a drag. The command processor and the view model's selection
 * are shared by these steps, so each one relies on the previous command having taken effect.
 */
#include <viewer/MaskPathEditing.h>

#include <viewer/AbstractViewModel.h>
#include <viewer/ControlManager.h>
#include <viewer/MaskControls.h>
#include <viewer/ViewModelCommands.h>

#include <common/document/OxelDocument.h>
#include <model/AssetMetaTypes.h>
#include <model/CodedObjects.h>
#include <model/CommandProcessor.h>
#include <model/KtIDMetaType.h>
#include <model/LayerMetaTypes.h>
#include <model/MaskMetaTypes.h>
#include <model/PropertyValues.h>
#include <model/TreeItem.h>
#include <model/ValueMetaTypes.h>

#include <glaro/GlaroUtilities.h>
#include <project/AssetLayer.h>
#include <project/KeyFrameList.h>
#include <project/Project.h>
#include <project/PropertyKeys.h>
#include <project/PropertyManager.h>

#include <QCoreApplication>
#include <QObject>
#include <QPainterPath>

#include <boost/variant/get.hpp>

#include <cmath>
#include <stdexcept>

namespace oxel::ui::viewer {

using kcore::matl::KtPoint2_32f;
using kcore::matl::KtVector2_32f;
using AbstractViewModelPtr = std::shared_ptr<AbstractViewModel>;

namespace {

// Position and handle reads in these functions come through here, so they see the value at the
// time with an empty expression engine passed along.
project::PropertyValue ValueAt(const project::PathPointPtr& point, const char* key, int time) {
    std::shared_ptr<project::AbstractExpressionEngine> noEngine;
    return point->Animation().ValueAtTime(key, time, noEngine, nullptr);
}

// boost::get on a value throws bad_get when the variant holds another type, so the key must name a
// point property here and a vector property in HandleAt.
KtPoint2_32f PositionAt(const project::PathPointPtr& point, int time) {
    return boost::get<KtPoint2_32f>(ValueAt(point, project::keys::kPosition, time));
}

KtVector2_32f HandleAt(const project::PathPointPtr& point, const char* key, int time) {
    return boost::get<KtVector2_32f>(ValueAt(point, key, time));
}

KtPoint2_32f Plus(const KtPoint2_32f& p, const KtVector2_32f& v) {
    return KtPoint2_32f(p.x + v.x, p.y + v.y);
}

KtVector2_32f Minus(const KtPoint2_32f& a, const KtPoint2_32f& b) {
    return KtVector2_32f(a.x - b.x, a.y - b.y);
}

KtPoint2_32f Lerp(const KtPoint2_32f& a, const KtPoint2_32f& b, float t) {
    return KtPoint2_32f(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t);
}

// A point that is not in the mask's path is a logic error and throws, so callers need no "not
// found" case, but they must pass a point and mask that belong together.
std::size_t IndexInPath(const project::MaskPtr& mask, const project::PathPointPtr& point) {
    std::size_t index = 0;
    if (!mask->PathPoints().IndexOf(point, index))
        throw std::logic_error("Index invalid");
    return index;
}

// Takes a freshly allocated command; nothing here deletes it afterwards. Callers count on its
// effect being in place on return, for example when the selection or the path's controls are read
// right after.
void Push(QUndoCommand* command) {
    common::CommandProcessor::Instance().Push(command);
}

// The translation context is fixed, so a new command text has to be listed under "AbstractCommand"
// to be translated.
QString CommandText(const char* text) {
    return QCoreApplication::translate("AbstractCommand", text);
}

// The first selected mask when exactly one is selected and, unless any path will do, its path is
// open.
project::MaskPtr SingleSelectedMask(const AbstractViewModelPtr& viewModel, bool needsOpenPath) {
    // Two selected masks give null just as none does; the closed test comes second because front()
    // needs a non-empty list.
    const std::vector<project::MaskPtr> masks = viewModel->Selection().Masks(viewModel);
    if (masks.size() != 1 || (needsOpenPath && masks.front()->Path().IsClosed()))
        return nullptr;
    return masks.front();
}

// The curved point at the pointer, inserted at index (the end when index < 0), with its right
// handle taking the press so that the drag pulls both handles out.
void InsertCurvedPoint(MouseState& state, const AbstractViewModelPtr& viewModel, ControlManager& manager,
                       int index, bool needsOpenPath) {
    const std::vector<project::LayerPtr> layers = viewModel->Selection().Layers(viewModel);
    if (layers.size() != 1)
        return;
    KtPoint2_32f q;
    // Conversion and mask lookup both come before the first command, so a press that fails either
    // of them leaves the document and the undo history unchanged.
    if (!WidgetToLayerPoint(layers.front(), viewModel, KtPoint2_32f(float(state.X()), float(state.Y())), q))
        return;
    const project::MaskPtr mask = SingleSelectedMask(viewModel, needsOpenPath);
    if (!mask)
        return;
    const project::PathPointPtr point = project::PathPoint::Create(q.x, q.y, mask->Path().ID());
    // Must precede the insertion: only a curved point gets the two handle controls that the code
    // below looks for.
    point->SetLinear(false);
    const int at = index < 0 ? int(mask->PathPoints().Count()) : index;
    const ControlPtr control = InsertPathPoint(point, mask, at, viewModel, manager);
    // From here on the point is already in the path; a missing control or handle only means that
    // the press starts no drag.
    if (!control || control->Children().size() < 2)
        return;
    // Children are ordered left, then right, so index 1 is the right handle.
    const auto handle = std::dynamic_pointer_cast<MaskHandleControl>(control->Children()[1]);
    if (!handle)
        return;
    // Set before the press is passed on, so that the drag it starts moves both handles; the handle
    // clears the flag itself at the release.
    handle->SetMoveBothHandles(true);
    if (handle->HandleMousePress(state))
        manager.SuspendIdleChildren();
}

} // namespace

// Blocked unless exactly one layer is selected and its type can carry an edited mask. An asset
// layer qualifies only when it has video, and a layer type not listed here is blocked by default.
bool IsMaskEditingBlocked(const AbstractViewModelPtr& viewModel) {
    const std::vector<project::LayerPtr> layers = viewModel->Selection().Layers(viewModel);
    if (layers.size() != 1)
        return true;
    const project::LayerPtr& layer = layers.front();
    switch (layer->Type()) {
    case project::LayerType::GradeLayer:
    case project::LayerType::TextLayer:
        return false;
    case project::LayerType::AssetLayer:
        return !layer->HasVideo();
    default:
        return true;
    }
}

// Builds a throwaway control for the layer just to borrow its view-to-layer mapping, with a
// manager of its own so the viewer's controls are not touched. On false, out keeps its old value;
// an exception raised while building or mapping also ends as false.
bool WidgetToLayerPoint(const project::LayerPtr& layer, const AbstractViewModelPtr& viewModel,
                        const KtPoint2_32f& p, KtPoint2_32f& out) {
    try {
        ControlManager probes(viewModel, ControlManager::GeometryOnly{});
        const Control probe(&probes, TimelineObject::Create(layer), ControlPlain, 6);
        KtPoint2_32f local;
        // Floor rather than a plain cast keeps pixels left of or above the origin apart: -0.3
        // becomes -1, where a cast would give 0.
        if (!probe.ViewToTimelineObject(int(std::floor(p.x)), int(std::floor(p.y)), local))
            return false;
        // The mapping yields layer coordinates that are not yet centred, whereas path points are
        // stored relative to the layer's centre.
        out = probe.ToCentred(local);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// Inserts the point so that it ends up at index; passing the current count appends it. Returns the
// point's new control, or null when the manager has none for it.
ControlPtr InsertPathPoint(const project::PathPointPtr& point, const project::MaskPtr& mask, int index,
                           const AbstractViewModelPtr& viewModel, ControlManager& manager) {
    // On a key-framed path every point has to be keyed at the shape's times. The new point gets
    // its static values at each "motionPath" key, so with keys at 0 and 50 it stands still between
    // them.
    const std::vector<int> times = mask->Animation().KeyFrames(project::keys::kMotionPath).Locations();
    project::PropertyManager& properties = point->Animation();
    const project::PropertyValue position = properties.StaticValue(project::keys::kPosition);
    const project::PropertyValue left = properties.StaticValue(project::keys::kLeftHandle);
    const project::PropertyValue right = properties.StaticValue(project::keys::kRightHandle);
    // These keys are written directly rather than by commands. That works because the point is not
    // in the path yet: undoing the insertion takes the point away together with its keys.
    for (const int time : times) {
        properties.AddKeyFrame(project::keys::kPosition, project::KeyFrame(time, position));
        properties.AddKeyFrame(project::keys::kLeftHandle, project::KeyFrame(time, left));
        properties.AddKeyFrame(project::keys::kRightHandle, project::KeyFrame(time, right));
    }
    Push(new InsertPathPointCmd(viewModel, mask, point, index));
    // The control lookup depends on this call; before it the manager has not heard of the new
    // point.
    manager.NotifyInserted(mask->ID(), common::DataTypeMask);
    const std::vector<ControlPtr> controls = manager.FindControls(point->ID(), ControlMaskPoint);
    return controls.empty() ? nullptr : controls.front();
}

// Appends a linear point to the selected open path, first making a mask when none is selected, and
// lets the new point's control take the press so that it can be dragged at once.
void AddLinearPathPoint(MouseState& state, const AbstractViewModelPtr& viewModel, ControlManager& manager) {
    const std::vector<project::LayerPtr> layers = viewModel->Selection().Layers(viewModel);
    if (layers.size() != 1)
        return;
    const project::LayerPtr& layer = layers.front();
    KtPoint2_32f q;
    // Done before a mask is made, so a press that cannot be mapped does not leave an empty mask
    // behind.
    if (!WidgetToLayerPoint(layer, viewModel, KtPoint2_32f(float(state.X()), float(state.Y())), q))
        return;
    if (viewModel->Selection().Masks(viewModel).empty()) {
        const project::MaskPtr mask = project::Mask::Create(QObject::tr("Mask").toStdWString());
        Push(new InsertMaskCmd(viewModel, layer, mask,
                               int(common::DataUtilities::GetLayerMasks(layer).Count())));
    }
    // The selection is read again because the mask may have just been inserted; the point is added
    // only if that leaves exactly one selected mask with an open path.
    const project::MaskPtr mask = SingleSelectedMask(viewModel, true);
    if (!mask)
        return;
    const int n = int(mask->PathPoints().Count());
    const project::PathPointPtr point = project::PathPoint::Create(q.x, q.y, mask->Path().ID());
    const ControlPtr control = InsertPathPoint(point, mask, n, viewModel, manager);
    if (control && control->HandleMousePress(state))
        manager.SuspendIdleChildren();
}

void AddCurvedPathPoint(MouseState& state, const AbstractViewModelPtr& viewModel, ControlManager& manager) {
    InsertCurvedPoint(state, viewModel, manager, -1, true);
}

// Leaves index untouched when it returns false.
bool FindPathSegmentAt(MouseState& state, const AbstractViewModelPtr&, ControlManager& manager, int& index) {
    const ControlPtr control = manager.ControlAt(state.X(), state.Y());
    if (!control || control->Type() != ControlMaskBezier)
        return false;
    const auto& segment = static_cast<const MaskBezierControl&>(*control);
    // Inserting at the end point's index puts the new point between the two ends: 2 for the
    // segment from point 1 to point 2. The closing segment ends at point 0 and gives 0, which in a
    // closed path still lies between the last point and the former first one.
    index = int(IndexInPath(segment.Mask(), segment.EndPoint()));
    return true;
}

// A closed path is accepted here, unlike when appending, since a point within a segment has a
// place in either kind of path.
void InsertCurvedPointOnSegment(MouseState& state, const AbstractViewModelPtr& viewModel,
                                ControlManager& manager, int index) {
    InsertCurvedPoint(state, viewModel, manager, index, false);
}

// Adds a point on the segment under the pointer without changing the curve's shape at the current
// time, by cutting the cubic in two with de Casteljau's construction.
void SplitPathSegment(MouseState& state, const AbstractViewModelPtr& viewModel, ControlManager& manager) {
    const ControlPtr control = manager.ControlAt(state.X(), state.Y());
    if (!control || control->Type() != ControlMaskBezier)
        return;
    const auto& segment = static_cast<const MaskBezierControl&>(*control);
    const project::PathPointPtr a = segment.StartPoint();
    const project::PathPointPtr b = segment.EndPoint();
    const project::MaskPtr mask = segment.Mask();
    const int index = int(IndexInPath(mask, a));
    KtPoint2_32f hit;
    if (!segment.ViewToTimelineObject(state.X(), state.Y(), hit))
        return;
    const KtPoint2_32f target = segment.ToCentred(hit);
    const int time = segment.Animation()->Time();
    const TimelineObjectPtr owner = segment.Object();
    const float t = ClosestSegmentFraction(a, b, target, time);

    // The whole construction is computed before any write, because the ends' handles are shortened
    // below. With p0 (0,0), c0 (0,40), c1 (100,40), p3 (100,0) and t 0.5: q0 (0,20), q1 (50,40),
    // q2 (100,20), r0 (25,30), r1 (75,30) and s (50,30). The start's right handle becomes (0,20),
    // the end's left handle (0,20), and the new point gets (-25,0) and (25,0).
    const KtPoint2_32f p0 = PositionAt(a, time);
    const KtPoint2_32f c0 = Plus(p0, HandleAt(a, project::keys::kRightHandle, time));
    const KtPoint2_32f p3 = PositionAt(b, time);
    const KtPoint2_32f c1 = Plus(p3, HandleAt(b, project::keys::kLeftHandle, time));
    const KtPoint2_32f q0 = Lerp(p0, c0, t);
    const KtPoint2_32f q1 = Lerp(c0, c1, t);
    const KtPoint2_32f q2 = Lerp(c1, p3, t);
    const KtPoint2_32f r0 = Lerp(q0, q1, t);
    const KtPoint2_32f r1 = Lerp(q1, q2, t);
    const KtPoint2_32f s = Lerp(r0, r1, t);
    {
        // Groups the handle, insertion and position commands into one undo step; the scope closes
        // before the manager is notified.
        const common::ScopedTransaction transaction(CommandText("Add Bezier point"));
        // Only a segment with two linear ends is straight. With one curved end the new point is
        // curved too, and the linear end keeps its handle as it is.
        const bool linear = a->IsLinear() && b->IsLinear();
        if (!linear) {
            if (!a->IsLinear())
                SetPathPointHandle(Minus(q0, p0), a, project::keys::kRightHandle, viewModel, time);
            if (!b->IsLinear())
                SetPathPointHandle(Minus(q2, p3), b, project::keys::kLeftHandle, viewModel, time);
        }
        const project::PathPointPtr n = project::PathPoint::Create(s.x, s.y, mask->Path().ID());
        if (!linear)
            n->SetLinear(false);
        // Gives the new point the start point's key frames, so it is keyed at the same times. The
        // start's values come along with them, which is why the position and both handles are
        // written afterwards, even though Create was already given s.
        n->Animation().TakeCopyOf(a->Animation());
        // One past the start point; for the closing segment the start is the last point, so this
        // appends.
        Push(new InsertPathPointCmd(viewModel, mask, n, index + 1));
        SetPathPointPosition(s, n, viewModel, time);
        if (linear) {
            SetPathPointHandle(KtVector2_32f(0, 0), n, project::keys::kLeftHandle, viewModel, time);
            SetPathPointHandle(KtVector2_32f(0, 0), n, project::keys::kRightHandle, viewModel, time);
        } else {
            SetPathPointHandle(Minus(r0, s), n, project::keys::kLeftHandle, viewModel, time);
            SetPathPointHandle(Minus(r1, s), n, project::keys::kRightHandle, viewModel, time);
        }
    }
    manager.NotifyInserted(owner->ID(), owner->DataType());
}

// Samples the cubic at steps of 0.001 from 0 to 0.999 and keeps the nearest sample; on a tie the
// smaller fraction wins.
float ClosestSegmentFraction(const project::PathPointPtr& start, const project::PathPointPtr& end,
                             const KtPoint2_32f& target, int time) {
    const KtPoint2_32f p0 = PositionAt(start, time);
    const KtPoint2_32f p3 = PositionAt(end, time);
    const KtPoint2_32f c0 = Plus(p0, HandleAt(start, project::keys::kRightHandle, time));
    const KtPoint2_32f c1 = Plus(p3, HandleAt(end, project::keys::kLeftHandle, time));
    QPainterPath path(QPointF(p0.x, p0.y));
    path.cubicTo(QPointF(c0.x, c0.y), QPointF(c1.x, c1.y), QPointF(p3.x, p3.y));
    const QPointF goal(target.x, target.y);
    // For a path made of one cubic, Qt maps the percentage to the Bezier parameter, not to arc
    // length, so the result can serve directly as t in SplitPathSegment.
    const auto distance = [&](float f) { return QLineF(path.pointAtPercent(f), goal).length(); };
    float best = 0.0f;
    double bestDistance = distance(0.0f);
    for (int i = 1; i <= 999; ++i) {
        const float f = float(i) * 0.001f;
        const double d = distance(f);
        if (d < bestDistance) {
            best = f;
            bestDistance = d;
        }
    }
    return best;
}

// Tells whether a press would close the path: the path must be open and have at least two points,
// which also guards the access to the first point.
bool IsOnFirstPathPoint(MouseState& state, const AbstractViewModelPtr& viewModel, ControlManager& manager) {
    if (!viewModel->Selection().HasSingleAncestor(common::DataTypeMask, viewModel))
        return false;
    const std::vector<project::MaskPtr> masks = viewModel->Selection().Masks(viewModel);
    if (masks.empty())
        return false;
    const project::MotionPath& path = masks.front()->Path();
    if (path.IsClosed() || path.Points().Count() < 2)
        return false;
    const std::vector<ControlPtr> controls = manager.FindControls(path.Points()[0]->ID(), ControlMaskPoint);
    return !controls.empty() && controls.front()->SafeIsInside(state.X(), state.Y());
}

// With several masks selected only the first is closed; with none, nothing is pushed.
void CloseSelectedMaskPath(const AbstractViewModelPtr& viewModel) {
    const std::vector<project::MaskPtr> masks = viewModel->Selection().Masks(viewModel);
    if (!masks.empty())
        Push(new MotionPathSetClosedCmd(viewModel, masks.front(), true));
}

// The neighbour before the point, wrapping round only on a closed path. A lone point has no
// neighbour even when the path is closed, otherwise it would be its own. In a closed path of two
// points the other one is both previous and next.
project::PathPointPtr PreviousPathPoint(const project::MaskPtr& mask, const project::PathPointPtr& point) {
    const project::PathPointList& points = mask->PathPoints();
    const std::size_t n = points.Count();
    if (n <= 1)
        return nullptr;
    const std::size_t i = IndexInPath(mask, point);
    if (i > 0)
        return points[i - 1];
    return mask->Path().IsClosed() ? points[n - 1] : nullptr;
}

project::PathPointPtr NextPathPoint(const project::MaskPtr& mask, const project::PathPointPtr& point) {
    const project::PathPointList& points = mask->PathPoints();
    const std::size_t n = points.Count();
    if (n <= 1)
        return nullptr;
    const std::size_t i = IndexInPath(mask, point);
    if (i + 1 < n)
        return points[i + 1];
    return mask->Path().IsClosed() ? points[0] : nullptr;
}

void SetCurvedHandles(const project::MaskPtr& mask, const project::PathPointPtr& point,
                      const AbstractViewModelPtr& viewModel, int time) {
    const project::PathPointPtr previous = PreviousPathPoint(mask, point);
    const project::PathPointPtr next = NextPathPoint(mask, point);
    const KtPoint2_32f p = PositionAt(point, time);
    KtPoint2_32f a;
    KtPoint2_32f b;
    if (previous && next) {
        a = PositionAt(previous, time);
        b = PositionAt(next, time);
    } else if (next) {
        b = PositionAt(next, time);
        // Mirrors the only neighbour through the point, so an end point gets handles along the
        // line to it: p (10,0) and b (40,0) give a = (-20,0).
        a = Plus(p, Minus(p, b));
    } else if (previous) {
        a = PositionAt(previous, time);
        b = Plus(p, Minus(p, a));
    } else {
        // A lone point has no direction to follow, so it gets neighbours 150 layer pixels to
        // either side and its handles lie horizontally.
        a = Plus(p, KtVector2_32f(-150, 0));
        b = Plus(p, KtVector2_32f(150, 0));
    }
    KtVector2_32f left;
    KtVector2_32f right;
    glaro::GlaroUtilities::CurvedHandles(a, p, b, left, right);
    SetPathPointHandle(left, point, project::keys::kLeftHandle, viewModel, time);
    SetPathPointHandle(right, point, project::keys::kRightHandle, viewModel, time);
}

namespace {

// Every key frame of the property, or its static value, gets value; one command each.
void WriteEveryKeyFrame(const project::PropertyValue& value, const project::PathPointPtr& point,
                        const char* name, common::TreeItem::Control control,
                        const AbstractViewModelPtr& viewModel, int time) {
    const QVariant object = QVariant::fromValue(point);
    const QVariant newValue = common::DataUtilities::PropertyValueToVariant(control, value);
    project::PropertyManager& properties = point->Animation();
    if (properties.IsStatic(name)) {
        // The time matters only here, for reading the value that undo restores.
        const QVariant oldValue =
            common::DataUtilities::PropertyValueToVariant(control, ValueAt(point, name, time));
        Push(new SetStaticValueCmd(viewModel, common::DataTypePathPoint, object, control, name, newValue,
                                   oldValue));
        return;
    }
    const project::KeyFrameList& keyFrames = properties.KeyFrames(name);
    for (const kcore::KtID& id : keyFrames.Identifiers()) {
        // Each key frame records its own old value, so undo brings back an animation whose keys
        // differed.
        const QVariant oldValue =
            common::DataUtilities::PropertyValueToVariant(control, keyFrames.GetByID(id).Value());
        Push(new SetKeyFrameValueCmd(viewModel, name, control, QObject::tr("Path point key frame edited"), id,
                                     common::DataTypePathPoint, object, newValue, oldValue));
    }
}

} // namespace

void SetPathPointHandle(const KtVector2_32f& value, const project::PathPointPtr& point, const char* name,
                        const AbstractViewModelPtr& viewModel, int time) {
    WriteEveryKeyFrame(value, point, name, common::TreeItem::ControlVector2D, viewModel, time);
}

void SetPathPointPosition(const KtPoint2_32f& value, const project::PathPointPtr& point,
                          const AbstractViewModelPtr& viewModel, int time) {
    WriteEveryKeyFrame(value, point, project::keys::kPosition, common::TreeItem::ControlPoint2D, viewModel,
                       time);
}

// Applies the type to the selected points as one undo step. Points that already match get no
// command, so handles adjusted by hand survive; with linear set, locked is ignored.
void SetPathPointType(bool linear, bool locked, const AbstractViewModelPtr& viewModel) {
    const common::ScopedTransaction transaction(CommandText("Set Path Point Type"));
    const project::ProjectPtr project = viewModel->Document()->GetProject();
    // A local copy of the list, so the loop does not depend on what the commands do to the
    // selection.
    const QList<kcore::KtID> selected = viewModel->SelectedPathPoints();
    for (const kcore::KtID& id : selected) {
        const project::PathPointPtr point = viewModel->PathPoint(id);
        const project::MaskPtr mask = viewModel->Mask(viewModel->PathOwnerID(point->ParentPathID()));
        const project::LayerPtr layer = viewModel->Layer(mask->ParentLayerID());
        // Taken per point, because the selected points may belong to layers with different start
        // times.
        const int time = layer->PlayheadRelativeTime(project->Assets());
        if (linear != point->IsLinear()) {
            Push(new SetPathPointLinearCmd(viewModel, point, mask, time, linear));
            if (linear) {
                // Zero handles put the control points on the path points, so the stored values
                // describe a straight segment too.
                SetPathPointHandle(KtVector2_32f(0, 0), point, project::keys::kLeftHandle, viewModel, time);
                SetPathPointHandle(KtVector2_32f(0, 0), point, project::keys::kRightHandle, viewModel, time);
            } else {
                SetCurvedHandles(mask, point, viewModel, time);
            }
        }
        // Separate from the type change, so a curved point can change its lock alone. With linear
        // false and locked true, a curved unlocked point skips the first branch, is locked and has
        // its handles rebuilt; a curved locked one is left alone.
        if (!linear && locked != point->IsLocked()) {
            Push(new SetPathPointLockedCmd(viewModel, point, locked));
            SetCurvedHandles(mask, point, viewModel, time);
        }
    }
}

} // namespace oxel::ui::viewer
