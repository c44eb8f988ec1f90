#include <viewer/Tracking2DOutlineControl.h>

#include <viewer/ControlManager.h>
#include <viewer/HitTests.h>
#include <viewer/PropertyEdits.h>

#include <project/PanelRenderState.h>

namespace oxel::ui::viewer {

using kcore::matl::KtPoint2_32f;
using kcore::matl::KtPoint3_32f;

namespace {

constexpr int kLineLoop = 2;

} // namespace

Tracking2DOutlineControl::Tracking2DOutlineControl(const TimelineObjectPtr& layer, ControlManager* manager,
                                                   const project::TrackingPointPtr& trackingPoint)
    : Control(manager, layer, ControlTracking2DOutline, ControlOrder(ControlTracking2DOutline)),
      m_trackingPoint(trackingPoint) {
    Settings().SelectViews = {project::PanelRenderState::View2D};
    Settings().RenderViews = Settings().SelectViews;
}

Tracking2DOutlineControl::~Tracking2DOutlineControl() = default;

LineBatch Tracking2DOutlineControl::SearchOutline() const {
    LineBatch lines(ViewModel());
    const kcore::matl::KtMatrix44_32f world = WorldTransformation();
    for (const KtPoint2_32f& corner : SearchAreaCorners(Animation()->Time(), m_trackingPoint)) {
        const KtPoint2_32f p = FromFeatureOffset(m_trackingPoint, corner);
        lines.AddVertex(WorldToGL(kcore::matl::TransformPoint3(world, KtPoint3_32f(p.x, p.y, 0.0f))));
    }
    return lines;
}

LineBatch Tracking2DOutlineControl::FeatureOutline() const {
    LineBatch lines(ViewModel());
    const kcore::matl::KtMatrix44_32f world = WorldTransformation();
    for (const KtPoint2_32f& corner : FeatureAreaCorners(Animation()->Time(), m_trackingPoint)) {
        const KtPoint2_32f p = FromCentred(corner);
        lines.AddVertex(WorldToGL(kcore::matl::TransformPoint3(world, KtPoint3_32f(p.x, p.y, 0.0f))));
    }
    return lines;
}

void Tracking2DOutlineControl::RenderSelected() {
    SearchOutline().DrawLines(SearchAreaLineStyle(kLineLoop, true));
    FeatureOutline().DrawLines(FeatureAreaLineStyle(kLineLoop, true));
}

bool Tracking2DOutlineControl::IsInside(int x, int y) {
    KtPoint2_32f local;
    if (!ViewToTimelineObject(x, y, local))
        return false;
    const int time = Animation()->Time();
    const std::vector<KtPoint2_32f> search = SearchAreaCorners(time, m_trackingPoint);
    const KtPoint2_32f offset = ToFeatureOffset(m_trackingPoint, local);
    if (IsInsideQuad(int(offset.x), int(offset.y), search.data()))
        return true;
    const std::vector<KtPoint2_32f> feature = FeatureAreaCorners(time, m_trackingPoint);
    const KtPoint2_32f centred = ToCentred(local);
    return IsInsideQuad(int(centred.x), int(centred.y), feature.data());
}

} // namespace oxel::ui::viewer
