#include <viewer/MaskControls.h>

#include <viewer/AbstractViewModel.h>
#include <viewer/ControlDrawing.h>
#include <viewer/ControlFactory.h>
#include <viewer/ControlManager.h>
#include <viewer/HitTests.h>
#include <viewer/SelectionManager.h>

#include <glaro/GlaroUtilities.h>
#include <project/PanelRenderState.h>
#include <project/PropertyManager.h>

#include <boost/variant/get.hpp>

namespace oxel::ui::viewer {

using kcore::matl::KtPoint2_32f;
using kcore::matl::KtPoint3_32f;
using kcore::matl::KtVector2_32f;

namespace {

QSet<int> EveryView() {
    QSet<int> views;
    for (int view = project::PanelRenderState::View2D; view <= project::PanelRenderState::ViewBottom; ++view)
        views.insert(view);
    return views;
}

KtPoint2_32f PointAt(const project::PropertyManager& properties, const char* key, int time) {
    std::shared_ptr<project::AbstractExpressionEngine> noEngine;
    return boost::get<KtPoint2_32f>(properties.ValueAtTime(key, time, noEngine, nullptr));
}

KtVector2_32f VectorAt(const project::PropertyManager& properties, const char* key, int time) {
    std::shared_ptr<project::AbstractExpressionEngine> noEngine;
    return boost::get<KtVector2_32f>(properties.ValueAtTime(key, time, noEngine, nullptr));
}

// A path coordinate (from the layer's centre) in widget pixels of the pane.
KtPoint2_32f PathToWidget(const Control& control, const KtPoint2_32f& p) {
    const KtPoint2_32f local = control.FromCentred(p);
    return control.WorldToWidget(
        kcore::matl::TransformPoint3(control.WorldTransformation(), KtPoint3_32f(local.x, local.y, 0.0f)));
}

} // namespace

// --- the masked layer ----------------------------------------------------------------------------

MaskedLayerControl::MaskedLayerControl(const TimelineObjectPtr& layer, ControlManager* manager)
    : Control(manager, layer, ControlMaskedLayer, ControlOrder(ControlMaskedLayer)) {
    Settings().WatchedFields = {3007, 3001, 3005, 3006, 3010, 3101, 2609, 5551, common::DataFieldPathClosed};
    Update();
}

void MaskedLayerControl::Update() {
    RemoveAllChildren();
    const AbstractViewModelPtr& model = ViewModel();
    const std::vector<project::LayerPtr> layers = model->Selection().Layers(model);
    if (layers.size() == 1) {
        if (layers.front()->ID() != ID())
            return;
        const std::vector<project::MaskPtr> masks = model->Selection().MasksUnder(ID(), model);
        if (masks.size() == 1)
            AddChild(std::make_shared<MaskControl>(Object(), Manager(), masks.front(), true));
        else if (masks.size() > 1)
            AddChild(CreateControlOfType(ControlMaskOutline, Object(), Manager()));
        return;
    }
    AddChild(CreateControlOfType(ControlMaskOutline, Object(), Manager()));
}

// --- the mask and its segments -------------------------------------------------------------------

MaskControl::MaskControl(const TimelineObjectPtr& layer, ControlManager* manager, const project::MaskPtr& mask,
                         bool segmentsHitTestable)
    : Control(manager, layer, mask->ID(), common::DataTypeMask, ControlMask, ControlOrder(ControlMask)),
      m_mask(mask), m_segmentsHitTestable(segmentsHitTestable) {
    Settings().SelectViews = EveryView();
    Settings().RenderViews = EveryView();
    Update();
}

MaskControl::~MaskControl() = default;

void MaskControl::Update() {
    RemoveAllChildren();
    const project::PathPointList points = m_mask->Path().Points();
    for (const project::PathPointPtr& point : points)
        AddChild(std::make_shared<MaskPointControl>(Object(), Manager(), m_mask, point));
    const std::size_t n = points.Count();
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
    : Control(manager, layer, mask->ID(), common::DataTypeMask, ControlMaskBezier, ControlOrder(ControlMaskBezier)),
      m_start(start), m_end(end), m_mask(mask), m_hitTestable(hitTestable) {}

MaskBezierControl::~MaskBezierControl() = default;

bool MaskBezierControl::IsInside(int x, int y) {
    if (!m_hitTestable)
        return false;
    const int time = Animation()->Time();
    glaro::GlaroUtilities::PointList curve;
    if (m_start->IsLinear() && m_end->IsLinear()) {
        curve.Append(PointAt(m_start->Animation(), "position", time));
        curve.Append(PointAt(m_end->Animation(), "position", time));
    } else {
        glaro::GlaroUtilities::CreateBezierCurve(m_start, m_end, time, curve);
    }
    LineBatch lines(ViewModel());
    for (const KtPoint2_32f& p : curve)
        lines.AddVertex(FlipY(PathToWidget(*this, p)));
    return lines.IntersectsRect(SquareAround(FlipY(KtPoint2_32f(float(x), float(y))), 5.0f));
}

// --- points and handles --------------------------------------------------------------------------

MaskPointControl::MaskPointControl(const TimelineObjectPtr& layer, ControlManager* manager,
                                   const project::MaskPtr& mask, const project::PathPointPtr& point)
    : Control(manager, layer, point->ID(), common::DataTypePathPoint, ControlMaskPoint,
              ControlOrder(ControlMaskPoint)),
      m_mask(mask), m_point(point) {
    Update();
}

MaskPointControl::~MaskPointControl() = default;

bool MaskPointControl::IsSelected() const {
    return ViewModel()->SelectedPathPoints().contains(m_point->ID());
}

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

void MaskPointControl::Update() {
    RemoveAllChildren();
    if (m_point->IsLinear())
        return;
    const auto left = std::make_shared<MaskHandleControl>(Object(), Manager(), m_mask, m_point, 0);
    const auto right = std::make_shared<MaskHandleControl>(Object(), Manager(), m_mask, m_point, 1);
    left->SetEnabled(IsActive());
    right->SetEnabled(IsActive());
    // The handles select in no view of their own: they join while the point counts as selected.
    QList<kcore::KtID>& points = ViewModel()->SelectedPathPoints();
    const QList<kcore::KtID> saved = points;
    points = {m_point->ID()};
    AddChild(left);
    AddChild(right);
    points = saved;
}

bool MaskPointControl::IsInside(int x, int y) {
    const KtPoint2_32f centre = PathToWidget(*this, PointAt(m_point->Animation(), "position", Animation()->Time()));
    return IsInsideSquare(KtPoint2_32f(float(x), float(y)), centre, 9.0f);
}

MaskHandleControl::MaskHandleControl(const TimelineObjectPtr& layer, ControlManager* manager,
                                     const project::MaskPtr& mask, const project::PathPointPtr& point, int side)
    : Control(manager, layer, point->ID(), common::DataTypePathPoint, ControlMaskHandle,
              ControlOrder(ControlMaskHandle)),
      m_mask(mask), m_point(point), m_side(side) {}

MaskHandleControl::~MaskHandleControl() = default;

bool MaskHandleControl::IsSelected() const {
    return ViewModel()->SelectedPathPoints().contains(m_point->ID());
}

bool MaskHandleControl::IsInside(int x, int y) {
    const int time = Animation()->Time();
    const project::PropertyManager& properties = m_point->Animation();
    const KtVector2_32f handle = VectorAt(properties, m_side == 1 ? "rightHandle" : "leftHandle", time);
    const KtPoint2_32f position = PointAt(properties, "position", time);
    const KtPoint2_32f end = PathToWidget(*this, KtPoint2_32f(position.x + handle.x, position.y + handle.y));
    return IsInsideCircle(KtPoint2_32f(float(x), float(y)), end, 9);
}

} // namespace oxel::ui::viewer
