#pragma once
// The mask tools' edits of a mask's path: corner and curved points added at the end of an open
// path, points put into a segment or splitting it where it was clicked, the path closed, and
// points turned into corners or curves with smooth handles. Every change of the document goes
// through the viewer's undo commands; only a point that is not in the document yet is written
// directly. Mask coordinates are the layer plane's, measured from the layer's centre.

#include <settings/LorvexAppApi.h>
#include <viewer/Control.h>
#include <viewer/MouseState.h>

#include <kcore/matl/KtPoint.h>
#include <project/AbstractLayer.h>
#include <project/Mask.h>
#include <project/MotionPath.h>

#include <memory>

namespace oxel::ui::viewer {

class AbstractViewModel;
class ControlManager;

// True unless exactly one layer is selected and it can hold masks (a grade or text layer, or an
// asset layer with video); a selected mask or point counts as its layer.
LORVEX_APP_API bool IsMaskEditingBlocked(const std::shared_ptr<AbstractViewModel>& viewModel);
// The pane point on the layer's plane in mask coordinates; false when it misses the plane or the
// layer's placement cannot be inverted.
bool WidgetToLayerPoint(const project::LayerPtr& layer, const std::shared_ptr<AbstractViewModel>& viewModel,
                        const kcore::matl::KtPoint2_32f& p, kcore::matl::KtPoint2_32f& out);
// Inserts the new point at index, animated at the mask's key-frame times with its present values;
// the new point's control, or empty.
LORVEX_APP_API ControlPtr InsertPathPoint(const project::PathPointPtr& point, const project::MaskPtr& mask,
                                          int index, const std::shared_ptr<AbstractViewModel>& viewModel,
                                          ControlManager& manager);
// A click: a corner point at the pointer at the end of the one selected open mask, made first
// (named "Mask") when no mask is selected.
void AddLinearPathPoint(MouseState& state, const std::shared_ptr<AbstractViewModel>& viewModel,
                        ControlManager& manager);
// A drag: a curved point whose right handle the rest of the drag pulls out, both handles moving.
void AddCurvedPathPoint(MouseState& state, const std::shared_ptr<AbstractViewModel>& viewModel,
                        ControlManager& manager);
// The path index of the end point of the segment under the pointer. std::logic_error "Index
// invalid" when that point is not in the path.
bool FindPathSegmentAt(MouseState& state, const std::shared_ptr<AbstractViewModel>& viewModel,
                       ControlManager& manager, int& index);
void InsertCurvedPointOnSegment(MouseState& state, const std::shared_ptr<AbstractViewModel>& viewModel,
                                ControlManager& manager, int index);
// A click on a segment: a new point where the curve was clicked, the curve keeping its shape, in
// one undo step "Add Bezier point".
LORVEX_APP_API void SplitPathSegment(MouseState& state, const std::shared_ptr<AbstractViewModel>& viewModel,
                                     ControlManager& manager);
// The fraction of the segment's length, in steps of 0.001 from 0 to 0.999, nearest to target.
LORVEX_APP_API float ClosestSegmentFraction(const project::PathPointPtr& start,
                                            const project::PathPointPtr& end,
                                            const kcore::matl::KtPoint2_32f& target, int time);
LORVEX_APP_API bool IsOnFirstPathPoint(MouseState& state, const std::shared_ptr<AbstractViewModel>& viewModel,
                                       ControlManager& manager);
void CloseSelectedMaskPath(const std::shared_ptr<AbstractViewModel>& viewModel);
// Empty at the open ends and on paths of fewer than two points; std::logic_error "Index invalid"
// for a point not in the path.
LORVEX_APP_API project::PathPointPtr PreviousPathPoint(const project::MaskPtr& mask,
                                                       const project::PathPointPtr& point);
LORVEX_APP_API project::PathPointPtr NextPathPoint(const project::MaskPtr& mask,
                                                   const project::PathPointPtr& point);
// Smooth handles from the neighbours (a missing one mirrored, a lone point 150 to either side).
LORVEX_APP_API void SetCurvedHandles(const project::MaskPtr& mask, const project::PathPointPtr& point,
                                     const std::shared_ptr<AbstractViewModel>& viewModel, int time);
// One value into the static value or into every key frame of the property, undoably.
LORVEX_APP_API void SetPathPointHandle(const kcore::matl::KtVector2_32f& value,
                                       const project::PathPointPtr& point, const char* name,
                                       const std::shared_ptr<AbstractViewModel>& viewModel, int time);
LORVEX_APP_API void SetPathPointPosition(const kcore::matl::KtPoint2_32f& value,
                                         const project::PathPointPtr& point,
                                         const std::shared_ptr<AbstractViewModel>& viewModel, int time);
// The selected path points made corners (linear) or curves, locked or not, in one undo step "Set
// Path Point Type"; nothing when they already are.
void SetPathPointType(bool linear, bool locked, const std::shared_ptr<AbstractViewModel>& viewModel);

} // namespace oxel::ui::viewer
