#pragma once
// The controls of a layer's mask path: the masked layer's control (the mask tool's top-level
// control), which holds the edited mask's control when exactly that one layer and one of its masks
// are selected, or the outlines of the selected masks otherwise; the mask's control with one
// control per path point and per segment; each curved point's two handle controls; and the point's
// context menu. A drag writes the path live and becomes one undo step at the release; editing a
// key-framed path keys the whole shape (every point and the mask's "motionPath") at that time.
//
// Path coordinates are layer pixels from the layer's centre; the handles are vectors from their
// point.

#include <settings/LorvexAppApi.h>
#include <viewer/AbstractContextMenu.h>
#include <viewer/Control.h>
#include <viewer/ControlDrawing.h>
#include <viewer/LayerControls.h>

#include <glaro/GlaroUtilities.h>
#include <project/Mask.h>
#include <project/MotionPath.h>

namespace oxel::ui::viewer {

// --- the path's geometry and the live writes that the mask controls share -----------------------

// The straight pieces of the segment from start to end at the time, as pairs of path coordinates:
// the two positions when both ends are linear, else the flattened cubic through both stored handles.
glaro::GlaroUtilities::PointList SegmentCurve(const project::ConstPathPointPtr& start,
                                              const project::ConstPathPointPtr& end, int time);
// The pieces of every segment in path order, the closing one last when the path is closed.
glaro::GlaroUtilities::PointList PathCurve(const project::MotionPath& path, int time);
// A path coordinate on the control's layer, in world space.
kcore::matl::KtPoint3_32f PathToWorld(const Control& control, const kcore::matl::KtPoint2_32f& p);
// The pieces of the curve between consecutive vertices, each clipped to the near plane, in GL pixels.
void AddClippedCurve(const Control& control, const glaro::GlaroUtilities::PointList& curve, LineBatch& lines);

kcore::matl::KtPoint2_32f PathPointPosition(const project::ConstPathPointPtr& point, int time);
kcore::matl::KtVector2_32f PathPointHandle(const project::ConstPathPointPtr& point, int side, int time);
bool BoolAtTime(const project::PropertyManager& properties, const char* key, int time);

// Each writes one property at the time in an edit mode (1 static, else into the key frame at the
// time, made when there is none) and, with notify, tells the view model.
void LiveSetPoint2D(const char* key, const kcore::matl::KtPoint2_32f& value, AbstractViewModel& viewModel,
                    common::DataType type, int mode, project::PropertyManager& properties,
                    const kcore::KtID& id, int time, bool notify);
void LiveSetVector2D(const char* key, const kcore::matl::KtVector2_32f& value, AbstractViewModel& viewModel,
                     common::DataType type, int mode, project::PropertyManager& properties,
                     const kcore::KtID& id, int time, bool notify);
void LiveSetBool(const char* key, bool value, AbstractViewModel& viewModel, common::DataType type, int mode,
                 project::PropertyManager& properties, const kcore::KtID& id, int time, bool notify);
// One point's three values; outside mode 1 every other point of the path is keyed with its own
// values, so the shape is keyed as a whole. Then "motionPath" = true, with a notification.
void ApplyPathPointEdit(const kcore::matl::KtPoint2_32f& position, const kcore::matl::KtVector2_32f& left,
                        const kcore::matl::KtVector2_32f& right, const project::MaskPtr& mask,
                        const project::PathPointPtr& point, AbstractViewModel& viewModel, int mode, int time);

// Deletes the composite shot's selection the way the Remove action's key does; nothing for a view
// model that shows no composite shot.
void DeleteSelection(const std::shared_ptr<AbstractViewModel>& viewModel);

// --- the controls --------------------------------------------------------------------------------

// The layer under the mask tools: the selected mask's points and segments, or the outlines of its
// masks, for the present selection.
class MaskedLayerControl : public ContainerControl {
public:
    MaskedLayerControl(const TimelineObjectPtr& layer, ControlManager* manager);

protected:
    Plan MakePlan() override;
    ControlPtr Make(const Child& child) override;
};

class MaskControl : public Control {
public:
    MaskControl(const TimelineObjectPtr& layer, ControlManager* manager, const project::MaskPtr& mask,
                bool segmentsHitTestable);
    ~MaskControl() override;
    // The point controls in path order, then the segments, the closing one last.
    void Update() override;
    const project::MaskPtr& Mask() const { return m_mask; }

private:
    project::MaskPtr m_mask;
    bool m_segmentsHitTestable;
};

// The segment from one path point to the next.
class MaskBezierControl : public Control {
public:
    LORVEX_APP_API MaskBezierControl(const TimelineObjectPtr& layer, ControlManager* manager,
                                     const project::PathPointPtr& start, const project::PathPointPtr& end,
                                     const project::MaskPtr& mask, bool hitTestable);
    LORVEX_APP_API ~MaskBezierControl() override;
    const project::PathPointPtr& StartPoint() const { return m_start; }
    const project::PathPointPtr& EndPoint() const { return m_end; }
    const project::MaskPtr& Mask() const { return m_mask; }
    // The segment's pieces in GL pixels, those behind the near plane left out.
    LORVEX_APP_API LineBatch SegmentLines() const;
    // White while hovered.
    void RenderSelected() override;
    void RenderUnselected() override { RenderSelected(); }
    // The curve between the two points crosses the 5-pixel square around the pointer.
    LORVEX_APP_API bool IsInside(int x, int y) override;

private:
    project::PathPointPtr m_start;
    project::PathPointPtr m_end;
    project::MaskPtr m_mask;
    bool m_hitTestable;
};

// The outlines of the selected masks of a layer, when none of them is being edited on its own.
class MaskOutlineControl : public Control {
public:
    LORVEX_APP_API MaskOutlineControl(const TimelineObjectPtr& layer, ControlManager* manager);
    LORVEX_APP_API ~MaskOutlineControl() override;
    // GL pixels; empty for a path without points.
    LORVEX_APP_API LineBatch OutlineVertices(const project::MaskPtr& mask) const;
    void RenderSelected() override { RenderUnselected(); }
    void RenderUnselected() override;
};

// One path point; its children are the left and then the right handle.
class MaskPointControl : public Control {
public:
    MaskPointControl(const TimelineObjectPtr& layer, ControlManager* manager, const project::MaskPtr& mask,
                     const project::PathPointPtr& point);
    ~MaskPointControl() override;
    const project::PathPointPtr& Point() const { return m_point; }
    const project::MaskPtr& Mask() const { return m_mask; }
    // The point selection is the view model's list of selected path points, read live.
    bool IsSelected() const override;
    // true: the point alone, or added with Ctrl or Shift; false: the point leaves the list.
    void SetSelected(bool selected) override;
    std::shared_ptr<AbstractContextMenu> ContextMenu() override;
    void DoRefresh() override {}
    // The two handles of a curved point.
    void Update() override;
    void RenderSelected() override;
    void RenderUnselected() override;
    // Moves every selected point by the pointer's step.
    void MousePress(MouseState& state) override;
    void MouseMove(MouseState& state) override;
    void MouseRelease(MouseState& state) override;
    // Within the 9-pixel square around the point.
    bool IsInside(int x, int y) override;
    bool IsVisible() const override;
    kcore::matl::KtPoint2_32f WidgetPosition() const;

private:
    void DrawSquare(bool filled);

