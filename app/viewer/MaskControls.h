#pragma once
// The controls of a layer's mask path under the freehand mask tool: the masked layer's control,
// which holds the edited mask's control when exactly that one layer and one of its masks are
// selected; the mask's control with one control per path point and per segment; and each curved
// point's two handle controls. The path editing of the mask tool finds points and segments through
// them (hit tests, a segment's end points and mask, the point selection, the handles' move-both
// switch). They draw nothing and drag nothing yet: the mask manipulators bring that.

#include <viewer/Control.h>

#include <project/Mask.h>
#include <project/MotionPath.h>

namespace oxel::ui::viewer {

class MaskedLayerControl : public Control {
public:
    MaskedLayerControl(const TimelineObjectPtr& layer, ControlManager* manager);
    // Rebuilds the mask's control for the present selection.
    void Update() override;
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
    MaskBezierControl(const TimelineObjectPtr& layer, ControlManager* manager, const project::PathPointPtr& start,
                      const project::PathPointPtr& end, const project::MaskPtr& mask, bool hitTestable);
    ~MaskBezierControl() override;
    const project::PathPointPtr& StartPoint() const { return m_start; }
    const project::PathPointPtr& EndPoint() const { return m_end; }
    const project::MaskPtr& Mask() const { return m_mask; }
    // The curve between the two points crosses the 5-pixel square around the pointer.
    bool IsInside(int x, int y) override;

private:
    project::PathPointPtr m_start;
    project::PathPointPtr m_end;
    project::MaskPtr m_mask;
    bool m_hitTestable;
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
    void DoRefresh() override {}
    // The two handles of a curved point.
    void Update() override;
    // Within the 9-pixel square around the point.
    bool IsInside(int x, int y) override;

private:
    project::MaskPtr m_mask;
    project::PathPointPtr m_point;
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
    void MouseRelease(MouseState&) override { m_moveBoth = false; }
    // Closer than 3 pixels to the handle's end.
    bool IsInside(int x, int y) override;

private:
    project::MaskPtr m_mask;
    project::PathPointPtr m_point;
    int m_side;
    bool m_moveBoth = false;
};

} // namespace oxel::ui::viewer
