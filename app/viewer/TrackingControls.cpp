#include <viewer/TrackingControls.h>

#include <viewer/AbstractViewModel.h>
#include <viewer/ControlFactory.h>
#include <viewer/ControlManager.h>
#include <viewer/HitTests.h>
#include <viewer/PropertyEdits.h>

#include <common/document/OxelDocument.h>
#include <model/CommandProcessor.h>
#include <model/LayerQueries.h>
#include <tracking/TrackingUtilities.h>

#include <glaro/gl/KtTexture.h>
#include <project/KeyFrameList.h>
#include <project/PanelRenderState.h>
#include <project/Project.h>
#include <project/PropertyKeys.h>

#include <QCoreApplication>

#include <algorithm>
#include <cmath>

namespace oxel::ui::viewer {

using common::TrackingUtilities;
using kcore::matl::KtPoint2_32f;
using kcore::matl::KtPoint3_32f;

namespace {

constexpr int kLines = 1;
constexpr int kLineLoop = 2;

KtPoint2_32f PointAt(const Control& control, const project::TrackingPointPtr& point, const char* key,
                     int time) {
    std::shared_ptr<project::AbstractExpressionEngine> noEngine;
    (void)control;
    return boost::get<KtPoint2_32f>(point->Animation().ValueAtTime(key, time, noEngine, nullptr));
}

KtPoint3_32f CentredToWorld(const Control& control, const KtPoint2_32f& p) {
    const KtPoint2_32f local = control.FromCentred(p);
    return kcore::matl::TransformPoint3(control.WorldTransformation(), KtPoint3_32f(local.x, local.y, 0.0f));
}

QString Translated(const char* text) {
    return QCoreApplication::translate("AbstractCommand", text);
}

PropertyModifierPtr PointModifier(const char* key, const project::TrackingPointPtr& point,
                                  const AbstractViewModelPtr& viewModel) {
    return CreatePropertyModifier(key, point->ID(), common::DataTypeTrackingPoint, viewModel);
}

// The point's areas back to their defaults when the rules find it at fault; the press then edits
// nothing.
bool ResetWhenInvalid(const Control& control, const project::TrackingPointPtr& point, int time) {
    const AbstractViewModelPtr& model = control.ViewModel();
    const project::LayerPtr layer = control.Object()->AsLayer();
    if (TrackingUtilities::ValidateTrackingPoint(time, point, layer, model->Document()) ==
        common::TrackingValid)
        return false;
    const common::ScopedTransaction transaction(Translated("Reset Tracking Point"));
    ResetTrackingPointAreas(time, point, layer, model->Delegate());
    return true;
}

// The cross-hair's drawn side, in pixels of the pane.
constexpr float kCrossHairSide = 20.0f;

// A feature area that shows smaller than the cross-hair drawn over it (a large picture seen whole)
// lies wholly under the cross and its own corner handles, which take a press first: the point could
// not be moved at all. Such an area takes the presses inside it; the cross and the handles keep
// those around it.
bool SmallFeatureAreaHolds(const Control& control, const project::TrackingPointPtr& point, int x, int y) {
    const std::vector<KtPoint2_32f> corners = FeatureAreaCorners(control.Animation()->Time(), point);
    float left = 0, right = 0, top = 0, bottom = 0;
    for (std::size_t i = 0; i < corners.size(); ++i) {
        const KtPoint2_32f w = control.WorldToWidget(CentredToWorld(control, corners[i]));
        left = i == 0 ? w.x : std::min(left, w.x);
        right = i == 0 ? w.x : std::max(right, w.x);
        top = i == 0 ? w.y : std::min(top, w.y);
        bottom = i == 0 ? w.y : std::max(bottom, w.y);
    }
    if (right - left >= kCrossHairSide || bottom - top >= kCrossHairSide)
        return false;
    KtPoint2_32f hit;
    if (!control.ViewToTimelineObject(x, y, hit))
        return false;
    const KtPoint2_32f p = control.ToCentred(hit);
    return IsInsideQuad(int(p.x), int(p.y), corners.data());
}

} // namespace

// --- the container -------------------------------------------------------------------------------

Tracking2DControl::Tracking2DControl(const TimelineObjectPtr& layer, ControlManager* manager,
                                     const project::TrackingPointPtr& trackingPoint)
    : Control(manager, layer, trackingPoint->ID(), common::DataTypeTrackingPoint, ControlTracking2D,
              ControlOrder(ControlTracking2D)),
      m_trackingPoint(trackingPoint) {
    Settings().SelectViews = {project::PanelRenderState::View2D};
    Settings().RenderViews = Settings().SelectViews;
    Update();
}

Tracking2DControl::~Tracking2DControl() = default;

void Tracking2DControl::Update() {
    RemoveAllChildren();
    AddChild(std::make_shared<TrackingFeatureOffsetControl>(Object(), Manager(), m_trackingPoint));
    AddChild(std::make_shared<TrackingFeatureAreaControl>(Object(), Manager(), m_trackingPoint));
    AddChild(std::make_shared<TrackingSearchAreaControl>(Object(), Manager(), m_trackingPoint));
}

// --- areas ---------------------------------------------------------------------------------------

TrackingAreaControl::TrackingAreaControl(const TimelineObjectPtr& layer, ControlManager* manager,
                                         const project::TrackingPointPtr& trackingPoint, int type)
    : Control(manager, layer, trackingPoint->ID(), common::DataTypeTrackingPoint, type, ControlOrder(type)),
      m_trackingPoint(trackingPoint),
      m_position(PointModifier(type == ControlTrackingFeatureArea ? project::keys::kFeaturePosition
                                                                  : project::keys::kSearchPosition,
                               trackingPoint, ViewModel())) {
    Settings().RefreshDuringDrag = true;
    RebuildOutline();
    Update();
}

TrackingAreaControl::~TrackingAreaControl() {
    // The handles point back here: they leave the manager before this area goes.
    RemoveAllChildren();
}

TrackingFeatureAreaControl::TrackingFeatureAreaControl(const TimelineObjectPtr& layer,
                                                       ControlManager* manager,
                                                       const project::TrackingPointPtr& trackingPoint)
    : TrackingAreaControl(layer, manager, trackingPoint, ControlTrackingFeatureArea) {}

TrackingSearchAreaControl::TrackingSearchAreaControl(const TimelineObjectPtr& layer, ControlManager* manager,
                                                     const project::TrackingPointPtr& trackingPoint)
    : TrackingAreaControl(layer, manager, trackingPoint, ControlTrackingSearchArea) {}

void TrackingAreaControl::RebuildOutline() {
    const int time = Animation()->Time();
    KtPoint2_32f centre = PointAt(*this, m_trackingPoint, project::keys::kFeaturePosition, time);
    KtPoint2_32f size = PointAt(*this, m_trackingPoint, project::keys::kFeatureDimensions, time);
    if (!IsFeature()) {
        centre = centre + PointAt(*this, m_trackingPoint, project::keys::kSearchPosition, time);
        size = PointAt(*this, m_trackingPoint, project::keys::kSearchDimensions, time);
    }
    m_outline = CornerQuad::FromCentre(centre, int(size.x), int(size.y));
}

void TrackingAreaControl::Update() {
    RemoveAllChildren();
    for (int corner = 0; corner < 4; ++corner) {
        if (IsFeature())
            m_handles[std::size_t(corner)] = std::make_shared<TrackingFeatureAreaHandleControl>(
                Object(), corner, Manager(), m_trackingPoint, this);
        else
            m_handles[std::size_t(corner)] = std::make_shared<TrackingSearchAreaHandleControl>(
                Object(), corner, Manager(), m_trackingPoint, this);
        AddChild(m_handles[std::size_t(corner)]);
    }
}

void TrackingAreaControl::RenderSelected() {
    LineBatch sides(ViewModel());
    std::array<float, 4> handleSides;
    for (int i = 0; i < 4; ++i)
        handleSides[std::size_t(i)] = float(m_handles[std::size_t(i)]->Side());
    AddCornerQuadSides(*this, m_outline, handleSides, sides);
    sides.DrawLines(IsFeature() ? FeatureAreaLineStyle(kLineLoop, true)
                                : SearchAreaLineStyle(kLineLoop, true));
}

bool TrackingAreaControl::IsInside(int x, int y) {
    KtPoint2_32f hit;
    if (!ViewToTimelineObject(x, y, hit))
        return false;
    const int time = Animation()->Time();
    const KtPoint2_32f p = IsFeature() ? ToCentred(hit) : ToFeatureOffset(m_trackingPoint, hit);
    const std::vector<KtPoint2_32f> corners =
        IsFeature() ? FeatureAreaCorners(time, m_trackingPoint) : SearchAreaCorners(time, m_trackingPoint);
    return IsInsideQuad(int(p.x), int(p.y), corners.data());
}

bool TrackingAreaControl::ResetIfInvalid() {
    if (!ResetWhenInvalid(*this, m_trackingPoint, Animation()->Time()))
        return false;
    RebuildOutline();
    return true;
}

void TrackingAreaControl::MousePress(MouseState& state) {
    m_pressX = state.X();
    m_pressY = state.Y();
    m_time = Animation()->Time();
    if (ResetIfInvalid()) {
        m_dragging = false;
        return;
    }
    m_position->Begin(m_time);
    m_dragging = true;
}

void TrackingAreaControl::MouseMove(MouseState& state) {
    if (!m_dragging)
        return;
    KtPoint2_32f current;
    KtPoint2_32f press;
    if (!ViewToTimelineObject(state.X(), state.Y(), current) ||
        !ViewToTimelineObject(m_pressX, m_pressY, press))
        return;
    KtPoint2_32f value = boost::get<KtPoint2_32f>(m_position->OriginalValue()) + (current - press);
    if (IsFeature())
        TrackingUtilities::ConstrainFeaturePosition(m_time, m_trackingPoint, value, Object()->AsLayer(),
                                                    ViewModel()->Document());
    else
        TrackingUtilities::ConstrainSearchPosition(m_time, m_trackingPoint, value);
    m_position->SetValue(value, true);
    RebuildOutline();
}

void TrackingAreaControl::MouseRelease(MouseState&) {
    if (!m_dragging)
        return;
    const common::ScopedTransaction transaction(
        Translated(IsFeature() ? "Edit Feature Area" : "Edit Search Area"));
    m_position->Commit();
}

// --- handles -------------------------------------------------------------------------------------

TrackingAreaHandleControl::TrackingAreaHandleControl(const TimelineObjectPtr& layer, int corner,
                                                     ControlManager* manager,
                                                     const project::TrackingPointPtr& trackingPoint,
                                                     TrackingAreaControl* area, int type)
    : Control(manager, layer, type, ControlOrder(type)), m_corner(corner), m_area(area),
      m_trackingPoint(trackingPoint),
      m_searchDimensions(PointModifier(project::keys::kSearchDimensions, trackingPoint, ViewModel())) {
    if (type == ControlTrackingFeatureAreaHandle)
        m_featureDimensions = PointModifier(project::keys::kFeatureDimensions, trackingPoint, ViewModel());
}

TrackingAreaHandleControl::~TrackingAreaHandleControl() = default;

TrackingFeatureAreaHandleControl::TrackingFeatureAreaHandleControl(
    const TimelineObjectPtr& layer, int corner, ControlManager* manager,
    const project::TrackingPointPtr& trackingPoint, TrackingAreaControl* area)
    : TrackingAreaHandleControl(layer, corner, manager, trackingPoint, area,
                                ControlTrackingFeatureAreaHandle) {}

TrackingSearchAreaHandleControl::TrackingSearchAreaHandleControl(
    const TimelineObjectPtr& layer, int corner, ControlManager* manager,
    const project::TrackingPointPtr& trackingPoint, TrackingAreaControl* area)
    : TrackingAreaHandleControl(layer, corner, manager, trackingPoint, area,
                                ControlTrackingSearchAreaHandle) {}

KtPoint2_32f TrackingAreaHandleControl::WidgetPosition() const {
    return WorldToWidget(CentredToWorld(*this, m_area->Outline().Corner(m_corner)));
}

void TrackingAreaHandleControl::RenderSelected() {
    LineBatch square = HandleSquare(*this, WidgetPosition(), float(Side()));
    DrawHandleSquare(square, IsPressed() || IsHovered());
}

bool TrackingAreaHandleControl::IsInside(int x, int y) {
    if (!IsInsideSquare(KtPoint2_32f(float(x), float(y)), WidgetPosition(), 6.0f))
        return false;
    return !SmallFeatureAreaHolds(*this, m_trackingPoint, x, y);
}

void TrackingAreaHandleControl::MousePress(MouseState& state) {
    m_time = Animation()->Time();
    if (m_area->ResetIfInvalid()) {
        m_dragging = false;
        // Nothing of this press is to be delivered further.
        SetPressed(false);
        Manager()->SetIdle(true);
        return;
    }
    m_dragging = ViewToTimelineObject(state.X(), state.Y(), m_pressPoint);
    if (!m_dragging)
        return;
    if (m_featureDimensions)
        m_featureDimensions->Begin(m_time);
    m_searchDimensions->Begin(m_time);
    m_pressOutline = m_area->Outline();
}

void TrackingAreaHandleControl::MouseMove(MouseState& state) {
    if (!m_dragging)
        return;
    KtPoint2_32f m;
    if (!ViewToTimelineObject(state.X(), state.Y(), m))
        return;
    const KtPoint2_32f c = m_pressOutline.Centre();
    const KtPoint2_32f s = ToCentred(m_pressPoint) - c;
    const KtPoint2_32f v = ToCentred(m) - c;
    if (s.x == 0.0f || s.y == 0.0f)
        return;
    const float rx = v.x / s.x;
    const float ry = v.y / s.y;
    const auto scaled = [&](const PropertyModifier& modifier) {
        const KtPoint2_32f d = boost::get<KtPoint2_32f>(modifier.OriginalValue());
        return KtPoint2_32f(d.x * rx, d.y * ry);
    };
    if (IsFeature()) {
        KtPoint2_32f d = scaled(*m_featureDimensions);
        TrackingUtilities::ConstrainFeatureDimensions(m_time, m_trackingPoint, d, Object()->AsLayer(),
                                                      ViewModel()->Document());
        m_featureDimensions->SetValue(d, true);
        // The search area grows, never shrinks, to keep the feature inside.
        KtPoint2_32f e = Point2DAt(*m_searchDimensions, m_time);
        TrackingUtilities::ConstrainSearchDimensions(m_time, m_trackingPoint, e);
        m_searchDimensions->SetValue(e, true);
    } else {
        KtPoint2_32f d = scaled(*m_searchDimensions);
        TrackingUtilities::ConstrainSearchDimensions(m_time, m_trackingPoint, d);
        m_searchDimensions->SetValue(d, true);
    }
    m_area->RebuildOutline();
}

void TrackingAreaHandleControl::MouseRelease(MouseState&) {
    if (!m_dragging)
        return;
    const common::ScopedTransaction transaction(
        Translated(IsFeature() ? "Edit Feature Area" : "Edit Search Area"));
    if (m_featureDimensions)
        m_featureDimensions->Commit();
    m_searchDimensions->Commit();
}

// --- the offset ----------------------------------------------------------------------------------

TrackingFeatureOffsetControl::TrackingFeatureOffsetControl(const TimelineObjectPtr& layer,
                                                           ControlManager* manager,
                                                           const project::TrackingPointPtr& trackingPoint)
    : Control(manager, layer, trackingPoint->ID(), common::DataTypeTrackingPoint,
              ControlTrackingFeatureOffset, ControlOrder(ControlTrackingFeatureOffset)),
      m_trackingPoint(trackingPoint),
      m_offset(PointModifier(project::keys::kFeatureOffset, trackingPoint, ViewModel())) {
    Settings().RefreshDuringDrag = true;
}

TrackingFeatureOffsetControl::~TrackingFeatureOffsetControl() = default;

KtPoint2_32f TrackingFeatureOffsetControl::WidgetPosition() const {
    const int time = Animation()->Time();
    const KtPoint2_32f p =
        Point2DAt(*m_offset, time) + PointAt(*this, m_trackingPoint, project::keys::kFeaturePosition, time);
    return WorldToWidget(CentredToWorld(*this, p));
}

void TrackingFeatureOffsetControl::RenderSelected() {
    DrawCrossHair(*this, WidgetPosition());
}

bool TrackingFeatureOffsetControl::IsInside(int x, int y) {
    if (!IsInsideSquare(KtPoint2_32f(float(x), float(y)), WidgetPosition(), 10.0f))
        return false;
    return !SmallFeatureAreaHolds(*this, m_trackingPoint, x, y);
}

void TrackingFeatureOffsetControl::MousePress(MouseState&) {
    m_offset->Begin(Animation()->Time());
}

void TrackingFeatureOffsetControl::MouseMove(MouseState& state) {
    KtPoint2_32f hit;
    if (ViewToTimelineObject(state.X(), state.Y(), hit))
        m_offset->SetValue(ToFeatureOffset(m_trackingPoint, hit), true);
}

void TrackingFeatureOffsetControl::MouseRelease(MouseState&) {
    const common::ScopedTransaction transaction(Translated("Edit Feature Offset"));
    m_offset->Commit();
}

// --- the path ------------------------------------------------------------------------------------

TrackingPathControl::TrackingPathControl(const TimelineObjectPtr& layer, ControlManager* manager,
                                         const project::TrackingPointPtr& trackingPoint)
    : Control(manager, layer, trackingPoint->ID(), common::DataTypeTrackingPoint, ControlTrackingPath,
              ControlOrder(ControlTrackingPath)),
      m_trackingPoint(trackingPoint) {
    Settings().SelectViews = {project::PanelRenderState::View2D};
    Settings().RenderViews = Settings().SelectViews;
    Settings().RefreshDuringDrag = true;
}

TrackingPathControl::~TrackingPathControl() = default;

namespace {

std::vector<KtPoint2_32f> TrackedPositions(const project::TrackingPointPtr& point) {
    std::vector<project::KeyFrame> keys;
    point->Animation().KeyFrames(project::keys::kFeaturePosition).ForEach([&](const project::KeyFrame& key) {
        keys.push_back(key);
    });
    std::stable_sort(keys.begin(), keys.end(), [](const project::KeyFrame& a, const project::KeyFrame& b) {
        return a.Time() < b.Time();
    });
    std::vector<KtPoint2_32f> positions;
    for (const project::KeyFrame& key : keys)
        positions.push_back(KeyFramePoint2D(key));
    return positions;
}

} // namespace

LineBatch TrackingPathControl::PathLines() const {
    LineBatch lines(ViewModel());
    const std::vector<KtPoint2_32f> positions = TrackedPositions(m_trackingPoint);
    for (std::size_t i = 0; i + 1 < positions.size(); ++i)
        lines.AddSegment(WorldToGL(CentredToWorld(*this, positions[i])),
                         WorldToGL(CentredToWorld(*this, positions[i + 1])));
    return lines;
}

std::vector<LineBatch> TrackingPathControl::Crosses() const {
    const project::ProjectPtr project = ViewModel()->Document()->GetProject();
    const double aspect = common::LayerPixelAspectRatio(Object()->AsLayer(), project->Assets());
    const float hx = float(3.0 / aspect);
    const float hy = 3.0f;
    std::vector<LineBatch> crosses;
    for (const KtPoint2_32f& p : TrackedPositions(m_trackingPoint)) {
        LineBatch cross(ViewModel());
        const auto gl = [&](float x, float y) {
            return WorldToGL(CentredToWorld(*this, KtPoint2_32f(x, y)));
        };
        cross.AddSegment(gl(p.x - hx, p.y - hy), gl(p.x + hx, p.y + hy));
        cross.AddSegment(gl(p.x - hx, p.y + hy), gl(p.x + hx, p.y - hy));
        crosses.push_back(std::move(cross));
    }
    return crosses;
}

void TrackingPathControl::RenderSelected() {
    const LineStyle style(1.5f, 0.0f, 0.0f, 1.0f, 0.5f, kLines, true);
    PathLines().DrawLines(style);
    for (LineBatch& cross : Crosses())
        cross.DrawLines(style);
}

} // namespace oxel::ui::viewer