    struct PressedPoint {
        project::PathPointPtr point;
        kcore::matl::KtPoint2_32f position;
        int mode;
    };

    project::MaskPtr m_mask;
    project::PathPointPtr m_point;
    std::vector<PressedPoint> m_pressPositions;
    kcore::matl::KtPoint2_32f m_pressPosition;
    int m_pressMode = 1;
    int m_time = 0;
    bool m_moved = false;
};

class MaskHandleControl : public Control {
public:
    MaskHandleControl(const TimelineObjectPtr& layer, ControlManager* manager, const project::MaskPtr& mask,
                      const project::PathPointPtr& point, int side);
    ~MaskHandleControl() override;
    // While set, a drag of this handle moves both handles of its point; cleared at the release.
    void SetMoveBothHandles(bool both) { m_moveBoth = both; }
    bool MovesBothHandles() const { return m_moveBoth; }
    // 0 left, 1 right.
    int Side() const { return m_side; }
    bool IsSelected() const override;
    void RenderSelected() override;
    void MousePress(MouseState& state) override;
    void MouseMove(MouseState& state) override;
    void MouseRelease(MouseState& state) override;
    // Closer than 3 pixels to the handle's end, and only while the handle is shown: a handle of a
    // point outside the selection is not drawn, so it takes no click either.
    bool IsInside(int x, int y) override;
    bool IsVisible() const override;
    kcore::matl::KtPoint3_32f WorldPosition() const;
    // 2 pixels, 3 while hovered or grabbed.
    int Radius() const;

private:
    void Unlock();
    void MoveMirrored(const kcore::matl::KtVector2_32f& v);

    project::MaskPtr m_mask;
    project::PathPointPtr m_point;
    int m_side;
    bool m_moveBoth = false;
    int m_time = 0;
    kcore::matl::KtPoint2_32f m_pressPosition;
    kcore::matl::KtVector2_32f m_pressLeft;
    kcore::matl::KtVector2_32f m_pressRight;
    bool m_pressShapeKey = false;
    int m_pressMode = 1;
};

// Point types and deletion of the selected points.
class MaskPointContextMenu : public AbstractContextMenu {
public:
    MaskPointContextMenu(const TimelineObjectPtr& layer, ControlManager* manager);
    bool Show(MouseState& state) override;
    // Show's second half, for a chosen entry (0 to 3 in menu order, -1 dismissed).
    LORVEX_APP_API bool Run(int choice);

private:
    TimelineObjectPtr m_layer;
};

} // namespace oxel::ui::viewer
