#pragma once
// Where a point of a layer lands in a viewer pane, worked out by the controls' own geometry (a
// control built for measuring only), so that a test presses where a person would see the point.

#include <viewer/Control.h>
#include <viewer/ControlManager.h>
#include <viewer/TimelineObject.h>

#include <project/AbstractLayer.h>

#include <QPoint>

#include <cmath>
#include <memory>

namespace apptest {

// p is in the layer's pixels, from its centre when centred, else from its corner.
inline QPoint LayerPointInPane(const std::shared_ptr<oxel::ui::viewer::AbstractViewModel>& viewModel,
                               const oxel::project::LayerPtr& layer, const kcore::matl::KtPoint2_32f& p,
                               bool centred = true) {
    namespace viewer = oxel::ui::viewer;
    viewer::ControlManager probes(viewModel, viewer::ControlManager::GeometryOnly{});
    const viewer::Control probe(&probes, viewer::TimelineObject::Create(layer), viewer::ControlPlain, 6);
    const kcore::matl::KtPoint2_32f local = centred ? probe.FromCentred(p) : p;
    const kcore::matl::KtPoint2_32f w = probe.WorldToWidget(kcore::matl::TransformPoint3(
        probe.WorldTransformation(), kcore::matl::KtPoint3_32f(local.x, local.y, 0.0f)));
    return QPoint(int(std::lround(w.x)), int(std::lround(w.y)));
}

} // namespace apptest
